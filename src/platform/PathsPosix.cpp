#include "Paths.h"

#include <filesystem>
#include <system_error>

#include "PosixSystem.h"

namespace nimbo {

std::string ExecutableFolder() {
    std::filesystem::path exe = RunningExecutable();
    std::error_code ec;
    if (exe.empty()) exe = std::filesystem::current_path(ec) / "nimbo";
    std::string folder = exe.parent_path().string();
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace nimbo
