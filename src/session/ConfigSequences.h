// Read config and Write config, whole: what the two buttons run, over the seams, so the
// window, the command-line tool and the tests run the same sequence.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "device/DeviceLink.h"
#include "device/HidBackend.h"

#include "fields/FieldSet.h"
#include "image/ConfigImage.h"
#include "seams/Clock.h"
#include "seams/Dialogs.h"
#include "seams/OperationLog.h"

namespace nimbo {

// Asked on the open link after the device was found and before the first page is
// written: false ends the operation with nothing written (it has logged why).
using BeforeWrite = std::function<bool(DeviceLink&)>;

// What Read config did; true when it did all of it.
struct ReadConfigResult {
    bool unpacked = false;      // every page arrived and went into the fields
    bool versionShown = false;  // the firmware version question after it was answered
    // Why the device did not answer that question; empty when it did, or when it was not
    // found again for it.
    std::string versionFailure;
    operator bool() const { return unpacked && versionShown; }  // NOLINT: a plain outcome
};

// Clears `readImage`, reads the device's 64 pages into it and, when all arrived, unpacks
// it into `fields` and logs the result; then opens the device again and shows its
// firmware version. A read that stopped at a failed page leaves the fields as they were
// and logs the checksum error line. The device is closed on every path.
ReadConfigResult ReadConfigSequence(DeviceContext& context, ConfigImage& readImage, FieldSet& fields);

// Refills the clock fields when Uploadpctime is ticked, validates and packs the field set
// into `writeImage` and sends its 64 pages. True when every page was written. A field
// whose check failed is stored in `invalidField` when given; a field text that is no
// number throws FieldConversionError. Either way the device is not searched.
// `beforeWrite`, when given, runs between the search and the first page.
bool WriteConfigSequence(DeviceContext& context, ConfigImage& writeImage, FieldSet& fields, const Clock& clock,
                         std::optional<FieldId>* invalidField = nullptr, const BeforeWrite& beforeWrite = {});

}  // namespace nimbo
