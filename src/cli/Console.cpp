#include "cli/Console.h"

#include <algorithm>

namespace nimbo::cli {

namespace {
constexpr int kBarWidth = 30;
}

Console::Console(std::ostream& out, std::ostream& err, bool live) : out_(out), err_(err), live_(live) {}

Console::~Console() { Finish(); }

void Console::AddLogLine(std::string_view line) {
    if (live_ && inProgress_ && !held_) {
        held_ = std::string(line);
        return;
    }
    Message(line);
}

void Console::BeginProgress(int steps) {
    Settle();
    if (!live_) return;
    inProgress_ = true;
    position_ = 0;
    steps_ = std::max(steps, 0);
    label_ = "0/" + std::to_string(steps_);
    DrawBar();
}

void Console::StepProgress() {
    if (!live_ || !inProgress_) return;
    ++position_;
    if (held_) label_ = std::move(*held_);
    held_.reset();
    DrawBar();
}

void Console::ResetProgress() {
    // The window's bar drops back to 0; the terminal keeps the last state in view.
    Settle();
}

void Console::Message(std::string_view text) {
    Settle();
    err_ << text << '\n';
    err_.flush();
}

void Console::Data(std::string_view text) {
    Settle();
    out_ << text << '\n';
    out_.flush();
}

void Console::Finish() { Settle(); }

void Console::DrawBar() {
    if (steps_ == 0) return;
    const int clamped = std::clamp(position_, 0, steps_);
    const auto filled = static_cast<std::size_t>(clamped * kBarWidth / steps_);
    err_ << '\r' << '[' << std::string(filled, '#') << std::string(static_cast<std::size_t>(kBarWidth) - filled, ' ')
         << "] " << label_ << "\x1b[K";
    err_.flush();
    barOpen_ = true;
}

// Ends the transfer's display: the bar stays where it stopped, and a held line (an error
// or the closing line) is printed in full beneath it.
void Console::Settle() {
    if (barOpen_) {
        err_ << '\n';
        barOpen_ = false;
    }
    inProgress_ = false;
    if (held_) {
        std::string line = std::move(*held_);
        held_.reset();
        err_ << line << '\n';
    }
    err_.flush();
}

}  // namespace nimbo::cli
