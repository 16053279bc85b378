/*
 * Turns a trace into lines of text and back. FormatTrace writes the header and then one line for
 * each entry; ParseTrace cuts the text into lines and gives the leading # lines to ParseHeaderLine
 * and the entries to ParseEntry. Both take their line from the front through a LineReader, whose
 * failures throw a TraceError with the line's number, and ReadTraceFile rewords that error for the
 * user. Writer and parser share their wording only by convention, so a change to one needs the
 * same change in the other. The date functions at the end convert between counts since 1970 and
 * calendar time.
 */
#include "trace/TraceFormat.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <limits>

#include "platform/RegularFile.h"

namespace nimbo {

namespace {

using Kind = TraceEntry::Kind;

constexpr std::string_view kHexDigits = "0123456789abcdef";

// Where the groups of a report's hex begin: report ID, command, page, data, checksum, rest.
constexpr std::array<std::size_t, 6> kGroupStarts{0, 1, 2, 4, 36, 38};

// Each of these lines must begin with #, so that the parser takes it for a header line; it knows
// no key in them and passes over them.
constexpr std::string_view kPasswordWarning =
    "# This trace holds the device's settings, passwords included: keep it to yourself.\n"
    "# Share only a copy made by \"nimbo-cli trace-redact IN OUT\", whose passwords are stars.\n";
// ParseHeaderLine recognizes the flag by the start of this line, up to the colon, so that part
// must stay as it is.
constexpr std::string_view kRedactedLine = "# redacted: every byte of a password is replaced by *\n";

void AppendHex(std::uint8_t byte, std::string& out) {
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0x0F];
}

// Text to the end of a line: a backslash and the control characters are escaped, so that
// it stays on its line and reads back as it was.
void AppendEscaped(std::string_view text, std::string& out) {
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and would pass for control
        // characters. As unsigned they are copied unchanged, which keeps UTF-8 text readable.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (byte < 0x20 || byte == 0x7F) {
            // A line feed, for example, becomes the four characters \x0a.
            out += "\\x";
            AppendHex(byte, out);
        } else {
            out += c;
        }
    }
}

// Goes character by character because AppendEscaped leaves quotes alone; here they need a
// backslash, or TakeQuoted would end the text at the first one.
void AppendQuoted(std::string_view text, std::string& out) {
    out += '"';
    for (const char c : text) {
        if (c == '"') {
            out += "\\\"";
        } else {
            AppendEscaped(std::string_view(&c, 1), out);
        }
    }
    out += '"';
}

std::string UsbIds(std::uint16_t vendor, std::uint16_t product) {
    char text[16];
    // Four digits each, padded with zeros, make the nine characters that TakeUsbIds insists on.
    std::snprintf(text, sizeof text, "%04x:%04x", vendor, product);
    return text;
}

std::string UtcText(const UtcTime& t) {
    char text[64];
    // The fixed widths matter: TakeUtc cuts the fields out by position.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return text;
}

const char* AccessWord(HidAccess access) { return access == HidAccess::Write ? "write" : "read"; }

// --- reading ---------------------------------------------------------------------------

[[noreturn]] void Refuse(std::size_t line, const std::string& why) {
    // The message must begin with a small letter, because ReadTraceFile turns its first character
    // into a capital by arithmetic.
    throw TraceError("line " + std::to_string(line) + ": " + why);
}

// The rest of one line, taken from the front.
class LineReader {
public:
    // Keeps a view and no copy, so the text must outlive the reader. Taking something only moves
    // the front of the view.
    LineReader(std::string_view text, std::size_t number) : text_(text), number_(number) {}

    bool AtEnd() const { return text_.empty(); }
    std::string_view Rest() const { return text_; }
    [[noreturn]] void Fail(const std::string& why) const { Refuse(number_, why); }

