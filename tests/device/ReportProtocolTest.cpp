// The four exchanges against the emulated device: request layout, checksum, the rules by
// which a reply is accepted or refused, and the reason a refused exchange gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "support/EmulatedRig.h"
#include "device/ReportProtocol.h"
#include "seams/Bytes.h"

namespace nimbo {
namespace {

using Page = std::array<std::uint8_t, kPageBytes>;
using Kind = ExchangeFailure::Kind;

Page Filled(std::uint8_t value) {
    Page p;
    p.fill(value);
    return p;
}

// 32 bytes of 0xFF add up to 32 * 255 = 8160, which needs more than one byte. The single 0x80 must
// count as 128; added as a signed char it would give -128.
TEST(PageChecksum, AddsTheDataBytesAsUnsignedNumbers) {
    EXPECT_EQ(PageChecksum(Filled(0xFF)), 8160);
    EXPECT_EQ(PageChecksum(Filled(0x00)), 0);
    Page one = Filled(0);
    one[0] = 0x80;
    EXPECT_EQ(PageChecksum(one), 128);
}

// Opens the link to the emulated device before each test and expects no handle left open after it.
// A test that needs reports waiting before the first request closes the link, queues them and
// opens it again.
class ReportProtocol : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so the tests can rely on an open link.
    // TearDown still runs.
    void SetUp() override { ASSERT_TRUE(FindDevice(rig.link, rig.backend, rig.log)); }
    void TearDown() override {
        CloseDevice(rig.link);
        EXPECT_EQ(rig.backend.OpenHandles(), 0);
    }
    // The last request as the host sent it, report ID in front.
    HidReport Sent() const {
        // The device sees its request without the report ID, so the copy starts one byte in and
        // r[0] stays 0. Every index a test uses on this report is therefore one higher than the
        // device's own: the command is at r[1] here and at byte 0 there.
        HidReport r{};
        std::copy(rig.device.LastRequest().begin(), rig.device.LastRequest().end(), r.begin() + 1);
        return r;
    }
    test::EmulatedRig rig;
};

// Page 1695 is 0x069F, sent as 9F 06. The data add up to 8160, which is 0x1FE0, sent as E0 1F.
// Both numbers have two different bytes, so a swapped order would show.
TEST_F(ReportProtocol, WritePageRequestCarriesIndexDataAndChecksumLittleEndian) {
    ASSERT_TRUE(WriteFirmwarePage(rig.link, 1695, Filled(0xFF)));
    const HidReport r = Sent();
    EXPECT_EQ(r[1], CMD_WRITE_FIRMWARE_PAGE);
    EXPECT_EQ(r[2], 0x9F);
    EXPECT_EQ(r[3], 0x06);
    // The 32 data bytes fill 4 to 35, the checksum follows at 36 and 37, and the rest of the
    // report must be zero.
    EXPECT_TRUE(std::all_of(r.begin() + 4, r.begin() + 36, [](std::uint8_t b) { return b == 0xFF; }));
    EXPECT_EQ(r[36], 0xE0);
    EXPECT_EQ(r[37], 0x1F);
    EXPECT_TRUE(std::all_of(r.begin() + 38, r.end(), [](std::uint8_t b) { return b == 0; }));
}

// Uses the last configuration page, 63, which starts at byte 63 * 32 = 2016 of the memory. The
// device's memory is checked before the page is read back, so a write and a read that were wrong
// in the same way could not cancel out.
TEST_F(ReportProtocol, ConfigPagesRoundTripThroughTheDevice) {
    Page page{};
    // Gives 0xE0 to 0xFF, a different value for each byte, so a shifted or reordered page cannot
    // compare equal.
    for (std::size_t i = 0; i < page.size(); ++i) page[i] = static_cast<std::uint8_t>(0xE0 + i);
    ASSERT_TRUE(WriteConfigPage(rig.link, 63, page));
    EXPECT_TRUE(std::equal(page.begin(), page.end(), rig.device.ConfigMemory().begin() + 63 * 32));
    Page back{};
    ASSERT_TRUE(ReadConfigPage(rig.link, 63, back));
    EXPECT_EQ(back, page);
    EXPECT_EQ(Sent()[1], CMD_READ_CONFIG_PAGE);
    EXPECT_EQ(Sent()[2], 63);
}

// 109 fits in one byte; 0x01020304 has four different ones, so any wrong byte order or width gives
// another number.
TEST_F(ReportProtocol, VersionReplyIsTheLittleEndianNumberAfterTheEcho) {
    for (const std::uint32_t version : {109u, 0x01020304u}) {
        rig.device.SetFirmwareVersion(version);
        const auto got = QueryFirmwareVersion(rig.link);
        ASSERT_TRUE(got);
        EXPECT_EQ(*got, version);
    }
}

// The page number in a read reply is not a reason to refuse it: the data are still delivered, here
// the 0x42 stored in the first byte of page 5.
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
    // Each byte holds the number of its page, so the data alone tell which page a reply came from.
    for (std::size_t i = 0; i < NimboDeviceLogic::kConfigSize; ++i) {
        rig.device.ConfigMemory()[i] = static_cast<std::uint8_t>(i / kPageBytes);
    }
    // The second copy of page 2's reply is still waiting when page 3 is requested. Taken as the
    // answer, it would fill the destination with twos instead of threes.
    rig.backend.FailOnBus(CMD_READ_CONFIG_PAGE, 2, BusFault::DuplicateReply);
    Page back{};
    ASSERT_TRUE(ReadConfigPage(rig.link, 2, back));
    ASSERT_TRUE(ReadConfigPage(rig.link, 3, back));
    EXPECT_EQ(back, Filled(3));
    // Page 2 is read once more right before a different command, so a read reply left waiting
    // would meet the version query.
    ASSERT_TRUE(ReadConfigPage(rig.link, 2, back));
    const auto version = QueryFirmwareVersion(rig.link);
    ASSERT_TRUE(version);
    EXPECT_EQ(*version, NimboDeviceLogic::kDefaultFirmwareVersion);

