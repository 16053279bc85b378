/*
 * Resolves the /proc/self/exe link to a folder, with the current directory standing in when the
 * link cannot be read.
 */
#include "Paths.h"

#include <filesystem>
#include <system_error>

namespace nimbo {

std::string ExecutableFolder() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // parent_path() strips this name again, leaving the current directory.
    if (ec || exe.empty()) exe = std::filesystem::current_path(ec) / "nimbo";
    std::string folder = exe.parent_path().string();
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace nimbo
