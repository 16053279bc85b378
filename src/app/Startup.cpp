#include "app/Startup.h"

#include <QApplication>
#include <QIcon>
#include <exception>
#include <memory>
#include <thread>

#include "app/MainWindow.h"
#include "app/QtDialogs.h"
#include "app/QtText.h"
#include "app/SplashScreen.h"

namespace nimbo {

std::variant<StartupOptions, std::string> ParseCommandLine(const QStringList& arguments) {
    StartupOptions options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--emulator") && i + 1 < arguments.size()) {
            options.emulatorFile = ToPath(arguments[++i]);
        } else {
            return std::string("usage: nimbo-configurator [--emulator FILE]");
        }
    }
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
        splash->show();
        splash->repaint();
        QApplication::processEvents();

        const SystemClock clock;
        TForm1 form1(clock, options.dialogs);

        std::this_thread::sleep_for(options.splashWait);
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
