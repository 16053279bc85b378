#include "device/ReportProtocol.h"

#include <algorithm>

#include "seams/Bytes.h"

namespace nimbo {

namespace {

const int kWholeReport = static_cast<int>(kHidReportSize);

HidReport Request(std::uint8_t command) {
    HidReport r{};
    r[report::kCommand] = command;
    return r;
}

HidReport PageRequest(std::uint8_t command, std::uint16_t pageIndex, std::span<const std::uint8_t, kPageBytes> page) {
    HidReport r = Request(command);
    PutU16(r, report::kPageIndex, pageIndex);
    std::copy(page.begin(), page.end(), r.begin() + report::kPageData);
    PutU16(r, report::kPageChecksum, PageChecksum(page));
    return r;
}

// Sends the request and takes the reply; true when a whole reply came back in time
// echoing the request's command.
bool Exchange(DeviceLink& link, const HidReport& request, HidReport& reply) {
    if (!link.writeHandle || link.writeHandle->Write(request) != kWholeReport) return false;
    if (!link.readHandle || link.readHandle->Read(reply, link.replyTimeout) != kWholeReport) return false;
    return reply[report::kCommand] == request[report::kCommand];
}

std::span<const std::uint8_t, kPageBytes> DataOf(const HidReport& r) {
    return std::span<const std::uint8_t, kPageBytes>(r.data() + report::kPageData, kPageBytes);
}

}  // namespace

bool WriteConfigPage(DeviceLink& link, std::uint16_t pageIndex, std::span<const std::uint8_t, kPageBytes> page) {
    HidReport reply{};
    return Exchange(link, PageRequest(CMD_WRITE_CONFIG_PAGE, pageIndex, page), reply);
}

bool WriteFirmwarePage(DeviceLink& link, std::uint16_t pageIndex, std::span<const std::uint8_t, kPageBytes> page) {
    HidReport reply{};
    return Exchange(link, PageRequest(CMD_WRITE_FIRMWARE_PAGE, pageIndex, page), reply);
}

bool ReadConfigPage(DeviceLink& link, std::uint16_t pageIndex, std::span<std::uint8_t, kPageBytes> destination) {
    HidReport request = Request(CMD_READ_CONFIG_PAGE);
    PutU16(request, report::kPageIndex, pageIndex);
    HidReport reply{};
    if (!Exchange(link, request, reply)) return false;
    const auto data = DataOf(reply);
    if (PageChecksum(data) != GetU16(reply, report::kPageChecksum)) return false;
    std::copy(data.begin(), data.end(), destination.begin());
    return true;
}

std::optional<std::uint32_t> QueryFirmwareVersion(DeviceLink& link) {
    HidReport reply{};
    if (!Exchange(link, Request(CMD_FIRMWARE_VERSION), reply)) return std::nullopt;
    return GetU32(reply, report::kFirmwareVersion);
}

}  // namespace nimbo
