// Traces through nimbo-cli as a user runs it: every trace of the fixtures (each made by
// nimbo-cli against its emulated device with one failure switch, and one with a reply sent
// twice) replays to what its recording printed, wrote and ended with; a recording made now
// replays the same way; the trace is its owner's alone; the redacted copy; the options.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "CliFolder.h"
#include "CliProcess.h"
#include "fields/FieldTable.h"
#include "image/ImageLayout.h"
#include "seams/Bytes.h"
#include "trace/TraceFormat.h"

namespace nimbo::cli::test {
namespace {

namespace fs = std::filesystem;

// Used after SetUp has changed the current folder, so the build has to give an absolute path.
const fs::path kFixtures = NIMBO_TRACE_FIXTURES;

// Splits at spaces and drops the empty words between double ones: "read  -o" gives "read" and
// "-o". Quotes have no meaning here, so an argument of a fixture cannot contain a space.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < line.size()) {
        // Without a further space, find gives npos and min turns it into the end of the line; at
        // then passes the end and the loop stops after the last word.
        const std::size_t end = std::min(line.find(' ', at), line.size());
        if (end > at) words.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

// A case of the fixtures: what its recording was asked and did.
struct Fixture {
    std::string name;
    std::vector<std::string> args;
    int status = -1;
    std::string err;
    std::string out;
    std::optional<std::string> result;  // what it wrote to out.cfg
};

// Each .cmd file makes one case; the files beside it with the same stem hold what the recording
// printed and wrote. The .trace file is not opened here but handed to the program by the test that
// replays it.
std::vector<Fixture> Fixtures() {
    std::vector<Fixture> all;
    for (const fs::directory_entry& entry : fs::directory_iterator(kFixtures)) {
        if (entry.path().extension() != ".cmd") continue;
        Fixture f;
        f.name = entry.path().stem().string();
        std::ifstream cmd(entry.path());
        std::string line;
        // The first line holds the arguments, and the exit status follows it.
        std::getline(cmd, line);
        f.args = Words(line);
        cmd >> f.status;
        const fs::path base = kFixtures / f.name;
        f.err = ReadFile(base.string() + ".stderr");
        f.out = ReadFile(base.string() + ".stdout");
        // No .result file means that the command wrote no out.cfg. That stays distinct from an
        // empty file, so a replay that writes one by mistake fails the comparison.
        if (fs::exists(base.string() + ".result")) f.result = ReadFile(base.string() + ".result");
        all.push_back(f);
    }
    // A directory is listed in no fixed order; sorting makes the cases run in the same order
    // everywhere.
    std::sort(all.begin(), all.end(), [](const Fixture& a, const Fixture& b) { return a.name < b.name; });
    return all;
}

class TraceCliTest : public CliFolderTest {
protected:
    TraceCliTest() : CliFolderTest("nimbo-trace-cli-") {}

    void SetUp() override {
        CliFolderTest::SetUp();
        // The commands name their files as the fixtures were made: in this folder.
        previous_ = fs::current_path();
        fs::current_path(dir_);
        // Copies, so that a command that writes to its input cannot change the fixtures.
        for (const char* input : {"in.cfg", "fw.bin"}) fs::copy_file(kFixtures / input, dir_ / input);
    }
    void TearDown() override {
        // The current folder belongs to the whole test process. It is put back before the base
        // class cleans up, so the process does not stand in a folder about to go and the next test
        // starts where this one did.
        fs::current_path(previous_);
        CliFolderTest::TearDown();
    }

