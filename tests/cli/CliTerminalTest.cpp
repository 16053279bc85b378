// nimbo-cli among pipes, signals and terminals: what a user's shell does around it never
// cuts a transfer short, and what it prints never harms the terminal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CliFolder.h"
#include "CliProcess.h"

namespace nimbo::cli::test {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kInterrupted =
    "Interrupted: finishing the transfer so that the device is not left half-written.";

const std::string kSettings =
    "[!WARNING]\nApplication=Nimbo Configurator\nVersion=v1.09\n"
    "[Device]\nCallsign=SP9ABC\n[APRSISWeather]\nCallsign=SP9ABC\n";

std::size_t Count(const std::string& text, std::string_view what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class CliTerminalTest : public CliFolderTest {
protected:
    CliTerminalTest() : CliFolderTest("nimbo-cli-terminal-") {}

    // Against the emulated device in "device.bin", each report taking `latencyMs`.
    std::vector<std::string> Args(int latencyMs, std::vector<std::string> args) const {
        args.insert(args.begin(),
                    {"--emulator", Path("device.bin"), "--emulator-latency", std::to_string(latencyMs)});
        return args;
    }
    // 200 pages, every byte telling its place.
    std::string Firmware() const {
        std::string firmware;
        for (int i = 0; i < 200 * 32; ++i) firmware += static_cast<char>(i * 7 + i / 256);
        Put("fw.bin", firmware);
        return firmware;
    }
};

TEST_F(CliTerminalTest, AnUploadPipedIntoHeadCompletes) {
    const std::string firmware = Firmware();
    CliChild upload(Args(1, {"firmware", Path("fw.bin")}), Path("out"));
    ASSERT_TRUE(upload.ReadUntil("Page written: 3/200\n")) << upload.err();
    upload.CloseStandardError();
    EXPECT_EQ(upload.Wait(), 0);
    EXPECT_EQ(Get("device.bin.fw"), firmware);
}

// Each request to end the program is held until the transfer ends on its own terms; the
// user is told once, and the exit status is the transfer's.
TEST_F(CliTerminalTest, RequestsToEndAreHeldUntilWriteOrUploadEnds) {
    Put("in.cfg", kSettings);
    const std::string firmware = Firmware();
    struct Case {
        std::vector<std::string> args;
        int signal;
        int status;
        std::string lastLine;
    };
    const Case cases[] = {
        {{"write", Path("in.cfg"), "--force"}, SIGINT, 0, "Page written: 64/64\nEeprom write success\n"},
        {{"firmware", Path("fw.bin")}, SIGINT, 0, "Page written: 200/200\nFirmware upgrade success\n"},
        {{"firmware", Path("fw.bin")}, SIGTERM, 0, "Page written: 200/200\nFirmware upgrade success\n"},
        {{"--emulator-fail", "firmware:30", "firmware", Path("fw.bin")}, SIGHUP, 1,
         "Page write error: 30/200\nThe device's reply answered another command (0xFC instead of 0xFE).\n"},
    };
    for (const Case& c : cases) {
        fs::remove(Path("device.bin.fw"));
        CliChild run(Args(3, c.args), Path("out"));
        ASSERT_TRUE(run.ReadUntil("Page written: 5/")) << run.err();
        run.Signal(c.signal);
        ASSERT_TRUE(run.ReadUntil(std::string(kInterrupted))) << run.err();
        run.Signal(c.signal);
        run.Signal(SIGINT);
        EXPECT_EQ(run.Wait(), c.status) << run.err();
        EXPECT_EQ(Count(run.err(), kInterrupted), 1u) << run.err();
        EXPECT_TRUE(run.err().ends_with(c.lastLine)) << run.err();
    }
    EXPECT_EQ(Get("device.bin.fw"), firmware.substr(0, 29 * 32));
}

// The write is whole once its last page is acknowledged; a request to end the program
// then stops the read-back of --verify at the next page, and the user is told which of
// the two is done.
TEST_F(CliTerminalTest, ARequestToEndLeavesAVerifiedWriteWholeButUnverified) {
    Put("in.cfg", kSettings);
    CliChild during(Args(3, {"write", "--verify", "--force", Path("in.cfg")}), Path("out"));
    ASSERT_TRUE(during.ReadUntil("Page read: 3/64")) << during.err();
    during.Signal(SIGTERM);
    EXPECT_EQ(during.Wait(), 1) << during.err();
    EXPECT_EQ(Count(during.err(), "Interrupted: the configuration was written whole; stopping the read-back, so it "
                                  "will not be verified.\n"),
              1u)
        << during.err();
    EXPECT_EQ(during.err().find("Page read: 64/64"), std::string::npos) << during.err();
    EXPECT_TRUE(during.err().ends_with("Verify stopped: the configuration was written whole, but the read-back was "
                                       "stopped; it is not verified\n"))
        << during.err();

    CliChild before(Args(3, {"write", "--verify", "--force", Path("in.cfg")}), Path("out"));
    ASSERT_TRUE(before.ReadUntil("Page written: 5/64")) << before.err();
    before.Signal(SIGINT);
    EXPECT_EQ(before.Wait(), 1) << before.err();
    EXPECT_EQ(Count(before.err(), kInterrupted), 1u) << before.err();
    EXPECT_EQ(before.err().find("Verify"), std::string::npos) << before.err();
    EXPECT_TRUE(before.err().ends_with("Page written: 64/64\nEeprom write success\nThe configuration was written "
                                       "whole; it was not read back to verify it, as the program was asked to end.\n"))
        << before.err();
}

TEST_F(CliTerminalTest, RequestsToEndOtherCommandsEndThemAtOnce) {
    Put("out.cfg", "mine");
    CliChild read(Args(5, {"read", "-o", Path("out.cfg")}), Path("out"));
    ASSERT_TRUE(read.ReadUntil("Page read: 2/64")) << read.err();
    read.Signal(SIGINT);
    EXPECT_EQ(read.Wait(), 130);
    EXPECT_EQ(read.err().find(kInterrupted), std::string::npos);
    EXPECT_EQ(Get("out.cfg"), "mine");
}

TEST_F(CliTerminalTest, AResultThatCannotBeWrittenFails) {
    for (const std::string command : {"version", "list"}) {
        CliChild run(Args(0, {command}), "/dev/full");
        EXPECT_EQ(run.Wait(), 1) << command;
        EXPECT_TRUE(run.err().ends_with("Unable to write to standard output\nNo space left on device\n"))
            << run.err();
    }
}

TEST_F(CliTerminalTest, ControlCharactersFromAFileAreShownEscaped) {
    std::string image(2048, '\0');
    image.replace(4, 7, "v\x1b[2J\x9b" "1");
    Put("image.bin", image);
    const CliRun run = RunCli({"unpack", Path("image.bin"), "-o", Path("out.cfg")}, dir_.string());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Uncompatible configuration version:\nDevice: v\\x1B[2J\\x9B1\nConfigurator: v1.09\n");
}

// Every drawing of the bar, from one carriage return to the next line break or carriage
// return, fits the width the terminal had then, before and after it narrowed.
TEST_F(CliTerminalTest, TheBarFitsTheTerminalAndFollowsItsWidth) {
    Firmware();
    CliChild upload(Args(1, {"firmware", Path("fw.bin")}), Path("out"), 44);
    ASSERT_TRUE(upload.ReadUntil("Page written: 20/200")) << upload.err();
    upload.Resize(17);
    EXPECT_EQ(upload.Wait(), 0);

    const std::string& err = upload.err();
    std::size_t drawings = 0;
    bool narrowed = false;  // drawings made before the resize may still come after it
    for (std::size_t at = err.find('\r'); at != std::string::npos; at = err.find('\r', at + 1)) {
        std::string drawn = err.substr(at + 1, err.find_first_of("\r\n", at + 1) - at - 1);
        if (drawn.empty()) continue;  // the terminal's own CR of CR LF
        ASSERT_TRUE(drawn.ends_with("\x1b[K")) << drawn;
        drawn.resize(drawn.size() - 3);
        narrowed = narrowed || drawn.size() <= 16;
        EXPECT_LE(drawn.size(), narrowed ? 16u : 43u) << drawn;
        ++drawings;
    }
    EXPECT_GT(drawings, 100u);
    EXPECT_NE(err.find("] Page written: 10/200\x1b[K"), std::string::npos);
    EXPECT_NE(err.find("##] 200/200\x1b[K"), std::string::npos) << err.substr(err.size() - 200);
}

}  // namespace
}  // namespace nimbo::cli::test
