// The device options that both programs take, parsed in one place: which device the
// operations talk to (--emulator FILE with its --emulator-fail and --emulator-serial,
// --emulator-latency, --device PATH, --serial S, --emulator-replay TRACE) and the trace of
// what is exchanged with it (--trace FILE).
#pragma once
#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "emulation/EmulatorBus.h"

namespace nimbo {

struct DeviceOptions {
    // "--emulator FILE", once or more: emulated devices whose memories are kept in the files,
    // instead of the USB devices, in the order given; each with the "--emulator-fail OP:N"
    // and "--emulator-serial S" given after it.
    std::vector<EmulatedNimbo> emulators;
    // "--emulator-latency MS": each report of the emulated devices takes MS milliseconds.
    std::optional<std::chrono::milliseconds> emulatorLatency;
    // "--device PATH": exactly the interface at PATH; without it the first Nimbo this user
    // may open.
    std::optional<std::string> devicePath;
    // "--serial S": the one Nimbo whose serial number is S (which stays when the device is
    // plugged in elsewhere, unlike its path). Not together with devicePath.
    std::optional<std::string> serialNumber;
    // "--trace FILE": every report exchanged with the device is recorded in FILE.
    std::optional<std::string> trace;
    // "--emulator-replay TRACE": a device that answers as the trace TRACE holds, instead of
    // the USB devices; the program runs with the trace's clock.
    std::optional<std::string> replay;
};

// Takes args[i] (and its value) into `options` when it is a device option, as "--name VALUE"
// or "--name=VALUE", and advances `i` past what it took; false for any other argument.
// Throws UsageError for a value the option cannot use.
bool TakeDeviceOption(std::span<const std::string> args, std::size_t& i, DeviceOptions& options);

// What only the whole command line shows; throws UsageError.
void CheckDeviceOptions(const DeviceOptions& options);

// FILE.fw beside an emulator's FILE, where the firmware it received is kept.
std::string EmulatorFirmwareFile(const std::string& file);

// The usage lines of the device options, as both programs print them.
std::string_view DeviceOptionsUsage();

}  // namespace nimbo
