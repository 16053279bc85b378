// A profile file (INI form) held in memory: read and write keys the way the Windows
// profile functions do, keeping every other line of the file as it was.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbo {

// Section and key names match without regard to ASCII letter case; the first matching
// section, and the first matching key in it, win. Names and values are 8-bit text that
// is never re-encoded.
class ProfileFile {
public:
    ProfileFile() = default;

    // Accepts LF and CR LF line ends, and a leading UTF-8 byte-order mark as editors
    // write it (kept when the file is written back). Lines that are neither a "[section]" header nor a
    // "key=value" line (comments starting with ';', blank lines, anything else) are kept.
    static ProfileFile Parse(std::string_view content);

    // The value with the blanks around it removed and one pair of enclosing matching
    // quotes ('...' or "...") taken off; nullopt when the section or the key is absent.
    std::optional<std::string> Value(std::string_view section, std::string_view key) const;

    // Replaces the key's value where it stands, or adds the key after the last key of
    // its section, or adds the section at the end. The value is stored so that Value()
    // gives it back byte for byte (quoted when blanks or quotes at its ends would
    // otherwise be lost). Throws std::invalid_argument for a value holding CR, LF or NUL,
    // which a line-based file cannot carry.
    void SetValue(std::string_view section, std::string_view key, std::string_view value);

    // Every line, each ended by CR LF.
    std::string Serialize() const;

private:
    enum class LineKind { Section, Key, Other };
    struct Line {
        LineKind kind = LineKind::Other;
        std::string text;  // the whole line without its line end
        std::string name;  // section or key name, blanks around it removed
        std::string value; // key lines: the text after '=' as it stands
    };

    static Line Classify(std::string text);
    std::optional<std::size_t> FindSection(std::string_view section) const;
    std::size_t SectionEnd(std::size_t header) const;

    std::vector<Line> lines_;
    bool byteOrderMark_ = false;
};

}  // namespace nimbo
