// What tells that HID devices may have come or gone: the platform's notifications (a
// libudev monitor on Linux, device-change notifications on Windows) or an in-process bus.
// It only wakes the watcher; what changed is found by listing the devices again.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

namespace nimbo {

// A descriptor (POSIX) or an event handle (Windows) that a shell waits on.
using WaitHandle = std::intptr_t;
inline constexpr WaitHandle kNoWaitHandle = -1;

class HidChangeSource {
public:
    virtual ~HidChangeSource() = default;
    // Becomes ready to read (a descriptor) or signalled (an event) when a notification came;
    // kNoWaitHandle for a source that calls back instead (see SetOnChange).
    virtual WaitHandle Handle() const = 0;
    // Takes the notifications that made the handle ready, without waiting; true when one
    // of them may concern a Nimbo.
    virtual bool TakeNotifications() = 0;
    // A source without a handle runs `notify` on the thread that changed the bus, as the
    // change happens; `notify` must not throw. Sources with a handle ignore it.
    virtual void SetOnChange(std::function<void()> notify) { (void)notify; }
};

// A source that the program itself triggers: the emulated devices' bus calls Notify().
class InProcessChangeSource final : public HidChangeSource {
public:
    WaitHandle Handle() const override { return kNoWaitHandle; }
    bool TakeNotifications() override {
        const bool pending = pending_;
        pending_ = false;
        return pending;
    }
    void SetOnChange(std::function<void()> notify) override { notify_ = std::move(notify); }
    void Notify() {
        pending_ = true;
        if (notify_) notify_();
    }

private:
    bool pending_ = false;
    std::function<void()> notify_;
};

// The platform's source for the real HID devices. Throws std::runtime_error, with what
// failed, when the platform will not notify.
std::unique_ptr<HidChangeSource> MakeSystemChangeSource();

}  // namespace nimbo
