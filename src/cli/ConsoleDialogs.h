// Dialogs for the command-line tool: every box prints its text on the console, and the
// file dialogs answer with the paths given on the command line.
#pragma once
#include <deque>
#include <optional>
#include <string>

#include "cli/Console.h"
#include "seams/Dialogs.h"

namespace nimbo::cli {

class ConsoleDialogs final : public Dialogs {
public:
    explicit ConsoleDialogs(Console& console) : console_(console) {}

    void Information(const UserText& text) override;
    void Message(const UserText& text) override;
    void MessageBox(const UserText& text, std::string_view caption) override;
    void Error(const UserText& text) override;
    std::optional<std::string> OpenFile(const FileDialogOptions& options) override;
    std::optional<std::string> SaveFile(const FileDialogOptions& options) override;

    // The next file dialog, open or save, is answered with `path`; a dialog with no answer
    // queued counts as cancelled.
    void AnswerNextFileDialog(std::string path) { answers_.push_back(std::move(path)); }

    // When set, the plain message dialog prints on standard output: the version command's
    // result is the firmware version dialog.
    void SetMessagesAreData(bool on) { messagesAreData_ = on; }

private:
    std::optional<std::string> NextAnswer();

    Console& console_;
    std::deque<std::string> answers_;
    bool messagesAreData_ = false;
};

}  // namespace nimbo::cli
