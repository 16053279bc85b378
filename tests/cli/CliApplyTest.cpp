// nimbo-cli apply: the one idempotent step, against emulated devices.
#include <gtest/gtest.h>

#include <csignal>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "CliFolder.h"
#include "CliProcess.h"

namespace nimbo::cli::test {
namespace {

using Json = nlohmann::json;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class CliApplyTest : public CliFolderTest {
protected:
    // The prefix names this fixture's own kind of folder; the files below are reached through
    // Path, Get and Put.
    CliApplyTest() : CliFolderTest("nimbo-cli-apply-") {}

    void SetUp() override {
        CliFolderTest::SetUp();
        // The factory settings as a file; the device starts with them too.
        const CliRun seed = Cli({"--emulator", Path("device.bin"), "read", "-o", Path("factory.cfg")});
        ASSERT_EQ(seed.status, 0) << seed.err;
        // Two values differ from the factory settings, one open and one secret. They are the "2
        // settings differ" expected below, and s3cret is the text that standard error must not
        // carry.
        Changed("station.cfg", {{"Callsign", "N0CALL"}, {"Password", "s3cret"}});
    }

    // The emulator option goes in front because an --emulator-fail is refused unless an --emulator
    // comes before it. All calls share device.bin, so what one run writes is what the next one
    // reads.
    CliRun OnDevice(std::vector<std::string> args) const {
        args.insert(args.begin(), {"--emulator", Path("device.bin")});
        return Cli(args);
    }
    // factory.cfg with the first `key=...` line of each key replaced.
    void Changed(const std::string& name, const std::vector<std::pair<std::string, std::string>>& changes) const {
        std::string text = Get("factory.cfg");
        for (const auto& [key, value] : changes) {
            // The newline in front ties the match to the start of a line, so a longer key with the
            // same ending is not hit. A key that is not found ends Changed before Put.
            const std::size_t at = text.find("\n" + key + "=");
            ASSERT_NE(at, std::string::npos) << key;
            // Starting at at + 1 steps over the newline just matched, and stopping at \r or \n
            // keeps the file's line ends. For "\nCallsign=NOCALL\r\n" with at = 0, end is 16 and
            // 15 characters are replaced.
            const std::size_t end = text.find_first_of("\r\n", at + 1);
            text.replace(at + 1, end - at - 1, key + "=" + value);
        }
        Put(name, text);
    }
};

// Each case starts from the factory settings on the device; `then` is the device's
// content afterwards: "same" (untouched), or "station" (it holds station.cfg).
TEST_F(CliApplyTest, WritesOnlyWhatDiffersAndSaysWhatItDid) {
    Changed("typo.cfg", {{"Callsign", "N0CALL"}});
    {
        std::string text = Get("typo.cfg");
        // Changed can only replace values, so the key is misspelled by hand; the 10 characters are
        // the newline, the eight letters and the equals sign.
        text.replace(text.find("\nCallsign="), 10, "\nCalsign=");
        Put("typo.cfg", text);
    }
    Changed("range.cfg", {{"Telnet_port", "99999"}});
    const struct {
        std::string name;
        std::vector<std::string> args;
        // With --check, 0 means the same, 1 means different and 2 means trouble. Without it
        // trouble gives 1, so the missing device appears once with each status.
        int status;
        std::vector<std::string> said;  // on standard error, in this order
        std::string then;
    } cases[] = {
        {"unchanged", {"apply", Path("factory.cfg")}, 0,
         {"Eeprom read success.", "Unchanged: the device already holds " + Path("factory.cfg") + "."}, "same"},
        {"differs", {"apply", Path("station.cfg")}, 0,
         {"APRS-IS Weather\tCallsign\t[APRSISWeather] Callsign\t\"NOCALL\"\t\"N0CALL\"\n",
          "\t(differs)\t(differs)\n", "2 settings differ between the device and " + Path("station.cfg") + ".",
          "Eeprom write success", "Verify success"},
         "station"},
        {"check, differs", {"apply", "--check", Path("station.cfg")}, 1,
         {"\"NOCALL\"\t\"N0CALL\"", "2 settings differ"}, "same"},
        {"check, the same", {"apply", "--check", Path("factory.cfg")}, 0, {"Unchanged"}, "same"},
        {"a typo", {"apply", Path("typo.cfg")}, 1,
         {"typo.cfg:", "[APRSISWeather] Calsign: unknown setting", "Nothing was written to the device; --force"},
         "same"},
        {"a number past its field", {"apply", Path("range.cfg")}, 1, {"Telnet port range error (0 - 65535)."},
         "same"},
        {"a failed page", {"--emulator-fail", "write:10", "apply", Path("station.cfg")}, 1,
         {"2 settings differ", "Page write error: 10/64", "a mix of both configurations"}, "mixed"},
        {"a page kept wrong", {"--emulator-fail", "corrupt:5", "apply", Path("station.cfg")}, 1,
         {"Eeprom write success", "Verify error: page 5/64"}, "corrupt"},
        {"no such device", {"--device", "emulated:nimbo-9", "apply", Path("station.cfg")}, 1, {"Nimbo not found."},
         "same"},
        {"check, no such device", {"--device", "emulated:nimbo-9", "apply", "--check", Path("station.cfg")}, 2,
         {"Nimbo not found."}, "same"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier case may have left station.cfg or a mix on the device. The reset runs without
        // the case's own switches, so an injected failure cannot spoil it, and `before` is read
        // only afterwards.
        const CliRun reset = OnDevice({"write", Path("factory.cfg")});
        ASSERT_EQ(reset.status, 0) << reset.err;
        const std::string before = Get("device.bin");

        const CliRun run = OnDevice(c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.out, "");
        // Each search starts behind the last match, so the parts must come in table order. A
        // missing part leaves `from` where it was, and the remaining parts are still looked for.
        std::size_t from = 0;
        for (const std::string& part : c.said) {
            const std::size_t at = run.err.find(part, from);
            EXPECT_NE(at, std::string::npos) << "\"" << part << "\" in\n" << run.err;
            if (at != std::string::npos) from = at + part.size();
        }
        EXPECT_FALSE(Has(run.err, "s3cret")) << run.err;
        if (c.then == "same") {
            EXPECT_EQ(Get("device.bin"), before);
        } else if (c.then == "station") {
            // A second apply is the proof here, not a byte comparison: it must find nothing left
            // to write. It names station.cfg itself, so "station" fits only cases that apply that
            // file.
            const CliRun again = OnDevice({"apply", Path("station.cfg")});
            EXPECT_EQ(again.status, 0) << again.err;
            EXPECT_TRUE(Has(again.err, "Unchanged: the device already holds")) << again.err;
            EXPECT_FALSE(Has(again.err, "Eeprom write success")) << again.err;
        } else {
            // "mixed" and "corrupt" both end here: the test asks only that the bytes are no longer
            // the starting ones, not which pages hold what.
            EXPECT_NE(Get("device.bin"), before);
        }
    }
}

TEST_F(CliApplyTest, JsonTellsWhetherItChangedAndWhat) {
    // The order of the three runs matters: the check leaves the device as it was, so the apply
    // must report the same differences, and the last run then finds none.
    const CliRun check = OnDevice({"apply", "--check", "--json", Path("station.cfg")});
    EXPECT_EQ(check.status, 1) << check.err;
    const Json checked = Json::parse(check.out);
    EXPECT_EQ(checked["changed"], true);
    EXPECT_TRUE(checked["backup"].is_null());
    ASSERT_EQ(checked["differences"].size(), 2U) << check.out;
    EXPECT_EQ(checked["differences"][0]["key"], "[APRSISWeather] Callsign");
    EXPECT_EQ(checked["differences"][0]["a"], "NOCALL");
    EXPECT_EQ(checked["differences"][0]["b"], "N0CALL");
    // A password is reported as different without its new value: b is null, where the callsign
    // gives its text.
    EXPECT_EQ(checked["differences"][1]["password"], true);
    EXPECT_EQ(checked["differences"][1]["hidden"], true);
    EXPECT_TRUE(checked["differences"][1]["b"].is_null());

    const CliRun apply = OnDevice({"apply", "--json", Path("station.cfg")});
    EXPECT_EQ(apply.status, 0) << apply.err;
    EXPECT_EQ(Json::parse(apply.out)["changed"], true);
    EXPECT_EQ(Json::parse(apply.out)["differences"], checked["differences"]);

    const CliRun again = OnDevice({"apply", "--json", Path("station.cfg")});
    EXPECT_EQ(again.status, 0) << again.err;
    // Compares the whole document, so an additional key would fail it too.
    EXPECT_EQ(Json::parse(again.out), Json::parse(R"({"changed": false, "differences": [], "backup": null})"));

    // Trouble: no document, as for the other commands.
    const CliRun missing = OnDevice({"apply", "--json", Path("missing.cfg")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
}

// Wrong usage ends with 2, unlike the 1 that apply gives for a configuration it refuses.
TEST_F(CliApplyTest, UsageErrors) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"apply"}, {"write", "--check", Path("station.cfg")}, {"apply", "-o", Path("x"), Path("station.cfg")}}) {
        const CliRun run = OnDevice(args);
        EXPECT_EQ(run.status, 2) << run.err;
    }
}

// Asked to end while the device is read: the read finishes and nothing is written.
TEST_F(CliApplyTest, AnInterruptDuringTheReadWritesNothing) {
    const std::string before = Get("device.bin");
    // The latency leaves time for the signal to arrive while pages are still to be read.
    // station.cfg differs from the device, so without the signal there would be something to
    // write.
    CliChild apply({"--emulator", Path("device.bin"), "--emulator-latency", "3", "apply", Path("station.cfg")},
                   Path("out"));
    ASSERT_TRUE(apply.ReadUntil("Page read: 5/64"));
    apply.Signal(SIGINT);
    EXPECT_EQ(apply.Wait(), 1) << apply.err();
    EXPECT_TRUE(Has(apply.err(), "Page read: 64/64")) << apply.err();
    EXPECT_TRUE(Has(apply.err(), "Nothing was written to the device, as the program was asked to end.")) << apply.err();
    EXPECT_EQ(Get("device.bin"), before);
}

}  // namespace
}  // namespace nimbo::cli::test
