#include "app/Startup.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <algorithm>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "app/MainWindow.h"
#include "app/QtDialogs.h"
#include "app/QtText.h"
#include "app/SplashScreen.h"
#include "emulation/EmulatorBus.h"
#include "device/HidapiBackend.h"

namespace nimbo {

std::variant<StartupOptions, std::string> ParseCommandLine(const QStringList& arguments) {
    const auto refuse = [](const std::string& what) { return "nimbo-configurator: " + what + "\n\n" + kUsage; };
    StartupOptions options;
    bool latencyGiven = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        // "--name VALUE" or, as nimbo-cli takes it too, "--name=VALUE".
        QString argument = arguments[i];
        std::optional<QString> joined;
        if (const qsizetype equals = argument.indexOf(QLatin1Char('=')); argument.startsWith(QLatin1String("--")) && equals > 2) {
            joined = argument.mid(equals + 1);
            argument.truncate(equals);
        }
        const bool takesValue = argument == QLatin1String("--emulator") || argument == QLatin1String("--emulator-fail") ||
                                argument == QLatin1String("--emulator-latency") || argument == QLatin1String("--device");
        if (!takesValue) {
            const QString& typed = arguments[i];
            return refuse((typed.startsWith(QLatin1Char('-')) ? "unknown option " : "unexpected argument ") + ToPath(typed));
        }
        if (!joined && i + 1 >= arguments.size()) return refuse(ToPath(argument) + " needs a value");
        const QString value = joined ? *joined : arguments[++i];
        try {
            if (argument == QLatin1String("--emulator")) {
                if (value.isEmpty()) return refuse("--emulator needs a file");
                options.emulators.push_back({ToPath(value), {}});
            } else if (argument == QLatin1String("--emulator-fail")) {
                // A switch belongs to the emulated device named before it.
                if (options.emulators.empty()) return refuse("--emulator-fail needs --emulator before it");
                options.emulators.back().failures.push_back(ParseFailureSwitch(value.toStdString()));
            } else if (argument == QLatin1String("--device")) {
                if (options.devicePath) return refuse("--device given twice");
                if (value.isEmpty()) return refuse("--device needs a path");
                options.devicePath = ToPath(value);
            } else {
                options.emulatorLatency = ParseEmulatorLatency(value.toStdString());
                latencyGiven = true;
            }
        } catch (const std::invalid_argument& e) {
            return refuse(e.what());
        }
    }
    if (latencyGiven && options.emulators.empty()) return refuse("--emulator-latency needs --emulator");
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
constexpr std::string_view kToolkitJoinedOptions[] = {"-style=", "-stylesheet=", "-qmljsdebugger="};

template <std::size_t N>
bool OneOf(std::string_view option, const std::string_view (&names)[N]) {
    for (const std::string_view name : names)
        if (option == name) return true;
    return false;
}

}  // namespace

QStringList WithoutToolkitOptions(int argc, const char* const* argv) {
    QStringList left;
    for (int i = 0; i < argc; ++i) {
        std::string_view option = argv[i];
        if (i > 0) {
            if (option.starts_with("--")) option.remove_prefix(1);
            if (OneOf(option, kToolkitOptionsWithValue) || (OneOf(option, kToolkitOptionsWithAValueAfter) && i + 1 < argc)) {
                ++i;  // and its value
                continue;
            }
            const auto joined = [&](std::string_view prefix) { return option.starts_with(prefix); };
            if (OneOf(option, kToolkitFlags) || std::ranges::any_of(kToolkitJoinedOptions, joined)) continue;
        }
        left.append(QFile::decodeName(argv[i]));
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
    QtDialogs standalone(nullptr);
    Dialogs& boxes = options.dialogs != nullptr ? *options.dialogs : standalone;
    try {
        QApplication::setApplicationName(FromLatin1(kApplicationTitle));
        QGuiApplication::setDesktopFileName(QStringLiteral(NIMBO_APP_ID));
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/nimbo/nimbo-configurator.png")));

        auto splash = std::make_unique<TSplashScreen>();
        splash->ShowAndPaint();

        const SystemClock clock;
        std::unique_ptr<EmulatorBus> emulators;
        std::unique_ptr<HidapiBackend> usb;
        HidBackend* backend = nullptr;
        if (!options.emulators.empty()) {
            emulators = std::make_unique<EmulatorBus>(options.emulators, clock);
            for (std::size_t i = 0; i < emulators->Size(); ++i) emulators->Device(i).SetLatency(options.emulatorLatency);
            backend = emulators.get();
        } else {
            usb = std::make_unique<HidapiBackend>();
            backend = usb.get();
        }
        TForm1 form1(clock, {*backend, emulators.get(), options.devicePath}, options.dialogs);

        splash->Hold(options.splashWait);
        splash.reset();

        form1.show();
        if (options.beforeEventLoop) options.beforeEventLoop(form1);
        app.exec();
    } catch (const UserTextError& e) {
        boxes.Error(e.text());
    } catch (const std::exception& e) {
        boxes.Error(e.what());
    } catch (...) {
        boxes.Error("");
    }
    return 0;
}

}  // namespace nimbo
