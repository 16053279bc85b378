#include "session/DeviceOptions.h"

#include <stdexcept>

#include "emulation/FailureSwitch.h"
#include "emulation/FileBackedNimbo.h"
#include "platform/CommandLine.h"
#include "platform/RegularFile.h"

namespace nimbo {

bool TakeDeviceOption(std::span<const std::string> args, std::size_t& i, DeviceOptions& options) {
    try {
        if (auto file = OptionValue(args, i, "--emulator")) {
            if (file->empty()) throw UsageError("--emulator needs a file");
            if (*file == kStandardInput) {
                throw UsageError("--emulator needs a file: standard input (-) cannot keep the emulated device's memory");
            }
            options.emulators.push_back({*file, {}});
        } else if (auto fail = OptionValue(args, i, "--emulator-fail")) {
            // A switch belongs to the emulated device named before it.
            if (options.emulators.empty()) throw UsageError("--emulator-fail needs --emulator before it");
            options.emulators.back().failures.push_back(ParseFailureSwitch(*fail));
        } else if (auto serial = OptionValue(args, i, "--emulator-serial")) {
            if (options.emulators.empty()) throw UsageError("--emulator-serial needs --emulator before it");
            options.emulators.back().serial = *serial;
        } else if (auto latency = OptionValue(args, i, "--emulator-latency")) {
            options.emulatorLatency = ParseEmulatorLatency(*latency);
        } else if (auto device = OptionValue(args, i, "--device")) {
            if (options.devicePath) throw UsageError("--device given twice");
            if (device->empty()) throw UsageError("--device needs a path");
            options.devicePath = *device;
        } else if (auto wanted = OptionValue(args, i, "--serial")) {
            if (options.serialNumber) throw UsageError("--serial given twice");
            if (wanted->empty()) throw UsageError("--serial needs a serial number");
            options.serialNumber = *wanted;
        } else {
            return false;
        }
    } catch (const std::invalid_argument& e) {
        throw UsageError(e.what());
    }
    return true;
}

void CheckDeviceOptions(const DeviceOptions& options) {
    if (options.emulatorLatency && options.emulators.empty()) throw UsageError("--emulator-latency needs --emulator");
    if (options.devicePath && options.serialNumber) throw UsageError("--device and --serial both choose the device: give one");
}

std::string EmulatorFirmwareFile(const std::string& file) { return FileBackedNimbo::FirmwareFileOf(file); }

std::string_view DeviceOptionsUsage() {
    return "  --emulator FILE           use an emulated device kept in FILE instead of USB;\n"
           "                            once per device: the first is at emulated:nimbo,\n"
           "                            the next at emulated:nimbo-2 and so on\n"
           "  --emulator-fail OP:N      make the emulated device named before it fail page N\n"
           "                            of OP (read, write or firmware); corrupt:N stores\n"
           "                            page N of a write wrong; no-access refuses this user;\n"
           "                            version:1 fails the firmware version question\n"
           "  --emulator-serial S       the serial number the emulated device named before\n"
           "                            it reports (default none)\n"
           "  --emulator-latency MS     make each report of the emulated devices take MS\n"
           "                            milliseconds (1 is a USB full-speed frame; at most 1000)\n"
           "  --device PATH             use the Nimbo at PATH, as nimbo-cli list prints it;\n"
           "                            without it (or --serial) the first one that can be\n"
           "                            opened\n"
           "  --serial S                use the one Nimbo whose serial number is S, as\n"
           "                            nimbo-cli list prints it\n";
}

}  // namespace nimbo
