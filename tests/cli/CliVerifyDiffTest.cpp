// nimbo-cli write --verify, diff and --json against emulated devices.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "CliFolder.h"
#include "CliProcess.h"

namespace nimbo::cli::test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr std::string_view kVerifySuccess = "Verify success: the device holds the configuration as written\n";

class CliVerifyDiffTest : public CliFolderTest {
protected:
    CliVerifyDiffTest() : CliFolderTest("nimbo-cli-verify-") {}

    void SetUp() override {
        CliFolderTest::SetUp();
        // A whole configuration file as the configurator saves it: the factory settings.
        const CliRun seed = Cli({"--emulator", Path("seed.bin"), "read", "-o", Path("in.cfg")});
        ASSERT_EQ(seed.status, 0) << seed.err;
    }

    CliRun OnDevice(std::vector<std::string> args) const {
        args.insert(args.begin(), {"--emulator", Path("device.bin")});
        return Cli(args);
    }
    // in.cfg with `key=...` lines replaced.
    void PutChanged(const std::string& name, const std::vector<std::pair<std::string, std::string>>& changes) const {
        std::string text = Get("in.cfg");
        for (const auto& [key, value] : changes) {
            const std::size_t at = text.find("\n" + key + "=");
            ASSERT_NE(at, std::string::npos) << key;
            const std::size_t end = text.find('\n', at + 1);
            text.replace(at + 1, end - at - 1, key + "=" + value);
        }
        Put(name, text);
    }
};

TEST_F(CliVerifyDiffTest, AVerifiedWriteReadsTheImageBack) {
    const CliRun write = OnDevice({"write", "--verify", Path("in.cfg")});
    EXPECT_EQ(write.status, 0) << write.err;
    EXPECT_NE(write.err.find("Eeprom write success\nVerify: reading the configuration back\nNimbo found"),
              std::string::npos)
        << write.err;
    EXPECT_NE(write.err.find("Page read: 64/64\n"), std::string::npos);
    EXPECT_TRUE(write.err.ends_with(kVerifySuccess)) << write.err;
    EXPECT_EQ(write.out, "");
}

// The device acknowledges every page but keeps other bytes in one: a plain write cannot
// tell, --verify names the page and what it holds.
TEST_F(CliVerifyDiffTest, AReadBackThatDiffersNamesThePageAndItsSettings) {
    const struct {
        int page;
        std::string holds;
    } cases[] = {
        {1, "image checksum, configuration version, write id, Callsign ([APRSISWeather] Callsign), SSID "
            "([APRSISWeather] SSID), Latitude ([Device] Latitude), Longitude ([Device] Longitude)"},
        {10, "DNS octet 4 ([Network] Ipdns3), Year, Month, Day, Hour, Minute, Beacon 1 destination "
             "([Beacons] Beacon1_dest)"},
        {64, "no setting"},
    };
    for (const auto& c : cases) {
        const std::string fail = "corrupt:" + std::to_string(c.page);
        const CliRun plain = OnDevice({"--emulator-fail", fail, "write", Path("in.cfg")});
        EXPECT_EQ(plain.status, 0) << plain.err;

        const CliRun write = OnDevice({"--emulator-fail", fail, "write", "--verify", Path("in.cfg")});
        EXPECT_EQ(write.status, 1) << write.err;
        const std::string line = "Verify error: page " + std::to_string(c.page) +
                                 "/64 reads back otherwise than it was written; it holds " + c.holds + "\n";
        EXPECT_TRUE(write.err.ends_with(line)) << write.err;
        EXPECT_NE(write.err.find("Eeprom write success\n"), std::string::npos);
    }
}

// Every page that reads back otherwise is named, not only the first.
TEST_F(CliVerifyDiffTest, AReadBackNamesEveryPageThatDiffers) {
    const CliRun write =
        OnDevice({"--emulator-fail", "corrupt:3", "--emulator-fail", "corrupt:40", "write", "--verify", Path("in.cfg")});
    EXPECT_EQ(write.status, 1) << write.err;
    const std::size_t third = write.err.find("Verify error: page 3/64 reads back otherwise");
    const std::size_t fortieth = write.err.find("Verify error: page 40/64 reads back otherwise");
    EXPECT_NE(third, std::string::npos) << write.err;
    EXPECT_NE(fortieth, std::string::npos) << write.err;
    EXPECT_LT(third, fortieth);
}

