// The emulated device's failure switches, which both programs parse here. "OP:N": page N
// (counted from 1, as the log counts) of OP = read, write or firmware fails; "version:1"
// fails the firmware version question. "corrupt:N": page N of a configuration write is
// acknowledged but stored wrong, as a failing EEPROM would. "no-access": the device is
// there but this user may not open it.
#pragma once
#include <chrono>
#include <cstdint>
#include <string_view>

#include "emulation/NimboDeviceLogic.h"

namespace nimbo {

struct FailureSwitch {
    enum class Kind { FailPage, CorruptPage, NoAccess };
    Kind kind = Kind::FailPage;
    std::uint8_t command = 0;    // CMD_READ_CONFIG_PAGE, CMD_WRITE_CONFIG_PAGE or CMD_WRITE_FIRMWARE_PAGE
    std::uint16_t pageIndex = 0;  // 0-based, as sent on the wire
};

// Throws std::invalid_argument carrying the message to show for a malformed switch or
// a page outside the operation's range.
FailureSwitch ParseFailureSwitch(std::string_view text);

// The emulated device's latency "MS": each report takes MS milliseconds on its bus, at
// most kMaxEmulatorLatencyMs so that every reply still comes within the reply timeout.
inline constexpr int kMaxEmulatorLatencyMs = 1000;

// Throws std::invalid_argument carrying the message to show for anything but a whole
// number from 0 to kMaxEmulatorLatencyMs.
std::chrono::milliseconds ParseEmulatorLatency(std::string_view text);

// A failing page is answered with a wrong echo, which every exchange refuses at once; a
// corrupt page is stored wrong. NoAccess is the bus's business, not the device's: nothing
// changes here.
inline void ApplyFailureSwitch(NimboDeviceLogic& device, const FailureSwitch& fail) {
    switch (fail.kind) {
        case FailureSwitch::Kind::FailPage: device.FailPage(fail.command, fail.pageIndex, PageFault::WrongEcho); break;
        case FailureSwitch::Kind::CorruptPage: device.FailPage(fail.command, fail.pageIndex, PageFault::StoredWrong); break;
        case FailureSwitch::Kind::NoAccess: break;
    }
}

}  // namespace nimbo
