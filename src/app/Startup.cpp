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
    StartupOptions options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (argument == QLatin1String("--emulator") && hasValue) {
            options.emulatorFile = ToPath(arguments[++i]);
        } else if (argument == QLatin1String("--emulator-fail") && hasValue) {
            try {
                options.emulatorFail = ParseFailureSwitch(arguments[++i].toStdString());
            } catch (const std::invalid_argument& e) {
                return std::string(e.what()) + "\n" + kUsage;
            }
        } else {
            return std::string(kUsage);
        }
    }
    if (options.emulatorFail && !options.emulatorFile) return std::string("--emulator-fail needs --emulator\n") + kUsage;
    return options;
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
