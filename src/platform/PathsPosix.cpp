/*
 * Works out the two base folders on POSIX systems. Both results end in a slash, which the code
 * that appends sub-folder names relies on when it reuses the last character as separator.
 */
#include "Paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "PosixSystem.h"

namespace nimbo {

std::string ExecutableFolder() {
    std::filesystem::path exe = RunningExecutable();
    std::error_code ec;
    // The file name is there only for parent_path() to strip, which leaves the working directory.
    if (exe.empty()) exe = std::filesystem::current_path(ec) / "nimbo";
    std::string folder = exe.parent_path().string();
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

std::string StateFolder() {
    // A relative XDG_STATE_HOME is to be ignored: it would name a different folder in
    // every working directory.
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg != nullptr && xdg[0] == '/') {
        std::string folder = xdg;
        if (folder.back() != '/') folder += '/';
        return folder;
    }
    std::string home;
    if (const char* env = std::getenv("HOME"); env != nullptr && env[0] == '/') {
        home = env;
    } else if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) {
        home = entry->pw_dir;
    }
    // An entry from the user database has not been checked for being absolute yet.
    if (home.empty() || home[0] != '/') return {};
    if (home.back() != '/') home += '/';
    return home + ".local/state/";
}

}  // namespace nimbo
