// Dialogs for benchmarks and scripted runs: shows nothing and answers every file dialog
// with one fixed path.
#pragma once
#include <optional>
#include <string>

#include "seams/Dialogs.h"

namespace nimbo::test {

class SilentDialogs final : public Dialogs {
public:
    explicit SilentDialogs(std::string path) : path_(std::move(path)) {}
    void Information(const UserText&) override {}
    void Message(const UserText&) override {}
    void MessageBox(const UserText&, std::string_view) override {}
    void Error(const UserText&) override {}
    std::optional<std::string> OpenFile(const FileDialogOptions&) override { return path_; }
    std::optional<std::string> SaveFile(const FileDialogOptions&) override { return path_; }

private:
    std::string path_;
};

}  // namespace nimbo::test
