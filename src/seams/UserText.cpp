/*
 * Builds a text from parts marked as path or plain, and quotes values for messages. Empty input
 * adds no part and += merges neighbours of one kind, so Empty() means no bytes at all and two
 * adjacent parts always differ in kind.
 */
#include "UserText.h"

namespace nimbo {

UserText::UserText(std::string_view text) {
    if (!text.empty()) parts_.push_back({std::string(text), false});
}

UserText UserText::Path(std::string_view path) {
    UserText text;
    if (!path.empty()) text.parts_.push_back({std::string(path), true});
    return text;
}

// Works on a copy, and a reason already there is replaced.
UserText UserText::Because(std::string_view why) const {
    UserText text = *this;
    text.reason = why;
    return text;
}

UserText& UserText::operator+=(const UserText& more) {
    for (const Part& part : more.parts_) {
        // Neighbours of one kind stay one part.
        if (!parts_.empty() && parts_.back().isPath == part.isPath) {
            parts_.back().bytes += part.bytes;
        } else {
            parts_.push_back(part);
        }
    }
    // An empty reason in `more` leaves the one already held.
    if (!more.reason.empty()) reason = more.reason;
    return *this;
}

std::string UserText::Bytes() const {
    std::string bytes;
    for (const Part& part : parts_) bytes += part.bytes;
    return bytes;
}

std::string Quoted(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        // The escape goes in before the character itself: a"b gives "a\"b".
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

std::string QuotedWhereNeeded(std::string_view text) {
    return text.empty() || text.find_first_of(" \"\\") != std::string_view::npos ? Quoted(text) : std::string(text);
}

}  // namespace nimbo
