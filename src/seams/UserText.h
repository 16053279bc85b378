// A text for the user, as the dialogs and the operation log take it.
#pragma once
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace nimbo {

// The program's own texts and everything quoted from a field, a device or a file's content
// are 8-bit, as the fields hold them (ISO-8859-1: a callsign or a version string may hold
// any byte). A file or device path is in the file system's encoding (UTF-8 here), so it is
// kept as a part of its own: a window decodes each part as what it is, a terminal prints the
// bytes. `reason` says why a file could not be read or written: a line of its own below
// the text (the window shows it beneath the box's text).
class UserText {
public:
    struct Part {
        std::string bytes;
        bool isPath = false;
    };

    UserText() = default;
    UserText(std::string_view text);
    UserText(const std::string& text) : UserText(std::string_view(text)) {}
    UserText(const char* text) : UserText(std::string_view(text)) {}

    static UserText Path(std::string_view path);
    // The same text with `why` as its reason.
    UserText Because(std::string_view why) const;

    UserText& operator+=(const UserText& more);  // the parts appended; a reason of `more` is taken
    friend UserText operator+(UserText text, const UserText& more) { return text += more; }

    const std::vector<Part>& Parts() const { return parts_; }
    // The text's bytes, paths as they are, without the reason.
    std::string Bytes() const;
    bool Empty() const { return parts_.empty(); }

    std::string reason;

private:
    std::vector<Part> parts_;
};

// `text` in double quotes, each quote or backslash in it as \" or \\, so that a value
// holding either cannot be misread.
std::string Quoted(std::string_view text);

// `text` as it is, or Quoted(text) when a blank, a quote or a backslash in it, or its
// being empty, could make it read otherwise where it stands among other words (a serial
// number in a list line or a message).
std::string QuotedWhereNeeded(std::string_view text);

// An error whose message holds a path or a reason; what() is the text's bytes.
class UserTextError : public std::runtime_error {
public:
    explicit UserTextError(UserText text) : std::runtime_error(text.Bytes()), text_(std::move(text)) {}
    const UserText& text() const { return text_; }

private:
    UserText text_;
};

}  // namespace nimbo
