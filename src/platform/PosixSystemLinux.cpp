/*
 * Finds the program through /proc and reserves disk space with posix_fallocate.
 */
#include <fcntl.h>

#include <cerrno>
#include <system_error>

#include "PosixSystem.h"

namespace nimbo {

std::filesystem::path RunningExecutable() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe;
}

int ReserveSpace(int fd, off_t size) {
    const int error = ::posix_fallocate(fd, 0, size);
    // A size of 0 gives EINVAL too, so it counts as done.
    return error == EOPNOTSUPP || error == EINVAL ? 0 : error;
}

}  // namespace nimbo
