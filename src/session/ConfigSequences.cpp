/*
 * Runs the two device operations from start to end on a shared DeviceContext. Reading opens the
 * device twice, once for the pages and once for the version question, and fills the fields between
 * the two. Writing packs the fields first and searches for the device only once the image is
 * complete, so a failed check costs no device access.
 */
#include "session/ConfigSequences.h"

#include "device/ConfigTransfer.h"
#include "image/Pack.h"
#include "image/Unpack.h"

namespace nimbo {

ReadConfigResult ReadConfigSequence(DeviceContext& context, ConfigImage& readImage, FieldSet& fields) {
    readImage.Clear();
    bool pagesRead = false;
    {
        // Closed at the end of this block, so the device is not held open during the unpacking,
        // which is handed the dialogs, and is free for the second search.
        DeviceLinkCloser closer(context.link);
        if (!FindDevice(context.link, context.backend, context.log)) return {};
        pagesRead = ReadConfigPages(readImage, context.link, context.log);
    }
    // A half-read image would replace the user's settings with zeros, so only a whole
    // image is unpacked.
    const bool unpacked = pagesRead && UnpackConfigImage(readImage, fields, context.dialogs);
    context.log.AddLogLine(unpacked ? kEepromReadSuccessLine : kEepromChecksumErrorLine);

    DeviceLinkCloser closer(context.link);
    if (!FindDevice(context.link, context.backend, context.log)) return {unpacked, false, {}};
    const auto version = ShowFirmwareVersion(context.link, context.dialogs);
    return {unpacked, static_cast<bool>(version), version ? std::string() : version.Failure().text};
}

bool WriteConfigSequence(DeviceContext& context, ConfigImage& writeImage, FieldSet& fields, const Clock& clock,
                         std::optional<FieldId>* invalidField, const BeforeWrite& beforeWrite) {
    if (fields.Checked(FieldId::Uploadpctime)) FillClockFields(fields, clock);
    if (const PackResult packed = PackConfigImage(fields, writeImage, context.dialogs, clock); !packed) {
        if (invalidField != nullptr) *invalidField = packed.failure->field;
        return false;
    }
    DeviceLinkCloser closer(context.link);
    if (!FindDevice(context.link, context.backend, context.log)) return false;
    // Returning here still closes the link, as `closer` is already in place.
    if (beforeWrite && !beforeWrite(context.link)) return false;
    return WriteConfigPages(writeImage, context.link, context.log);
}

}  // namespace nimbo