    // The run, and what it wrote to out.cfg (removed afterwards).
    struct Done {
        CliRun run;
        std::optional<std::string> result;
    };
    // The device options go before the command's own arguments. Taking them by value lets the
    // arguments be appended without changing the caller's list.
    Done Run(std::vector<std::string> device, const std::vector<std::string>& args) {
        // An out.cfg from an earlier run would otherwise pass for the result of a command that
        // wrote none.
        fs::remove(dir_ / "out.cfg");
        device.insert(device.end(), args.begin(), args.end());
        Done done{Cli(device), std::nullopt};
        if (fs::exists(dir_ / "out.cfg")) done.result = Get("out.cfg");
        fs::remove(dir_ / "out.cfg");
        return done;
    }
    // A device whose memory holds the settings of in.cfg.
    void FreshDevice() {
        fs::remove(dir_ / "device.bin");
        fs::remove(dir_ / "device.bin.fw");
        // A failed ASSERT leaves this helper but not the test that called it. The write needs no
        // backup, as the device was just removed and has nothing to keep.
        ASSERT_EQ(Cli({"--emulator", "device.bin", "write", "--no-backup", "in.cfg"}).status, 0);
    }

private:
    fs::path previous_;
};

// The text with the path of its backup line left out.
std::string WithoutBackupPath(std::string text) {
    const std::string line = "Backup of the device's configuration: ";
    const std::size_t at = text.find(line);
    // The label and the line break stay, so a missing backup line still makes two texts differ:
    // "...configuration: /a/b" followed by a new line keeps all but "/a/b". If the line is the
    // last and has no break, the count is larger than the rest and erase stops at the end. Text
    // without the label comes back unchanged.
    if (at != std::string::npos) text.erase(at + line.size(), text.find('\n', at) - at - line.size());
    return text;
}

TEST_F(TraceCliTest, EveryFixtureReplaysToWhatItsRecordingPrintedWroteAndEndedWith) {
    const std::vector<Fixture> fixtures = Fixtures();
    // An empty or wrong folder would let the loop below pass without testing anything.
    ASSERT_GE(fixtures.size(), 10u);
    for (const Fixture& f : fixtures) {
        SCOPED_TRACE(f.name);
        const Done replayed =
            Run({"--emulator-replay", (kFixtures / (f.name + ".trace")).string(), "--emulator-latency", "0"}, f.args);
        EXPECT_EQ(replayed.run.status, f.status);
        EXPECT_EQ(replayed.run.err, f.err);
        EXPECT_EQ(replayed.run.out, f.out);
        // Compares presence as well as content: both wrote the same out.cfg, or neither wrote one.
        EXPECT_EQ(replayed.result, f.result);
    }
    // In the trace's own timing too.
    const Done timed = Run({"--emulator-replay", (kFixtures / "read-reply-twice.trace").string()}, {"read", "-o", "out.cfg"});
    EXPECT_EQ(timed.run.status, 0);
    EXPECT_EQ(timed.run.err, ReadFile((kFixtures / "read-reply-twice.stderr").string()));
    EXPECT_EQ(timed.result, ReadFile((kFixtures / "read-reply-twice.result").string()));
}

// Nothing here is compared with stored text. Each case is recorded now and replayed at once, so a
// command that fails must fail again with the same status and words.
TEST_F(TraceCliTest, ARecordingWithEachFailureSwitchReplaysToTheSameResults) {
    const std::pair<std::vector<std::string>, std::vector<std::string>> cases[] = {
        {{}, {"read", "-o", "out.cfg"}},
        {{"--emulator-fail", "read:64"}, {"read", "-o", "out.cfg"}},
        {{"--emulator-fail", "version:1"}, {"version"}},
        {{"--emulator-fail", "no-access"}, {"list"}},
        {{}, {"write", "--verify", "in.cfg"}},
        {{"--emulator-fail", "write:1"}, {"write", "in.cfg"}},
        {{"--emulator-fail", "corrupt:64"}, {"write", "--verify", "in.cfg"}},
        {{}, {"firmware", "fw.bin"}},
        {{"--emulator-fail", "firmware:6"}, {"firmware", "fw.bin"}},
        {{}, {"diff", "device", "in.cfg"}},
    };
    for (const auto& [switches, args] : cases) {
        // Names the case in a failure message, for example "write corrupt:64"; the switch is
        // needed because several cases share a command.
        SCOPED_TRACE(args.front() + (switches.empty() ? "" : " " + switches.back()));
        // The cases share device.bin, and the writing ones change it; each has to start from the
        // settings of in.cfg.
        FreshDevice();
        std::vector<std::string> recording{"--emulator", "device.bin"};
        recording.insert(recording.end(), switches.begin(), switches.end());
        recording.insert(recording.end(), {"--trace", "t.trace"});
        const Done recorded = Run(recording, args);
        // The failure switch is not passed on: the failure has to come out of the trace alone. Nor
        // is device.bin named, so the replies cannot come from it.
        const Done replayed = Run({"--emulator-replay", "t.trace", "--emulator-latency", "0"}, args);
        EXPECT_EQ(replayed.run.status, recorded.run.status);
        // The backup before a write is recorded and replayed with it; each run keeps its
        // own, named by the time it was taken.
        EXPECT_EQ(WithoutBackupPath(replayed.run.err), WithoutBackupPath(recorded.run.err));
        if (args.front() == "write" || args.front() == "firmware") {
            // If neither run had made a backup, the comparison above would still hold; this proves
            // that the line was there.
            EXPECT_NE(recorded.run.err.find("Backup of the device's configuration: "), std::string::npos);
        }
        EXPECT_EQ(replayed.run.out, recorded.run.out);
        EXPECT_EQ(replayed.result, recorded.result);
    }
}

TEST_F(TraceCliTest, TheTraceIsItsOwnersAloneAndSaysWhatMadeIt) {
    FreshDevice();
    Put("t.trace", "an older file that others could read");
    // The older file is opened to everyone first, so the test shows that recording narrows the
    // rights of an existing file and not just those of a new one.
    fs::permissions(dir_ / "t.trace", fs::perms::all);
    ASSERT_EQ(Cli({"--emulator", "device.bin", "--emulator-serial", "N-42", "--trace", "t.trace", "version"}).status, 0);
    // The mask leaves the read, write and execute bits of owner, group and others; the owner's
    // read and write must be the only ones set.
    EXPECT_EQ(fs::status(dir_ / "t.trace").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    const Trace trace = ParseTrace(Get("t.trace"));
    EXPECT_EQ(trace.header.program, "nimbo-cli (Nimbo Configurator v1.09)");
    EXPECT_FALSE(trace.header.system.empty());
    ASSERT_TRUE(trace.header.device);
    EXPECT_EQ(trace.header.device->path, "emulated:nimbo");
    EXPECT_EQ(trace.header.device->serialNumber, "N-42");
    EXPECT_EQ(trace.header.device->vendorId, kNimboVendorId);
    EXPECT_NE(Get("t.trace").find("passwords included"), std::string::npos);

    // A trace that cannot be made fails the operation that needs the device, with why.
    fs::create_directory(dir_ / "folder");
    const CliRun folder = Cli({"--emulator", "device.bin", "--trace", "folder", "version"});
    // Status 1 is a failed operation. Options that are refused beforehand end with 2, as the last
    // test here checks.
    EXPECT_EQ(folder.status, 1);
    EXPECT_EQ(folder.err, "Unable to create the trace folder.\nIt is a folder.\n");
}

// The bytes of every password, in every configuration page of the trace: stars or zeros.
bool HoldsNoPasswordByte(const Trace& trace) {
    for (const TraceEntry& e : trace.entries) {
        // Byte 1 of a report is its command. Reports that end before the page data, or that carry
        // another command, have no configuration bytes to look at.
        if (e.bytes.size() < report::kPageData || (e.bytes[1] != CMD_READ_CONFIG_PAGE && e.bytes[1] != CMD_WRITE_CONFIG_PAGE)) {
            continue;
        }
        // Offset in the configuration image of the first byte this page carries.
        const std::size_t first = std::size_t{GetU16(e.bytes, report::kPageIndex)} * kPageBytes;
        for (const LayoutRow& row : kImageLayout) {
            if (Field(row.id).kind != FieldKind::MaskedEdit) continue;
            // Walks the part of the field that lies in this page: from the later of the two starts
            // to the earlier of the two ends. A password that crosses a page border is thus
            // checked in two parts, and a field elsewhere gives an empty range.
            for (std::size_t at = std::max(first, row.offset); at < std::min(first + kPageBytes, row.offset + row.width); ++at) {
                const std::size_t index = report::kPageData + at - first;
                // Turned back into a place in the report, which may end before the page does.
                // Zeros are allowed because a password shorter than its field leaves them.
                if (index < e.bytes.size() && e.bytes[index] != 0 && e.bytes[index] != '*') return false;
            }
        }
    }
    return true;
}

TEST_F(TraceCliTest, TheRedactedCopyHoldsNoPasswordAndStillReplays) {
    const std::string original = (kFixtures / "read.trace").string();
    const CliRun redacted = Cli({"trace-redact", original, "r.trace"});
    EXPECT_EQ(redacted.status, 0);
    // The three passwords replaced below have 5, 7 and 23 characters, 35 together.
    EXPECT_EQ(redacted.err, "Wrote r.trace: 35 password bytes in 4 reports replaced by *.\n");
    // Shows that the check can fail: it would also return true for a trace without any
    // configuration page.
    EXPECT_FALSE(HoldsNoPasswordByte(ParseTrace(ReadFile(original))));
    const Trace copy = ParseTrace(Get("r.trace"));
    EXPECT_TRUE(copy.header.redacted);
    EXPECT_TRUE(HoldsNoPasswordByte(copy));

    const Done replayed = Run({"--emulator-replay", "r.trace", "--emulator-latency", "0"}, {"read", "-o", "out.cfg"});
    EXPECT_EQ(replayed.run.status, 0);
    EXPECT_EQ(replayed.run.err, ReadFile((kFixtures / "read.stderr").string()));
    std::string expected = ReadFile((kFixtures / "read.result").string());
    // Each replacement is as long as the password it covers, so the rest of the file must match
    // the original result byte for byte.
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"Aprsis_pass=24680", "Aprsis_pass=*****"},
                                   {"Telnet_pass=s3cr3t!", "Telnet_pass=*******"},
                                   {"Password=weather-under-ground-pw", "Password=***********************"}}) {
        // Without this stop, replace would throw on a text that was not found, and the message
        // would not say which one.
        ASSERT_NE(expected.find(from), std::string::npos) << from;
        expected.replace(expected.find(from), from.size(), to);
    }
    EXPECT_EQ(replayed.result, expected);

