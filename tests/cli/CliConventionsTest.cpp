// nimbo-cli beside the tools it sits with: short usage errors and help per command,
// --quiet, --serial, standard input as "-", an output checked before the transfer, no
// secret in a message, text quoted where it could be misread, and list --json on an
// empty bus.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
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

// Said once a device has been found. One expected text below uses it, and the comparison there
// covers the line end too.
const std::string kFound = "Nimbo found, vid: Vid_0483, pid: A049\n";
// Second and last line of a usage error; the first is "nimbo-cli: " and the reason.
const std::string kTryHelp = "Try 'nimbo-cli --help'.\n";
// The blank before the first line end is part of the message. The refusals below are compared as
// whole strings, so trimming it here makes them fail.
const std::string kNotConfig =
    "Imported configuration file is not a Nimbo configuration file. \nOperation aborted.\n";

// Each test starts with in.cfg in its folder and no device.bin. Several tests rely on that
// absence: a device.bin that turns up shows that the emulated device was used.
class CliConventionsTest : public CliFolderTest {
protected:
    CliConventionsTest() : CliFolderTest("nimbo-cli-conventions-") {}

    // The base set-up comes first, then the seeding run. That run has an emulator file of its own,
    // seed.bin, so that device.bin stays missing until a test asks for it. When the ASSERT fails,
    // GoogleTest does not run the test body, so no test works from a missing in.cfg.
    void SetUp() override {
        CliFolderTest::SetUp();
        // A whole configuration file as the configurator saves it: the factory settings.
        const CliRun seed = Cli({"--emulator", Path("seed.bin"), "read", "-o", Path("in.cfg")});
        ASSERT_EQ(seed.status, 0) << seed.err;
    }

