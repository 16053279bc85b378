/*
 * Turns the command line into start-up options or a refusal, and runs the window on them.
 * WithoutToolkitOptions predicts which arguments Qt would leave, so that ParseCommandLine can
 * judge them before an application object exists. RunConfigurator shows the splash, opens the
 * device access, builds the main window while the splash is up and then enters the event loop. Its
 * outer handlers turn an escaping exception into an error box.
 */
#include "app/Startup.h"

#include <QApplication>
#include <QIcon>
#include <algorithm>
#include <exception>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "app/MainWindow.h"
#include "app/QtDialogs.h"
#include "app/QtText.h"
#include "app/SplashScreen.h"
#include "platform/CommandLine.h"
#include "session/DeviceAccess.h"

namespace nimbo {

std::string UsageText() {
    return "Usage: nimbo-configurator [--emulator FILE [--emulator-fail OP:N]... [--emulator-serial S]]...\n"
           "                          [--emulator-latency MS] [--device PATH | --serial S]\n"
           "                          [--emulator-replay TRACE] [--trace FILE]\n"
           "\n" +
           std::string(DeviceOptionsUsage()) +
           "  -h, --help                show this text\n"
           "\n"
           "The window also takes the Qt toolkit's options, such as -platform NAME.\n";
}

std::variant<StartupOptions, std::string> ParseCommandLine(const QStringList& arguments) {
    // A refusal carries its reason and the whole usage, so the caller can print the string as it
    // is.
    const auto refuse = [](const std::string& what) { return "nimbo-configurator: " + what + "\n\n" + UsageText(); };
    // In the file system's encoding, as the paths among them are used.
    std::vector<std::string> args;
    for (qsizetype i = 1; i < arguments.size(); ++i) args.push_back(ToPath(arguments[i]));
    StartupOptions options;
    try {
        for (std::size_t i = 0; i < args.size(); ++i) {
            if (TakeDeviceOption(args, i, options.device)) continue;
            return refuse((args[i].starts_with('-') ? "unknown option " : "unexpected argument ") + args[i]);
        }
        // Runs once all options are in; a UsageError from here or from the loop becomes the same
        // kind of refusal.
        CheckDeviceOptions(options.device);
    } catch (const UsageError& e) {
        return refuse(e.what());
    }
    return options;
}

namespace {

// The toolkit's own options (Qt 6's QCoreApplication, QGuiApplication, QApplication and the
// X11 platform, which take "--name" as "-name" too). -geometry, -title and -icon are the X11
// platform's names for the -qwindow... options. The first ones are taken with the next
// argument, also as the last argument; the others only when a value follows.
constexpr std::string_view kToolkitOptionsWithValue[] = {
    "-platform",     "-platformpluginpath", "-platformtheme", "-plugin", "-qwindowgeometry",
    "-qwindowicon",  "-qwindowtitle",       "-geometry",      "-title",  "-icon"};
constexpr std::string_view kToolkitOptionsWithAValueAfter[] = {"-session", "-style",  "-stylesheet",    "-display",
                                                               "-name",    "-visual", "-qmljsdebugger"};
constexpr std::string_view kToolkitFlags[] = {"-reverse", "-testability", "-widgetcount", "-qdevel",
                                              "-qdebug",  "-nograb",      "-dograb"};
// Matched as prefixes: "-style=fusion" is a single argument, so the one after it is not skipped.
constexpr std::string_view kToolkitJoinedOptions[] = {"-style=", "-stylesheet=", "-qmljsdebugger="};

template <std::size_t N>
bool OneOf(std::string_view option, const std::string_view (&names)[N]) {
    for (const std::string_view name : names)
        if (option == name) return true;
    return false;
}

}  // namespace

// Keeps what it does not recognise, in order and as given. From "nimbo --platform xcb --device P"
// it drops "--platform xcb" and leaves "nimbo --device P".
QStringList WithoutToolkitOptions(int argc, const char* const* argv) {
    QStringList left;
    for (int i = 0; i < argc; ++i) {
        std::string_view option = argv[i];
        if (i > 0) {
            // Only the view used for matching loses a dash; the argument appended below is the one
            // in argv.
            if (option.starts_with("--")) option.remove_prefix(1);
            // As the last argument "-style" has no value, so it stays and is judged as a program
            // argument, while a last "-platform" is dropped alone and the extra step just ends the
            // loop.
            if (OneOf(option, kToolkitOptionsWithValue) || (OneOf(option, kToolkitOptionsWithAValueAfter) && i + 1 < argc)) {
                ++i;  // and its value
                continue;
            }
            const auto joined = [&](std::string_view prefix) { return option.starts_with(prefix); };
            if (OneOf(option, kToolkitFlags) || std::ranges::any_of(kToolkitJoinedOptions, joined)) continue;
        }
        left.append(FromPath(argv[i]));
    }
    return left;
}

bool AsksForHelp(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") return true;
    }
    return false;
}

int RunConfigurator(QApplication& app, const StartupOptions& options) {
    // Made outside the try block, so that the handlers can still show a box after the windows
    // inside it are destroyed.
    QtDialogs standalone(nullptr);
    Dialogs& boxes = options.dialogs != nullptr ? *options.dialogs : standalone;
    try {
        QApplication::setApplicationName(FromLatin1(kApplicationTitle));
        QGuiApplication::setDesktopFileName(QStringLiteral(NIMBO_APP_ID));
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/nimbo/nimbo-configurator.png")));

        // Held by pointer so that it can be destroyed before the main window shows, not at the end
        // of the block.
        auto splash = std::make_unique<SplashScreen>();
        splash->ShowAndPaint();

        const SystemClock systemClock;
        DeviceAccess device(options.device, systemClock, "nimbo-configurator");
        const Clock& clock = device.ProgramClock();
        // Without the platform's notifications the status line is brought up to date after
        // each operation only.
        DeviceWatch* watch = nullptr;
        try {
            // A std::runtime_error leaves `watch` null and start-up goes on; other exceptions
            // reach the outer handlers.
            watch = &device.Watch();
        } catch (const std::runtime_error& e) {
            std::cerr << "nimbo-configurator: the window does not follow devices as they come and go: " << e.what() << std::endl;
        }
        MainWindow window(clock, {device.Backend(), &device, options.device.devicePath, options.device.serialNumber, watch},
                          options.dialogs);

        // The hold begins after the main window is built, so the splash stays for the building
        // time plus splashWait.
        splash->Hold(options.splashWait);
        splash.reset();

        window.show();
        if (options.beforeEventLoop) options.beforeEventLoop(window);
        app.exec();
    } catch (const UserTextError& e) {
        // The box gets the whole UserText here, with its path parts marked; the next handler has
        // only what().
        boxes.Error(e.text());
    } catch (const std::exception& e) {
        boxes.Error(e.what());
    } catch (...) {
        boxes.Error("");
    }
    return 0;
}

}  // namespace nimbo