    // Leaves the line untouched when the literal does not match, so callers can try one wording
    // after another.
    bool Take(std::string_view literal) {
        if (!text_.starts_with(literal)) return false;
        text_.remove_prefix(literal.size());
        return true;
    }
    void Expect(std::string_view literal, std::string_view what) {
        if (!Take(literal)) Fail("expected " + std::string(what));
    }
    void SkipSpaces() {
        while (!text_.empty() && text_.front() == ' ') text_.remove_prefix(1);
    }
    std::string_view Word() {
        // Without a space, find gives npos and the whole rest is the word. At the end of the line,
        // or in front of a space, the word is empty; the space after a word is not taken.
        const std::size_t end = std::min(text_.find(' '), text_.size());
        const std::string_view word = text_.substr(0, end);
        text_.remove_prefix(end);
        return word;
    }
    // Accepts a word only if all of it is a number within the limits: "12x" stops early, an empty
    // word has no digits, and a value too big for the type sets the error. A leading plus sign or
    // space is refused as well.
    template <typename Number>
    Number NumberOf(std::string_view word, std::string_view what, Number low, Number high) const {
        Number value{};
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
        if (word.empty() || error != std::errc() || end != word.data() + word.size() || value < low || value > high) {
            Fail("expected " + std::string(what) + ", found '" + Shown(word) + "'");
        }
        return value;
    }
    // The default limits are those of the type, so a signed number may be negative unless the
    // caller narrows the range.
    template <typename Number>
    Number TakeNumber(std::string_view what, Number low = std::numeric_limits<Number>::min(),
                      Number high = std::numeric_limits<Number>::max()) {
        SkipSpaces();
        return NumberOf<Number>(Word(), what, low, high);
    }
    // Undoes AppendEscaped and, when quoted, AppendQuoted. It refuses what they would not have
    // written raw, such as a tab.
    std::string Unescaped(std::string_view text, bool quoted) const {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20 || byte == 0x7F) Fail("a control character in the text; it is written \\xHH");
            if (quoted && c == '"') Fail("a quote inside a quoted text; it is written \\\"");
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i + 1 >= text.size()) Fail("a backslash at the end of a text");
            const char next = text[++i];
            // An escaped quote is known only inside quotes, since plain text to the end of a line
            // holds its quotes bare.
            if (next == '\\' || (quoted && next == '"')) {
                // Both digits must lie inside the text, so \x4 at its end is an unknown escape.
                out += next;
            } else if (next == 'x' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
                // For \x0a this gives 0 * 16 + 10 = 10. The index then moves over both digits, and
                // the loop's own step goes past the second.
                out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
                i += 2;
            } else {
                Fail("an unknown escape in a text (\\\\, \\\" and \\xHH are known)");
            }
        }
        return out;
    }
    // Drops the rest of the line.
    void Skip() { text_ = {}; }
    // A text to the end of the line.
    std::string TakeText() {
        const std::string text = Unescaped(text_, false);
        text_ = {};
        return text;
    }
    std::string TakeQuoted(std::string_view what) {
        SkipSpaces();
        if (!Take("\"")) Fail("expected " + std::string(what) + " in quotes");
        // Finds the closing quote by stepping over a backslash together with the character after
        // it. In a\"b" the positions tried are 0, 1, 3 and 4, so the escaped quote at 2 is not
        // taken for the end.
        std::size_t end = 0;
        while (end < text_.size() && text_[end] != '"') end += text_[end] == '\\' ? std::size_t{2} : std::size_t{1};
        // A backslash as the last character carries the index one past the size, hence >= and not
        // ==.
        if (end >= text_.size()) Fail("a quoted text without its closing quote");
        const std::string text = Unescaped(text_.substr(0, end), true);
        text_.remove_prefix(end + 1);
        return text;
    }
    // Spaces at the end are allowed; anything else there is an error, so that a misspelled
    // addition is not silently lost.
    void ExpectEnd() {
        SkipSpaces();
        if (!text_.empty()) Fail("unexpected '" + Shown(text_) + "' at the end of the line");
    }

    // Gives -1 for anything but a hex digit. Capitals are read too, though the writer uses small
    // letters.
    static int HexValue(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    // A piece of the line for a message: at most 40 characters, control characters escaped.
    static std::string Shown(std::string_view text) {
        // The cut comes before the escaping, so a piece full of control characters can come out
        // longer than 40.
        std::string out;
        AppendEscaped(text.substr(0, 40), out);
        if (text.size() > 40) out += "...";
        return out;
    }

private:
    std::string_view text_;
    std::size_t number_;
};

