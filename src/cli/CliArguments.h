// The command line of nimbo-cli: its parsing and its usage text.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "seams/CommandLine.h"

namespace nimbo::cli {

enum class Command { Help, Pack, Unpack, List, Version, Read, Write, Firmware };

struct CliArguments {
    Command command = Command::Help;
    std::optional<std::string> emulator;      // --emulator FILE
    std::optional<std::string> emulatorFail;  // --emulator-fail OP:N, as typed
    std::optional<std::string> emulatorLatency;  // --emulator-latency MS, as typed
    std::string input;                        // IN.cfg, IN.bin or the firmware FILE
    std::string output;                       // -o OUT
};

// A command line that does not fit the usage; what() says what is wrong.
using nimbo::UsageError;

// `args` are the arguments after the program name. Throws UsageError.
CliArguments ParseArguments(std::span<const std::string> args);

std::string_view UsageText();

}  // namespace nimbo::cli
