/*
 * Joins several file-backed devices into one HID bus. The constructor first compares the file
 * names and then creates the devices, so a duplicate is refused before any file is locked.
 * Enumerate strings together what the device backends list, and Open finds the backend by its
 * path; the index of a device also selects its serial number.
 */
#include "emulation/EmulatorBus.h"

#include <filesystem>
#include <system_error>

#include "platform/FileIdentity.h"
#include "platform/Utf8Path.h"

namespace nimbo {

namespace fs = std::filesystem;

namespace {

fs::path Canonical(const std::string& file) {
    std::error_code ec;
    fs::path path = fs::weakly_canonical(PathFromUtf8(file), ec);
    // Without a resolved path the comparison falls back to the spelling alone, where "a/../b"
    // still equals "b" but links are not followed.
    return ec ? PathFromUtf8(file).lexically_normal() : path;
}

}  // namespace

EmulatorBus::EmulatorBus(const std::vector<EmulatedNimbo>& nimbos, const Clock& clock) {
    // One file under two names (another spelling, a symbolic or a hard link) would lock
    // itself out: the second would wait for the first and then be said to be in use.
    for (std::size_t n = 0; n < nimbos.size(); ++n) {
        const fs::path canonical = Canonical(nimbos[n].file);
        for (std::size_t before = 0; before < n; ++before) {
            if (Canonical(nimbos[before].file) == canonical || SameFile(nimbos[before].file, nimbos[n].file)) {
                throw EmulatorFileError("Emulator file '" + UserText::Path(nimbos[n].file) + "' is given twice");
            }
        }
    }
    for (const EmulatedNimbo& nimbo : nimbos) {
        // The size is read before the new device is added, so it is that device's index: 0 gives
        // the plain path, 1 the one ending in "-2".
        devices_.push_back(std::make_unique<FileBackedNimbo>(PathFromUtf8(nimbo.file), clock, DevicePath(devices_.size())));
        serials_.push_back(nimbo.serial);
        for (const FailureSwitch& fail : nimbo.failures) devices_.back()->Fail(fail);
    }
}

EmulatorBus::~EmulatorBus() = default;

std::string EmulatorBus::DevicePath(std::size_t index) {
    return index == 0 ? std::string(EmulatedHidBackend::kDevicePath)
                      : std::string(EmulatedHidBackend::kDevicePath) + "-" + std::to_string(index + 1);
}

std::unique_ptr<HidChangeSource> EmulatorBus::ChangeSource() {
    auto source = std::make_unique<InProcessChangeSource>();
    // The callback holds a plain pointer, so the returned source must be alive whenever a plug
    // changes. A second call redirects the devices to the newer source.
    for (const auto& device : devices_) device->Backend().SetOnPlug([notify = source.get()] { notify->Notify(); });
    return source;
}

std::vector<HidInterface> EmulatorBus::Enumerate() {
    std::vector<HidInterface> all;
    for (std::size_t n = 0; n < devices_.size(); ++n) {
        for (HidInterface& hid : devices_[n]->Backend().Enumerate()) {
            hid.serialNumber = serials_[n];
            all.push_back(std::move(hid));
        }
    }
    return all;
}

std::unique_ptr<HidHandle> EmulatorBus::Open(const std::string& path, HidAccess access) {
    for (const auto& device : devices_) {
        if (device->Backend().Path() == path) return device->Backend().Open(path, access);
    }
    return nullptr;
}

std::optional<UserText> EmulatorBus::TakeSaveError() {
    std::optional<UserText> first;
    for (const auto& device : devices_) {
        // Each device is asked even after an error was found, which clears them all; later errors
        // are dropped.
        auto error = device->TakeSaveError();
        if (error && !first) first = std::move(error);
    }
    return first;
}

}  // namespace nimbo
