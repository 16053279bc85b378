// The device itself, without any transport: takes one 64-byte output report and gives
// the 64-byte input report it answers with (or none). Holds the configuration memory,
// the firmware memory, the firmware version and switches that make given pages fail.
// The in-process emulated backend and the /dev/uhid emulator both wrap it.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "device/ReportLayout.h"

namespace nimbo {

// How a switched page fails. NoReply, WrongEcho and ShortReport leave the request
// undone; BadChecksum and OtherPage only change the reply of a request that was done;
// StoredWrong changes what a done write left in the memory.
enum class PageFault {
    NoReply,      // no input report at all
    WrongEcho,    // byte 1 names another command (0xFC, or 0xFD for a 0xFC request)
    BadChecksum,  // the reply's checksum is one more than the sum of its data
    ShortReport,  // a report shorter than 64 bytes
    OtherPage,    // the reply names the next page index instead of the one asked
    StoredWrong,  // a written page is acknowledged, but stored with every bit inverted
};

struct DeviceReply {
    std::array<std::uint8_t, kDeviceReportSize> bytes{};
    std::size_t size = kDeviceReportSize;  // below 64 only for a ShortReport fault
};

class NimboDeviceLogic {
public:
    static constexpr std::size_t kConfigSize = 2048;
    static constexpr std::size_t kConfigPages = kConfigSize / kPageBytes;
    static constexpr std::size_t kFirmwarePages = 1696;
    static constexpr std::uint32_t kDefaultFirmwareVersion = 109;
    static constexpr std::size_t kShortReportSize = 16;

    // Answers one output report (the 64 bytes after the report ID). A request the device
    // cannot carry out (unknown command, page out of range, a page whose checksum does
    // not match its data) gets a refusal: a report whose command byte is 0.
    std::optional<DeviceReply> Answer(std::span<const std::uint8_t, kDeviceReportSize> request);

    std::span<std::uint8_t, kConfigSize> ConfigMemory() { return config_; }
    std::span<const std::uint8_t, kConfigSize> ConfigMemory() const { return config_; }

    // The firmware pages received since the last page 0 (which starts a new upload):
    // highest page received + 1 pages of 32 bytes, pages never received left zero.
    const std::vector<std::uint8_t>& FirmwareMemory() const { return firmware_; }

    std::uint32_t FirmwareVersion() const { return version_; }
    void SetFirmwareVersion(std::uint32_t timesHundred) { version_ = timesHundred; }

    // Makes every request of `command` for the 0-based page `pageIndex` fail this way;
    // for CMD_FIRMWARE_VERSION the page is ignored.
    void FailPage(std::uint8_t command, std::uint16_t pageIndex, PageFault fault);
    void ClearFaults() { faults_.clear(); }

    // How many requests of a command arrived, and how many pages were stored.
    std::size_t Requests(std::uint8_t command) const;
    std::size_t ConfigPagesStored() const { return configPagesStored_; }
    std::size_t FirmwarePagesStored() const { return firmwarePagesStored_; }
    const std::array<std::uint8_t, kDeviceReportSize>& LastRequest() const { return lastRequest_; }

private:
    std::optional<PageFault> FaultFor(std::uint8_t command, std::uint16_t pageIndex) const;
    bool CarryOut(const HidReport& request, HidReport& reply);

    std::array<std::uint8_t, kConfigSize> config_{};
    std::vector<std::uint8_t> firmware_;
    std::uint32_t version_ = kDefaultFirmwareVersion;
    std::map<std::pair<std::uint8_t, std::uint16_t>, PageFault> faults_;
    std::map<std::uint8_t, std::size_t> requests_;
    std::size_t configPagesStored_ = 0;
    std::size_t firmwarePagesStored_ = 0;
    std::array<std::uint8_t, kDeviceReportSize> lastRequest_{};
};

}  // namespace nimbo
