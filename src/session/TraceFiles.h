// The trace files a user handles: the copy of a trace that may be shared.
#pragma once
#include <string>

#include "trace/TraceRedaction.h"

namespace nimbo {

// Reads the trace `in` and writes it to `out` with every password byte replaced by '*'
// (see RedactTrace), in one step: `out` is whole or untouched. Throws UserTextError.
RedactionCount RedactTraceFile(const std::string& in, const std::string& out);

}  // namespace nimbo
