/*
 * Moves a root process over to the user and group that sudo left in the environment, and reports
 * the name it now runs under. Both variables must be present and the user must not be root, or
 * nothing changes.
 */
#include "emulation/uhid/Privileges.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace nimbo::emulator {

namespace {

template <typename Id>
std::optional<Id> IdFromEnvironment(const char* name) {
    const char* text = std::getenv(name);
    if (text == nullptr) return std::nullopt;
    const std::string_view view(text);
    Id id{};
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), id);
    // The number must fill the whole text: "1000x" stops at the x and throws, and so does a
    // variable that is set but empty.
    if (view.empty() || error != std::errc() || end != view.data() + view.size()) {
        throw std::runtime_error(std::string(name) + " is not a user or group number: " + text);
    }
    return id;
}

}  // namespace

std::optional<std::string> DropSudoPrivileges() {
    if (::geteuid() != 0) return std::nullopt;
    const auto uid = IdFromEnvironment<uid_t>("SUDO_UID");
    const auto gid = IdFromEnvironment<gid_t>("SUDO_GID");
    if (!uid || !gid || *uid == 0) return std::nullopt;

    const passwd* user = ::getpwuid(*uid);
    // Groups come first and the user last, because after setuid the process no longer has the
    // right to change the others. A user without a passwd entry gets an empty group list, so
    // root's groups do not stay behind.
    const bool groupsSet = user != nullptr ? ::initgroups(user->pw_name, *gid) == 0 : ::setgroups(0, nullptr) == 0;
    if (!groupsSet || ::setgid(*gid) != 0 || ::setuid(*uid) != 0) {
        throw std::runtime_error(std::string("Cannot go back to the user who ran sudo: ") + std::strerror(errno));
    }
    const std::string name = user != nullptr ? user->pw_name : "uid " + std::to_string(*uid);
    return "running as " + name + " now that /dev/uhid is open.";
}

}  // namespace nimbo::emulator
