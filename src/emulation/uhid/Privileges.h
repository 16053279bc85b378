// Started through sudo for the sake of /dev/uhid, the emulator goes back to the user who
// ran sudo once the node is open, so its memory files belong to that user.
#pragma once
#include <optional>
#include <string>

namespace nimbo::emulator {

// Does nothing unless running as root with SUDO_UID and SUDO_GID naming another user.
// Gives a line saying whose rights the program now has, or nothing when it changed
// nothing; throws std::runtime_error when the change fails.
std::optional<std::string> DropSudoPrivileges();

}  // namespace nimbo::emulator
