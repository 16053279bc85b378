// nimbo-cli with several emulated Nimbos, one this user may not open, and --device.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CliFolder.h"
#include "CliProcess.h"
#include "device/HidNodeAccess.h"

namespace nimbo::cli::test {
namespace {

namespace fs = std::filesystem;

const std::string kFound = "Nimbo found, vid: Vid_0483, pid: A049\n";
const std::string kHintFirst =
    "This user may not open the Nimbo at emulated:nimbo: " + std::string(NoAccessRemedy()) + ".\n";

class CliDevicesTest : public CliFolderTest {
protected:
    CliDevicesTest() : CliFolderTest("nimbo-cli-devices-") {}

    void SetUp() override {
        CliFolderTest::SetUp();
        // A whole configuration file, one setting changed from the factory defaults.
        const CliRun seed = Cli({"--emulator", Path("seed.bin"), "read", "-o", Path("in.cfg")});
        ASSERT_EQ(seed.status, 0) << seed.err;
        std::string settings = Get("in.cfg");
        const std::string comment = "Weather_comment=Nimbo weather";
        ASSERT_NE(settings.find(comment), std::string::npos);
        settings.replace(settings.find(comment), comment.size(), "Weather_comment=Second one");
        std::ofstream(Path("in.cfg"), std::ios::binary) << settings;
    }
};

TEST_F(CliDevicesTest, ListShowsEveryEmulatedNimboInTheOrderGiven) {
    const CliRun list = Cli({"--emulator", Path("a.bin"), "--emulator", Path("b.bin"), "--emulator", Path("c.bin"), "list"});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out, "emulated:nimbo\nemulated:nimbo-2\nemulated:nimbo-3\n");
    EXPECT_EQ(list.err, "");

