// The integer conversion of field texts and the error it raises.
#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace nimbo {

// Raised when a field text is no whole number; what() is the user-facing message.
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(std::string_view text);
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// Leading spaces (0x20 only); then an optional sign and decimal digits, or one of the
// prefixes "$", "x", "X", "0x", "0X" and hexadecimal digits. Nothing may follow the digits.
// Decimal must lie in the signed 32-bit range; hexadecimal must fit 32 bits and is read
// as two's complement.
std::optional<std::int32_t> TryStrToInt(std::string_view text);

// As TryStrToInt, but throws ConversionError: "'<text>' is not a valid integer value".
std::int32_t StrToInt(std::string_view text);

}  // namespace nimbo
