// An in-process HID backend around NimboDeviceLogic, with the ways a real bus can
// differ: the device absent, other HID devices listed first, a second matching device,
// an opening refused, and a transfer time per report.
#pragma once
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <string>

#include "device/HidBackend.h"
#include "device/NimboDeviceLogic.h"

namespace nimbo {

class EmulatedHidBackend final : public HidBackend {
public:
    static constexpr const char* kDevicePath = "emulated:nimbo";
    static constexpr const char* kSecondDevicePath = "emulated:nimbo-2";

    // `device` and the backend must outlive every handle the backend opens.
    explicit EmulatedHidBackend(NimboDeviceLogic& device) : device_(device) {}

    void SetPresent(bool present) { present_ = present; }
    // Non-matching interfaces listed before the device; the first shares its vendor ID.
    void SetOtherDevicesBefore(int count) { othersBefore_ = count; }
    // A second matching device listed after the first; it answers from the same memory.
    void SetSecondMatchingDevice(bool present) { second_ = present; }
    void RefuseOpen(HidAccess access, bool refuse = true);
    // Reports move on a bus of frames this long, one request and one reply per frame at
    // most, as on a USB interrupt endpoint: a request goes out at the end of the frame
    // it was written in, its reply comes in at the end of the next one. Zero: at once.
    void SetReportTime(std::chrono::nanoseconds perReport);
    // Runs whenever the last open handle closes; must not throw.
    void SetOnAllClosed(std::function<void()> callback) { onAllClosed_ = std::move(callback); }

    int OpenHandles() const { return openHandles_; }
    int Opens(const std::string& path) const;

    std::vector<HidInterface> Enumerate() override;
    std::unique_ptr<HidHandle> Open(const std::string& path, HidAccess access) override;

private:
    class Handle;
    using TimePoint = std::chrono::steady_clock::time_point;
    struct Pending {
        DeviceReply reply;
        TimePoint readyAt;
    };

    TimePoint FrameEndAfter(TimePoint t) const;
    int Send(const HidReport& report);
    int Receive(HidReport& report, std::chrono::milliseconds timeout);
    void Closed();

    NimboDeviceLogic& device_;
    bool present_ = true;
    int othersBefore_ = 0;
    bool second_ = false;
    bool refuseWrite_ = false;
    bool refuseRead_ = false;
    std::chrono::nanoseconds reportTime_{0};
    TimePoint busOrigin_{};
    TimePoint lastRequestFrame_{};
    TimePoint lastReplyFrame_{};
    std::function<void()> onAllClosed_;
    int openHandles_ = 0;
    std::map<std::string, int> opens_;
    std::deque<Pending> replies_;
};

}  // namespace nimbo
