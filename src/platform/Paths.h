// Where the program lives and keeps things: the folders its file dialogs start in, and
// the user's folder for what the program keeps for them (the backups of a device).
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

// The user's own folder for state that programs keep, with the platform's trailing
// separator, as UTF-8: $XDG_STATE_HOME (when it is an absolute path), else
// ~/.local/state/; on Windows the local application data folder. Empty when the platform
// names none (no home folder).
std::string StateFolder();

// "<state folder>nimbo-configurator/backups/", with the platform's separators; empty when
// there is no state folder. Nothing is created here.
std::string BackupsFolder();

}  // namespace nimbo
