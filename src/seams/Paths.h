// Where the program lives: the folders its file dialogs start in.
#pragma once
#include <string>

namespace nimbo {

// The folder that holds the running executable, with a trailing separator.
std::string ExecutableFolder();

// "<executable folder>config/" and "<executable folder>firmware/".
std::string ConfigFolder();
std::string FirmwareFolder();

}  // namespace nimbo
