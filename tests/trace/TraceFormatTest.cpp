// The text of a trace: each kind of line as it is written and read back, the header, and
// the message for a line that cannot be read.
#include <gtest/gtest.h>

#include <string>

#include "trace/TraceFormat.h"

namespace nimbo {
namespace {

using Kind = TraceEntry::Kind;

// A full-size report, zeroed except for its command and page. Byte 0 stays 0, the command is byte
// 1, and the page follows low byte first, so page 10 becomes 0a 00 and shows in a trace line as
// 0a00. Cases for other commands reuse this and overwrite byte 1.
std::vector<std::uint8_t> ReadRequest(std::uint16_t page) {
    std::vector<std::uint8_t> bytes(kHidReportSize, 0);
    bytes[1] = CMD_READ_CONFIG_PAGE;
    bytes[2] = static_cast<std::uint8_t>(page & 0xFF);
    bytes[3] = static_cast<std::uint8_t>(page >> 8);
    return bytes;
}

// Hex digits, two to a byte: 64 digits are 32 bytes and 54 are 27. A whole report line is then 1 +
// 1 + 2 + 32 + 2 + 27 = 65 bytes, split by spaces where the writer puts them.
const std::string kZeros32(64, '0');
const std::string kZerosRest(54, '0');

// One trace entry in both its forms. The same pair serves both directions: the entry must be
// written as the line, and the line must be read back as the entry.
struct LineCase {
    std::string line;  // as written
    TraceEntry entry;
};

// The order matters twice: the two hid lines must directly follow "list 2", which announces them,
// and the round-trip test picks out entries by index. A case put in the middle shifts those
// indices.
std::vector<LineCase> LineCases() {
    std::vector<LineCase> cases;
    // Gives each case the same time, right-aligned to ten columns, and ends the line. The fill
    // function gets a default TraceEntry and sets just what its line needs, so the cases also pin
    // the defaults: "open write" below sets neither access nor ok.
    const auto add = [&](std::string line, auto fill) {
        TraceEntry e;
        e.micros = 1234567;
        fill(e);
        cases.push_back({"   1234567 " + line + "\n", e});
    };
    add("> 00 fc 0a00 " + kZeros32 + " 0000 " + kZerosRest + "  read page 10", [](TraceEntry& e) {
        e.kind = Kind::Sent;
        e.bytes = ReadRequest(10);
    });
    add("< 00 fd 0800 " + kZeros32 + " 0000 " + kZerosRest + "  write page 8", [](TraceEntry& e) {
        e.kind = Kind::Received;
        e.bytes = ReadRequest(8);
        e.bytes[1] = CMD_WRITE_CONFIG_PAGE;
    });
    // The note counts bytes without the leading byte 0: 17 bytes are held, so it says 16 of 64.
    // The hex agrees: 4 bytes written out and 26 zeros for 13 more.
    add("< 00 fe 0300 " + std::string(26, '0') + "  firmware page 3, short: 16 of 64 bytes", [](TraceEntry& e) {
        e.kind = Kind::Received;
        e.bytes = ReadRequest(3);
        e.bytes[1] = CMD_WRITE_FIRMWARE_PAGE;
        e.bytes.resize(17);
    });
    // Command 0 gets no note, so the line ends with its hex although the report is short.
    add("< 00 00 0000", [](TraceEntry& e) {
        e.kind = Kind::Received;
        e.bytes = {0, 0, 0, 0};
    });
    add("! write failed: the emulated device was unplugged", [](TraceEntry& e) {
        e.kind = Kind::WriteFailed;
        e.text = "the emulated device was unplugged";
    });
    // Without a text the colon goes too. With a count in result, as in the next case, the same
    // kind is written as a write cut short.
    add("! write failed", [](TraceEntry& e) { e.kind = Kind::WriteFailed; });
    add("! write cut short: 12 of 65 bytes went out", [](TraceEntry& e) {
        e.kind = Kind::WriteFailed;
        e.result = 12;
    });
    // A line break within a text would split the entry over two lines, so it is written as \x0a,
    // and a backslash is doubled to keep it apart from an escape.
    add("! read failed: line one\\x0aback\\\\slash", [](TraceEntry& e) {
        e.kind = Kind::ReadFailed;
        e.text = "line one\nback\\slash";
    });
    add("! no report within 3000 ms", [](TraceEntry& e) {
        e.kind = Kind::NoReport;
        e.milliseconds = 3000;
    });
    add("! unplugged", [](TraceEntry& e) { e.kind = Kind::Unplugged; });
    add("list 2", [](TraceEntry& e) {
        e.kind = Kind::List;
        e.count = 2;
    });
    // Quoted texts also escape the quote itself, so a path holding both a quote and a space still
    // ends at the right place. The tab in the serial number becomes \x09.
    add("hid \"/dev/hid\\\"raw 0\" 0483:a049 serial \"\\x09\" access", [](TraceEntry& e) {
        e.kind = Kind::Interface;
        e.hid = HidInterface("/dev/hid\"raw 0", 0x0483, 0xA049, "\t", true);
    });
    add("hid \"emulated:other-0\" 046d:c000 serial \"\" no-access", [](TraceEntry& e) {
        e.kind = Kind::Interface;
        e.hid = HidInterface("emulated:other-0", 0x046D, 0xC000, "", false);
    });
    add("open write \"emulated:nimbo\"", [](TraceEntry& e) {
        e.kind = Kind::Open;
        e.path = "emulated:nimbo";
    });
    add("open read \"emulated:nimbo\" refused", [](TraceEntry& e) {
        e.kind = Kind::Open;
        e.access = HidAccess::Read;
        e.path = "emulated:nimbo";
        e.ok = false;
    });
    add("close read", [](TraceEntry& e) {
        e.kind = Kind::Close;
        e.access = HidAccess::Read;
    });
    add("clock utc 2026-01-02 03:04:05", [](TraceEntry& e) {
        e.kind = Kind::ClockUtc;
        e.utc = UtcTime{2026, 1, 2, 3, 4, 5};
    });
    // The same moment as the UTC case above, counted in seconds since 1970.
    add("clock seconds 1767323045", [](TraceEntry& e) {
        e.kind = Kind::ClockSeconds;
        e.seconds = 1767323045;
    });
    return cases;
}

// A header and the lines of each case, as one trace text; interfaces need their list.
std::string TraceOf(const std::vector<LineCase>& cases) {
    // The parser refuses a text that does not begin with the header's first line, so even a
    // default header has to be there.
    std::string text = FormatTraceHeader(TraceHeader{});
    for (const LineCase& c : cases) text += c.line;
    return text;
}

TEST(TraceFormat, EachKindOfLineIsWrittenAsItReadsAndReadBack) {
    // Each entry is first written on its own, so a mismatch points to its kind. Then all lines are
    // parsed as one trace and written again, and the two texts must be equal.
    const std::vector<LineCase> cases = LineCases();
    for (const LineCase& c : cases) {
        std::string written;
        AppendTraceEntry(c.entry, written);
        EXPECT_EQ(written, c.line);
    }
    const Trace trace = ParseTrace(TraceOf(cases));
    ASSERT_EQ(trace.entries.size(), cases.size());
    std::string again;
    for (const TraceEntry& e : trace.entries) AppendTraceEntry(e, again);
    std::string expected;
    for (const LineCase& c : cases) expected += c.line;
    EXPECT_EQ(again, expected);
    // Equal text alone would not show a mistake that reading and writing make alike, so some
    // parsed values are checked directly. The indices follow the order in LineCases: 2 is the
    // short report, 7 the escaped text, 11 and 12 the two interfaces, 16 the UTC clock.
    EXPECT_EQ(trace.entries[1].bytes, cases[1].entry.bytes);
    EXPECT_EQ(trace.entries[2].bytes.size(), 17u);
    EXPECT_EQ(trace.entries[7].text, "line one\nback\\slash");
    EXPECT_EQ(trace.entries[11].hid.path, "/dev/hid\"raw 0");
    EXPECT_FALSE(trace.entries[12].hid.mayOpen);
    EXPECT_EQ(trace.entries[16].utc.second, 5);
}

TEST(TraceFormat, TheHeaderSaysWhereTheTraceComesFromAndWarnsOfThePasswords) {
    TraceHeader header;
    header.program = "nimbo-cli (Nimbo Configurator v1.09)";
    header.system = "Linux 6.1.0 x86_64";
    header.device = HidInterface("/dev/hidraw3", 0x0483, 0xA049, "0042");
    // The seconds 1767323045 give 2026-01-02 03:04:05, and the last six digits become the fraction
    // .123456.
    header.startMicros = 1767323045123456;
    const std::string text = FormatTraceHeader(header);
    EXPECT_EQ(text,
              "# nimbo-trace 1\n"
              "# program: nimbo-cli (Nimbo Configurator v1.09)\n"
              "# system: Linux 6.1.0 x86_64\n"
              "# device: \"/dev/hidraw3\" serial \"0042\" usb 0483:a049\n"
              "# date: 2026-01-02 03:04:05.123456 UTC\n"
              "# This trace holds the device's settings, passwords included: keep it to yourself.\n"
              "# Share only a copy made by \"nimbo-cli trace-redact IN OUT\", whose passwords are stars.\n");
    const Trace read = ParseTrace(text);
    EXPECT_EQ(read.header.program, header.program);
    EXPECT_EQ(read.header.system, header.system);
    ASSERT_TRUE(read.header.device);
    EXPECT_EQ(read.header.device->serialNumber, "0042");
    EXPECT_EQ(read.header.device->productId, 0xA049);
    EXPECT_EQ(read.header.startMicros, header.startMicros);
    EXPECT_FALSE(read.header.redacted);

    // The same header again, now redacted and without a device. The redaction line takes the place
    // of the warning about passwords, and "none" must be read back as no device, not as one with
    // that path.
    header.redacted = true;
    header.device.reset();
    const std::string redacted = FormatTraceHeader(header);
    EXPECT_NE(redacted.find("# device: none\n"), std::string::npos);
    EXPECT_NE(redacted.find("# redacted: every byte of a password is replaced by *\n"), std::string::npos);
    EXPECT_EQ(redacted.find("passwords included"), std::string::npos);
    EXPECT_TRUE(ParseTrace(redacted).header.redacted);
    EXPECT_FALSE(ParseTrace(redacted).header.device);
}

TEST(TraceFormat, CommentsBlankLinesAndWindowsLineEndsAreTaken) {
    // Mixes CRLF ends, a bare "#", an empty line, a remark between entries and a last line without
    // a line end. Just the two entries may remain, and their times may be padded to different
    // widths. "list 0" is complete by itself, as no interfaces have to follow.
    const Trace trace = ParseTrace("# nimbo-trace 1\r\n#\r\n         5 list 0\r\n\r\n# a remark\n  7 close write");
    ASSERT_EQ(trace.entries.size(), 2u);
    EXPECT_EQ(trace.entries[1].micros, 7);
    EXPECT_EQ(trace.entries[1].kind, Kind::Close);
}

TEST(TraceFormat, ALineThatCannotBeReadIsNamedWithWhatIsWrong) {
    const std::string head = "# nimbo-trace 1\n";
    const std::pair<std::string, std::string> bad[] = {
        {"", "line 1: a trace begins with '# nimbo-trace 1'"},
        {"# nimbo-trace 2\n", "line 1: a trace begins with '# nimbo-trace 1'"},
        {head + "x > 00", "line 2: expected the time in microseconds, found 'x'"},
        {head + "-5 > 00", "line 2: expected the time in microseconds, found '-5'"},
        {head + "99999999999999999999 > 00", "line 2: expected the time in microseconds, found '99999999999999999999'"},
        {head + "1 ? 00", "line 2: expected >, <, !, list, hid, open, close or clock, found '?'"},
        {head + "1 >", "line 2: a report without bytes"},
        {head + "1 > 0", "line 2: an odd number of hex digits in the report"},
        {head + "1 > 0 0", "line 2: a byte split by a space in the report"},
        {head + "1 > 0g", "line 2: 'g' in the report's hex"},
        {head + "1 > " + std::string(132, '0'), "line 2: a report of 66 bytes; a whole one has 65"},
        {head + "1 ! late", "line 2: expected 'write failed', 'write cut short', 'read failed', 'no report within' or "
                            "'unplugged'"},
        {head + "1 ! no report within 0 ms", "line 2: expected the milliseconds waited, found '0'"},
        {head + "1 ! read failed: a\x01", "line 2: a control character in the text; it is written \\xHH"},
        {head + "1 ! read failed: a\\q", "line 2: an unknown escape in a text (\\\\, \\\" and \\xHH are known)"},
        {head + "1 list 1\n2 close read", "line 3: the list before says 1 more interfaces follow"},
        {head + "1 list 2\n1 hid \"p\" 0483:a049 serial \"\" access", "line 3: the trace ends 1 interfaces before the list's end"},
        {head + "1 hid \"p\" 0483:a049 serial \"\" access", "line 2: an interface that no 'list' line announced"},
        {head + "1 list 1\n1 hid \"p 0483:a049", "line 3: a quoted text without its closing quote"},
        {head + "1 list 1\n1 hid \"p\" 0483-a049 serial \"\" access", "line 3: expected USB ids as vvvv:pppp"},
        {head + "1 open both \"p\"", "line 2: expected write or read, found 'both'"},
        {head + "1 close read now", "line 2: unexpected 'now' at the end of the line"},
        {head + "1 clock utc 2026-13-01 00:00:00", "line 2: expected a month, found '13'"},
        {head + "1 clock utc yesterday", "line 2: expected a time as YYYY-MM-DD HH:MM:SS"},
        {head + "1 clock noon", "line 2: expected 'clock utc' or 'clock seconds'"},
        {"# nimbo-trace 1\n# date: yesterday\n", "line 2: expected the date as YYYY-MM-DD HH:MM:SS.UUUUUU UTC"},
        {"# nimbo-trace 1\n# device: /dev/hidraw0\n", "line 2: expected the device's path in quotes"},
    };
    for (const auto& [text, message] : bad) {
        try {
            ParseTrace(text);
            // Reached when the text was read without an error, which would otherwise let the case
            // pass unnoticed.
            ADD_FAILURE() << "read: " << text;
        } catch (const TraceError& e) {
            EXPECT_EQ(std::string(e.what()), message) << text;
        }
    }
}

TEST(TraceFormat, TheDateIsUtcToTheMicrosecond) {
    EXPECT_EQ(TraceDate(0), "1970-01-01 00:00:00.000000 UTC");
    // 951782400 seconds is midnight of 29 February 2000, a leap day, and the final 1 is one
    // microsecond. The same day in 2001 does not exist and gives nullopt, as does a date without
    // its six-digit fraction.
    EXPECT_EQ(TraceDate(951782400000001), "2000-02-29 00:00:00.000001 UTC");
    EXPECT_EQ(ParseTraceDate("2000-02-29 00:00:00.000001 UTC"), 951782400000001);
    EXPECT_EQ(ParseTraceDate("2001-02-29 00:00:00.000001 UTC"), std::nullopt);
    EXPECT_EQ(ParseTraceDate("2000-02-29 00:00:00 UTC"), std::nullopt);
    const UtcTime t = UtcOfSeconds(1767323045);
    EXPECT_EQ(std::make_tuple(t.year, t.month, t.day, t.hour, t.minute, t.second), std::make_tuple(2026, 1, 2, 3, 4, 5));
}

TEST(TraceFormat, TheNoteNamesTheCommandAndItsPage) {
    std::vector<std::uint8_t> version(kHidReportSize, 0);
    version[1] = CMD_FIRMWARE_VERSION;
    EXPECT_EQ(ReportNote(version), "firmware version");
    EXPECT_EQ(ReportNote(ReadRequest(63)), "read page 63");
    // With just two bytes the command is known but the page is missing, so the note shows "?" for
    // it. An unknown command, or a report that ends before its command byte, gets an empty note,
    // even when it is short.
    EXPECT_EQ(ReportNote({0, 0xFC}), "read page ?, short: 1 of 64 bytes");
    EXPECT_EQ(ReportNote({0, 0x42, 1, 0}), "");
    EXPECT_EQ(ReportNote({0}), "");
}

}  // namespace
}  // namespace nimbo