// What the device cannot hold as the file says is refused before the device is touched:
// a number past its field, a choice past its list, a flag other than 0 or 1.
TEST_F(CliVerifyDiffTest, WhatTheDeviceCannotHoldAsWrittenIsRefused) {
    ASSERT_EQ(OnDevice({"write", Path("in.cfg")}).status, 0);
    const std::string before = Get("device.bin");
    const struct {
        std::string key, value, said;
    } refused[] = {
        {"Telnet_port", "99999", "Telnet port range error (0 - 65535)."},
        {"Telnet_port", "65536", "Telnet port range error (0 - 65535)."},
        {"Telnet_port", "-1", "Telnet port range error (0 - 65535)."},
        {"Weather_stationtype", "99", "[Device] Weather_stationtype: \"99\" is not one of the choices"},
        {"Sendmethod", "7", "Sendmethod: \"7\" is not one of the choices"},
        {"Debug_aprsis", "5", "Debug_aprsis: \"5\" is not one of the choices"},
        {"Beacon1_dest", "9", "[Beacons] Beacon1_dest: \"9\" is not one of the choices"},
        {"Ntp_enable", "2", "Ntp_enable: \"2\" is not 0 or 1"},
    };
    for (const auto& c : refused) {
        PutChanged("bad.cfg", {{c.key, c.value}});
        for (const bool verify : {false, true}) {
            const CliRun write = OnDevice(verify ? std::vector<std::string>{"write", "--verify", Path("bad.cfg")}
                                                 : std::vector<std::string>{"write", Path("bad.cfg")});
            EXPECT_EQ(write.status, 1) << c.key << "=" << c.value << "\n" << write.err;
            EXPECT_NE(write.err.find(c.said), std::string::npos) << write.err;
            EXPECT_EQ(write.err.find("Page written"), std::string::npos) << write.err;
            EXPECT_EQ(Get("device.bin"), before) << c.key << "=" << c.value;
        }
    }
    // The ends of the range, and -1 for "no choice", read as they say.
    PutChanged("edge.cfg", {{"Telnet_port", "65535"}, {"Weather_stationtype", "-1"}});
    const CliRun edge = OnDevice({"write", "--verify", Path("edge.cfg")});
    EXPECT_EQ(edge.status, 0) << edge.err;
    // --force writes a file with a choice past its list as it reads: without a choice.
    PutChanged("choice.cfg", {{"Sendmethod", "7"}});
    EXPECT_EQ(OnDevice({"write", "--force", Path("choice.cfg")}).status, 0);
}

// A configuration file or image given as firmware would be written over the device's
// program: refused before a page is sent, unless forced.
TEST_F(CliVerifyDiffTest, AConfigurationIsNoFirmware) {
    ASSERT_EQ(Cli({"pack", Path("in.cfg"), "-o", Path("in.bin")}).status, 0);
    const struct {
        std::string file, said;
    } cases[] = {
        {"in.cfg", "This is a Nimbo configuration file, not firmware."},
        {"in.bin", "This is a Nimbo configuration image, not firmware."},
    };
    for (const auto& c : cases) {
        const CliRun upload = OnDevice({"firmware", Path(c.file)});
        EXPECT_EQ(upload.status, 1) << upload.err;
        EXPECT_NE(upload.err.find(c.said), std::string::npos) << upload.err;
        EXPECT_NE(upload.err.find("--force uploads it anyway"), std::string::npos) << upload.err;
        EXPECT_EQ(upload.err.find("Page written"), std::string::npos) << upload.err;
        EXPECT_FALSE(fs::exists(Path("device.bin.fw")));
    }
    const CliRun forced = OnDevice({"firmware", "--force", Path("in.bin")});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(Get("device.bin.fw"), Get("in.bin"));
}

