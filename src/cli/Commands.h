// The commands of nimbo-cli. Each runs what the window's buttons run, starting from a
// freshly opened window, and gives the program's exit status.
#pragma once
#include "cli/CliArguments.h"
#include "cli/Console.h"
#include "cli/ConsoleDialogs.h"
#include "cli/DeviceChoice.h"
#include "seams/Clock.h"

namespace nimbo::cli {

enum ExitStatus : int {
    kExitSuccess = 0,
    kExitFailed = 1,  // refused or failed: the console says why
    kExitUsage = 2,
};

struct CommandContext {
    Console& console;
    ConsoleDialogs& dialogs;
    DeviceChoice& device;
    const Clock& clock;
};

// Runs `args.command` (not Help). An error that escapes the sequence is printed as the
// error box shows it; the result is then kExitFailed.
int RunCommand(const CliArguments& args, CommandContext& context);

}  // namespace nimbo::cli
