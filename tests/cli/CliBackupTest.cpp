// nimbo-cli's backups before every change of a device, against emulated devices: the
// backup a write and an upload leave, restore, a backup that cannot be made, the list.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "CliFolder.h"
#include "CliProcess.h"

namespace nimbo::cli::test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr std::string_view kBackupLine = "Backup of the device's configuration: ";

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The path the one backup line of a run names; empty when there is none or several.
std::string BackupOf(const CliRun& run) {
    const std::size_t at = run.err.find(kBackupLine);
    if (at == std::string::npos || run.err.find(kBackupLine, at + 1) != std::string::npos) return {};
    const std::size_t start = at + kBackupLine.size();
    return run.err.substr(start, run.err.find('\n', start) - start);
}

unsigned Mode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class CliBackupTest : public CliFolderTest {
protected:
    CliBackupTest() : CliFolderTest("nimbo-cli-backup-") {}

    void SetUp() override {
        CliFolderTest::SetUp();
        const CliRun seed = Cli({"--emulator", Path("device.bin"), "read", "-o", Path("factory.cfg")});
        ASSERT_EQ(seed.status, 0) << seed.err;
        std::string text = Get("factory.cfg");
        const std::size_t at = text.find("\nCallsign=") + 1;
        text.replace(at, text.find_first_of("\r\n", at) - at, "Callsign=SP9BAK");
        Put("station.cfg", text);
        backups_ = std::string(::getenv("XDG_STATE_HOME")) + "/nimbo-configurator/backups";
        // The program's state folder is shared by the tests that one process runs.
        fs::remove_all(backups_);
    }

    CliRun OnDevice(std::vector<std::string> args) const {
        args.insert(args.begin(), {"--emulator", Path("device.bin")});
        return Cli(args);
    }

    std::string backups_;
};

// What the device held before a write or an upload comes back byte for byte, the clock
// fields and the write id with it, and the restore keeps what it overwrote.
TEST_F(CliBackupTest, AWriteAndAnUploadEachLeaveABackupThatRestoresTheDevice) {
    Put("firmware.bin", std::string(100, '\x5a'));
    const struct {
        std::string what;
        std::vector<std::string> change;
    } cases[] = {
        {"write", {"write", Path("station.cfg")}},
        {"firmware", {"firmware", Path("firmware.bin")}},
    };
    std::string overwritten;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(OnDevice({"write", "--no-backup", Path("factory.cfg")}).status, 0);
        const std::string before = Get("device.bin");
        const CliRun change = OnDevice(c.change);
        ASSERT_EQ(change.status, 0) << change.err;
        const std::string backup = BackupOf(change);
        ASSERT_FALSE(backup.empty()) << change.err;
        // Said before the first page, kept as it was read, its owner's alone.
        EXPECT_LT(change.err.find(kBackupLine), change.err.find("Page written: 1/"));
        EXPECT_EQ(fs::path(backup).parent_path(), fs::path(backups_) / "no-serial");
        EXPECT_EQ(ReadFile(backup), before);
        EXPECT_EQ(Mode(backup), 0600u);
        EXPECT_EQ(Mode(fs::path(backup).replace_extension(".cfg").string()), 0600u);
        EXPECT_EQ(Mode(fs::path(backup).parent_path().string()), 0700u);
        EXPECT_EQ(Mode(backups_), 0700u);
        const std::string changed = Get("device.bin");

        const CliRun restore = OnDevice({"restore", backup});
        ASSERT_EQ(restore.status, 0) << restore.err;
        EXPECT_TRUE(Has(restore.err, "Verify success: the device holds the configuration as written")) << restore.err;
        EXPECT_EQ(Get("device.bin"), before);
        overwritten = BackupOf(restore);
        EXPECT_NE(overwritten, backup);
        EXPECT_EQ(ReadFile(overwritten), changed);
    }
    // Without a file, the newest backup of the device: the one the last restore took.
    ASSERT_EQ(OnDevice({"write", "--no-backup", Path("station.cfg")}).status, 0);
    const CliRun newest = OnDevice({"restore"});
    ASSERT_EQ(newest.status, 0) << newest.err;
    EXPECT_TRUE(Has(newest.err, "Restoring " + overwritten + "\n")) << newest.err;
    EXPECT_EQ(Get("device.bin"), ReadFile(overwritten));
}

// Nothing is written when no backup can be made, and the message says why and names
// --no-backup; with it the change goes through without one.
TEST_F(CliBackupTest, WithoutABackupNothingIsWritten) {
    Put("firmware.bin", std::string(100, '\x5a'));
    Put("not-a-folder", "");
    const std::string before = Get("device.bin");
    Put("copy.bin", before);
    const struct {
        std::string what;
        std::vector<std::string> device;
        std::string state;  // XDG_STATE_HOME, when not the test's own
        std::string says;
    } cases[] = {
        {"a page that fails", {"--emulator-fail", "read:5"}, "",
         "Backup: page read error: 5/64\nThe device's reply answered another command (0xFD instead of 0xFC).\n"
         "The device's configuration could not be read.\n"},
        {"a state folder that is a file", {}, Path("not-a-folder"),
         "Unable to make the backups folder " + Path("not-a-folder") +
             "/nimbo-configurator/backups/no-serial\nA part of its path is no folder.\n"},
    };
    const char* const own = ::getenv("XDG_STATE_HOME");
    const std::string ownState = own;
    for (const auto& c : cases) {
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{"write", Path("station.cfg")}, {"firmware", Path("firmware.bin")},
              {"apply", Path("station.cfg")}, {"restore", Path("copy.bin")}}) {
            // apply's own read of the device would fail first.
            if (command[0] == "apply" && !c.device.empty()) continue;
            SCOPED_TRACE(c.what + ": " + command[0]);
            std::vector<std::string> args{"--emulator", Path("device.bin")};
            args.insert(args.end(), c.device.begin(), c.device.end());
            args.insert(args.end(), command.begin(), command.end());
            if (!c.state.empty()) ::setenv("XDG_STATE_HOME", c.state.c_str(), 1);
            const CliRun run = Cli(args);
            ::setenv("XDG_STATE_HOME", ownState.c_str(), 1);
            EXPECT_EQ(run.status, 1) << run.err;
            EXPECT_TRUE(Has(run.err, c.says + "Nothing was written to the device; --no-backup goes on without a backup.\n"))
                << run.err;
            EXPECT_FALSE(Has(run.err, "Page written")) << run.err;
            EXPECT_EQ(Get("device.bin"), before);
            EXPECT_FALSE(fs::exists(Path("device.bin.fw")));
        }
    }
    const CliRun without = OnDevice({"--emulator-fail", "read:5", "write", "--no-backup", Path("station.cfg")});
    EXPECT_EQ(without.status, 0) << without.err;
    EXPECT_FALSE(Has(without.err, "Backup")) << without.err;
    EXPECT_TRUE(Get("device.bin") != before);
}

