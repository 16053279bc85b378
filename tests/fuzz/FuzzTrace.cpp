// A trace as an owner sends it in: read, written back, redacted, and replayed as the device
// that Read config, Write config and the version question talk to.
//
// Invariants: a trace that reads is written back to a text that reads to the same text
// again; its redacted copy holds no byte of a password in any configuration page, and
// redacting that copy again changes nothing; a replay never waits (the latency is zero),
// always ends, and says at most once that a request differed from the trace.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "fields/FieldTable.h"
#include "image/ConfigImage.h"
#include "image/ImageLayout.h"
#include "seams/Bytes.h"
#include "session/Configurator.h"
#include "support/ScriptedDialogs.h"
#include "trace/ReplayBackend.h"
#include "trace/TraceFormat.h"
#include "trace/TraceRedaction.h"

namespace {

using namespace nimbo;

// The first password byte left in a configuration page, as "report N byte M"; empty when none.
std::string PasswordByteLeft(const Trace& trace) {
    for (std::size_t n = 0; n < trace.entries.size(); ++n) {
        const TraceEntry& e = trace.entries[n];
        if ((e.kind != TraceEntry::Kind::Sent && e.kind != TraceEntry::Kind::Received) ||
            e.bytes.size() < report::kPageIndex + 2) {
            continue;
        }
        const std::uint8_t command = e.bytes[report::kCommand];
        const std::uint16_t page = GetU16(e.bytes, report::kPageIndex);
        if ((command != CMD_READ_CONFIG_PAGE && command != CMD_WRITE_CONFIG_PAGE) || page >= ConfigImage::kPageCount) {
            continue;
        }
        const std::size_t first = std::size_t{page} * kPageBytes;
        for (const LayoutRow& row : kImageLayout) {
            if (Field(row.id).kind != FieldKind::MaskedEdit) continue;
            for (std::size_t at = row.offset; at < row.offset + row.width; ++at) {
                if (at < first || at >= first + kPageBytes) continue;
                const std::size_t index = report::kPageData + at - first;
                if (index < e.bytes.size() && e.bytes[index] != 0 && e.bytes[index] != '*') {
                    return "entry " + std::to_string(n) + " byte " + std::to_string(index);
                }
            }
        }
    }
    return {};
}

enum class Operation { ReadConfig, WriteConfig, Version };

void Replay(const Trace& trace, Operation operation) {
    int notices = 0;
    ReplayBackend replay(trace, std::chrono::milliseconds(0), [&](const std::string&) { ++notices; });
    const Clock& clock = replay.TraceClock();
    MemoryFieldSet fields(clock);
    MemoryOperationLog log;
    test::ScriptedDialogs dialogs;
    Configurator configurator(fields, log, dialogs, replay, clock);
    // The operation's own exchanges: a backup would be kept in the user's folder at every run.
    configurator.SetBackupPolicy({.take = false, .folder = {}, .clock = nullptr, .refusal = {}});
    const auto start = std::chrono::steady_clock::now();
    try {
        switch (operation) {
            case Operation::ReadConfig: configurator.ReadConfig(); break;
            case Operation::WriteConfig: configurator.WriteConfig(); break;
            case Operation::Version: configurator.AskFirmwareVersion(); break;
        }
    } catch (const std::exception&) {
        // What the click handler would show in a box.
    }
    FUZZ_CHECK(notices <= 1, std::to_string(notices) + " notices");
    FUZZ_CHECK(std::chrono::steady_clock::now() - start < std::chrono::seconds(5), "the replay waited");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Trace trace;
    try {
        trace = ParseTrace(text);
    } catch (const TraceError&) {
        return 0;
    }
    const std::string written = FormatTrace(trace);
    Trace again;
    try {
        again = ParseTrace(written);
    } catch (const TraceError& e) {
        FUZZ_CHECK(false, std::string("the trace as written does not read: ") + e.what());
    }
    FUZZ_CHECK(FormatTrace(again) == written, "the trace reads otherwise once written");

    Trace redacted = again;
    RedactTrace(redacted);
    const std::string left = PasswordByteLeft(redacted);
    FUZZ_CHECK(left.empty(), "a password byte in the redacted copy: " + left);
    Trace twice = ParseTrace(FormatTrace(redacted));
    FUZZ_CHECK(RedactTrace(twice).bytes == 0, "redacting the redacted copy changed it");

    for (Operation operation : {Operation::ReadConfig, Operation::WriteConfig, Operation::Version}) {
        Replay(again, operation);
    }
    return 0;
}
