/*
 * Calls a callback whenever a Windows event object is signalled, for as long as the parent, which
 * owns the notifier, lives.
 */
#include <windows.h>

#include <QWinEventNotifier>

#include "app/HandleNotifier.h"

namespace nimbo {

void NotifyWhenReady(WaitHandle handle, QObject& parent, std::function<void()> ready) {
    auto* notifier = new QWinEventNotifier(reinterpret_cast<HANDLE>(handle), &parent);
    QObject::connect(notifier, &QWinEventNotifier::activated, &parent, [ready = std::move(ready)] { ready(); });
}

}  // namespace nimbo
