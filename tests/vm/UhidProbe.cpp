// A bare virtual device for checking the VM's HID stack: it answers every output
// report with the same 64 bytes, so a shell can see a report go round through hidraw.
#include <poll.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>

#include "emulator/NimboDescriptor.h"
#include "emulator/UhidDevice.h"

int main() {
    using namespace nimbo::emulator;
    try {
        UhidDevice device("/dev/uhid");
        device.Create({kDeviceName, kVendorId, kProductId, kReportDescriptor});
        std::fprintf(stderr, "probe: device created\n");
        for (;;) {
            pollfd pfd{device.Fd(), POLLIN, 0};
            if (::poll(&pfd, 1, -1) < 0) return 1;
            const UhidEvent ev = device.ReadEvent();
            if (ev.kind != UhidEvent::Kind::Output) continue;
            std::array<std::uint8_t, kReportSize> reply{};
            // hidraw passes the report-ID byte (0 for an unnumbered report) in front.
            const auto from = ev.data.begin() + (ev.data.empty() ? 0 : 1);
            std::copy(from, from + std::min<std::ptrdiff_t>(ev.data.end() - from, kReportSize), reply.begin());
            device.SendInput(reply);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "probe: %s\n", e.what());
        return 1;
    }
}
