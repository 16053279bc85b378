// Where the program lives: the folders its file dialogs start in.
#pragma once
#include <string>

namespace nimbo {

// The folder that holds the running executable, with a trailing separator ('/', or '\\'
// on Windows), as UTF-8.
std::string ExecutableFolder();

// "<executable folder>config/" and "<executable folder>firmware/", each with the
// platform's trailing separator.
std::string ConfigFolder();
std::string FirmwareFolder();

}  // namespace nimbo
