/*
 * Keeps a profile file as its original text plus a list of records for the lines that matter, in
 * file order. Parse fills the list, lookups walk it and classify the line text afresh, and
 * SetValue leaves the text alone: it puts new lines into edits_ and points records at them.
 * Serialize merges the two again, copying unrecorded lines from the text. Offsets in the records
 * refer to text_, so that string must not change after Parse.
 */
#include "configfile/ProfileFile.h"

#include <limits>
#include <stdexcept>

namespace nimbo {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Bytes outside A to Z pass unchanged, so the result does not depend on the locale and non-ASCII
// letters match only byte for byte.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EnclosedInQuotes(std::string_view s) {
    // The length test keeps a lone quote from counting as both its own opening and closing one.
    return s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front();
}

// What a reader makes of the text after '='.
std::string ReadValue(std::string_view raw) {
    std::string_view v = Trim(raw);
    // Unquoting comes after trimming and happens once, so blanks inside the quotes survive, and
    // "'x'" within double quotes gives 'x' with its single quotes.
    if (EnclosedInQuotes(v)) v = v.substr(1, v.size() - 2);
    return std::string(v);
}

// The text to put after '=' so that ReadValue gives `value` back. Plain values are
// written as they are; quoting is needed only where trimming or unquoting would bite.
std::string StoredValue(std::string_view value) {
    // A value such as 'x' is wrapped as "'x'", since ReadValue would otherwise strip its own
    // quotes. A value with a quote at one end only is stored bare.
    const bool needsQuotes = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()) || EnclosedInQuotes(value));
    if (!needsQuotes) return std::string(value);
    return "\"" + std::string(value) + "\"";
}

// One line of the text: where it starts, how long it is without its line end, and where
// the next one starts. A line ends at LF, at CR LF or at a lone CR.
struct LineSpan {
    std::size_t begin;
    std::size_t length;
    std::size_t next;
};

// For "ab\r\ncd", position 0 gives begin 0, length 2, next 4; position 4 gives begin 4, length 2,
// next 6.
LineSpan LineAt(std::string_view text, std::size_t pos) {
    std::size_t end = pos;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
    // The last line has no line end; next is then the text size, which ends the callers' loops.
    if (end == text.size()) return {pos, text.size() - pos, text.size()};
    std::size_t next = end + 1;
    if (text[end] == '\r' && next < text.size() && text[next] == '\n') ++next;
    return {pos, end - pos, next};
}

enum class Kind { Section, Key, Other };

struct Classified {
    Kind kind = Kind::Other;
    std::string_view name;   // section or key name, blanks around it removed
    std::string_view value;  // key lines: the text after '=' as it stands
};

Classified Classify(std::string_view text) {
    const std::string_view body = Trim(text);
    if (!body.empty() && body.front() == '[') {
        // The last bracket closes the name, so "[a]b]" is named "a]b" and text after it is
        // ignored. A line that opens a bracket and never closes it is Other, even if it holds '='.
        const std::size_t close = body.rfind(']');
        if (close != std::string_view::npos) return {Kind::Section, Trim(body.substr(1, close - 1)), {}};
    } else if (!body.empty() && body.front() != ';') {
        // The first '=' splits the line: "a=b=c" is key "a" with value "b=c".
        const std::size_t eq = body.find('=');
        if (eq != std::string_view::npos) return {Kind::Key, Trim(body.substr(0, eq)), body.substr(eq + 1)};
    }
    return {};
}

}  // namespace

bool ProfileFile::SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

