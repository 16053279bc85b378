// Read config and Write config end to end over the emulated device: their exact logs,
// progress, dialogs and what they leave in the field set and on the device.
#include <gtest/gtest.h>

#include <algorithm>

#include "device/ConfigTransfer.h"
#include "session/ConfigSequences.h"
#include "support/EmulatedRig.h"
#include "image/Pack.h"
#include "seams/ConversionError.h"

namespace nimbo {
namespace {

using Lines = std::vector<std::string>;
// Made a string here so that it can stand beside literals in the Lines lists below.
const std::string kFound(kNimboFoundLine);

// Both ends are included and counted from 1, as the log counts pages: 1 to 64 gives "1/64" up to
// "64/64". A last below first gives no lines.
Lines PageLines(const std::string& text, int first, int last) {
    Lines lines;
    for (int n = first; n <= last; ++n) lines.push_back(text + std::to_string(n) + "/64");
    return lines;
}

// Joins the parts in the order given, so an expected log reads from top to bottom; a part may be a
// single line in braces.
Lines Concat(std::initializer_list<Lines> parts) {
    Lines all;
    for (const Lines& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Every field's value as one line, to see whether a sequence changed any of them.
Lines Snapshot(const FieldSet& fields) {
    Lines values;
    for (const FieldDef& def : kFieldTable) {
        // Text, item index and checked state are all recorded whatever kind the field is, so a
        // change in one of them is enough to make two snapshots differ.
        values.push_back(std::string(def.name) + "=" + fields.Text(def.id) + "|" + std::to_string(fields.ItemIndex(def.id)) +
                         "|" + std::to_string(fields.Checked(def.id)));
    }
    return values;
}

// Runs the two sequences against one emulated rig. Reading and writing use separate images, so
// neither can pass a test on bytes the other left behind.
class ConfigSequences : public ::testing::Test {
protected:
    // The device holds a valid image whose callsign differs from the window's.
    void SetUp() override {
        MemoryFieldSet deviceFields(clock);
        deviceFields.SetText(FieldId::Callsign, "SP9XYZ");
        ConfigImage image;
        // An assertion, because without a valid image on the device the expectations of the tests
        // would mean nothing.
        ASSERT_TRUE(PackConfigImage(deviceFields, image, rig.dialogs, clock));
        // Copied straight into the device's memory rather than sent over the link, so the log and
        // the count of openings still start empty in each test.
        std::copy(image.Bytes().begin(), image.Bytes().end(), rig.device.ConfigMemory().begin());
    }
    // Runs after each test, also after those where the sequence fails or throws, so every such way
    // out has to close both handles.
    void TearDown() override {
        EXPECT_FALSE(rig.link.writeHandle);
        EXPECT_FALSE(rig.link.readHandle);
        EXPECT_EQ(rig.backend.OpenHandles(), 0);
    }
    // Keeps only whether the read succeeded. A test that needs the version part of the result
    // calls ReadConfigSequence itself.
    bool Read() { return ReadConfigSequence(rig.context, readImage, fields); }
    bool Write() { return WriteConfigSequence(rig.context, writeImage, fields, clock); }
    Lines Shown() const {
        Lines shown;
        for (const auto& s : rig.dialogs.shown) shown.push_back(s.kind + ":" + s.text);
        return shown;
    }

    // Declared before the field set, which takes it at construction. Tests may move it later with
    // Set.
    FixedClock clock{UtcTime{2024, 3, 9, 9, 5, 0}, 1700000000};
    test::EmulatedRig rig;
    MemoryFieldSet fields{clock};
    ConfigImage readImage;
    ConfigImage writeImage;
};

TEST_F(ConfigSequences, FullReadConfig) {
    EXPECT_TRUE(Read());
    // The found line comes twice: once before the pages and once more for the version query that
    // follows them.
    EXPECT_EQ(rig.log.lines,
              Concat({{kFound}, PageLines("Page read: ", 1, 64), {"Eeprom read success.", kFound}}));
    EXPECT_EQ(Shown(), Lines{"message:Firmware version: 1.09"});
    // A completed read puts the progress back to 0, while a failed one leaves it at the number of
    // pages done.
    EXPECT_EQ(rig.log.position, 0);
    EXPECT_EQ(fields.Text(FieldId::Callsign), "SP9XYZ");
    EXPECT_TRUE(std::equal(readImage.Bytes().begin(), readImage.Bytes().end(), rig.device.ConfigMemory().begin()));
}

TEST_F(ConfigSequences, ReadFailingAtPageTenKeepsTheFieldsAndStillAsksTheVersion) {
    // Pages are numbered from 0 here and from 1 in the log, so page 9 is reported as 10/64.
    rig.device.FailPage(CMD_READ_CONFIG_PAGE, 9, PageFault::BadChecksum);
    // Page 9 covers bytes 288 to 319. The sum is worked out from the device's memory because it
    // depends on the packed settings; the faulty reply carries this sum plus 1.
    const auto sum = PageChecksum(std::span<const std::uint8_t, kPageBytes>(rig.device.ConfigMemory().data() + 9 * 32, 32));
    const Lines before = Snapshot(fields);
    EXPECT_FALSE(Read());
    EXPECT_EQ(rig.log.lines,
              Concat({{kFound},
                      PageLines("Page read: ", 1, 9),
                      {"Page read error: 10/64",
                       "The page's checksum did not match its data: the device sent " + std::to_string(sum + 1) +
                           ", the data add up to " + std::to_string(sum) + ".",
                       "Eeprom checksum error. Please reload configuration.", kFound}}));
    // Nine pages went through before the failure, and the progress stays there.
    EXPECT_EQ(rig.log.position, 9);
    EXPECT_EQ(Snapshot(fields), before);
    EXPECT_EQ(Shown(), Lines{"message:Firmware version: 1.09"});
    // The rejected page is not kept: from byte 288 to the end the image is still zero, although
    // the device did send data for page 10.
    EXPECT_TRUE(std::all_of(readImage.Bytes().begin() + 9 * 32, readImage.Bytes().end(),
                            [](std::uint8_t b) { return b == 0; }));
}

TEST_F(ConfigSequences, ReadWithoutDeviceLogsOnlyNotFound) {
    rig.backend.SetPresent(false);
    // Filled with a value that is not zero, so that the comparison with an empty image below
    // proves the read clears old contents even when it finds no device.
    std::fill(readImage.Bytes().begin(), readImage.Bytes().end(), std::uint8_t{0x55});
    const Lines before = Snapshot(fields);
    EXPECT_FALSE(Read());
    EXPECT_EQ(rig.log.lines, Lines{"Nimbo not found."});
    EXPECT_TRUE(rig.dialogs.shown.empty());
    EXPECT_EQ(Snapshot(fields), before);
    EXPECT_EQ(readImage, ConfigImage{});
}

// However the first page fails, the log differs only in the reason, and the version
// query fails silently afterwards, handing out the same reason.
TEST_F(ConfigSequences, ReadFailingAtTheFirstPage) {
    // Each cause takes the rig as an argument because the loop builds a new one per case.
    const std::pair<std::function<void(test::EmulatedRig&)>, std::string> causes[] = {
        {[](test::EmulatedRig& r) { r.backend.RefuseOpen(HidAccess::Write); },
         "The device could not be opened, so the request was not sent."},
        {[](test::EmulatedRig& r) { r.backend.RefuseOpen(HidAccess::Read); },
         "The request was sent, but the device could not be opened to read its reply."},
        {[](test::EmulatedRig& r) {  // a silent device: the bounded wait ends the exchange
             // Both commands are silenced. With only the page read failing, the version query
             // would be answered and there would be no failure to hand out.
             r.device.FailPage(CMD_READ_CONFIG_PAGE, 0, PageFault::NoReply);
             r.device.FailPage(CMD_FIRMWARE_VERSION, 0, PageFault::NoReply);
         },
         "The device did not answer within 20 ms."},
    };
    for (std::size_t i = 0; i < std::size(causes); ++i) {
        // A rig of its own per case, so that a refusal set for one cannot reach the next. TearDown
        // looks only at the fixture's rig, hence the check for open handles at the end of the
        // loop.
        test::EmulatedRig r;
        const auto& [cause, reason] = causes[i];
        cause(r);
        const Lines before = Snapshot(fields);
        const ReadConfigResult result = ReadConfigSequence(r.context, readImage, fields);
        EXPECT_FALSE(result.unpacked) << i;
        EXPECT_FALSE(result.versionShown) << i;
        EXPECT_EQ(result.versionFailure, reason) << i;
        EXPECT_EQ(r.log.lines, (Lines{kFound, "Page read error: 1/64", reason,
                                      "Eeprom checksum error. Please reload configuration.", kFound}))
            << i;
        EXPECT_EQ(r.log.position, 0) << i;
        EXPECT_TRUE(r.dialogs.shown.empty()) << i;
        EXPECT_EQ(Snapshot(fields), before) << i;
        EXPECT_EQ(r.backend.OpenHandles(), 0) << i;
    }
}

TEST_F(ConfigSequences, ReadOfAnImageWithAnotherVersionLogsTheChecksumError) {
    // Zeroed memory still travels with matching checksums, so all 64 pages are logged as read. The
    // refusal comes afterwards, when the image is unpacked, and shows as an information dialog
    // ahead of the version message.
    std::fill(rig.device.ConfigMemory().begin(), rig.device.ConfigMemory().end(), std::uint8_t{0});
    EXPECT_FALSE(Read());
    EXPECT_EQ(rig.log.lines, Concat({{kFound},
                                     PageLines("Page read: ", 1, 64),
                                     {"Eeprom checksum error. Please reload configuration.", kFound}}));
    // Stops here if the count is wrong, since the next lines index into the list.
    ASSERT_EQ(rig.dialogs.shown.size(), 2u);
    EXPECT_EQ(rig.dialogs.shown[0].kind, "information");
    EXPECT_EQ(rig.dialogs.shown[1].text, "Firmware version: 1.09");
}

TEST_F(ConfigSequences, TheFirstOfTwoMatchingDevicesServesEveryOpening) {
    // Puts two devices that are no Nimbo ahead in the list, so taking simply the first entry would
    // fail.
    rig.backend.SetOtherDevicesBefore(2);
    rig.backend.SetSecondMatchingDevice(true);
    EXPECT_TRUE(Read());
    // Four openings serve all 64 pages and the version query, so handles are kept open across
    // pages instead of being opened for each one.
    EXPECT_EQ(rig.backend.Opens(EmulatedHidBackend::kDevicePath), 4);
    EXPECT_EQ(rig.backend.Opens(EmulatedHidBackend::kSecondDevicePath), 0);
}

TEST_F(ConfigSequences, FullWriteConfig) {
    fields.SetText(FieldId::Callsign, "SQ2ABC");
    EXPECT_TRUE(Write());
    EXPECT_EQ(rig.log.lines, Concat({{kFound}, PageLines("Page written: ", 1, 64), {"Eeprom write success"}}));
    EXPECT_EQ(rig.log.position, 0);
    EXPECT_EQ(rig.log.max, 64);
    EXPECT_TRUE(rig.dialogs.shown.empty());
    EXPECT_TRUE(std::equal(writeImage.Bytes().begin(), writeImage.Bytes().end(), rig.device.ConfigMemory().begin()));

    // Read back into a fresh window: the callsign arrives.
    MemoryFieldSet other(clock);
    // A separate image and field set, so the callsign can only have come from the device.
    ConfigImage image;
    ASSERT_TRUE(ReadConfigSequence(rig.context, image, other));
    EXPECT_EQ(other.Text(FieldId::Callsign), "SQ2ABC");
}

TEST_F(ConfigSequences, WriteFailingAtTheFirstPage) {
    rig.device.FailPage(CMD_WRITE_CONFIG_PAGE, 0, PageFault::WrongEcho);
    EXPECT_FALSE(Write());
    // The log ends with the reason: unlike a failed read, a failed write asks for no version and
    // adds no closing line.
    EXPECT_EQ(rig.log.lines, (Lines{kFound, "Page write error: 1/64",
                                    "The device's reply answered another command (0xFC instead of 0xFD)."}));
    EXPECT_EQ(rig.log.position, 0);
    // The device does not store a page whose request it answers with the wrong echo.
    EXPECT_EQ(rig.device.ConfigPagesStored(), 0u);
}

TEST_F(ConfigSequences, WriteWithoutDeviceLogsOnlyNotFound) {
    rig.backend.SetPresent(false);
    EXPECT_FALSE(Write());
    EXPECT_EQ(rig.log.lines, Lines{"Nimbo not found."});
}

TEST_F(ConfigSequences, WriteThatFailsValidationLeavesTheDeviceAlone) {
    fields.SetText(FieldId::Callsign, "");
    EXPECT_FALSE(Write());
    // Not even the found line is logged: the settings are checked before the device is searched
    // for, so a refused value never leads to an opening.
    EXPECT_TRUE(rig.log.lines.empty());
    EXPECT_EQ(Shown(), Lines{"information:Callsign - too short (ex. NOCALL-4)."});
    EXPECT_EQ(rig.backend.Opens(EmulatedHidBackend::kDevicePath), 0);
}

TEST_F(ConfigSequences, ConversionErrorLeavesTheSequenceUncaught) {
    fields.SetText(FieldId::Ssid, "x");
    // Unlike a value that fails validation, text that is no number is thrown past the sequence to
    // the caller, again before the device is touched.
    EXPECT_THROW(Write(), ConversionError);
    EXPECT_TRUE(rig.log.lines.empty());
    EXPECT_EQ(rig.backend.Opens(EmulatedHidBackend::kDevicePath), 0);
}

TEST_F(ConfigSequences, UploadpctimeDecidesWhetherTheClockFieldsAreRefilled) {
    // Differs from the fixture's first time in both year and hour, so the fields show which of the
    // two times filled them.
    clock.Set(UtcTime{2025, 12, 31, 23, 59, 0}, 1700000100);
    fields.SetChecked(FieldId::Uploadpctime, false);
    fields.SetText(FieldId::Rtchour, "7");
    ASSERT_TRUE(Write());
    // Unticked, the write keeps the typed hour, and the year stays that of the fixture's first
    // time.
    EXPECT_EQ(fields.Text(FieldId::Rtchour), "7");
    EXPECT_EQ(fields.Text(FieldId::Rtcyear), "2024");

    fields.SetChecked(FieldId::Uploadpctime, true);
    ASSERT_TRUE(Write());
    // Ticked, the write itself refills the window's fields from the clock, replacing the typed 7
    // with 23.
    EXPECT_EQ(fields.Text(FieldId::Rtchour), "23");
    EXPECT_EQ(fields.Text(FieldId::Rtcyear), "2025");
}

}  // namespace
}  // namespace nimbo
