// The Nimbos that come and go: the devices present, and what changed since the last look.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "device/HidBackend.h"
#include "device/HidChangeSource.h"

namespace nimbo {

struct DeviceChange {
    enum class Kind { Added, Removed };
    Kind kind;
    HidInterface device;  // Removed: as it was listed while it was there
};

// Lists the backend's devices at the start and again whenever the source says they may
// have changed; a Nimbo whose path appears or disappears is a change. The backend and
// the source must outlive the watch.
class DeviceWatch {
public:
    DeviceWatch(HidBackend& backend, std::unique_ptr<HidChangeSource> source);

    // Every present HID interface (other devices too, as the device search sees them), in
    // the platform's order, as of the last Update.
    const std::vector<HidInterface>& Present() const { return present_; }

    // What a shell waits on before it calls Update; kNoWaitHandle: the watch calls back.
    WaitHandle Handle() const { return source_->Handle(); }
    void SetOnChange(std::function<void()> notify) { source_->SetOnChange(std::move(notify)); }

    // Takes the source's notifications and, when one may concern a Nimbo, lists the
    // devices again: the Nimbos that went, in the order they were listed, then those that
    // came, in the platform's order.
    std::vector<DeviceChange> Update();

private:
    HidBackend& backend_;
    std::unique_ptr<HidChangeSource> source_;
    std::vector<HidInterface> present_;
};

}  // namespace nimbo
