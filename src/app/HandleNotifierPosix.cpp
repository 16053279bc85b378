/*
 * Calls a callback whenever a descriptor becomes readable, for as long as the parent, which owns
 * the notifier, lives.
 */
#include <QSocketNotifier>

#include "app/HandleNotifier.h"

namespace nimbo {

void NotifyWhenReady(WaitHandle handle, QObject& parent, std::function<void()> ready) {
    auto* notifier = new QSocketNotifier(static_cast<qintptr>(handle), QSocketNotifier::Read, &parent);
    QObject::connect(notifier, &QSocketNotifier::activated, &parent, [ready = std::move(ready)] { ready(); });
}

}  // namespace nimbo
