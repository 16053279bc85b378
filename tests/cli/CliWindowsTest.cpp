// nimbo-cli.exe as a Windows user runs it: no device on the USB bus, and file names in a
// folder with a non-ASCII name, given on the UTF-16 command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "CliProcess.h"
#include "configfile/ConfigFileExport.h"
#include "fields/FieldSet.h"
#include "seams/Clock.h"
#include "platform/AtomicFile.h"
#include "platform/RegularFile.h"
#include "platform/WideText.h"

namespace nimbo::cli::test {
namespace {

namespace fs = std::filesystem;

// Runs the command-line program through RunCli and judges it by exit status, printed text and the
// files it leaves. SetUp gives each test a scratch folder of its own, which is also handed to
// RunCli, and TearDown removes it. File names start as wide strings and reach the program as UTF-8
// arguments.
class CliOnWindows : public ::testing::Test {
protected:
    void SetUp() override {
        // A random number in the name keeps test runs going on at the same time out of each
        // other's files.
        std::random_device random;
        dir = fs::temp_directory_path() / ("nimbo-cli-" + std::to_string(random()));
        fs::create_directories(dir / L"Zo\u00eb");
    }
    void TearDown() override {
        std::error_code ec;
        // With the error_code overload, a file that can't be deleted, such as one still open,
        // doesn't throw out of TearDown.
        fs::remove_all(dir, ec);
    }
    std::string Path(const std::wstring& name) const { return Utf8FromWide((dir / name).wstring()); }
    std::string Scratch() const { return Utf8FromWide(dir.wstring()); }

    fs::path dir;
};

// Without --emulator the real bus is searched, so this passes only on a machine with no device
// attached.
TEST_F(CliOnWindows, ListWithoutADeviceSaysSoAndFails) {
    const CliRun run = RunCli({"list"}, Scratch());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Nimbo not found.\n");
}

TEST_F(CliOnWindows, NonAsciiFileNamesOnTheCommandLine) {
    const std::string in = Path(L"Zo\u00eb\\\u0141\u00f3d\u017a in.cfg");
    const std::string out = Path(L"Zo\u00eb\\\u0141\u00f3d\u017a out.cfg");
    // Both arguments give one moment, taken as UTC: 1767323045 seconds after 1970 is 2026-01-02
    // 03:04:05.
    const FixedClock clock({2026, 1, 2, 3, 4, 5}, 1'767'323'045);
    MemoryFieldSet fields(clock);
    fields.SetText(FieldId::Callsign, "SP9ABC");
    ExportConfigFile(fields, in);
    // The emulated device too, by a name outside the Windows code page.
    const std::string device = Path(L"Zo\u00eb\\\u0141\u00f3d\u017a device.bin");

    const CliRun write = RunCli({"--emulator", device, "write", in}, Scratch());
    EXPECT_EQ(write.status, 0) << write.err;
    // Must follow the write: the two runs share nothing but the device file, so the callsign in
    // the output has passed through it.
    const CliRun read = RunCli({"--emulator", device, "read", "-o", out}, Scratch());
    EXPECT_EQ(read.status, 0) << read.err;
    const RegularFile saved = ReadRegularFile(out, 1 << 20);
    ASSERT_EQ(saved.status, RegularFileStatus::Read);
    // The line breaks on both sides demand a whole line with CRLF endings; a longer key ending in
    // Callsign would not match.
    EXPECT_NE(std::string(saved.bytes.begin(), saved.bytes.end()).find("\r\nCallsign=SP9ABC\r\n"), std::string::npos);

    // Firmware goes page by page into the memory kept beside the emulator file.
    const std::string firmware(100, 'F');
    const std::string image = Path(L"Zo\u00eb\\firmware \u00e9t\u00e9.bin");
    ASSERT_TRUE(ReplaceFileContent(image, {reinterpret_cast<const std::uint8_t*>(firmware.data()), firmware.size()}));
    const CliRun upload = RunCli({"--emulator", device, "firmware", image}, Scratch());
    EXPECT_EQ(upload.status, 0) << upload.err;
    // At 32 bytes a page, 100 bytes fill three pages (96) and leave 4 for a fourth.
    EXPECT_NE(upload.err.find("Page written: 4/4\nFirmware upgrade success\n"), std::string::npos) << upload.err;
    const RegularFile kept = ReadRegularFile(device + ".fw", 1 << 20);
    ASSERT_EQ(kept.status, RegularFileStatus::Read);
    // Only the firmware's own 100 bytes are compared; whatever follows them in the last page is
    // left unchecked.
    EXPECT_EQ(std::string(kept.bytes.begin(), kept.bytes.begin() + 100), firmware);
    // The lock's companion file went with the last program that used the emulator file.
    EXPECT_FALSE(fs::exists(dir / L"Zo\u00eb\\\u0141\u00f3d\u017a device.bin.lock"));
}

TEST_F(CliOnWindows, ExitStatusesTellSuccessRefusalAndUsage) {
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    // Here 2 means the command line itself is unusable (unknown command, read without its output
    // file), and 1 that a well-formed command failed, as on a missing input or a failing page 3.
    for (const Case& c : {Case{{"--help"}, 0}, Case{{"frobnicate"}, 2}, Case{{"read"}, 2},
                          Case{{"pack", Path(L"missing.cfg"), "-o", Path(L"x.bin")}, 1},
                          Case{{"--emulator", Path(L"device.bin"), "version"}, 0},
                          Case{{"--emulator", Path(L"device.bin"), "--emulator-fail", "read:3", "read", "-o",
                                Path(L"x.cfg")},
                               1}}) {
        const CliRun run = RunCli(c.args, Scratch());
        EXPECT_EQ(run.status, c.status) << c.args.back() << "\n" << run.err;
    }
}

}  // namespace
}  // namespace nimbo::cli::test
