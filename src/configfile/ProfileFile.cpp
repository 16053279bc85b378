#include "configfile/ProfileFile.h"

#include <stdexcept>

namespace nimbo {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

bool EnclosedInQuotes(std::string_view s) {
    return s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front();
}

// What a reader makes of the text after '='.
std::string ReadValue(std::string_view raw) {
    std::string_view v = Trim(raw);
    if (EnclosedInQuotes(v)) v = v.substr(1, v.size() - 2);
    return std::string(v);
}

// The text to put after '=' so that ReadValue gives `value` back. Plain values are
// written as they are; quoting is needed only where trimming or unquoting would bite.
std::string StoredValue(std::string_view value) {
    const bool needsQuotes = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()) || EnclosedInQuotes(value));
    if (!needsQuotes) return std::string(value);
    return "\"" + std::string(value) + "\"";
}

}  // namespace

ProfileFile::Line ProfileFile::Classify(std::string text) {
    Line line;
    const std::string_view body = Trim(text);
    if (!body.empty() && body.front() == '[') {
        const std::size_t close = body.rfind(']');
        if (close != std::string_view::npos) {
            line.kind = LineKind::Section;
            line.name = std::string(Trim(body.substr(1, close - 1)));
        }
    } else if (!body.empty() && body.front() != ';') {
        const std::size_t eq = body.find('=');
        if (eq != std::string_view::npos) {
            line.kind = LineKind::Key;
            line.name = std::string(Trim(body.substr(0, eq)));
            line.value = std::string(body.substr(eq + 1));
        }
    }
    line.text = std::move(text);
    return line;
}

ProfileFile ProfileFile::Parse(std::string_view content) {
    ProfileFile file;
    if (content.starts_with(kUtf8Bom)) {
        file.byteOrderMark_ = true;
        content.remove_prefix(kUtf8Bom.size());
    }
    while (!content.empty()) {
        const std::size_t lf = content.find('\n');
        std::string_view text = content.substr(0, lf);
        content.remove_prefix(lf == std::string_view::npos ? content.size() : lf + 1);
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        file.lines_.push_back(Classify(std::string(text)));
    }
    return file;
}

std::optional<std::size_t> ProfileFile::FindSection(std::string_view section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind == LineKind::Section && SameName(lines_[i].name, section)) return i;
    }
    return std::nullopt;
}

std::size_t ProfileFile::SectionEnd(std::size_t header) const {
    std::size_t i = header + 1;
    while (i < lines_.size() && lines_[i].kind != LineKind::Section) ++i;
    return i;
}

std::optional<std::string> ProfileFile::Value(std::string_view section, std::string_view key) const {
    const auto header = FindSection(section);
    if (!header) return std::nullopt;
    const std::size_t end = SectionEnd(*header);
    for (std::size_t i = *header + 1; i < end; ++i) {
        if (lines_[i].kind == LineKind::Key && SameName(lines_[i].name, key)) return ReadValue(lines_[i].value);
    }
    return std::nullopt;
}

void ProfileFile::SetValue(std::string_view section, std::string_view key, std::string_view value) {
    if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
        throw std::invalid_argument("a profile value cannot hold a line break or NUL");
    }
    const std::string stored = StoredValue(value);

    const auto header = FindSection(section);
    if (!header) {
        if (!lines_.empty() && !Trim(lines_.back().text).empty()) lines_.push_back(Classify({}));
        lines_.push_back(Classify("[" + std::string(section) + "]"));
        lines_.push_back(Classify(std::string(key) + "=" + stored));
        return;
    }
    const std::size_t end = SectionEnd(*header);
    std::size_t insertAt = *header + 1;
    for (std::size_t i = *header + 1; i < end; ++i) {
        if (lines_[i].kind != LineKind::Key) continue;
        if (SameName(lines_[i].name, key)) {
            // The key keeps the spelling the file gave it.
            lines_[i] = Classify(lines_[i].name + "=" + stored);
            return;
        }
        insertAt = i + 1;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), Classify(std::string(key) + "=" + stored));
}

std::string ProfileFile::Serialize() const {
    std::string out(byteOrderMark_ ? kUtf8Bom : std::string_view{});
    for (const Line& line : lines_) {
        out += line.text;
        out += "\r\n";
    }
    return out;
}

}  // namespace nimbo
