// The log line of one page transfer: the text, the page number counted from 1, "/",
// and the total, e.g. "Page written: 7/64".
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace nimbo {

inline constexpr std::string_view kPageWrittenText = "Page written: ";
inline constexpr std::string_view kPageWriteErrorText = "Page write error: ";
inline constexpr std::string_view kPageReadText = "Page read: ";
inline constexpr std::string_view kPageReadErrorText = "Page read error: ";

inline std::string PageLine(std::string_view text, std::size_t pageNumber, std::size_t total) {
    std::string line(text);
    line += std::to_string(pageNumber);
    line += '/';
    line += std::to_string(total);
    return line;
}

}  // namespace nimbo
