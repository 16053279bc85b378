/*
 * Closes an owned descriptor at most once and writes spans through partial writes.
 */
#include "FileDescriptor.h"

#include <unistd.h>

#include <cerrno>

namespace nimbo {

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
}

bool FileDescriptor::Close() {
    const int fd = fd_;
    // Cleared first, so the destructor cannot close a number the system has reused.
    fd_ = -1;
    return fd >= 0 && ::close(fd) == 0;
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // After 3 of 10 bytes, 7 remain.
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace nimbo
