// Failures about one field: what the user is told, exactly, and which field it is about,
// so that a shell can do more than show the text (show the field, name its file key).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "fields/FieldId.h"
#include "seams/ConversionError.h"

namespace nimbo {

// A field's check failed: the message shown for it and the field.
struct FieldFailure {
    FieldId field;
    std::string message;
};

// A field text that is no whole number: ConversionError, with the field it came from.
class FieldConversionError : public ConversionError {
public:
    FieldConversionError(FieldId field, std::string_view text) : ConversionError(text), field_(field) {}
    FieldId field() const { return field_; }

private:
    FieldId field_;
};

// StrToInt of the text of field `id`; throws FieldConversionError naming the field.
inline std::int32_t FieldToInt(FieldId id, std::string_view text) {
    if (auto value = TryStrToInt(text)) return *value;
    throw FieldConversionError(id, text);
}

}  // namespace nimbo
