#include "RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "FileDescriptor.h"

namespace nimbo {

namespace {

// A path that cannot be opened may still name something that is no file at all (a
// socket cannot be opened); that is the better reason to give.
RegularFileStatus WhyNotOpened(const std::string& path, int openErrno) {
    // A path through a file ("a.cfg/b") names nothing either.
    if (openErrno == ENOENT || openErrno == ENOTDIR) return RegularFileStatus::Missing;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        return S_ISDIR(st.st_mode) ? RegularFileStatus::Folder : RegularFileStatus::NotRegular;
    }
    if (openErrno == EACCES || openErrno == EPERM) return RegularFileStatus::Denied;
    return RegularFileStatus::Unreadable;
}

}  // namespace

RegularFile ReadRegularFile(const std::string& path, std::size_t maxBytes) {
    RegularFile result;
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        result.status = WhyNotOpened(path, errno);
        return result;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        result.status = RegularFileStatus::SizeUnknown;
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        result.status = S_ISDIR(st.st_mode) ? RegularFileStatus::Folder : RegularFileStatus::NotRegular;
        return result;
    }
    const auto size = static_cast<std::uintmax_t>(st.st_size);
    if (size > maxBytes) {
        result.status = RegularFileStatus::TooLarge;
        return result;
    }
    return ReadOpenedFile(size, maxBytes, [&fd](std::uint8_t* into, std::size_t count) -> std::int64_t {
        for (;;) {
            const ssize_t n = ::read(fd.get(), into, count);
            if (n >= 0 || errno != EINTR) return n;
        }
    });
}

RegularFile ReadStandardInput(std::size_t maxBytes) {
    RegularFile file = ReadOpenedFile(0, maxBytes, [](std::uint8_t* into, std::size_t count) -> std::int64_t {
        for (;;) {
            const ssize_t n = ::read(STDIN_FILENO, into, count);
            if (n >= 0 || errno != EINTR) return n;
        }
    });
    // A stream has no size to be held to: what came is what it holds.
    if (file.status == RegularFileStatus::Changed) file.status = RegularFileStatus::Read;
    return file;
}

}  // namespace nimbo
