#include "cli/ConsoleDialogs.h"

namespace nimbo::cli {

void ConsoleDialogs::Information(const UserText& text) { console_.Message(text); }

void ConsoleDialogs::Message(const UserText& text) {
    if (messagesAreData_) {
        console_.Data(console_.Shown(text));
    } else {
        console_.Message(text);
    }
}

// The caption of these boxes may say something of its own ("File to long."), so it is
// shown too, unless it only repeats the text ("File open error").
void ConsoleDialogs::MessageBox(const UserText& text, std::string_view caption) {
    const std::string bytes = text.Bytes();
    const bool repeats = caption == bytes || (bytes.size() == caption.size() + 1 && bytes.starts_with(caption) &&
                                              bytes.back() == '.');
    console_.Message(repeats ? text : UserText(caption) + ": " + text);
}

void ConsoleDialogs::Error(const UserText& text) { console_.Message(ErrorBoxMessage(text)); }

std::optional<std::string> ConsoleDialogs::OpenFile(const FileDialogOptions&) { return NextAnswer(); }

std::optional<std::string> ConsoleDialogs::SaveFile(const FileDialogOptions&) { return NextAnswer(); }

std::optional<std::string> ConsoleDialogs::NextAnswer() {
    if (answers_.empty()) return std::nullopt;
    std::string path = std::move(answers_.front());
    answers_.pop_front();
    return path;
}

}  // namespace nimbo::cli
