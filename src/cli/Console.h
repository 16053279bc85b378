// The command-line tool's terminal: log lines and dialog texts on standard error (page
// lines as a live progress bar when standard error is a terminal), data on standard output.
#pragma once
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "seams/OperationLog.h"

namespace nimbo::cli {

// Puts a command's result out whole; the reason when it could not.
using DataWriter = std::function<std::optional<std::string>(std::string_view bytes)>;
// The width of the terminal that standard error is on, asked before every drawing of the
// bar; nullopt when the terminal does not say.
using TerminalColumns = std::function<std::optional<int>()>;

// How the bytes of a text are read.
enum class TextEncoding {
    // The program's own texts and what they quote from a field, a device or a file's
    // content: every byte is one ISO-8859-1 character.
    Latin1,
    // Paths (the file system's encoding) and serial numbers (handed out as wide strings).
    Utf8,
};

// What the user's terminal shows: UTF-8, or (any other locale) only ASCII.
enum class TerminalEncoding { Utf8, Ascii };

// Text from a device or a file as it may go to the user's terminal. A control character
// (a C0 one, DEL, or a C1 one) becomes \xHH for each byte that held it, and so does every
// byte beyond ASCII for an ASCII terminal; other characters are written in UTF-8 for a
// UTF-8 terminal. Bytes of a UTF-8 text that are no UTF-8 are shown as \xHH too. Line
// feeds are kept only when asked: a message may have several lines, a value has one.
std::string Printable(std::string_view text, TextEncoding from, TerminalEncoding to, bool keepLineFeeds = false);

// 8-bit text (ISO-8859-1, as the device and the configuration files keep it) as UTF-8:
// every byte is one character, so any bytes give valid UTF-8.
std::string Utf8FromLatin1(std::string_view text);

class Console final : public OperationLog {
public:
    // `terminal` is set when standard error is a terminal: page lines become a bar.
    Console(DataWriter out, std::ostream& err, TerminalColumns terminal, TerminalEncoding encoding);
    // For tests: data into `out`, and a terminal of 80 columns when `live`.
    Console(std::ostream& out, std::ostream& err, bool live, TerminalEncoding encoding = TerminalEncoding::Utf8);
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
    // A line of result for scripts, on standard output: `shown` is made of Shown() texts.
    void Data(std::string_view shown);
    // Lines for the user, on standard error, already made of Shown() texts (each ends in
    // a line feed).
    void Note(std::string_view shown);
    // `text` as the user's terminal shows it, on one line.
    std::string Shown(std::string_view text, TextEncoding from) const;
    // A message as the user's terminal shows it: its paths as UTF-8, the rest as 8-bit
    // text; the reason is left out.
    std::string Shown(const UserText& text) const;
    // A result exactly as given (a file's content), on standard output.
    void Result(std::string_view bytes);
    // Why the results could not all be written; once it failed, nothing more is written.
    const std::optional<std::string>& DataFailure() const { return dataFailure_; }
    // Brings standard error to a clean line end; the program calls it before it exits.
    void Finish();
    // --quiet: the page lines of a transfer, its bar and the lines in `progressLines`
    // (which only tell how far an operation got) are left out; results, warnings and
    // errors are not.
    void SetQuiet(bool quiet, std::vector<std::string> progressLines = {});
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
    TerminalEncoding encoding_;
    std::optional<std::string> dataFailure_;
    std::string interruptedLine_;
    bool quiet_ = false;
    std::vector<std::string> progressLines_;

    // The live bar: drawn on the last line of standard error until something else is said.
    bool barOpen_ = false;
    bool inProgress_ = false;
    int position_ = 0;
    int steps_ = 0;
    std::string label_;
    // A line logged during a transfer (on a terminal, or when quiet) is a page line if a
    // step follows it; until then it is held back, and printed in full when anything else
    // comes first.
    std::optional<std::string> held_;
};

}  // namespace nimbo::cli
