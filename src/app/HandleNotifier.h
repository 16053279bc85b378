// Tells the window's event loop when a device watch's handle is ready: a descriptor through a
// QSocketNotifier, a Windows event through a QWinEventNotifier. No timer looks in between.
#pragma once
#include <QObject>
#include <functional>

#include "session/ConnectionStatus.h"

namespace nimbo {

// Runs `ready` on the thread of `parent` each time `handle` becomes ready; the notifier is a
// child of `parent`.
void NotifyWhenReady(WaitHandle handle, QObject& parent, std::function<void()> ready);

}  // namespace nimbo
