// A profile file (INI form) held in memory: read and write keys the way the Windows
// profile functions do, keeping every other line of the file as it was.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbo {

// Section and key names match without regard to ASCII letter case; the first matching
// section, and the first matching key in it, win. Names and values are 8-bit text that
// is never re-encoded.
//
// The file's text is kept as read, with a small record for each section header and key
// line only, so memory stays near the file's size whatever the file holds (a file of
// nothing but line ends costs no more than its text).
class ProfileFile {
public:
    // One key line as the file holds it.
    struct Key {
        std::string_view section;  // the name of the section it stands in; empty before any header
        std::string_view name;
        std::string value;         // as Value() reads it
        std::size_t line;          // 1-based line number in the text parsed
    };

    ProfileFile() = default;

    // Line ends are LF, CR LF or a lone CR (as old Mac editors wrote), so no value ever
    // holds a CR. A leading UTF-8 byte-order mark as editors write it is kept when the
    // file is written back. Lines that are neither a "[section]" header nor a "key=value"
    // line (comments starting with ';', blank lines, anything else) are kept. Throws
    // std::length_error for text of 4 GiB or more.
    static ProfileFile Parse(std::string content);

    // The value with the blanks around it removed and one pair of enclosing matching
    // quotes ('...' or "...") taken off; nullopt when the section or the key is absent.
    std::optional<std::string> Value(std::string_view section, std::string_view key) const;

    // The 1-based line number of the key that Value() reads; nullopt when it is absent or
    // was added by SetValue.
    std::optional<std::size_t> Line(std::string_view section, std::string_view key) const;

    // Every key line that came from the parsed text, in the file's order; the views stay
    // valid until the file is changed or destroyed.
    std::vector<Key> Keys() const;

    // Replaces the key's value where it stands, or adds the key after the last key of
    // its section, or adds the section at the end. The value is stored so that Value()
    // gives it back byte for byte (quoted when blanks or quotes at its ends would
    // otherwise be lost). Throws std::invalid_argument for a value holding CR, LF or NUL,
    // which a line-based file cannot carry.
    void SetValue(std::string_view section, std::string_view key, std::string_view value);

    // Every line, each ended by CR LF.
    std::string Serialize() const;

    // Whether the reader takes two section or key names for the same name.
    static bool SameName(std::string_view a, std::string_view b);

private:
    enum class LineKind : std::uint8_t { Section, Key, Other };
    // A section header or key line of the text, or a line added by SetValue.
    struct Entry {
        std::uint32_t at = 0;      // read: where the line starts in text_; added: where the
                                   // line of text_ starts that it goes before
        std::uint32_t length = 0;  // read: the line's length without its line end
        std::uint32_t line = 0;    // 1-based line number; 0 for an added line
        std::int32_t edit = -1;    // index into edits_ when replaced or added
        LineKind kind = LineKind::Other;
    };

    std::string_view TextOf(const Entry& entry) const;
    std::optional<std::size_t> FindSection(std::string_view section) const;
    std::size_t SectionEnd(std::size_t header) const;
    std::optional<std::size_t> FindKey(std::string_view section, std::string_view key) const;
    std::size_t LineEndAfter(const Entry& entry) const;
    bool EndsInBlankLine() const;
    void Add(std::size_t before, std::uint32_t at, LineKind kind, std::string text);

    std::string text_;
    std::vector<Entry> entries_;
    std::vector<std::string> edits_;
    std::uint32_t lastLineStart_ = 0;  // of text_, for the blank line before a new section
    bool byteOrderMark_ = false;
};

}  // namespace nimbo
