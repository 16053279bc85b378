#include <fcntl.h>
#include <libudev.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string_view>

#include "device/HidChangeSource.h"
#include "device/ReportLayout.h"

namespace nimbo {

namespace {

// The HID device above a hidraw node names its bus, vendor and product as "BBBB:VVVVVVVV:PPPPPPPP".
bool NamesNimbo(udev_device* hidraw) {
    udev_device* hid = udev_device_get_parent_with_subsystem_devtype(hidraw, "hid", nullptr);
    const char* id = hid != nullptr ? udev_device_get_property_value(hid, "HID_ID") : nullptr;
    unsigned bus = 0, vendor = 0, product = 0;
    // A node whose parent is no longer there to ask (it is being removed) may be a Nimbo.
    if (id == nullptr || std::sscanf(id, "%x:%x:%x", &bus, &vendor, &product) != 3) return true;
    return vendor == kNimboVendorId && product == kNimboProductId;
}

// The hidraw nodes as they come and go. On a desktop udevd sets a node's owner and access
// (the udev rule) before it passes the event on, so the "udev" events are the ones to
// follow: a Nimbo listed then is listed as this user may or may not open it. Where no udevd
// runs (a container, a minimal system such as the test machine's), libudev's "udev" monitor
// would stay silent; the kernel's own events serve there, sent once devtmpfs has made the
// node, which keeps the owner and mode the kernel gave it.
class UdevChangeSource final : public HidChangeSource {
public:
    UdevChangeSource() : udev_(udev_new()) {
        if (udev_ == nullptr) throw std::runtime_error("libudev could not be started");
        const bool udevdRuns = ::access("/run/udev/control", F_OK) == 0;
        monitor_ = udev_monitor_new_from_netlink(udev_, udevdRuns ? "udev" : "kernel");
        if (monitor_ == nullptr || udev_monitor_filter_add_match_subsystem_devtype(monitor_, "hidraw", nullptr) < 0 ||
            udev_monitor_enable_receiving(monitor_) < 0) {
            Release();
            throw std::runtime_error("the device monitor of libudev could not be started");
        }
        // Taking the notifications must never wait.
        const int fd = udev_monitor_get_fd(monitor_);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    ~UdevChangeSource() override { Release(); }
    UdevChangeSource(const UdevChangeSource&) = delete;
    UdevChangeSource& operator=(const UdevChangeSource&) = delete;

    WaitHandle Handle() const override { return udev_monitor_get_fd(monitor_); }

    bool TakeNotifications() override {
        bool nimbo = false;
        while (udev_device* device = udev_monitor_receive_device(monitor_)) {
            const char* action = udev_device_get_action(device);
            const std::string_view what = action != nullptr ? action : "";
            // A node that goes cannot be asked what it was: the list tells.
            if (what == "remove" || ((what == "add" || what == "change") && NamesNimbo(device))) nimbo = true;
            udev_device_unref(device);
        }
        return nimbo;
    }

private:
    void Release() {
        if (monitor_ != nullptr) udev_monitor_unref(monitor_);
        if (udev_ != nullptr) udev_unref(udev_);
        monitor_ = nullptr;
        udev_ = nullptr;
    }

    udev* udev_;
    udev_monitor* monitor_ = nullptr;
};

}  // namespace

std::unique_ptr<HidChangeSource> MakeSystemChangeSource() { return std::make_unique<UdevChangeSource>(); }

}  // namespace nimbo
