// The backups kept before a change of the device: their names, their folders, the silent
// read, and what the window's question decides.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "emulation/EmulatedHidBackend.h"
#include "emulation/NimboDeviceLogic.h"
#include "platform/RegularFile.h"
#include "session/Backups.h"
#include "session/Configurator.h"
#include "support/ScriptedDialogs.h"

namespace nimbo {
namespace {

namespace fs = std::filesystem;

const FixedClock kClock({2026, 12, 16, 1, 2, 3}, 1'797'382'923);

TEST(Backups, AFolderNameForEverySerialNumber) {
    const struct {
        std::string serial;
        std::string folder;
    } cases[] = {
        {"", "no-serial"},
        {"NB-0001_a.b", "NB-0001_a.b"},
        {"..", "%2E%2E"},
        {".hidden", "%2Ehidden"},
        {"a/b\\c", "a%2Fb%5Cc"},
        {"a%2F", "a%252F"},  // never the name of another serial number
        {"trail.", "trail%2E"},
        {"CON", "%43ON"},
        {"com1.x", "%63om1.x"},
        {"\xC3\xA9 x", "%C3%A9%20x"},
        {std::string(300, 'A'), std::string(120, 'A')},
    };
    for (const auto& c : cases) EXPECT_EQ(BackupFolderName(c.serial), c.folder) << c.serial;
}

class BackupsFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("nimbo-backups-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_;
};

// Two backups within one second are both kept, and listed in the order they were taken,
// past -9 too.
TEST_F(BackupsFolderTest, BackupsWithinOneSecondAreAllKept) {
    ConfigImage image;
    std::vector<std::string> paths;
    for (int i = 0; i < 11; ++i) {
        image.Bytes()[100] = static_cast<std::uint8_t>(i);
        UserText why;
        const auto kept = KeepBackup(root_.string(), "dev", image, kClock, why);
        ASSERT_TRUE(kept) << why.Bytes();
        paths.push_back(*kept);
    }
    EXPECT_EQ(fs::path(paths[0]).filename(), "20261216T010203Z.bin");
    EXPECT_EQ(fs::path(paths[1]).filename(), "20261216T010203Z-2.bin");
    EXPECT_EQ(fs::path(paths[10]).filename(), "20261216T010203Z-11.bin");
    // A blank image does not unpack: it has no configuration file.
    EXPECT_FALSE(fs::exists(fs::path(paths[0]).replace_extension(".cfg")));
    const std::vector<BackupEntry> listed = ListBackups(root_.string());
    ASSERT_EQ(listed.size(), 11u);
    for (std::size_t i = 0; i < listed.size(); ++i) EXPECT_EQ(listed[i].path, paths[10 - i]) << i;
    EXPECT_EQ(listed[0].time, "2026-12-16T01:02:03Z");
}

// The window's case: the policy without a refusal asks; No, the default, writes nothing.
TEST_F(BackupsFolderTest, TheWindowAsksWhetherToGoOnWithoutABackup) {
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        NimboDeviceLogic device;
        device.FailPage(CMD_READ_CONFIG_PAGE, 6, PageFault::WrongEcho);
        EmulatedHidBackend backend{device};
        MemoryFieldSet fields{kClock};
        fields.SetText(FieldId::Callsign, "SP9ASK");
        MemoryOperationLog log;
        test::ScriptedDialogs dialogs;
        if (yes) dialogs.answers.push_back(true);
        Configurator configurator{fields, log, dialogs, backend, kClock};
        configurator.SetBackupPolicy({true, root_.string(), &kClock, {}});
        const std::vector<std::uint8_t> before(device.ConfigMemory().begin(), device.ConfigMemory().end());

        EXPECT_EQ(configurator.WriteConfig(), yes);
        ASSERT_FALSE(dialogs.shown.empty());
        EXPECT_EQ(dialogs.shown.back().kind, "question");
        EXPECT_EQ(dialogs.shown.back().text, kNoBackupQuestion);
        EXPECT_EQ(dialogs.shown.back().caption, kNoBackupCaption);
        EXPECT_EQ(dialogs.shown.back().reason, "The device's configuration could not be read.");
        const auto at = std::find(log.lines.begin(), log.lines.end(), "Backup: page read error: 7/64");
        ASSERT_NE(at, log.lines.end());
        EXPECT_EQ(at[1], "The device's reply answered another command (0xFD instead of 0xFC).");
        EXPECT_EQ(at[2], "The device's configuration could not be read.");
        EXPECT_EQ(at[3], yes ? kWithoutBackupLine : kNotWrittenWithoutBackupLine);
        EXPECT_EQ(std::equal(before.begin(), before.end(), device.ConfigMemory().begin()), !yes);
        EXPECT_TRUE(configurator.LastBackup().empty());
        EXPECT_FALSE(fs::exists(root_));
    }
}

// The read writes no page line of its own: the log of Write config is as it was, with the
// one backup line after the device was found.
TEST_F(BackupsFolderTest, TheBackupAddsOneLineToTheLogOfWriteConfig) {
    NimboDeviceLogic device;
    EmulatedHidBackend backend{device};
    MemoryFieldSet fields{kClock};
    MemoryOperationLog log;
    test::ScriptedDialogs dialogs;
    Configurator configurator{fields, log, dialogs, backend, kClock};
    configurator.SetBackupPolicy({true, root_.string(), &kClock, {}});
    const std::vector<std::uint8_t> before(device.ConfigMemory().begin(), device.ConfigMemory().end());
    ASSERT_TRUE(configurator.WriteConfig());
    const std::string path = configurator.LastBackup();
    ASSERT_EQ(log.lines.size(), 1u + 1u + 64u + 1u);
    EXPECT_EQ(log.lines[0], kNimboFoundLine);
    EXPECT_EQ(log.lines[1], std::string(kBackupLineText) + path);
    EXPECT_EQ(log.lines[2], "Page written: 1/64");
    EXPECT_EQ(log.lines.back(), kEepromWriteSuccessLine);
    EXPECT_EQ(fs::path(path), root_ / "no-serial" / "20261216T010203Z.bin");
    const RegularFile kept = ReadRegularFile(path, ConfigImage::kSize + 1);
    EXPECT_EQ(kept.bytes, before);
}

}  // namespace
}  // namespace nimbo
