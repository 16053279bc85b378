// Where a configuration file reads otherwise than it is written: keys the import passes
// over and values it replaces by the key's default. The window shows the user every
// imported field; a caller that uses a file unseen lists these first.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "configfile/ProfileFile.h"

namespace nimbo {

enum class ReadingDifference {
    UnknownKey,  // a key of one of our sections that no setting has: ignored
    HiddenKey,   // a key that an earlier line of the same name or section hides: ignored
    NotANumber,  // an integer, index or flag value that is no whole number: default used
    NotAChoice,  // an index past its list (-1 is no selection): the list is left without one
    NotAFlag,    // a flag other than 0 or 1: ticked
    Missing,     // a setting's key is absent: default used
};

// What a note says a missing password is replaced by: never the default itself.
inline constexpr std::string_view kPasswordDefaultShown = "the factory default";

struct ReadingNote {
    ReadingDifference difference;
    std::size_t line;      // counted from 1; 0 for a missing key
    std::string section;   // as the file spells it (missing keys: as we write it)
    std::string key;
    std::string value;     // NotANumber, NotAChoice, NotAFlag: the value as the file holds it
    std::string used;      // all but the ignored keys: what the import puts in its place
    std::size_t earlier;   // HiddenKey: the line that hides it
};

// The notes in the order of the file's lines, then the missing keys in the order of
// ConfigFileLayout. Sections that are not ours are never looked at. A file written by
// ExportConfigFile gives none.
std::vector<ReadingNote> CheckConfigFile(const ProfileFile& file);

// What the note says after its key, e.g. "unknown setting, ignored". The file's bytes
// are quoted, a quote or backslash among them escaped; the console shows control
// characters as escapes.
std::string DescribeReadingNote(const ReadingNote& note);

}  // namespace nimbo