    // The trace itself is never the copy; what is no trace is said to be none.
    fs::copy_file(original, dir_ / "mine.trace");
    const std::string before = Get("mine.trace");
    // The second name is spelled differently but leads to the same file, so comparing the two
    // names as text would not be enough to notice it.
    const CliRun same = Cli({"trace-redact", "mine.trace", "./mine.trace"});
    EXPECT_EQ(same.status, 1);
    EXPECT_EQ(same.err, "./mine.trace is the trace to redact; the copy needs a name of its own.\n");
    EXPECT_EQ(Get("mine.trace"), before);
    const CliRun notATrace = Cli({"trace-redact", "in.cfg", "r2.trace"});
    EXPECT_EQ(notATrace.status, 1);
    EXPECT_EQ(notATrace.err, "in.cfg is no trace.\nLine 1: a trace begins with '# nimbo-trace 1'.\n");
    EXPECT_FALSE(fs::exists(dir_ / "r2.trace"));
}

TEST_F(TraceCliTest, ARequestOtherThanTheTracesEndsTheReplayAndSaysWhichReportWasExpected) {
    std::string settings = Get("in.cfg");
    // 17 is the length of the text searched for; the new one is a character shorter. The user name
    // alone differs from in.cfg, which is enough to make a written page differ from the trace.
    settings.replace(settings.find("Telnet_user=admin"), 17, "Telnet_user=root");
    Put("other.cfg", settings);
    const CliRun run = Cli({"--emulator-replay", (kFixtures / "write.trace").string(), "--emulator-latency", "0",
                            "write", "--no-backup", "other.cfg"});
    EXPECT_EQ(run.status, 1);
    // After the mismatch the replayed device stays silent, so the write ends as it would on a
    // device that stopped answering. The report names the page from 0 and the progress line from
    // 1: page 0 is 1/64. The texts are searched for and not compared whole, as other output may
    // surround them.
    EXPECT_NE(run.err.find("The replayed device expected report 1 (write page 0) and was sent another.\n"
                           "Page write error: 1/64\n"
                           "The device did not answer within 3 s.\n"),
              std::string::npos)
        << run.err;
}

