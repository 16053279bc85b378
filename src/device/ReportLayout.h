// What the device looks like on USB: its vendor and product ID, the commands of its
// reports, where each value sits in a report, and the page checksum.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace nimbo {

inline constexpr std::uint16_t kNimboVendorId = 0x0483;
inline constexpr std::uint16_t kNimboProductId = 0xA049;

// The device's reports are 64 bytes; on the host side a report ID byte goes in front.
inline constexpr std::size_t kDeviceReportSize = 64;
inline constexpr std::size_t kHidReportSize = kDeviceReportSize + 1;
using HidReport = std::array<std::uint8_t, kHidReportSize>;

inline constexpr std::uint8_t CMD_FIRMWARE_VERSION = 0xFB;
inline constexpr std::uint8_t CMD_READ_CONFIG_PAGE = 0xFC;
inline constexpr std::uint8_t CMD_WRITE_CONFIG_PAGE = 0xFD;
inline constexpr std::uint8_t CMD_WRITE_FIRMWARE_PAGE = 0xFE;

inline constexpr std::size_t kPageBytes = 32;

// Offsets within a HidReport; byte 0 is the report ID, 0 in every request.
namespace report {
inline constexpr std::size_t kCommand = 1;
inline constexpr std::size_t kPageIndex = 2;        // uint16
inline constexpr std::size_t kPageData = 4;         // 32 bytes
inline constexpr std::size_t kPageChecksum = 36;    // uint16, sum of the 32 data bytes
inline constexpr std::size_t kFirmwareVersion = 2;  // uint32, the version times 100
}  // namespace report

// The sum of the 32 page bytes taken as unsigned values; at most 32 * 255 = 8160.
constexpr std::uint16_t PageChecksum(std::span<const std::uint8_t, kPageBytes> page) {
    unsigned sum = 0;
    for (std::uint8_t b : page) sum += b;
    return static_cast<std::uint16_t>(sum);
}

}  // namespace nimbo
