// The text rules packing applies: position syntax, printable characters, upper-casing.
#pragma once
#include <string>
#include <string_view>

namespace nimbo {

// "5221.60N": 2 degree digits, 2 minute digits, '.', 2 decimals, then N or S.
bool IsLatitude(std::string_view text);
// "01653.63E": 3 degree digits, 2 minute digits, '.', 2 decimals, then E or W.
bool IsLongitude(std::string_view text);

// Every byte from 0x20 (space) to 0x7E (tilde).
bool HasOnlyPrintable(std::string_view text);

// a..z become A..Z; every other byte stays as it is, whatever the locale.
std::string UpperCase(std::string_view text);

}  // namespace nimbo
