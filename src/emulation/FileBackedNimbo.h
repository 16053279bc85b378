// The emulated device for users (--emulator FILE): its configuration memory lives in
// FILE, the firmware it received in FILE.fw. Both are saved when an operation's handles
// close, through a temporary file and a rename, so an interrupted run never leaves a
// torn file.
#pragma once
#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "emulation/EmulatedHidBackend.h"
#include "emulation/FailureSwitch.h"
#include "emulation/NimboDeviceLogic.h"
#include "seams/Clock.h"
#include "platform/FileLock.h"
#include "seams/UserText.h"

namespace nimbo {

// A FILE that cannot serve as the configuration memory; text() is the message to show.
class EmulatorFileError : public UserTextError {
public:
    using UserTextError::UserTextError;
};

class FileBackedNimbo {
public:
    // How long a second program on the same FILE waits for the first to let go of it.
    static constexpr std::chrono::milliseconds kLockWait{5000};

    // Locks FILE for as long as the emulator lives (another program on it waits up to
    // kLockWait, then is refused), then loads FILE, or creates it holding the image packed
    // from the factory defaults (the clock fields from `clock`). Throws EmulatorFileError
    // when FILE or FILE.fw is read-only or FILE is not a 2048-byte regular file, which is
    // then left as it is, when FILE is in use, or when it cannot be read or created.
    // `devicePath` is the device's path on its bus.
    FileBackedNimbo(std::filesystem::path file, const Clock& clock,
                 std::string devicePath = EmulatedHidBackend::kDevicePath);
    FileBackedNimbo(const FileBackedNimbo&) = delete;
    FileBackedNimbo& operator=(const FileBackedNimbo&) = delete;

    EmulatedHidBackend& Backend() { return backend_; }
    NimboDeviceLogic& Device() { return device_; }
    void Fail(const FailureSwitch& fail);
    // Each report takes this long on the emulated bus (see EmulatedHidBackend).
    void SetLatency(std::chrono::milliseconds perReport) { backend_.SetReportTime(perReport); }

    const std::filesystem::path& File() const { return file_; }
    // FILE.fw, where the firmware it received is kept.
    std::filesystem::path FirmwareFile() const { return FirmwareFileOf(file_); }
    template <typename Path>
    static Path FirmwareFileOf(Path file) {
        file += ".fw";
        return file;
    }

    // Saving happens inside the close of a handle, where nothing can be thrown; a failed
    // save is kept here until the caller takes it.
    std::optional<UserText> TakeSaveError();

private:
    void SaveChanges();

    std::filesystem::path file_;
    FileLock lock_;
    NimboDeviceLogic device_;
    EmulatedHidBackend backend_;
    std::size_t savedConfigPages_ = 0;
    std::size_t savedFirmwarePages_ = 0;
    std::optional<UserText> saveError_;
};

}  // namespace nimbo
