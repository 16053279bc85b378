// Several emulated Nimbos kept in files (--emulator FILE, given once or more) on one bus,
// in the order given: the first at "emulated:nimbo", the next at "emulated:nimbo-2" and so
// on. Each keeps its memory in its own file.
#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "emulation/FailureSwitch.h"
#include "emulation/FileBackedNimbo.h"
#include "device/HidBackend.h"
#include "device/HidChangeSource.h"
#include "seams/Clock.h"

namespace nimbo {

struct EmulatedNimbo {
    std::string file;
    std::vector<FailureSwitch> failures;  // the switches given after this file
    std::string serial = {};              // the serial number it reports; empty: none
};

class EmulatorBus final : public HidBackend {
public:
    // Throws EmulatorFileError for a file that cannot serve, or one given twice (two
    // devices on one memory would overwrite each other's saves).
    EmulatorBus(const std::vector<EmulatedNimbo>& nimbos, const Clock& clock);
    ~EmulatorBus() override;
    EmulatorBus(const EmulatorBus&) = delete;
    EmulatorBus& operator=(const EmulatorBus&) = delete;

    static std::string DevicePath(std::size_t index);

    std::size_t Size() const { return devices_.size(); }
    FileBackedNimbo& Device(std::size_t index) { return *devices_.at(index); }

    // Takes the device at `index` off the bus or puts it back, as a plug or an unplug.
    void SetPlugged(std::size_t index, bool plugged) { Device(index).Backend().SetPresent(plugged); }
    // A change source that follows the plugs and unplugs of every device on the bus; one
    // at a time, as long as the bus lives.
    std::unique_ptr<HidChangeSource> ChangeSource();

    std::vector<HidInterface> Enumerate() override;
    std::unique_ptr<HidHandle> Open(const std::string& path, HidAccess access) override;

    // The first save that failed since the last call, if any (see FileBackedNimbo).
    std::optional<UserText> TakeSaveError();

private:
    std::vector<std::unique_ptr<FileBackedNimbo>> devices_;
    std::vector<std::string> serials_;
};

}  // namespace nimbo
