#include "device/ReportProtocol.h"

#include <algorithm>
#include <cstdio>

#include "seams/Bytes.h"

namespace nimbo {

namespace {

const int kWholeReport = static_cast<int>(kHidReportSize);
// Far more than any HID driver queues for a reader (64 on Linux, 512 at most on Windows).
const int kMaxWaitingReports = 1024;

using Kind = ExchangeFailure::Kind;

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

std::string Hex(std::uint8_t byte) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

// "3 s" for 3000 ms, "20 ms" for 20 ms.
std::string TimeoutText(std::chrono::milliseconds timeout) {
    const auto ms = timeout.count();
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

// "TEXT: WHY." with the library's words, or "TEXT; OTHERWISE." without them.
std::string WithLibraryWords(std::string_view text, std::string why, std::string_view otherwise) {
    while (!why.empty() && (why.back() == '.' || static_cast<unsigned char>(why.back()) <= ' ')) why.pop_back();
    return why.empty() ? std::string(text) + "; " + std::string(otherwise) + "."
                       : std::string(text) + ": " + why + ".";
}

// Replies are matched to requests by their order alone, so a report that already waits
// when a request goes out (a reply sent twice, one that came after its exchange gave up,
// one the device sent unasked) would answer it and shift every later one. Such reports
// are taken without waiting and dropped. Fails when the reports do not stop coming, so
// that no reply could be told from them.
Exchanged DrainWaitingReports(DeviceLink& link) {
    if (!link.readHandle) return std::monostate{};
    HidReport stale{};
    for (int i = 0; i < kMaxWaitingReports; ++i) {
        if (link.readHandle->Read(stale, std::chrono::milliseconds(0)) <= 0) return std::monostate{};
    }
    return ExchangeFailure{Kind::Flooded,
                           "The device kept sending reports unasked, so its reply could not be told from them."};
}

// Sends the request and takes the reply; goes through when a whole reply came back in time
// echoing the request's command.
Exchanged Exchange(DeviceLink& link, const HidReport& request, HidReport& reply) {
    if (auto drained = DrainWaitingReports(link); !drained) return drained;
    if (!link.writeHandle) return ExchangeFailure{Kind::WriteNotOpen, "The device could not be opened, so the request was not sent."};
    if (const int sent = link.writeHandle->Write(request); sent != kWholeReport) {
        const std::string why = sent >= 0 ? "only " + std::to_string(sent) + " of " + std::to_string(kWholeReport) +
                                                " bytes went out"
                                          : link.writeHandle->LastError();
        return ExchangeFailure{Kind::NotSent, WithLibraryWords("The request could not be sent to the device", why,
                                                               "it may have been unplugged")};
    }
    if (!link.readHandle) {
        return ExchangeFailure{Kind::ReadNotOpen, "The request was sent, but the device could not be opened to read its reply."};
    }
    const int received = link.readHandle->Read(reply, link.replyTimeout);
    if (received < 0) {
        return ExchangeFailure{Kind::NotReceived, WithLibraryWords("The device's reply could not be read",
                                                                   link.readHandle->LastError(), "it may have been unplugged")};
    }
    if (received == 0) {
        return ExchangeFailure{Kind::NoAnswer, "The device did not answer within " + TimeoutText(link.replyTimeout) + "."};
    }
    if (received != kWholeReport) {
        // The report ID byte in front is the host's, not the device's.
        return ExchangeFailure{Kind::ShortReply, "The device's reply was too short: " + std::to_string(received - 1) +
                                                     " of " + std::to_string(kDeviceReportSize) + " bytes."};
    }
    if (reply[report::kCommand] != request[report::kCommand]) {
        return ExchangeFailure{Kind::OtherCommand, "The device's reply answered another command (" +
                                                       Hex(reply[report::kCommand]) + " instead of " +
                                                       Hex(request[report::kCommand]) + ")."};
    }
    return std::monostate{};
}

std::span<const std::uint8_t, kPageBytes> DataOf(const HidReport& r) {
    return std::span<const std::uint8_t, kPageBytes>(r.data() + report::kPageData, kPageBytes);
}

}  // namespace

Exchanged WriteConfigPage(DeviceLink& link, std::uint16_t pageIndex, std::span<const std::uint8_t, kPageBytes> page) {
    HidReport reply{};
    return Exchange(link, PageRequest(CMD_WRITE_CONFIG_PAGE, pageIndex, page), reply);
}

Exchanged WriteFirmwarePage(DeviceLink& link, std::uint16_t pageIndex, std::span<const std::uint8_t, kPageBytes> page) {
    HidReport reply{};
    return Exchange(link, PageRequest(CMD_WRITE_FIRMWARE_PAGE, pageIndex, page), reply);
}

Exchanged ReadConfigPage(DeviceLink& link, std::uint16_t pageIndex, std::span<std::uint8_t, kPageBytes> destination) {
    HidReport request = Request(CMD_READ_CONFIG_PAGE);
    PutU16(request, report::kPageIndex, pageIndex);
    HidReport reply{};
    if (auto exchanged = Exchange(link, request, reply); !exchanged) return exchanged;
    const auto data = DataOf(reply);
    const std::uint16_t sum = PageChecksum(data);
    const std::uint16_t sent = GetU16(reply, report::kPageChecksum);
    if (sum != sent) {
        return ExchangeFailure{Kind::BadChecksum, "The page's checksum did not match its data: the device sent " +
                                                      std::to_string(sent) + ", the data add up to " +
                                                      std::to_string(sum) + "."};
    }
    std::copy(data.begin(), data.end(), destination.begin());
    return std::monostate{};
}

ExchangeResult<std::uint32_t> QueryFirmwareVersion(DeviceLink& link) {
    HidReport reply{};
    if (auto exchanged = Exchange(link, Request(CMD_FIRMWARE_VERSION), reply); !exchanged) return exchanged.Failure();
    return GetU32(reply, report::kFirmwareVersion);
}

}  // namespace nimbo
