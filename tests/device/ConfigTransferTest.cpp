// The page loops with their log lines and progress, and the firmware version message.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/EmulatedRig.h"
#include "device/ConfigTransfer.h"

namespace nimbo {
namespace {

using Lines = std::vector<std::string>;

// Counts from 1 and includes both ends: 1 to 9 gives nine lines, from 1/64 to 9/64.
Lines PageLines(const std::string& text, int first, int last) {
    Lines lines;
    for (int n = first; n <= last; ++n) lines.push_back(text + std::to_string(n) + "/64");
    return lines;
}

ConfigImage Patterned() {
    ConfigImage image;
    auto bytes = image.Bytes();
    // The cast keeps the low eight bits. Pages are 32 bytes long, so page 0 starts with 3 and page
    // 1 with 32 * 7 + 3 = 227; the pattern repeats after 256 bytes, and any eight pages in a row
    // differ from one another.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return image;
}

class ConfigTransfer : public ::testing::Test {
protected:
    // Opens the emulated device through the real search, then drops the line that search logs,
    // because the tests compare the whole log.
    void SetUp() override { ASSERT_TRUE(FindDevice(rig.link, rig.backend, rig.log)); rig.log.lines.clear(); }
    // Checks after every test, failed transfers included, that closing gives back both handles.
    void TearDown() override {
        CloseDevice(rig.link);
        EXPECT_EQ(rig.backend.OpenHandles(), 0);
    }
    test::EmulatedRig rig;
};

TEST_F(ConfigTransfer, FullWriteLogsEveryPageThenSuccess) {
    const ConfigImage image = Patterned();
    EXPECT_TRUE(WriteConfigPages(image, rig.link, rig.log));
    Lines expected = PageLines("Page written: ", 1, 64);
    expected.push_back("Eeprom write success");
    EXPECT_EQ(rig.log.lines, expected);
    // A complete transfer sets the progress back to 0 but leaves its maximum at the number of
    // pages.
    EXPECT_EQ(rig.log.position, 0);
    EXPECT_EQ(rig.log.max, 64);
    EXPECT_TRUE(std::equal(image.Bytes().begin(), image.Bytes().end(), rig.device.ConfigMemory().begin()));
}

TEST_F(ConfigTransfer, WriteStopsAtTheFirstFailedPage) {
    // Pages are counted from 0 here and from 1 in the log, so page 0 is reported as 1/64.
    rig.device.FailPage(CMD_WRITE_CONFIG_PAGE, 0, PageFault::WrongEcho);
    EXPECT_FALSE(WriteConfigPages(Patterned(), rig.link, rig.log));
    EXPECT_EQ(rig.log.lines,
              (Lines{"Page write error: 1/64", "The device's reply answered another command (0xFC instead of 0xFD)."}));
    EXPECT_EQ(rig.log.position, 0);
    // One request in total: the failed page is not tried again and no later page is sent.
    EXPECT_EQ(rig.device.Requests(CMD_WRITE_CONFIG_PAGE), 1u);
}

TEST_F(ConfigTransfer, FullReadFillsTheImageAndWritesNoClosingLine) {
    const ConfigImage source = Patterned();
    // Fills the device's memory directly, so the read is tested without relying on the write.
    std::copy(source.Bytes().begin(), source.Bytes().end(), rig.device.ConfigMemory().begin());
    ConfigImage image;
    EXPECT_TRUE(ReadConfigPages(image, rig.link, rig.log));
    EXPECT_EQ(rig.log.lines, PageLines("Page read: ", 1, 64));
    EXPECT_EQ(rig.log.position, 0);
    EXPECT_EQ(image, source);
}

TEST_F(ConfigTransfer, ReadStopsAtPageTenLeavingTheRestUntouched) {
    const ConfigImage source = Patterned();
    std::copy(source.Bytes().begin(), source.Bytes().end(), rig.device.ConfigMemory().begin());
    rig.device.FailPage(CMD_READ_CONFIG_PAGE, 9, PageFault::BadChecksum);
    ConfigImage image;
    EXPECT_FALSE(ReadConfigPages(image, rig.link, rig.log));
    Lines expected = PageLines("Page read: ", 1, 9);
    expected.push_back("Page read error: 10/64");
    // The emulated fault sends a checksum one above the true sum, hence the + 1 in the expected
    // line.
    expected.push_back("The page's checksum did not match its data: the device sent " +
                       std::to_string(PageChecksum(source.Page(9)) + 1) + ", the data add up to " +
                       std::to_string(PageChecksum(source.Page(9))) + ".");
    EXPECT_EQ(rig.log.lines, expected);
    // After a failure the progress stays at the number of pages that were read, unlike the 0 after
    // a full read.
    EXPECT_EQ(rig.log.position, 9);
    const auto bytes = image.Bytes();
    // Nine pages of 32 bytes are the first 288 bytes. From there on the image keeps its initial
    // zeros, so the data of the page with the bad checksum must not be copied in.
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 9 * 32, source.Bytes().begin()));
    EXPECT_TRUE(std::all_of(bytes.begin() + 9 * 32, bytes.end(), [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(rig.device.Requests(CMD_READ_CONFIG_PAGE), 10u);
}

TEST(FirmwareVersionText, ShowsTwoDecimals) {
    // The number counts hundredths, and the part after the point is padded to two digits: 5
    // becomes 0.05, not 0.5.
    const std::pair<std::uint32_t, const char*> cases[] = {
        {109, "Firmware version: 1.09"}, {100, "Firmware version: 1.00"}, {5, "Firmware version: 0.05"},
        {0, "Firmware version: 0.00"},   {250, "Firmware version: 2.50"},
    };
    for (const auto& [version, text] : cases) EXPECT_EQ(FirmwareVersionText(version), text) << version;
}

TEST_F(ConfigTransfer, VersionShownInThePlainMessageDialog) {
    EXPECT_TRUE(ShowFirmwareVersion(rig.link, rig.dialogs));
    ASSERT_EQ(rig.dialogs.shown.size(), 1u);
    EXPECT_EQ(rig.dialogs.shown[0].kind, "message");
    EXPECT_EQ(rig.dialogs.shown[0].text, "Firmware version: 1.09");
    EXPECT_TRUE(rig.log.lines.empty());
}

TEST_F(ConfigTransfer, FailedVersionExchangeShowsNothing) {
    rig.device.FailPage(CMD_FIRMWARE_VERSION, 0, PageFault::NoReply);
    const auto shown = ShowFirmwareVersion(rig.link, rig.dialogs);
    // Has to stop the test when a version did arrive, since the next line asks for the failure.
    ASSERT_FALSE(shown);
    EXPECT_EQ(shown.Failure().text, "The device did not answer within 20 ms.");
    EXPECT_TRUE(rig.dialogs.shown.empty());
    EXPECT_TRUE(rig.log.lines.empty());
}

}  // namespace
}  // namespace nimbo
