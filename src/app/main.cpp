// nimbo-configurator: the window of the Nimbo Configurator.
#include <QApplication>
#include <iostream>
#include <string>
#include <vector>

#include "app/Startup.h"
#include "platform/CommandLine.h"
#include "platform/ParentConsole.h"
#include "platform/SignalHold.h"

int main(int argc, char** argv) {
    if (nimbo::AsksForHelp(argc, argv)) {
        nimbo::UseParentConsole();
        std::cout << nimbo::UsageText() << std::flush;
        return std::cout ? 0 : 1;
    }
    // A command line the window cannot use is refused before the toolkit starts, so that the
    // message does not depend on a display. The arguments in UTF-8, as the paths among them
    // are used (on Windows, argv has them in the 8-bit code page).
    const std::vector<std::string> args = nimbo::ProgramArguments(argc, argv);
    std::vector<const char*> utf8{argv[0]};
    for (const std::string& arg : args) utf8.push_back(arg.c_str());
    if (auto early = nimbo::ParseCommandLine(nimbo::WithoutToolkitOptions(static_cast<int>(utf8.size()), utf8.data()));
        auto* message = std::get_if<std::string>(&early)) {
        nimbo::UseParentConsole();
        std::cerr << *message;
        return 2;
    }
    // Standard error may be a pipe that is gone; the window goes on without it.
    nimbo::IgnoreBrokenPipes();
    QApplication app(argc, argv);
    auto parsed = nimbo::ParseCommandLine(QApplication::arguments());
    if (auto* message = std::get_if<std::string>(&parsed)) {
        nimbo::UseParentConsole();
        std::cerr << *message;
        return 2;
    }
    return nimbo::RunConfigurator(app, std::get<nimbo::StartupOptions>(parsed));
}
