#pragma once

#include <string>

namespace nimbo {

// Appends code point `c` to `out` in UTF-8; a value that is no character (a surrogate or
// past U+10FFFF) is appended as U+FFFD.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace nimbo
