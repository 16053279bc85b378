// "Upload firmware" over the emulated device: file checks, paging, padding, failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include "support/EmulatedRig.h"
#include "session/FirmwareUpload.h"
#include "platform/Paths.h"

namespace nimbo {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

// Byte i is seed + i * 13 modulo 256. As 13 is odd, the values repeat only after 256 bytes, so two
// neighbouring 32-byte pages differ and a swap of them would show. Pattern(33, 7) ends in 7 + 32 *
// 13 = 423, stored as 167, which cannot be taken for zero padding.
Bytes Pattern(std::size_t size, std::uint8_t seed) {
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 13);
    return b;
}

// File makes an input, Upload answers the open dialog with it and runs the sequence, and the tests
// then read the outcome from rig: the log lines, the boxes shown and what reached the device.
class FirmwareUpload : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name and a random number keep test programs running side by side out of each
        // other's folder.
        dir = fs::temp_directory_path() /
              ("nimbo-fw-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
               std::to_string(std::random_device{}()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        fs::remove_all(dir);
        // Checked after each test, so an upload that was refused, cancelled or broken off must
        // have closed its handles too.
        EXPECT_FALSE(rig.link.writeHandle);
        EXPECT_FALSE(rig.link.readHandle);
        EXPECT_EQ(rig.backend.OpenHandles(), 0);
    }
    std::string File(const Bytes& bytes, const std::string& name = "fw.bin") {
        const fs::path path = dir / name;
        // Binary mode keeps the bytes as given. The stream closes on return, before the caller can
        // use the path; a second call with the same name replaces the earlier file.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }
    bool Upload(const std::optional<std::string>& path) {
        // The answer is taken when the file dialog opens. If none opens, it stays queued and would
        // answer the next upload on this rig.
        rig.dialogs.QueueFile(path);
        return UploadFirmwareSequence(rig.context, buffer);
    }
    Lines Boxes() const {
        Lines boxes;
        for (const auto& s : rig.dialogs.shown) {
            // The file dialog is recorded in shown as well, with the kind "open", and has to be
            // left out here.
            if (s.kind == "messagebox") boxes.push_back(s.text + "|" + s.caption);
        }
        return boxes;
    }

    test::EmulatedRig rig;
    // Shared by the uploads of one test, so a second upload starts with whatever the first left in
    // it.
    FirmwareBuffer buffer{};
    fs::path dir;
};

TEST_F(FirmwareUpload, LargestFileGoesOutAsSixteenNinetySixPages) {
    // 54272 is 1696 * 32: whole pages, with nothing to pad.
    const Bytes firmware = Pattern(54272, 1);
    EXPECT_TRUE(Upload(File(firmware)));
    ASSERT_EQ(rig.log.lines.size(), 1 + 1696 + 1u);
    EXPECT_EQ(rig.log.lines[0], std::string(kNimboFoundLine));
    EXPECT_EQ(rig.log.lines[1], "Page written: 1/1696");
    // The found line takes index 0, so page n stands at index n.
    EXPECT_EQ(rig.log.lines[1696], "Page written: 1696/1696");
    EXPECT_EQ(rig.log.lines.back(), "Firmware upgrade success");
    EXPECT_EQ(rig.log.max, 1696);
    // After a success the position is back at 0 while the maximum stays.
    EXPECT_EQ(rig.log.position, 0);
    EXPECT_EQ(rig.device.FirmwareMemory(), firmware);
    // The dialog starts in the firmware folder, with no filter and no name of its own.
    ASSERT_EQ(rig.dialogs.shown.size(), 1u);
    EXPECT_EQ(rig.dialogs.shown[0].kind, "open");
    EXPECT_EQ(rig.dialogs.shown[0].options.initialDir, FirmwareFolder());
    EXPECT_TRUE(rig.dialogs.shown[0].options.filter.empty());
    EXPECT_TRUE(rig.dialogs.shown[0].options.fileName.empty());
}

TEST_F(FirmwareUpload, ThirtyThreeBytesMakeTwoPagesTheSecondZeroPadded) {
    // One byte more than a page: the second page carries that byte and 31 zeros.
    const Bytes firmware = Pattern(33, 7);
    EXPECT_TRUE(Upload(File(firmware)));
    EXPECT_EQ(rig.log.lines, (Lines{std::string(kNimboFoundLine), "Page written: 1/2", "Page written: 2/2",
                                    "Firmware upgrade success"}));
    Bytes expected = firmware;
    expected.resize(64, 0);
    EXPECT_EQ(rig.device.FirmwareMemory(), expected);
}

TEST_F(FirmwareUpload, ShorterSecondUploadIsPaddedWithZerosNotTheEarlierFile) {
    // Both pages are filled with a byte other than zero, so a leftover would show as 0xAA at
    // offsets 33 to 63.
    ASSERT_TRUE(Upload(File(Bytes(64, 0xAA), "long.bin")));
    const Bytes second = Pattern(33, 3);
    ASSERT_TRUE(Upload(File(second, "short.bin")));
    Bytes expected = second;
    expected.resize(64, 0);
    EXPECT_EQ(rig.device.FirmwareMemory(), expected);
}

TEST_F(FirmwareUpload, RefusedFilesSendNothing) {
    struct Case {
        const char* name;
        std::string path;
        const char* box;
    };
    const Case cases[] = {
        {"one byte too long", File(Bytes(54273, 1), "big.bin"), "Firmware file error.|File to long."},
        // Nothing to send is how a failed download looks, not a successful upgrade.
        {"empty", File({}, "empty.bin"), "Firmware file is empty.|Firmware file is empty"},
        {"missing", (dir / "missing.bin").string(), "File open error.|File open error"},
        {"directory", dir.string(), "File open error.|File open error"},
    };
    for (const Case& c : cases) {
        // One rig serves all the cases, so the boxes and lines of the case before must go. The
        // device's request count is kept, which lets the check after the loop cover the whole
        // table.
        rig.dialogs.shown.clear();
        rig.log.lines.clear();
        EXPECT_FALSE(Upload(c.path)) << c.name;
        EXPECT_EQ(Boxes(), Lines{c.box}) << c.name;
        EXPECT_EQ(rig.log.lines, Lines{std::string(kNimboFoundLine)}) << c.name;
    }
    EXPECT_EQ(rig.device.Requests(CMD_WRITE_FIRMWARE_PAGE), 0u);
}

TEST_F(FirmwareUpload, FileYieldingFewerBytesThanItsSizeIsRefused) {
    // A sysfs attribute reports a size of a whole page but yields a short line.
    const std::string path = "/sys/kernel/mm/transparent_hugepage/enabled";
    std::error_code ec;
    // Without such a file there is nothing to test, so the test is skipped rather than failed.
    if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) <= 64) GTEST_SKIP() << "no short-reading file here";
    EXPECT_FALSE(Upload(path));
    EXPECT_EQ(Boxes(), Lines{"File open error.|File open error"});
    EXPECT_EQ(rig.device.Requests(CMD_WRITE_FIRMWARE_PAGE), 0u);
}

