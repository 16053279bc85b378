/*
 * Keeps an emulated device's memory in files. The constructor packs the factory defaults, locks
 * the file or creates it from them, checks that it can be written later, and loads it into the
 * device. From then on the device works in memory, and closing the last handle on the backend
 * calls SaveChanges. An error there is stored in saveError_, because it arises inside a
 * destructor, and waits for TakeSaveError.
 */
#include "emulation/FileBackedNimbo.h"


#include <algorithm>
#include <span>
#include <system_error>

#include "fields/FieldSet.h"
#include "image/ConfigImage.h"
#include "image/Pack.h"
#include "platform/AtomicFile.h"
#include "seams/Dialogs.h"
#include "platform/FileDescriptor.h"
#include "platform/FileIdentity.h"
#include "platform/RegularFile.h"
#include "platform/Utf8Path.h"

namespace nimbo {

namespace fs = std::filesystem;

namespace {

UserText Named(const fs::path& path) { return "Emulator file '" + UserText::Path(Utf8FromPath(path)) + "'"; }

// Packing the factory defaults shows nothing unless the defaults themselves are broken;
// then the first message is kept to explain the failure.
class CollectingDialogs final : public Dialogs {
public:
    void Information(const UserText& text) override { Keep(text.Bytes()); }
    void Message(const UserText& text) override { Keep(text.Bytes()); }
    void MessageBox(const UserText& text, std::string_view) override { Keep(text.Bytes()); }
    void Error(const UserText& text) override { Keep(text.Bytes()); }
    std::optional<std::string> OpenFile(const FileDialogOptions&) override { return std::nullopt; }
    std::optional<std::string> SaveFile(const FileDialogOptions&) override { return std::nullopt; }
    std::string first;

private:
    void Keep(std::string_view text) {
        // Later messages are ignored, as the first is the one nearest to the cause.
        if (first.empty()) first = text;
    }
};

void WriteAtomically(const fs::path& path, std::span<const std::uint8_t> bytes) {
    if (!ReplaceFileContent(Utf8FromPath(path), bytes)) {
        throw EmulatorFileError((Named(path) + " could not be written").Because(WhyNotReplaced(Utf8FromPath(path), bytes.size())));
    }
}

void Load(const fs::path& file, std::span<std::uint8_t, NimboDeviceLogic::kConfigSize> memory) {
    const RegularFile loaded = ReadRegularFile(Utf8FromPath(file), memory.size());
    switch (loaded.status) {
    case RegularFileStatus::Read:
        // Only a file of exactly the memory's length leaves the switch and reaches the copy. One
        // of 2047 bytes is read without error, yet falls through to the message about its size.
        if (loaded.bytes.size() == memory.size()) break;
        [[fallthrough]];
    case RegularFileStatus::SizeUnknown:
    case RegularFileStatus::TooLarge:
        throw EmulatorFileError(Named(file) + " is not " + std::to_string(memory.size()) +
                                " bytes long; it is left as it is");
    case RegularFileStatus::Missing:  // a symbolic link to nothing
    case RegularFileStatus::Folder:
    case RegularFileStatus::NotRegular:
        throw EmulatorFileError(Named(file) + " is not a regular file; it is left as it is");
    case RegularFileStatus::Denied:
    case RegularFileStatus::Unreadable:
    case RegularFileStatus::Changed:  // fewer bytes than its size said, or more of them
        throw EmulatorFileError((Named(file) + " could not be read").Because(WhyNotRead(loaded.status, {})));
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

FileBackedNimbo::FileBackedNimbo(fs::path file, const Clock& clock, std::string devicePath)
    : file_(std::move(file)), backend_(device_, std::move(devicePath)) {
    // Packed before the lock is taken, because Lock needs the bytes at hand in case it has to
    // create the file. For an existing file they go unused.
    const ConfigImage factory = FactoryImage(clock);
    // FILE.fw is written after a firmware upload: what could not be written there is refused
    // now, not after an upload that the device reported as done.
    std::error_code fwError;
    // A missing FILE.fw passes, since the first firmware save creates it. The status follows
    // symbolic links, so a link to a regular file passes too.
    if (const fs::file_status fw = fs::status(FirmwareFile(), fwError); fs::exists(fw) && !fs::is_regular_file(fw)) {
        throw EmulatorFileError(Named(FirmwareFile()) + " is not a regular file; it is left as it is");
    }
    switch (lock_.Lock(Utf8FromPath(file_), kLockWait, factory.Bytes())) {
    case FileLockResult::Locked:
    case FileLockResult::Created: break;
    case FileLockResult::NotRegular:
        throw EmulatorFileError(Named(file_) + " is not a regular file; it is left as it is");
    case FileLockResult::InUse:
        throw EmulatorFileError(Named(file_) + " is in use by another program");
    case FileLockResult::CannotOpen: throw EmulatorFileError(Named(file_) + " could not be read");
    case FileLockResult::CannotCreate:
        throw EmulatorFileError(
            (Named(file_) + " could not be written").Because(WhyNotReplaced(Utf8FromPath(file_), factory.Bytes().size())));
    }
    // Read-only says "keep as it is": refused now rather than after a transfer that the
    // device reported as done.
    for (const fs::path& kept : {file_, FirmwareFile()}) {
        if (IsReadOnly(Utf8FromPath(kept))) {
            throw EmulatorFileError(Named(kept) + " is read-only; it is left as it is");
        }
    }
    // Also done for a file just created, so the memory comes from the file in both cases. It has
    // to follow the lock, or another program could still change the file after it was read.
    Load(file_, device_.ConfigMemory());
    // The callback captures this, which stays valid because the object cannot be copied or moved.
    // It must let no exception out, as it runs while a handle is being destroyed. A newer error
    // replaces one that was not taken yet.
    backend_.SetOnAllClosed([this] {
        try {
            SaveChanges();
        } catch (const UserTextError& e) {
            saveError_ = e.text();
        } catch (const std::exception& e) {
            saveError_ = UserText(e.what());
        }
    });
}

void FileBackedNimbo::Fail(const FailureSwitch& fail) {
    if (fail.kind == FailureSwitch::Kind::NoAccess) {
        backend_.SetNoAccess(true);
    } else {
        ApplyFailureSwitch(device_, fail);
    }
}

std::optional<UserText> FileBackedNimbo::TakeSaveError() {
    auto error = std::move(saveError_);
    // A moved-from optional still holds a value, so without the reset the next call would report
    // an error again.
    saveError_.reset();
    return error;
}

void FileBackedNimbo::SaveChanges() {
    // The count of stored pages decides, not a comparison of contents. The saved count is updated
    // after the write: if that throws, it keeps its old value and the next close tries again. The
    // firmware is then not reached in this call and waits for that close as well.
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
