#include "cli/Console.h"

#include <algorithm>
#include <cstdint>

#include "platform/SignalHold.h"
#include "seams/Utf8.h"

namespace nimbo::cli {

namespace {

constexpr int kBarWidth = 30;
// Narrower than this, the bar says nothing a page count does not.
constexpr int kShortestBar = 5;
constexpr int kColumnsUnknown = 80;

bool IsC1(std::uint32_t c) { return c >= 0x80 && c <= 0x9F; }

// Stands for a byte of a UTF-8 text that is no part of a character.
constexpr std::uint32_t kNoCharacter = 0xFFFFFFFF;

void AppendEscaped(std::string& to, std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        to += "\\x";
        to += kHex[b >> 4];
        to += kHex[b & 0xF];
    }
}

// The length of the UTF-8 sequence starting at text[i] and its code point; 0 when the
// bytes there are no well-formed sequence.
std::size_t Utf8Sequence(std::string_view text, std::size_t i, std::uint32_t& codePoint) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    std::uint32_t min = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, codePoint = lead & 0x1Fu, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, codePoint = lead & 0x0Fu, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, codePoint = lead & 0x07u, min = 0x10000;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (b & 0x3Fu);
    }
    if (codePoint < min || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

std::string Utf8FromLatin1(std::string_view text) {
    std::string utf8;
    utf8.reserve(text.size());
    for (char ch : text) AppendUtf8(utf8, static_cast<unsigned char>(ch));
    return utf8;
}

std::string Printable(std::string_view text, TextEncoding from, TerminalEncoding to, bool keepLineFeeds) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        std::uint32_t codePoint = b;
        std::size_t length = 1;
        if (b >= 0x80 && from == TextEncoding::Utf8) {
            length = Utf8Sequence(text, i, codePoint);
            if (length == 0) {
                // A UTF-8 text that is not: this byte has no character to show.
                length = 1;
                codePoint = kNoCharacter;
            }
        }
        const std::string_view bytes = text.substr(i, length);
        i += length;
        if ((codePoint == '\n' && keepLineFeeds) || (codePoint >= 0x20 && codePoint < 0x7F)) {
            shown += static_cast<char>(codePoint);
        } else if (codePoint < 0x20 || codePoint == 0x7F || IsC1(codePoint) || codePoint == kNoCharacter ||
                   to == TerminalEncoding::Ascii) {
            AppendEscaped(shown, bytes);
        } else {
            AppendUtf8(shown, codePoint);
        }
    }
    return shown;
}

Console::Console(DataWriter out, std::ostream& err, TerminalColumns terminal, TerminalEncoding encoding)
    : out_(std::move(out)),
      err_(err),
      terminal_(std::move(terminal)),
      encoding_(encoding),
      interruptedLine_(kInterruptedLine) {}

Console::Console(std::ostream& out, std::ostream& err, bool live, TerminalEncoding encoding)
    : Console(
          [&out](std::string_view bytes) -> std::optional<std::string> {
              out << bytes;
              out.flush();
              if (!out) return std::string("write error");
              return std::nullopt;
          },
          err, live ? TerminalColumns([] { return std::optional<int>(kColumnsUnknown); }) : TerminalColumns(),
          encoding) {}

Console::~Console() { Finish(); }

void Console::SetQuiet(bool quiet, std::vector<std::string> progressLines) {
    quiet_ = quiet;
    progressLines_ = std::move(progressLines);
}

void Console::AddLogLine(const UserText& line) {
    AnnounceInterruption();
    if (quiet_ && std::find(progressLines_.begin(), progressLines_.end(), line.Bytes()) != progressLines_.end()) return;
    if (inProgress_ && !held_) {
        held_ = Shown(line);
        return;
    }
    Message(line);
}

void Console::BeginProgress(int steps) {
    Settle();
    AnnounceInterruption();
    if (!terminal_ && !quiet_) return;
    inProgress_ = true;
    position_ = 0;
    steps_ = std::max(steps, 0);
    label_ = "0/" + std::to_string(steps_);
    if (!quiet_) DrawBar();
}

