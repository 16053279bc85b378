// What the virtual device does with one report the host wrote to it: the bytes arrive
// as the kernel's hidraw passed them on, so they are first cut to what a USB device
// would receive, then answered by the device logic, kept silent or end the device.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "emulation/FailureSwitch.h"
#include "emulation/NimboDeviceLogic.h"

namespace nimbo::emulator {

struct HostReportOutcome {
    enum class Kind {
        Reply,    // send `reply` as the input report
        NoReply,  // the device says nothing
        Ignored,  // not a 64-byte report: a USB device never sees such a request
        Unplug,   // the device leaves the bus now, leaving the request unanswered
    };
    Kind kind = Kind::NoReply;
    std::vector<std::uint8_t> reply;
};

struct DeviceBehaviour {
    bool silent = false;
    std::optional<FailureSwitch> unplug;
};

class HostReports {
public:
    // `device` must outlive this object.
    HostReports(NimboDeviceLogic& device, DeviceBehaviour behaviour)
        : device_(device), behaviour_(behaviour) {}

    // `written` is what the host wrote to the hidraw node, report ID byte included.
    HostReportOutcome Take(std::span<const std::uint8_t> written);

private:
    bool IsUnplugRequest(std::span<const std::uint8_t, kDeviceReportSize> report) const;

    NimboDeviceLogic& device_;
    DeviceBehaviour behaviour_;
};

}  // namespace nimbo::emulator