    // A reply of the right command with a right checksum, waiting before the first request.
    DeviceReply unasked;
    // Built in the device's layout, without a report ID: echo at 0, page number 0 at 1 and 2, data
    // from 3, checksum at 35. Its content would pass as an answer for page 0, so only its early
    // arrival can rule it out.
    unasked.bytes[0] = CMD_READ_CONFIG_PAGE;
    std::fill_n(unasked.bytes.begin() + 3, kPageBytes, std::uint8_t{0x55});
    PutU16(unasked.bytes, 35, PageChecksum(Filled(0x55)));
    // The report is sent while the link is closed, so it is there before the reopened link makes
    // its first request. The device's real page 0 holds zeros, not 0x55.
    CloseDevice(rig.link);
    rig.backend.SendUnasked(0, unasked);
    ASSERT_TRUE(FindDevice(rig.link, rig.backend, rig.log));
    ASSERT_TRUE(ReadConfigPage(rig.link, 0, back));
    EXPECT_EQ(back, Filled(0));
}

// A device that never stops sending leaves no way to tell its reply from the rest.
TEST_F(ReportProtocol, ReportsThatDoNotStopComingFailTheExchangeBeforeTheRequest) {
    CloseDevice(rig.link);
    // One report more than a single exchange clears before it gives up. The first write fails and
    // leaves one behind, which the second write clears before it sends.
    for (int i = 0; i < 1025; ++i) rig.backend.SendUnasked(0, DeviceReply{});
    ASSERT_TRUE(FindDevice(rig.link, rig.backend, rig.log));
    const Exchanged flooded = WriteConfigPage(rig.link, 0, Filled(1));
    ASSERT_FALSE(flooded);
    EXPECT_EQ(flooded.Failure().kind, Kind::Flooded);
    EXPECT_EQ(flooded.Failure().text, "The device kept sending reports unasked, so its reply could not be told from them.");
    // The exchange gave up before sending, so the device never saw the write and its memory is
    // unchanged.
    EXPECT_EQ(rig.device.Requests(CMD_WRITE_CONFIG_PAGE), 0u);
    EXPECT_TRUE(WriteConfigPage(rig.link, 0, Filled(1)));  // the last one was drained this time
}

// One row of the refusal table: the fault set for a command, and the kind and full text the failed
// exchange must report. The name becomes the last part of the test's name.
struct Refusal {
    const char* name;
    std::uint8_t command;
    PageFault fault;
    Kind kind;
    const char* reason;
};
// gtest finds this by argument-dependent lookup and prints the row's name instead of the raw bytes
// of the struct.
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one that ReportProtocol already has.
class RefusedReply : public ReportProtocol, public ::testing::WithParamInterface<Refusal> {};

