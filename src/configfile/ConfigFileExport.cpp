/*
 * Turns the window's fields into configuration file text and stores it. The values are converted
 * and checked first, then set into either the parsed existing file or an empty one, and the
 * serialized result replaces the file whole. ConfigFileText builds the same text without touching
 * a file, CheckExportTarget looks for obstacles ahead of time, and SaveToFile puts a file dialog
 * in front.
 */
#include "configfile/ConfigFileExport.h"

#include <vector>

#include "configfile/ConfigFileLayout.h"
#include "configfile/FileStore.h"
#include "configfile/ProfileFile.h"
#include "image/ConfigImage.h"
#include "fields/FieldFailure.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"

namespace nimbo {

namespace {

std::string StoredValue(const FieldSet& fields, const FileKey& key) {
    switch (key.form) {
        case ValueForm::Text: return fields.Text(key.field);
        case ValueForm::Integer: return std::to_string(FieldToInt(key.field, fields.Text(key.field)));
        case ValueForm::Index: return std::to_string(fields.ItemIndex(key.field));
        case ValueForm::Flag: return fields.Checked(key.field) ? "1" : "0";
    }
    return {};
}

// A line break would end the key's line early and could forge further keys or sections.
bool FitsOnOneLine(std::string_view text) {
    // The length is given because the set contains a zero byte, at which a plain C string would
    // end; with it, a zero byte inside a value is refused too.
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// Every value converted and checked before anything is written.
std::vector<std::string> StoredValues(const FieldSet& fields, const std::string& target) {
    // One value per layout entry, in layout order; WithOurKeys pairs them by index.
    std::vector<std::string> values;
    values.reserve(ConfigFileLayout.size());
    for (const FileKey& key : ConfigFileLayout) {
        values.push_back(StoredValue(fields, key));
        if (!FitsOnOneLine(values.back())) {
            throw FileWriteError(target, std::string(Field(key.field).name) + " holds a line break.");
        }
    }
    return values;
}

// Takes the file by value, so a parsed file and an empty one go through the same steps; the caller
// moves its own in.
std::string WithOurKeys(ProfileFile file, const std::vector<std::string>& values) {
    file.SetValue(kMarkerSection, kWarningKey, kWarningText);
    file.SetValue(kMarkerSection, kApplicationKey, kApplicationName);
    file.SetValue(kMarkerSection, kVersionKey, CONFIG_VERSION);
    for (std::size_t i = 0; i < ConfigFileLayout.size(); ++i) {
        file.SetValue(ConfigFileLayout[i].section, ConfigFileLayout[i].key, values[i]);
    }
    return file.Serialize();
}

}  // namespace

void ExportConfigFile(const FieldSet& fields, const std::string& path) {
    const std::vector<std::string> values = StoredValues(fields, path);

    ProfileFile file;
    TextFile existing = ReadProfileText(path);
    // Its other keys are kept, so a file that cannot be read is not overwritten.
    if (existing.status == ReadStatus::Refused) throw FileWriteError(path, existing.reason);
    // With a status that is neither Refused nor Read, file stays empty and the result holds our
    // keys alone.
    if (existing.status == ReadStatus::Read) file = ProfileFile::Parse(std::move(existing.content));
    const std::string content = WithOurKeys(std::move(file), values);
    // A file the import would refuse is no saved configuration.
    if (content.size() > kMaxProfileFileSize) {
        // A result of exactly kMaxProfileFileSize still passes; one byte more is refused before
        // the target is touched.
        throw FileWriteError(path, "It would grow past 1 MiB, more than a configuration file may hold.");
    }
    ReplaceFile(path, content);
}

void CheckExportTarget(const std::string& path) {
    if (auto why = WhyNotReplaceable(path)) throw FileWriteError(path, *why);
    const TextFile existing = ReadProfileText(path);
    if (existing.status == ReadStatus::Refused) throw FileWriteError(path, existing.reason);
}

std::string ConfigFileText(const FieldSet& fields, const std::string& target) {
    return WithOurKeys(ProfileFile{}, StoredValues(fields, target));
}

bool SaveToFile(const FieldSet& fields, Dialogs& dialogs) {
    const auto path = dialogs.SaveFile({ConfigFolder(), std::string(kConfigFileFilter), "nimbo.cfg", "saveToFile", {}});
    // Cancelling is the only way to get false; a failed export leaves by exception.
    if (!path) return false;
    ExportConfigFile(fields, *path);
    return true;
}

}  // namespace nimbo
