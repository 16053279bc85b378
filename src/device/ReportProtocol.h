// The four exchanges with the device: one request, one reply, and the rules by which the
// reply is accepted. None of them logs, shows anything or retries.
#pragma once
#include <cstdint>
#include <optional>
#include <span>

#include "device/DeviceLink.h"
#include "device/ReportLayout.h"

namespace nimbo {

// True when the device echoed the command.
bool WriteConfigPage(DeviceLink& link, std::uint16_t pageIndex, std::span<const std::uint8_t, kPageBytes> page);

// True when the page arrived with the right echo and checksum; only then is
// `destination` written.
bool ReadConfigPage(DeviceLink& link, std::uint16_t pageIndex, std::span<std::uint8_t, kPageBytes> destination);

// True when the device echoed the command.
bool WriteFirmwarePage(DeviceLink& link, std::uint16_t pageIndex, std::span<const std::uint8_t, kPageBytes> page);

// The version times 100, or nothing when the exchange failed.
std::optional<std::uint32_t> QueryFirmwareVersion(DeviceLink& link);

}  // namespace nimbo
