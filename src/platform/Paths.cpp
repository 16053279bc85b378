#include "Paths.h"

namespace nimbo {

// The sub-folders end with the separator the platform's executable folder ends with.
std::string ConfigFolder() {
    const std::string folder = ExecutableFolder();
    return folder + "config" + folder.back();
}

std::string FirmwareFolder() {
    const std::string folder = ExecutableFolder();
    return folder + "firmware" + folder.back();
}

std::string BackupsFolder() {
    const std::string state = StateFolder();
    if (state.empty()) return {};
    const char separator = state.back();
    return state + "nimbo-configurator" + separator + "backups" + separator;
}

}  // namespace nimbo
