/*
 * Runs the import of configuration files from end to end: bytes go into a file in a scratch
 * folder, ImportConfigFile reads that file into a field set, and the test then looks at the
 * result, the fields and the recorded dialogs together. A file that carries the application marker
 * is imported, and keys it lacks get the file's defaults; a file without the marker, or one that
 * cannot be read, is refused and must leave the fields as they were. Field set and dialogs live as
 * long as one test, so a second import in the same test starts from what the first one left. Tests
 * that loop over several files therefore clear the recorded dialogs or build a new field set on
 * each pass.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "configfile/ConfigFileExport.h"
#include "configfile/ConfigFileImport.h"
#include "configfile/ConfigFileLayout.h"
#include "configfile/FileStore.h"
#include "nimbo/FactoryDefaults.h"
#include "platform/Paths.h"
#include "support/ScriptedDialogs.h"
#include "TestFiles.h"

namespace nimbo {
namespace {

using test::Snapshot;
using test::WriteBytes;

// The smallest file that imports without a message: a different or absent Version brings up the
// warning, and a different Application gets the file refused. It ends in CR LF so that a section
// header appended to it starts on a line of its own.
const std::string kMarker = "[!WARNING]\r\nApplication=Nimbo Configurator\r\nVersion=v1.09\r\n";

// Gives each test its own folder, field set and dialog recorder. Members are destroyed in reverse
// order, so the folder is removed last.
class Import : public ::testing::Test {
protected:
    // Imports `content` into `fields` through a file.
    ImportResult ImportText(std::string_view content) {
        // Each call reuses this name. WriteBytes truncates, so nothing of an earlier, longer text
        // is left behind.
        const std::string path = folder.File("in.cfg");
        WriteBytes(path, content);
        return ImportConfigFile(fields, dialogs, path);
    }
    // Filters by kind, so an open dialog recorded by ReadFromFile is not counted. Tests that must
    // rule out other dialogs check dialogs.shown itself.
    std::vector<std::string> InformationTexts() const {
        std::vector<std::string> texts;
        for (const auto& s : dialogs.shown) {
            if (s.kind == "information") texts.push_back(s.text);
        }
        return texts;
    }

    test::TempFolder folder;
    // The fixed clock gives every set built on it the same start texts in the clock fields, which
    // is what makes comparing with a second, fresh set possible.
    MemoryFieldSet fields{test::kTestClock};
    test::ScriptedDialogs dialogs;
};

TEST_F(Import, GivesBackEveryExportedValue) {
    MemoryFieldSet source(test::kTestClock);
    int n = 0;
    // The running number n makes the texts and integers differ from key to key, so two keys
    // swapped in the layout would show up as wrong values.
    for (const FileKey& key : ConfigFileLayout) {
        ++n;
        switch (key.form) {
            // Carries bytes above 0x7F and the characters =, ;, [ and ], which have a meaning
            // elsewhere in the file but must pass through a value unchanged.
            case ValueForm::Text: source.SetText(key.field, "v" + std::to_string(n) + " \xE9\xFF=;[x]"); break;
            case ValueForm::Integer: {
                // Covers negative and zero-padded numbers. An integer key at n = 1 gives -93,
                // written as it is; one at n = 15 gives 5, written as 005.
                const int value = n * 7 - 100;
                source.SetText(key.field, (value < 0 ? "" : "00") + std::to_string(value));
                break;
            }
            // Odd positions choose item 0 and even ones item 1. The station type takes 9 instead,
            // to cover an index beyond the first two items.
            case ValueForm::Index: source.SetItemIndex(key.field, key.field == FieldId::Weather_stationtype ? 9 : 1 - (n % 2)); break;
            case ValueForm::Flag: source.SetChecked(key.field, false); break;
        }
    }
    // Texts that a plain key line could not carry unchanged.
    source.SetText(FieldId::Beacon4_msg, "  padded  ");
    source.SetText(FieldId::Weather_comment, "\"quoted\"");
    source.SetText(FieldId::WU_password, "'");
    // An empty text has to come back empty; the key is present in the file, so no default may take
    // its place.
    source.SetText(FieldId::Aprsis2_servername, "");
    // The clock fields are not to travel in the file. If they did, this text would turn up in the
    // importing set below.
    for (FieldId id : kClockFields) source.SetText(id, "from source");

    const std::string path = folder.File("roundtrip.cfg");
    ExportConfigFile(source, path);
    EXPECT_EQ(ImportConfigFile(fields, dialogs, path), ImportResult::Imported);
    EXPECT_TRUE(dialogs.shown.empty());

    for (const FileKey& key : ConfigFileLayout) {
        const auto name = Field(key.field).name;
        switch (key.form) {
            case ValueForm::Text: EXPECT_EQ(fields.Text(key.field), source.Text(key.field)) << name; break;
            case ValueForm::Integer:
                // Integers come back as plain numbers and not as the text that was exported: 005
                // is read as 5, so the expected text is normalised the same way.
                EXPECT_EQ(fields.Text(key.field), std::to_string(std::stoi(source.Text(key.field)))) << name;
                break;
            case ValueForm::Index: EXPECT_EQ(fields.ItemIndex(key.field), source.ItemIndex(key.field)) << name; break;
            case ValueForm::Flag: EXPECT_FALSE(fields.Checked(key.field)) << name; break;
        }
    }
    // Holds the start texts of the clock fields, which the import must leave alone.
    const MemoryFieldSet untouched(test::kTestClock);
    for (FieldId id : kClockFields) {
        EXPECT_EQ(fields.Text(id), untouched.Text(id));
        EXPECT_TRUE(fields.Enabled(id)) << "Uploadpctime was cleared";
    }
}

TEST_F(Import, AMarkerOnlyFileSetsTheFileDefaults) {
    // Done before the loop over the layout, which overwrites the texts and integers of the file's
    // keys with x. Clock fields that still read kept afterwards are thus shown to be neither keys
    // of the file nor touched by the import.
    for (FieldId id : kClockFields) fields.SetText(id, "kept");
    // Start from values that differ from every default.
    for (const FileKey& key : ConfigFileLayout) {
        if (key.form == ValueForm::Text || key.form == ValueForm::Integer) fields.SetText(key.field, "x");
        if (key.form == ValueForm::Index) fields.SetItemIndex(key.field, -1);
    }
    // The import has to tick this box again from the default. The clock fields are then disabled,
    // as checked near the end of the test.
    fields.SetChecked(FieldId::Uploadpctime, false);
    EXPECT_EQ(ImportText(kMarker), ImportResult::Imported);
    EXPECT_TRUE(dialogs.shown.empty());

    // Where the file's defaults differ from a freshly opened window.
    EXPECT_EQ(fields.Text(FieldId::Beacon1_msg), "@<date>z<lat>/<long>-BRISKO Test.");
    for (int b = 1; b <= 8; ++b) EXPECT_EQ(fields.ItemIndex(BeaconDest(b)), 1) << b;
    EXPECT_EQ(fields.Text(FieldId::Ipaddr3), "1");
    EXPECT_EQ(fields.Text(FieldId::Aprsis1_servername), defaults::kAprsisRegionalServer);
    EXPECT_EQ(fields.Text(FieldId::Weather_comment), "");
    EXPECT_EQ(fields.ItemIndex(FieldId::Debug_aprsis), 0);
    EXPECT_EQ(fields.ItemIndex(FieldId::Debug_weather), 0);

    // Everywhere else the window's start values come back.
    const MemoryFieldSet fresh(test::kTestClock);
    // The fields checked one by one above, left out of the comparison with a fresh window. A new
    // file default that departs from the window's start value has to be added here.
    const FieldId differing[] = {FieldId::Beacon1_msg,        FieldId::Ipaddr3,         FieldId::Aprsis1_servername,
                                 FieldId::Weather_comment,    FieldId::Debug_aprsis,    FieldId::Debug_weather};
    for (const FieldDef& def : kFieldTable) {
        // The beacon destinations are picked by name rather than listed. Beacon1_dest stays in the
        // comparison because its start value is already item 1, the same as the file's default.
        const bool differs = std::find(std::begin(differing), std::end(differing), def.id) != std::end(differing) ||
                             (def.id != FieldId::Beacon1_dest && def.name.starts_with("Beacon") && def.name.ends_with("_dest"));
        if (differs) continue;
        // Import changes the state of the clock fields but not their text, so they cannot be
        // compared with the fresh set like the others.
        if (IsClockField(def.id)) {
            EXPECT_EQ(fields.Text(def.id), "kept");
            EXPECT_FALSE(fields.Enabled(def.id)) << "Uploadpctime was ticked again";
        } else {
            EXPECT_EQ(Snapshot(fields)[Index(def.id)], Snapshot(fresh)[Index(def.id)]);
        }
    }
}

TEST_F(Import, ReadsEachValueByTheReadingRules) {
    // One key line, placed in the section it belongs to, and the value its field must hold after
    // the import.
    struct Case {
        const char* section;
        const char* line;
        FieldId field;
        const char* expected;  // text, item index or check state as Snapshot shows it
    };
    // Integers may be decimal or hexadecimal after 0x or $, so $10 gives 16. What is not a whole
    // number in the signed 32-bit range falls back to the file's default: 2147483648 is one too
    // large and leaves 192. An index outside the item list selects nothing (-1), while one that is
    // no number takes the default item. A flag is ticked by a nonzero number, and text such as
    // false falls back to its default, which is ticked. Texts lose outer blanks but keep leading
    // zeros and their full length.
    const Case cases[] = {
        {"Network", "Ipaddr0=0x1F", FieldId::Ipaddr0, "31"},
        {"Network", "Ipaddr0=0X1f", FieldId::Ipaddr0, "31"},
        {"Network", "Ipaddr0=$10", FieldId::Ipaddr0, "16"},
        {"Network", "Ipaddr0 =  -5 ", FieldId::Ipaddr0, "-5"},
        {"Network", "Ipaddr0=+007", FieldId::Ipaddr0, "7"},
        {"Network", "Ipaddr0=abc", FieldId::Ipaddr0, "192"},
        {"Network", "Ipaddr0=", FieldId::Ipaddr0, "192"},
        {"Network", "Ipaddr0=2147483648", FieldId::Ipaddr0, "192"},
        {"Network", "Ipaddr0=1.5", FieldId::Ipaddr0, "192"},
        {"Beacons", "Beacon1_msg=", FieldId::Beacon1_msg, ""},
        {"Beacons", "Beacon1_dest=-1", FieldId::Beacon1_dest, "-1"},
        {"Beacons", "Beacon1_dest=7", FieldId::Beacon1_dest, "-1"},
        {"Beacons", "Beacon1_dest=x", FieldId::Beacon1_dest, "1"},
        {"Device", "Weather_stationtype=7", FieldId::Weather_stationtype, "7"},
        {"Device", "Weather_stationtype=11", FieldId::Weather_stationtype, "-1"},
        {"APRSISWeather", "Callsign=SP3ABCDEFG", FieldId::Callsign, "SP3ABCDEFG"},
        {"APRSISWeather", "SSID= 07 ", FieldId::Ssid, "07"},
        {"RTC", "Uploadpctime=2", FieldId::Uploadpctime, "1"},
        {"RTC", "Uploadpctime=0", FieldId::Uploadpctime, "0"},
        {"RTC", "Uploadpctime=false", FieldId::Uploadpctime, "1"},
        {"RTC", "Uploadpctime=", FieldId::Uploadpctime, "1"},
    };
    for (const Case& c : cases) {
        // A new set for each row keeps a value read for one row from passing as the result of the
        // next.
        MemoryFieldSet target(test::kTestClock);
        const std::string path = folder.File("rule.cfg");
        WriteBytes(path, kMarker + "[" + c.section + "]\r\n" + c.line + "\r\n");
        ASSERT_EQ(ImportConfigFile(target, dialogs, path), ImportResult::Imported) << c.line;
        // Snapshot adds a suffix to a disabled field, so this equality also requires the field to
        // be enabled.
        EXPECT_EQ(Snapshot(target)[Index(c.field)], std::string(Field(c.field).name) + "=" + c.expected) << c.line;
    }
}

TEST_F(Import, UploadpctimeRunsTheClockReactionOnlyWhenItChanges) {
    // The box is ticked from the start, so reading 1 changes nothing: the reaction count stays 0
    // and the clock fields stay disabled.
    ImportText(kMarker + "[RTC]\r\nUploadpctime=1\r\nNtp_enable=1\r\n");
    EXPECT_EQ(fields.clickReactions, 0);
    for (FieldId id : kClockFields) EXPECT_FALSE(fields.Enabled(id));

    // Now both boxes go from 1 to 0, two changes, and the count rises from 0 to 2. Unticking
    // Uploadpctime is what enables the clock fields.
    ImportText(kMarker + "[RTC]\r\nUploadpctime=0\r\nNtp_enable=0\r\n");
    EXPECT_EQ(fields.clickReactions, 2);
    for (FieldId id : kClockFields) EXPECT_TRUE(fields.Enabled(id));
}

TEST_F(Import, AFileWrittenByHandInTheWindowsSyntaxReadsAsWindowsReadsIt) {
    ASSERT_EQ(ImportConfigFile(fields, dialogs, test::FixturePath("windows_hand.cfg")), ImportResult::Imported);
    EXPECT_TRUE(dialogs.shown.empty()) << "quoted Application and VERSION in other letter case match";
    EXPECT_EQ(fields.ItemIndex(FieldId::Weather_stationtype), 7);
    EXPECT_EQ(fields.Text(FieldId::Latitude), "4807.38N");    // single quotes off, first key wins
    EXPECT_EQ(fields.Text(FieldId::Longitude), "01131.00E");  // first [device] wins
    EXPECT_EQ(fields.Text(FieldId::Callsign), "SP3ABC");      // not the one in [Station notes]
    EXPECT_EQ(fields.Text(FieldId::Ssid), "9");
    EXPECT_EQ(fields.ItemIndex(FieldId::APRSIS_enable), 1);
    // The outer blanks survive because the value is quoted; an unquoted value is trimmed at both
    // ends.
    EXPECT_EQ(fields.Text(FieldId::Weather_comment), " Nimbo   WX ");
    EXPECT_EQ(fields.Text(FieldId::Weather_txrate_aprsis), "10");
    EXPECT_EQ(fields.Text(FieldId::Ipaddr0), "10");
    EXPECT_EQ(fields.Text(FieldId::Ipaddr1), "0");
    EXPECT_EQ(fields.Text(FieldId::Ipaddr2), "2");
    EXPECT_EQ(fields.Text(FieldId::Ipaddr3), "77");
    EXPECT_EQ(fields.Text(FieldId::Ipmask0), "255");
    EXPECT_FALSE(fields.Checked(FieldId::Uploadpctime));
    EXPECT_TRUE(fields.Checked(FieldId::Ntp_enable));
    EXPECT_EQ(fields.ItemIndex(FieldId::WU_enable), 1);
    EXPECT_EQ(fields.ItemIndex(FieldId::WU_sendmethod), 1);
    // Only the outer pair of quotes is taken off. Doubled quotes inside a value are not folded
    // into one.
    EXPECT_EQ(fields.Text(FieldId::WU_password), "it''s");
    // This is the file's default text, the same one a file with nothing but the marker gives.
    EXPECT_EQ(fields.Text(FieldId::Beacon1_msg), "@<date>z<lat>/<long>-BRISKO Test.");
    for (FieldId id : kClockFields) EXPECT_TRUE(fields.Enabled(id));
}

// A CR inside a value used to reach the field and make every later save refuse it.
TEST_F(Import, ALoneCarriageReturnEndsItsLineSoWhatIsReadCanBeSavedAndReadAgain) {
    const std::string path = folder.File("in.cfg");
    // The lone CR cuts the user name to ad and leaves min as a line without an equals sign, which
    // is no key. The later lines end in a bare CR, and the section and keys after them must still
    // be found.
    WriteBytes(path, kMarker + "[Telnet]\r\nTelnet_user=ad\rmin\r\n"
                               "Telnet_port=2323\r\r[RTC]\rNtp_servername=ntp.example\r");
    ASSERT_EQ(ImportConfigFile(fields, dialogs, path), ImportResult::Imported);
    EXPECT_EQ(fields.Text(FieldId::telnet_user), "ad");
    EXPECT_EQ(fields.Text(FieldId::telnet_port), "2323");
    EXPECT_EQ(fields.Text(FieldId::Ntp_servername), "ntp.example");
    const auto imported = Snapshot(fields);

    // Goes over the file just read. Lines that are not keys are kept, so min stays on a line of
    // its own and cannot rejoin the value when the file is read again.
    ExportConfigFile(fields, path);
    const std::string saved = test::ReadBytes(path);
    EXPECT_EQ(saved.find("Telnet_user=ad\r\nmin\r\n"), saved.find("Telnet_user=")) << saved;

    MemoryFieldSet again(test::kTestClock);
    ASSERT_EQ(ImportConfigFile(again, dialogs, path), ImportResult::Imported);
    // Compares every field, so the cut value must be stable: one more save and read may not alter
    // it.
    EXPECT_EQ(Snapshot(again), imported);
}

TEST_F(Import, ADifferentOrMissingVersionWarnsAndImportsAnyway) {
    for (const char* marker : {"[!WARNING]\r\nApplication=Nimbo Configurator\r\nVersion=v1.08\r\n",
                                     "[!WARNING]\r\nApplication=Nimbo Configurator\r\n"}) {
        // The recorder collects across passes. Without clearing it, the second pass would see two
        // warnings where one is expected.
        dialogs.shown.clear();
        // Undoes the first pass, so that SP3ABC at the end proves that this pass imported it.
        fields.SetText(FieldId::Callsign, "NOCALL");
        EXPECT_EQ(ImportText(std::string(marker) + "[APRSISWeather]\r\nCallsign=SP3ABC\r\n"), ImportResult::Imported);
        // Comparing the whole list checks the wording and also that the warning came up exactly
        // once.
        EXPECT_EQ(InformationTexts(),
                  std::vector<std::string>{"Imported configuration file version is different than your current "
                                           "application version. \nPlease double-check configuration fields after "
                                           "import. \nSome configuration fields my change between firmware versions."});
        EXPECT_EQ(fields.Text(FieldId::Callsign), "SP3ABC");
    }
}

TEST_F(Import, AnythingButANimboConfigurationFileIsRefusedWithNoFieldChanged) {
    const std::string big = folder.File("big.cfg");
    WriteBytes(big, kMarker);
    // Grows the file to one byte past the limit. The added bytes read as zero, so the expected
    // reason, the size and not the NUL bytes, also fixes which of the two is reported.
    std::filesystem::resize_file(big, kMaxProfileFileSize + 1);
    const std::string nul = folder.File("binary.cfg");
    // The length is given because the literal starts with a NUL; without it the string would be
    // empty and the file a valid one.
    WriteBytes(nul, kMarker + std::string("\0\x01\x02", 3));
    const std::string fifo = folder.File("fifo.cfg");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);  // opening it must not wait for a writer
    // A valid key line. If a refused file were read any further, Latitude would change and the
    // snapshot comparison would fail.
    const std::string bad = "[Device]\r\nLatitude=1111.11S\r\n";
    // Files that can be read but lack the exact marker, so the dialog carries no reason. The row
    // with other letter case also has an old version, yet it must give the refusal alone and no
    // version warning.
    const std::pair<const char*, std::string> texts[] = {
        {"no marker", bad},
        {"letter case", "[!WARNING]\r\nApplication=nimbo configurator\r\nVersion=v1.08\r\n" + bad},
        {"another application", "[!WARNING]\r\nApplication=Other Tool\r\n" + bad},
        {"marker in another section", "[WARNING]\r\nApplication=Nimbo Configurator\r\n" + bad},
        {"empty file", ""},
    };
    struct Case {
        std::string what;
        std::string path;
        std::string reason;  // why it could not be read; none for a file that reads
    };
    std::vector<Case> cases = {
        {"missing file", folder.File("missing.cfg"), "The file does not exist."},
        {"folder", folder.path().string(), "It is a folder."},
        {"over 1 MiB", big, "It is larger than 1 MiB."},
        {"NUL bytes", nul, "It holds NUL bytes, as UTF-16 files do; a configuration file is 8-bit text."},
        {"FIFO", fifo, "It is not a regular file but a device, a pipe or a socket."}};
    for (const auto& [what, text] : texts) {
        const std::string path = folder.File(std::string(what) + ".cfg");
        WriteBytes(path, text);
        cases.push_back({what, path, {}});
    }

    // Taken once, before the loop: no refused file may change a field, so the same snapshot holds
    // for every case.
    const auto before = Snapshot(fields);
    for (const Case& c : cases) {
        dialogs.shown.clear();
        EXPECT_EQ(ImportConfigFile(fields, dialogs, c.path), ImportResult::Refused) << c.what;
        // Every refusal shows the same text; what went wrong with the file is told in the dialog's
        // reason.
        EXPECT_EQ(InformationTexts(),
                  std::vector<std::string>{"Imported configuration file is not a Nimbo configuration file. \nOperation aborted."})
            << c.what;
        // Stops here if nothing was shown, because the next line reads the first entry.
        ASSERT_EQ(dialogs.shown.size(), 1u) << c.what;
        EXPECT_EQ(dialogs.shown[0].reason, c.reason) << c.what;
        EXPECT_EQ(Snapshot(fields), before) << c.what;
    }
}

TEST_F(Import, AFileThatCannotBeReadIsRefused) {
    if (::geteuid() == 0) GTEST_SKIP() << "permission bits do not bind root";
    const std::string path = folder.File("secret.cfg");
    WriteBytes(path, kMarker);
    // Removes the permissions after the content is written. The folder can still be cleaned up,
    // since deleting a file needs rights on its folder and not on the file.
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    EXPECT_EQ(ImportConfigFile(fields, dialogs, path), ImportResult::Refused);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].reason, "Permission denied: this user may not read it.");
}

TEST_F(Import, ReadFromFileAsksInTheConfigFolderAndCancelChangesNothing) {
    const auto before = Snapshot(fields);
    // Queues the answer for the next open dialog; an empty one stands for Cancel.
    dialogs.QueueFile(std::nullopt);
    EXPECT_FALSE(ReadFromFile(fields, dialogs));
    EXPECT_EQ(Snapshot(fields), before);
    // The open dialog is the only one, so cancelling brings up no message.
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, "open");
    EXPECT_EQ(dialogs.shown[0].options.initialDir, ConfigFolder());
    EXPECT_EQ(dialogs.shown[0].options.filter, "Nimbo config files (*.cfg)|*.cfg");
    EXPECT_EQ(dialogs.shown[0].options.fileName, "");
    EXPECT_EQ(dialogs.shown[0].options.dialog, "readFromFile");
    EXPECT_EQ(dialogs.shown[0].options.title, "Read configuration from file");

    const std::string path = folder.File("in.cfg");
    WriteBytes(path, kMarker + "[Device]\r\nLatitude=1111.11S\r\n");
    dialogs.QueueFile(path);
    EXPECT_TRUE(ReadFromFile(fields, dialogs));
    EXPECT_EQ(fields.Text(FieldId::Latitude), "1111.11S");

    // Choosing a file is not enough for true: one that does not exist is refused by the import,
    // and the result is false.
    dialogs.QueueFile(folder.File("absent.cfg"));
    EXPECT_FALSE(ReadFromFile(fields, dialogs));
}

}  // namespace
}  // namespace nimbo
