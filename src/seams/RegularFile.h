// Reading a whole regular file of bounded size without ever blocking on a FIFO or a
// device node, and telling the caller exactly why a file was not read.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace nimbo {

enum class RegularFileStatus {
    Read,         // `bytes` holds the whole file, as many bytes as its size said
    Missing,      // nothing at that path (or a symbolic link to nothing)
    NotRegular,   // a directory, FIFO, socket or device node, opened or not
    SizeUnknown,  // opened, but its size could not be asked
    TooLarge,     // larger than the limit, or grew past it while being read
    Unreadable,   // could not be opened or read
    Changed,      // yielded fewer or more bytes than its size said, within the limit;
                  // `bytes` holds what was read (files under /proc and /sys do this)
};

struct RegularFile {
    RegularFileStatus status = RegularFileStatus::Missing;
    std::vector<std::uint8_t> bytes;
};

// Never reads more than maxBytes + 1 bytes; `bytes` is empty unless the status is Read
// or Changed.
RegularFile ReadRegularFile(const std::string& path, std::size_t maxBytes);

}  // namespace nimbo