    bool Exists(const std::string& name) const { return fs::exists(Path(name)); }
    // The emulator options go in front of whatever the caller passes, so a further --emulator in
    // args becomes the second device. Runs within one test share device.bin, which is how a later
    // call sees what an earlier one wrote.
    CliRun OnDevice(std::vector<std::string> args) const {
        args.insert(args.begin(), {"--emulator", Path("device.bin")});
        return Cli(args);
    }
    // Adds no emulator, unlike OnDevice: a test that needs both a device and input names
    // --emulator in args itself.
    CliRun WithInput(const std::vector<std::string>& args, const std::string& input) const {
        return RunCliWithInput(args, dir_.string(), input);
    }
    // in.cfg with `key=...` lines replaced; an empty value takes the line out.
    std::string Changed(const std::vector<std::pair<std::string, std::string>>& changes) const {
        // Works on a copy of the text; in.cfg itself stays as SetUp left it and can serve as the
        // other side of a diff.
        std::string text = Get("in.cfg");
        for (const auto& [key, value] : changes) {
            // The leading line end ties the match to the start of a line, so "Password" does not
            // hit a longer key that ends in it. Only the first such line is changed, whichever
            // section it is in, and a key on the very first line of the file would not be found.
            const std::size_t at = text.find("\n" + key + "=");
            // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot stand
            // in a function that returns a string.
            EXPECT_NE(at, std::string::npos) << key;
            const std::size_t end = text.find('\n', at + 1);
            if (value.empty()) {
                // Removes the line with its line end. With the preceding line end at 10 and this
                // line's own at 30, it erases 20 characters, 11 to 30.
                text.erase(at + 1, end - at);
            } else {
                // Covers one character less than the erase above, 11 to 29 in the same example, so
                // the "\n" stays. The "\r" before it lies inside the replaced range and has to be
                // put back to keep the CR LF line end.
                text.replace(at + 1, end - at - 1, key + "=" + value + "\r");
            }
        }
        return text;
    }
    // The line number of `key=` in `text`, counted from 1.
    static std::string LineOf(const std::string& text, const std::string& key) {
        // The key has to be in the text, because the position is used as an offset without a
        // check.
        const std::size_t at = text.find("\n" + key + "=");
        // The count stops short of the line end just before the key; adding 2 makes up for that
        // one and for counting from 1. In "a\nb\nKey=" the position is 3, one line end lies before
        // it, and the result is 3.
        return std::to_string(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n') + 2);
    }
    std::string PageLines(const char* text, int last) const {
        std::string lines;
        for (int n = 1; n <= last; ++n) lines += text + std::to_string(n) + "/" + std::to_string(last) + "\n";
        return lines;
    }
};

// What is wrong in one line, and where the usage is; nothing is touched.
TEST_F(CliConventionsTest, AUsageErrorIsOneLineAndAPointerToTheHelp) {
    // An empty args is a call with no arguments at all. The cases also cover well-formed options
    // that contradict each other or the command, such as "-" given twice to diff.
    const struct {
        std::vector<std::string> args;
        std::string what;
    } cases[] = {
        {{}, "no command given"},
        {{"frobnicate"}, "unknown command frobnicate"},
        {{"pack", Path("in.cfg")}, "pack needs -o OUT"},
        {{"read"}, "read needs -o OUT"},
        {{"list", "extra"}, "unexpected argument extra"},
        {{"version", "--verbose"}, "unknown option --verbose"},
        {{"--emulator", Path("device.bin"), "--emulator-fail", "read:0", "version"}, "Bad failure switch 'read:0': the page must be a number from 1 to 64"},
        {{"--emulator", Path("device.bin"), "--device", "emulated:nimbo", "--serial", "0042", "version"},
         "--device and --serial both choose the device: give one"},
        {{"--serial", "", "version"}, "--serial needs a serial number"},
        {{"--emulator", "-", "version"},
         "--emulator needs a file: standard input (-) cannot keep the emulated device's memory"},
        {{"diff", "-", "-"}, "standard input (-) can be read only once"},
        {{"firmware", "--verify", Path("fw.bin")}, "firmware takes no --verify: the device cannot send its firmware back"},
    };
    // Status 2 stands for a wrong command line, apart from the 1 of an operation that failed.
    // Comparing the whole of stderr is what holds the error to one line and the pointer.
    for (const auto& c : cases) {
        const CliRun run = Cli(c.args);
        EXPECT_EQ(run.status, 2) << c.what;
        EXPECT_EQ(run.err, "nimbo-cli: " + c.what + "\n" + kTryHelp);
        EXPECT_EQ(run.out, "");
    }
    // Some cases name device.bin as the emulator's file, so its absence shows that the command
    // line was judged before a device was opened.
    EXPECT_FALSE(Exists("device.bin"));
}

// `COMMAND --help` is that command's part of the usage, whatever else is on the line;
// --help alone, or with no known command, is the whole of it.
TEST_F(CliConventionsTest, CommandHelpIsThatCommandsPart) {
    // hasNot matters as much as has: it catches help that lists options belonging to other
    // commands, or that falls back to the full text with "Commands:".
    const struct {
        std::vector<std::string> args;
        std::string synopsis;
        std::vector<std::string> has, hasNot;
    } cases[] = {
        {{"pack", "--help"}, "pack [--force] IN.cfg -o OUT.bin", {"-o OUT", "--force", "standard input"},
         {"--verify", "--emulator", "--json", "Commands:"}},
        {{"write", "-h"}, "write [--force] [--verify] [--no-backup] IN.cfg", {"--verify", "--serial S", "--quiet", "--no-backup"},
         {"--json", "-o OUT"}},
        {{"--emulator", Path("device.bin"), "diff", "--help", "--bogus"}, "diff [--all] [--show-passwords] [--json] A B",
         {"--show-passwords", "--json", "\\\""}, {"--force", "-o OUT"}},
        {{"list", "--help"}, "list [--json] [--watch]", {"{\"devices\": []}", "--serial S", "removed PATH"}, {"--force"}},
        {{"firmware", "--help"}, "firmware [--force] [--no-backup] FILE", {"no --verify", "--force", "--no-backup"}, {"--all"}},
        {{"backups", "--help"}, "backups [--json]", {"~/.local/state/nimbo-configurator/backups", "one line for each backup"},
         {"--serial S", "--no-backup"}},
        {{"restore", "--help"}, "restore [--no-backup] [BACKUP.bin]", {"byte for byte", "--serial S", "--no-backup"},
         {"--json", "--force"}},
    };
    for (const auto& c : cases) {
        const CliRun run = Cli(c.args);
        EXPECT_EQ(run.status, 0) << c.synopsis;
        EXPECT_EQ(run.err, "");
        // Only the first line is searched, and position 0 means it begins with the text. What
        // stands between this and the synopsis is left open, since it can differ from command to
        // command.
        EXPECT_EQ(run.out.substr(0, run.out.find('\n')).find("Usage: nimbo-cli "), 0u) << run.out;
        EXPECT_TRUE(run.out.substr(0, run.out.find('\n')).ends_with(c.synopsis)) << run.out;
        // The searches go over the whole help text, not just the synopsis line, so an option named
        // in an explanation counts as present too.
        for (const std::string& text : c.has) EXPECT_NE(run.out.find(text), std::string::npos) << c.synopsis << ": " << text;
        for (const std::string& text : c.hasNot) EXPECT_EQ(run.out.find(text), std::string::npos) << c.synopsis << ": " << text;
    }
    EXPECT_FALSE(Exists("device.bin"));
    // The last entry holds an empty --serial, which is a usage error without -h. Help wins over
    // it, as it does over --bogus in the diff case above.
    for (const std::vector<std::string>& whole :
         {std::vector<std::string>{"--help"}, {"frobnicate", "--help"}, {"-h", "--serial", ""}}) {
        const CliRun run = Cli(whole);
        EXPECT_EQ(run.status, 0);
        // rfind with position 0 can match only at the very start, so this is a starts-with test
        // that does not scan the rest of the output. The same form is used further down.
        EXPECT_EQ(run.out.rfind("Usage: nimbo-cli [--emulator", 0), 0u) << run.out;
        EXPECT_NE(run.out.find("Commands:\n"), std::string::npos);
    }
    // After --, --help is a file.
    EXPECT_EQ(Cli({"unpack", "-o", Path("x.cfg"), "--", "--help"}).status, 1);
}

// --quiet leaves out the page lines, the bar and the lines that only say how far an
// operation got; results, warnings and errors stay.
TEST_F(CliConventionsTest, QuietSaysOnlyResultsWarningsAndErrors) {
    Put("fw.bin", std::string(100, 'F'));
    // Where the backup went is said too: it is the only copy of what the device held.
    const std::string writeFailed = kBackup + "PATH\n"
                                    "Page write error: 3/64\n"
                                    "The device's reply answered another command (0xFC instead of 0xFD).\n"
                                    "The device now holds a mix of both configurations: write it again.\n";
    // The cases run in order on the same device.bin, and each one runs twice. No expected text may
    // therefore depend on what the device held before.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err, out;
    } cases[] = {
        {{"write", Path("in.cfg")}, 0, kBackup + "PATH\nEeprom write success\n", ""},
        {{"write", "--no-backup", Path("in.cfg")}, 0, "Eeprom write success\n", ""},
        {{"write", "--verify", Path("in.cfg")}, 0,
         kBackup + "PATH\nEeprom write success\nVerify success: the device holds the configuration as written\n", ""},
        {{"read", "-o", Path("out.cfg")}, 0, "Eeprom read success.\nFirmware version: 1.09\n", ""},
        {{"firmware", Path("fw.bin")}, 0, kBackup + "PATH\nFirmware upgrade success\n", ""},
        {{"version"}, 0, "", "Firmware version: 1.09\n"},
        {{"--emulator-fail", "write:3", "write", Path("in.cfg")}, 1, writeFailed, ""},
        {{"--emulator", Path("second.bin"), "version"}, 0,
         "Several Nimbos are connected; using emulated:nimbo (the others: emulated:nimbo-2). "
         "Choose one with --device PATH.\n",
         "Firmware version: 1.09\n"},
    };
    for (const auto& c : cases) {
        // Both spellings have to give the same output, down to the last character.
        for (const char* quiet : {"-q", "--quiet"}) {
            std::vector<std::string> args = c.args;
            // OnDevice then puts its own options in front, so a run reads --emulator device.bin -q
            // followed by the case. That order makes device.bin emulated:nimbo and second.bin
            // emulated:nimbo-2 in the last case, and lets --emulator-fail act with device.bin as
            // the only device.
            args.insert(args.begin(), quiet);
            const CliRun run = OnDevice(args);
            EXPECT_EQ(run.status, c.status) << run.err;
            EXPECT_EQ(BackupAsPath(run.err), c.err) << c.args.back();
            EXPECT_EQ(run.out, c.out) << c.args.back();
        }
    }
    // On a terminal there is no bar either.
    const CliRun terminal =
        RunCliOnTerminal({"--emulator", Path("device.bin"), "write", "-q", Path("in.cfg")}, dir_.string());
    EXPECT_EQ(terminal.status, 0);
    // The terminal turns each "\n" into "\r\n". A page bar, or anything else drawn and wiped
    // again, would leave extra characters and break the equality.
    EXPECT_EQ(BackupAsPath(terminal.err), kBackup + "PATH\r\nEeprom write success\r\n");
}

