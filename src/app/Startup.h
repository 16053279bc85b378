// The program's start: splash window, main window, the wait, then the event loop.
#pragma once
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <QStringList>

#include "session/DeviceOptions.h"

class QApplication;

namespace nimbo {

class Dialogs;
class MainWindow;

struct StartupOptions {
    // The device options (--emulator FILE with its --emulator-fail and --emulator-serial,
    // --emulator-latency, --device PATH), as nimbo-cli takes them.
    DeviceOptions device;
    // How long the splash window stays before the main window shows.
    std::chrono::milliseconds splashWait{3000};
    // Tests script the boxes and drive the window before the event loop runs.
    Dialogs* dialogs = nullptr;
    std::function<void(MainWindow&)> beforeEventLoop;
};

// The command line (program name first, the toolkit's own options taken out), or the
// message for a command line it cannot use: what is wrong, then the usage.
std::variant<StartupOptions, std::string> ParseCommandLine(const QStringList& arguments);

// The arguments the toolkit will leave to the program, worked out from the command line
// (in UTF-8, program name first) the way QApplication (with its X11 platform) takes its
// own options out, so that the command line can be checked before anything needs a
// display. QApplication::arguments() stays the one that counts once the application exists.
QStringList WithoutToolkitOptions(int argc, const char* const* argv);

// "--help" or "-h" among the arguments: the caller prints UsageText() on standard output and
// ends, before anything needs a display.
bool AsksForHelp(int argc, const char* const* argv);

// The text of --help.
std::string UsageText();

// Runs the program on `app` until the main window closes. An error that escapes start-up
// (an emulator file that cannot serve, among others) or the event loop is shown in the
// error box; the result is 0 in every case.
int RunConfigurator(QApplication& app, const StartupOptions& options);

}  // namespace nimbo