// Reads the hex without regard to where the groups begin, so single spaces may stand between any
// two bytes.
std::vector<std::uint8_t> TakeReportBytes(LineReader& line) {
    // The hex groups end where two spaces (or the line) end them.
    const std::string_view rest = line.Rest();
    const std::size_t end = std::min(rest.find("  "), rest.size());
    const std::string_view hex = rest.substr(0, end);
    std::vector<std::uint8_t> bytes;
    // The first digit of a byte waiting for its second, or -1 when none waits: 4 then f gives 4 *
    // 16 + 15 = 79.
    int high = -1;
    for (const char c : hex) {
        if (c == ' ') {
            if (high >= 0) line.Fail("a byte split by a space in the report");
            continue;
        }
        const int value = LineReader::HexValue(c);
        if (value < 0) line.Fail("'" + LineReader::Shown(std::string_view(&c, 1)) + "' in the report's hex");
        if (high < 0) {
            high = value;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(high * 16 + value));
            high = -1;
        }
    }
    if (high >= 0) line.Fail("an odd number of hex digits in the report");
    if (bytes.empty()) line.Fail("a report without bytes");
    // Short reports are valid, since a trace may hold a reply cut short. Longer ones must be
    // refused: the replay copies these bytes into a buffer of one whole report.
    if (bytes.size() > kHidReportSize) {
        line.Fail("a report of " + std::to_string(bytes.size()) + " bytes; a whole one has " +
                  std::to_string(kHidReportSize));
    }
    // What follows two spaces is the note for the reader, made again when written.
    line.Skip();
    return bytes;
}

UtcTime TakeUtc(LineReader& line) {
    line.SkipSpaces();
    const std::string_view date = line.Word();
    line.SkipSpaces();
    const std::string_view time = line.Word();
    // The lengths are tested first, which keeps the indexes here and the substr calls below inside
    // the words.
    if (date.size() != 10 || date[4] != '-' || date[7] != '-' || time.size() != 8 || time[2] != ':' ||
        time[5] != ':') {
        line.Fail("expected a time as YYYY-MM-DD HH:MM:SS");
    }
    UtcTime t;
    t.year = line.NumberOf<int>(date.substr(0, 4), "a year", 0, 9999);
    t.month = line.NumberOf<int>(date.substr(5, 2), "a month", 1, 12);
    t.day = line.NumberOf<int>(date.substr(8, 2), "a day", 1, 31);
    t.hour = line.NumberOf<int>(time.substr(0, 2), "an hour", 0, 23);
    t.minute = line.NumberOf<int>(time.substr(3, 2), "a minute", 0, 59);
    // Allows 60, as in a leap second.
    t.second = line.NumberOf<int>(time.substr(6, 2), "a second", 0, 60);
    return t;
}

HidAccess TakeAccess(LineReader& line) {
    line.SkipSpaces();
    const std::string_view word = line.Word();
    if (word == "write") return HidAccess::Write;
    if (word == "read") return HidAccess::Read;
    // Fail does not return, so no value is needed after it.
    line.Fail("expected write or read, found '" + LineReader::Shown(word) + "'");
}

void TakeUsbIds(LineReader& line, std::uint16_t& vendor, std::uint16_t& product) {
    line.SkipSpaces();
    const std::string_view ids = line.Word();
    if (ids.size() != 9 || ids[4] != ':') line.Fail("expected USB ids as vvvv:pppp");
    std::uint16_t values[2]{};
    for (std::size_t n = 0; n < 2; ++n) {
        // Starts at 0 and 5, which steps over the colon.
        const std::string_view hex = ids.substr(n * 5, 4);
        const auto [end, error] = std::from_chars(hex.data(), hex.data() + 4, values[n], 16);
        // The end is tested too, because from_chars stops without an error at the first character
        // that is no hex digit, as in 12g4.
        if (error != std::errc() || end != hex.data() + 4) line.Fail("expected USB ids as vvvv:pppp");
    }
    // Assigned once both numbers are good.
    vendor = values[0];
    product = values[1];
}