// The newest 50 of a device stay; the list is newest first, over every device, and two
// backups within one second are both kept.
TEST_F(CliBackupTest, KeepsTheNewestFiftyAndListsThemNewestFirst) {
    const fs::path mine = fs::path(backups_) / "no-serial";
    const fs::path other = fs::path(backups_) / "NB%2F7";
    fs::create_directories(mine);
    fs::create_directories(other);
    for (int i = 0; i < 60; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "2020010%dT0000%02dZ", i / 30 + 1, i % 30);
        Put((mine / (std::string(name) + ".bin")).string(), std::string(2048, '\0'));
        Put((mine / (std::string(name) + ".cfg")).string(), "x");
    }
    Put((other / "20200101T000000Z.bin").string(), std::string(2048, '\0'));
    Put((other / "20200101T000000Z-2.bin").string(), std::string(2048, '\0'));
    Put((other / "notes.txt").string(), "not a backup");

    const CliRun write = OnDevice({"write", Path("station.cfg")});
    ASSERT_EQ(write.status, 0) << write.err;
    std::size_t bins = 0;
    std::size_t cfgs = 0;
    for (const auto& entry : fs::directory_iterator(mine)) {
        bins += entry.path().extension() == ".bin";
        cfgs += entry.path().extension() == ".cfg";
    }
    EXPECT_EQ(bins, 50u);
    EXPECT_EQ(cfgs, 50u);
    EXPECT_FALSE(fs::exists(mine / "20200101T000010Z.bin"));  // the 11th oldest
    EXPECT_FALSE(fs::exists(mine / "20200101T000010Z.cfg"));
    EXPECT_TRUE(fs::exists(mine / "20200101T000011Z.bin"));

    const CliRun list = Cli({"backups", "--json"});
    ASSERT_EQ(list.status, 0) << list.err;
    const Json json = Json::parse(list.out);
    const Json& all = json["backups"];
    ASSERT_EQ(all.size(), 52u);
    EXPECT_EQ(all[0]["path"], BackupOf(write));
    EXPECT_EQ(all[0]["device"], "no-serial");
    EXPECT_EQ(all[1]["time"], "2020-01-02T00:00:29Z");
    // The oldest kept of one device, then the other's two of the same second, -2 first.
    const auto at = [&](std::size_t i) { return all[all.size() - 3 + i]; };
    EXPECT_EQ(at(0)["path"], (mine / "20200101T000011Z.bin").string());
    EXPECT_EQ(at(1)["path"], (other / "20200101T000000Z-2.bin").string());
    EXPECT_EQ(at(2)["path"], (other / "20200101T000000Z.bin").string());
    EXPECT_EQ(at(2)["device"], "NB%2F7");
    for (std::size_t i = 1; i < all.size(); ++i) {
        EXPECT_GE(all[i - 1]["time"].get<std::string>(), all[i]["time"].get<std::string>()) << i;
    }
    const CliRun text = Cli({"backups"});
    EXPECT_EQ(text.out.substr(0, text.out.find('\n')),
              all[0]["time"].get<std::string>() + "\tno-serial\t" + all[0]["path"].get<std::string>());
}

// apply names the backup it took in its JSON; one that writes nothing takes none.
TEST_F(CliBackupTest, ApplyNamesItsBackup) {
    const std::string before = Get("device.bin");
    const CliRun changed = OnDevice({"apply", "--json", Path("station.cfg")});
    ASSERT_EQ(changed.status, 0) << changed.err;
    const Json first = Json::parse(changed.out);
    EXPECT_EQ(first["changed"], true);
    EXPECT_EQ(first["backup"], BackupOf(changed));
    EXPECT_EQ(ReadFile(first["backup"].get<std::string>()), before);
    const CliRun unchanged = OnDevice({"apply", "--json", Path("station.cfg")});
    ASSERT_EQ(unchanged.status, 0) << unchanged.err;
    EXPECT_TRUE(Json::parse(unchanged.out)["backup"].is_null());
    EXPECT_EQ(BackupOf(unchanged), "");
}

// A serial number becomes a folder name that cannot climb out of the backups folder.
TEST_F(CliBackupTest, ADeviceWithASerialNumberHasAFolderOfItsOwn) {
    const CliRun write = Cli({"--emulator", Path("device.bin"), "--emulator-serial", "../NB 7", "write", Path("station.cfg")});
    ASSERT_EQ(write.status, 0) << write.err;
    EXPECT_EQ(fs::path(BackupOf(write)).parent_path(), fs::path(backups_) / "%2E.%2FNB%207");
}

}  // namespace
}  // namespace nimbo::cli::test
