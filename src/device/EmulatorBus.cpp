/*
 * Presents several file-backed emulators as one HID backend. The constructor gives each file its
 * own device path; Enumerate joins the devices' listings and adds their serial numbers, and Open
 * finds the owner of a path again. devices_ and serials_ run in parallel, one entry per emulated
 * Nimbo in the order given.
 */
#include "device/EmulatorBus.h"

#include <filesystem>
#include <system_error>

namespace nimbo {

namespace fs = std::filesystem;

namespace {

// Resolves links and relative parts even where the file does not exist yet, so two spellings of
// one file compare equal. If that fails, the path is only tidied as text.
fs::path Canonical(const std::string& file) {
    std::error_code ec;
    fs::path path = fs::weakly_canonical(file, ec);
    return ec ? fs::path(file).lexically_normal() : path;
}

}  // namespace

EmulatorBus::EmulatorBus(const std::vector<EmulatedNimbo>& nimbos, const Clock& clock) {
    // All the paths are compared before the first FileEmulator is built, so a duplicate is refused
    // before any file is locked.
    std::vector<fs::path> seen;
    for (const EmulatedNimbo& nimbo : nimbos) {
        const fs::path canonical = Canonical(nimbo.file);
        for (const fs::path& other : seen) {
            if (other == canonical) throw EmulatorFileError("Emulator file '" + UserText::Path(nimbo.file) + "' is given twice");
        }
        seen.push_back(canonical);
    }
    for (const EmulatedNimbo& nimbo : nimbos) {
        devices_.push_back(std::make_unique<FileEmulator>(nimbo.file, clock, DevicePath(devices_.size())));
        serials_.push_back(nimbo.serial);
        for (const FailureSwitch& fail : nimbo.failures) devices_.back()->Fail(fail);
    }
}

EmulatorBus::~EmulatorBus() = default;

std::string EmulatorBus::DevicePath(std::size_t index) {
    // Numbering starts at 2 for the second device: index 0 has the plain path, index 1 ends in
    // "-2".
    return index == 0 ? std::string(EmulatedHidBackend::kDevicePath)
                      : std::string(EmulatedHidBackend::kDevicePath) + "-" + std::to_string(index + 1);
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
    // Every device is asked even after an error turns up, because asking also clears it; only the
    // first is returned.
    std::optional<UserText> first;
    for (const auto& device : devices_) {
        auto error = device->TakeSaveError();
        if (error && !first) first = std::move(error);
    }
    return first;
}

}  // namespace nimbo
