// nimbo-cli as a user runs it: a separate process against an emulated device kept in a
// file of a temporary folder.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "CliFolder.h"
#include "CliProcess.h"
#include "configfile/ConfigFileExport.h"
#include "configfile/ConfigFileImport.h"
#include "emulation/EmulatedHidBackend.h"
#include "emulation/FileBackedNimbo.h"
#include "fields/FieldSet.h"
#include "support/ScriptedDialogs.h"

namespace nimbo::cli::test {
namespace {

namespace fs = std::filesystem;

// Sent to standard error once the device has been found. A read prints it twice, before its pages
// and again before it asks for the firmware version. Where a test expects an error without this
// line, the command was refused before it got to the device.
constexpr std::string_view kFound = "Nimbo found, vid: Vid_0483, pid: A049\n";

// Settings that differ from the factory defaults almost everywhere, and that a trip
// through the device gives back unchanged (a callsign of six capitals, an upper-case
// APRS-IS user).
const std::string kSettings =
    "[!WARNING]\nApplication=Nimbo Configurator\nVersion=v1.09\n"
    "[Device]\nWeather_stationtype=7\nLatitude=4916.45N\nLongitude=12311.12W\n"
    "[Beacons]\nBeacon1_dest=0\nBeacon1_txrate_aprsis=30\nBeacon1_msg=Hello from the test ~\n"
    "Beacon4_txrate_aprsis=1440\nBeacon8_msg=@<date>z<lat>/<long>-eight\n"
    "[Network]\nIpaddr0=10\nIpaddr3=77\nIpmask3=128\nIpdns2=9\n"
    "[APRS-IS]\nAprsis2_servername=second.example\nAprsis2_port=10152\nAprsis_user=SP9ABC\nAprsis_pass=12345\n"
    "[APRSISWeather]\nEnable=1\nCallsign=SP9ABC\nSSID=13\nWeather_txrate_aprsis=15\nWeather_comment=On the roof\n"
    "[RTC]\nNtp_enable=0\nNtp_servername=time.example\n"
    "[Telnet]\nTelnet_user=root\nTelnet_pass=secret\nTelnet_port=2323\n"
    "[Debug]\nDebug_dns=0\n"
    "[WeatherUnderground]\nEnable=1\nStationID=IWARSZAW99\nPassword=pw\nSendmethod=1\nNormal_rate=240\nRapidfire_rate=17\n";

// The same moment twice, as a calendar date and as seconds since 1970 in UTC. The two have to
// agree if either is changed.
const FixedClock kClock({2026, 1, 2, 3, 4, 5}, 1'767'323'045);

// The runs of one test share device.bin, so what one run writes the next one reads back. The
// settings are compared through the same import code in this process, not as file text.
class CliTest : public CliFolderTest {
protected:
    CliTest() : CliFolderTest("nimbo-cli-") {}

    // A complete file as the configurator saves it, holding `settings`.
    void PutSaved(const std::string& name, const std::string& settings) const {
        // The field set starts at the factory defaults and the import lays `settings` over them,
        // so a key that `settings` leaves out is saved with its factory value.
        MemoryFieldSet fields(kClock);
        nimbo::test::ScriptedDialogs dialogs;
        EXPECT_EQ(ImportConfigFile(fields, dialogs, ProfileFile::Parse(settings)), ImportResult::Imported);
        ExportConfigFile(fields, Path(name));
    }
    // The text of such a file, for tests that then spoil a single value in it. The scratch file is
    // overwritten by each call, so only the returned string should be kept.
    std::string Saved(const std::string& settings) const {
        PutSaved(".saved.cfg", settings);
        return Get(".saved.cfg");
    }
    bool Exists(const std::string& name) const { return fs::exists(Path(name)); }

    // Against the emulated device in "device.bin".
    CliRun Cli(std::vector<std::string> args) const {
        // The emulator option goes in front of the command: {"read", "-o", X} becomes
        // {"--emulator", ".../device.bin", "read", "-o", X}. `args` is a copy, so the caller's
        // list is not changed.
        args.insert(args.begin(), {"--emulator", Path("device.bin")});
        // This class's Cli hides the one it inherits. Without the qualifier the call would come
        // back here, adding the option again without end.
        return CliFolderTest::Cli(args);
    }
    // Passes the arguments on as they are. Tests also use it when they give --emulator themselves,
    // to name another file or to put a wrong option beside it.
    CliRun CliWithoutDevice(const std::vector<std::string>& args) const { return CliFolderTest::Cli(args); }

    // Every setting a configuration file carries, as "name=value", read the way the
    // window reads the file.
    std::vector<std::string> Settings(const std::string& name) const {
        MemoryFieldSet fields(kClock);
        nimbo::test::ScriptedDialogs dialogs;
        // The function returns a value, so a fatal ASSERT cannot be used here. On a failed import
        // the test is marked as failed and the comparison goes on with whatever the field set
        // holds.
        EXPECT_EQ(ImportConfigFile(fields, dialogs, Path(name)), ImportResult::Imported) << name;
        return Settings(fields);
    }
    static std::vector<std::string> Settings(const FieldSet& fields) {
        std::vector<std::string> settings;
        // The entries come in table order, so two lists can be compared with a plain ==, and a
        // failure shows the name and value that differ.
        for (const FieldDef& def : kFieldTable) {
            // Clock fields are left out because they tell the time rather than a setting; with
            // them, files made at different moments would not compare equal.
            if (IsClockField(def.id)) continue;
            // A choice is compared by the index of its item and a check box as 0 or 1; the other
            // kinds give their text.
            const std::string value = def.kind == FieldKind::Choice     ? std::to_string(fields.ItemIndex(def.id))
                                      : def.kind == FieldKind::CheckBox ? std::to_string(fields.Checked(def.id))
                                                                        : fields.Text(def.id);
            settings.push_back(std::string(def.name) + "=" + value);
        }
        return settings;
    }
};

// Both ends are included: ("Page read: ", 1, 2, 64) gives "Page read: 1/64\nPage read: 2/64\n".
// When `last` is below `first` the result is empty.
std::string PageLines(const char* text, int first, int last, int total) {
    std::string lines;
    for (int n = first; n <= last; ++n) lines += text + std::to_string(n) + "/" + std::to_string(total) + "\n";
    return lines;
}

// Goes through the whole chain: file to image, 64 pages of 32 bytes to the device, the pages back,
// and image to file.
TEST_F(CliTest, WriteThenReadGivesBackTheFileSettings) {
    PutSaved("in.cfg", kSettings);
    const CliRun write = Cli({"write", Path("in.cfg")});
    EXPECT_EQ(write.status, 0) << write.err;
    // The backup's path is replaced by the word PATH before comparing, so the rest of the output
    // can be checked to the letter.
    EXPECT_EQ(BackupAsPath(write.err),
              std::string(kFound) + kBackup + "PATH\n" + PageLines("Page written: ", 1, 64, 64) + "Eeprom write success\n");
    // Progress and messages belong on standard error. Standard output is kept for data, which a
    // write has none of.
    EXPECT_EQ(write.out, "");

    const CliRun read = Cli({"read", "-o", Path("out.cfg")});
    EXPECT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(read.err, std::string(kFound) + PageLines("Page read: ", 1, 64, 64) + "Eeprom read success.\n" +
                            std::string(kFound) + "Firmware version: 1.09\n");
    EXPECT_EQ(Settings("out.cfg"), Settings("in.cfg"));
    // Without this the comparison above could pass for the wrong reason: two files that both fell
    // back to the factory defaults are equal as well.
    EXPECT_NE(Settings("out.cfg"), Settings(MemoryFieldSet(kClock)));  // not the factory defaults
}

// A device may change bytes under the image checksum, so the read goes on as in the
// window; the user is told once, after everything the read said.
TEST_F(CliTest, ReadWarnsWhenTheImageDoesNotMatchItsChecksum) {
    // There is no device.bin yet, so this run creates it, and first.cfg records the settings that
    // the damaged image must still give.
    ASSERT_EQ(Cli({"read", "-o", Path("first.cfg")}).status, 0);
    const std::string sealed = Get("device.bin");
    std::string image = sealed;
    ASSERT_EQ(image.size(), 2048u);
    // The low byte comes first. Each char goes through unsigned char because char may be signed: a
    // byte of 0x90 would otherwise widen to 0xFFFFFF90 and spoil the sum.
    const auto stored = static_cast<std::uint32_t>(static_cast<unsigned char>(image[0])) |
                        static_cast<std::uint32_t>(static_cast<unsigned char>(image[1])) << 8;
    // Keeps the second byte below 0xFF, so that adding one to it on the next line cannot wrap to 0
    // and lower the stored value instead of raising it.
    ASSERT_LT(stored, 0xFF00u);
    // The second byte counts in steps of 256: a stored 0x5000 (20480) would become 0x5100 (20736).
    // The bytes that are summed stay as they were, so their total is still `stored`.
    image[1] = static_cast<char>(image[1] + 1);  // the stored checksum 256 too high
    Put("device.bin", image);

    const CliRun read = Cli({"read", "-o", Path("out.cfg")});
    EXPECT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(read.err, std::string(kFound) + PageLines("Page read: ", 1, 64, 64) + "Eeprom read success.\n" +
                            std::string(kFound) + "Firmware version: 1.09\n" +
                            "Warning: image checksum mismatch: bytes 0-3 hold " + std::to_string(stored + 256) +
                            ", bytes 4-1127 add up to " + std::to_string(stored) + ".\n");
    // Only the checksum was changed, so the settings have to come out the same in spite of the
    // warning.
    EXPECT_EQ(Settings("out.cfg"), Settings("first.cfg"));
    // The counter-check: with the original bytes put back, the same command must not warn.
    Put("device.bin", sealed);
    EXPECT_EQ(Cli({"read", "-o", Path("again.cfg")}).err.find("Warning"), std::string::npos)
        << "a matching checksum says nothing";
}

// A page that fails ends the transfer with its error line, the reason beneath, and exit
// status 1; a read then leaves its output file alone. The emulated page answers another
// command.
TEST_F(CliTest, AFailedPageExitsOneWithItsErrorLine) {
    // In these messages the first number is the command byte that came back and the second the one
    // that was asked: 0xFC for a read, 0xFD for a write, 0xFE for firmware and, further down, 0xFB
    // for the version.
    const std::string readAnsweredAsWrite = "The device's reply answered another command (0xFD instead of 0xFC).\n";
    const std::string writeAnsweredAsRead = "The device's reply answered another command (0xFC instead of 0xFD).\n";
    const std::string firmwareAnsweredAsRead = "The device's reply answered another command (0xFC instead of 0xFE).\n";
    PutSaved("in.cfg", kSettings);
    // 100 bytes make three full pages of 32 and a last one with 4 bytes in it, hence the "/4" in
    // the firmware case.
    Put("fw.bin", std::string(100, 'F'));
    struct Case {
        std::vector<std::string> args;
        std::string expectedEnd;
    };
    // The number after the colon is the page that fails, counted from 1: with read:10, pages 1 to
    // 9 are reported as read and the error line says 10/64.
    const Case cases[] = {
        {{"--emulator-fail", "read:10", "read", "-o", Path("out.cfg")},
         PageLines("Page read: ", 1, 9, 64) + "Page read error: 10/64\n" + readAnsweredAsWrite},
        {{"--emulator-fail", "write:3", "write", Path("in.cfg")},
         std::string(kFound) + kBackup + "PATH\n" + PageLines("Page written: ", 1, 2, 64) + "Page write error: 3/64\n" +
             writeAnsweredAsRead +
             "The device now holds a mix of both configurations: write it again.\n"},
        // Nothing of the new configuration reached the device: nothing is mixed.
        {{"--emulator-fail", "write:1", "write", Path("in.cfg")},
         std::string(kFound) + kBackup + "PATH\nPage write error: 1/64\n" + writeAnsweredAsRead},
        {{"--emulator-fail", "firmware:2", "firmware", Path("fw.bin")},
         std::string(kFound) + kBackup + "PATH\nPage written: 1/4\nPage write error: 2/4\n" + firmwareAnsweredAsRead},
    };
    for (const Case& c : cases) {
        const CliRun run = Cli(c.args);
        EXPECT_EQ(run.status, 1) << c.args[1];
        // The text only has to occur somewhere in the output, which is why the read case can leave
        // out the line about the device being found.
        EXPECT_NE(BackupAsPath(run.err).find(c.expectedEnd), std::string::npos) << run.err;
        // The search above would still succeed if the warning about a mix followed the expected
        // text, so its absence needs a check of its own.
        if (c.args[1] == "write:1") {
            EXPECT_EQ(run.err.find("a mix of both"), std::string::npos) << run.err;
        }
    }
    EXPECT_FALSE(Exists("out.cfg"));

    Put("out.cfg", "[Mine]\nKeep=1\n");
    // The same promise for an output file that already exists: a read that fails on its very first
    // page leaves the old content in place.
    EXPECT_EQ(Cli({"--emulator-fail", "read:1", "read", "-o", Path("out.cfg")}).status, 1);
    EXPECT_EQ(Get("out.cfg"), "[Mine]\nKeep=1\n");
}

// The settings came whole; only the question after them failed: they are kept, and the
// user is told what is missing.
TEST_F(CliTest, AReadKeepsTheSettingsWhenOnlyTheVersionQuestionFails) {
    const std::string noVersion =
        "The device did not report its firmware version.\n"
        "The device's reply answered another command (0xFC instead of 0xFB).\n";
    PutSaved("in.cfg", kSettings);
    // Puts settings other than the defaults on the device, so that the comparison after the read
    // shows they really came from there.
    ASSERT_EQ(Cli({"write", Path("in.cfg")}).status, 0);
    const CliRun run = Cli({"--emulator-fail", "version:1", "read", "-o", Path("out.cfg")});
    EXPECT_EQ(run.status, 0) << run.err;
    // The device is looked for a second time for the version question, so its line stands between
    // the success of the read and the failure of the question.
    EXPECT_TRUE(run.err.ends_with("Eeprom read success.\n" + std::string(kFound) + noVersion)) << run.err;
    EXPECT_EQ(Settings("out.cfg"), Settings("in.cfg"));

    // For the version command the answer is all that was asked for, so the same failure now gives
    // status 1 and nothing on standard output.
    const CliRun version = Cli({"--emulator-fail", "version:1", "version"});
    EXPECT_EQ(version.status, 1);
    EXPECT_EQ(version.out, "");
    EXPECT_TRUE(version.err.ends_with(noVersion)) << version.err;
}

TEST_F(CliTest, FirmwareIsSentPageByPageAndKeptBesideTheEmulatorFile) {
    std::string firmware;
    // The bytes run from 1 to 100: no two are alike and none is zero, so a lost, repeated or
    // swapped page shows, and so does where the padding begins.
    for (int i = 0; i < 100; ++i) firmware += static_cast<char>(i + 1);
    Put("fw.bin", firmware);
    const CliRun run = Cli({"firmware", Path("fw.bin")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(BackupAsPath(run.err),
              std::string(kFound) + kBackup + "PATH\n" + PageLines("Page written: ", 1, 4, 4) + "Firmware upgrade success\n");
    // The last page is filled up with zeros: 4 pages of 32 bytes are 128, so 28 follow the 100 of
    // the file.
    EXPECT_EQ(Get("device.bin.fw"), firmware + std::string(28, '\0'));

    // One byte over the limit of 54272, which is 1696 pages of 32 bytes.
    Put("big.bin", std::string(54273, 'B'));
    const CliRun tooLong = Cli({"firmware", Path("big.bin")});
    EXPECT_EQ(tooLong.status, 1);
    // A firmware file is looked at after the device is found but before the backup, so the
    // device's line is there and no backup or page line is.
    EXPECT_EQ(tooLong.err, std::string(kFound) + "File to long.: Firmware file error.\nIt is larger than 54272 bytes.\n");

    Put("empty.bin", "");
    const CliRun empty = Cli({"firmware", Path("empty.bin")});
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.err, std::string(kFound) + "Firmware file is empty.\n");

    const CliRun missing = Cli({"firmware", Path("missing.bin")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, std::string(kFound) + "File open error.\nThe file does not exist.\n");
    // None of the three refusals above may have replaced the firmware that was sent first.
    EXPECT_EQ(Get("device.bin.fw"), firmware + std::string(28, '\0'));
}

// What a script would want to capture goes to standard output. The version command still tells on
// standard error that the device was found; list stays silent there.
TEST_F(CliTest, VersionAndListPrintTheirDataOnStandardOutput) {
    const CliRun version = Cli({"version"});
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(version.out, "Firmware version: 1.09\n");
    EXPECT_EQ(version.err, kFound);

    const CliRun list = Cli({"list"});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out, std::string(EmulatedHidBackend::kDevicePath) + "\n");
    EXPECT_EQ(list.err, "");
}

TEST_F(CliTest, PackThenUnpackGivesBackTheFileSettings) {
    PutSaved("in.cfg", kSettings);
    const CliRun pack = CliWithoutDevice({"pack", Path("in.cfg"), "-o", Path("image.bin")});
    EXPECT_EQ(pack.status, 0) << pack.err;
    // Joining both streams checks in one step that a successful pack says nothing at all.
    EXPECT_EQ(pack.err + pack.out, "");
    const std::string image = Get("image.bin");
    ASSERT_EQ(image.size(), 2048u);
    // The length is given because the sixth byte is the NUL that ends the version; a string made
    // from the bare literal would stop after five characters.
    EXPECT_EQ(image.substr(4, 6), std::string("v1.09\0", 6));
    // The end mark lies in bytes 1124 to 1126, just inside the range 4 to 1127 that the checksum
    // covers.
    EXPECT_EQ(image.substr(1124, 3), "END");

    const CliRun unpack = CliWithoutDevice({"unpack", Path("image.bin"), "-o", Path("out.cfg")});
    EXPECT_EQ(unpack.status, 0) << unpack.err;
    EXPECT_EQ(unpack.err + unpack.out, "");
    EXPECT_EQ(Settings("out.cfg"), Settings("in.cfg"));
    EXPECT_FALSE(Exists("device.bin"));
}

// `-o -` gives on standard output exactly what OUT would hold; a binary image is kept off a
// terminal, and output that cannot be written fails.
TEST_F(CliTest, DashOutputIsStandardOutput) {
    PutSaved("in.cfg", kSettings);
    ASSERT_EQ(Cli({"write", Path("in.cfg")}).status, 0);
    ASSERT_EQ(Cli({"read", "-o", Path("read.cfg")}).status, 0);
    const CliRun read = Cli({"read", "-o", "-"});
    EXPECT_EQ(read.status, 0) << read.err;
    // Compared byte for byte, not setting by setting: line ends and the order of sections have to
    // be the same as in the file.
    EXPECT_EQ(read.out, Get("read.cfg"));

    const CliRun pack = CliWithoutDevice({"pack", Path("in.cfg"), "-o", "-"});
    EXPECT_EQ(pack.status, 0) << pack.err;
    // The size must be exact before the bytes are saved and unpacked below: a text conversion on
    // the way out or a stray message would change it.
    ASSERT_EQ(pack.out.size(), 2048u);
    EXPECT_EQ(pack.out.substr(1124, 3), "END");
    Put("image.bin", pack.out);
    ASSERT_EQ(CliWithoutDevice({"unpack", Path("image.bin"), "-o", Path("unpacked.cfg")}).status, 0);
    const CliRun unpack = CliWithoutDevice({"unpack", Path("image.bin"), "-o", "-"});
    EXPECT_EQ(unpack.status, 0) << unpack.err;
    EXPECT_EQ(unpack.out, Get("unpacked.cfg"));
    EXPECT_FALSE(Exists("-"));

    const std::vector<std::vector<std::string>> full = {
        {"--emulator", Path("device.bin"), "read", "-o", "-"},
        {"pack", Path("in.cfg"), "-o", "-"},
        {"unpack", Path("image.bin"), "-o", "-"},
    };
    // /dev/full can be opened but refuses what is written with "no space left", so the failure
    // comes up only when output is really written. A command that ignored it would exit with 0.
    for (const auto& args : full) {
        CliChild run(args, "/dev/full");
        // The label is the argument just before "-o": the command itself for read, the input path
        // for the other two.
        EXPECT_EQ(run.Wait(), 1) << args[args.size() - 3];
        // Only the end is compared, because the read has its device and page lines on standard
        // error before it.
        EXPECT_TRUE(run.err().ends_with("Unable to write to standard output\nNo space left on device\n")) << run.err();
    }

    // A pseudo-terminal whose far end becomes the program's standard output. O_NOCTTY keeps it
    // from becoming the controlling terminal of the test, and the far end can be opened only after
    // the grant and the unlock. This end stays open until the program has finished.
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_TRUE(terminal >= 0 && ::grantpt(terminal) == 0 && ::unlockpt(terminal) == 0);
    CliChild onTerminal({"pack", Path("in.cfg"), "-o", "-"}, ::ptsname(terminal));
    EXPECT_EQ(onTerminal.Wait(), 1);
    EXPECT_EQ(onTerminal.err(),
              "The image is binary and is not written to a terminal; redirect standard output or give -o FILE.\n");
    ::close(terminal);
}

// Each refusal prints exactly what its dialog shows and leaves OUT as it was.
TEST_F(CliTest, RefusedPackAndUnpackPrintTheTextAndWriteNothing) {
    // All zeros except the version text at offset 4. Its checksum does not match either, yet the
    // expected text speaks of the version alone.
    std::string v108 = std::string(2048, '\0');
    v108.replace(4, 5, "v1.08");
    Put("v108.bin", v108);
    Put("zero.bin", std::string(2048, '\0'));
    Put("short.bin", std::string(100, '\0'));
    std::string badCallsign = Saved(kSettings);
    // Fifteen characters are the whole of "Callsign=SP9ABC": the key stays and its value becomes
    // empty, which is another case than a missing key.
    badCallsign.replace(badCallsign.find("Callsign=SP9ABC"), 15, "Callsign=");
    Put("empty-callsign.cfg", badCallsign);
    std::string badSsid = Saved(kSettings);
    badSsid.replace(badSsid.find("SSID=13"), 7, "SSID=7a");
    Put("bad-ssid.cfg", badSsid);
    std::string otherApp = Saved(kSettings);
    // Only the capitals differ, which shows that the application name is compared with regard to
    // case.
    otherApp.replace(otherApp.find("Nimbo Configurator"), 18, "nimbo configurator");
    Put("other-app.cfg", otherApp);

    const std::string notConfig = std::string(kNotConfigFileMessage) + "\n";
    struct Case {
        const char* command;
        const char* in;
        std::string expectedErr;
    };
    const Case cases[] = {
        {"pack", "empty-callsign.cfg", "Callsign - too short (ex. NOCALL-4).\n"},
        {"pack", "bad-ssid.cfg", "'7a' is not a valid integer value.\n"},
        {"pack", "other-app.cfg", notConfig},
        {"pack", "missing.cfg", notConfig + "The file does not exist.\n"},
        {"unpack", "v108.bin", "Uncompatible configuration version:\nDevice: v1.08\nConfigurator: v1.09\n"},
        {"unpack", "zero.bin",
         "Uncompatible configuration version:\nDevice: unknown, config version control started in v1.08\n"
         "Configurator: v1.09\n"},
        {"unpack", "short.bin", Path("short.bin") + " is not a configuration image of 2048 bytes.\nIt holds 100 bytes.\n"},
        {"unpack", "missing.bin", "Unable to read " + Path("missing.bin") + ".\nThe file does not exist.\n"},
    };
    for (const Case& c : cases) {
        const CliRun run = CliWithoutDevice({c.command, Path(c.in), "-o", Path("out")});
        EXPECT_EQ(run.status, 1) << c.in;
        EXPECT_EQ(run.err, c.expectedErr) << c.in;
        EXPECT_EQ(run.out, "") << c.in;
        // `out` does not exist during these cases, so even an empty file left behind by a refusal
        // would show.
        EXPECT_FALSE(Exists("out")) << c.in;
    }

    // The other half of the promise, once for each command: an output file that was there before
    // keeps its content.
    Put("out", "mine");
    EXPECT_EQ(CliWithoutDevice({"pack", Path("bad-ssid.cfg"), "-o", Path("out")}).status, 1);
    EXPECT_EQ(CliWithoutDevice({"unpack", Path("v108.bin"), "-o", Path("out")}).status, 1);
    EXPECT_EQ(Get("out"), "mine");
}

// A file that cannot be read or written: the message as the window shows it, then why, on a
// line of its own. Nothing is written and nothing is sent.
TEST_F(CliTest, AFileThatCannotBeReadOrWrittenIsToldWhy) {
    PutSaved("good.cfg", kSettings);
    // A valid file and a valid image, so that in the cases about the output nothing but the output
    // can be the reason for the refusal.
    ASSERT_EQ(CliWithoutDevice({"pack", Path("good.cfg"), "-o", Path("good.bin")}).status, 0);
    fs::create_directory(Path("folder"));
    // Two leading bytes and four characters of two bytes each make 10. The length must be given,
    // since the text would otherwise end at the first NUL.
    Put("utf16.cfg", std::string("\xFF\xFE[\0!\0W\0A\0", 10));
    // One byte more than 1 MiB, the least that is too large.
    Put("big.cfg", std::string(1024 * 1024 + 1, ';'));
    Put("big.bin", std::string(3000, '\0'));
    Put("big.fw", std::string(54273, 'B'));
    Put("secret", "[!WARNING]\n");
    // The mode is taken away after the file has its content; the other way round, an ordinary user
    // could not fill it.
    fs::permissions(Path("secret"), fs::perms::none);
    Put("kept.cfg", "[Keep]\nme=1\n");
    fs::permissions(Path("kept.cfg"), fs::perms::owner_read);

    const std::string notConfig = std::string(kNotConfigFileMessage) + "\n";
    const std::string found(kFound);
    const auto cannotRead = [&](const std::string& name) { return "Unable to read " + Path(name) + ".\n"; };
    const auto cannotWrite = [&](const std::string& name) { return "Unable to write to " + Path(name) + ".\n"; };
    const std::string missing = "The file does not exist.\n";
    const std::string folder = "It is a folder.\n";
    const std::string denied = "Permission denied: this user may not read it.\n";
    const std::string nul = "It holds NUL bytes, as UTF-16 files do; a configuration file is 8-bit text.\n";
    struct Case {
        std::vector<std::string> args;
        std::string expectedErr;
        bool needsPermissionBits = false;  // root reads and writes whatever they say
    };
    // An output that already exists as a configuration file has to pass the checks of an input:
    // unpack refuses to write over one that holds NUL bytes or is larger than 1 MiB.
    const Case cases[] = {
        // Configuration files read (pack, write).
        {{"pack", Path("missing.cfg"), "-o", Path("out")}, notConfig + missing},
        {{"pack", Path("folder"), "-o", Path("out")}, notConfig + folder},
        {{"pack", Path("big.cfg"), "-o", Path("out")}, notConfig + "It is larger than 1 MiB.\n"},
        {{"pack", Path("utf16.cfg"), "-o", Path("out")}, notConfig + nul},
        {{"write", Path("utf16.cfg")}, notConfig + nul},
        {{"pack", Path("secret"), "-o", Path("out")}, notConfig + denied, true},
        // Images read (unpack).
        {{"unpack", Path("missing.bin"), "-o", Path("out")}, cannotRead("missing.bin") + missing},
        {{"unpack", Path("folder"), "-o", Path("out")}, cannotRead("folder") + folder},
        {{"unpack", Path("big.bin"), "-o", Path("out")},
         Path("big.bin") + " is not a configuration image of 2048 bytes.\nIt is larger than 2048 bytes.\n"},
        {{"unpack", Path("secret"), "-o", Path("out")}, cannotRead("secret") + denied, true},
        // Firmware files.
        {{"firmware", Path("missing.fw")}, found + "File open error.\n" + missing},
        {{"firmware", Path("folder")}, found + "File open error.\n" + folder},
        {{"firmware", Path("big.fw")}, found + "File to long.: Firmware file error.\nIt is larger than 54272 bytes.\n"},
        {{"firmware", Path("secret")}, found + "File open error.\n" + denied, true},
        // Configuration files written (read, unpack) and images written (pack).
        {{"unpack", Path("good.bin"), "-o", Path("folder")}, cannotWrite("folder") + folder},
        {{"unpack", Path("good.bin"), "-o", Path("utf16.cfg")}, cannotWrite("utf16.cfg") + nul},
        {{"unpack", Path("good.bin"), "-o", Path("big.cfg")}, cannotWrite("big.cfg") + "It is larger than 1 MiB.\n"},
        {{"unpack", Path("good.bin"), "-o", Path("no-folder/out.cfg")},
         cannotWrite("no-folder/out.cfg") + "Its folder does not exist.\n"},
        {{"unpack", Path("good.bin"), "-o", Path("kept.cfg")}, cannotWrite("kept.cfg") + "It is read-only.\n", true},
        {{"pack", Path("good.cfg"), "-o", Path("folder")}, cannotWrite("folder") + folder},
    };
    // The permission cases would fail when the tests run as root, as they often do in containers,
    // so they are skipped there.
    const bool permissionsBind = ::geteuid() != 0;
    for (const Case& c : cases) {
        if (c.needsPermissionBits && !permissionsBind) continue;
        // The emulator option is given to pack and unpack too, which do not need it, so one loop
        // can serve all the commands.
        const CliRun run = Cli(c.args);
        EXPECT_EQ(run.status, 1) << c.args[0] << " " << c.args[1];
        EXPECT_EQ(run.err, c.expectedErr) << c.args[0] << " " << c.args[1];
        EXPECT_FALSE(Exists("out")) << c.args[0] << " " << c.args[1];
    }
    // From here on the refused outputs are checked themselves: nothing was put into the folder,
    // and the two unusable files still hold their old bytes.
    EXPECT_TRUE(fs::is_empty(Path("folder")));
    EXPECT_EQ(Get("utf16.cfg"), std::string("\xFF\xFE[\0!\0W\0A\0", 10));
    EXPECT_EQ(Get("big.cfg"), std::string(1024 * 1024 + 1, ';'));
    EXPECT_FALSE(Exists("device.bin.fw")) << "firmware was sent";
}

TEST_F(CliTest, AnotherFileVersionIsWarnedAboutAndPacked) {
    std::string v108 = Saved(kSettings);
    v108.replace(v108.find("Version=v1.09"), 13, "Version=v1.08");
    Put("v108.cfg", v108);
    const CliRun run = CliWithoutDevice({"pack", Path("v108.cfg"), "-o", Path("out.bin")});
    // Another file version is only a warning: the exit status stays 0 and the image is written,
    // unlike an image of another version, which unpack refuses.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, std::string(kVersionWarningMessage) + "\n");
    EXPECT_EQ(Get("out.bin").size(), 2048u);
}

// A write that does not get past the file or the checks never touches the device.
TEST_F(CliTest, RefusedWriteLeavesTheDeviceAlone) {
    ASSERT_EQ(Cli({"version"}).status, 0);  // creates device.bin from the defaults
    const std::string before = Get("device.bin");
    std::string badRate = Saved(kSettings);
    // One above the upper end of the allowed range, 5 to 1440; the value it replaces is the
    // highest that passes.
    badRate.replace(badRate.find("Beacon4_txrate_aprsis=1440"), 26, "Beacon4_txrate_aprsis=1441");
    Put("bad-rate.cfg", badRate);
    Put("other-app.cfg", "[!WARNING]\nApplication=Other\n");

    const CliRun rate = Cli({"write", Path("bad-rate.cfg")});
    EXPECT_EQ(rate.status, 1);
    // The line about the device being found is missing here and below, so both files were refused
    // before the device was looked for.
    EXPECT_EQ(rate.err, "Beacon 4 tx rate (APRSIS) range error (5 - 1440).\n");
    const CliRun refused = Cli({"write", Path("other-app.cfg")});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, std::string(kNotConfigFileMessage) + "\n");
    EXPECT_EQ(Get("device.bin"), before);
}

// Replaces the line starting with `key=` and gives its line number, counted from 1.
std::size_t ReplaceLine(std::string& text, const std::string& key, const std::string& line) {
    // The search includes the line break before the key and the "=" after it, so a longer key that
    // merely ends or begins the same way does not match. Adding 1 steps over the break. The key
    // has to be in the text and not on its first line.
    const std::size_t at = text.find("\n" + key + "=") + 1;
    // Replaces up to the CR only, so the line keeps its CR LF and the number of lines does not
    // change. Numbers returned by earlier calls therefore stay right.
    text.replace(at, text.find('\r', at) - at, line);
    return static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n')) + 1;
}

// Typos that the import would silently turn into factory values are each named, and only
// --force uses the file.
TEST_F(CliTest, ATypoedFileIsRefusedWithItsLinesAndUsedWithForce) {
    ASSERT_EQ(Cli({"version"}).status, 0);
    const std::string device = Get("device.bin");
    std::string typo = Saved(kSettings);
    const std::size_t rate = ReplaceLine(typo, "Beacon1_txrate_aprsis", "Beacon1_txrate_aprsis=ten");
    // The last character is the letter O, not a zero.
    const std::size_t ip = ReplaceLine(typo, "Ipaddr3", "Ipaddr3=12O");
    // The key is misspelled, not the value, so two notes are due: one for the unknown key and one
    // for the setting that is now missing.
    const std::size_t call = ReplaceLine(typo, "Callsign", "Calsign=SP9XYZ");
    Put("typo.cfg", typo);
    const std::string in = Path("typo.cfg");
    // A missing setting has no line to point to, so its note carries the file name without a
    // number and comes last.
    const std::string lines =
        in + ":" + std::to_string(rate) + ": [Beacons] Beacon1_txrate_aprsis: \"ten\" is not a number, 5 is used instead\n" +
        in + ":" + std::to_string(ip) + ": [Network] Ipaddr3: \"12O\" is not a number, 1 is used instead\n" +
        in + ":" + std::to_string(call) + ": [APRSISWeather] Calsign: unknown setting, ignored\n" +
        in + ": [APRSISWeather] Callsign: missing, \"NOCALL\" is used instead\n";

    const CliRun write = Cli({"write", in});
    EXPECT_EQ(write.status, 1);
    EXPECT_EQ(write.err, lines + "Nothing was written to the device; --force writes the file as it reads.\n");
    EXPECT_EQ(Get("device.bin"), device);
    const CliRun pack = CliWithoutDevice({"pack", in, "-o", Path("out.bin")});
    EXPECT_EQ(pack.status, 1);
    EXPECT_EQ(pack.err, lines + "Nothing was packed; --force packs the file as it reads.\n");
    EXPECT_FALSE(Exists("out.bin"));

    // --force is given before the file here and after it in the write below; both places must
    // work.
    const CliRun forcedPack = CliWithoutDevice({"pack", "--force", in, "-o", Path("out.bin")});
    EXPECT_EQ(forcedPack.status, 0) << forcedPack.err;
    // Forcing does not silence the notes; only the closing sentence about nothing being packed is
    // gone.
    EXPECT_EQ(forcedPack.err, lines);
    EXPECT_EQ(Get("out.bin").size(), 2048u);
    const CliRun forced = Cli({"write", in, "--force"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(BackupAsPath(forced.err), lines + std::string(kFound) + kBackup + "PATH\n" +
                                            PageLines("Page written: ", 1, 64, 64) + "Eeprom write success\n");
    ASSERT_EQ(Cli({"read", "-o", Path("back.cfg")}).status, 0);
    const std::vector<std::string> back = Settings("back.cfg");
    // The three spoiled settings arrive on the device with their factory values, while Ipaddr0=10,
    // which was spelled correctly, shows that the rest of the file was used.
    for (const char* expected : {"Callsign=NOCALL", "Ipaddr3=1", "Beacon1_txrate_aprsis=5", "Ipaddr0=10"}) {
        EXPECT_NE(std::find(back.begin(), back.end(), expected), back.end()) << expected;
    }
}

// What the configurator saved reads back as it was saved: from the factory defaults, from
// a device, from an image.
TEST_F(CliTest, AFileTheConfiguratorSavedIsUsedWithoutANote) {
    ExportConfigFile(MemoryFieldSet(kClock), Path("factory.cfg"));
    const CliRun pack = CliWithoutDevice({"pack", Path("factory.cfg"), "-o", Path("factory.bin")});
    EXPECT_EQ(pack.status, 0);
    // An empty error output is the point of this test: had the check of the file found a line to
    // remark on, it would be printed here.
    EXPECT_EQ(pack.err, "");
    ASSERT_EQ(CliWithoutDevice({"unpack", Path("factory.bin"), "-o", Path("unpacked.cfg")}).status, 0);
    // The second pack takes a file that has been through an image, so values rewritten by unpack
    // must pass the check as well.
    const CliRun again = CliWithoutDevice({"pack", Path("unpacked.cfg"), "-o", Path("again.bin")});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.err, "");

    // The device is new here, so this read saves the factory settings as the device gives them
    // back.
    ASSERT_EQ(Cli({"read", "-o", Path("device.cfg")}).status, 0);
    const CliRun write = Cli({"write", Path("device.cfg")});
    EXPECT_EQ(write.status, 0);
    EXPECT_EQ(BackupAsPath(write.err),
              std::string(kFound) + kBackup + "PATH\n" + PageLines("Page written: ", 1, 64, 64) + "Eeprom write success\n");
}

// OUT is never one of the files the command reads, whatever path leads to it.
TEST_F(CliTest, AnOutputThatIsAnInputIsAUsageError) {
    PutSaved("in.cfg", kSettings);
    // Creates device.bin, which has to exist before a hard link to it can be made.
    ASSERT_EQ(Cli({"version"}).status, 0);
    fs::create_directory(Path("sub"));
    fs::create_symlink(Path("in.cfg"), Path("link.cfg"));
    fs::create_hard_link(Path("device.bin"), Path("hard.bin"));
    const std::string config = Get("in.cfg");
    const std::string device = Get("device.bin");
    // Comparing the paths as text would catch only the first case. The others reach the same file
    // through "..", a symbolic link in either direction, or a hard link, and for read the input is
    // the emulator file.
    const std::vector<std::vector<std::string>> cases = {
        {"pack", Path("in.cfg"), "-o", Path("in.cfg")},
        {"pack", Path("in.cfg"), "-o", Path("sub/../in.cfg")},
        {"pack", Path("link.cfg"), "-o", Path("in.cfg")},
        {"pack", Path("in.cfg"), "-o", Path("link.cfg")},
        {"unpack", Path("device.bin"), "-o", Path("hard.bin")},
        {"--emulator", Path("device.bin"), "read", "-o", Path("hard.bin")},
        {"--emulator", Path("link.cfg"), "read", "-o", Path("in.cfg")},
    };
    for (const auto& args : cases) {
        const CliRun run = CliWithoutDevice(args);
        // Status 2 stands for a wrong command line, 1 for a command that failed. Getting 2 even
        // where in.cfg serves as the emulator file shows that the paths are compared before the
        // content is judged.
        EXPECT_EQ(run.status, 2) << args.back();
        // With 0 as its second argument rfind looks at the start only, so this means "begins
        // with".
        EXPECT_EQ(run.err.rfind("nimbo-cli: -o ", 0), 0u) << run.err;
    }
    EXPECT_EQ(Get("in.cfg"), config);
    EXPECT_EQ(Get("device.bin"), device);
}

TEST_F(CliTest, AnEmulatorFileThatIsNoImageIsLeftAlone) {
    Put("device.bin", "not an image");
    const CliRun run = Cli({"version"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("device.bin"), std::string::npos) << run.err;
    // A missing emulator file is created, but one with other content is not replaced by a fresh
    // device.
    EXPECT_EQ(Get("device.bin"), "not an image");
}

// Follows symbolic links, so for a link it gives the mode of the file behind it.
fs::perms PermissionsOf(const std::string& path) { return fs::status(path).permissions(); }

// The emulator's files hold the device's passwords: they are saved the way configuration
// files are, never through a link planted where a temporary file might go.
TEST_F(CliTest, TheEmulatorFilesAreSavedKeepingTheirModeAndLinks) {
    PutSaved("in.cfg", kSettings);
    Put("fw.bin", std::string(100, 'F'));
    // Sending firmware creates both emulator files, and both must start out readable and writable
    // by their owner alone.
    ASSERT_EQ(Cli({"firmware", Path("fw.bin")}).status, 0);
    EXPECT_EQ(PermissionsOf(Path("device.bin")), fs::perms(0600));
    EXPECT_EQ(PermissionsOf(Path("device.bin.fw")), fs::perms(0600));

    // A mode other than the 0600 of a new file, so that a save which resets the mode would be
    // noticed.
    fs::permissions(Path("device.bin"), fs::perms(0640));
    Put("victim", "keep");
    // A save that opened this obvious temporary name would follow the link and overwrite `victim`.
    fs::create_symlink(Path("victim"), Path("device.bin.tmp"));
    const CliRun write = Cli({"write", Path("in.cfg")});
    EXPECT_EQ(write.status, 0) << write.err;
    EXPECT_EQ(Get("victim"), "keep");
    EXPECT_EQ(PermissionsOf(Path("device.bin")), fs::perms(0640));
    // Had the planted link been renamed over the emulator file, device.bin would now be a link
    // itself.
    EXPECT_FALSE(fs::is_symlink(Path("device.bin")));

    // Through a link: the file it names is saved, the link stays.
    fs::create_symlink(Path("device.bin"), Path("link.bin"));
    const CliRun viaLink = RunCli({"--emulator", Path("link.bin"), "firmware", Path("fw.bin")}, dir_.string());
    EXPECT_EQ(viaLink.status, 0) << viaLink.err;
    const CliRun writeViaLink = RunCli({"--emulator", Path("link.bin"), "write", Path("in.cfg")}, dir_.string());
    EXPECT_EQ(writeViaLink.status, 0) << writeViaLink.err;
    // A save that renamed its new file over the given path would have turned the link into an
    // ordinary file.
    EXPECT_TRUE(fs::is_symlink(Path("link.bin")));
    EXPECT_EQ(PermissionsOf(Path("device.bin")), fs::perms(0640));
    // Read through the real name, which shows that the write through the link reached the file
    // behind it.
    ASSERT_EQ(Cli({"read", "-o", Path("back.cfg")}).status, 0);
    EXPECT_EQ(Settings("back.cfg"), Settings("in.cfg"));
}

// A read-only emulator file says "keep as it is", for a privileged user too: refused
// before anything is sent.
TEST_F(CliTest, AReadOnlyEmulatorFileIsRefusedAndLeftAlone) {
    PutSaved("in.cfg", kSettings);
    Put("fw.bin", std::string(100, 'F'));
    // Creates both emulator files, so that each can be made read-only in turn.
    ASSERT_EQ(Cli({"firmware", Path("fw.bin")}).status, 0);
    for (const char* kept : {"device.bin", "device.bin.fw"}) {
        const std::string device = Get("device.bin");
        const std::string firmware = Get("device.bin.fw");
        fs::permissions(Path(kept), fs::perms(0444));
        // Both commands are tried with either file read-only, four runs in all: a write is refused
        // even if only the firmware file is protected, and firmware even if only the image is.
        for (const auto& args : {std::vector<std::string>{"write", Path("in.cfg")},
                                 std::vector<std::string>{"firmware", Path("fw.bin")}}) {
            const CliRun run = Cli(args);
            EXPECT_EQ(run.status, 1) << kept;
            EXPECT_EQ(run.err, "Emulator file '" + Path(kept) + "' is read-only; it is left as it is.\n") << kept;
        }
        EXPECT_EQ(Get("device.bin"), device);
        EXPECT_EQ(Get("device.bin.fw"), firmware);
        // Lifted again before the next round, so that only one file is read-only at a time and the
        // message can name just that one.
        fs::permissions(Path(kept), fs::perms(0600));
    }
}

// A second program on the same emulator file waits for the first and then sees what it
// wrote; one that holds the file for longer than the wait keeps the other out.
TEST_F(CliTest, TwoProgramsOnOneEmulatorFileTakeTurns) {
    PutSaved("in.cfg", kSettings);
    ASSERT_EQ(Cli({"version"}).status, 0);
    // The latency stretches the transfer, so that there is time to start a second program in the
    // middle of it.
    CliChild write({"--emulator", Path("device.bin"), "--emulator-latency", "3", "write", Path("in.cfg")}, Path("out"));
    // Waiting for page 5 makes sure that the writer already has the file. Without it the read
    // might come first and find the old settings.
    ASSERT_TRUE(write.ReadUntil("Page written: 5/")) << write.err();
    const CliRun read = Cli({"read", "-o", Path("read.cfg")});
    EXPECT_EQ(write.Wait(), 0) << write.err();
    EXPECT_EQ(read.status, 0) << read.err;
    // The complete new settings show that the read waited for the end of the write instead of
    // seeing a part of it.
    EXPECT_EQ(Settings("read.cfg"), Settings("in.cfg"));

    const std::string device = Get("device.bin");
    // Created only after the writer has ended, and kept until the end of the test, so the next
    // program waits in vain.
    FileBackedNimbo holder(Path("device.bin"), kClock);  // as a running window or nimbo-emulator does
    const CliRun refused = Cli({"write", Path("in.cfg")});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "Emulator file '" + Path("device.bin") + "' is in use by another program.\n");
    EXPECT_EQ(Get("device.bin"), device);
}

// What is wrong on one line, then where the usage is (as git and coreutils do it).
TEST_F(CliTest, UsageErrorsExitTwoWithOneLineAndAPointerToTheUsage) {
    // None of the named files exist, so the arguments alone must be judged: a command that went on
    // to open them would fail with status 1 instead. Pages run from 1 to 64, hence 0 and 65, and a
    // latency of 1001 is too high.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"pack", Path("in.cfg")},
        {"read"},
        {"list", "extra"},
        {"--emulator-fail", "read:1", "read", "-o", Path("x.cfg")},
        {"--emulator", Path("device.bin"), "--emulator-fail", "erase:1", "version"},
        {"--emulator", Path("device.bin"), "--emulator-fail", "read:0", "read", "-o", Path("x.cfg")},
        {"--emulator", Path("device.bin"), "--emulator-fail", "read:65", "read", "-o", Path("x.cfg")},
        {"--emulator-latency", "5", "version"},
        {"--emulator", Path("device.bin"), "--emulator-latency", "1001", "version"},
        {"--emulator", Path("device.bin"), "--emulator-latency", "ten", "version"},
        {"--emulator", "", "read", "-o", Path("x.cfg")},
        {"unpack", Path("in.bin"), "-o", Path("x.cfg"), "--force"},
    };
    for (const auto& args : cases) {
        const CliRun run = CliWithoutDevice(args);
        // The first case has no arguments at all, and back() must not be called on an empty list.
        EXPECT_EQ(run.status, 2) << (args.empty() ? "" : args.back());
        EXPECT_EQ(run.err.rfind("nimbo-cli: ", 0), 0u) << run.err;
        EXPECT_TRUE(run.err.ends_with("\nTry 'nimbo-cli --help'.\n")) << run.err;
        // Exactly two line ends: one for the error and one for the pointer to the usage.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
        EXPECT_EQ(run.out, "");
    }
    // Several cases name device.bin, but a wrong command line must be refused before the emulator
    // file is created.
    EXPECT_FALSE(Exists("device.bin"));
    EXPECT_FALSE(Exists("x.cfg"));

    // The option tells the version of the program and needs no device, whereas the command
    // `version` asks the device for its firmware version.
    const CliRun version = CliWithoutDevice({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "Nimbo Configurator v1.09\n");

    const CliRun help = CliWithoutDevice({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: nimbo-cli", 0), 0u);
    EXPECT_EQ(help.err, "");
}

TEST_F(CliTest, OnATerminalPagesShowAsAProgressBar) {
    PutSaved("in.cfg", kSettings);
    const CliRun run =
        RunCliOnTerminal({"--emulator", Path("device.bin"), "write", Path("in.cfg")}, dir_.string());
    EXPECT_EQ(run.status, 0) << run.err;
    // The terminal turns each line end into CR LF.
    EXPECT_EQ(run.err.find("Page written: 5/64\r\n"), std::string::npos) << run.err;
    // The bracket closes the bar, and the count of the last page follows it.
    EXPECT_NE(run.err.find("] Page written: 64/64"), std::string::npos) << run.err;
    // The line of the bar is ended before the next message, so that the message does not stick to
    // the count.
    EXPECT_NE(run.err.find("\r\nEeprom write success\r\n"), std::string::npos) << run.err;
    // Spelled out instead of using kFound, because that constant ends in a bare LF.
    EXPECT_EQ(run.err.rfind("Nimbo found, vid: Vid_0483, pid: A049\r\n", 0), 0u) << run.err;
}

}  // namespace
}  // namespace nimbo::cli::test
