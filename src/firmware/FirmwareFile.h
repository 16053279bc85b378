// Reading a firmware file into the firmware buffer: the size check and the zero padding
// of the last page.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

namespace nimbo {

inline constexpr std::size_t kMaxFirmwareSize = 54272;  // 1696 pages of 32 bytes
using FirmwareBuffer = std::array<std::uint8_t, kMaxFirmwareSize>;

enum class FirmwareFileError {
    CannotOpen,  // missing, not a regular file, unreadable, or yielding other than its size said
    TooLong,     // over kMaxFirmwareSize (even by growing while read), or a size that cannot be determined
    Empty,       // no bytes at all
};

// The file's bytes are in the buffer, followed by zero bytes to the end of its last page.
struct FirmwareImage {
    std::size_t size = 0;
    std::size_t pageCount = 0;
};

// `whyNot`, when given, gets the reason of an error as a line for the user.
std::variant<FirmwareImage, FirmwareFileError> LoadFirmwareFile(const std::string& path, FirmwareBuffer& buffer,
                                                               std::string* whyNot = nullptr);

}  // namespace nimbo