TEST_F(CliVerifyDiffTest, AReadBackThatFailsLeavesTheWriteUnverified) {
    // Without a backup, whose read would fail at the same page before anything is written.
    const CliRun write = OnDevice({"--emulator-fail", "read:7", "write", "--no-backup", "--verify", Path("in.cfg")});
    EXPECT_EQ(write.status, 1) << write.err;
    EXPECT_TRUE(write.err.ends_with("Page read error: 7/64\n"
                                    "The device's reply answered another command (0xFD instead of 0xFC).\n"
                                    "Verify error: the configuration was written, but it could "
                                    "not be read back; it is not verified\n"))
        << write.err;
}

// The clock fields are filled at each write, so a file and what was written from it differ
// only there; the write id differs between any two packings.
TEST_F(CliVerifyDiffTest, DiffComparesFilesImagesAndTheDevice) {
    PutChanged("b.cfg", {{"Beacon2_msg", "hello world"}, {"Aprsis_pass", "12345"}, {"Latitude", "5000.00N"}});
    ASSERT_EQ(Cli({"pack", Path("b.cfg"), "-o", Path("b.bin")}).status, 0);
    ASSERT_EQ(OnDevice({"write", Path("in.cfg")}).status, 0);

    const std::string differences =
        "Device settings\tLatitude\t[Device] Latitude\t\"5221.60N\"\t\"5000.00N\"\n"
        "APRS-IS Servers\tAPRS-IS password\t[APRS-IS] Aprsis_pass\t(differs)\t(differs)\n"
        "APRS-IS Beacons\tBeacon 2 message\t[Beacons] Beacon2_msg\t\"\"\t\"hello world\"\n";
    for (const std::string a : {"in.cfg", "device"}) {
        for (const std::string b : {"b.cfg", "b.bin"}) {
            const CliRun diff = OnDevice({"diff", a == "device" ? a : Path(a), Path(b)});
            EXPECT_EQ(diff.status, 1) << a << " " << b << diff.err;
            EXPECT_EQ(diff.out, differences) << a << " " << b;
        }
    }
    const CliRun same = OnDevice({"diff", Path("in.cfg"), "device"});
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.out, "");
    EXPECT_EQ(OnDevice({"diff", Path("b.bin"), Path("b.cfg")}).status, 0);

    const CliRun shown = Cli({"diff", "--show-passwords", Path("in.cfg"), Path("b.cfg")});
    EXPECT_NE(shown.out.find("\t[APRS-IS] Aprsis_pass\t\"80716\"\t\"12345\"\n"), std::string::npos) << shown.out;

    // A control character in a value cannot start a line or a column of its own.
    PutChanged("tab.cfg", {{"Beacon2_msg", "hello\tworld"}});
    EXPECT_EQ(Cli({"diff", Path("in.cfg"), Path("tab.cfg")}).out,
              "APRS-IS Beacons\tBeacon 2 message\t[Beacons] Beacon2_msg\t\"\"\t\"hello\\x09world\"\n");

    // --all: between two images the clock fields and the write id count; a file holds neither.
    ASSERT_EQ(Cli({"pack", Path("in.cfg"), "-o", Path("in.bin")}).status, 0);
    std::string moved = Get("in.bin");
    moved[292] = static_cast<char>(moved[292] + 1);  // the year; the checksum warning is no trouble
    moved[12] = static_cast<char>(moved[12] ^ 0x55);
    Put("moved.bin", moved);
    EXPECT_EQ(Cli({"diff", Path("in.bin"), Path("moved.bin")}).status, 0);
    const CliRun all = Cli({"diff", "--all", Path("in.bin"), Path("moved.bin")});
    EXPECT_EQ(all.status, 1);
    EXPECT_NE(all.out.find("RTC/NTP time\tYear\t-\t"), std::string::npos) << all.out;
    EXPECT_NE(all.out.find("-\tWrite id\t-\t"), std::string::npos) << all.out;
    const CliRun fileAll = Cli({"diff", "--all", Path("in.cfg"), Path("in.bin")});
    EXPECT_EQ(fileAll.status, 0) << fileAll.err;
    EXPECT_NE(fileAll.err.find("Not compared, as only one of them holds it: Upload PC system time on config write, "
                               "Year, Month, Day, Hour, Minute, Write id"),
              std::string::npos)
        << fileAll.err;
}

