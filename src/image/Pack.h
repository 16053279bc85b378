// Validation of the field set and its packing into a sealed configuration image.
#pragma once
#include "fields/FieldSet.h"
#include "image/ConfigImage.h"
#include "seams/Clock.h"
#include "seams/Dialogs.h"

namespace nimbo {

// Clears `image`, checks every field in the fixed order and packs it. At the first field
// that fails, shows its message in the information box and returns false. A numeric text
// that does not convert throws ConversionError. When every field passed, writes "END",
// the write id (drawn from a generator seeded with clock.CalendarSeconds()) and the image
// checksum, and returns true.
bool PackConfigImage(const FieldSet& fields, ConfigImage& image, Dialogs& dialogs, const Clock& clock);

}  // namespace nimbo
