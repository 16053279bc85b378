// The program's start: splash window, main window, the wait, then the event loop.
#pragma once
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include <QStringList>

#include "device/FailureSwitch.h"

class QApplication;

namespace nimbo {

class Dialogs;
class TForm1;

struct StartupOptions {
    // "--emulator FILE": run against the emulated device whose memory is kept in FILE
    // (the same file nimbo-cli --emulator FILE uses), instead of the USB devices.
    std::optional<std::string> emulatorFile;
    // "--emulator-fail OP:N": the emulated device fails page N of OP.
    std::optional<FailureSwitch> emulatorFail;
    // How long the splash window stays before the main window shows.
    std::chrono::milliseconds splashWait{3000};
    // Tests script the boxes and drive the window before the event loop runs.
    Dialogs* dialogs = nullptr;
    std::function<void(TForm1&)> beforeEventLoop;
};

// The command line (program name first), or the message for a command line it cannot use.
std::variant<StartupOptions, std::string> ParseCommandLine(const QStringList& arguments);

inline constexpr const char* kUsage = "usage: nimbo-configurator [--emulator FILE [--emulator-fail OP:N]]";

// Runs the program on `app` until the main window closes. An error that escapes start-up
// (an emulator file that cannot serve, among others) or the event loop is shown in the
// error box; the result is 0 in every case.
int RunConfigurator(QApplication& app, const StartupOptions& options);

}  // namespace nimbo
