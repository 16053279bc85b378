#include "cli/ConsoleDialogs.h"

namespace nimbo::cli {

void ConsoleDialogs::Information(std::string_view text) { console_.Message(text); }

void ConsoleDialogs::Message(std::string_view text) {
    if (messagesAreData_) {
        console_.Data(text);
    } else {
        console_.Message(text);
    }
}

// The caption of these boxes may say something of its own ("File to long."), so it is
// shown too, unless it only repeats the text ("File open error").
void ConsoleDialogs::MessageBox(std::string_view text, std::string_view caption) {
    const bool repeats = caption == text || (text.size() == caption.size() + 1 && text.starts_with(caption) &&
                                             text.back() == '.');
    console_.Message(repeats ? std::string(text) : std::string(caption) + ": " + std::string(text));
}

void ConsoleDialogs::Error(std::string_view text) { console_.Message(ErrorBoxText(text)); }

std::optional<std::string> ConsoleDialogs::OpenFile(const FileDialogOptions&) { return NextAnswer(); }

std::optional<std::string> ConsoleDialogs::SaveFile(const FileDialogOptions&) { return NextAnswer(); }

std::optional<std::string> ConsoleDialogs::NextAnswer() {
    if (answers_.empty()) return std::nullopt;
    std::string path = std::move(answers_.front());
    answers_.pop_front();
    return path;
}

}  // namespace nimbo::cli