// --serial S takes the one Nimbo with that serial number, which stays when the device is
// plugged in elsewhere; none is taken when no Nimbo or several have it.
TEST_F(CliConventionsTest, SerialChoosesTheNimboByItsSerialNumber) {
    // Each --emulator-serial belongs to the --emulator before it, and the devices are numbered in
    // this order: a.bin is emulated:nimbo, d.bin is emulated:nimbo-4. The serial number NB-1 is
    // given twice on purpose, and no-access applies to d.bin alone.
    const std::vector<std::string> bus{"--emulator", Path("a.bin"), "--emulator-serial", "NB-1",
                                       "--emulator", Path("b.bin"), "--emulator-serial", "0042 B",
                                       "--emulator", Path("c.bin"), "--emulator-serial", "NB-1",
                                       "--emulator", Path("d.bin"), "--emulator-serial", "LOCKED",
                                       "--emulator-fail", "no-access"};
    const auto on = [&](std::vector<std::string> args) {
        args.insert(args.begin(), bus.begin(), bus.end());
        return Cli(args);
    };
    // This first run also brings the four emulator files into being, so that their contents can be
    // kept for comparison below.
    ASSERT_EQ(on({"list"}).status, 0);
    // The changed comment makes b.cfg differ from the factory settings. Writing the plain in.cfg
    // might leave b.bin as it was and prove nothing.
    Put("b.cfg", Changed({{"Weather_comment", "Second one"}}));
    const std::string before[] = {Get("a.bin"), Get("b.bin"), Get("c.bin"), Get("d.bin")};

    // With four devices on the bus, a choice made by the program would be announced with "Several
    // Nimbos are connected". A serial number that fits one device leaves nothing to announce.
    const CliRun write = on({"--serial", "0042 B", "write", "--verify", Path("b.cfg")});
    EXPECT_EQ(write.status, 0) << write.err;
    EXPECT_EQ(write.err.find("Several"), std::string::npos) << write.err;
    EXPECT_NE(Get("b.bin"), before[1]);
    // Takes the other spelling, --serial=S with the blank inside the same argument, and reads back
    // from the device just written.
    const CliRun read = on({"--serial=0042 B", "read", "-o", Path("back.cfg")});
    EXPECT_EQ(read.status, 0) << read.err;
    EXPECT_NE(Get("back.cfg").find("Weather_comment=Second one"), std::string::npos);

    // The match is on the whole serial number and on case: "0042" is only the start of "0042 B",
    // and "0042 b" differs in one letter, so neither finds b.bin. The second is quoted in its
    // message because it holds a blank.
    const struct {
        std::string serial, why;
    } refused[] = {
        {"NB-1", "Several Nimbos have the serial number NB-1 (emulated:nimbo, emulated:nimbo-3); choose one with "
                 "--device PATH."},
        {"NB-2", "No Nimbo with the serial number NB-2 is connected."},
        {"0042", "No Nimbo with the serial number 0042 is connected."},
        {"0042 b", "No Nimbo with the serial number \"0042 b\" is connected."},
        {"LOCKED", "This user may not open the Nimbo at emulated:nimbo-4: "},
    };
    for (const auto& c : refused) {
        // One command that changes the device and one that only asks it: a refused serial number
        // has to stop both in the same way.
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{"write", Path("b.cfg")}, std::vector<std::string>{"version"}}) {
            std::vector<std::string> args{"--serial", c.serial};
            args.insert(args.end(), command.begin(), command.end());
            const CliRun run = on(args);
            EXPECT_EQ(run.status, 1) << c.serial;
            // Only the beginning is compared, because the LOCKED message goes on after its colon
            // with a reason that is not fixed here.
            EXPECT_EQ(run.err.rfind("Nimbo not found.\n" + c.why, 0), 0u) << run.err;
            EXPECT_EQ(run.out, "");
        }
    }
    // The three devices not chosen have to be unchanged byte for byte, after the successful write
    // to b.bin as well as after the refusals. b.bin is left out, since it was meant to change.
    EXPECT_EQ(Get("a.bin"), before[0]);
    EXPECT_EQ(Get("c.bin"), before[2]);
    EXPECT_EQ(Get("d.bin"), before[3]);
}

