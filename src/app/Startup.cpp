#include "app/Startup.h"

#include <QApplication>
#include <QIcon>
#include <exception>
#include <memory>
#include <stdexcept>

#include "app/MainWindow.h"
#include "app/QtDialogs.h"
#include "app/QtText.h"
#include "app/SplashScreen.h"
#include "device/FileEmulator.h"
#include "device/HidapiBackend.h"

namespace nimbo {

std::variant<StartupOptions, std::string> ParseCommandLine(const QStringList& arguments) {
    const auto refuse = [](const std::string& what) { return "nimbo-configurator: " + what + "\n\n" + kUsage; };
    StartupOptions options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const bool takesValue = argument == QLatin1String("--emulator") || argument == QLatin1String("--emulator-fail") ||
                                argument == QLatin1String("--emulator-latency");
        if (!takesValue) {
            const std::string shown = ToPath(argument);
            return refuse((argument.startsWith(QLatin1Char('-')) ? "unknown option " : "unexpected argument ") + shown);
        }
        if (i + 1 >= arguments.size()) return refuse(ToPath(argument) + " needs a value");
        const QString& value = arguments[++i];
        try {
            if (argument == QLatin1String("--emulator")) {
                options.emulatorFile = ToPath(value);
            } else if (argument == QLatin1String("--emulator-fail")) {
                options.emulatorFail = ParseFailureSwitch(value.toStdString());
            } else {
                options.emulatorLatency = ParseEmulatorLatency(value.toStdString());
            }
        } catch (const std::invalid_argument& e) {
            return refuse(e.what());
        }
    }
    if (options.emulatorFail && !options.emulatorFile) return refuse("--emulator-fail needs --emulator");
    if (options.emulatorLatency.count() > 0 && !options.emulatorFile) return refuse("--emulator-latency needs --emulator");
    return options;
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
        QGuiApplication::setDesktopFileName(QStringLiteral("nimbo-configurator"));
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/nimbo/nimbo-configurator.png")));

        auto splash = std::make_unique<TSplashScreen>();
        splash->ShowAndPaint();

        const SystemClock clock;
        std::unique_ptr<FileEmulator> emulator;
        std::unique_ptr<HidapiBackend> usb;
        HidBackend* backend = nullptr;
        if (options.emulatorFile) {
            emulator = std::make_unique<FileEmulator>(*options.emulatorFile, clock);
            if (options.emulatorFail) emulator->Fail(*options.emulatorFail);
            emulator->SetLatency(options.emulatorLatency);
            backend = &emulator->Backend();
        } else {
            usb = std::make_unique<HidapiBackend>();
            backend = usb.get();
        }
        TForm1 form1(clock, {*backend, emulator.get()}, options.dialogs);

        splash->Hold(options.splashWait);
        splash.reset();

        form1.show();
        if (options.beforeEventLoop) options.beforeEventLoop(form1);
        app.exec();
    } catch (const std::exception& e) {
        boxes.Error(e.what());
    } catch (...) {
        boxes.Error("");
    }
    return 0;
}

}  // namespace nimbo
