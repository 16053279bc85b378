// The command line of nimbo-emulator: its parsing and its usage text.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "emulation/FailureSwitch.h"
#include "platform/CommandLine.h"

namespace nimbo::emulator {

struct EmulatorOptions {
    bool help = false;
    std::string file;                      // the configuration memory; firmware in FILE.fw
    std::string uhidNode = "/dev/uhid";
    std::vector<FailureSwitch> failures;   // --fail OP:N, as many as given
    bool silent = false;                   // --silent: take every request, answer none
    std::optional<FailureSwitch> unplug;   // --unplug OP:N: leave the bus at that request
    std::string unplugText;                // OP:N as typed, for the closing line
    std::string serial;                    // --serial S; empty: none
    std::optional<std::string> trace;      // --trace FILE: every report on the bus is recorded
};

// A command line that does not fit the usage; what() says what is wrong.
using nimbo::UsageError;

// `args` are the arguments after the program name. Throws UsageError.
EmulatorOptions ParseEmulatorOptions(std::span<const std::string> args);

std::string_view EmulatorUsageText();

}  // namespace nimbo::emulator
