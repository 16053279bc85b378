#include "device/HidapiBackend.h"

#include <hidapi.h>
#if defined(__APPLE__) && defined(HID_API_MAKE_VERSION)
#if HID_API_VERSION >= HID_API_MAKE_VERSION(0, 12, 0)
#include <hidapi_darwin.h>
#define NIMBO_HIDAPI_SHARED_OPEN 1
#endif
#endif

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "device/HidNodeAccess.h"
#include "seams/Utf8.h"

namespace nimbo {

namespace {

// hidapi hands out the serial number as a wide string: UTF-32 where wchar_t has 32 bits,
// UTF-16 where it has 16.
std::string SerialText(const wchar_t* serial) {
    std::string text;
    if (serial == nullptr) return text;
    for (const wchar_t* p = serial; *p != L'\0'; ++p) {
        char32_t c = static_cast<char32_t>(*p);
        if constexpr (sizeof(wchar_t) == 2) {
            if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(p[1]) - 0xDC00);
                ++p;
            }
        }
        AppendUtf8(text, c);
    }
    return text;
}

// hidapi's error texts come as wide strings too; the log takes ISO-8859-1, so a character
// beyond it becomes '?'. hidapi words the absence of an error as "Success".
std::string ErrorText(const wchar_t* error) {
    std::string text;
    if (error == nullptr) return text;
    for (const wchar_t* p = error; *p != L'\0'; ++p) {
        const auto c = static_cast<std::uint32_t>(*p);
        text += c <= 0xFF ? static_cast<char>(c) : '?';
    }
    return text == "Success" ? std::string() : text;
}

class HidapiHandle final : public HidHandle {
public:
    HidapiHandle(hid_device* device, HidAccess access) : device_(device), access_(access) {}
    ~HidapiHandle() override { hid_close(device_); }
    HidapiHandle(const HidapiHandle&) = delete;
    HidapiHandle& operator=(const HidapiHandle&) = delete;

    // hid_write takes the report ID in front and counts it among the bytes written.
    int Write(const HidReport& report) override {
        if (access_ != HidAccess::Write) return -1;
        return hid_write(device_, report.data(), report.size());
    }

    // An unnumbered input report comes without its report ID, so the 64 bytes land in
    // bytes 1..64 and count as the whole 65-byte report.
    int Read(HidReport& report, std::chrono::milliseconds timeout) override {
        if (access_ != HidAccess::Read) return -1;
        report.fill(0);
        const auto ms = std::clamp<std::chrono::milliseconds::rep>(timeout.count(), 0, std::numeric_limits<int>::max());
        const int n = hid_read_timeout(device_, report.data() + 1, kDeviceReportSize, static_cast<int>(ms));
        if (n < 0) return -1;
        return n == 0 ? 0 : n + 1;
    }

    std::string LastError() const override { return ErrorText(hid_error(device_)); }

private:
    hid_device* device_;
    HidAccess access_;
};

}  // namespace

HidapiBackend::HidapiBackend() {
    if (hid_init() != 0) throw std::runtime_error("The HID library could not be started");
#ifdef NIMBO_HIDAPI_SHARED_OPEN
    // The device is opened twice, and other programs may use it too.
    hid_darwin_set_open_exclusive(0);
#endif
}

HidapiBackend::~HidapiBackend() { hid_exit(); }

std::vector<HidInterface> HidapiBackend::Enumerate() {
    std::vector<HidInterface> list;
    hid_device_info* all = hid_enumerate(0, 0);
    for (const hid_device_info* d = all; d != nullptr; d = d->next) {
        if (d->path == nullptr) continue;
        list.push_back({d->path, d->vendor_id, d->product_id, SerialText(d->serial_number), MayOpenHidPath(d->path)});
    }
    hid_free_enumeration(all);
    return list;
}

std::unique_ptr<HidHandle> HidapiBackend::Open(const std::string& path, HidAccess access) {
    hid_device* device = hid_open_path(path.c_str());
    if (device == nullptr) return nullptr;
    return std::make_unique<HidapiHandle>(device, access);
}

}  // namespace nimbo
