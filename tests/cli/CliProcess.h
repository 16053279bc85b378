// Runs nimbo-cli as a separate process and collects what it printed and its exit status.
#pragma once
#include <string>
#include <vector>

namespace nimbo::cli::test {

struct CliRun {
    int status = -1;  // the exit status; -1 when the process did not exit normally
    std::string out;  // standard output
    std::string err;  // standard error
};

// Standard input is /dev/null; standard output and error go through files in `scratch`.
CliRun RunCli(const std::vector<std::string>& args, const std::string& scratch);

// The whole file, empty when it cannot be read.
std::string ReadFile(const std::string& path);

// As RunCli, with standard error on a pseudo-terminal; `err` is what the terminal received.
CliRun RunCliOnTerminal(const std::vector<std::string>& args, const std::string& scratch);

}  // namespace nimbo::cli::test
