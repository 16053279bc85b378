// The four exchanges with the device: one request, one reply, and the rules by which the
// reply is accepted. None of them logs, shows anything or retries. Before each request
// every input report already waiting on the read handle is read without waiting and
// dropped, so only a report that comes after the request can be its reply.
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
