/*
 * Turns the device arguments of a command line into a DeviceOptions, in two stages.
 * TakeDeviceOption is offered one position at a time and fills in one field; CheckDeviceOptions
 * then rejects the combinations that no single argument can show. Order counts in the first stage,
 * because a failure switch or a serial number goes to the emulator entry added last. The usage
 * text is kept beside the parser by hand, so a change to an option has to be made in both.
 */
#include "session/DeviceOptions.h"

#include <stdexcept>

#include "emulation/FailureSwitch.h"
#include "emulation/FileBackedNimbo.h"
#include "platform/FileIdentity.h"
#include "platform/CommandLine.h"
#include "platform/RegularFile.h"

namespace nimbo {

// Tries the option names one after the other; the first that yields a value ends the chain. An
// argument that matches none leaves `options` as it was, so the caller can go on to try options of
// its own.
bool TakeDeviceOption(std::span<const std::string> args, std::size_t& i, DeviceOptions& options) {
    try {
        if (auto file = OptionValue(args, i, "--emulator")) {
            if (file->empty()) throw UsageError("--emulator needs a file");
            if (*file == kStandardInput) {
                throw UsageError("--emulator needs a file: standard input (-) cannot keep the emulated device's memory");
            }
            // Each --emulator starts a new entry, and the switches that follow apply to it until
            // the next one. With "--emulator a --emulator b --emulator-fail read:3", a has no
            // failure and b has one.
            options.emulators.push_back({*file, {}});
        } else if (auto fail = OptionValue(args, i, "--emulator-fail")) {
            // A switch belongs to the emulated device named before it.
            if (options.emulators.empty()) throw UsageError("--emulator-fail needs --emulator before it");
            // Failures add up: a second switch for the same device joins the first instead of
            // replacing it.
            options.emulators.back().failures.push_back(ParseFailureSwitch(*fail));
        } else if (auto serial = OptionValue(args, i, "--emulator-serial")) {
            if (options.emulators.empty()) throw UsageError("--emulator-serial needs --emulator before it");
            // Unlike a failure, a serial number is a single value: given again for the same
            // device, the later one stays.
            options.emulators.back().serial = *serial;
        } else if (auto latency = OptionValue(args, i, "--emulator-latency")) {
            // A repeated latency is not refused, so the last one counts.
            options.emulatorLatency = ParseEmulatorLatency(*latency);
        } else if (auto trace = OptionValue(args, i, "--trace")) {
            // A single choice given twice is an error, not an override. The same goes for
            // --emulator-replay, --device and --serial below.
            if (options.trace) throw UsageError("--trace given twice");
            if (trace->empty()) throw UsageError("--trace needs a file");
            options.trace = *trace;
        } else if (auto replay = OptionValue(args, i, "--emulator-replay")) {
            if (options.replay) throw UsageError("--emulator-replay given twice");
            if (replay->empty()) throw UsageError("--emulator-replay needs a trace");
            options.replay = *replay;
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
        // A std::invalid_argument raised while a value is parsed leaves as a UsageError with the
        // same message, so callers have one type to catch for a bad value.
        throw UsageError(e.what());
    }
    return true;
}

// Call it after the last argument has been taken. These options may come in any order, so a check
// made while parsing would refuse a line whose other half is still to come, such as a latency
// given before its --emulator.
void CheckDeviceOptions(const DeviceOptions& options) {
    if (options.devicePath && options.serialNumber) throw UsageError("--device and --serial both choose the device: give one");
    if (options.replay && !options.emulators.empty()) {
        throw UsageError("--emulator-replay and --emulator cannot be used together");
    }
    // Tests whether a latency was given, not how long it is: "--emulator-latency 0" alone is
    // refused too.
    if (options.emulatorLatency && options.emulators.empty() && !options.replay) {
        throw UsageError("--emulator-latency needs --emulator or --emulator-replay");
    }
    if (options.trace) {
        // The trace is created at start: it must not be a file the device is kept in.
        std::vector<std::string> kept;
        // The replayed trace counts as a device file: recording into it would write over the very
        // answers being replayed.
        if (options.replay) kept.push_back(*options.replay);
        for (const EmulatedNimbo& emulator : options.emulators) {
            kept.push_back(emulator.file);
            // The user never typed this name, so it is easily overlooked: with "--emulator
            // dev.bin", both dev.bin and dev.bin.fw are ruled out as the trace.
            kept.push_back(EmulatorFirmwareFile(emulator.file));
        }
        for (const std::string& file : kept) {
            // Equal spellings are settled by the text alone; SameFile is asked only about names
            // that differ, which may still lead to one file.
            if (file == *options.trace || SameFile(*options.trace, file)) throw UsageError("--trace " + *options.trace + " is the device's file " + file);
        }
    }
}

// The naming rule stays in FileBackedNimbo, so that the check above looks at the same file the
// emulator uses.
std::string EmulatorFirmwareFile(const std::string& file) { return FileBackedNimbo::FirmwareFileOf(file); }

// The view is of a string literal and stays valid for the whole run. Descriptions start after 28
// characters, and each line ends with its own newline.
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
           "                            nimbo-cli list prints it\n"
           "  --trace FILE              record every report exchanged with the device in\n"
           "                            FILE, which only you may read: it holds passwords\n"
           "  --emulator-replay TRACE   use a device that answers as the trace TRACE holds,\n"
           "                            in its timing (with --emulator-latency 0 at once)\n";
}

}  // namespace nimbo