// OUT is looked at before the device is asked: a read that could not save is not started.
TEST_F(CliConventionsTest, ReadChecksItsOutputBeforeTheTransfer) {
    fs::create_directory(Path("folder"));
    // The length is given because the text holds NUL bytes; without it the string would end after
    // three characters. The first two bytes are the byte order mark of little-endian UTF-16.
    Put("utf16.cfg", std::string("\xFF\xFE[\0!\0W\0A\0", 10));
    Put("kept.cfg", "[Keep]\nme=1\n");
    fs::permissions(Path("kept.cfg"), fs::perms::owner_read);
    fs::create_directory(Path("locked"));
    // Read and search permission without write: the program can look into the folder but cannot
    // create a file there.
    fs::permissions(Path("locked"), fs::perms::owner_read | fs::perms::owner_exec);
    const struct {
        std::string out, why;
        bool needsPermissionBits = false;  // root writes wherever it likes
    } cases[] = {
        {"folder", "It is a folder."},
        {"no-folder/out.cfg", "Its folder does not exist."},
        {"in.cfg/out.cfg", "Its folder does not exist."},
        {"utf16.cfg", "It holds NUL bytes, as UTF-16 files do; a configuration file is 8-bit text."},
        {"kept.cfg", "It is read-only.", true},
        {"locked/out.cfg", "This user may not create files in its folder.", true},
    };
    // One run per output name, all before anything in this test has created device.bin. The check
    // inside the loop therefore names the first case that reached the device.
    for (const auto& c : cases) {
        // Permission bits do not hold root back, so for root these two outputs would be accepted
        // and the expected refusal would not come.
        if (c.needsPermissionBits && ::geteuid() == 0) continue;
        const CliRun run = OnDevice({"read", "-o", Path(c.out)});
        EXPECT_EQ(run.status, 1) << c.out;
        EXPECT_EQ(run.err, "Unable to write to " + Path(c.out) + ".\n" + c.why + "\n");
        EXPECT_FALSE(Exists("device.bin")) << "the device was asked before " << c.out;
    }
    EXPECT_EQ(Get("kept.cfg"), "[Keep]\nme=1\n");
    // Gives the owner back the write permission taken away above, so that an ordinary folder is
    // left behind.
    fs::permissions(Path("locked"), fs::perms::owner_all);
}

