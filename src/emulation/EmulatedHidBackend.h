// An in-process HID backend around NimboDeviceLogic, with the ways a real bus can
// differ: the device absent, other HID devices listed first, a second matching device,
// an opening refused, a device this user has no access to, a transfer time per report, a
// reply that comes twice, a report the device sends unasked, and the device pulled out in
// the middle of a transfer.
#pragma once
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "device/HidBackend.h"
#include "emulation/NimboDeviceLogic.h"

namespace nimbo {

// What happens on the bus to the request for one page; NimboDeviceLogic's PageFault
// covers what the device answers.
enum class BusFault {
    DuplicateReply,  // the device carries the request out and sends its reply twice
    Unplug,          // the device leaves the bus as the request is written, which fails;
                     // the request is not carried out and every handle fails from then on
};

class EmulatedHidBackend final : public HidBackend {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    static constexpr const char* kDevicePath = "emulated:nimbo";
    static constexpr const char* kSecondDevicePath = "emulated:nimbo-2";

    // `device` and the backend must outlive every handle the backend opens. `path` is the
    // device's path on this bus.
    explicit EmulatedHidBackend(NimboDeviceLogic& device, std::string path = kDevicePath)
        : device_(device), path_(std::move(path)) {}

    const std::string& Path() const { return path_; }

    // Plugging the device in again also ends an Unplug. A change of presence is told to
    // the callback of SetOnPlug, as a platform tells a plug or an unplug.
    void SetPresent(bool present);
    // Runs after each SetPresent that changed whether the device is there; must not throw.
    void SetOnPlug(std::function<void()> callback) { onPlug_ = std::move(callback); }
    // Non-matching interfaces listed before the device; the first shares its vendor ID.
    void SetOtherDevicesBefore(int count) { othersBefore_ = count; }
    // A second matching device listed after the first; it answers from the same memory.
    void SetSecondMatchingDevice(bool present) { second_ = present; }
    void RefuseOpen(HidAccess access, bool refuse = true);
    // The device is listed as one this user may not open, and every opening is refused,
    // as for a device node without read and write access.
    void SetNoAccess(bool noAccess) { noAccess_ = noAccess; }
    void SetSerialNumber(std::string serial) { serial_ = std::move(serial); }
    // Reports move on a bus of frames this long, one request and one reply per frame at
    // most, as on a USB interrupt endpoint: a request goes out at the end of the frame
    // it was written in, its reply comes in at the end of the next one. Zero: at once.
    void SetReportTime(std::chrono::nanoseconds perReport);
    // For every request of `command` for the 0-based page `pageIndex`.
    void FailOnBus(std::uint8_t command, std::uint16_t pageIndex, BusFault fault);
    // Once, when the device has taken `afterRequests` requests since a reader opened (0:
    // as soon as one opens), it sends `report` unasked, behind any reply of the last one.
    void SendUnasked(std::size_t afterRequests, const DeviceReply& report);
    void ClearBusFaults();
    // Time on the bus stops following the wall clock and moves only when the bus waits
    // (for a reply that does not come, or for a frame), so a test can use the real
    // reply bound and measure exactly how long an operation waited.
    void UseVirtualTime();
    TimePoint Now() const;

    // Runs whenever the last open handle closes; must not throw.
    void SetOnAllClosed(std::function<void()> callback) { onAllClosed_ = std::move(callback); }

    int OpenHandles() const { return openHandles_; }
    int Opens(const std::string& path) const;

    std::vector<HidInterface> Enumerate() override;
    std::unique_ptr<HidHandle> Open(const std::string& path, HidAccess access) override;

private:
    class Handle;
    struct Pending {
        DeviceReply reply;
        TimePoint readyAt;
    };

    struct Unasked {
        std::size_t afterRequests;
        DeviceReply report;
    };

    TimePoint FrameEndAfter(TimePoint t) const;
    void Wait(TimePoint until);
    std::optional<BusFault> BusFaultFor(const HidReport& request) const;
    void SendDueUnasked();
    int Send(const HidReport& report);
    int Receive(HidReport& report, std::chrono::milliseconds timeout);
    void Closed();

    NimboDeviceLogic& device_;
    std::string path_;
    std::string serial_;
    bool noAccess_ = false;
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
    std::function<void()> onPlug_;
    int openHandles_ = 0;
    std::map<std::string, int> opens_;
    std::deque<Pending> replies_;
    std::map<std::pair<std::uint8_t, std::uint16_t>, BusFault> busFaults_;
    std::vector<Unasked> unasked_;
    std::size_t requestsSinceOpen_ = 0;
    bool unplugged_ = false;
    bool virtualTime_ = false;
    TimePoint virtualNow_{};
};

}  // namespace nimbo
