// The device the operations talk to, made from the device options: the emulated devices
// kept in files, or the USB devices through hidapi. Nothing is opened or created before
// the first operation asks.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "device/DeviceLink.h"
#include "device/HidBackend.h"
#include "seams/Clock.h"
#include "seams/UserText.h"
#include "session/DeviceOptions.h"

namespace nimbo {

class EmulatorBus;

class DeviceAccess {
public:
    DeviceAccess(DeviceOptions options, const Clock& clock);
    ~DeviceAccess();
    DeviceAccess(const DeviceAccess&) = delete;
    DeviceAccess& operator=(const DeviceAccess&) = delete;

    // Throws EmulatorFileError for an emulator file that cannot serve, std::runtime_error
    // when hidapi cannot start.
    HidBackend& Backend();

    const DeviceOptions& Options() const { return options_; }

    // Points a link at the chosen device; without --device or --serial, the first search
    // that finds several Nimbos says which one it took.
    void Aim(DeviceLink& link) const {
        link.devicePath = options_.devicePath;
        link.serialNumber = options_.serialNumber;
        link.announceChoice = !options_.devicePath && !options_.serialNumber;
    }

    // The emulated devices keep their memory in their files when the device is closed; a
    // save that failed there is handed out once here.
    std::optional<UserText> TakeSaveError();

private:
    DeviceOptions options_;
    const Clock& clock_;
    std::unique_ptr<EmulatorBus> emulators_;
    std::unique_ptr<HidBackend> usb_;
};

}  // namespace nimbo