// A missing password is replaced by the factory default, which no message prints.
TEST_F(CliConventionsTest, AMissingPasswordKeepsItsDefaultUnsaid) {
    // An empty value makes Changed take the line out altogether. The program then meets a missing
    // key, not a key with an empty text.
    const std::string text = Changed({{"Telnet_pass", ""}, {"Aprsis_pass", ""}, {"Password", ""}});
    Put("nopass.cfg", text);
    // The notes are expected in the order APRS-IS, Telnet, WeatherUnderground, not in the order of
    // the removals above. They carry no line number, as a missing line has none.
    const std::string notes = Path("nopass.cfg") + ": [APRS-IS] Aprsis_pass: missing, the factory default is used instead\n" +
                              Path("nopass.cfg") + ": [Telnet] Telnet_pass: missing, the factory default is used instead\n" +
                              Path("nopass.cfg") +
                              ": [WeatherUnderground] Password: missing, the factory default is used instead\n";
    const CliRun write = OnDevice({"write", Path("nopass.cfg")});
    // A file with notes is not written unless --force is given; the run ends with 1 and says so
    // after the notes.
    EXPECT_EQ(write.status, 1);
    EXPECT_EQ(write.err, notes + "Nothing was written to the device; --force writes the file as it reads.\n");
    const CliRun diff = Cli({"diff", Path("nopass.cfg"), Path("in.cfg")});
    // Status 0 means no difference: the factory defaults that stand in for the missing passwords
    // equal the ones in in.cfg. The notes go to stderr and do not change the result.
    EXPECT_EQ(diff.status, 0) << diff.err;
    EXPECT_EQ(diff.err, notes);
    for (const CliRun* run : {&write, &diff}) {
        for (const char* secret : {"kzwpd", "80716"}) EXPECT_EQ(run->err.find(secret), std::string::npos) << secret;
    }
    // Another missing text still says what stands in for it.
    Put("nocall.cfg", Changed({{"Callsign", ""}}));
    EXPECT_NE(Cli({"diff", Path("nocall.cfg"), Path("in.cfg")}).err.find("Callsign: missing, \"NOCALL\" is used instead"),
              std::string::npos);
}

