/*
 * Finds the program through the dynamic loader and reserves disk space with fcntl.
 */
#include <fcntl.h>
#include <mach-o/dyld.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <system_error>

#include "PosixSystem.h"

namespace nimbo {

std::filesystem::path RunningExecutable() {
    std::uint32_t size = 0;
    _NSGetExecutablePath(nullptr, &size);  // tells the size it needs
    std::string path(size, '\0');
    if (size == 0 || _NSGetExecutablePath(path.data(), &size) != 0) return {};
    // The size counts the terminating null, which must not stay in the path.
    path.resize(path.find('\0'));
    // The path the program was started by, which may go through links and "..".
    std::error_code ec;
    std::filesystem::path real = std::filesystem::canonical(path, ec);
    return ec ? std::filesystem::path(path) : real;
}

int ReserveSpace(int fd, off_t size) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return errno;
    if (size <= st.st_size) return 0;
    fstore_t store{};
    store.fst_flags = F_ALLOCATEALL;
    store.fst_posmode = F_PEOFPOSMODE;
    store.fst_offset = 0;
    // F_PEOFPOSMODE counts from the end of the file, so only the missing part is asked for: 150
    // bytes for a 100-byte file that is to hold 250.
    store.fst_length = size - st.st_size;
    if (::fcntl(fd, F_PREALLOCATE, &store) == 0) return 0;
    return errno == ENOSPC || errno == EDQUOT ? errno : 0;
}

}  // namespace nimbo
