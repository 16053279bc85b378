// "Upload firmware": the file choice, its checks and the page loop over the device link.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "session/ConfigSequences.h"
#include "device/DeviceLink.h"
#include "firmware/FirmwareFile.h"
#include "seams/Dialogs.h"
#include "seams/OperationLog.h"

namespace nimbo {

inline constexpr std::string_view kFileOpenErrorText = "File open error.";
inline constexpr std::string_view kFileOpenErrorCaption = "File open error";
inline constexpr std::string_view kFirmwareFileErrorText = "Firmware file error.";
inline constexpr std::string_view kFirmwareFileErrorCaption = "File to long.";
// An empty file has no pages; "sent" at once, it would look like a successful upgrade.
inline constexpr std::string_view kFirmwareEmptyText = "Firmware file is empty.";
inline constexpr std::string_view kFirmwareEmptyCaption = "Firmware file is empty";
inline constexpr std::string_view kFirmwareSuccessLine = "Firmware upgrade success";
// Files that are known to be something else: sent as firmware, they would be written over
// the device's program.
inline constexpr std::string_view kConfigFileNotFirmwareText = "This is a Nimbo configuration file, not firmware.";
inline constexpr std::string_view kConfigImageNotFirmwareText = "This is a Nimbo configuration image, not firmware.";
inline constexpr std::string_view kNotFirmwareCaption = "Not firmware";

// How an upload treats a file that is known to be no firmware (a configuration file or
// image): refused with its message box and then `refusal` logged when that is not empty,
// or, with `force`, sent all the same.
struct NotFirmwarePolicy {
    bool force = false;
    std::string_view refusal;
};

// Lets the user pick the file (starting in the firmware folder), checks it, loads it into
// `buffer` and sends its pages on the open link, logging each. True when every page was
// acknowledged; false on a cancel, a refused file or a failed page. `beforeWrite`, when
// given, runs after the file's checks and before the first page.
bool UploadFirmwareFile(DeviceLink& link, OperationLog& log, Dialogs& dialogs, FirmwareBuffer& buffer,
                        const NotFirmwarePolicy& policy = {}, const BeforeWrite& beforeWrite = {});

// Finds the device (nothing is shown when it is absent), uploads, and closes the device
// on every path.
bool UploadFirmwareSequence(DeviceContext& context, FirmwareBuffer& buffer, const NotFirmwarePolicy& policy = {},
                            const BeforeWrite& beforeWrite = {});

// The message for a file that is known to be no firmware; nullopt for any other.
std::optional<std::string_view> NotFirmware(std::span<const std::uint8_t> bytes);

}  // namespace nimbo