// The word after the time decides what the rest must look like. Each branch takes just its own
// part, and the check at the end covers them together.
TraceEntry ParseEntry(LineReader& line) {
    TraceEntry e;
    line.SkipSpaces();
    // The lower limit of 0 refuses times before the start of the trace.
    e.micros = line.NumberOf<std::int64_t>(line.Word(), "the time in microseconds", 0,
                                           std::numeric_limits<std::int64_t>::max());
    line.SkipSpaces();
    const std::string_view what = line.Word();
    // Removes the one space after the word, because the literals tried after ! begin directly with
    // their text.
    line.Take(" ");
    if (what == ">" || what == "<") {
        e.kind = what == ">" ? Kind::Sent : Kind::Received;
        line.SkipSpaces();
        e.bytes = TakeReportBytes(line);
    } else if (what == "!") {
        if (line.Take("write failed")) {
            e.kind = Kind::WriteFailed;
            // The reason is optional. Without the colon the text stays empty, and anything else
            // left over is caught by ExpectEnd.
            if (line.Take(": ")) e.text = line.TakeText();
        } else if (line.Take("write cut short: ")) {
            e.kind = Kind::WriteFailed;
            // Zero or more bytes mark a write cut short; AppendTraceEntry tells it from a failed
            // write by that sign.
            e.result = line.NumberOf<int>(line.Word(), "the bytes that went out", 0, 1000000);
            line.Expect(" of 65 bytes went out", "'of 65 bytes went out'");
        } else if (line.Take("read failed")) {
            e.kind = Kind::ReadFailed;
            if (line.Take(": ")) e.text = line.TakeText();
        } else if (line.Take("no report within ")) {
            e.kind = Kind::NoReport;
            // At most one day, 86,400,000 ms, which fits an int.
            e.milliseconds = line.NumberOf<int>(line.Word(), "the milliseconds waited", 1, 24 * 3600 * 1000);
            line.Expect(" ms", "' ms'");
        } else if (line.Take("unplugged")) {
            e.kind = Kind::Unplugged;
        } else {
            line.Fail("expected 'write failed', 'write cut short', 'read failed', 'no report within' or 'unplugged'");
        }
    } else if (what == "list") {
        e.kind = Kind::List;
        // ParseTrace holds the trace to this number: as many interface lines must follow directly.
        e.count = line.TakeNumber<int>("the number of interfaces", 0, 100000);
    } else if (what == "hid") {
        e.kind = Kind::Interface;
        e.hid.path = line.TakeQuoted("the path");
        TakeUsbIds(line, e.hid.vendorId, e.hid.productId);
        line.SkipSpaces();
        line.Expect("serial", "'serial'");
        e.hid.serialNumber = line.TakeQuoted("the serial number");
        line.SkipSpaces();
        const std::string_view access = line.Word();
        if (access != "access" && access != "no-access") line.Fail("expected access or no-access");
        e.hid.mayOpen = access == "access";
    } else if (what == "open") {
        e.kind = Kind::Open;
        e.access = TakeAccess(line);
        e.path = line.TakeQuoted("the path");
        line.SkipSpaces();
        // Success is the unmarked case: a line without the word means that the device was opened.
        e.ok = !line.Take("refused");
    } else if (what == "close") {
        e.kind = Kind::Close;
        e.access = TakeAccess(line);
    } else if (what == "clock") {
        line.SkipSpaces();
        const std::string_view which = line.Word();
        if (which == "utc") {
            e.kind = Kind::ClockUtc;
            e.utc = TakeUtc(line);
        } else if (which == "seconds") {
            e.kind = Kind::ClockSeconds;
            e.seconds = line.TakeNumber<std::int64_t>("the calendar seconds");
        } else {
            line.Fail("expected 'clock utc' or 'clock seconds'");
        }
    } else {
        line.Fail("expected >, <, !, list, hid, open, close or clock, found '" + LineReader::Shown(what) + "'");
    }
    // Reports and free texts have already used up their line, so this matters for the other kinds.
    line.ExpectEnd();
    return e;
}

