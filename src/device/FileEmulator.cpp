/*
 * Backs an emulated device with a file. The constructor locks the file, refuses read-only ones and
 * loads the content into the device's memory; from then on transfers change that memory alone.
 * When the last handle closes, SaveChanges writes back whichever of configuration and firmware has
 * had pages stored. A failed save cannot be thrown from there, so its text waits in saveError_
 * until TakeSaveError collects it.
 */
#include "device/FileEmulator.h"


#include <algorithm>
#include <span>
#include <system_error>

#include "fields/FieldSet.h"
#include "image/ConfigImage.h"
#include "image/Pack.h"
#include "seams/AtomicFile.h"
#include "seams/Dialogs.h"
#include "seams/FileDescriptor.h"
#include "seams/FileIdentity.h"
#include "seams/RegularFile.h"

namespace nimbo {

namespace fs = std::filesystem;

namespace {

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// Packing the factory defaults shows nothing unless the defaults themselves are broken;
// then the first message is kept to explain the failure.
class CollectingDialogs final : public Dialogs {
public:
    void Information(std::string_view text) override { Keep(text); }
    void Message(std::string_view text) override { Keep(text); }
    void MessageBox(std::string_view text, std::string_view) override { Keep(text); }
    void Error(std::string_view text) override { Keep(text); }
    // Both file dialogs answer as if the user had chosen no file.
    std::optional<std::string> OpenFile(const FileDialogOptions&) override { return std::nullopt; }
    std::optional<std::string> SaveFile(const FileDialogOptions&) override { return std::nullopt; }
    std::string first;

private:
    void Keep(std::string_view text) {
        // Later messages are dropped, as the first is the one closest to the cause.
        if (first.empty()) first = text;
    }
};

// Turns a failed replacement into an exception, which lets SaveChanges stop before it marks the
// pages as saved.
void WriteAtomically(const fs::path& path, std::span<const std::uint8_t> bytes) {
    if (!ReplaceFileContent(path.string(), bytes)) {
        throw EmulatorFileError("Emulator file " + Quoted(path) + " could not be written");
    }
}

void Load(const fs::path& file, std::span<std::uint8_t, NimboDeviceLogic::kConfigSize> memory) {
    const RegularFile loaded = ReadRegularFile(file.string(), memory.size());
    switch (loaded.status) {
    case RegularFileStatus::Read:
        // Content of another length is neither padded nor cut: a file that was read but is too
        // short falls through to the wrong-size message, and memory stays untouched.
        if (loaded.bytes.size() == memory.size()) break;
        [[fallthrough]];
    case RegularFileStatus::SizeUnknown:
    case RegularFileStatus::TooLarge:
        throw EmulatorFileError("Emulator file " + Quoted(file) + " is not " + std::to_string(memory.size()) +
                                " bytes long; it is left as it is");
    case RegularFileStatus::Missing:  // a symbolic link to nothing
    case RegularFileStatus::NotRegular:
        throw EmulatorFileError("Emulator file " + Quoted(file) + " is not a regular file; it is left as it is");
    case RegularFileStatus::Unreadable:
    case RegularFileStatus::Changed:  // fewer bytes than its size said, or more of them
        throw EmulatorFileError("Emulator file " + Quoted(file) + " could not be read");
    }
    std::copy(loaded.bytes.begin(), loaded.bytes.end(), memory.begin());
}

ConfigImage FactoryImage(const Clock& clock) {
    MemoryFieldSet defaults(clock);
    ConfigImage image;
    CollectingDialogs dialogs;
    if (!PackConfigImage(defaults, image, dialogs, clock)) {
        throw EmulatorFileError("The factory defaults could not be packed: " + dialogs.first);
    }
    return image;
}

}  // namespace

// The order matters: the factory image comes first because the lock call takes its bytes, and the
// file is read only once the lock is held. The save callback comes last, so a constructor that
// throws has not yet set up any saving.
FileEmulator::FileEmulator(fs::path file, const Clock& clock, std::string devicePath)
    : file_(std::move(file)), backend_(device_, std::move(devicePath)) {
    device_.SetFirmwareVersion(kFirmwareVersion);
    const ConfigImage factory = FactoryImage(clock);
    switch (lock_.Lock(file_.string(), kLockWait, factory.Bytes())) {
    case FileLockResult::Locked:
    case FileLockResult::Created: break;
    case FileLockResult::NotRegular:
        throw EmulatorFileError("Emulator file " + Quoted(file_) + " is not a regular file; it is left as it is");
    case FileLockResult::InUse:
        throw EmulatorFileError("Emulator file " + Quoted(file_) + " is in use by another program");
    case FileLockResult::CannotOpen: throw EmulatorFileError("Emulator file " + Quoted(file_) + " could not be read");
    case FileLockResult::CannotCreate:
        throw EmulatorFileError("Emulator file " + Quoted(file_) + " could not be written");
    }
    // Read-only says "keep as it is": refused now rather than after a transfer that the
    // device reported as done.
    for (const fs::path& kept : {file_, FirmwareFile()}) {
        if (IsReadOnly(kept.string())) {
            throw EmulatorFileError("Emulator file " + Quoted(kept) + " is read-only; it is left as it is");
        }
    }
    Load(file_, device_.ConfigMemory());
    // This runs inside a handle's destructor, where an escaping exception would end the program,
    // so the failure is kept as text. The lambda holds this, so the emulator must stay at its
    // address while handles are open.
    backend_.SetOnAllClosed([this] {
        try {
            SaveChanges();
        } catch (const std::exception& e) {
            saveError_ = e.what();
        }
    });
}

void FileEmulator::Fail(const FailureSwitch& fail) {
    // Missing access is a matter of opening the path, so the backend plays it; the other failures
    // happen in the device's own answers.
    if (fail.kind == FailureSwitch::Kind::NoAccess) {
        backend_.SetNoAccess(true);
    } else {
        ApplyFailureSwitch(device_, fail);
    }
}

fs::path FileEmulator::FirmwareFile() const {
    fs::path fw = file_;
    // Appends to the whole name instead of replacing the extension: "a.bin" gives "a.bin.fw" and
    // "a.img" gives "a.img.fw", so the two do not share a firmware file.
    fw += ".fw";
    return fw;
}

std::optional<std::string> FileEmulator::TakeSaveError() {
    auto error = std::move(saveError_);
    // A moved-from optional still holds a value, so without the reset the next call would report
    // an error again, with its text gone.
    saveError_.reset();
    return error;
}

void FileEmulator::SaveChanges() {
    // The saved count moves only after the write succeeded. If the device counts 64 pages against
    // 0 saved and the write throws, the saved count stays 0 and the next last close tries again;
    // the firmware below then waits for that run too.
    if (device_.ConfigPagesStored() != savedConfigPages_) {
        WriteAtomically(file_, device_.ConfigMemory());
        savedConfigPages_ = device_.ConfigPagesStored();
    }
    if (device_.FirmwarePagesStored() != savedFirmwarePages_) {
        WriteAtomically(FirmwareFile(), device_.FirmwareMemory());
        savedFirmwarePages_ = device_.FirmwarePagesStored();
    }
}

}  // namespace nimbo
