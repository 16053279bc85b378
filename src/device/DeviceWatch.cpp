/*
 * Turns wake-ups from the change source into a list of Nimbos that went or came, by comparing the
 * stored listing with a new one, path by path.
 */
#include "device/DeviceWatch.h"

#include <algorithm>

#include "device/DeviceLink.h"

namespace nimbo {

namespace {

bool Lists(const std::vector<HidInterface>& list, const HidInterface& nimbo) {
    return std::any_of(list.begin(), list.end(), [&](const HidInterface& hid) { return IsNimbo(hid) && hid.path == nimbo.path; });
}

}  // namespace

DeviceWatch::DeviceWatch(HidBackend& backend, std::unique_ptr<HidChangeSource> source)
    : backend_(backend), source_(std::move(source)), present_(backend_.Enumerate()) {}

std::vector<DeviceChange> DeviceWatch::Update() {
    std::vector<DeviceChange> changes;
    // Notifications are taken before the listing: a change during Enumerate then raises a new one
    // for the next call, where the reverse order could swallow it.
    if (!source_->TakeNotifications()) return changes;
    std::vector<HidInterface> now = backend_.Enumerate();
    for (const HidInterface& hid : present_) {
        if (IsNimbo(hid) && !Lists(now, hid)) changes.push_back({DeviceChange::Kind::Removed, hid});
    }
    for (const HidInterface& hid : now) {
        if (IsNimbo(hid) && !Lists(present_, hid)) changes.push_back({DeviceChange::Kind::Added, hid});
    }
    present_ = std::move(now);
    return changes;
}

}  // namespace nimbo
