// A nimbo-cli process test's own folder, where its emulated devices and files are kept.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CliProcess.h"

namespace nimbo::cli::test {

// The line that says where the backup before a change went.
inline const std::string kBackup = "Backup of the device's configuration: ";

// The text with the path of each backup line as PATH: its name is the time it was taken.
inline std::string BackupAsPath(std::string text) {
    for (std::size_t at = text.find(kBackup); at != std::string::npos; at = text.find(kBackup, at + 1)) {
        const std::size_t start = at + kBackup.size();
        text.replace(start, text.find_first_of("\r\n", start) - start, "PATH");
    }
    return text;
}

// The folder is made empty under the system's temporary one before each test, named
// after `prefix`, the process and the test, and removed after it.
class CliFolderTest : public ::testing::Test {
protected:
    explicit CliFolderTest(std::string prefix) : prefix_(std::move(prefix)) {}

    void SetUp() override;
    void TearDown() override;

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    void Put(const std::string& name, const std::string& content) const;
    // The whole file, empty when it cannot be read.
    std::string Get(const std::string& name) const { return ReadFile(Path(name)); }
    // nimbo-cli with exactly these arguments, its scratch files in the folder.
    CliRun Cli(const std::vector<std::string>& args) const { return RunCli(args, dir_.string()); }

    std::filesystem::path dir_;

private:
    std::string prefix_;
};

}  // namespace nimbo::cli::test
