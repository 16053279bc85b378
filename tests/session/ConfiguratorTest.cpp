#include <gtest/gtest.h>

#include <filesystem>

#include "device/EmulatedHidBackend.h"
#include "device/NimboDeviceLogic.h"
#include "image/ConfigImage.h"
#include "seams/ConversionError.h"
#include "session/Configurator.h"
#include "support/ScriptedDialogs.h"

namespace nimbo {
namespace {

const FixedClock kClock({2026, 12, 16, 1, 2, 3}, 1'797'382'923);

// One window's worth of collaborators around one emulated device.
struct Window {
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
    b.device = a.device;
    ASSERT_TRUE(b.configurator.ReadConfig());
    EXPECT_EQ(b.fields.Text(FieldId::Callsign), "SP9ABC");
    EXPECT_EQ(b.fields.Text(FieldId::Beacon5_msg), "hello");
    EXPECT_EQ(b.fields.ItemIndex(FieldId::WU_sendmethod), 1);
    EXPECT_EQ(b.configurator.ReadImage(), a.configurator.WriteImage());
    ASSERT_FALSE(b.dialogs.shown.empty());
    EXPECT_EQ(b.dialogs.shown.back().text, "Firmware version: 1.09");
    EXPECT_EQ(b.backend.OpenHandles(), 0);
}

TEST(Configurator, ConversionErrorEscapesToTheClickHandlerAndTouchesNoDevice) {
    Window w;
    w.fields.SetText(FieldId::Ipaddr2, "x");
    EXPECT_FALSE(RunClickHandler(w.dialogs, [&] { w.configurator.WriteConfig(); }));
    ASSERT_EQ(w.dialogs.shown.size(), 1u);
    EXPECT_EQ(w.dialogs.shown[0].kind, "error");
    EXPECT_EQ(w.dialogs.shown[0].text, "'x' is not a valid integer value.");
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
    EXPECT_EQ(w.configurator.TakeFailedField(), std::nullopt);

    w.fields.SetText(FieldId::Beacon3_txrate_aprsis, "5");
    w.fields.SetText(FieldId::telnet_port, "");  // no number
    EXPECT_THROW(w.configurator.WriteConfig(), ConversionError);
    EXPECT_EQ(w.configurator.TakeFailedField(), FieldId::telnet_port);

    w.dialogs.QueueFile((dir / "x.cfg").string());
    EXPECT_THROW(w.configurator.SaveToFile(), ConversionError);
    EXPECT_EQ(w.configurator.TakeFailedField(), FieldId::telnet_port);

    // An operation that stops for another reason names no field.
    w.fields.SetText(FieldId::telnet_port, "23");
    w.backend.SetPresent(false);
    EXPECT_FALSE(w.configurator.WriteConfig());
    EXPECT_EQ(w.configurator.TakeFailedField(), std::nullopt);
    std::filesystem::remove_all(dir);
}

TEST(Configurator, SaveThenReadFromFileRoundTrips) {
    const auto dir = std::filesystem::temp_directory_path() / "nimbo-configurator-test";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "round.cfg").string();

    Window a;
    a.fields.SetText(FieldId::Latitude, "9959.99S");
    a.fields.SetChecked(FieldId::Uploadpctime, false);
    a.dialogs.QueueFile(path);
    ASSERT_TRUE(a.configurator.SaveToFile());

    Window b;
    b.dialogs.QueueFile(path);
    ASSERT_TRUE(b.configurator.ReadFromFile());
    EXPECT_EQ(b.fields.Text(FieldId::Latitude), "9959.99S");
    EXPECT_FALSE(b.fields.Checked(FieldId::Uploadpctime));
    EXPECT_TRUE(b.fields.Enabled(FieldId::Rtcyear));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace nimbo