void ParseHeaderLine(std::string_view text, std::size_t number, TraceHeader& header) {
    LineReader line(text, number);
    // A # line without the space, or with a key not known below, is passed over without an error,
    // so a header can carry remarks.
    if (!line.Take("# ")) return;
    if (line.Take("program: ")) {
        header.program = line.TakeText();
    } else if (line.Take("system: ")) {
        header.system = line.TakeText();
    } else if (line.Take("device: ")) {
        // The word stands without quotes, while a path is quoted, so a device whose path is none
        // cannot be mistaken for it.
        if (line.Take("none")) {
            header.device.reset();
        } else {
            HidInterface hid;
            hid.path = line.TakeQuoted("the device's path");
            line.SkipSpaces();
            line.Expect("serial", "'serial'");
            hid.serialNumber = line.TakeQuoted("the serial number");
            line.SkipSpaces();
            line.Expect("usb", "'usb'");
            TakeUsbIds(line, hid.vendorId, hid.productId);
            header.device = hid;
        }
        line.ExpectEnd();
    } else if (line.Take("date: ")) {
        // Needs no ExpectEnd: ParseTraceDate demands an exact length, so even a space at the end
        // is refused.
        const auto micros = ParseTraceDate(line.Rest());
        if (!micros) line.Fail("expected the date as YYYY-MM-DD HH:MM:SS.UUUUUU UTC");
        header.startMicros = *micros;
    } else if (line.Take("redacted:")) {
        // The words after the colon are for people and are not read.
        header.redacted = true;
    }
}

}  // namespace

// Describes a report in a few words for the trace's reader and for the replay's notice. The note
// is derived from the bytes alone, so the parser can drop it and the writer make it again. It is
// empty when the command byte is missing or unknown.
std::string ReportNote(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() <= report::kCommand) return {};
    std::string note;
    const std::uint8_t command = bytes[report::kCommand];
    const auto page = [&]() -> std::string {
        if (bytes.size() < report::kPageIndex + 2) return "page ?";
        // The low byte comes first: 2c 01 is 44 + 256 = page 300.
        return "page " + std::to_string(bytes[report::kPageIndex] | (bytes[report::kPageIndex + 1] << 8));
    };
    switch (command) {
        case CMD_FIRMWARE_VERSION: note = "firmware version"; break;
        case CMD_READ_CONFIG_PAGE: note = "read " + page(); break;
        case CMD_WRITE_CONFIG_PAGE: note = "write " + page(); break;
        case CMD_WRITE_FIRMWARE_PAGE: note = "firmware " + page(); break;
        default: return {};
    }
    if (bytes.size() < kHidReportSize) {
        // One is taken off because the report ID at the front is not counted: 33 bytes held are 32
        // of the device's.
        note += ", short: " + std::to_string(bytes.size() - 1) + " of " + std::to_string(kDeviceReportSize) + " bytes";
    }
    return note;
}

// Ends with a line break, so entries can be appended directly, one at a time or by FormatTrace.
std::string FormatTraceHeader(const TraceHeader& header) {
    std::string out(kTraceFirstLine);
    out += "\n# program: ";
    AppendEscaped(header.program, out);
    out += "\n# system: ";
    AppendEscaped(header.system, out);
    out += "\n# device: ";
    if (header.device) {
        AppendQuoted(header.device->path, out);
        out += " serial ";
        AppendQuoted(header.device->serialNumber, out);
        out += " usb " + UsbIds(header.device->vendorId, header.device->productId);
    } else {
        out += "none";
    }
    out += "\n# date: " + TraceDate(header.startMicros) + "\n";
    // Exactly one of the two is written, and the flag survives reading and writing again through
    // the first.
    out += header.redacted ? kRedactedLine : kPasswordWarning;
    return out;
}

