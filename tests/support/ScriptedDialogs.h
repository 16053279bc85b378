// Dialogs for tests: records every box shown and answers file choices from a script.
#pragma once
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "seams/Dialogs.h"

namespace nimbo::test {

struct Shown {
    std::string kind;  // "information", "message", "messagebox", "error", "open", "save", "question"
    std::string text;
    std::string caption;
    FileDialogOptions options;
    std::string reason;  // the line below the text, when the box has one
};

class ScriptedDialogs : public Dialogs {
public:
    void Information(const UserText& text) override {
        shown.push_back({"information", text.Bytes(), "Information", {}, text.reason});
    }
    void Message(const UserText& text) override {
        shown.push_back({"message", text.Bytes(), std::string(kApplicationTitle), {}, text.reason});
    }
    void MessageBox(const UserText& text, std::string_view caption) override {
        shown.push_back({"messagebox", text.Bytes(), std::string(caption), {}, text.reason});
    }
    void Error(const UserText& text) override {
        shown.push_back({"error", ErrorBoxMessage(text).Bytes(), std::string(kApplicationTitle), {}, text.reason});
    }
    std::optional<std::string> OpenFile(const FileDialogOptions& options) override { return Answer("open", options); }
    std::optional<std::string> SaveFile(const FileDialogOptions& options) override { return Answer("save", options); }

    bool Question(const UserText& text, std::string_view caption) override {
        shown.push_back({"question", text.Bytes(), std::string(caption), {}, text.reason});
        if (answers.empty()) return false;  // the default button: No
        const bool yes = answers.front();
        answers.pop_front();
        return yes;
    }

    // The next file dialog answers with this path; nullopt answers as a cancel.
    void QueueFile(std::optional<std::string> path) { files.push_back(std::move(path)); }

    std::vector<Shown> shown;
    std::deque<std::optional<std::string>> files;
    std::deque<bool> answers;  // the next questions' answers (true: Yes); none left: No

private:
    std::optional<std::string> Answer(const char* kind, const FileDialogOptions& options) {
        shown.push_back({kind, {}, {}, options, {}});
        if (files.empty()) return std::nullopt;
        auto answer = files.front();
        files.pop_front();
        return answer;
    }
};

}  // namespace nimbo::test