// Each refused exchange fails with its reason and leaves a read's destination as it was.
TEST_P(RefusedReply, FailsTheExchangeSayingWhy) {
    const Refusal& c = GetParam();
    // Page 3 is a zero-based index, the one the calls below use. The version query takes no page,
    // yet its rows expect the fault to hit it as well.
    rig.device.FailPage(c.command, 3, c.fault);
    const Page data = Filled(0x11);
    Page destination = Filled(0xAA);
    std::optional<ExchangeFailure> failure;
    // Generic because the version query returns another result type than the page exchanges. A
    // failed ASSERT leaves only this lambda, so failure stays empty and the check after the switch
    // ends the test.
    const auto take = [&](const auto& result) {
        ASSERT_FALSE(result);
        failure = result.Failure();
    };
    switch (c.command) {
        case CMD_READ_CONFIG_PAGE:
            take(ReadConfigPage(rig.link, 3, destination));
            EXPECT_EQ(destination, Filled(0xAA));
            break;
        case CMD_WRITE_CONFIG_PAGE: take(WriteConfigPage(rig.link, 3, data)); break;
        case CMD_WRITE_FIRMWARE_PAGE: take(WriteFirmwarePage(rig.link, 3, data)); break;
        default: take(QueryFirmwareVersion(rig.link)); break;
    }
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, c.kind);
    EXPECT_EQ(failure->text, c.reason);
    // Exactly one request: a refused reply is not followed by a second try.
    EXPECT_EQ(rig.device.Requests(c.command), 1u);
}

// Page 3 of the device holds zeros; the rig waits 20 ms for a reply.
INSTANTIATE_TEST_SUITE_P(
    Replies, RefusedReply,
    ::testing::Values(
        Refusal{"ReadChecksumOffByOne", CMD_READ_CONFIG_PAGE, PageFault::BadChecksum, Kind::BadChecksum,
                "The page's checksum did not match its data: the device sent 1, the data add up to 0."},
        Refusal{"ReadWrongEcho", CMD_READ_CONFIG_PAGE, PageFault::WrongEcho, Kind::OtherCommand,
                "The device's reply answered another command (0xFD instead of 0xFC)."},
        Refusal{"ReadShortReport", CMD_READ_CONFIG_PAGE, PageFault::ShortReport, Kind::ShortReply,
                "The device's reply was too short: 16 of 64 bytes."},
        Refusal{"ReadNoReplyWithinTheBound", CMD_READ_CONFIG_PAGE, PageFault::NoReply, Kind::NoAnswer,
                "The device did not answer within 20 ms."},
        Refusal{"WriteAnsweredWithReadEcho", CMD_WRITE_CONFIG_PAGE, PageFault::WrongEcho, Kind::OtherCommand,
                "The device's reply answered another command (0xFC instead of 0xFD)."},
        Refusal{"WriteNoReply", CMD_WRITE_CONFIG_PAGE, PageFault::NoReply, Kind::NoAnswer,
                "The device did not answer within 20 ms."},
        Refusal{"FirmwareShortReport", CMD_WRITE_FIRMWARE_PAGE, PageFault::ShortReport, Kind::ShortReply,
                "The device's reply was too short: 16 of 64 bytes."},
        Refusal{"VersionWrongEcho", CMD_FIRMWARE_VERSION, PageFault::WrongEcho, Kind::OtherCommand,
                "The device's reply answered another command (0xFC instead of 0xFB)."},
        Refusal{"VersionNoReply", CMD_FIRMWARE_VERSION, PageFault::NoReply, Kind::NoAnswer,
                "The device did not answer within 20 ms."}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(ReportProtocol, WriteFaultEchoesReadCommand) {
    // The wrong echo of a 0xFD request is exactly 0xFC.
    rig.device.FailPage(CMD_WRITE_CONFIG_PAGE, 0, PageFault::WrongEcho);
    // Starts as the host's report, with the ID at index 0, and goes straight to the device logic
    // without the link. Copying from index 1 drops the ID and puts the command at byte 0. The page
    // number, data and checksum all stay zero, and zero is the right sum for zero data.
    HidReport request{};
    request[1] = CMD_WRITE_CONFIG_PAGE;
    std::array<std::uint8_t, kDeviceReportSize> device{};
    std::copy(request.begin() + 1, request.end(), device.begin());
    const auto reply = rig.device.Answer(device);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->bytes[0], CMD_READ_CONFIG_PAGE);
}

// Not a ReportProtocol test, because that fixture opens the link and this one needs it unopened at
// first. All three exchanges must give the same reason, and the read must leave its destination
// alone.
TEST(ReportProtocolLink, ExchangesFailOnAbsentHandles) {
    test::EmulatedRig rig;
    const Page data = Filled(1);
    Page destination = Filled(0xAA);
    const std::string notOpen = "The device could not be opened, so the request was not sent.";
    const Exchanged write = WriteConfigPage(rig.link, 0, data);
    ASSERT_FALSE(write);
    EXPECT_EQ(write.Failure().kind, Kind::WriteNotOpen);
    EXPECT_EQ(write.Failure().text, notOpen);
    const Exchanged read = ReadConfigPage(rig.link, 0, destination);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.Failure().text, notOpen);
    const auto version = QueryFirmwareVersion(rig.link);
    ASSERT_FALSE(version);
    EXPECT_EQ(version.Failure().text, notOpen);
    EXPECT_EQ(destination, Filled(0xAA));

    // Write handle open, read handle refused: the request goes out, no reply is read.
    rig.backend.RefuseOpen(HidAccess::Read);
    // Finding the device still succeeds with only the write handle open; the lack of a read handle
    // shows up in the exchange.
    ASSERT_TRUE(FindDevice(rig.link, rig.backend, rig.log));
    const Exchanged unread = WriteConfigPage(rig.link, 0, data);
    ASSERT_FALSE(unread);
    EXPECT_EQ(unread.Failure().kind, Kind::ReadNotOpen);
    EXPECT_EQ(unread.Failure().text, "The request was sent, but the device could not be opened to read its reply.");
    // The count of one covers the whole test: the write tried before the link was opened never
    // reached the device, and this one did although its exchange failed.
    EXPECT_EQ(rig.device.Requests(CMD_WRITE_CONFIG_PAGE), 1u);
    CloseDevice(rig.link);
    EXPECT_EQ(rig.backend.OpenHandles(), 0);
}

