/*
 * ErrorBoxText holds the full-stop rule, and ErrorBoxMessage asks it, so both agree.
 */
#include "Dialogs.h"

namespace nimbo {

bool Dialogs::Question(const UserText&, std::string_view) { return false; }

std::string ErrorBoxText(std::string_view message) {
    std::string text(message);
    // Compared unsigned, so a last byte of 0x80 or above counts as after '.'; "?" gains a stop,
    // "!" does not.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) {
        text += '.';
    }
    return text;
}

UserText ErrorBoxMessage(const UserText& message) {
    UserText text = message;
    const std::string bytes = message.Bytes();
    if (ErrorBoxText(bytes).size() != bytes.size()) text += ".";
    return text;
}

}  // namespace nimbo
