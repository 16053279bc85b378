/*
 * Runs page exchanges in order through a callback and reports each outcome to the operation log,
 * ending early on a stop request or a failure.
 */
#include "device/PageLoop.h"

namespace nimbo {

bool RunPageLoop(std::size_t pageCount, const std::function<Exchanged(std::size_t page)>& exchange,
                 const PageLoopTexts& texts, OperationLog& log, const std::function<bool()>& stop) {
    log.BeginProgress(static_cast<int>(pageCount));
    for (std::size_t n = 0; n < pageCount; ++n) {
        if (stop && stop()) {
            log.ResetProgress();
            return false;
        }
        if (const Exchanged exchanged = exchange(n); !exchanged) {
            // Pages count from 0 but are logged from 1: n = 6 of 64 gives "7/64".
            log.AddLogLine(PageLine(texts.failed, n + 1, pageCount));
            log.AddLogLine(exchanged.Failure().text);
            return false;
        }
        log.AddLogLine(PageLine(texts.done, n + 1, pageCount));
        log.StepProgress();
    }
    // A pageCount of 0 comes straight here and counts as success.
    if (!texts.closing.empty()) log.AddLogLine(texts.closing);
    log.ResetProgress();
    return true;
}

}  // namespace nimbo