// A handle that fails as hidapi does: -1 and the library's own words for why. Waiting
// reports are never there; a reply is the report ID in front of 64 zero bytes.
class ScriptedHandle final : public HidHandle {
public:
    ScriptedHandle(int result, std::string error) : result_(result), error_(std::move(error)) {}
    int Write(const HidReport&) override { return result_; }
    int Read(HidReport& report, std::chrono::milliseconds timeout) override {
        report.fill(0);
        // A zero timeout is the look for reports already waiting, and 0 says there are none.
        // Returning the scripted result there would make a handle with whole replies seem never to
        // run dry, and the exchange would not get as far as its request.
        return timeout.count() == 0 ? 0 : result_;
    }
    std::string LastError() const override { return error_; }

private:
    int result_;
    std::string error_;
};

// written and read are what the two handles return: 65 for a whole report, a smaller count for
// part of one, 0 for a read that timed out, -1 for a failure. libraryText is what the failing
// handle gives as its last error.
struct HandleFailure {
    const char* name;
    int written;
    int read;
    const char* libraryText;
    Kind kind;
    const char* reason;
};
void PrintTo(const HandleFailure& f, std::ostream* os) { *os << f.name; }

class FailingHandle : public ::testing::TestWithParam<HandleFailure> {};

// The link waits its default 3 s here; the handles answer at once.
TEST_P(FailingHandle, GivesTheLibrarysWordsOrAGuess) {
    const HandleFailure& f = GetParam();
    DeviceLink link;
    // The library's words go to the read handle if the read fails and otherwise to the write
    // handle; the other handle has none. A reason that contains the words therefore shows that the
    // right handle was asked.
    link.writeHandle = std::make_unique<ScriptedHandle>(f.written, f.read < 0 ? "" : f.libraryText);
    link.readHandle = std::make_unique<ScriptedHandle>(f.read, f.read < 0 ? f.libraryText : "");
    const Exchanged result = WriteConfigPage(link, 0, Filled(1));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.Failure().kind, f.kind);
    EXPECT_EQ(result.Failure().text, f.reason);
}

// The handles return int, so the size is converted once here for the rows below.
constexpr int kWhole = static_cast<int>(kHidReportSize);

INSTANTIATE_TEST_SUITE_P(
    Handles, FailingHandle,
    ::testing::Values(
        HandleFailure{"UnpluggedOnLinux", -1, kWhole, "No such device", Kind::NotSent,
                      "The request could not be sent to the device: No such device."},
        HandleFailure{"WordsEndingInAPeriodAndLineEnd", -1, kWhole,
                      "WriteFile: (0x0000048F) The device is not connected.\r\n", Kind::NotSent,
                      "The request could not be sent to the device: WriteFile: (0x0000048F) The device is not connected."},
        HandleFailure{"WriteFailedWithoutWords", -1, kWhole, "", Kind::NotSent,
                      "The request could not be sent to the device; it may have been unplugged."},
        HandleFailure{"PartOfTheRequestWritten", 12, kWhole, "", Kind::NotSent,
                      "The request could not be sent to the device: only 12 of 65 bytes went out."},
        HandleFailure{"ReadFailed", kWhole, -1, "hid_read_timeout: unexpected poll error (device disconnected)",
                      Kind::NotReceived,
                      "The device's reply could not be read: hid_read_timeout: unexpected poll error (device "
                      "disconnected)."},
        HandleFailure{"ReadFailedWithoutWords", kWhole, -1, "", Kind::NotReceived,
                      "The device's reply could not be read; it may have been unplugged."},
        HandleFailure{"NoAnswerWithinTheDefaultBound", kWhole, 0, "", Kind::NoAnswer,
                      "The device did not answer within 3 s."}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace nimbo
