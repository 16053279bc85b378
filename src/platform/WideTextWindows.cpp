/*
 * Converts with two calls each way: the first measures, the second fills a string of exactly that
 * length.
 */
#include "platform/WideText.h"

#include <windows.h>

namespace nimbo {

std::optional<std::wstring> WideFromUtf8(std::string_view text) {
    // The conversion call returns 0 for a zero length, which would pass for invalid text below.
    if (text.empty()) return std::wstring();
    const int length = static_cast<int>(text.size());
    const int wide = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    if (wide <= 0) return std::nullopt;
    std::wstring result(static_cast<std::size_t>(wide), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, result.data(), wide);
    return result;
}

std::string Utf8FromWide(std::wstring_view text) {
    if (text.empty()) return std::string();
    const int length = static_cast<int>(text.size());
    // With the length given, no terminator is counted: U+00E9 alone measures 2.
    const int narrow = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (narrow <= 0) return std::string();
    std::string result(static_cast<std::size_t>(narrow), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), length, result.data(), narrow, nullptr, nullptr);
    return result;
}

}  // namespace nimbo