// "-" is standard input wherever a file is read, a pipe as much as a file.
TEST_F(CliConventionsTest, DashReadsStandardInput) {
    // The same conversions done with named files, as the yardstick for the piped runs below.
    ASSERT_EQ(Cli({"pack", Path("in.cfg"), "-o", Path("in.bin")}).status, 0);
    ASSERT_EQ(Cli({"unpack", Path("in.bin"), "-o", Path("unpacked.cfg")}).status, 0);
    const std::string b = Changed({{"Beacon2_msg", "from a pipe"}});
    // Columns are parted by tabs: group, label, section with key, then the value on side A and the
    // value on side B. An empty value shows as a pair of quotes.
    const std::string differs = "APRS-IS Beacons\tBeacon 2 message\t[Beacons] Beacon2_msg\t\"\"\t\"from a pipe\"\n";

    const CliRun unpack = WithInput({"unpack", "-", "-o", Path("piped.cfg")}, Get("in.bin"));
    EXPECT_EQ(unpack.status, 0) << unpack.err;
    EXPECT_EQ(Get("piped.cfg"), Get("unpacked.cfg"));
    // Standard input is the file itself here, not a pipe, and -o - sends the result to standard
    // output.
    const CliRun unpackOut = RunCliReadingFrom({"unpack", "-", "-o", "-"}, dir_.string(), Path("in.bin"));
    EXPECT_EQ(unpackOut.out, Get("unpacked.cfg"));

    const CliRun pack = WithInput({"pack", "-", "-o", Path("piped.bin")}, Get("in.cfg"));
    EXPECT_EQ(pack.status, 0) << pack.err;
    EXPECT_EQ(Get("piped.bin").size(), 2048u);

    const CliRun diff = WithInput({"diff", Path("in.cfg"), "-"}, b);
    // diff answers 1 for a difference and 0 for none, so 1 is a success here; a side it cannot use
    // gives 2.
    EXPECT_EQ(diff.status, 1) << diff.err;
    EXPECT_EQ(diff.out, differs);
    // The same "-" can carry a 2048-byte image instead of text. diff has to tell them apart by
    // content, since standard input has no file name to go by.
    EXPECT_EQ(WithInput({"diff", "-", Path("in.cfg")}, Get("in.bin")).status, 0);

    const CliRun write = WithInput({"--emulator", Path("device.bin"), "write", "-"}, b);
    EXPECT_EQ(write.status, 0) << write.err;
    // The device is side A this time, so the two values change places compared with the text
    // above.
    EXPECT_EQ(OnDevice({"diff", "device", Path("in.cfg")}).out,
              "APRS-IS Beacons\tBeacon 2 message\t[Beacons] Beacon2_msg\t\"from a pipe\"\t\"\"\n");

    std::string firmware;
    // The bytes run from 1 to 100, except that index 10 holds a carriage return instead of 11.
    // Line feed and carriage return are among them, so a reader that converts line ends would
    // alter the data, and no byte is 0 to be confused with the padding.
    for (int i = 0; i < 100; ++i) firmware += static_cast<char>(i == 10 ? '\r' : i + 1);
    const CliRun upload = WithInput({"--emulator", Path("device.bin"), "firmware", "-"}, firmware);
    EXPECT_EQ(upload.status, 0) << upload.err;
    // The 100 bytes are stored as 128, filled up with 28 zero bytes.
    EXPECT_EQ(Get("device.bin.fw"), firmware + std::string(28, '\0'));

    // Standard input is named so where a file's name would stand.
    const std::string typo = Changed({{"Ipaddr3", "12O"}});
    const CliRun notes = WithInput({"pack", "-", "-o", Path("typo.bin")}, typo);
    EXPECT_EQ(notes.status, 1);
    // The value ends in the letter O, not a zero. The line number is worked out from the text
    // itself, so the test does not depend on where the configurator puts Ipaddr3.
    EXPECT_EQ(notes.err.rfind("standard input:" + LineOf(typo, "Ipaddr3") + ": [Network] Ipaddr3: \"12O\" is not a number", 0),
              0u)
        << notes.err;
    // The sizes lie on both sides of what is allowed: 3000 and 0 bytes for an image of exactly
    // 2048, and one byte more than 1 MiB for a configuration file.
    const struct {
        std::vector<std::string> args;
        std::string input, err;
    } refused[] = {
        {{"unpack", "-", "-o", Path("x.cfg")}, std::string(3000, '\0'),
         "standard input is not a configuration image of 2048 bytes.\nIt is larger than 2048 bytes.\n"},
        {{"unpack", "-", "-o", Path("x.cfg")}, "", "standard input is not a configuration image of 2048 bytes.\nIt holds 0 bytes.\n"},
        {{"pack", "-", "-o", Path("x.bin")}, std::string(1024 * 1024 + 1, ';'), kNotConfig + "It is larger than 1 MiB.\n"},
        {{"pack", "-", "-o", Path("x.bin")}, std::string("\xFF\xFE[\0!\0", 6),
         kNotConfig + "It holds NUL bytes, as UTF-16 files do; a configuration file is 8-bit text.\n"},
    };
    for (const auto& c : refused) {
        const CliRun run = WithInput(c.args, c.input);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.err);
    }
    // A refused input must not leave an empty or half-written output behind.
    EXPECT_FALSE(Exists("x.cfg"));
    EXPECT_FALSE(Exists("x.bin"));

    // A terminal is never waited on for a configuration to be typed.
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    // Access has to be granted and the lock released before the other end can be opened by name.
    // This descriptor stays open until both runs below are over, because that other end needs it.
    ASSERT_TRUE(terminal >= 0 && ::grantpt(terminal) == 0 && ::unlockpt(terminal) == 0);
    const std::string onTerminal = "Standard input is a terminal; give a file, or redirect standard input from one.\n";
    const CliRun typed = RunCliReadingFrom({"pack", "-", "-o", Path("x.bin")}, dir_.string(), ::ptsname(terminal));
    EXPECT_EQ(typed.status, 1);
    EXPECT_EQ(typed.err, onTerminal);
    const CliRun typedDiff = RunCliReadingFrom({"diff", Path("in.cfg"), "-"}, dir_.string(), ::ptsname(terminal));
    // The same message with another status: pack fails with 1, but for diff 1 would mean that the
    // sides differ.
    EXPECT_EQ(typedDiff.status, 2);
    EXPECT_EQ(typedDiff.err, onTerminal);
    ::close(terminal);
    // A file called "-" is named with its folder.
    Put("-", Get("in.bin"));
    // The argument is the folder's path ending in "-", not a bare "-", so it is opened as a file.
    EXPECT_EQ(Cli({"unpack", Path("-"), "-o", Path("dash.cfg")}).status, 0);
}

