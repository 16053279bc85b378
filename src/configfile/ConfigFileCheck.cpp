/*
 * Compares a parsed configuration file with what the import takes from it and lists the
 * differences. CheckConfigFile first asks the file which line is read for each known key, then
 * walks the file's keys in order and notes those that are unknown, hidden behind that line or hold
 * an unusable value, and last adds the settings for which no line is read. DescribeReadingNote
 * turns a note into words, relying on the value, used and earlier fields filled in here.
 */
#include "configfile/ConfigFileCheck.h"

#include <iterator>
#include <optional>

#include "configfile/ConfigFileLayout.h"
#include "fields/FieldTable.h"
#include "seams/ConversionError.h"
#include "seams/UserText.h"

namespace nimbo {

namespace {

constexpr std::string_view kMarkerKeys[] = {kWarningKey, kApplicationKey, kVersionKey};

// Sections are matched by SameName against the marker section and those of the layout; keys
// elsewhere get no note.
bool IsOurSection(std::string_view section) {
    if (ProfileFile::SameName(section, kMarkerSection)) return true;
    for (const FileKey& key : ConfigFileLayout) {
        if (ProfileFile::SameName(section, key.section)) return true;
    }
    return false;
}

// The result points into ConfigFileLayout itself, which lets the caller turn it back into an
// index; nullptr means no setting has this key.
const FileKey* FindKey(std::string_view section, std::string_view name) {
    for (const FileKey& key : ConfigFileLayout) {
        if (ProfileFile::SameName(section, key.section) && ProfileFile::SameName(name, key.key)) return &key;
    }
    return nullptr;
}

// The default as the user would see it in the window; a password's default stays
// unsaid, as the window masks it.
std::string DefaultShown(const FileKey& key) {
    switch (key.form) {
        case ValueForm::Text:
            if (Field(key.field).kind == FieldKind::MaskedEdit) return std::string(kPasswordDefaultShown);
            return Quoted(key.defaultText);
        case ValueForm::Integer: return std::to_string(key.defaultNumber);
        case ValueForm::Index: {
            const auto items = Items(Field(key.field).items);
            std::string shown = std::to_string(key.defaultNumber);
            // A default outside the list, such as -1 for no selection, is shown as the bare
            // number; 2 in a list of four is followed by the third item's text in parentheses.
            if (key.defaultNumber >= 0 && static_cast<std::size_t>(key.defaultNumber) < items.size()) {
                shown += " (" + std::string(items[static_cast<std::size_t>(key.defaultNumber)]) + ")";
            }
            return shown;
        }
        case ValueForm::Flag: return key.defaultNumber != 0 ? "1 (ticked)" : "0 (clear)";
    }
    return {};
}

std::int32_t ChoiceCount(const FileKey& key) {
    return static_cast<std::int32_t>(Items(Field(key.field).items).size());
}

}  // namespace

std::vector<ReadingNote> CheckConfigFile(const ProfileFile& file) {
    // The line the import reads for each key, asked once per key so that a file of many
    // lines costs a few passes over it.
    std::vector<std::optional<std::size_t>> readLines;
    readLines.reserve(ConfigFileLayout.size());
    for (const FileKey& key : ConfigFileLayout) readLines.push_back(file.Line(key.section, key.key));
    std::optional<std::size_t> markerLines[std::size(kMarkerKeys)];
    for (std::size_t i = 0; i < std::size(kMarkerKeys); ++i) markerLines[i] = file.Line(kMarkerSection, kMarkerKeys[i]);

    std::vector<ReadingNote> notes;
    for (const ProfileFile::Key& line : file.Keys()) {
        if (line.section.empty() || !IsOurSection(line.section)) continue;
        ReadingNote note{ReadingDifference::UnknownKey, line.line, std::string(line.section), std::string(line.name),
                         {}, {}, 0};
        const std::optional<std::size_t>* readLine = nullptr;
        const FileKey* key = FindKey(line.section, line.name);
        if (key != nullptr) {
            // Pointer distance from the start of the table gives the key's index, and readLines
            // was filled in that same order.
            readLine = &readLines[static_cast<std::size_t>(key - ConfigFileLayout.data())];
        } else if (ProfileFile::SameName(line.section, kMarkerSection)) {
            for (std::size_t i = 0; i < std::size(kMarkerKeys); ++i) {
                if (ProfileFile::SameName(line.name, kMarkerKeys[i])) readLine = &markerLines[i];
            }
        }
        if (readLine == nullptr) {
            notes.push_back(std::move(note));
        } else if (*readLine != line.line) {
            // An empty optional also differs from a line number: when Line() finds nothing
            // although this line has the key, earlier becomes 0 and the description speaks of an
            // earlier section instead of a line. A setting then gets a Missing note below as well.
            note.difference = ReadingDifference::HiddenKey;
            note.earlier = readLine->value_or(0);
            notes.push_back(std::move(note));
        } else if (key != nullptr && key->form != ValueForm::Text) {
            // Only the number forms are checked; text and marker values are taken as they stand.
            note.value = line.value;
            const std::optional<std::int32_t> number = TryStrToInt(line.value);
            if (!number) {
                note.difference = ReadingDifference::NotANumber;
                note.used = DefaultShown(*key);
                notes.push_back(std::move(note));
            } else if (key->form == ValueForm::Index && (*number < -1 || *number >= ChoiceCount(*key))) {
                // With four choices, -1 to 3 pass while -2 and 4 land here, and the range is told
                // as "0 - 3"; -1 is left out of that text.
                note.difference = ReadingDifference::NotAChoice;
                note.used = "0 - " + std::to_string(ChoiceCount(*key) - 1);
                notes.push_back(std::move(note));
            } else if (key->form == ValueForm::Flag && *number != 0 && *number != 1) {
                // The used field stays empty, as DescribeReadingNote has fixed words for this
                // case.
                note.difference = ReadingDifference::NotAFlag;
                notes.push_back(std::move(note));
            }
        }
    }
    for (std::size_t i = 0; i < ConfigFileLayout.size(); ++i) {
        // Only keys of the layout are reported missing; absent marker keys get no note.
        if (readLines[i]) continue;
        const FileKey& key = ConfigFileLayout[i];
        notes.push_back(ReadingNote{ReadingDifference::Missing, 0, std::string(key.section), std::string(key.key), {},
                                    DefaultShown(key), 0});
    }
    return notes;
}

std::string DescribeReadingNote(const ReadingNote& note) {
    switch (note.difference) {
        case ReadingDifference::UnknownKey: return "unknown setting, ignored";
        case ReadingDifference::HiddenKey:
            return note.earlier != 0 ? "repeated, ignored: line " + std::to_string(note.earlier) + " is read"
                                     : "ignored: an earlier [" + note.section + "] section is read";
        case ReadingDifference::NotANumber:
            return Quoted(note.value) + " is not a number, " + note.used + " is used instead";
        case ReadingDifference::NotAChoice:
            return Quoted(note.value) + " is not one of the choices (" + note.used + "), no choice is used instead";
        case ReadingDifference::NotAFlag: return Quoted(note.value) + " is not 0 or 1, 1 (ticked) is used instead";
        case ReadingDifference::Missing: return "missing, " + note.used + " is used instead";
    }
    return {};
}

}  // namespace nimbo
