// Validation of the field set and its packing into a sealed configuration image.
#pragma once
#include <optional>

#include "fields/FieldFailure.h"
#include "fields/FieldSet.h"
#include "image/ConfigImage.h"
#include "seams/Clock.h"
#include "seams/Dialogs.h"

namespace nimbo {

// What packing came to: true when every field passed, else the first field that failed.
struct PackResult {
    std::optional<FieldFailure> failure;
    explicit operator bool() const { return !failure; }
};

// Clears `image`, checks every field in the fixed order and packs it. At the first field
// that fails, shows its message in the information box and returns that failure. A numeric
// text that does not convert throws FieldConversionError. When every field passed, writes
// "END", the write id (drawn from a generator seeded with clock.CalendarSeconds()) and the
// image checksum, and returns success.
PackResult PackConfigImage(const FieldSet& fields, ConfigImage& image, Dialogs& dialogs, const Clock& clock);

}  // namespace nimbo