// These are faults of the command line itself, refused with status 2. Names such as "t" and "d"
// belong to no file in the folder, yet the message is about the options and not about a file that
// cannot be read.
TEST_F(TraceCliTest, TheTraceOptionsRefuseWhatCannotWork) {
    const std::pair<std::vector<std::string>, std::string> bad[] = {
        {{"--emulator-replay", "t", "--emulator", "d", "version"}, "--emulator-replay and --emulator cannot be used together"},
        {{"--trace", "a", "--trace", "b", "version"}, "--trace given twice"},
        {{"--trace", "", "version"}, "--trace needs a file"},
        {{"--emulator-replay", "a", "--emulator-replay", "b", "version"}, "--emulator-replay given twice"},
        {{"--emulator", "device.bin", "--trace", "device.bin", "version"}, "--trace device.bin is the device's file device.bin"},
        {{"--emulator-replay", "t", "--trace", "t", "version"}, "--trace t is the device's file t"},
        {{"--trace", "out.cfg", "read", "-o", "out.cfg"}, "--trace out.cfg is the file out.cfg of the command"},
        {{"--trace", "in.cfg", "write", "in.cfg"}, "--trace in.cfg is the file in.cfg of the command"},
        {{"trace-redact", "a"}, "trace-redact needs a trace and a copy: IN OUT"},
    };
    for (const auto& [args, message] : bad) {
        const CliRun run = Cli(args);
        EXPECT_EQ(run.status, 2) << message;
        // rfind from position 0 matches at the start or not at all, so the message must come first
        // while more text may follow it.
        EXPECT_EQ(run.err.rfind("nimbo-cli: " + message + "\n", 0), 0u) << run.err;
    }
    // One case named in.cfg as its trace; the refusal has to come before the file is opened for
    // writing, or the settings would be lost.
    EXPECT_EQ(Get("in.cfg"), ReadFile((kFixtures / "in.cfg").string()));

    const CliRun missing = Cli({"--emulator-replay", "missing.trace", "version"});
    // These options are in order and the file is what fails, so the status is 1 and not 2.
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "Unable to read the trace missing.trace.\nThe file does not exist.\n");
}

}  // namespace
}  // namespace nimbo::cli::test