TEST_F(CliVerifyDiffTest, DiffReadsAFileWithProblemsAsTheImportDoes) {
    PutChanged("odd.cfg", {{"Beacon1_txrate_aprsis", "fast"}});
    std::string text = Get("odd.cfg");
    text.insert(text.find('\n', text.find("[Beacons]")) + 1, "Bogus=1\r\n");
    const std::size_t at = text.find("Beacon1_msg=");
    text.erase(at, text.find('\n', at) - at + 1);
    Put("odd.cfg", text);

    const CliRun diff = Cli({"diff", Path("in.cfg"), Path("odd.cfg")});
    EXPECT_EQ(diff.status, 1) << diff.err;
    EXPECT_NE(diff.err.find("odd.cfg:"), std::string::npos);
    EXPECT_NE(diff.err.find("[Beacons] Beacon1_txrate_aprsis: \"fast\" is not a number, 5 is used instead"),
              std::string::npos)
        << diff.err;
    EXPECT_NE(diff.err.find("Bogus: unknown setting, ignored"), std::string::npos) << diff.err;
    EXPECT_NE(diff.err.find("[Beacons] Beacon1_msg: missing"), std::string::npos) << diff.err;
    // The missing message reads as the key's default, which is what is compared; the
    // number that is none reads as 5, as the file it came from has it.
    EXPECT_NE(diff.out.find("\t[Beacons] Beacon1_msg\t"), std::string::npos) << diff.out;
    EXPECT_EQ(diff.out.find("Beacon1_txrate_aprsis"), std::string::npos) << diff.out;
}

// Text from a configuration file and a serial number, as the user's locale shows it:
// ISO-8859-1 letters and UTF-8 in UTF-8 on a UTF-8 locale, every byte beyond ASCII as
// \xHH in the C locale, control characters as \xHH in both.
TEST_F(CliVerifyDiffTest, TextIsShownInTheLocalesEncoding) {
    PutChanged("b.cfg", {{"Beacon2_msg", "a\x1b" "b"}, {"Beacon3_msg", "caf\xe9"}, {"Beacon4_msg", "\xff\xff"},
                         {"Latitude", "5221.60N\nLat\xefitude=1"}});
    const struct {
        std::string locale;
        std::string control, letter, ff, key, serial;
    } cases[] = {
        {"C.UTF-8", "\"a\\x1Bb\"", "\"caf\xc3\xa9\"", "\"\xc3\xbf\xc3\xbf\"", "Lat\xc3\xafitude", "NB-\xc3\xa9\\x1B"},
        {"C", "\"a\\x1Bb\"", "\"caf\\xE9\"", "\"\\xFF\\xFF\"", "Lat\\xEFitude", "NB-\\xC3\\xA9\\x1B"},
    };
    const char* before = std::getenv("LC_ALL");
    const std::string kept = before != nullptr ? before : "";
    for (const auto& c : cases) {
        ::setenv("LC_ALL", c.locale.c_str(), 1);
        const CliRun diff = Cli({"diff", Path("in.cfg"), Path("b.cfg")});
        EXPECT_EQ(diff.status, 1) << c.locale << diff.err;
        EXPECT_EQ(diff.out, "APRS-IS Beacons\tBeacon 2 message\t[Beacons] Beacon2_msg\t\"\"\t" + c.control + "\n" +
                                "APRS-IS Beacons\tBeacon 3 message\t[Beacons] Beacon3_msg\t\"\"\t" + c.letter + "\n" +
                                "APRS-IS Beacons\tBeacon 4 message\t[Beacons] Beacon4_msg\t\"\"\t" + c.ff + "\n")
            << c.locale;
        EXPECT_NE(diff.err.find(":9: [Device] " + c.key + ": unknown setting, ignored\n"), std::string::npos)
            << c.locale << diff.err;

        const CliRun list = Cli({"--emulator", Path("a.bin"), "--emulator-serial", "NB-\xc3\xa9\x1b", "list"});
        EXPECT_EQ(list.out, "emulated:nimbo serial " + c.serial + "\n") << c.locale;
    }
    if (before != nullptr) {
        ::setenv("LC_ALL", kept.c_str(), 1);
    } else {
        ::unsetenv("LC_ALL");
    }
}

