// The /dev/uhid protocol: fixed-size event records written and read whole.
#include "emulation/uhid/UhidDevice.h"

#include <fcntl.h>
#include <linux/uhid.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace nimbo::emulator {

namespace {

std::string ErrnoText() { return std::strerror(errno); }

// The kernel's uhid node is the misc device 10:239.
constexpr unsigned kUhidMajor = 10;
constexpr unsigned kUhidMinor = 239;

}  // namespace

UhidDevice::UhidDevice(const std::string& node) : node_(node) {
    fd_ = ::open(node.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0) {
        throw std::runtime_error("Cannot open " + node + ": " + ErrnoText() +
                                 " (the virtual device needs read and write access to it)");
    }
    // Anything else takes the device's creation without a word and then answers nothing
    // (a file, /dev/null), so the device would seem to be on the bus while it is not.
    struct stat st {};
    // st starts zeroed, so when fstat fails the type test below is false as well and the message
    // says that the node is not a character device.
    const bool isUhid = ::fstat(fd_, &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) == kUhidMajor &&
                        minor(st.st_rdev) == kUhidMinor;
    // A constructor that throws gets no destructor call, so the descriptor must be closed here.
    if (!isUhid) {
        const bool isCharacterDevice = S_ISCHR(st.st_mode);
        ::close(fd_);
        fd_ = -1;
        throw std::runtime_error(node + (isCharacterDevice ? " is not the uhid device" : " is not a character device") +
                                 " (the kernel's uhid node is /dev/uhid)");
    }
}

void UhidDevice::Create(const UhidIdentity& identity) {
    uhid_event ev{};
    ev.type = UHID_CREATE2;
    auto& req = ev.u.create2;
    // The last byte stays free for the terminating zero that ev{} already put there. A name that
    // is too long is cut, unlike the serial number below, which would become a different one.
    const std::size_t nameLength = std::min(identity.name.size(), sizeof req.name - 1);
    std::copy_n(identity.name.begin(), nameLength, req.name);
    // Equal length is refused too, since the terminating zero needs a byte.
    if (identity.serial.size() >= sizeof req.uniq) {
        throw std::runtime_error("The serial number is longer than " + std::to_string(sizeof req.uniq - 1) +
                                 " bytes.");
    }
    std::copy(identity.serial.begin(), identity.serial.end(), req.uniq);
    // The descriptor may fill its field completely, because rd_size gives its length and no
    // terminator is needed.
    if (identity.reportDescriptor.size() > sizeof req.rd_data) {
        throw std::runtime_error("The report descriptor is too long for " + node_ + ".");
    }
    std::copy(identity.reportDescriptor.begin(), identity.reportDescriptor.end(), req.rd_data);
    req.rd_size = static_cast<std::uint16_t>(identity.reportDescriptor.size());
    req.bus = 0x03;  // BUS_USB: host programs see it like a device on a USB port
    req.vendor = identity.vendor;
    req.product = identity.product;
    Write(&ev, sizeof ev);
    // Set only once the kernel has taken the event, so Destroy sends nothing for a device that was
    // never created.
    created_ = true;
}

UhidDevice::~UhidDevice() {
    // Destroy writes and can throw, and an exception leaving a destructor would end the program.
    try {
        Destroy();
    } catch (...) {
        // Closing the descriptor below removes the device anyway.
    }
    if (fd_ >= 0) ::close(fd_);
}

void UhidDevice::Write(const void* event, std::size_t size) {
    const ssize_t written = ::write(fd_, event, size);
    if (written < 0) throw std::runtime_error("Writing to the virtual device failed: " + ErrnoText());
    // The rest is not sent in a second write, because each write is one event and the kernel would
    // read the remainder as a new one.
    if (static_cast<std::size_t>(written) != size) {
        throw std::runtime_error("Writing to the virtual device was cut short.");
    }
}

UhidEvent UhidDevice::ReadEvent() {
    uhid_event ev{};
    const ssize_t got = ::read(fd_, &ev, sizeof ev);
    if (got < 0) throw std::runtime_error("Reading from the virtual device failed: " + ErrnoText());
    if (got == 0) throw std::runtime_error(node_ + " ended: it is no uhid device");
    UhidEvent out;
    switch (ev.type) {
    case UHID_OUTPUT: {
        // Limits the copy to the event's own buffer, whatever length the record states.
        const std::size_t size = std::min<std::size_t>(ev.u.output.size, sizeof ev.u.output.data);
        // Other report types leave the kind at Other, so the caller does nothing with them.
        if (ev.u.output.rtype == UHID_OUTPUT_REPORT) {
            out.kind = UhidEvent::Kind::Output;
            out.data.assign(ev.u.output.data, ev.u.output.data + size);
        }
        break;
    }
    case UHID_OPEN:
        out.kind = UhidEvent::Kind::Opened;
        break;
    case UHID_CLOSE:
        out.kind = UhidEvent::Kind::Closed;
        break;
    // The host's call waits in the kernel until a reply with the same id comes or time runs out,
    // so a refusal must be sent too. EIO makes that call fail at once, and the caller sees only
    // Other.
    case UHID_GET_REPORT: {
        uhid_event reply{};
        reply.type = UHID_GET_REPORT_REPLY;
        reply.u.get_report_reply.id = ev.u.get_report.id;
        reply.u.get_report_reply.err = EIO;
        Write(&reply, sizeof reply);
        break;
    }
    // Answered for the same reason as the read request above, with the id of this event.
    case UHID_SET_REPORT: {
        uhid_event reply{};
        reply.type = UHID_SET_REPORT_REPLY;
        reply.u.set_report_reply.id = ev.u.set_report.id;
        reply.u.set_report_reply.err = EIO;
        Write(&reply, sizeof reply);
        break;
    }
    default:
        break;
    }
    return out;
}

void UhidDevice::SendInput(std::span<const std::uint8_t> report) {
    uhid_event ev{};
    ev.type = UHID_INPUT2;
    if (report.size() > sizeof ev.u.input2.data) {
        throw std::runtime_error("An input report is too long for the virtual device.");
    }
    std::copy(report.begin(), report.end(), ev.u.input2.data);
    // Passes on the real length, so a 16-byte reply from a ShortReport fault reaches the host as
    // 16 bytes.
    ev.u.input2.size = static_cast<std::uint16_t>(report.size());
    Write(&ev, sizeof ev);
}

void UhidDevice::Destroy() {
    if (!created_) return;
    // Cleared before the write, so if that write throws, the destructor does not try it a second
    // time.
    created_ = false;
    uhid_event ev{};
    ev.type = UHID_DESTROY;
    Write(&ev, sizeof ev);
}

}  // namespace nimbo::emulator
