// The order in which packing checks and stores the fields, with each field's rule and the
// message shown when the rule fails.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "fields/FieldId.h"

namespace nimbo {

enum class Rule : std::uint8_t {
    None,          // numeric texts must still convert
    NotEmpty,      // at least one character
    Range,         // the integer lies in [low, high]
    RangeOrEmpty,  // as Range, but an empty text is skipped and stores nothing
    Latitude,      // DDMM.mmN / DDMM.mmS
    Longitude,     // DDDMM.mmE / DDDMM.mmW
    Characters,    // every byte 0x20..0x7E
};

struct PackStep {
    FieldId id;
    Rule rule = Rule::None;
    std::string message;  // shown when `rule` fails
    std::int32_t low = 0;
    std::int32_t high = 0;
    // How a text too long for its room is named in "<name> - too long (max N characters).";
    // every text field stored as typed text carries one.
    std::string name;
};

// Every field of the image in packing order: the order of the checks, so the first
// message the user sees is the one of the first bad field in this list.
const std::vector<PackStep>& PackSteps();

}  // namespace nimbo