void AppendTraceEntry(const TraceEntry& e, std::string& out) {
    char time[32];
    // Pads to ten places so that the columns line up; a longer time just widens its line.
    // ParseEntry skips the padding. PRId64 fits the type of int64_t on each platform.
    std::snprintf(time, sizeof time, "%10" PRId64 " ", e.micros);
    out += time;
    switch (e.kind) {
        case Kind::Sent:
        case Kind::Received: {
            out += e.kind == Kind::Sent ? '>' : '<';
            for (std::size_t i = 0; i < e.bytes.size(); ++i) {
                // Index 0 is a group start as well, which puts the space after > or <. For the
                // bytes 0 to 4 the line reads > 00 11 2233 44.
                if (std::find(kGroupStarts.begin(), kGroupStarts.end(), i) != kGroupStarts.end()) out += ' ';
                AppendHex(e.bytes[i], out);
            }
            const std::string note = ReportNote(e.bytes);
            // Two spaces, because that is where TakeReportBytes stops reading hex.
            if (!note.empty()) out += "  " + note;
            break;
        }
        case Kind::WriteFailed:
            if (e.result >= 0) {
                out += "! write cut short: " + std::to_string(e.result) + " of 65 bytes went out";
            } else {
                out += "! write failed";
                // The colon is left out with an empty text, matching the optional part in
                // ParseEntry.
                if (!e.text.empty()) out += ": ";
                AppendEscaped(e.text, out);
            }
            break;
        case Kind::ReadFailed:
            out += "! read failed";
            if (!e.text.empty()) out += ": ";
            AppendEscaped(e.text, out);
            break;
        case Kind::NoReport: out += "! no report within " + std::to_string(e.milliseconds) + " ms"; break;
        case Kind::Unplugged: out += "! unplugged"; break;
        case Kind::List: out += "list " + std::to_string(e.count); break;
        case Kind::Interface:
            out += "hid ";
            AppendQuoted(e.hid.path, out);
            out += " " + UsbIds(e.hid.vendorId, e.hid.productId) + " serial ";
            AppendQuoted(e.hid.serialNumber, out);
            out += e.hid.mayOpen ? " access" : " no-access";
            break;
        case Kind::Open:
            out += std::string("open ") + AccessWord(e.access) + " ";
            AppendQuoted(e.path, out);
            if (!e.ok) out += " refused";
            break;
        case Kind::Close: out += std::string("close ") + AccessWord(e.access); break;
        case Kind::ClockUtc: out += "clock utc " + UtcText(e.utc); break;
        case Kind::ClockSeconds: out += "clock seconds " + std::to_string(e.seconds); break;
    }
    out += '\n';
}

std::string FormatTrace(const Trace& trace) {
    std::string out = FormatTraceHeader(trace.header);
    for (const TraceEntry& e : trace.entries) AppendTraceEntry(e, out);
    return out;
}

Trace ParseTrace(std::string_view text) {
    Trace trace;
    // Counts remarks and empty lines too, so that messages name the line as an editor shows it.
    std::size_t number = 0;
    bool inHeader = true;
    // Interfaces still owed to the last list line; it must be 0 before an entry of another kind.
    int interfacesDue = 0;
    while (!text.empty()) {
        ++number;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack its line break; then the whole rest is removed and the loop ends.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Lets a file with Windows line ends read the same.
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (number == 1) {
            // Tested before anything else, so a file of another sort is refused at once and not at
            // some odd later line.
            if (line != kTraceFirstLine) {
                Refuse(1, "a trace begins with '" + std::string(kTraceFirstLine) + "'");
            }
            continue;
        }
        if (line.starts_with('#')) {
            if (inHeader) ParseHeaderLine(line, number, trace.header);
            continue;
        }
        // Set before the test for an empty line, so a blank line ends the header too. Later #
        // lines are plain remarks, even if they look like header lines.
        inHeader = false;
        if (line.find_first_not_of(' ') == std::string_view::npos) continue;
        LineReader reader(line, number);
        TraceEntry entry = ParseEntry(reader);
        // After list 2 and one hid line, an open line is refused here with 1 still to come. A
        // second list cannot start early either.
        if (interfacesDue > 0 && entry.kind != Kind::Interface) {
            Refuse(number, "the list before says " + std::to_string(interfacesDue) + " more interfaces follow");
        }
        if (entry.kind == Kind::Interface) {
            if (interfacesDue == 0) Refuse(number, "an interface that no 'list' line announced");
            --interfacesDue;
        }
        if (entry.kind == Kind::List) interfacesDue = entry.count;
        trace.entries.push_back(std::move(entry));
    }
    // Only an empty text gets here with no line counted.
    if (number == 0) Refuse(1, "a trace begins with '" + std::string(kTraceFirstLine) + "'");
    // The loop notices a missing interface only when another entry follows, so the end of the text
    // needs its own test.
    if (interfacesDue > 0) {
        Refuse(number, "the trace ends " + std::to_string(interfacesDue) + " interfaces before the list's end");
    }
    return trace;
}

