// Moving the 2048-byte configuration image page by page, and the firmware version
// message that ends a Read config.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "device/DeviceLink.h"
#include "device/ReportProtocol.h"
#include "image/ConfigImage.h"
#include "seams/Dialogs.h"
#include "seams/OperationLog.h"

namespace nimbo {

inline constexpr std::string_view kEepromWriteSuccessLine = "Eeprom write success";
inline constexpr std::string_view kEepromReadSuccessLine = "Eeprom read success.";
inline constexpr std::string_view kEepromChecksumErrorLine = "Eeprom checksum error. Please reload configuration.";

// After a write that failed past its first page.
inline constexpr std::string_view kMixedConfigurationLine =
    "The device now holds a mix of both configurations: write it again.";

// Sends the 64 pages, logging each and stepping the progress bar; stops at the first
// failed page with its error line and the reason beneath, and says so when pages before it
// were taken. True when every page went through.
bool WriteConfigPages(const ConfigImage& image, DeviceLink& link, OperationLog& log);

// Reads the 64 pages into `image` the same way; pages after a failed one keep what
// they held. True when every page arrived intact. `stop`, when given, is asked before
// each page; once it says yes, no page is asked for any more and the result is false.
bool ReadConfigPages(ConfigImage& image, DeviceLink& link, OperationLog& log,
                     const std::function<bool()>& stop = {});

// "Firmware version: 1.09" for 109.
std::string FirmwareVersionText(std::uint32_t timesHundred);

// Asks the version and shows it in the plain message dialog; gives the version shown, or
// why the device did not report it. A failed exchange shows and logs nothing.
ExchangeResult<std::uint32_t> ShowFirmwareVersion(DeviceLink& link, Dialogs& dialogs);

}  // namespace nimbo
