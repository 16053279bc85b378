// nimbo-configurator: the window of the Nimbo Configurator.
#include <QApplication>
#include <iostream>

#include "app/Startup.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    auto parsed = nimbo::ParseCommandLine(QApplication::arguments());
    if (auto* message = std::get_if<std::string>(&parsed)) {
        std::cerr << *message << '\n';
        return 2;
    }
    return nimbo::RunConfigurator(app, std::get<nimbo::StartupOptions>(parsed));
}
