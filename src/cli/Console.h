// The command-line tool's terminal: log lines and dialog texts on standard error (page
// lines as a live progress bar when standard error is a terminal), data on standard output.
#pragma once
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "seams/OperationLog.h"

namespace nimbo::cli {

// Puts a command's result out whole; the reason when it could not.
using DataWriter = std::function<std::optional<std::string>(std::string_view bytes)>;
// The width of the terminal that standard error is on, asked before every drawing of the
// bar; nullopt when the terminal does not say.
using TerminalColumns = std::function<std::optional<int>()>;

// Text from a device or a file as it may go to a terminal: a control character (a C0 one
// but the line feed, DEL, or a C1 one, raw or in UTF-8) becomes \xHH for each of its
// bytes; everything else stays as it is.
std::string Printable(std::string_view text);

// 8-bit text (ISO-8859-1, as the device and the configuration files keep it) as UTF-8:
// every byte is one character, so any bytes give valid UTF-8.
std::string Utf8FromLatin1(std::string_view text);

class Console final : public OperationLog {
public:
    // `terminal` is set when standard error is a terminal: page lines become a bar.
    Console(DataWriter out, std::ostream& err, TerminalColumns terminal);
    // For tests: data into `out`, and a terminal of 80 columns when `live`.
    Console(std::ostream& out, std::ostream& err, bool live);
    ~Console() override;
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    void AddLogLine(const UserText& line) override;
    void BeginProgress(int steps) override;
    void StepProgress() override;
    void ResetProgress() override;

    // A text for the user (what a dialog shows, an error), below everything logged so far;
    // its reason, when it has one, on the next line.
    void Message(const UserText& text);
    // A line of result for scripts, on standard output, control characters shown.
    void Data(std::string_view text);
    // A result exactly as given (a file's content), on standard output.
    void Result(std::string_view bytes);
    // Why the results could not all be written; once it failed, nothing more is written.
    const std::optional<std::string>& DataFailure() const { return dataFailure_; }
    // Brings standard error to a clean line end; the program calls it before it exits.
    void Finish();
    // What is said once when a request to end the program is held; by default that the
    // transfer is being finished.
    void SetInterruptedLine(std::string line) { interruptedLine_ = std::move(line); }

private:
    void AnnounceInterruption();
    void DrawBar();
    void Settle();

    DataWriter out_;
    std::ostream& err_;
    TerminalColumns terminal_;
    std::optional<std::string> dataFailure_;
    std::string interruptedLine_;

    // The live bar: drawn on the last line of standard error until something else is said.
    bool barOpen_ = false;
    bool inProgress_ = false;
    int position_ = 0;
    int steps_ = 0;
    std::string label_;
    // A line logged during a transfer is a page line if a step follows it; until then it
    // is held back, and printed in full when anything else comes first.
    std::optional<std::string> held_;
};

}  // namespace nimbo::cli
