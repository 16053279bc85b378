// What is connected, in one line, as the window's status line shows it: the Nimbo that the
// buttons would use and how many others are there, none, or one that this user may not open.
#pragma once
#include <string_view>
#include <vector>

#include "device/DeviceLink.h"
#include "device/DeviceWatch.h"
#include "device/HidBackend.h"
#include "seams/UserText.h"

namespace nimbo {

inline constexpr std::string_view kNimboConnectedText = "Nimbo connected: ";
inline constexpr std::string_view kNoNimboConnectedText = "No Nimbo connected.";
inline constexpr std::string_view kNimboRefusedText = "A Nimbo is connected but this user may not open it:";

// `present`: every HID interface, as the device search lists them; `aim`: the link as the
// buttons' search takes a device (its devicePath and serialNumber).
UserText ConnectionStatus(const std::vector<HidInterface>& present, const DeviceLink& aim);

}  // namespace nimbo
