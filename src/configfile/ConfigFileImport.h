// "Read from file": a configuration file's values put into the window's fields.
#pragma once
#include <string>
#include <string_view>

#include "configfile/ProfileFile.h"
#include "fields/FieldSet.h"
#include "seams/Dialogs.h"

namespace nimbo {

inline constexpr std::string_view kNotConfigFileMessage =
    "Imported configuration file is not a Nimbo configuration file. \nOperation aborted.";
inline constexpr std::string_view kVersionWarningMessage =
    "Imported configuration file version is different than your current application version. \n"
    "Please double-check configuration fields after import. \n"
    "Some configuration fields my change between firmware versions.";

enum class ImportResult { Cancelled, Refused, Imported };

// Refuses (with kNotConfigFileMessage, no field changed) a file without the application
// marker, including one that is missing, unreadable, no regular file, binary or larger
// than any configuration file; warns (kVersionWarningMessage) when the version differs
// and goes on; then sets every field of ConfigFileLayout, absent keys and values that
// are no whole number taking the key's default. The clock fields keep their values.
ImportResult ImportConfigFile(FieldSet& fields, Dialogs& dialogs, const std::string& path);

// The same for a file already read, so that a caller can look at what it imports;
// `whyUnread` is why the file could not be read, given with the refusal.
ImportResult ImportConfigFile(FieldSet& fields, Dialogs& dialogs, const ProfileFile& file,
                              std::string_view whyUnread = {});

// The file at `path`, or standard input for "-"; one that cannot be read as a profile file
// (missing, unreadable, no regular file, binary, too large) reads as one without any keys,
// and `whyUnread`, when given, gets the reason.
ProfileFile ReadConfigFile(const std::string& path, std::string* whyUnread = nullptr);

// The "Read from file" click: asks for the file (starting in the "config" folder beside
// the executable), then imports. True when values were put into the fields.
bool ReadFromFile(FieldSet& fields, Dialogs& dialogs);

}  // namespace nimbo
