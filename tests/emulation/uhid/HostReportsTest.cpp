// The virtual device's handling of what the host writes: the report ID byte, malformed
// lengths, the silent device and the unplug switch.
#include "emulation/uhid/HostReports.h"

#include <gtest/gtest.h>

#include <vector>

#include "seams/Bytes.h"

namespace nimbo::emulator {
namespace {

// A request as the host writes it to hidraw: report ID 0, command, page, 32 data bytes.
std::vector<std::uint8_t> Written(std::uint8_t command, std::uint16_t page = 0, std::uint8_t fill = 0) {
    std::vector<std::uint8_t> bytes(kHidReportSize, 0);
    bytes[report::kCommand] = command;
    PutU16(bytes, report::kPageIndex, page);
    for (std::size_t i = 0; i < kPageBytes; ++i) bytes[report::kPageData + i] = fill;
    PutU16(bytes, report::kPageChecksum, static_cast<std::uint16_t>(fill * kPageBytes));
    return bytes;
}

TEST(HostReports, AnswersAWholeReportWithTheDeviceLogicsReply) {
    NimboDeviceLogic device;
    HostReports reports(device, {});
    const HostReportOutcome outcome = reports.Take(Written(CMD_FIRMWARE_VERSION));
    ASSERT_EQ(outcome.kind, HostReportOutcome::Kind::Reply);
    ASSERT_EQ(outcome.reply.size(), kDeviceReportSize);  // input reports carry no report ID
    EXPECT_EQ(outcome.reply[0], CMD_FIRMWARE_VERSION);
    EXPECT_EQ(GetU32(outcome.reply, 1), NimboDeviceLogic::kDefaultFirmwareVersion);
}

TEST(HostReports, AWriteCarriesOutOnTheDeviceMemory) {
    NimboDeviceLogic device;
    HostReports reports(device, {});
    ASSERT_EQ(reports.Take(Written(CMD_WRITE_CONFIG_PAGE, 5, 0xA5)).kind, HostReportOutcome::Kind::Reply);
    EXPECT_EQ(device.ConfigMemory()[5 * kPageBytes], 0xA5);
    EXPECT_EQ(device.ConfigMemory()[6 * kPageBytes - 1], 0xA5);
}

// Over USB a zero report ID never reaches the device, while a non-zero first byte goes
// out as part of the report: 64 bytes starting with the command still make a request.
TEST(HostReports, OnlyReportsThatReachAUsbDeviceWhole) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> written;
        HostReportOutcome::Kind expected;
    };
    std::vector<std::uint8_t> noReportId = Written(CMD_FIRMWARE_VERSION);
    noReportId.erase(noReportId.begin());
    std::vector<std::uint8_t> tooLong = Written(CMD_FIRMWARE_VERSION);
    tooLong.push_back(0);
    const std::vector<Case> cases = {
        {"no report ID", noReportId, HostReportOutcome::Kind::Reply},
        {"report ID and 63 bytes", std::vector<std::uint8_t>(64, 0), HostReportOutcome::Kind::Ignored},
        {"report ID and 65 bytes", tooLong, HostReportOutcome::Kind::Ignored},
        {"a few bytes", {0, CMD_FIRMWARE_VERSION}, HostReportOutcome::Kind::Ignored},
        {"nothing", {}, HostReportOutcome::Kind::Ignored},
    };
    for (const Case& c : cases) {
        NimboDeviceLogic device;
        HostReports reports(device, {});
        EXPECT_EQ(reports.Take(c.written).kind, c.expected) << c.what;
    }
}

TEST(HostReports, ASilentDeviceNeverAnswers) {
    NimboDeviceLogic device;
    HostReports reports(device, {.silent = true, .unplug = std::nullopt});
    EXPECT_EQ(reports.Take(Written(CMD_FIRMWARE_VERSION)).kind, HostReportOutcome::Kind::NoReply);
    EXPECT_EQ(reports.Take(Written(CMD_READ_CONFIG_PAGE, 0)).kind, HostReportOutcome::Kind::NoReply);
}

TEST(HostReports, UnplugsAtTheNamedPageWithoutCarryingItOut) {
    NimboDeviceLogic device;
    HostReports reports(device, {.silent = false, .unplug = ParseFailureSwitch("firmware:3")});
    EXPECT_EQ(reports.Take(Written(CMD_WRITE_FIRMWARE_PAGE, 0, 1)).kind, HostReportOutcome::Kind::Reply);
    EXPECT_EQ(reports.Take(Written(CMD_WRITE_FIRMWARE_PAGE, 1, 2)).kind, HostReportOutcome::Kind::Reply);
    // The same page index of another command is no reason to leave.
    EXPECT_EQ(reports.Take(Written(CMD_READ_CONFIG_PAGE, 2)).kind, HostReportOutcome::Kind::Reply);
    EXPECT_EQ(reports.Take(Written(CMD_WRITE_FIRMWARE_PAGE, 2, 3)).kind, HostReportOutcome::Kind::Unplug);
    EXPECT_EQ(device.FirmwarePagesStored(), 2u);
}

}  // namespace
}  // namespace nimbo::emulator
