// A HID device created through the kernel's user-space HID driver (/dev/uhid): the
// kernel hands us what the host writes to the device, we hand it the device's replies.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace nimbo::emulator {

struct UhidIdentity {
    std::string name;
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
    std::span<const std::uint8_t> reportDescriptor;
    std::string serial;  // the kernel's "uniq", which host programs read as the serial number
};

// One event from the kernel that matters to the device.
struct UhidEvent {
    enum class Kind {
        Output,  // the host wrote an output report; `data` holds the bytes as written
        Opened,  // the first host handle was opened
        Closed,  // the last host handle was closed
        Other,   // start, stop and the like: nothing to do
    };
    Kind kind = Kind::Other;
    std::vector<std::uint8_t> data;
};

class UhidDevice {
public:
    // Opens `node`; throws std::runtime_error with a message fit for the user when that
    // is not possible. The device appears only with Create, so a program may give up
    // its privileges in between: access to the node is checked at opening only.
    explicit UhidDevice(const std::string& node);
    ~UhidDevice();
    UhidDevice(const UhidDevice&) = delete;
    UhidDevice& operator=(const UhidDevice&) = delete;

    // Puts the device on the bus. Throws std::runtime_error on failure.
    void Create(const UhidIdentity& identity);

    // The descriptor to wait on together with other descriptors (poll).
    int Fd() const { return fd_; }

    // Reads one pending event; call when Fd() is readable. Requests for feature reports
    // are refused here, since the device has none.
    UhidEvent ReadEvent();

    // Sends one input report to the host. Throws std::runtime_error on failure.
    void SendInput(std::span<const std::uint8_t> report);

    // Removes the device from the bus, as pulling the plug would; idempotent.
    void Destroy();

private:
    void Write(const void* event, std::size_t size);

    std::string node_;
    int fd_ = -1;
    bool created_ = false;
};

}  // namespace nimbo::emulator
