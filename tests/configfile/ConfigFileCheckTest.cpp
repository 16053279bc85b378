/*
 * Checks the notes CheckConfigFile gives on a parsed configuration file. The first test parses a
 * text full of deviations and compares the notes, turned into one line of text apiece by Lines,
 * with a written-out list; notes on missing settings are looked at separately because there are so
 * many. The second test exports two field sets, reads the files back and expects no note at all,
 * which ties the check to what the export writes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "configfile/ConfigFileCheck.h"
#include "configfile/ConfigFileExport.h"
#include "configfile/ConfigFileImport.h"
#include "configfile/ConfigFileLayout.h"
#include "support/ScriptedDialogs.h"
#include "TestFiles.h"

namespace nimbo {
namespace {

// Gives "line: [section] key: description" for a note. With withMissing false the notes on absent
// settings are left out, so a test can compare the notes on lines the file does hold.
std::vector<std::string> Lines(const std::vector<ReadingNote>& notes, bool withMissing) {
    std::vector<std::string> lines;
    for (const ReadingNote& note : notes) {
        if (note.difference == ReadingDifference::Missing && !withMissing) continue;
        lines.push_back(std::to_string(note.line) + ": [" + note.section + "] " + note.key + ": " +
                        DescribeReadingNote(note));
    }
    return lines;
}

TEST(ConfigFileCheck, ListsWhatTheImportIgnoresOrReplaces) {
    const ProfileFile file = ProfileFile::Parse(
        "stray=before any section\r\n"  // 1
        "[!WARNING]\r\n"
        "Application=Nimbo Configurator\r\n"
        "Version=v1.09\r\n"
        "Comment=mine\r\n"  // 5
        "[Station notes]\r\n"
        "Callsign=NOTME\r\n"
        "[device]\r\n"
        "weather_stationtype=x\r\n"
        "LATITUDE=4807.38N\r\n"  // 10
        "Latitude=0000.00S\r\n"
        "Longitude=\"01131.00E\"\r\n"
        "[Network]\r\n"
        "Ipaddr0= $C0\r\n"
        "Ipaddr1=\"168\"\r\n"  // 15
        "Ipaddr3=12O\r\n"
        "[Beacons]\r\n"
        "Beacon1_txrate_aprsis=ten\r\n"
        "Beacon1_msg=\r\n"
        "[APRSISWeather]\r\n"  // 20
        "Calsign=SP9XYZ\r\n"
        "[RTC]\r\n"
        "Uploadpctime=yes\r\n"
        "[Device]\r\n"
        "Longitude=1\r\n"  // 25
        "Extra=1\r\n"
        "[network]\r\n"
        "Ipaddr2=5\r\n");
    const std::vector<ReadingNote> notes = CheckConfigFile(file);
    EXPECT_EQ(Lines(notes, false), (std::vector<std::string>{
                                       "5: [!WARNING] Comment: unknown setting, ignored",
                                       "9: [device] weather_stationtype: \"x\" is not a number, 5 (WS-2300) is used instead",
                                       "11: [device] Latitude: repeated, ignored: line 10 is read",
                                       "16: [Network] Ipaddr3: \"12O\" is not a number, 1 is used instead",
                                       "18: [Beacons] Beacon1_txrate_aprsis: \"ten\" is not a number, 5 is used instead",
                                       "21: [APRSISWeather] Calsign: unknown setting, ignored",
                                       "23: [RTC] Uploadpctime: \"yes\" is not a number, 1 (ticked) is used instead",
                                       "25: [Device] Longitude: repeated, ignored: line 12 is read",
                                       "26: [Device] Extra: unknown setting, ignored",
                                       "28: [network] Ipaddr2: ignored: an earlier [network] section is read",
                                   }));

    // Every setting not read from the file, in the order of the layout, Ipaddr2 among them.
    const std::vector<std::string> all = Lines(notes, true);
    // The ten notes compared above come first, and the notes on missing settings follow them.
    const std::vector<std::string> missing(all.begin() + 10, all.end());
    // Nine settings count as found: three in [device], three in [Network], two in [Beacons] and
    // one in [RTC]. A value that is no number, such as 12O, still counts, because its key is
    // there.
    EXPECT_EQ(missing.size(), kConfigFileKeyCount - 9);
    EXPECT_EQ(missing.front(), "0: [Beacons] Beacon1_dest: missing, 1 (APQK020) is used instead");
    EXPECT_NE(std::find(missing.begin(), missing.end(), "0: [Network] Ipaddr2: missing, 2 is used instead"),
              missing.end());
    EXPECT_NE(std::find(missing.begin(), missing.end(),
                        "0: [APRSISWeather] Callsign: missing, \"NOCALL\" is used instead"),
              missing.end());
    EXPECT_EQ(missing.back(), "0: [WeatherUnderground] Rapidfire_rate: missing, 5 is used instead");
}

// Whatever the fields hold, the file the export writes is read exactly as it is written.
TEST(ConfigFileCheck, AFileTheExportWroteGivesNoNote) {
    test::TempFolder folder;
    MemoryFieldSet factory(test::kTestClock);

    MemoryFieldSet odd(test::kTestClock);
    // These values could easily change between writing and reading: an index of -1, a text with
    // outer blanks and quotes, a text resembling a section header, and hexadecimal numbers.
    odd.SetItemIndex(FieldId::Weather_stationtype, -1);
    odd.SetItemIndex(FieldId::Debug_ntp, 7);
    odd.SetText(FieldId::Callsign, " 'quoted' ");
    odd.SetText(FieldId::Beacon2_msg, "=[Device]=");
    odd.SetText(FieldId::Ipaddr0, "0xFFFFFFF0");
    odd.SetText(FieldId::telnet_port, "  $7F");
    odd.SetChecked(FieldId::Uploadpctime, false);

    for (const FieldSet* fields : {static_cast<const FieldSet*>(&factory), static_cast<const FieldSet*>(&odd)}) {
        // Both rounds use the same path, so the second export updates the file of the first and
        // must replace its values.
        const std::string path = folder.File("saved.cfg");
        ExportConfigFile(*fields, path);
        // Missing notes are included here, so a key the export left out would fail the test too.
        EXPECT_EQ(Lines(CheckConfigFile(ReadConfigFile(path)), true), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace nimbo
