// The pair of handles to the device, the search that opens them and the close.
#pragma once
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/HidBackend.h"
#include "seams/Dialogs.h"
#include "seams/OperationLog.h"

namespace nimbo {

inline constexpr std::string_view kNimboFoundLine = "Nimbo found, vid: Vid_0483, pid: A049";
inline constexpr std::string_view kNimboNotFoundLine = "Nimbo not found.";

// How long an exchange waits for its reply: a device that never answers must not hold
// the operation for ever, and a flash page write takes far less than this.
inline constexpr std::chrono::milliseconds kReplyTimeout{3000};

// The write handle and the read handle, each open or absent, and which device a search
// takes.
struct DeviceLink {
    std::unique_ptr<HidHandle> writeHandle;
    std::unique_ptr<HidHandle> readHandle;
    std::chrono::milliseconds replyTimeout = kReplyTimeout;
    // The interface at exactly this path, and no other; without it, the first Nimbo this
    // user may open.
    std::optional<std::string> devicePath;
    // Without a devicePath: the one Nimbo whose serial number is exactly this; none is
    // taken when no Nimbo or several have it.
    std::optional<std::string> serialNumber;
    // Without a devicePath and with several Nimbos connected, the next search that finds
    // one logs which it took and which others are there (once).
    bool announceChoice = false;
    // The interface the last search took and its serial number; empty when it took
    // none (or it has no serial number).
    std::string foundPath;
    std::string foundSerial;
};

// What every device operation talks through. The caller owns all of it.
struct DeviceContext {
    HidBackend& backend;
    DeviceLink& link;
    OperationLog& log;
    Dialogs& dialogs;
};

// The device's interface, by vendor and product ID.
bool IsNimbo(const HidInterface& hid);

// Takes the interface at link.devicePath when that is a Nimbo this user may open, or the
// one Nimbo with link.serialNumber when this user may open it, or without either the
// first such Nimbo in the platform's order, and opens it for
// writing and, when that worked, for reading. Logs the found line and gives true even when
// an opening failed (the first exchange then fails). Otherwise logs the not-found line,
// then a line that says why when there is more to say: the path is no Nimbo or nothing,
// no Nimbo or several have the serial number, or the Nimbos there may not be opened by
// this user and how to change that.
bool FindDevice(DeviceLink& link, HidBackend& backend, OperationLog& log);

// The interface that FindDevice would take among `all` for `link` (at its devicePath, with
// its serialNumber or the first Nimbo this user may open), or nullopt with what FindDevice
// would log after the not-found line in `whyNone` (empty when it says nothing more).
std::optional<HidInterface> ChooseDevice(const std::vector<HidInterface>& all, const DeviceLink& link, UserText& whyNone);

// Closes the write handle, then the read handle; both are absent afterwards.
void CloseDevice(DeviceLink& link);

// Closes the link when the scope ends, whichever way it ends.
class DeviceLinkCloser {
public:
    explicit DeviceLinkCloser(DeviceLink& link) : link_(link) {}
    ~DeviceLinkCloser() { CloseDevice(link_); }
    DeviceLinkCloser(const DeviceLinkCloser&) = delete;
    DeviceLinkCloser& operator=(const DeviceLinkCloser&) = delete;

private:
    DeviceLink& link_;
};

// Every Nimbo interface, those this user may not open among them, in the platform's order.
std::vector<HidInterface> ListDevices(HidBackend& backend);

// The line after the not-found line when Nimbos are there that this user may not open:
// their paths, and how to get access.
UserText NoAccessLine(const std::vector<HidInterface>& refused);

}  // namespace nimbo
