#include "device/HidNodeAccess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace nimbo {

// A hidraw node is a character device; paths of other HID back ends (IOService paths and
// the like) are no files at all and are left to the opening.
bool MayOpenHidPath(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISCHR(info.st_mode)) return true;
    if (::faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) == 0) return true;
    return errno != EACCES && errno != EPERM && errno != EROFS;
}

std::string_view NoAccessRemedy() {
    return "install the udev rule (cmake --install does), then unplug the Nimbo and plug it in again; "
           "see \"When the device is not found\" in the README";
}

}  // namespace nimbo
