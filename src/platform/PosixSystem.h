// The few POSIX calls in which Linux and macOS differ, each system's in its own file
// (PosixSystemLinux.cpp, PosixSystemMacOS.cpp). Only the POSIX files of the seams use them.
#pragma once
#include <sys/types.h>

#include <filesystem>

namespace nimbo {

// The running program's own file, links resolved; empty when the system does not tell.
std::filesystem::path RunningExecutable();

// Takes room on the disk for the first `size` bytes of the open file, so that writing them
// cannot fail for want of space. An error number, or 0 when done or when the file system
// cannot reserve room ahead (then writing tells).
int ReserveSpace(int fd, off_t size);

}  // namespace nimbo
