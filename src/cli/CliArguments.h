// The command line of nimbo-cli: its parsing and its usage text.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CommandLine.h"
#include "session/DeviceOptions.h"

namespace nimbo::cli {

enum class Command { Help, ProgramVersion, Pack, Unpack, List, Version, Read, Write, Firmware, Diff, TraceRedact };


// `-o -`: the result goes to standard output.
inline constexpr std::string_view kStandardOutput = "-";

struct CliArguments {
    Command command = Command::Help;
    DeviceOptions device;                     // --emulator FILE..., --device PATH
    std::string input;                        // IN.cfg, IN.bin, the firmware FILE, diff's A or a trace
    std::string second;                       // diff's B, trace-redact's OUT
    std::string output;                       // -o OUT
    bool force = false;                       // --force: use a file that reads otherwise than it says
    bool verify = false;                      // write --verify: read the image back and compare
    bool json = false;                        // --json: one JSON document on standard output
    bool all = false;                         // diff --all: the clock fields and the write id too
    bool showPasswords = false;               // diff --show-passwords
};

// A command line that does not fit the usage; what() says what is wrong.
using nimbo::UsageError;

// `args` are the arguments after the program name. Throws UsageError.
CliArguments ParseArguments(std::span<const std::string> args);

// Throws UsageError when OUT is IN or one of the emulator's files, also through another
// path or a link.
void RefuseOverwritingInputs(const CliArguments& args);

std::string_view UsageText();

}  // namespace nimbo::cli
