// The four exchanges against the emulated device: request layout, checksum and the rules
// by which a reply is accepted or refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "support/EmulatedRig.h"
#include "device/ReportProtocol.h"
#include "seams/Bytes.h"

namespace nimbo {
namespace {

using Page = std::array<std::uint8_t, kPageBytes>;

Page Filled(std::uint8_t value) {
    Page p;
    p.fill(value);
    return p;
}

TEST(PageChecksum, AddsTheDataBytesAsUnsignedNumbers) {
    EXPECT_EQ(PageChecksum(Filled(0xFF)), 8160);
    EXPECT_EQ(PageChecksum(Filled(0x00)), 0);
    Page one = Filled(0);
    one[0] = 0x80;
    EXPECT_EQ(PageChecksum(one), 128);
}

class ReportProtocol : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(FindDevice(rig.link, rig.backend, rig.log)); }
    void TearDown() override {
        CloseDevice(rig.link);
        EXPECT_EQ(rig.backend.OpenHandles(), 0);
    }
    // The last request as the host sent it, report ID in front.
    HidReport Sent() const {
        HidReport r{};
        std::copy(rig.device.LastRequest().begin(), rig.device.LastRequest().end(), r.begin() + 1);
        return r;
    }
    test::EmulatedRig rig;
};

