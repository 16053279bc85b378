// The device the commands talk to: the emulated device kept in a file (--emulator FILE),
// or the USB devices through hidapi. Nothing is opened or created before a command asks.
#pragma once
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "device/FailureSwitch.h"
#include "device/FileEmulator.h"
#include "device/HidBackend.h"
#include "seams/Clock.h"

namespace nimbo::cli {

class DeviceChoice {
public:
    // `latency`: how long each report of the emulated device takes.
    DeviceChoice(std::optional<std::string> emulatorFile, std::optional<FailureSwitch> fail,
                 std::chrono::milliseconds latency, const Clock& clock);
    ~DeviceChoice();
    DeviceChoice(const DeviceChoice&) = delete;
    DeviceChoice& operator=(const DeviceChoice&) = delete;

    // Throws EmulatorFileError for an emulator file that cannot serve, std::runtime_error
    // when hidapi cannot start.
    HidBackend& Backend();

    // The emulator keeps its memory in its file when the device is closed; a save that
    // failed there is handed out once here.
    std::optional<std::string> TakeSaveError();

private:
    std::optional<std::string> emulatorFile_;
    std::optional<FailureSwitch> fail_;
    std::chrono::milliseconds latency_;
    const Clock& clock_;
    std::unique_ptr<FileEmulator> emulator_;
    std::unique_ptr<HidBackend> hid_;
};

}  // namespace nimbo::cli
