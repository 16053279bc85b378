/*
 * Takes a firmware file the user picks and sends it to the device page by page.
 * UploadFirmwareSequence finds and closes the device around UploadFirmwareFile, which loads the
 * file into the caller's buffer, rejects known other kinds, runs the caller's hook and only then
 * starts the page loop.
 */
#include "session/FirmwareUpload.h"

#include <algorithm>
#include <span>
#include <string>

#include "configfile/ConfigFileLayout.h"
#include "configfile/ProfileFile.h"
#include "device/PageLoop.h"
#include "image/ConfigImage.h"
#include "image/ImageLayout.h"
#include "platform/Paths.h"

namespace nimbo {

namespace {

// Page n is the kPageBytes bytes from n * kPageBytes on. Whole pages are sent, so after an image
// that ends inside its last page the rest is whatever the buffer holds there. The page count must
// fit the buffer, which is not checked here, and page numbers must fit 16 bits.
bool SendPages(const FirmwareBuffer& buffer, std::size_t pageCount, DeviceLink& link, OperationLog& log) {
    return RunPageLoop(
        pageCount,
        [&](std::size_t n) {
            const std::span<const std::uint8_t, kPageBytes> page(buffer.data() + n * kPageBytes, kPageBytes);
            return WriteFirmwarePage(link, static_cast<std::uint16_t>(n), page);
        },
        {kPageWrittenText, kPageWriteErrorText, kFirmwareSuccessLine}, log);
}

}  // namespace

// Recognises two kinds of file; nullopt means neither, not that the bytes are firmware. The size
// comparison has to stay first, since it guarantees that the offsets read after it exist.
std::optional<std::string_view> NotFirmware(std::span<const std::uint8_t> bytes) {
    // A configuration image starts with its checksum and version text and holds its end
    // marker at a fixed place.
    if (bytes.size() == ConfigImage::kSize && bytes[kVersionOffset] == 'v' &&
        std::equal(kEndMarker.begin(), kEndMarker.end(), bytes.begin() + kEndMarkerOffset)) {
        return kConfigImageNotFirmwareText;
    }
    const ProfileFile file = ProfileFile::Parse(std::string(bytes.begin(), bytes.end()));
    if (file.Value(kMarkerSection, kApplicationKey) == kApplicationName) return kConfigFileNotFirmwareText;
    return std::nullopt;
}

bool UploadFirmwareFile(DeviceLink& link, OperationLog& log, Dialogs& dialogs, FirmwareBuffer& buffer,
                        const NotFirmwarePolicy& policy, const BeforeWrite& beforeWrite) {
    FileDialogOptions options;
    options.initialDir = FirmwareFolder();
    options.dialog = "uploadFirmware";
    options.title = std::string(kFirmwareDialogTitle);
    const auto path = dialogs.OpenFile(options);
    if (!path) return false;

    std::string why;
    const auto loaded = LoadFirmwareFile(*path, buffer, &why);
    if (const auto* error = std::get_if<FirmwareFileError>(&loaded)) {
        switch (*error) {
        case FirmwareFileError::TooLong:
            dialogs.MessageBox(UserText(kFirmwareFileErrorText).Because(why), kFirmwareFileErrorCaption);
            break;
        case FirmwareFileError::Empty: dialogs.MessageBox(kFirmwareEmptyText, kFirmwareEmptyCaption); break;
        case FirmwareFileError::CannotOpen:
            dialogs.MessageBox(UserText(kFileOpenErrorText).Because(why), kFileOpenErrorCaption);
            break;
        }
        return false;
    }
    const FirmwareImage& image = std::get<FirmwareImage>(loaded);
    // The span ends at image.size, because bytes of the buffer beyond the file would spoil the
    // exact size test in NotFirmware. With `force` the answer is ignored.
    if (const auto what = NotFirmware(std::span<const std::uint8_t>(buffer.data(), image.size)); what && !policy.force) {
        dialogs.MessageBox(*what, kNotFirmwareCaption);
        if (!policy.refusal.empty()) log.AddLogLine(policy.refusal);
        return false;
    }
    // The last point at which the upload can stop with no page sent; a hook that returns false
    // gets no message from here.
    if (beforeWrite && !beforeWrite(link)) return false;
    return SendPages(buffer, image.pageCount, link, log);
}

bool UploadFirmwareSequence(DeviceContext& context, FirmwareBuffer& buffer, const NotFirmwarePolicy& policy,
                            const BeforeWrite& beforeWrite) {
    // Made before the search, so that its destructor also runs when the search fails or something
    // throws.
    DeviceLinkCloser closer(context.link);
    if (!FindDevice(context.link, context.backend, context.log)) return false;
    return UploadFirmwareFile(context.link, context.log, context.dialogs, buffer, policy, beforeWrite);
}

}  // namespace nimbo