TEST_F(CliVerifyDiffTest, DiffTroubleExitsTwo) {
    Put("short.bin", std::string(100, 'x'));
    std::string other(2048, '\0');
    other.replace(4, 5, "v0.99");
    Put("old.bin", other);
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"diff", Path("in.cfg"), Path("missing.cfg")},
         "Unable to read " + Path("missing.cfg") + "\nThe file does not exist.\n"},
        {{"diff", Path("short.bin"), Path("in.cfg")},
         Path("short.bin") + " is neither a Nimbo configuration file nor a configuration image of 2048 bytes\n"},
        {{"diff", Path("in.cfg"), Path("old.bin")}, "Uncompatible configuration version:\n"},
        {{"--emulator", Path("device.bin"), "--emulator-fail", "read:3", "diff", "device", Path("in.cfg")},
         "Page read error: 3/64\nThe device's reply answered another command (0xFD instead of 0xFC).\n"},
        {{"diff", Path("in.cfg")}, "nimbo-cli: diff needs two configurations: A B\n"},
    };
    for (const auto& c : cases) {
        const CliRun run = Cli(c.args);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

TEST_F(CliVerifyDiffTest, JsonOutputIsOneDocument) {
    // 8-bit text from a file (ISO-8859-1) and a control character come out as valid UTF-8.
    PutChanged("b.cfg", {{"Beacon2_msg", "caf\xE9\tx"}, {"Password", "secret"}});
    const CliRun diff = Cli({"diff", "--json", Path("in.cfg"), Path("b.cfg")});
    EXPECT_EQ(diff.status, 1) << diff.err;
    const Json doc = Json::parse(diff.out);
    EXPECT_FALSE(doc["same"].get<bool>());
    ASSERT_EQ(doc["differences"].size(), 2u) << diff.out;
    const Json& msg = doc["differences"][0];
    EXPECT_EQ(msg["page"], "APRS-IS Beacons");
    EXPECT_EQ(msg["label"], "Beacon 2 message");
    EXPECT_EQ(msg["key"], "[Beacons] Beacon2_msg");
    EXPECT_EQ(msg["a"], "");
    EXPECT_EQ(msg["b"], "caf\xC3\xA9\tx");
    const Json& password = doc["differences"][1];
    EXPECT_TRUE(password["hidden"].get<bool>());
    EXPECT_TRUE(password["a"].is_null());
    EXPECT_TRUE(password["b"].is_null());
    EXPECT_EQ(Json::parse(Cli({"diff", "--json", "--show-passwords", Path("in.cfg"), Path("b.cfg")}).out)
                  ["differences"][1]["b"],
              "secret");
    EXPECT_TRUE(Json::parse(Cli({"diff", "--json", Path("in.cfg"), Path("in.cfg")}).out)["same"].get<bool>());

    // A serial number is UTF-8 already; a byte that is no UTF-8 is replaced, never thrown on.
    const CliRun list = Cli({"--emulator", Path("a.bin"), "--emulator-serial", "N\xC3\xA9-1", "--emulator",
                             Path("b.bin"), "--emulator-fail", "no-access", "--emulator", Path("c.bin"),
                             "--emulator-serial", "bad\xFF", "--json", "list"});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(Json::parse(list.out),
              Json::parse(R"({"devices": [{"path": "emulated:nimbo", "serial": "N\u00e9-1", "access": true},
                                          {"path": "emulated:nimbo-2", "serial": null, "access": false},
                                          {"path": "emulated:nimbo-3", "serial": "bad\ufffd", "access": true}]})"));

    const CliRun version = OnDevice({"version", "--json"});
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(Json::parse(version.out), Json::parse(R"({"firmware_version": "1.09",
                                                        "firmware_version_hundredths": 109})"));
    EXPECT_EQ(version.err, "Nimbo found, vid: Vid_0483, pid: A049\n");

    // Trouble leaves standard output empty.
    const CliRun failed = OnDevice({"--emulator-fail", "version:1", "version", "--json"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.out, "");
}

}  // namespace
}  // namespace nimbo::cli::test
