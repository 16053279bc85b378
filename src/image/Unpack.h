// The version check of an image read from the device and its unpacking into the field set.
#pragma once
#include "fields/FieldSet.h"
#include "image/ConfigImage.h"
#include "seams/Dialogs.h"

namespace nimbo {

// Checks that the image carries CONFIG_VERSION; if not, shows the three-line version
// message in the information box and returns false with the field set untouched.
// Otherwise copies every field that travels back into `fields` and returns true.
bool UnpackConfigImage(const ConfigImage& image, FieldSet& fields, Dialogs& dialogs);

}  // namespace nimbo
