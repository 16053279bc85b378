// The commands of nimbo-cli. Each runs what the window's buttons run, starting from a
// freshly opened window, and gives the program's exit status.
#pragma once
#include "cli/CliArguments.h"
#include "cli/Console.h"
#include "cli/ConsoleDialogs.h"
#include "seams/Clock.h"
#include "session/DeviceAccess.h"

namespace nimbo::cli {

enum ExitStatus : int {
    kExitSuccess = 0,
    kExitFailed = 1,  // refused or failed: the console says why
    kExitUsage = 2,
    // diff, as diff(1) has them:
    kExitDiffers = 1,
    kExitTrouble = 2,
};

// Said, with the reason on the next line, when a result could not go to standard output.
inline constexpr std::string_view kStandardOutputError = "Unable to write to standard output";

// Said instead of waiting when a file given as "-" would be read from a terminal.
inline constexpr std::string_view kStandardInputIsTerminalMessage =
    "Standard input is a terminal; give a file, or redirect standard input from one.";

struct CommandContext {
    Console& console;
    ConsoleDialogs& dialogs;
    DeviceAccess& device;
    const Clock& clock;
    bool resultsOnTerminal = false;  // standard output is a terminal
    bool inputIsTerminal = false;    // standard input is a terminal
    bool differs = false;            // diff found a setting that differs
};

// Runs `args.command` (not Help). An error that escapes the sequence is printed as the
// error box shows it; the result is then kExitFailed, as it is when a result could not
// be written to standard output. `write` and `firmware` hold the requests to end the
// program until their transfer has ended.
int RunCommand(const CliArguments& args, CommandContext& context);

}  // namespace nimbo::cli
