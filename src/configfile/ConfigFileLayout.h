// The configuration file's layout: the marker section and the 76 field keys, in the
// order in which they are written and read, with the value each key takes when absent.
#pragma once
#include <array>
#include <cstddef>
#include <string_view>

#include "fields/FieldId.h"

namespace nimbo {

inline constexpr std::string_view kMarkerSection = "!WARNING";
inline constexpr std::string_view kWarningKey = "WARNING";
inline constexpr std::string_view kWarningText =
    "Please do not try to modify this file. It should be managed with Brisko configurator program.";
inline constexpr std::string_view kApplicationKey = "Application";
inline constexpr std::string_view kApplicationName = "Nimbo Configurator";
inline constexpr std::string_view kVersionKey = "Version";
// What the reader takes for an absent "Application" or "Version".
inline constexpr std::string_view kUnknownMarker = "unknown";

// How a value stands in the file: a field's text as it is; an edit field's text as a
// decimal number; a choice list's item index (-1 for none); a check box as "1" or "0".
enum class ValueForm { Text, Integer, Index, Flag };

struct FileKey {
    std::string_view section;
    std::string_view key;
    FieldId field;
    ValueForm form;
    std::string_view defaultText;  // Text keys
    int defaultNumber;             // Integer, Index and Flag keys (Flag: 1 ticked, 0 clear)
};

inline constexpr std::size_t kConfigFileKeyCount = 76;

extern const std::array<FileKey, kConfigFileKeyCount> ConfigFileLayout;

}  // namespace nimbo
