/*
 * Checks how a list of command line words becomes a CliArguments value, and which lists end in a
 * UsageError instead. The tests call the parser directly through Parse and compare the fields of
 * the result, so no program is started. Emulator switches are turned back into text by Switches,
 * which lets the expectations be written in the same form as the input. Refusals are covered in
 * two ways: a long list that only has to throw, and a shorter one whose messages must match word
 * for word. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/CliArguments.h"
#include "emulation/FailureSwitch.h"

namespace nimbo::cli {
namespace {

// The list begins with the first argument, not with the program's name, so an empty list stands
// for a call without arguments.
CliArguments Parse(std::vector<std::string> args) { return ParseArguments(args); }

// The switches of an emulated device as they would be typed.
std::vector<std::string> Switches(const EmulatedNimbo& emulator) {
    std::vector<std::string> texts;
    for (const FailureSwitch& fail : emulator.failures) {
        // Pages are typed counting from 1 but stored counting from 0: "read:10" is kept as index 9
        // and comes back as 10.
        const std::string page = std::to_string(fail.pageIndex + 1);
        switch (fail.kind) {
        case FailureSwitch::Kind::NoAccess: texts.push_back("no-access"); break;
        case FailureSwitch::Kind::CorruptPage: texts.push_back("corrupt:" + page); break;
        case FailureSwitch::Kind::FailPage:
            // A command that is neither read nor write becomes "other:", which no expectation
            // contains, so a wrong mapping shows up in the failure text.
            texts.push_back((fail.command == CMD_READ_CONFIG_PAGE    ? "read:"
                             : fail.command == CMD_WRITE_CONFIG_PAGE ? "write:"
                                                                     : "other:") +
                            page);
            break;
        }
    }
    return texts;
}

TEST(CliArguments, ReadsEveryCommandWithItsFiles) {
    struct Case {
        std::vector<std::string> args;
        Command command;
        std::string input;
        std::string output;
    };
    // The two pack lines give the same result with -o before or after the input, and -o=out.cfg
    // joins option and value in one word. After "--" a name that begins with a dash is taken as a
    // file. A file that a command does not take stays an empty string.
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
        EXPECT_TRUE(a.device.emulators.empty());
        EXPECT_FALSE(a.device.devicePath);
    }
}

TEST(CliArguments, ReadsTheEmulatorOptions) {
    const CliArguments a = Parse({"--emulator", "dev.bin", "--emulator-fail", "read:10", "read", "-o", "x.cfg"});
    ASSERT_EQ(a.device.emulators.size(), 1u);
    EXPECT_EQ(a.device.emulators[0].file, "dev.bin");
    EXPECT_EQ(Switches(a.device.emulators[0]), std::vector<std::string>{"read:10"});
    const CliArguments b = Parse({"--emulator=dev.bin", "version"});
    ASSERT_EQ(b.device.emulators.size(), 1u);
    EXPECT_EQ(b.device.emulators[0].file, "dev.bin");
    EXPECT_TRUE(b.device.emulators[0].failures.empty());
}

// Each switch belongs to the emulated device named before it.
TEST(CliArguments, SeveralEmulatorsKeepTheirOrderAndTheirOwnSwitches) {
    const CliArguments a = Parse({"--emulator", "a.bin", "--emulator-fail", "no-access", "--emulator", "b.bin",
                                  "--emulator-fail", "corrupt:3", "--emulator-fail=write:2", "--device",
                                  "emulated:nimbo-2", "list"});
    ASSERT_EQ(a.device.emulators.size(), 2u);
    EXPECT_EQ(a.device.emulators[0].file, "a.bin");
    EXPECT_EQ(Switches(a.device.emulators[0]), std::vector<std::string>{"no-access"});
    EXPECT_EQ(a.device.emulators[1].file, "b.bin");
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(Switches(a.device.emulators[1]), (std::vector<std::string>{"corrupt:3", "write:2"}));
    EXPECT_EQ(a.device.devicePath, "emulated:nimbo-2");
}

TEST(CliArguments, HelpWinsAnywhereBeforeTheEndOfOptions) {
    EXPECT_EQ(Parse({"--help"}).command, Command::Help);
    EXPECT_EQ(Parse({"pack", "-h"}).command, Command::Help);
    EXPECT_EQ(Parse({"bogus", "--help"}).command, Command::Help);
    EXPECT_EQ(Parse({"write", "--", "--help"}).input, "--help");
    // The option --version asks for ProgramVersion, while the word version is a command of its own
    // with the value Command::Version.
    EXPECT_EQ(Parse({"--version"}).command, Command::ProgramVersion);
    // The command named asks for its own part; what else is wrong goes unsaid.
    EXPECT_EQ(Parse({"pack", "-h"}).helpOn, Command::Pack);
    // Here --bogus is unknown and z is one file too many, yet the help request wins. a.bin is used
    // up as the value of --emulator, so diff is the first word that can name the command.
    EXPECT_EQ(Parse({"--emulator", "a.bin", "--bogus", "diff", "x", "y", "z", "--help"}).helpOn, Command::Diff);
    EXPECT_FALSE(Parse({"bogus", "--help"}).helpOn);
    EXPECT_FALSE(Parse({"--help"}).helpOn);
}

TEST(CliArguments, QuietAndSerialAnywhere) {
    // -q stands before the command here and --quiet after it below; both set the same field. The
    // serial number keeps its inner space.
    const CliArguments a = Parse({"-q", "--serial", "0042 A", "write", "in.cfg"});
    EXPECT_TRUE(a.quiet);
    EXPECT_EQ(a.device.serialNumber, "0042 A");
    EXPECT_TRUE(Parse({"version", "--quiet"}).quiet);
    EXPECT_FALSE(Parse({"version"}).quiet);
    EXPECT_EQ(Parse({"--serial=X", "list"}).device.serialNumber, "X");
}

TEST(CliArguments, ForceIsForPackAndWriteAnywhereAfterTheCommand) {
    EXPECT_TRUE(Parse({"pack", "in.cfg", "--force", "-o", "out.bin"}).force);
    EXPECT_TRUE(Parse({"write", "in.cfg", "--force"}).force);
    EXPECT_TRUE(Parse({"write", "--force", "in.cfg"}).force);
    EXPECT_FALSE(Parse({"write", "in.cfg"}).force);
    // After "--" the word is a file name, no longer the option.
    EXPECT_EQ(Parse({"write", "--", "--force"}).input, "--force");
    EXPECT_EQ(Parse({"pack", "in.cfg", "-o", "-"}).output, "-");
}

TEST(CliArguments, RefusesWhatDoesNotFitTheUsage) {
    // An empty value is refused like a missing one. -o, --device and --serial may each be given
    // once, and --serial excludes --device, while --emulator may be repeated. An --emulator-fail
    // needs an --emulator before it, even if one follows later. A lone "-" is accepted as pack's
    // output but not as an emulator file or for both sides of diff.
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
        {"--emulator-fail", "read:10", "--emulator", "a.bin", "list"},
        {"--device", "", "list"},
        {"--device", "a", "--device", "b", "list"},
        {"--serial", "a", "--serial", "b", "list"},
        {"--serial", "a", "--device", "b", "list"},
        {"--serial=", "list"},
        {"--emulator", "-", "list"},
        {"diff", "-", "-"},
    };
    for (const auto& args : bad) {
        // Only the type of the exception is checked. The empty list needs its own label, as it has
        // no args[0] to print.
        EXPECT_THROW(Parse(args), UsageError) << (args.empty() ? "(nothing)" : args[0]);
    }
}

TEST(CliArguments, DiffTakesTwoConfigurationsAndItsOwnOptions) {
    // Options may stand between the two files: the first plain word goes to input, the next to
    // second. "device" is kept as the word it is.
    const CliArguments a = Parse({"diff", "--all", "a.cfg", "--json", "device", "--show-passwords"});
    EXPECT_EQ(a.command, Command::Diff);
    EXPECT_EQ(a.input, "a.cfg");
    EXPECT_EQ(a.second, "device");
    EXPECT_TRUE(a.all);
    EXPECT_TRUE(a.json);
    EXPECT_TRUE(a.showPasswords);
    EXPECT_TRUE(Parse({"write", "--verify", "in.cfg"}).verify);
    EXPECT_TRUE(Parse({"--json", "list"}).json);
    EXPECT_TRUE(Parse({"version", "--json"}).json);
}

TEST(CliArguments, NewOptionsOnlyWhereTheyMeanSomething) {
    const struct {
        std::vector<std::string> args;
        std::string what;
    } cases[] = {
        {{"firmware", "--verify", "fw.bin"}, "firmware takes no --verify: the device cannot send its firmware back"},
        {{"read", "--verify", "-o", "x.cfg"}, "read takes no --verify"},
        {{"write", "--json", "in.cfg"}, "write takes no --json"},
        {{"pack", "in.cfg", "-o", "x.bin", "--all"}, "pack takes no --all"},
        {{"list", "--show-passwords"}, "list takes no --show-passwords"},
        {{"diff", "a.cfg"}, "diff needs two configurations: A B"},
        {{"diff", "a.cfg", "b.cfg", "c.cfg"}, "unexpected argument c.cfg"},
        {{"diff", "a.cfg", "b.cfg", "-o", "x"}, "diff takes no -o"},
    };
    for (const auto& c : cases) {
        try {
            Parse(c.args);
            // Reached only when Parse accepts the arguments, so a case that no longer throws fails
            // instead of passing unnoticed.
            ADD_FAILURE() << c.what;
        } catch (const UsageError& e) {
            // The full text is compared, so a reworded message has to be changed in the table too.
            EXPECT_EQ(std::string(e.what()), c.what);
        }
    }
}

}  // namespace
}  // namespace nimbo::cli
