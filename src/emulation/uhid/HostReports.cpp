#include "emulation/uhid/HostReports.h"

#include "seams/Bytes.h"

namespace nimbo::emulator {

namespace {

// Offsets within the 64-byte report, which lacks the host's report ID byte.
constexpr std::size_t kCommandAt = report::kCommand - 1;
constexpr std::size_t kPageIndexAt = report::kPageIndex - 1;

}  // namespace

HostReportOutcome HostReports::Take(std::span<const std::uint8_t> written) {
    // The device has no numbered reports, so the host puts a zero report ID in front,
    // which the USB driver drops: the device gets what follows. A non-zero first byte
    // would go over the wire as part of the report.
    if (!written.empty() && written.front() == 0) written = written.subspan(1);
    if (written.size() != kDeviceReportSize) return {HostReportOutcome::Kind::Ignored, {}};
    const std::span<const std::uint8_t, kDeviceReportSize> report(written.data(), kDeviceReportSize);

    if (IsUnplugRequest(report)) return {HostReportOutcome::Kind::Unplug, {}};
    const std::optional<DeviceReply> answer = device_.Answer(report);
    if (behaviour_.silent || !answer) return {HostReportOutcome::Kind::NoReply, {}};
    return {HostReportOutcome::Kind::Reply,
            std::vector<std::uint8_t>(answer->bytes.begin(), answer->bytes.begin() + static_cast<std::ptrdiff_t>(answer->size))};
}

bool HostReports::IsUnplugRequest(std::span<const std::uint8_t, kDeviceReportSize> report) const {
    if (!behaviour_.unplug) return false;
    return report[kCommandAt] == behaviour_.unplug->command &&
           GetU16(report, kPageIndexAt) == behaviour_.unplug->pageIndex;
}

}  // namespace nimbo::emulator
