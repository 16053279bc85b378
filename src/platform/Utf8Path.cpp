/*
 * Copies UTF-8 bytes unchanged between char and char8_t strings, because std::filesystem reads
 * char8_t as UTF-8 on every system.
 */
#include "platform/Utf8Path.h"

namespace nimbo {

std::filesystem::path PathFromUtf8(std::string_view path) {
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace nimbo
