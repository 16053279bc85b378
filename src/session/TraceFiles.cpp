#include "session/TraceFiles.h"

#include "configfile/FileStore.h"
#include "platform/FileIdentity.h"

namespace nimbo {

RedactionCount RedactTraceFile(const std::string& in, const std::string& out) {
    Trace trace = ReadTraceFile(in);
    // Redacting in place would leave no trace to go back to.
    if (in == out || SameFile(in, out)) {
        throw UserTextError(UserText::Path(out) + " is the trace to redact; the copy needs a name of its own.");
    }
    const RedactionCount count = RedactTrace(trace);
    ReplaceFile(out, FormatTrace(trace));
    return count;
}

}  // namespace nimbo
