#include "cli/DeviceChoice.h"

#include "device/HidapiBackend.h"

namespace nimbo::cli {

DeviceChoice::DeviceChoice(std::optional<std::string> emulatorFile, std::optional<FailureSwitch> fail,
                           std::chrono::milliseconds latency, const Clock& clock)
    : emulatorFile_(std::move(emulatorFile)), fail_(fail), latency_(latency), clock_(clock) {}

DeviceChoice::~DeviceChoice() = default;

HidBackend& DeviceChoice::Backend() {
    if (emulatorFile_) {
        if (!emulator_) {
            emulator_ = std::make_unique<FileEmulator>(*emulatorFile_, clock_);
            if (fail_) emulator_->Fail(*fail_);
            emulator_->SetLatency(latency_);
        }
        return emulator_->Backend();
    }
    if (!hid_) hid_ = std::make_unique<HidapiBackend>();
    return *hid_;
}

std::optional<std::string> DeviceChoice::TakeSaveError() {
    return emulator_ ? emulator_->TakeSaveError() : std::nullopt;
}

}  // namespace nimbo::cli