    // A serial number is shown where a device has one; nothing in it starts a line.
    const CliRun serials = Cli({"--emulator", Path("a.bin"), "--emulator-serial", "NB-0042", "--emulator", Path("b.bin"),
                                "--emulator", Path("c.bin"), "--emulator-serial", "X\nY", "list"});
    EXPECT_EQ(serials.status, 0) << serials.err;
    EXPECT_EQ(serials.out, "emulated:nimbo serial NB-0042\nemulated:nimbo-2\nemulated:nimbo-3 serial X\\x0AY\n");
}

// --device reaches exactly the one named; a write there leaves the other as it was.
TEST_F(CliDevicesTest, DeviceChoosesTheNimboAndTheOtherStaysAsItWas) {
    const std::vector<std::string> both{"--emulator", Path("a.bin"), "--emulator", Path("b.bin")};
    auto with = [&](std::vector<std::string> args) {
        args.insert(args.begin(), both.begin(), both.end());
        return Cli(args);
    };
    ASSERT_EQ(with({"list"}).status, 0);  // both memories exist from here on
    const std::string a = Get("a.bin");
    const std::string b = Get("b.bin");
    ASSERT_EQ(a.size(), 2048u);

    const CliRun write = with({"--device", "emulated:nimbo-2", "write", Path("in.cfg")});
    EXPECT_EQ(write.status, 0) << write.err;
    EXPECT_EQ(write.err.find("Several"), std::string::npos) << write.err;
    EXPECT_EQ(Get("a.bin"), a);
    EXPECT_NE(Get("b.bin"), b);

    for (const char* device : {"emulated:nimbo", "emulated:nimbo-2"}) {
        const std::string out = Path(std::string(device).substr(9) + ".cfg");
        const CliRun read = with({"--device", device, "read", "-o", out});
        EXPECT_EQ(read.status, 0) << read.err;
        const bool written = std::string(device) == "emulated:nimbo-2";
        EXPECT_EQ(ReadFile(out).find("Weather_comment=Second one") != std::string::npos, written) << device;
    }
}

TEST_F(CliDevicesTest, WithoutDeviceTheFirstIsUsedAndTheOthersAreNamed) {
    const CliRun version = Cli({"--emulator", Path("a.bin"), "--emulator", Path("b.bin"), "version"});
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(version.out, "Firmware version: 1.09\n");
    EXPECT_EQ(version.err, kFound + "Several Nimbos are connected; using emulated:nimbo (the others: "
                                    "emulated:nimbo-2). Choose one with --device PATH.\n");

    // Read config searches twice and says it once.
    const CliRun read = Cli({"--emulator", Path("a.bin"), "--emulator", Path("b.bin"), "read", "-o", Path("x.cfg")});
    EXPECT_EQ(read.status, 0) << read.err;
    std::size_t said = 0;
    for (std::size_t at = read.err.find("Several"); at != std::string::npos; at = read.err.find("Several", at + 1)) ++said;
    EXPECT_EQ(said, 1u) << read.err;
}

// A Nimbo that is there but refused: list marks it, the device commands say why after
// "Nimbo not found.", and nothing is written.
TEST_F(CliDevicesTest, ANimboWithoutAccessIsListedAndExplained) {
    const std::vector<std::string> locked{"--emulator", Path("a.bin"), "--emulator-fail", "no-access"};
    auto with = [&](std::vector<std::string> args) {
        args.insert(args.begin(), locked.begin(), locked.end());
        return Cli(args);
    };
    const CliRun list = with({"list"});
    EXPECT_EQ(list.status, 1);
    EXPECT_EQ(list.out, "emulated:nimbo no access\n");
    EXPECT_EQ(list.err, "Nimbo not found.\n" + kHintFirst);

    const struct {
        std::vector<std::string> args;
    } cases[] = {{{"read", "-o", Path("out.cfg")}}, {{"version"}}, {{"write", Path("in.cfg")}},
                 {{"--device", "emulated:nimbo", "version"}}};
    const std::string memory = Get("a.bin");
    for (const auto& c : cases) {
        const CliRun run = with(c.args);
        EXPECT_EQ(run.status, 1) << c.args[0];
        EXPECT_EQ(run.err, "Nimbo not found.\n" + kHintFirst) << c.args[0];
        EXPECT_EQ(run.out, "") << c.args[0];
    }
    EXPECT_FALSE(fs::exists(Path("out.cfg")));
    EXPECT_EQ(Get("a.bin"), memory);

    // With another Nimbo that may be opened, that one serves.
    std::vector<std::string> args = locked;
    args.insert(args.end(), {"--emulator", Path("b.bin"), "list"});
    const CliRun two = Cli(args);
    EXPECT_EQ(two.status, 0);
    EXPECT_EQ(two.out, "emulated:nimbo no access\nemulated:nimbo-2\n");
    args.back() = "version";
    const CliRun version = Cli(args);
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_NE(version.err.find("using emulated:nimbo-2 (the others: emulated:nimbo)"), std::string::npos)
        << version.err;
}

TEST_F(CliDevicesTest, ADevicePathThatIsNoNimboIsRefused) {
    const CliRun run = Cli({"--emulator", Path("a.bin"), "--device", "/dev/hidraw0", "write", Path("in.cfg")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Nimbo not found.\nThere is no HID device at /dev/hidraw0.\n");
    EXPECT_EQ(Get("a.bin").size(), 2048u);
}

TEST_F(CliDevicesTest, OneEmulatorFileGivenTwiceIsRefused) {
    const CliRun run = Cli({"--emulator", Path("a.bin"), "--emulator", dir_.string() + "/./a.bin", "list"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("is given twice"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(Path("a.bin")));
}

}  // namespace
}  // namespace nimbo::cli::test

namespace nimbo::cli::test {
namespace {

// list --watch prints the list and then waits for changes (the emulated devices of
// --emulator never come or go) until a request to end it, which ends it with exit status
// 0; a standard output that is gone ends it with exit status 1.
TEST_F(CliDevicesTest, ListWatchRunsUntilItIsToldToEnd) {
    struct Case {
        int signal;
        bool json;
        const char* out;
    };
    const Case cases[] = {
        {SIGINT, false, "emulated:nimbo serial W-1\n"},
        {SIGTERM, true, "{\"devices\":[{\"path\":\"emulated:nimbo\",\"serial\":\"W-1\",\"access\":true}]}\n"},
        {SIGHUP, false, "emulated:nimbo serial W-1\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"--emulator", Path("w.bin"), "--emulator-serial", "W-1", "list", "--watch"};
        if (c.json) args.emplace_back("--json");
        fs::remove(Path("watch.out"));
        CliChild watch(args, Path("watch.out"));
        for (int i = 0; i < 500 && Get("watch.out") != c.out; ++i) ::usleep(10'000);
        EXPECT_EQ(Get("watch.out"), c.out) << strsignal(c.signal);
        watch.Signal(c.signal);
        EXPECT_EQ(watch.Wait(), 0) << strsignal(c.signal) << watch.err();
        EXPECT_EQ(watch.err(), "") << strsignal(c.signal);
    }
    CliChild full({"--emulator", Path("w.bin"), "list", "--watch"}, "/dev/full");
    EXPECT_EQ(full.Wait(), 1);
    EXPECT_NE(full.err().find("Unable to write to standard output"), std::string::npos) << full.err();
}

}  // namespace
}  // namespace nimbo::cli::test
