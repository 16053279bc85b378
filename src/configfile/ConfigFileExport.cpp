#include "configfile/ConfigFileExport.h"

#include <vector>

#include "configfile/ConfigFileLayout.h"
#include "configfile/FileStore.h"
#include "configfile/ProfileFile.h"
#include "image/ConfigImage.h"
#include "seams/ConversionError.h"
#include "seams/Paths.h"

namespace nimbo {

namespace {

std::string StoredValue(const FieldSet& fields, const FileKey& key) {
    switch (key.form) {
        case ValueForm::Text: return fields.Text(key.field);
        case ValueForm::Integer: return std::to_string(StrToInt(fields.Text(key.field)));
        case ValueForm::Index: return std::to_string(fields.ItemIndex(key.field));
        case ValueForm::Flag: return fields.Checked(key.field) ? "1" : "0";
    }
    return {};
}

// A line break would end the key's line early and could forge further keys or sections.
bool FitsOnOneLine(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

}  // namespace

void ExportConfigFile(const FieldSet& fields, const std::string& path) {
    std::vector<std::string> values;
    values.reserve(ConfigFileLayout.size());
    for (const FileKey& key : ConfigFileLayout) {
        values.push_back(StoredValue(fields, key));
        if (!FitsOnOneLine(values.back())) {
            throw FileWriteError(path, std::string(Field(key.field).name) + " holds a line break");
        }
    }

    ProfileFile file;
    TextFile existing = ReadProfileText(path);
    if (existing.status == ReadStatus::Refused) throw FileWriteError(path);
    if (existing.status == ReadStatus::Read) file = ProfileFile::Parse(existing.content);

    file.SetValue(kMarkerSection, kWarningKey, kWarningText);
    file.SetValue(kMarkerSection, kApplicationKey, kApplicationName);
    file.SetValue(kMarkerSection, kVersionKey, CONFIG_VERSION);
    for (std::size_t i = 0; i < ConfigFileLayout.size(); ++i) {
        file.SetValue(ConfigFileLayout[i].section, ConfigFileLayout[i].key, values[i]);
    }
    ReplaceFile(path, file.Serialize());
}

bool SaveToFile(const FieldSet& fields, Dialogs& dialogs) {
    const auto path = dialogs.SaveFile({ConfigFolder(), std::string(kConfigFileFilter), "nimbo.cfg"});
    if (!path) return false;
    ExportConfigFile(fields, *path);
    return true;
}

}  // namespace nimbo