void Console::StepProgress() {
    AnnounceInterruption();
    if (!inProgress_) return;
    ++position_;
    if (held_) label_ = std::move(*held_);
    held_.reset();
    if (!quiet_) DrawBar();
}

void Console::ResetProgress() {
    // The window's bar drops back to 0; the terminal keeps the last state in view.
    Settle();
    AnnounceInterruption();
}

void Console::Message(const UserText& text) {
    Settle();
    AnnounceInterruption();
    // One write for the line and its reason: standard error takes every insertion as a
    // write of its own.
    std::string lines = Shown(text) + '\n';
    if (!text.reason.empty()) lines += Printable(text.reason, TextEncoding::Latin1, encoding_, true) + '\n';
    err_ << lines;
    err_.flush();
}

void Console::Data(std::string_view shown) { Result(std::string(shown) + '\n'); }

void Console::Note(std::string_view shown) {
    Settle();
    AnnounceInterruption();
    err_ << shown;
    err_.flush();
}

std::string Console::Shown(std::string_view text, TextEncoding from) const { return Printable(text, from, encoding_); }

std::string Console::Shown(const UserText& text) const {
    std::string shown;
    for (const UserText::Part& part : text.Parts()) {
        shown += part.isPath ? Printable(part.bytes, TextEncoding::Utf8, encoding_)
                             : Printable(part.bytes, TextEncoding::Latin1, encoding_, true);
    }
    return shown;
}

void Console::Result(std::string_view bytes) {
    Settle();
    AnnounceInterruption();
    if (dataFailure_) return;
    dataFailure_ = out_(bytes);
}

void Console::Finish() {
    AnnounceInterruption();
    Settle();
}

// The user asked the program to end while a transfer is held: say so at once, between
// the lines, and let the bar go on beneath.
void Console::AnnounceInterruption() {
    if (!SignalHold::TakeNotice()) return;
    err_ << (barOpen_ ? "\n" : "") + interruptedLine_ + '\n';
    err_.flush();
    barOpen_ = false;
    if (inProgress_) DrawBar();
}

// One line that the terminal never wraps, however narrow it is now. The bar shrinks
// first; then the line goes without it, then the label keeps only its count ("12/64").
void Console::DrawBar() {
    if (steps_ == 0) return;
    const int columns = terminal_().value_or(kColumnsUnknown);
    // The last column is left free: a character there makes some terminals wrap.
    const auto room = static_cast<std::size_t>(std::max(columns - 1, 0));
    const std::string_view full = label_;
    const std::string_view count = full.substr(full.find_last_of(' ') + 1);
    const auto withBar = [&](std::string_view label) -> std::optional<std::string> {
        if (room < label.size() + 3 + kShortestBar) return std::nullopt;
        const int width = std::min(kBarWidth, static_cast<int>(room - label.size() - 3));
        const auto filled = static_cast<std::size_t>(std::clamp(position_, 0, steps_) * width / steps_);
        return '[' + std::string(filled, '#') + std::string(static_cast<std::size_t>(width) - filled, ' ') + "] " +
               std::string(label);
    };
    std::string line;
    if (auto bar = withBar(full)) {
        line = std::move(*bar);
    } else if (full.size() <= room) {
        line = full;
    } else if (auto shortBar = withBar(count)) {
        line = std::move(*shortBar);
    } else {
        line = count.substr(0, room);
    }
    err_ << '\r' + line + "\x1b[K";
    err_.flush();
    barOpen_ = true;
}

// Ends the transfer's display: the bar stays where it stopped, and a held line (an error
// or the closing line) is printed in full beneath it.
void Console::Settle() {
    std::string lines;
    if (barOpen_) {
        lines += '\n';
        barOpen_ = false;
    }
    inProgress_ = false;
    if (held_) {
        lines += *held_ + '\n';
        held_.reset();
    }
    if (!lines.empty()) err_ << lines;
    err_.flush();
}

}  // namespace nimbo::cli
