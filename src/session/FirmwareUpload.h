// "Upload firmware": the file choice, its checks and the page loop over the device link.
#pragma once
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

// Lets the user pick the file (starting in the firmware folder), checks it, loads it into
// `buffer` and sends its pages on the open link, logging each. True when every page was
// acknowledged; false on a cancel, a refused file or a failed page.
bool UploadFirmwareFile(DeviceLink& link, OperationLog& log, Dialogs& dialogs, FirmwareBuffer& buffer);

// Finds the device (nothing is shown when it is absent), uploads, and closes the device
// on every path.
bool UploadFirmwareSequence(DeviceContext& context, FirmwareBuffer& buffer);

}  // namespace nimbo
