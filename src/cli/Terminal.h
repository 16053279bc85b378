// What nimbo-cli asks of the terminal it runs in and of its standard output: results
// that must arrive whole, and a terminal whose width may change at any moment.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace nimbo::cli {

// True when standard error is an interactive terminal (a console on Windows) that can
// redraw its last line in place, so page lines may become a live progress bar.
bool StandardErrorIsTerminal();

// The width of that terminal in columns, asked anew on every call (the user may resize
// it); nullopt when standard error is no terminal or does not say.
std::optional<int> StandardErrorColumns();

bool StandardOutputIsTerminal();

// True when standard input is an interactive terminal (a console on Windows): a file
// given as "-" would wait for typing.
bool StandardInputIsTerminal();

// True when the text nimbo-cli shows the user is to be written in UTF-8: on POSIX when
// the user's locale (LC_ALL, LC_CTYPE, LANG) has that character set; on Windows always,
// the console being switched to UTF-8 output until the program ends.
bool TerminalTakesUtf8();

// Writes all of `bytes` to standard output, unchanged. Nullopt when they were written,
// otherwise the reason in the system's words ("No space left on device", "Broken pipe").
std::optional<std::string> WriteStandardOutput(std::string_view bytes);

}  // namespace nimbo::cli