TEST_F(ReportProtocol, WritePageRequestCarriesIndexDataAndChecksumLittleEndian) {
    ASSERT_TRUE(WriteFirmwarePage(rig.link, 1695, Filled(0xFF)));
    const HidReport r = Sent();
    EXPECT_EQ(r[1], CMD_WRITE_FIRMWARE_PAGE);
    EXPECT_EQ(r[2], 0x9F);
    EXPECT_EQ(r[3], 0x06);
    EXPECT_TRUE(std::all_of(r.begin() + 4, r.begin() + 36, [](std::uint8_t b) { return b == 0xFF; }));
    EXPECT_EQ(r[36], 0xE0);
    EXPECT_EQ(r[37], 0x1F);
    EXPECT_TRUE(std::all_of(r.begin() + 38, r.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST_F(ReportProtocol, ConfigPagesRoundTripThroughTheDevice) {
    Page page{};
    for (std::size_t i = 0; i < page.size(); ++i) page[i] = static_cast<std::uint8_t>(0xE0 + i);
    ASSERT_TRUE(WriteConfigPage(rig.link, 63, page));
    EXPECT_TRUE(std::equal(page.begin(), page.end(), rig.device.ConfigMemory().begin() + 63 * 32));
    Page back{};
    ASSERT_TRUE(ReadConfigPage(rig.link, 63, back));
    EXPECT_EQ(back, page);
    EXPECT_EQ(Sent()[1], CMD_READ_CONFIG_PAGE);
    EXPECT_EQ(Sent()[2], 63);
}

TEST_F(ReportProtocol, VersionReplyIsTheLittleEndianNumberAfterTheEcho) {
    rig.device.SetFirmwareVersion(109);
    EXPECT_EQ(QueryFirmwareVersion(rig.link), 109u);
    rig.device.SetFirmwareVersion(0x01020304);
    EXPECT_EQ(QueryFirmwareVersion(rig.link), 0x01020304u);
}

TEST_F(ReportProtocol, ReadReplyNamingAnotherPageIsAccepted) {
    rig.device.ConfigMemory()[5 * 32] = 0x42;
    rig.device.FailPage(CMD_READ_CONFIG_PAGE, 5, PageFault::OtherPage);
    Page back{};
    EXPECT_TRUE(ReadConfigPage(rig.link, 5, back));
    EXPECT_EQ(back[0], 0x42);
}

// Replies are matched by order only, so a report that already waits when a request goes
// out must not answer it: the reply after a duplicated one, and the first reply after an
// unasked report, are the device's answers to their own requests.
TEST_F(ReportProtocol, AReportAlreadyWaitingIsNotTakenAsTheReply) {
    for (std::size_t i = 0; i < NimboDeviceLogic::kConfigSize; ++i) {
        rig.device.ConfigMemory()[i] = static_cast<std::uint8_t>(i / kPageBytes);
    }
    rig.backend.FailOnBus(CMD_READ_CONFIG_PAGE, 2, BusFault::DuplicateReply);
    Page back{};
    ASSERT_TRUE(ReadConfigPage(rig.link, 2, back));
    ASSERT_TRUE(ReadConfigPage(rig.link, 3, back));
    EXPECT_EQ(back, Filled(3));
    ASSERT_TRUE(ReadConfigPage(rig.link, 2, back));
    EXPECT_EQ(QueryFirmwareVersion(rig.link), NimboDeviceLogic::kDefaultFirmwareVersion);

    // A reply of the right command with a right checksum, waiting before the first request.
    DeviceReply unasked;
    unasked.bytes[0] = CMD_READ_CONFIG_PAGE;
    std::fill_n(unasked.bytes.begin() + 3, kPageBytes, std::uint8_t{0x55});
    PutU16(unasked.bytes, 35, PageChecksum(Filled(0x55)));
    CloseDevice(rig.link);
    rig.backend.SendUnasked(0, unasked);
    ASSERT_TRUE(FindDevice(rig.link, rig.backend, rig.log));
    ASSERT_TRUE(ReadConfigPage(rig.link, 0, back));
    EXPECT_EQ(back, Filled(0));
}

// A device that never stops sending leaves no way to tell its reply from the rest.
TEST_F(ReportProtocol, ReportsThatDoNotStopComingFailTheExchangeBeforeTheRequest) {
    CloseDevice(rig.link);
    for (int i = 0; i < 1025; ++i) rig.backend.SendUnasked(0, DeviceReply{});
    ASSERT_TRUE(FindDevice(rig.link, rig.backend, rig.log));
    EXPECT_FALSE(WriteConfigPage(rig.link, 0, Filled(1)));
    EXPECT_EQ(rig.device.Requests(CMD_WRITE_CONFIG_PAGE), 0u);
    EXPECT_TRUE(WriteConfigPage(rig.link, 0, Filled(1)));  // the last one was drained this time
}

struct Refusal {
    const char* name;
    std::uint8_t command;
    PageFault fault;
};
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class RefusedReply : public ReportProtocol, public ::testing::WithParamInterface<Refusal> {};

// Each refused exchange gives false and leaves a read's destination as it was.
TEST_P(RefusedReply, FailsTheExchange) {
    const Refusal& c = GetParam();
    rig.device.FailPage(c.command, 3, c.fault);
    const Page data = Filled(0x11);
    Page destination = Filled(0xAA);
    switch (c.command) {
        case CMD_READ_CONFIG_PAGE:
            EXPECT_FALSE(ReadConfigPage(rig.link, 3, destination));
            EXPECT_EQ(destination, Filled(0xAA));
            break;
        case CMD_WRITE_CONFIG_PAGE: EXPECT_FALSE(WriteConfigPage(rig.link, 3, data)); break;
        case CMD_WRITE_FIRMWARE_PAGE: EXPECT_FALSE(WriteFirmwarePage(rig.link, 3, data)); break;
        default: EXPECT_FALSE(QueryFirmwareVersion(rig.link)); break;
    }
    EXPECT_EQ(rig.device.Requests(c.command), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, RefusedReply,
    ::testing::Values(Refusal{"ReadChecksumOffByOne", CMD_READ_CONFIG_PAGE, PageFault::BadChecksum},
                      Refusal{"ReadWrongEcho", CMD_READ_CONFIG_PAGE, PageFault::WrongEcho},
                      Refusal{"ReadShortReport", CMD_READ_CONFIG_PAGE, PageFault::ShortReport},
                      Refusal{"ReadNoReplyWithinTheBound", CMD_READ_CONFIG_PAGE, PageFault::NoReply},
                      Refusal{"WriteAnsweredWithReadEcho", CMD_WRITE_CONFIG_PAGE, PageFault::WrongEcho},
                      Refusal{"WriteNoReply", CMD_WRITE_CONFIG_PAGE, PageFault::NoReply},
                      Refusal{"FirmwareShortReport", CMD_WRITE_FIRMWARE_PAGE, PageFault::ShortReport},
                      Refusal{"VersionWrongEcho", CMD_FIRMWARE_VERSION, PageFault::WrongEcho},
                      Refusal{"VersionNoReply", CMD_FIRMWARE_VERSION, PageFault::NoReply}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(ReportProtocol, WriteFaultEchoesReadCommand) {
    // The wrong echo of a 0xFD request is exactly 0xFC.
    rig.device.FailPage(CMD_WRITE_CONFIG_PAGE, 0, PageFault::WrongEcho);
    HidReport request{};
    request[1] = CMD_WRITE_CONFIG_PAGE;
    std::array<std::uint8_t, kDeviceReportSize> device{};
    std::copy(request.begin() + 1, request.end(), device.begin());
    const auto reply = rig.device.Answer(device);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->bytes[0], CMD_READ_CONFIG_PAGE);
}

TEST(ReportProtocolLink, ExchangesFailOnAbsentHandles) {
    test::EmulatedRig rig;
    const Page data = Filled(1);
    Page destination = Filled(0xAA);
    EXPECT_FALSE(WriteConfigPage(rig.link, 0, data));
    EXPECT_FALSE(ReadConfigPage(rig.link, 0, destination));
    EXPECT_FALSE(QueryFirmwareVersion(rig.link));
    EXPECT_EQ(destination, Filled(0xAA));

    // Write handle open, read handle refused: the request goes out, no reply is read.
    rig.backend.RefuseOpen(HidAccess::Read);
    ASSERT_TRUE(FindDevice(rig.link, rig.backend, rig.log));
    EXPECT_FALSE(WriteConfigPage(rig.link, 0, data));
    EXPECT_EQ(rig.device.Requests(CMD_WRITE_CONFIG_PAGE), 1u);
    CloseDevice(rig.link);
    EXPECT_EQ(rig.backend.OpenHandles(), 0);
}

}  // namespace
}  // namespace nimbo