ProfileFile ProfileFile::Parse(std::string content) {
    // Records hold offsets and lengths in 32 bits, and the casts below would cut larger ones
    // short.
    if (content.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("a profile file of 4 GiB or more");
    }
    ProfileFile file;
    if (std::string_view(content).starts_with(kUtf8Bom)) {
        file.byteOrderMark_ = true;
        content.erase(0, kUtf8Bom.size());
    }
    file.text_ = std::move(content);
    // The view is taken after the move, so it looks at the string the file keeps.
    const std::string_view text = file.text_;
    std::uint32_t number = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const LineSpan span = LineAt(text, pos);
        // Counts unrecorded lines as well, so numbers agree with what a text editor shows.
        ++number;
        const Kind kind = Classify(text.substr(span.begin, span.length)).kind;
        if (kind != Kind::Other) {
            file.entries_.push_back({static_cast<std::uint32_t>(span.begin), static_cast<std::uint32_t>(span.length),
                                     number, -1, kind == Kind::Section ? LineKind::Section : LineKind::Key});
        }
        // After the loop this is the start of the last line, not the text's end: for "a=1\n" it
        // stays 0.
        file.lastLineStart_ = static_cast<std::uint32_t>(pos);
        pos = span.next;
    }
    return file;
}

// An edit takes the place of the original line. The view may point into edits_, so it must not be
// used after that vector grows.
std::string_view ProfileFile::TextOf(const Entry& entry) const {
    if (entry.edit >= 0) return edits_[static_cast<std::size_t>(entry.edit)];
    return std::string_view(text_).substr(entry.at, entry.length);
}

std::optional<std::size_t> ProfileFile::FindSection(std::string_view section) const {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].kind == LineKind::Section && SameName(Classify(TextOf(entries_[i])).name, section)) return i;
    }
    return std::nullopt;
}

// Index of the next header, or the record count for the last section; the section's keys lie
// between header and this.
std::size_t ProfileFile::SectionEnd(std::size_t header) const {
    std::size_t i = header + 1;
    while (i < entries_.size() && entries_[i].kind != LineKind::Section) ++i;
    return i;
}

std::optional<std::size_t> ProfileFile::FindKey(std::string_view section, std::string_view key) const {
    // Only the first section of that name is searched. A key that stands just in a later one with
    // the same name is reported absent.
    const auto header = FindSection(section);
    if (!header) return std::nullopt;
    const std::size_t end = SectionEnd(*header);
    for (std::size_t i = *header + 1; i < end; ++i) {
        if (entries_[i].kind == LineKind::Key && SameName(Classify(TextOf(entries_[i])).name, key)) return i;
    }
    return std::nullopt;
}

std::optional<std::string> ProfileFile::Value(std::string_view section, std::string_view key) const {
    const auto i = FindKey(section, key);
    if (!i) return std::nullopt;
    return ReadValue(Classify(TextOf(entries_[*i])).value);
}

std::optional<std::size_t> ProfileFile::Line(std::string_view section, std::string_view key) const {
    const auto i = FindKey(section, key);
    if (!i || entries_[*i].line == 0) return std::nullopt;
    return entries_[*i].line;
}

std::vector<ProfileFile::Key> ProfileFile::Keys() const {
    std::vector<Key> keys;
    std::string_view section;
    for (const Entry& entry : entries_) {
        const Classified line = Classify(TextOf(entry));
        if (entry.kind == LineKind::Section) section = line.name;
        if (entry.kind == LineKind::Key && entry.line != 0) {
            keys.push_back({section, line.name, ReadValue(line.value), entry.line});
        }
    }
    return keys;
}

// Meant for records of parsed lines. It measures the original line even when an edit replaces it,
// so the whole old line is skipped.
std::size_t ProfileFile::LineEndAfter(const Entry& entry) const { return LineAt(text_, entry.at).next; }

bool ProfileFile::EndsInBlankLine() const {
    // A line added at the very end comes after the text's own last line, so it decides.
    if (!entries_.empty() && entries_.back().line == 0 && entries_.back().at == text_.size()) {
        return Trim(TextOf(entries_.back())).empty();
    }
    if (text_.empty()) return true;  // no line at all: nothing to set a new section off from
    const LineSpan last = LineAt(text_, lastLineStart_);
    return Trim(std::string_view(text_).substr(last.begin, last.length)).empty();
}

