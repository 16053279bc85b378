// What the window refuses before a byte goes to the device: a telnet port past its two
// bytes that "Read from file" put into the field, and a configuration file or image chosen
// as firmware.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <fstream>
#include <vector>

#include "WindowFixture.h"
#include "configfile/ConfigFileExport.h"
#include "device/ReportLayout.h"
#include "image/Pack.h"

namespace nimbo::test {
namespace {

using enum FieldId;

class RefusedBeforeTheDeviceTest : public WindowTest {
protected:
    void SetUp() override {
        // Shown and active, so that the focus the window gives a field can be seen.
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    void Click(const char* button) { Find<QPushButton>(button)->click(); }
    QString Log() { return Find<QPlainTextEdit>("log")->toPlainText(); }
    std::string Path(const char* name) const { return folder.filePath(QLatin1String(name)).toStdString(); }

    // The device's memory, as a copy to compare with later.
    std::vector<std::uint8_t> Memory() const {
        return std::vector<std::uint8_t>(device.ConfigMemory().begin(), device.ConfigMemory().end());
    }

    QTemporaryDir folder;
};

// The window's field takes four digits when typed, but a file puts any text there: Write
// config says the range, shows the field and sends nothing.
TEST_F(RefusedBeforeTheDeviceTest, ATelnetPortPastItsRangeFromAFileIsRefusedAtItsField) {
    const std::vector<std::uint8_t> before = Memory();
    for (const char* port : {"99999", "65536", "-1"}) {
        SCOPED_TRACE(port);
        MemoryFieldSet written(clock);
        written.SetText(telnet_port, port);
        ExportConfigFile(written, Path("port.cfg"));
        dialogs.QueueFile(Path("port.cfg"));
        Click("readFromFile");
        ASSERT_EQ(form->Fields().Text(telnet_port), port);

        Find<QTabWidget>("pages")->setCurrentIndex(0);
        dialogs.shown.clear();
        Click("writeConfig");
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].kind, "information");
        EXPECT_EQ(dialogs.shown[0].text, "Telnet port range error (0 - 65535).");
        EXPECT_EQ(Find<QTabWidget>("pages")->currentWidget()->objectName(), "telnetAccessPage");
        EXPECT_EQ(QApplication::focusWidget(), form->Fields().Widget(telnet_port));
        EXPECT_TRUE(Log().isEmpty());
        EXPECT_EQ(backend.Opens(EmulatedHidBackend::kDevicePath), 0);
        EXPECT_EQ(Memory(), before);
    }
    // The end of the range is written as it reads.
    form->Fields().SetText(telnet_port, "65535");
    Click("writeConfig");
    EXPECT_TRUE(Log().endsWith("Eeprom write success")) << Log().toStdString();
    EXPECT_EQ(device.ConfigMemory()[978], 0xFF);
    EXPECT_EQ(device.ConfigMemory()[979], 0xFF);
}

// A configuration file or image sent as firmware would be written over the device's
// program: the box says what the file is, and no firmware page goes out.
TEST_F(RefusedBeforeTheDeviceTest, AConfigurationChosenAsFirmwareIsRefused) {
    ExportConfigFile(MemoryFieldSet(clock), Path("nimbo.cfg"));
    ConfigImage image;
    ScriptedDialogs quiet;
    ASSERT_TRUE(PackConfigImage(MemoryFieldSet(clock), image, quiet, clock));
    std::ofstream(Path("nimbo.bin"), std::ios::binary)
        .write(reinterpret_cast<const char*>(image.Bytes().data()), static_cast<std::streamsize>(image.Bytes().size()));
    const struct {
        const char* file;
        const char* said;
    } cases[] = {
        {"nimbo.cfg", "This is a Nimbo configuration file, not firmware."},
        {"nimbo.bin", "This is a Nimbo configuration image, not firmware."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        dialogs.shown.clear();
        dialogs.QueueFile(Path(c.file));
        Click("uploadFirmware");
        ASSERT_EQ(dialogs.shown.size(), 2u);
        EXPECT_EQ(dialogs.shown[0].kind, "open");
        EXPECT_EQ(dialogs.shown[1].kind, "messagebox");
        EXPECT_EQ(dialogs.shown[1].caption, "Not firmware");
        EXPECT_EQ(dialogs.shown[1].text, c.said);
        EXPECT_EQ(device.Requests(CMD_WRITE_FIRMWARE_PAGE), 0u);
        EXPECT_EQ(device.FirmwarePagesStored(), 0u);
        EXPECT_TRUE(device.FirmwareMemory().empty());
        // The device was searched before the file was asked for, as the button always does.
        EXPECT_EQ(Log().split(QLatin1Char('\n')).last(), "Nimbo found, vid: Vid_0483, pid: A049");
    }
}

}  // namespace
}  // namespace nimbo::test
