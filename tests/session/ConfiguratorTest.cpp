/*
 * Drives a Configurator through writing, verifying, reading and file operations, with emulated
 * devices, an in-memory log and scripted dialogs in place of the real ones. Most tests build a
 * Window, which wires one device to one Configurator; the test with two devices wires its own
 * through a bus that can change its order. Verification needs a write before it, because it
 * compares the device with the image that write produced. Expectations look at the results
 * together with the last log lines, the dialogs and the fields, since a user learns of an outcome
 * through those.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "emulation/EmulatedHidBackend.h"
#include "emulation/NimboDeviceLogic.h"
#include "image/ConfigImage.h"
#include "seams/ConversionError.h"
#include "session/ConfigComparison.h"
#include "session/Configurator.h"
#include "support/ScriptedDialogs.h"

namespace nimbo {
namespace {

// Both arguments give the same moment: 20803 days of 86400 s since the start of 1970, plus 3723 s
// for 01:02:03, make 1797382923.
const FixedClock kClock({2026, 12, 16, 1, 2, 3}, 1'797'382'923);

// One window's worth of collaborators around one emulated device.
struct Window {
    // The order of the members matters: the backend is built on the device, and the configurator
    // on all the others, so it has to come last.
    NimboDeviceLogic device;
    EmulatedHidBackend backend{device};
    MemoryFieldSet fields{kClock};
    MemoryOperationLog log;
    test::ScriptedDialogs dialogs;
    Configurator configurator{fields, log, dialogs, backend, kClock};
};

TEST(Configurator, WriteThenReadBringsTheSettingsBackIntoAnotherWindow) {
    Window a;
    a.fields.SetText(FieldId::Callsign, "SP9ABC");
    a.fields.SetText(FieldId::Beacon5_msg, "hello");
    a.fields.SetItemIndex(FieldId::WU_sendmethod, 1);
    ASSERT_TRUE(a.configurator.WriteConfig());
    EXPECT_EQ(a.log.lines.back(), "Eeprom write success");

    // A second window on the same device memory reads them back.
    Window b;
    // Copies the contents into b's own device object. The backend of b refers to that object, so
    // it sees the copied memory without being rebuilt.
    b.device = a.device;
    ASSERT_TRUE(b.configurator.ReadConfig());
    EXPECT_EQ(b.fields.Text(FieldId::Callsign), "SP9ABC");
    EXPECT_EQ(b.fields.Text(FieldId::Beacon5_msg), "hello");
    EXPECT_EQ(b.fields.ItemIndex(FieldId::WU_sendmethod), 1);
    // Compares the images byte for byte, which also covers the settings not checked one by one
    // above.
    EXPECT_EQ(b.configurator.ReadImage(), a.configurator.WriteImage());
    ASSERT_FALSE(b.dialogs.shown.empty());
    EXPECT_EQ(b.dialogs.shown.back().text, "Firmware version: 1.09");
    EXPECT_EQ(b.backend.OpenHandles(), 0);
}

// What the device keeps after the write is compared byte for byte; every page that reads
// back otherwise is named with what it holds.
TEST(Configurator, VerifyComparesTheWholeImageAndNamesEveryDifferingPage) {
    Window w;
    ASSERT_TRUE(w.configurator.WriteConfig());
    EXPECT_EQ(w.configurator.VerifyWrite().outcome, VerifyOutcome::Same);
    EXPECT_EQ(w.log.lines.back(), kVerifySuccessLine);

    // Flipping a bit is sure to change the byte, whatever the write left there. Byte 1285 lies in
    // page 40, which the log calls 41/64.
    w.device.ConfigMemory()[40 * 32 + 5] ^= 0x01;
    // Byte 1600 is the first of page 50, so a difference at a page's very edge has to be found
    // too.
    w.device.ConfigMemory()[50 * 32] ^= 0x01;
    const VerifyResult result = w.configurator.VerifyWrite();
    EXPECT_EQ(result.outcome, VerifyOutcome::Differs);
    // The single page is the first that differs; the list names them all, which shows that the
    // comparison goes on after the first difference.
    EXPECT_EQ(result.page, 40u);
    EXPECT_EQ(result.differing, (std::vector<std::size_t>{40, 50}));
    const std::size_t lines = w.log.lines.size();
    EXPECT_EQ(w.log.lines[lines - 2], "Verify error: page 41/64 reads back otherwise than it was written; it holds " +
                                          PageContents(40));
    EXPECT_EQ(w.log.lines[lines - 1], "Verify error: page 51/64 reads back otherwise than it was written; it holds " +
                                          PageContents(50));
    EXPECT_EQ(w.backend.OpenHandles(), 0);

    // Asked to stop, it reads no further page.
    int asked = 0;
    const std::size_t before = w.log.lines.size();
    // The question is answered no three times and yes the fourth, so exactly three pages are read
    // and "3/64" is the last page line before the stop line.
    EXPECT_EQ(w.configurator.VerifyWrite([&] { return ++asked > 3; }).outcome, VerifyOutcome::Stopped);
    EXPECT_EQ(w.log.lines.back(), kVerifyStoppedLine);
    EXPECT_EQ(w.log.lines[w.log.lines.size() - 2], "Page read: 3/64");
    // A loose bound: it rules out a run through all 64 pages without fixing each line logged
    // around the three.
    EXPECT_LT(w.log.lines.size() - before, 8u);
}

// Two Nimbos whose order on the bus changes between two searches, as after a re-plug.
class SwappingBus final : public HidBackend {
public:
    // Keeps references only, so both backends have to outlive the bus.
    SwappingBus(EmulatedHidBackend& a, EmulatedHidBackend& b) : a_(a), b_(b) {}
    std::vector<HidInterface> Enumerate() override {
        std::vector<HidInterface> all = a_.Enumerate();
        for (HidInterface& hid : b_.Enumerate()) all.push_back(hid);
        // Exchanges the two ends of the list, which reverses it when each backend lists one Nimbo,
        // as here. The list must not be empty.
        if (swapped) std::swap(all.front(), all.back());
        return all;
    }
    std::unique_ptr<HidHandle> Open(const std::string& path, HidAccess access) override {
        // Chosen by path and not by position, so a path still leads to the same Nimbo after the
        // swap. Any path that is not the first backend's goes to the second.
        return path == a_.Path() ? a_.Open(path, access) : b_.Open(path, access);
    }
    bool swapped = false;

private:
    EmulatedHidBackend& a_;
    EmulatedHidBackend& b_;
};

TEST(Configurator, VerifyReadsTheNimboThatWasWrittenWhateverTheSearchWouldTakeNow) {
    NimboDeviceLogic first;
    NimboDeviceLogic second;
    EmulatedHidBackend firstBackend{first};
    // Needs a path of its own, since the bus tells the two backends apart by path alone.
    EmulatedHidBackend secondBackend{second, EmulatedHidBackend::kSecondDevicePath};
    SwappingBus bus{firstBackend, secondBackend};
    MemoryFieldSet fields{kClock};
    fields.SetText(FieldId::Callsign, "SP9ABC");
    MemoryOperationLog log;
    test::ScriptedDialogs dialogs;
    Configurator configurator{fields, log, dialogs, bus, kClock};
    ASSERT_TRUE(configurator.WriteConfig());
    // From here a new search would meet the second Nimbo first, so only a verification that goes
    // back to the written one can report Same.
    bus.swapped = true;
    EXPECT_EQ(configurator.VerifyWrite().outcome, VerifyOutcome::Same);
    // The choice itself is left as it was: the next operation searches as before and
    // reads the other Nimbo, which holds no configuration of this version.
    EXPECT_FALSE(configurator.ReadConfig().unpacked);
    EXPECT_NE(configurator.ReadImage(), configurator.WriteImage());
    // The image holds all the second Nimbo's bytes although unpacking refused them, which proves
    // which device was read.
    EXPECT_EQ(std::vector<std::uint8_t>(second.ConfigMemory().begin(), second.ConfigMemory().end()),
              std::vector<std::uint8_t>(configurator.ReadImage().Bytes().begin(), configurator.ReadImage().Bytes().end()));
}

TEST(Configurator, ConversionErrorEscapesToTheClickHandlerAndTouchesNoDevice) {
    Window w;
    w.fields.SetText(FieldId::Ipaddr2, "x");
    // The handler catches the exception, shows its text as an error dialog and returns false.
    EXPECT_FALSE(RunClickHandler(w.dialogs, [&] { w.configurator.WriteConfig(); }));
    ASSERT_EQ(w.dialogs.shown.size(), 1u);
    EXPECT_EQ(w.dialogs.shown[0].kind, "error");
    EXPECT_EQ(w.dialogs.shown[0].text, "'x' is not a valid integer value.");
    // No line at all, so the conversion failed before a device was searched for.
    EXPECT_TRUE(w.log.lines.empty());
}

// The field a message was about is handed out once, whichever step stopped at it.
TEST(Configurator, TellsWhichFieldTheLastMessageWasAbout) {
    const auto dir = std::filesystem::temp_directory_path() / "nimbo-configurator-failed-field";
    std::filesystem::create_directories(dir);
    Window w;
    w.fields.SetText(FieldId::Beacon3_txrate_aprsis, "2");  // range error
    EXPECT_FALSE(w.configurator.WriteConfig());
    EXPECT_EQ(w.configurator.TakeFailedField(), FieldId::Beacon3_txrate_aprsis);
    // Taking the field also clears it, so one message cannot be reported twice.
    EXPECT_EQ(w.configurator.TakeFailedField(), std::nullopt);

    w.fields.SetText(FieldId::Beacon3_txrate_aprsis, "5");
    w.fields.SetText(FieldId::telnet_port, "");  // no number
    // An empty number throws where the value out of range above returned false; the field is
    // remembered on both ways out.
    EXPECT_THROW(w.configurator.WriteConfig(), ConversionError);
    EXPECT_EQ(w.configurator.TakeFailedField(), FieldId::telnet_port);

    w.dialogs.QueueFile((dir / "x.cfg").string());
    // Saving converts the same settings as writing does, so it stops at the same field.
    EXPECT_THROW(w.configurator.SaveToFile(), ConversionError);
    EXPECT_EQ(w.configurator.TakeFailedField(), FieldId::telnet_port);

    // An operation that stops for another reason names no field.
    w.fields.SetText(FieldId::telnet_port, "23");
    w.backend.SetPresent(false);
    EXPECT_FALSE(w.configurator.WriteConfig());
    // The field had been taken already, and a missing device sets no new one.
    EXPECT_EQ(w.configurator.TakeFailedField(), std::nullopt);
    std::filesystem::remove_all(dir);
}

TEST(Configurator, SaveThenReadFromFileRoundTrips) {
    const auto dir = std::filesystem::temp_directory_path() / "nimbo-configurator-test";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "round.cfg").string();

    Window a;
    a.fields.SetText(FieldId::Latitude, "9959.99S");
    // Unticked so that it differs from a value a fresh window might show, and so that the clock
    // fields are open for editing after the load.
    a.fields.SetChecked(FieldId::Uploadpctime, false);
    a.dialogs.QueueFile(path);
    ASSERT_TRUE(a.configurator.SaveToFile());

    Window b;
    b.dialogs.QueueFile(path);
    ASSERT_TRUE(b.configurator.ReadFromFile());
    EXPECT_EQ(b.fields.Text(FieldId::Latitude), "9959.99S");
    EXPECT_FALSE(b.fields.Checked(FieldId::Uploadpctime));
    // Loading has to carry over more than the tick: with it off, the year field must be enabled as
    // well.
    EXPECT_TRUE(b.fields.Enabled(FieldId::Rtcyear));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace nimbo
