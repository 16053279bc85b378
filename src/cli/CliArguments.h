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

enum class Command {
    Help, ProgramVersion, Pack, Unpack, List, Version, Read, Write, Firmware, Diff, Apply, Backups, Restore, TraceRedact
};


// `-o -`: the result goes to standard output.
inline constexpr std::string_view kStandardOutput = "-";

struct CliArguments {
    Command command = Command::Help;
    std::optional<Command> helpOn;            // Help: `COMMAND --help` asks for that command's part
    DeviceOptions device;                     // --emulator FILE..., --device PATH, --serial S
    std::string input;                        // IN.cfg, IN.bin, the firmware FILE, diff's A, a trace, BACKUP.bin
    std::string second;                       // diff's B, trace-redact's OUT
    std::string output;                       // -o OUT
    bool force = false;                       // --force: use a file that reads otherwise than it says
    bool verify = false;                      // write --verify: read the image back and compare
    bool json = false;                        // --json: one JSON document on standard output
    bool all = false;                         // diff --all: the clock fields and the write id too
    bool showPasswords = false;               // diff --show-passwords
    bool quiet = false;                       // -q, --quiet: no page lines, no progress bar
    bool check = false;                       // apply --check: compare only, write nothing
    bool noBackup = false;                    // --no-backup: write without a backup when none can be made
    bool watch = false;                       // list --watch: then each Nimbo that comes or goes
};

// A command line that does not fit the usage; what() says what is wrong, in one line.
using nimbo::UsageError;

// Said on the line after a usage error.
inline constexpr std::string_view kTryHelpLine = "Try 'nimbo-cli --help'.";

// `args` are the arguments after the program name. Throws UsageError.
CliArguments ParseArguments(std::span<const std::string> args);

// Throws UsageError when OUT is IN or one of the emulator's files, also through another
// path or a link.
void RefuseOverwritingInputs(const CliArguments& args);

// The text of --help: every command and option.
std::string_view UsageText();
// The text of `COMMAND --help`: that command's usage, what it does and its options.
std::string CommandUsageText(Command command);

}  // namespace nimbo::cli
