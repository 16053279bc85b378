// The emulated device with everything a device operation talks through, for the tests.
#pragma once
#include <chrono>

#include "device/DeviceLink.h"
#include "emulation/EmulatedHidBackend.h"
#include "emulation/NimboDeviceLogic.h"
#include "seams/OperationLog.h"
#include "support/ScriptedDialogs.h"

namespace nimbo::test {

struct EmulatedRig {
    EmulatedRig() { link.replyTimeout = std::chrono::milliseconds(20); }

    NimboDeviceLogic device;
    EmulatedHidBackend backend{device};
    DeviceLink link;
    MemoryOperationLog log;
    ScriptedDialogs dialogs;
    DeviceContext context{backend, link, log, dialogs};
};

}  // namespace nimbo::test
