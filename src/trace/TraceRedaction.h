// A copy of a trace that may be shared: every byte of a password (the settings the window
// masks) in the configuration pages that went out or came in is replaced by '*', with the
// checksums made right again, so that the copy still replays.
#pragma once
#include <cstddef>

#include "trace/TraceFormat.h"

namespace nimbo {

struct RedactionCount {
    std::size_t bytes = 0;    // password bytes replaced
    std::size_t reports = 0;  // reports that held them
};

// Replaces, in every configuration page of `trace` (a read's reply, a write's request,
// or any report that names one of those commands), each non-zero byte within a password
// by '*'. The page's checksum changes by as much as its data did, and so does the image
// checksum in the page 0 of the same transfer, so a checksum that was right stays right
// and one that was wrong stays wrong by as much. Marks the header as redacted.
RedactionCount RedactTrace(Trace& trace);

}  // namespace nimbo
