// Reading a whole regular file of bounded size without ever blocking on a FIFO or a
// device node, and telling the caller exactly why a file was not read.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbo {

enum class RegularFileStatus {
    Read,         // `bytes` holds the whole file, as many bytes as its size said
    Missing,      // nothing at that path (or a symbolic link to nothing)
    Denied,       // this user may not open it
    Folder,       // a directory
    NotRegular,   // a FIFO, socket or device node, opened or not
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
// or Changed. `path` is UTF-8.
RegularFile ReadRegularFile(const std::string& path, std::size_t maxBytes);

// The name that stands for standard input where a file is read, as command lines use it.
inline constexpr std::string_view kStandardInput = "-";

// Standard input read to its end, in binary: Read, TooLarge past maxBytes (after reading
// maxBytes + 1 bytes), or Unreadable. It can be read once.
RegularFile ReadStandardInput(std::size_t maxBytes);

// ReadStandardInput for kStandardInput, ReadRegularFile for any other path (a file called
// "-" is "./-").
RegularFile ReadInputFile(const std::string& path, std::size_t maxBytes);

// How a file that is read is named to the user: "standard input" for kStandardInput.
std::string InputName(const std::string& path);

// What each platform's ReadRegularFile shares once the file is open and its size known
// (at most maxBytes): reads through `readSome`, which fills up to `count` bytes at `into`
// and returns how many it read, 0 at the end, or -1 on an error.
// Why a file with `status` was not read, as the line below a message ("It is a folder.");
// `limit` names the most the reader takes ("1 MiB"). Empty for Read.
std::string WhyNotRead(RegularFileStatus status, std::string_view limit);

using ReadSome = std::function<std::int64_t(std::uint8_t* into, std::size_t count)>;
RegularFile ReadOpenedFile(std::uintmax_t size, std::size_t maxBytes, const ReadSome& readSome);

}  // namespace nimbo
