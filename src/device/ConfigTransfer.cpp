#include "device/ConfigTransfer.h"

#include <cstdio>

#include "device/PageLog.h"
#include "device/ReportProtocol.h"

namespace nimbo {

namespace {

constexpr int kPages = static_cast<int>(ConfigImage::kPageCount);

}  // namespace

bool WriteConfigPages(const ConfigImage& image, DeviceLink& link, OperationLog& log) {
    log.BeginProgress(kPages);
    for (std::size_t n = 0; n < ConfigImage::kPageCount; ++n) {
        if (!WriteConfigPage(link, static_cast<std::uint16_t>(n), image.Page(n))) {
            log.AddLogLine(PageLine(kPageWriteErrorText, n + 1, ConfigImage::kPageCount));
            return false;
        }
        log.AddLogLine(PageLine(kPageWrittenText, n + 1, ConfigImage::kPageCount));
        log.StepProgress();
    }
    log.AddLogLine(kEepromWriteSuccessLine);
    log.ResetProgress();
    return true;
}

bool ReadConfigPages(ConfigImage& image, DeviceLink& link, OperationLog& log, const std::function<bool()>& stop) {
    log.BeginProgress(kPages);
    for (std::size_t n = 0; n < ConfigImage::kPageCount; ++n) {
        if (stop && stop()) {
            log.ResetProgress();
            return false;
        }
        if (!ReadConfigPage(link, static_cast<std::uint16_t>(n), image.Page(n))) {
            log.AddLogLine(PageLine(kPageReadErrorText, n + 1, ConfigImage::kPageCount));
            return false;
        }
        log.AddLogLine(PageLine(kPageReadText, n + 1, ConfigImage::kPageCount));
        log.StepProgress();
    }
    log.ResetProgress();
    return true;
}

std::string FirmwareVersionText(std::uint32_t timesHundred) {
    char text[64];
    std::snprintf(text, sizeof text, "Firmware version: %.2f", timesHundred * 0.01);
    return text;
}

bool ShowFirmwareVersion(DeviceLink& link, Dialogs& dialogs) {
    const auto version = QueryFirmwareVersion(link);
    if (!version) return false;
    dialogs.Message(FirmwareVersionText(*version));
    return true;
}

}  // namespace nimbo
