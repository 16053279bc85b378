// The program's start: splash window, main window, the wait, then the event loop.
#pragma once
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <QStringList>

#include "emulation/EmulatorBus.h"
#include "emulation/FailureSwitch.h"

class QApplication;

namespace nimbo {

class Dialogs;
class TForm1;

struct StartupOptions {
    // "--emulator FILE", once or more: run against emulated devices whose memories are kept
    // in the files (the same files nimbo-cli --emulator FILE uses), instead of the USB
    // devices, in the order given. Each carries the "--emulator-fail OP:N" switches given
    // after it.
    std::vector<EmulatedNimbo> emulators;
    // "--device PATH": exactly the interface at PATH, as nimbo-cli list prints it; without
    // it the first Nimbo this user may open.
    std::optional<std::string> devicePath;
    // "--emulator-latency MS": each report of the emulated device takes MS milliseconds.
    std::chrono::milliseconds emulatorLatency{0};
    // How long the splash window stays before the main window shows.
    std::chrono::milliseconds splashWait{3000};
    // Tests script the boxes and drive the window before the event loop runs.
    Dialogs* dialogs = nullptr;
    std::function<void(TForm1&)> beforeEventLoop;
};

// The command line (program name first, the toolkit's own options taken out), or the
// message for a command line it cannot use: what is wrong, then the usage.
std::variant<StartupOptions, std::string> ParseCommandLine(const QStringList& arguments);

// The arguments the toolkit will leave to the program, worked out from main's argv the way
// QApplication (with its X11 platform) takes its own options out, so that the command line
// can be checked before anything needs a display. QApplication::arguments() stays the one
// that counts once the application exists.
QStringList WithoutToolkitOptions(int argc, const char* const* argv);

// "--help" or "-h" among the arguments: the caller prints kUsage on standard output and
// ends, before anything needs a display.
bool AsksForHelp(int argc, const char* const* argv);

inline constexpr const char* kUsage =
    "Usage: nimbo-configurator [--emulator FILE [--emulator-fail OP:N]...]...\n"
    "                          [--emulator-latency MS] [--device PATH]\n"
    "\n"
    "  --emulator FILE           use an emulated device kept in FILE instead of USB;\n"
    "                            once per device: the first is at emulated:nimbo,\n"
    "                            the next at emulated:nimbo-2 and so on\n"
    "  --emulator-fail OP:N      make the emulated device named before it fail page N\n"
    "                            of OP (read, write or firmware); corrupt:N stores\n"
    "                            page N of a write wrong; no-access refuses this user;\n"
    "                            version:1 fails the firmware version question\n"
    "  --emulator-latency MS     make each report of the emulated devices take MS\n"
    "                            milliseconds (at most 1000)\n"
    "  --device PATH             use the Nimbo at PATH, as nimbo-cli list prints it;\n"
    "                            without it the first one that can be opened\n"
    "  -h, --help                show this text\n"
    "\n"
    "The window also takes the Qt toolkit's options, such as -platform NAME.\n";

// Runs the program on `app` until the main window closes. An error that escapes start-up
// (an emulator file that cannot serve, among others) or the event loop is shown in the
// error box; the result is 0 in every case.
int RunConfigurator(QApplication& app, const StartupOptions& options);

}  // namespace nimbo
