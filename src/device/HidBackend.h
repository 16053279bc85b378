// The HID backend seam: the present HID interfaces, and one report in or out on a handle
// opened for writing or for reading. hidapi and the emulated device implement it.
#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "device/ReportLayout.h"

namespace nimbo {

struct HidInterface {
    HidInterface() = default;
    HidInterface(std::string path_, std::uint16_t vendor, std::uint16_t product, std::string serial = {},
                 bool openable = true)
        : path(std::move(path_)), vendorId(vendor), productId(product), serialNumber(std::move(serial)),
          mayOpen(openable) {}

    std::string path;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::string serialNumber;  // UTF-8; empty when the device reports none
    // False when the platform already knows that this user may not open the path (a
    // device node without read and write access); an opening may fail all the same.
    bool mayOpen = true;
};

enum class HidAccess { Write, Read };

// An open device path; destroying the handle closes it.
class HidHandle {
public:
    virtual ~HidHandle() = default;
    // Sends one output report, report ID in byte 0. Returns the bytes written, counting
    // the report ID (65 for a whole report), or -1 on failure.
    virtual int Write(const HidReport& report) = 0;
    // Waits at most `timeout` for one input report and puts it into bytes 1..64 of
    // `report` (byte 0 is set to 0). Returns the bytes it counts for, report ID included
    // (65 for a whole report), 0 when none came in time, -1 on failure.
    virtual int Read(HidReport& report, std::chrono::milliseconds timeout) = 0;
    // The HID library's own words for why the last Write or Read on this handle failed,
    // in ISO-8859-1 as the log takes the program's texts; empty when it gave none.
    virtual std::string LastError() const { return {}; }
};

class HidBackend {
public:
    virtual ~HidBackend() = default;
    // Every present HID interface, in the platform's order.
    virtual std::vector<HidInterface> Enumerate() = 0;
    // Null when the path cannot be opened with that access.
    virtual std::unique_ptr<HidHandle> Open(const std::string& path, HidAccess access) = 0;
};

}  // namespace nimbo