Trace ReadTraceFile(const std::string& path) {
    const RegularFile file = ReadRegularFile(path, kMaxTraceBytes);
    if (file.status != RegularFileStatus::Read) {
        // The size is written out by hand and has to follow any change of kMaxTraceBytes.
        throw UserTextError(("Unable to read the trace " + UserText::Path(path))
                                .Because(WhyNotRead(file.status, "256 MiB")));
    }
    try {
        return ParseTrace(std::string_view(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()));
    } catch (const TraceError& e) {
        std::string why = e.what();
        why[0] = static_cast<char>(why[0] - 'a' + 'A');
        throw UserTextError((UserText::Path(path) + " is no trace").Because(why + "."));
    }
}

std::string TraceDate(std::int64_t micros) {
    using namespace std::chrono;
    const sys_time<microseconds> time{microseconds(micros)};
    // Floor, not a cast, which would round toward zero: for -1 the day is 1969-12-31 and the time
    // 23:59:59.999999, so the time of day is not negative.
    const auto day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss clock{floor<microseconds>(time - day)};
    char text[64];
    // With a year of four digits this makes exactly the 30 characters that ParseTraceDate accepts.
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d.%06lld UTC", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()), static_cast<long long>(clock.subseconds().count()));
    return text;
}

std::optional<std::int64_t> ParseTraceDate(std::string_view text) {
    using namespace std::chrono;
    // YYYY-MM-DD HH:MM:SS.UUUUUU UTC
    if (text.size() != 30 || text.substr(26) != " UTC" || text[19] != '.') return std::nullopt;
    int parts[7]{};
    // Position and width of each field, from the year to the microseconds.
    constexpr std::array<std::pair<std::size_t, std::size_t>, 7> kPlaces{
        {{0, 4}, {5, 2}, {8, 2}, {11, 2}, {14, 2}, {17, 2}, {20, 6}}};
    // One for each field after the first, found just before it: field 3, the hour at 11, needs the
    // space at 10, and field 6 the point at 19.
    constexpr std::string_view kSeparators = "-- ::.";
    for (std::size_t i = 0; i < kPlaces.size(); ++i) {
        const auto [at, width] = kPlaces[i];
        if (i > 0 && text[at - 1] != kSeparators[i - 1]) return std::nullopt;
        const auto [end, error] = std::from_chars(text.data() + at, text.data() + at + width, parts[i]);
        // A width of two could hold -1, which from_chars reads as a number, so negative values are
        // refused separately.
        if (error != std::errc() || end != text.data() + at + width || parts[i] < 0) return std::nullopt;
    }
    const year_month_day date{year(parts[0]), month(static_cast<unsigned>(parts[1])), day(static_cast<unsigned>(parts[2]))};
    // Refuses days the calendar lacks, such as 30 February, and a second of 60, which TakeUtc
    // would accept.
    if (!date.ok() || parts[3] > 23 || parts[4] > 59 || parts[5] > 59) return std::nullopt;
    // Adds the day's start and the time of day: 1970-01-02 00:00:01.000005 is 86,400 s + 1 s + 5
    // µs = 86,401,000,005.
    const auto since = sys_days(date).time_since_epoch() + hours(parts[3]) + minutes(parts[4]) + seconds(parts[5]) +
                       microseconds(parts[6]);
    return duration_cast<microseconds>(since).count();
}

UtcTime UtcOfSeconds(std::int64_t secondsSince1970) {
    using namespace std::chrono;
    const sys_seconds time{seconds(secondsSince1970)};
    // Rounds down as in TraceDate, so -1 is 1969-12-31 23:59:59 and 86,399 is still 1 January
    // 1970.
    const auto day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss clock{time - day};
    // Month and day convert to unsigned only, hence the two casts.
    return UtcTime{static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
                   static_cast<int>(static_cast<unsigned>(date.day())), static_cast<int>(clock.hours().count()),
                   static_cast<int>(clock.minutes().count()), static_cast<int>(clock.seconds().count())};
}

}  // namespace nimbo
