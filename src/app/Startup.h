// The program's start: splash window, main window, the wait, then the event loop.
#pragma once
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include <QStringList>

class QApplication;

namespace nimbo {

class Dialogs;
class TForm1;

struct StartupOptions {
    // "--emulator FILE": run against the emulated device whose memory is kept in FILE.
    std::optional<std::string> emulatorFile;
    // How long the splash window stays before the main window shows.
    std::chrono::milliseconds splashWait{3000};
    // Tests script the boxes and drive the window before the event loop runs.
    Dialogs* dialogs = nullptr;
    std::function<void(TForm1&)> beforeEventLoop;
};

// The command line (program name first), or the message for a command line it cannot use.
std::variant<StartupOptions, std::string> ParseCommandLine(const QStringList& arguments);

// Runs the program on `app` until the main window closes. An error that escapes start-up
// or the event loop is shown in the error box; the result is 0 in every case.
int RunConfigurator(QApplication& app, const StartupOptions& options);

}  // namespace nimbo