// A side diff cannot use says why, as pack does; a version question that fails after
// the device was read is said, as read says it, and the comparison goes on.
TEST_F(CliConventionsTest, DiffSaysWhyASideIsRefused) {
    // One byte over the limit, 1048577 in all, so the size is refused at its edge.
    Put("big.cfg", std::string(1024 * 1024 + 1, ';'));
    Put("utf16.cfg", std::string("\xFF\xFE[\0!\0W\0A\0", 10));
    Put("note.txt", "hello\n");
    fs::create_directory(Path("folder"));
    const std::string neither = " is neither a Nimbo configuration file nor a configuration image of 2048 bytes\n";
    // Unlike a pack refusal, each message begins with the path of the side concerned, which tells
    // the user which of the two it was.
    const struct {
        std::string file, err;
    } cases[] = {
        {"big.cfg", Path("big.cfg") + neither + "It is larger than 1 MiB.\n"},
        {"utf16.cfg",
         Path("utf16.cfg") + neither + "It holds NUL bytes, as UTF-16 files do; a configuration file is 8-bit text.\n"},
        {"note.txt",
         Path("note.txt") + neither + "It holds 6 bytes and no [!WARNING] Application=Nimbo Configurator marker.\n"},
        {"folder", "Unable to read " + Path("folder") + "\nIt is a folder.\n"},
        {"missing.cfg", "Unable to read " + Path("missing.cfg") + "\nThe file does not exist.\n"},
    };
    for (const auto& c : cases) {
        const CliRun run = Cli({"diff", Path("in.cfg"), Path(c.file)});
        // 2 keeps a refused side apart from 1, which a script would take for "they differ".
        EXPECT_EQ(run.status, 2) << c.file;
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
    }

    // Puts the same settings on the device as in in.cfg, so that the status 0 below can only come
    // from a comparison that was carried out.
    ASSERT_EQ(OnDevice({"write", Path("in.cfg")}).status, 0);
    const CliRun noVersion = OnDevice({"--emulator-fail", "version:1", "diff", "device", Path("in.cfg")});
    EXPECT_EQ(noVersion.status, 0) << noVersion.err;
    // Only the end is compared; what was printed while the pages were read comes before it.
    EXPECT_TRUE(noVersion.err.ends_with("Eeprom read success.\n" + kFound +
                                        "The device did not report its firmware version.\n"
                                        "The device's reply answered another command (0xFC instead of 0xFB).\n"))
        << noVersion.err;
}

