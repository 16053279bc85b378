/*
 * Turns the text of the emulator's command-line switches into checked values. A failure switch is
 * split at its first colon, the name is looked up in kOperations, and the page is checked against
 * the limit in that row. Malformed text ends in std::invalid_argument.
 */
#include "emulation/FailureSwitch.h"

#include <array>
#include <charconv>
#include <stdexcept>
#include <string>

namespace nimbo {

namespace {

struct Operation {
    std::string_view name;
    FailureSwitch::Kind kind;
    std::uint8_t command;
    std::size_t pages;
};

// The names are unique, so the first match decides. "corrupt" shares the write command with
// "write" and differs in its kind alone.
constexpr std::array<Operation, 5> kOperations{{
    {"read", FailureSwitch::Kind::FailPage, CMD_READ_CONFIG_PAGE, NimboDeviceLogic::kConfigPages},
    {"write", FailureSwitch::Kind::FailPage, CMD_WRITE_CONFIG_PAGE, NimboDeviceLogic::kConfigPages},
    {"firmware", FailureSwitch::Kind::FailPage, CMD_WRITE_FIRMWARE_PAGE, NimboDeviceLogic::kFirmwarePages},
    {"corrupt", FailureSwitch::Kind::CorruptPage, CMD_WRITE_CONFIG_PAGE, NimboDeviceLogic::kConfigPages},
    {"version", FailureSwitch::Kind::FailPage, CMD_FIRMWARE_VERSION, 1},  // the question that ends Read config
}};

constexpr std::string_view kExpected = "expected read:N, write:N, firmware:N, version:1, corrupt:N or no-access";

[[noreturn]] void Refuse(std::string_view text, std::string_view why) {
    throw std::invalid_argument("Bad failure switch '" + std::string(text) + "': " + std::string(why));
}

}  // namespace

FailureSwitch ParseFailureSwitch(std::string_view text) {
    // Matched before the colon is looked for, since this switch has no page.
    if (text == "no-access") return FailureSwitch{FailureSwitch::Kind::NoAccess, 0, 0};
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) Refuse(text, kExpected);
    const std::string_view name = text.substr(0, colon);
    const std::string_view number = text.substr(colon + 1);
    for (const Operation& op : kOperations) {
        if (op.name != name) continue;
        std::size_t page = 0;
        const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), page);
        // from_chars stops at the first character that does not fit, so "3x" is caught by
        // comparing the end; a number too large for size_t is caught by the error code. Page 0 is
        // refused because "write:3" becomes index 2 below, and 0 would wrap around.
        if (number.empty() || error != std::errc() || end != number.data() + number.size() || page < 1 ||
            page > op.pages) {
            Refuse(text, "the page must be a number from 1 to " + std::to_string(op.pages));
        }
        return FailureSwitch{op.kind, op.command, static_cast<std::uint16_t>(page - 1)};
    }
    Refuse(text, kExpected);
}

}  // namespace nimbo

namespace nimbo {

std::chrono::milliseconds ParseEmulatorLatency(std::string_view text) {
    int ms = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ms);
    // Unlike the page number, ms is signed, so "-1" parses and needs its own check. "10ms" fails
    // because the parse ends before the text does.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || ms < 0 ||
        ms > kMaxEmulatorLatencyMs) {
        throw std::invalid_argument("Bad emulator latency '" + std::string(text) +
                                    "': a whole number of milliseconds from 0 to " +
                                    std::to_string(kMaxEmulatorLatencyMs) + " is needed");
    }
    return std::chrono::milliseconds(ms);
}

}  // namespace nimbo
