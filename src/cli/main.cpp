// nimbo-cli: the configurator's operations from the command line, for scripts and for
// trying the device without the window (see UsageText for the commands).
#include <chrono>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/CliArguments.h"
#include "cli/Commands.h"
#include "cli/Terminal.h"
#include "session/Configurator.h"
#include "seams/Dialogs.h"
#include "platform/SignalHold.h"

namespace {

using namespace nimbo;
using namespace nimbo::cli;

// One line of what is wrong, as git and coreutils say it; the usage is one --help away.
int UsageFailure(std::string_view what) {
    std::cerr << "nimbo-cli: " << what << '\n' << kTryHelpLine << '\n';
    return kExitUsage;
}

int PrintOnStandardOutput(std::string_view text) {
    if (auto failed = WriteStandardOutput(text)) {
        std::cerr << "nimbo-cli: " << kStandardOutputError << '\n' << *failed << '\n';
        return kExitFailed;
    }
    return kExitSuccess;
}

int Main(const std::vector<std::string>& argv) {
    CliArguments args;
    try {
        args = ParseArguments(argv);
        RefuseOverwritingInputs(args);
    } catch (const UsageError& e) {
        return UsageFailure(e.what());
    }
    if (args.command == Command::Help) {
        return PrintOnStandardOutput(args.helpOn ? CommandUsageText(*args.helpOn) : std::string(UsageText()));
    }
    if (args.command == Command::ProgramVersion) {
        return PrintOnStandardOutput(std::string(kApplicationTitle) + " " + std::string(CONFIG_VERSION) + "\n");
    }

    SystemClock systemClock;
    Console console(WriteStandardOutput, std::cerr,
                    StandardErrorIsTerminal() ? TerminalColumns(StandardErrorColumns) : TerminalColumns(),
                    TerminalTakesUtf8() ? TerminalEncoding::Utf8 : TerminalEncoding::Ascii);
    ConsoleDialogs dialogs(console);
    DeviceAccess device(args.device, systemClock, "nimbo-cli");
    // A replayed trace brings the clock its program read; a recorded one keeps each reading.
    const Clock& clock = device.ProgramClock();
    device.SetReplayNotice([&console](const std::string& text) { console.Message(text); });
    // Lines that only say how far an operation got, as its page lines do.
    console.SetQuiet(args.quiet, {std::string(kNimboFoundLine), std::string(kVerifyStartLine)});
    CommandContext context{console, dialogs, device, clock, StandardOutputIsTerminal(), StandardInputIsTerminal()};
    const int status = RunCommand(args, context);
    console.Finish();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // A reader that went away (`| head`) must not end a transfer; what it misses is lost.
    IgnoreBrokenPipes();
    try {
        return Main(ProgramArguments(argc, argv));
    } catch (const std::exception& e) {
        std::cerr << "nimbo-cli: " << e.what() << '\n';
    } catch (...) {
        std::cerr << "nimbo-cli: unexpected error\n";
    }
    return kExitFailed;
}
