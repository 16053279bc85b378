#include "device/DeviceLink.h"

namespace nimbo {

bool IsNimbo(const HidInterface& hid) {
    return hid.vendorId == kNimboVendorId && hid.productId == kNimboProductId;
}

bool FindDevice(DeviceLink& link, HidBackend& backend, OperationLog& log) {
    CloseDevice(link);
    for (const HidInterface& hid : backend.Enumerate()) {
        if (!IsNimbo(hid)) continue;
        link.writeHandle = backend.Open(hid.path, HidAccess::Write);
        if (link.writeHandle) link.readHandle = backend.Open(hid.path, HidAccess::Read);
        log.AddLogLine(kNimboFoundLine);
        return true;
    }
    log.AddLogLine(kNimboNotFoundLine);
    return false;
}

void CloseDevice(DeviceLink& link) {
    link.writeHandle.reset();
    link.readHandle.reset();
}

std::vector<std::string> ListDevices(HidBackend& backend) {
    std::vector<std::string> paths;
    for (const HidInterface& hid : backend.Enumerate()) {
        if (IsNimbo(hid)) paths.push_back(hid.path);
    }
    return paths;
}

}  // namespace nimbo