TEST_F(FirmwareUpload, CancelledDialogDoesNothing) {
    EXPECT_FALSE(Upload(std::nullopt));
    // The device is looked for before the dialog opens, so the found line is there even after a
    // cancel.
    EXPECT_EQ(rig.log.lines, Lines{std::string(kNimboFoundLine)});
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(FirmwareUpload, NoDeviceShowsNoDialog) {
    rig.backend.SetPresent(false);
    EXPECT_FALSE(Upload(File(Pattern(100, 0))));
    EXPECT_EQ(rig.log.lines, Lines{"Nimbo not found."});
    // Looks at shown itself and not at Boxes(), which would not reveal an open dialog.
    EXPECT_TRUE(rig.dialogs.shown.empty());
}

TEST_F(FirmwareUpload, FailureAtPageFiveStopsTheUpload) {
    // Pages count from 0 here and from 1 in the log: 4 is the page reported as 5/10. The 320 bytes
    // make the ten pages.
    rig.device.FailPage(CMD_WRITE_FIRMWARE_PAGE, 4, PageFault::NoReply);
    EXPECT_FALSE(Upload(File(Pattern(320, 0))));
    EXPECT_EQ(rig.log.lines, (Lines{std::string(kNimboFoundLine), "Page written: 1/10", "Page written: 2/10",
                                    "Page written: 3/10", "Page written: 4/10", "Page write error: 5/10",
                                    "The device did not answer within 20 ms."}));
    EXPECT_EQ(rig.log.position, 4);
    // Four answered requests and the one without a reply: the page is not tried again and none
    // after it is sent.
    EXPECT_EQ(rig.device.Requests(CMD_WRITE_FIRMWARE_PAGE), 5u);
}

}  // namespace
}  // namespace nimbo
