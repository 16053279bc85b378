/*
 * Loads a configuration file's values into the fields of the window. A path becomes a parsed
 * ProfileFile, its marker section decides whether the import goes on, and then Apply runs once for
 * each row of ConfigFileLayout, so the table and not this code says which keys are read. The click
 * handler and the path overload both end in the overload taking a ProfileFile, where the checks
 * stand ahead of the first write to a field.
 */
#include "configfile/ConfigFileImport.h"

#include "configfile/ConfigFileLayout.h"
#include "configfile/FileStore.h"
#include "configfile/ProfileFile.h"
#include "image/ConfigImage.h"
#include "seams/ConversionError.h"
#include "platform/Paths.h"

namespace nimbo {

namespace {

// An absent key and a value that TryStrToInt gives no number for end alike: "Telnet_port=abc" and
// no Telnet_port line both give 23.
int ReadNumber(const ProfileFile& file, const FileKey& key) {
    const auto value = file.Value(key.section, key.key);
    if (!value) return key.defaultNumber;
    return TryStrToInt(*value).value_or(key.defaultNumber);
}

void Apply(const ProfileFile& file, const FileKey& key, FieldSet& fields) {
    switch (key.form) {
        case ValueForm::Text:
            fields.SetText(key.field, file.Value(key.section, key.key).value_or(std::string(key.defaultText)));
            return;
        // The number is printed again from the int, so the field gets plain decimal digits and not
        // the file's own text.
        case ValueForm::Integer: fields.SetText(key.field, std::to_string(ReadNumber(file, key))); return;
        case ValueForm::Index: fields.SetItemIndex(key.field, ReadNumber(file, key)); return;
        case ValueForm::Flag: fields.SetChecked(key.field, ReadNumber(file, key) != 0); return;
    }
}

}  // namespace

ProfileFile ReadConfigFile(const std::string& path, std::string* whyUnread) {
    TextFile text = ReadProfileInput(path);
    // ProfileTextOf clears the reason on success, so a caller's old string is emptied here too.
    if (whyUnread != nullptr) *whyUnread = text.reason;
    return text.status == ReadStatus::Read ? ProfileFile::Parse(std::move(text.content)) : ProfileFile{};
}

ImportResult ImportConfigFile(FieldSet& fields, Dialogs& dialogs, const std::string& path) {
    // A file that cannot be read as a profile file has no keys, so the application check
    // refuses it like any other foreign file, and says why.
    std::string whyUnread;
    const ProfileFile file = ReadConfigFile(path, &whyUnread);
    return ImportConfigFile(fields, dialogs, file, whyUnread);
}

ImportResult ImportConfigFile(FieldSet& fields, Dialogs& dialogs, const ProfileFile& file, std::string_view whyUnread) {
    // The value is compared with regard to case, unlike section and key names. An absent marker
    // becomes "unknown", which differs from the application name and so is refused.
    const std::string application =
        file.Value(kMarkerSection, kApplicationKey).value_or(std::string(kUnknownMarker));
    if (application != kApplicationName) {
        dialogs.Information(UserText(kNotConfigFileMessage).Because(whyUnread));
        return ImportResult::Refused;
    }
    const std::string version = file.Value(kMarkerSection, kVersionKey).value_or(std::string(kUnknownMarker));
    if (version != CONFIG_VERSION) dialogs.Information(kVersionWarningMessage);

    // Rows are applied in table order, which matters where setting one field reacts on others.
    for (const FileKey& key : ConfigFileLayout) Apply(file, key, fields);
    return ImportResult::Imported;
}

bool ReadFromFile(FieldSet& fields, Dialogs& dialogs) {
    // The backups hold a configuration file beside each image: one place away.
    std::vector<std::string> places;
    if (std::string backups = BackupsFolder(); !backups.empty()) places.push_back(std::move(backups));
    const auto path = dialogs.OpenFile({ConfigFolder(), std::string(kConfigFileFilter), {}, "readFromFile",
                                        std::string(kReadConfigDialogTitle), std::move(places)});
    // No chosen path ends here with the fields untouched; a refused file gives the same false
    // below.
    if (!path) return false;
    return ImportConfigFile(fields, dialogs, *path) == ImportResult::Imported;
}

}  // namespace nimbo
