// "Save to file": the window's fields written into a configuration file.
#pragma once
#include <string>

#include "fields/FieldSet.h"
#include "seams/Dialogs.h"

namespace nimbo {

// Writes the marker section and every key of ConfigFileLayout into `path`. An existing
// file keeps its other sections, keys and lines, and our keys are updated where they
// stand. Every integer field is converted before the file is touched, and the file is
// replaced in one step, so a failure leaves it as it was.
// Throws FieldConversionError for an integer field that is no whole number and
// FileWriteError when the file cannot be written, or when the result would be larger than
// kMaxProfileFileSize, which the import would refuse.
void ExportConfigFile(const FieldSet& fields, const std::string& path);

// Throws FileWriteError as ExportConfigFile would, before anything is made to be saved,
// when `path` cannot take a configuration file now: it is a folder, no regular file or
// read-only, its folder is missing or takes no new file, or it is a file whose other keys
// could not be kept. A full disk shows only when the file is written.
void CheckExportTarget(const std::string& path);

// What ExportConfigFile writes into a new file, for a result that goes elsewhere; errors
// are the same, naming `target`.
std::string ConfigFileText(const FieldSet& fields, const std::string& target);

// The "Save to file" click: asks for the file (starting in the "config" folder beside
// the executable, proposing "nimbo.cfg"), then exports. False when the user cancels.
bool SaveToFile(const FieldSet& fields, Dialogs& dialogs);

}  // namespace nimbo
