#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/CliArguments.h"

namespace nimbo::cli {
namespace {

CliArguments Parse(std::vector<std::string> args) { return ParseArguments(args); }

TEST(CliArguments, ReadsEveryCommandWithItsFiles) {
    struct Case {
        std::vector<std::string> args;
        Command command;
        std::string input;
        std::string output;
    };
    const Case cases[] = {
        {{"pack", "in.cfg", "-o", "out.bin"}, Command::Pack, "in.cfg", "out.bin"},
        {{"pack", "-o", "out.bin", "in.cfg"}, Command::Pack, "in.cfg", "out.bin"},
        {{"unpack", "in.bin", "-o=out.cfg"}, Command::Unpack, "in.bin", "out.cfg"},
        {{"list"}, Command::List, "", ""},
        {{"version"}, Command::Version, "", ""},
        {{"read", "-o", "out.cfg"}, Command::Read, "", "out.cfg"},
        {{"write", "in.cfg"}, Command::Write, "in.cfg", ""},
        {{"firmware", "fw.bin"}, Command::Firmware, "fw.bin", ""},
        {{"firmware", "--", "-odd name.bin"}, Command::Firmware, "-odd name.bin", ""},
    };
    for (const Case& c : cases) {
        const CliArguments a = Parse(c.args);
        EXPECT_EQ(a.command, c.command) << c.args[0];
        EXPECT_EQ(a.input, c.input) << c.args[0];
        EXPECT_EQ(a.output, c.output) << c.args[0];
        EXPECT_FALSE(a.emulator);
    }
}

TEST(CliArguments, ReadsTheEmulatorOptions) {
    const CliArguments a = Parse({"--emulator", "dev.bin", "--emulator-fail", "read:10", "read", "-o", "x.cfg"});
    EXPECT_EQ(a.emulator, "dev.bin");
    EXPECT_EQ(a.emulatorFail, "read:10");
    const CliArguments b = Parse({"--emulator=dev.bin", "version"});
    EXPECT_EQ(b.emulator, "dev.bin");
    EXPECT_FALSE(b.emulatorFail);
}

TEST(CliArguments, HelpWinsAnywhereBeforeTheEndOfOptions) {
    EXPECT_EQ(Parse({"--help"}).command, Command::Help);
    EXPECT_EQ(Parse({"pack", "-h"}).command, Command::Help);
    EXPECT_EQ(Parse({"bogus", "--help"}).command, Command::Help);
    EXPECT_EQ(Parse({"write", "--", "--help"}).input, "--help");
    EXPECT_EQ(Parse({"--version"}).command, Command::ProgramVersion);
}

TEST(CliArguments, ForceIsForPackAndWriteAnywhereAfterTheCommand) {
    EXPECT_TRUE(Parse({"pack", "in.cfg", "--force", "-o", "out.bin"}).force);
    EXPECT_TRUE(Parse({"write", "in.cfg", "--force"}).force);
    EXPECT_TRUE(Parse({"write", "--force", "in.cfg"}).force);
    EXPECT_FALSE(Parse({"write", "in.cfg"}).force);
    EXPECT_EQ(Parse({"write", "--", "--force"}).input, "--force");
    EXPECT_EQ(Parse({"pack", "in.cfg", "-o", "-"}).output, "-");
}

TEST(CliArguments, RefusesWhatDoesNotFitTheUsage) {
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"frobnicate"},
        {"pack", "in.cfg"},
        {"pack", "-o", "out.bin"},
        {"pack", "in.cfg", "-o", "out.bin", "extra"},
        {"pack", "in.cfg", "-o"},
        {"pack", "in.cfg", "-o", "a.bin", "-o", "b.bin"},
        {"unpack", "", "-o", "out.cfg"},
        {"read"},
        {"read", "-o", ""},
        {"write"},
        {"write", "in.cfg", "-o", "x"},
        {"list", "extra"},
        {"version", "--verbose"},
        {"--emulator"},
        {"--emulator", "", "list"},
        {"--emulator=", "list"},
        {"--emulator-fail", "read:10", "list"},
        {"unpack", "in.bin", "-o", "out.cfg", "--force"},
        {"read", "-o", "out.cfg", "--force"},
        {"--version", "list"},
    };
    for (const auto& args : bad) {
        EXPECT_THROW(Parse(args), UsageError) << (args.empty() ? "(nothing)" : args[0]);
    }
}

}  // namespace
}  // namespace nimbo::cli
