#include "RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "FileDescriptor.h"

namespace nimbo {

namespace {

// A path that cannot be opened may still name something that is no file at all (a
// socket cannot be opened); that is the better reason to give.
RegularFileStatus WhyNotOpened(const std::string& path, int openErrno) {
    if (openErrno == ENOENT) return RegularFileStatus::Missing;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return RegularFileStatus::NotRegular;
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
        result.status = RegularFileStatus::NotRegular;
        return result;
    }
    const auto size = static_cast<std::uintmax_t>(st.st_size);
    if (size > maxBytes) {
        result.status = RegularFileStatus::TooLarge;
        return result;
    }

    // The size may change under us: one byte past the limit shows a file that grew
    // beyond it. The buffer starts at the stated size and grows only if the file does.
    const std::size_t limit = maxBytes + 1;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size) + 1);
    std::size_t total = 0;
    for (;;) {
        if (total == buffer.size()) {
            if (buffer.size() == limit) break;
            buffer.resize(std::min(limit, buffer.size() * 2));
        }
        const ssize_t n = ::read(fd.get(), buffer.data() + total, buffer.size() - total);
        if (n < 0) {
            if (errno == EINTR) continue;
            result.status = RegularFileStatus::Unreadable;
            return result;
        }
        if (n == 0) break;
        total += static_cast<std::size_t>(n);
    }
    if (total > maxBytes) {
        result.status = RegularFileStatus::TooLarge;
        return result;
    }
    buffer.resize(total);
    result.bytes = std::move(buffer);
    result.status = total == size ? RegularFileStatus::Read : RegularFileStatus::Changed;
    return result;
}

}  // namespace nimbo
