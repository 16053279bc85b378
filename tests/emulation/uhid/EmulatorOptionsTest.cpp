// The command line of nimbo-emulator.
#include "emulation/uhid/EmulatorOptions.h"

#include <gtest/gtest.h>

#include <vector>

namespace nimbo::emulator {
namespace {

EmulatorOptions Parse(std::vector<std::string> args) { return ParseEmulatorOptions(args); }

// A value may follow its switch as the next argument or after "=". --fail may be given more than
// once and keeps its order. The unplug point is kept both parsed, "firmware:500" as index 499, and
// as typed.
TEST(EmulatorOptions, TakesTheFileAndEverySwitch) {
    const EmulatorOptions o =
        Parse({"--fail", "read:10", "--fail=firmware:1696", "--silent", "--unplug", "firmware:500", "--uhid",
               "/tmp/uhid", "--serial", "NB-0042", "--trace", "bus.trace", "dev.bin"});
    EXPECT_EQ(o.file, "dev.bin");
    EXPECT_EQ(o.trace, "bus.trace");
    EXPECT_EQ(o.serial, "NB-0042");
    EXPECT_EQ(o.uhidNode, "/tmp/uhid");
    EXPECT_TRUE(o.silent);
    ASSERT_EQ(o.failures.size(), 2u);
    EXPECT_EQ(o.failures[0].command, CMD_READ_CONFIG_PAGE);
    EXPECT_EQ(o.failures[0].pageIndex, 9);
    EXPECT_EQ(o.failures[1].command, CMD_WRITE_FIRMWARE_PAGE);
    EXPECT_EQ(o.failures[1].pageIndex, 1695);
    ASSERT_TRUE(o.unplug.has_value());
    EXPECT_EQ(o.unplug->command, CMD_WRITE_FIRMWARE_PAGE);
    EXPECT_EQ(o.unplug->pageIndex, 499);
    EXPECT_EQ(o.unplugText, "firmware:500");
}

TEST(EmulatorOptions, DefaultsToAPlainDeviceOnDevUhid) {
    // After "--" an argument that starts with a dash is taken as the file name, not as a switch.
    const EmulatorOptions o = Parse({"--", "-odd-name.bin"});
    EXPECT_EQ(o.file, "-odd-name.bin");
    EXPECT_EQ(o.uhidNode, "/dev/uhid");
    EXPECT_FALSE(o.silent);
    EXPECT_TRUE(o.failures.empty());
    EXPECT_FALSE(o.unplug.has_value());
    EXPECT_EQ(o.serial, "");
    EXPECT_FALSE(o.trace.has_value());
    EXPECT_TRUE(Parse({"dev.bin", "--help"}).help);
}

// The first two rows lack the device file. Unlike --fail, --unplug and --trace may be given only
// once. An empty node or trace name is refused, and so is a trace that would write over one of the
// device's own files.
TEST(EmulatorOptions, RefusesWhatDoesNotFit) {
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"--silent"},
        {"a.bin", "b.bin"},
        {"--fail", "read:65", "a.bin"},
        {"--fail", "erase:1", "a.bin"},
        {"--fail"},
        {"--unplug", "firmware:1", "--unplug", "firmware:2", "a.bin"},
        {"--uhid=", "a.bin"},
        {"--verbose", "a.bin"},
        {"--serial", std::string(64, '1'), "a.bin"},  // the kernel keeps 63 bytes
        {"--trace", "", "a.bin"},
        {"--trace", "t", "--trace", "u", "a.bin"},
        {"--trace", "a.bin", "a.bin"},     // the device's memory
        {"--trace", "a.bin.fw", "a.bin"},  // and its firmware
    };
    for (const auto& args : bad) {
        // Joins the arguments so that a failure names the command line that was wrongly accepted.
        std::string joined;
        for (const auto& a : args) joined += a + " ";
        EXPECT_THROW(Parse(args), UsageError) << joined;
    }
}

}  // namespace
}  // namespace nimbo::emulator
