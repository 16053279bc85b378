// The page loop that moves a configuration image or a firmware file, and its log lines:
// the text, the page number counted from 1, "/", and the total, e.g. "Page written: 7/64".
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "device/ReportProtocol.h"
#include "seams/OperationLog.h"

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

// What a page loop logs: after each page that went through, after the one that failed,
// and, when not empty, after the last page.
struct PageLoopTexts {
    std::string_view done;
    std::string_view failed;
    std::string_view closing;
};

// Starts the progress bar at `pageCount` steps and exchanges the pages 0, 1, ... in turn,
// logging each and stepping the bar. The first failed page ends the loop with its error
// line and, on the next line, why it failed; the bar stays where it stopped. After the
// last page the closing line is logged and the bar drops back to 0. `stop`, when given, is
// asked before each page; once it says yes, no page is exchanged any more and the bar
// drops back to 0. True when every page went through.
bool RunPageLoop(std::size_t pageCount, const std::function<Exchanged(std::size_t page)>& exchange,
                 const PageLoopTexts& texts, OperationLog& log, const std::function<bool()>& stop = {});

}  // namespace nimbo
