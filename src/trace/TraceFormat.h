// A trace: every report a program exchanged with a Nimbo, in order, with the time since
// the trace began, as text a person can read and diff. The header says where the trace
// comes from; each line below it is one event on the device, or one reading of the clock.
//
//   # nimbo-trace 1
//   # program: nimbo-cli (Nimbo Configurator v1.09)
//   # system: Linux 6.1.0-18-amd64 x86_64
//   # device: "/dev/hidraw3" serial "0042" usb 0483:a049
//   # date: 2026-01-02 03:04:05.123456 UTC
//   # ... (the warning that the trace holds the passwords)
//           12 clock utc 2026-01-02 03:04:05
//         1480 list 1
//         1480 hid "/dev/hidraw3" 0483:a049 serial "0042" access
//         1532 open write "/dev/hidraw3"
//         1544 open read "/dev/hidraw3"
//         1610 > 00 fc 0a00 0000...0000 0000 00...00  read page 10
//         2650 < 00 fc 0a00 4142...0000 1a02 00...00  read page 10
//      3004980 ! no report within 3000 ms
//
// The time is in microseconds; ">" is a report written to the device, "<" one read from
// it, as all its bytes in hex (report ID first, 65 for a whole report, fewer for a short
// one), grouped as the layout has them and followed, two spaces on, by what the command
// is. "!" is what became of the exchange when no report went through. Lines starting with
// "#" are comments.
#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "device/HidBackend.h"
#include "seams/Clock.h"
#include "seams/UserText.h"

namespace nimbo {

inline constexpr std::string_view kTraceFirstLine = "# nimbo-trace 1";

struct TraceHeader {
    std::string program;                 // the program and its version
    std::string system;                  // the operating system
    std::optional<HidInterface> device;  // the device the program opened; none when it opened none
    std::int64_t startMicros = 0;        // when time 0 was, in microseconds since 1970 (UTC)
    bool redacted = false;               // the passwords are replaced by stars
};

struct TraceEntry {
    enum class Kind {
        Sent,          // ">": a report written to the device (`bytes`)
        Received,      // "<": a report read from the device (`bytes`)
        WriteFailed,   // "!": the report before was not written whole: `result` is what the write
                       //      gave (-1, or the bytes that went out), `text` why
        ReadFailed,    // "!": reading failed; `text` why
        NoReport,      // "!": no report came within `milliseconds`
        Unplugged,     // "!": the device left the bus
        List,          // the present HID interfaces were asked for; `count` Interface lines follow
        Interface,     // one of them: `hid` (mayOpen: whether the platform let this user open it)
        Open,          // `access` opening of `path`; `ok` false when it was refused
        Close,         // the `access` handle was closed
        ClockUtc,      // the program read the time of day: `utc`
        ClockSeconds,  // the program read the calendar seconds: `seconds`
    };

    std::int64_t micros = 0;
    Kind kind = Kind::Sent;
    std::vector<std::uint8_t> bytes;
    int result = -1;
    int milliseconds = 0;
    int count = 0;
    std::string text;
    std::string path;
    HidAccess access = HidAccess::Write;
    bool ok = true;
    HidInterface hid;
    UtcTime utc;
    std::int64_t seconds = 0;
};

struct Trace {
    TraceHeader header;
    std::vector<TraceEntry> entries;
};

// A trace text that cannot be read: what() says where and why ("line 12: ...").
class TraceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the report's command is: "read page 10", "write page 8", "firmware page 3",
// "firmware version", with ", short: 15 of 64 bytes" for a report cut short. Empty for
// an unknown command.
std::string ReportNote(const std::vector<std::uint8_t>& bytes);

// The header lines, each ending in a line feed.
std::string FormatTraceHeader(const TraceHeader& header);
// One line, ending in a line feed, appended to `out`.
void AppendTraceEntry(const TraceEntry& entry, std::string& out);
std::string FormatTrace(const Trace& trace);

// Reads a trace; throws TraceError.
Trace ParseTrace(std::string_view text);

// The most a trace file may hold, so that a file given by mistake is not read whole.
inline constexpr std::size_t kMaxTraceBytes = 256u * 1024 * 1024;

// Reads the trace in the file at `path`; throws UserTextError with the message to show.
Trace ReadTraceFile(const std::string& path);

// "2026-01-02 03:04:05.123456 UTC" for microseconds since 1970, and back.
std::string TraceDate(std::int64_t micros);
std::optional<std::int64_t> ParseTraceDate(std::string_view text);

// The calendar time of `seconds` since 1970.
UtcTime UtcOfSeconds(std::int64_t seconds);

}  // namespace nimbo
