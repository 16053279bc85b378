#include "session/DeviceAccess.h"

#include "device/HidapiBackend.h"
#include "emulation/EmulatorBus.h"

namespace nimbo {

DeviceAccess::DeviceAccess(DeviceOptions options, const Clock& clock) : options_(std::move(options)), clock_(clock) {}

DeviceAccess::~DeviceAccess() = default;

HidBackend& DeviceAccess::Backend() {
    if (!options_.emulators.empty()) {
        if (!emulators_) {
            emulators_ = std::make_unique<EmulatorBus>(options_.emulators, clock_);
            const auto latency = options_.emulatorLatency.value_or(std::chrono::milliseconds(0));
            for (std::size_t i = 0; i < emulators_->Size(); ++i) emulators_->Device(i).SetLatency(latency);
        }
        return *emulators_;
    }
    if (!usb_) usb_ = std::make_unique<HidapiBackend>();
    return *usb_;
}

std::optional<UserText> DeviceAccess::TakeSaveError() {
    return emulators_ ? emulators_->TakeSaveError() : std::nullopt;
}

}  // namespace nimbo