void ProfileFile::Add(std::size_t before, std::uint32_t at, LineKind kind, std::string text) {
    edits_.push_back(std::move(text));
    const Entry entry{at, 0, 0, static_cast<std::int32_t>(edits_.size() - 1), kind};
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(before), entry);
}

void ProfileFile::SetValue(std::string_view section, std::string_view key, std::string_view value) {
    // The explicit length 3 is needed for NUL to be among the characters searched for.
    if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
        throw std::invalid_argument("a profile value cannot hold a line break or NUL");
    }
    const std::string stored = StoredValue(value);

    const auto header = FindSection(section);
    if (!header) {
        const auto end = static_cast<std::uint32_t>(text_.size());
        // These lines share one offset, so their order in entries_ alone puts the blank line
        // before the header and the header before the key.
        if (!EndsInBlankLine()) Add(entries_.size(), end, LineKind::Other, {});
        Add(entries_.size(), end, LineKind::Section, "[" + std::string(section) + "]");
        Add(entries_.size(), end, LineKind::Key, std::string(key) + "=" + stored);
        return;
    }
    const std::size_t end = SectionEnd(*header);
    // Starts at the header, so a section without keys gets its first one directly below it.
    std::size_t after = *header;
    for (std::size_t i = *header + 1; i < end; ++i) {
        Entry& entry = entries_[i];
        if (entry.kind != LineKind::Key) continue;
        const std::string_view name = Classify(TextOf(entry)).name;
        if (SameName(name, key)) {
            // The key keeps the spelling the file gave it.
            std::string text = std::string(name) + "=" + stored;
            // A key changed before reuses its slot, so repeated changes do not make edits_ grow.
            // The new text is built beforehand, because name may be a view of the very string
            // replaced here.
            if (entry.edit >= 0) {
                edits_[static_cast<std::size_t>(entry.edit)] = std::move(text);
            } else {
                edits_.push_back(std::move(text));
                // Only the edit index changes; offset and line number stay, as they tell Serialize
                // which original line to leave out.
                entry.edit = static_cast<std::int32_t>(edits_.size() - 1);
            }
            return;
        }
        after = i;
    }
    const Entry& previous = entries_[after];
    // An added line's offset already names the place to insert at. In "[A]\r\nx=1\r\n\r\n[B]" a
    // new key for A gets offset 10, right after x and ahead of the blank line.
    const auto at = static_cast<std::uint32_t>(previous.line != 0 ? LineEndAfter(previous) : previous.at);
    Add(after + 1, at, LineKind::Key, std::string(key) + "=" + stored);
}

std::string ProfileFile::Serialize() const {
    // Walks the lines in order, once to size the result and once to fill it.
    const auto walk = [this](auto&& emit) {
        // The mark is no line, so it gets no line end.
        if (byteOrderMark_) emit(kUtf8Bom, false);
        std::size_t pos = 0;
        const auto copyUntil = [&](std::size_t to) {
            while (pos < to) {
                const LineSpan span = LineAt(text_, pos);
                emit(std::string_view(text_).substr(span.begin, span.length), true);
                pos = span.next;
            }
        };
        for (const Entry& entry : entries_) {
            // Copies the unrecorded lines before this record, such as comments. For an added line
            // pos then stays put, so the original line at that offset still follows.
            copyUntil(entry.at);
            emit(TextOf(entry), true);
            if (entry.line != 0) pos = LineEndAfter(entry);
        }
        copyUntil(text_.size());
    };
    std::size_t size = 0;
    // Must count just what the second pass appends: "a=1\nb=2" gives 5 + 5 = 10 bytes, the last
    // line gaining a line end.
    walk([&](std::string_view text, bool line) { size += text.size() + (line ? kLineEnd.size() : 0); });
    std::string out;
    out.reserve(size);
    walk([&](std::string_view text, bool line) {
        out += text;
        if (line) out += kLineEnd;
    });
    return out;
}

}  // namespace nimbo
