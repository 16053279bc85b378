#include "device/ReportProtocol.h"

#include <algorithm>

#include "seams/Bytes.h"

namespace nimbo {

namespace {

const int kWholeReport = static_cast<int>(kHidReportSize);
// Far more than any HID driver queues for a reader (64 on Linux, 512 at most on Windows).
const int kMaxWaitingReports = 1024;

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

// Replies are matched to requests by their order alone, so a report that already waits
// when a request goes out (a reply sent twice, one that came after its exchange gave up,
// one the device sent unasked) would answer it and shift every later one. Such reports
// are taken without waiting and dropped. False when the reports do not stop coming, so
// that no reply could be told from them.
bool DrainWaitingReports(DeviceLink& link) {
    if (!link.readHandle) return true;
    HidReport stale{};
    for (int i = 0; i < kMaxWaitingReports; ++i) {
        if (link.readHandle->Read(stale, std::chrono::milliseconds(0)) <= 0) return true;
    }
    return false;
}

// Sends the request and takes the reply; true when a whole reply came back in time
// echoing the request's command.
bool Exchange(DeviceLink& link, const HidReport& request, HidReport& reply) {
    if (!DrainWaitingReports(link)) return false;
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
