// nimbo-configurator: the window of the Nimbo Configurator.
#include <QApplication>
#include <iostream>

#include "app/Startup.h"
#include "platform/SignalHold.h"

int main(int argc, char** argv) {
    if (nimbo::AsksForHelp(argc, argv)) {
        std::cout << nimbo::UsageText() << std::flush;
        return std::cout ? 0 : 1;
    }
    // A command line the window cannot use is refused before the toolkit starts, so that the
    // message does not depend on a display.
    if (auto early = nimbo::ParseCommandLine(nimbo::WithoutToolkitOptions(argc, argv));
        auto* message = std::get_if<std::string>(&early)) {
        std::cerr << *message;
        return 2;
    }
    // Standard error may be a pipe that is gone; the window goes on without it.
    nimbo::IgnoreBrokenPipes();
    QApplication app(argc, argv);
    auto parsed = nimbo::ParseCommandLine(QApplication::arguments());
    if (auto* message = std::get_if<std::string>(&parsed)) {
        std::cerr << *message;
        return 2;
    }
    return nimbo::RunConfigurator(app, std::get<nimbo::StartupOptions>(parsed));
}