// A value holding a quote or a backslash, and a serial number with a blank, cannot be
// misread; JSON has its own escapes and keeps the text as it is.
TEST_F(CliConventionsTest, TextThatCouldBeMisreadIsQuoted) {
    // The second value is a backslash followed by x41, not the letter A, and the third holds a
    // real tab. Left as they are, the one could pass for an escape and the other for a column
    // break in the tab-parted output.
    Put("b.cfg", Changed({{"Beacon2_msg", "say \"hi\""}, {"Beacon3_msg", "C:\\x41"}, {"Beacon4_msg", "a\tb"}}));
    const CliRun diff = Cli({"diff", Path("in.cfg"), Path("b.cfg")});
    // A quote gets a backslash, a backslash is doubled, and the tab becomes \x09. The doubled
    // backslash is what sets the text \x41 apart from an escape.
    EXPECT_EQ(diff.out, "APRS-IS Beacons\tBeacon 2 message\t[Beacons] Beacon2_msg\t\"\"\t\"say \\\"hi\\\"\"\n"
                        "APRS-IS Beacons\tBeacon 3 message\t[Beacons] Beacon3_msg\t\"\"\t\"C:\\\\x41\"\n"
                        "APRS-IS Beacons\tBeacon 4 message\t[Beacons] Beacon4_msg\t\"\"\t\"a\\x09b\"\n");
    // Index 0 is the Beacon 2 message, the first of the three differences, and "b" is its value on
    // side B. After parsing, the quotes are back without any added backslash.
    EXPECT_EQ(Json::parse(Cli({"diff", "--json", Path("in.cfg"), Path("b.cfg")}).out)["differences"][0]["b"],
              "say \"hi\"");

    Put("odd.cfg", Changed({{"Ntp_enable", "\\1"}}));
    const CliRun notes = Cli({"diff", Path("in.cfg"), Path("odd.cfg")});
    // The quoting applies to values in notes as well: the file holds \1 and the message shows the
    // backslash doubled.
    EXPECT_NE(notes.err.find("[RTC] Ntp_enable: \"\\\\1\" is not a number"), std::string::npos) << notes.err;

    // Without quotes the first serial number could be read as 0042 followed by a remark. The last
    // has neither blank nor quote and is printed bare.
    const std::vector<std::string> bus{"--emulator", Path("a.bin"), "--emulator-serial", "0042 no access",
                                       "--emulator", Path("b.bin"), "--emulator-serial", "say \"x\"",
                                       "--emulator", Path("c.bin"), "--emulator-serial", "NB-0042"};
    std::vector<std::string> list = bus;
    list.push_back("list");
    EXPECT_EQ(Cli(list).out, "emulated:nimbo serial \"0042 no access\"\n"
                             "emulated:nimbo-2 serial \"say \\\"x\\\"\"\n"
                             "emulated:nimbo-3 serial NB-0042\n");
    list.push_back("--json");
    const Json devices = Json::parse(Cli(list).out)["devices"];
    EXPECT_EQ(devices[0]["serial"], "0042 no access");
    EXPECT_EQ(devices[1]["serial"], "say \"x\"");
}

// An empty list is an answer: with --json the document says so and the exit status is 0;
// the plain list still fails when nothing can be used.
TEST_F(CliConventionsTest, ListJsonAnswersWithAnEmptyListToo) {
    // The USB bus of the machine the tests run on holds no Nimbo.
    const CliRun empty = Cli({"list", "--json"});
    EXPECT_EQ(empty.status, 0) << empty.err;
    // Both sides are parsed first, so spacing and line breaks in the output do not matter.
    EXPECT_EQ(Json::parse(empty.out), Json::parse(R"({"devices": []})"));
    EXPECT_EQ(empty.err, "");
    const CliRun plain = Cli({"list"});
    // The plain list has nothing to print in this case, so the status and stderr carry the answer.
    EXPECT_EQ(plain.status, 1);
    EXPECT_EQ(plain.out, "");
    EXPECT_EQ(plain.err, "Nimbo not found.\n");

    // --json stands before the command here and after it in the runs above; both places are
    // accepted.
    const CliRun locked = Cli({"--emulator", Path("a.bin"), "--emulator-fail", "no-access", "--json", "list"});
    EXPECT_EQ(locked.status, 0);
    // A device that may not be opened is still listed, with access false and a null serial number.
    // The warning goes to stderr, so standard output remains a complete JSON document.
    EXPECT_EQ(Json::parse(locked.out),
              Json::parse(R"({"devices": [{"path": "emulated:nimbo", "serial": null, "access": false}]})"));
    EXPECT_EQ(locked.err.rfind("This user may not open the Nimbo at emulated:nimbo: ", 0), 0u) << locked.err;
}

}  // namespace
}  // namespace nimbo::cli::test
