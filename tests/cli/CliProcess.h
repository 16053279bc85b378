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

// As RunCli, with `input` on standard input through a pipe, written while the program
// runs (what it does not read is dropped when it ends).
CliRun RunCliWithInput(const std::vector<std::string>& args, const std::string& scratch, const std::string& input);

// As RunCli, with standard input opened from `path` (a file, or a terminal's device).
CliRun RunCliReadingFrom(const std::vector<std::string>& args, const std::string& scratch, const std::string& path);

// The whole file, empty when it cannot be read.
std::string ReadFile(const std::string& path);

// As RunCli, with standard error on a pseudo-terminal; `err` is what the terminal received.
CliRun RunCliOnTerminal(const std::vector<std::string>& args, const std::string& scratch);

// A nimbo-cli process that runs while the test watches it: standard error comes through a
// pipe (or, with `terminal`, a pseudo-terminal of the given width), read as it arrives;
// standard output goes to `stdoutPath` ("/dev/full" is fine).
class CliChild {
public:
    CliChild(const std::vector<std::string>& args, const std::string& stdoutPath, int terminalColumns = 0);
    ~CliChild();
    CliChild(const CliChild&) = delete;
    CliChild& operator=(const CliChild&) = delete;

    // Reads standard error until it holds `text` (true) or ends (false).
    bool ReadUntil(const std::string& text);
    // Closes the reading end, as `| head` does when it has what it wants.
    void CloseStandardError();
    void Signal(int signal) const;
    // Resizes the pseudo-terminal; the program is not told (as after a resize it missed).
    void Resize(int columns) const;
    // Reads the rest of standard error (unless closed) and waits: the exit status, or
    // 128 + the signal that ended the process, as a shell reports it.
    int Wait();

    const std::string& err() const { return err_; }

private:
    bool ReadSome();

    int pid_ = -1;
    int errFd_ = -1;
    std::string err_;
};

}  // namespace nimbo::cli::test
