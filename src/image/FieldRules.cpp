/*
 * Checks and converts field text byte by byte against ASCII ranges, without consulting the locale.
 * Both position checks run through one routine and differ only in the number of degree digits and
 * the accepted hemisphere letters.
 */
#include "image/FieldRules.h"

#include <algorithm>
#include <cstddef>

namespace nimbo {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// degrees, two minute digits, '.', two decimals, one hemisphere letter.
bool IsPosition(std::string_view text, std::size_t degreeDigits, std::string_view hemispheres) {
    // With 2 degree digits the dot sits at index 4 and the text is 8 characters long; with 3 it is
    // index 5 and 9 characters.
    const std::size_t dot = degreeDigits + 2;
    if (text.size() != dot + 4) return false;
    for (std::size_t i = 0; i < dot; ++i) {
        if (!IsDigit(text[i])) return false;
    }
    return text[dot] == '.' && IsDigit(text[dot + 1]) && IsDigit(text[dot + 2]) &&
           hemispheres.find(text[dot + 3]) != std::string_view::npos;
}

}  // namespace

bool IsLatitude(std::string_view text) { return IsPosition(text, 2, "NS"); }

bool IsLongitude(std::string_view text) { return IsPosition(text, 3, "EW"); }

bool HasOnlyPrintable(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b >= 0x20 && b <= 0x7E;
    });
}

std::string UpperCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

}  // namespace nimbo
