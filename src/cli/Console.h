// The command-line tool's terminal: log lines and dialog texts on standard error (page
// lines as a live progress bar when standard error is a terminal), data on standard output.
#pragma once
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "seams/OperationLog.h"

namespace nimbo::cli {

class Console final : public OperationLog {
public:
    // `live`: standard error is a terminal, so page lines become a progress bar.
    Console(std::ostream& out, std::ostream& err, bool live);
    ~Console() override;
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    void AddLogLine(std::string_view line) override;
    void BeginProgress(int steps) override;
    void StepProgress() override;
    void ResetProgress() override;

    // A text for the user (what a dialog shows, an error), below everything logged so far.
    void Message(std::string_view text);
    // A result for scripts, on standard output.
    void Data(std::string_view text);
    // Brings standard error to a clean line end; the program calls it before it exits.
    void Finish();

private:
    void DrawBar();
    void Settle();

    std::ostream& out_;
    std::ostream& err_;
    bool live_;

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
