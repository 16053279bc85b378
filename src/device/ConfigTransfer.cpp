#include "device/ConfigTransfer.h"

#include <cstdio>

#include "device/PageLoop.h"

namespace nimbo {

bool WriteConfigPages(const ConfigImage& image, DeviceLink& link, OperationLog& log) {
    std::size_t sent = 0;  // pages the device took before the one that failed
    const bool whole = RunPageLoop(
        ConfigImage::kPageCount,
        [&](std::size_t n) {
            Exchanged written = WriteConfigPage(link, static_cast<std::uint16_t>(n), image.Page(n));
            if (written) sent = n + 1;
            return written;
        },
        {kPageWrittenText, kPageWriteErrorText, kEepromWriteSuccessLine}, log);
    // The device keeps the pages it took: the first ones of the new configuration and the
    // rest of the old one, which no reader can take for either.
    if (!whole && sent > 0) log.AddLogLine(kMixedConfigurationLine);
    return whole;
}

bool ReadConfigPages(ConfigImage& image, DeviceLink& link, OperationLog& log, const std::function<bool()>& stop) {
    return RunPageLoop(
        ConfigImage::kPageCount,
        [&](std::size_t n) { return ReadConfigPage(link, static_cast<std::uint16_t>(n), image.Page(n)); },
        {kPageReadText, kPageReadErrorText, {}}, log, stop);
}

std::string FirmwareVersionText(std::uint32_t timesHundred) {
    char text[64];
    std::snprintf(text, sizeof text, "Firmware version: %.2f", timesHundred * 0.01);
    return text;
}

ExchangeResult<std::uint32_t> ShowFirmwareVersion(DeviceLink& link, Dialogs& dialogs) {
    auto version = QueryFirmwareVersion(link);
    if (version) dialogs.Message(FirmwareVersionText(*version));
    return version;
}

}  // namespace nimbo
