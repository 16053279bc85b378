// The device the commands talk to: the emulated devices kept in files (--emulator FILE,
// once or more), or the USB devices through hidapi; and which of them (--device PATH).
// Nothing is opened or created before a command asks.
#pragma once
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/DeviceLink.h"
#include "emulation/EmulatorBus.h"
#include "device/HidBackend.h"
#include "seams/Clock.h"

namespace nimbo::cli {

class DeviceChoice {
public:
    // `latency`: how long each report of the emulated devices takes.
    DeviceChoice(std::vector<EmulatedNimbo> emulators, std::chrono::milliseconds latency,
                 std::optional<std::string> devicePath, const Clock& clock);
    ~DeviceChoice();
    DeviceChoice(const DeviceChoice&) = delete;
    DeviceChoice& operator=(const DeviceChoice&) = delete;

    // Throws EmulatorFileError for an emulator file that cannot serve, std::runtime_error
    // when hidapi cannot start.
    HidBackend& Backend();

    // --device PATH, if given.
    const std::optional<std::string>& DevicePath() const { return devicePath_; }

    // Points a link at the chosen device; without --device it says which Nimbo it took
    // when several are there.
    void Aim(DeviceLink& link) const {
        link.devicePath = devicePath_;
        link.announceChoice = !devicePath_;
    }

    // The emulators keep their memory in their files when the device is closed; a save
    // that failed there is handed out once here.
    std::optional<UserText> TakeSaveError();

private:
    std::vector<EmulatedNimbo> emulatedNimbos_;
    std::optional<std::string> devicePath_;
    std::chrono::milliseconds latency_;
    const Clock& clock_;
    std::unique_ptr<EmulatorBus> emulators_;
    std::unique_ptr<HidBackend> hid_;
};

}  // namespace nimbo::cli
