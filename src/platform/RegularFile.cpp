/*
 * Reads input into memory under a size limit and puts the outcome into words. The read loop knows
 * its source only through a callback that returns a byte count, 0 at the end or a negative number
 * on failure. Bytes are handed over only with the statuses Read and Changed.
 */
#include "RegularFile.h"

#include <algorithm>

namespace nimbo {

// The size must not exceed maxBytes: the buffer starts from it, and the growth below stops only
// when the buffer is exactly as long as the limit.
RegularFile ReadOpenedFile(std::uintmax_t size, std::size_t maxBytes, const ReadSome& readSome) {
    RegularFile result;
    // The size may change under us: one byte past the limit shows a file that grew
    // beyond it. The buffer starts at the stated size and grows only if the file does.
    const std::size_t limit = maxBytes + 1;
    // The extra byte lets an unchanged file end without growing the buffer: for 10 bytes the
    // buffer holds 11, the first read may fill 10 and the next one returns 0.
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size) + 1);
    std::size_t total = 0;
    for (;;) {
        if (total == buffer.size()) {
            if (buffer.size() == limit) break;
            // With a stated size of 10 and maxBytes 100 the buffer goes 11, 22, 44, 88, 101.
            buffer.resize(std::min(limit, buffer.size() * 2));
        }
        const std::int64_t n = readSome(buffer.data() + total, buffer.size() - total);
        if (n < 0) {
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
    // A file that shrank counts as changed as well as one that grew within the limit.
    result.status = total == size ? RegularFileStatus::Read : RegularFileStatus::Changed;
    return result;
}

RegularFile ReadInputFile(const std::string& path, std::size_t maxBytes) {
    return path == kStandardInput ? ReadStandardInput(maxBytes) : ReadRegularFile(path, maxBytes);
}

std::string InputName(const std::string& path) { return path == kStandardInput ? "standard input" : path; }

std::string WhyNotRead(RegularFileStatus status, std::string_view limit) {
    switch (status) {
    case RegularFileStatus::Read: return {};
    case RegularFileStatus::Missing: return "The file does not exist.";
    case RegularFileStatus::Denied: return "Permission denied: this user may not read it.";
    case RegularFileStatus::Folder: return "It is a folder.";
    case RegularFileStatus::NotRegular: return "It is not a regular file but a device, a pipe or a socket.";
    case RegularFileStatus::SizeUnknown: return "Its size cannot be determined.";
    case RegularFileStatus::TooLarge: return "It is larger than " + std::string(limit) + ".";
    case RegularFileStatus::Unreadable: return "It could not be read.";
    case RegularFileStatus::Changed: return "It changed while it was read.";
    }
    return {};
}

}  // namespace nimbo
