// UTF-8 and UTF-16 on Windows, whose system calls take UTF-16 names while the program
// keeps every path and argument in UTF-8.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace nimbo {

// Nullopt when `text` is no valid UTF-8 (such a name cannot exist on Windows).
std::optional<std::wstring> WideFromUtf8(std::string_view text);

// Unpaired surrogates, which Windows allows in names, become U+FFFD.
std::string Utf8FromWide(std::wstring_view text);

}  // namespace nimbo
