/*
 * Builds one of two backends on the first Backend() call and returns that same object on later
 * calls.
 */
#include "cli/DeviceChoice.h"

#include "device/HidapiBackend.h"

namespace nimbo::cli {

// `clock` is kept by reference, so it must outlive this object.
DeviceChoice::DeviceChoice(std::vector<EmulatedNimbo> emulators, std::chrono::milliseconds latency,
                           std::optional<std::string> devicePath, const Clock& clock)
    : emulatedNimbos_(std::move(emulators)), devicePath_(std::move(devicePath)), latency_(latency), clock_(clock) {}

DeviceChoice::~DeviceChoice() = default;

HidBackend& DeviceChoice::Backend() {
    if (!emulatedNimbos_.empty()) {
        if (!emulators_) {
            // If the constructor throws, emulators_ stays null and the next call tries again.
            emulators_ = std::make_unique<EmulatorBus>(emulatedNimbos_, clock_);
            for (std::size_t i = 0; i < emulators_->Size(); ++i) emulators_->Device(i).SetLatency(latency_);
        }
        return *emulators_;
    }
    if (!hid_) hid_ = std::make_unique<HidapiBackend>();
    return *hid_;
}

std::optional<UserText> DeviceChoice::TakeSaveError() {
    // Asking never creates the bus: with hidapi, or before Backend() has built the emulators, the
    // answer is nullopt.
    return emulators_ ? emulators_->TakeSaveError() : std::nullopt;
}

}  // namespace nimbo::cli
