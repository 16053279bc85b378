// The six buttons of the real window against the emulated device and scripted dialogs:
// what the log, the progress bar, the dialogs and the fields show afterwards.
#include <QComboBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <fstream>

#include <unistd.h>

#include "WindowFixture.h"
#include "app/QtText.h"
#include "device/DeviceLink.h"
#include "device/ReportLayout.h"
#include "image/Pack.h"
#include "seams/Bytes.h"
#include "platform/Paths.h"
#include "platform/SignalHold.h"

namespace nimbo::test {
namespace {

using enum FieldId;

// Buttons, log and progress bar are found as child widgets by object name, so a test also covers
// the link from a button to its handler. The checks read the outcome right after Click, which
// relies on the handler having finished by then.
class ButtonsTest : public WindowTest {
protected:
    void Click(const char* button) { Find<QPushButton>(button)->click(); }

    QStringList LogLines() {
        const QString text = Find<QPlainTextEdit>("log")->toPlainText();
        // Splitting an empty text would give a list with one empty string, and the tests that
        // expect no lines at all would fail.
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }

    // The log with the path of each backup line as PATH: its name is the time it was taken.
    QStringList LogWithBackupAsPath() {
        QStringList lines = LogLines();
        for (QString& line : lines) {
            // Dropping the last four characters takes PATH off, which leaves the fixed start of
            // the line to compare with.
            if (line.startsWith(backupLine.chopped(4))) line = backupLine;
        }
        return lines;
    }

    int BarValue() { return Find<QProgressBar>("progress")->value(); }

    // Both ends are included and counted from 1: from 1 to 9 of 64 gives nine lines, "1/64" to
    // "9/64" after the prefix.
    static QStringList Pages(const char* prefix, int from, int to, int total) {
        QStringList lines;
        for (int n = from; n <= to; ++n) lines << QStringLiteral("%1%2/%3").arg(QLatin1String(prefix)).arg(n).arg(total);
        return lines;
    }

    // Puts an image packed from `fields` into the device's memory.
    void StoreOnDevice(const FieldSet& fields) {
        // The image goes straight into the emulated memory, with no report sent and no log line
        // added. If packing fails, ASSERT_TRUE leaves only this helper, and the memory keeps what
        // it held.
        ConfigImage image;
        ScriptedDialogs quiet;
        ASSERT_TRUE(PackConfigImage(fields, image, quiet, clock));
        std::copy(image.Bytes().begin(), image.Bytes().end(), device.ConfigMemory().begin());
    }

    // A string_view need not end in a zero byte, so its length is passed along.
    const QString found = QString::fromLatin1(kNimboFoundLine.data(), static_cast<qsizetype>(kNimboFoundLine.size()));
    const QString backupLine = QStringLiteral("Backup of the device's configuration: PATH");
    QTemporaryDir folder;
};

TEST_F(ButtonsTest, ReadConfigFillsTheFieldsLogsEveryPageAndShowsTheFirmwareVersion) {
    MemoryFieldSet stored(clock);
    stored.SetText(Callsign, "SP9XYZ");
    stored.SetText(Ssid, "7");
    stored.SetText(Beacon3_msg, "Hello ~");
    stored.SetItemIndex(Weather_stationtype, 10);
    stored.SetChecked(Ntp_enable, false);
    StoreOnDevice(stored);
    form->Log().AddLogLine("earlier line");

    Click("readConfig");

    // The found line comes twice: once before the pages and again after the success line, ahead of
    // the firmware version that the dialog shows. The line added before the click must stay on
    // top, as a read does not clear the log.
    const QStringList expected = QStringList{"earlier line", found} + Pages("Page read: ", 1, 64, 64) +
                                 QStringList{"Eeprom read success.", found};
    EXPECT_EQ(LogLines(), expected);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, "message");
    EXPECT_EQ(dialogs.shown[0].text, "Firmware version: 1.09");
    EXPECT_EQ(BarValue(), 0);
    EXPECT_EQ(form->Fields().Text(Callsign), "SP9XYZ");
    EXPECT_EQ(form->Fields().Text(Ssid), "7");
    EXPECT_EQ(form->Fields().Text(Beacon3_msg), "Hello ~");
    EXPECT_EQ(form->Fields().Choice(Weather_stationtype)->currentText(), "Davis Vantage Pro2 Plus");
    // Unticking Ntp_enable ran the click reaction; Uploadpctime still keeps the clock disabled.
    EXPECT_FALSE(form->Fields().Checked(Ntp_enable));
    EXPECT_FALSE(form->Fields().Enabled(Rtcyear));
}

TEST_F(ButtonsTest, AReadThatFailsAtPageTenLeavesTheBarAtNine) {
    // Pages are counted from 0 here and from 1 in the log, so index 9 is reported as "10/64",
    // after nine pages that went through.
    device.FailPage(CMD_READ_CONFIG_PAGE, 9, PageFault::WrongEcho);
    Click("readConfig");
    const QStringList lines = LogLines();
    const QStringList failed{"Page read error: 10/64", "The device's reply answered another command (0xFD instead of 0xFC)."};
    // Twelve lines are compared: the found line, nine pages read and the two lines of the failure.
    EXPECT_EQ(lines.mid(0, 12), QStringList{found} + Pages("Page read: ", 1, 9, 64) + failed);
    // The device is looked for again even after the failed read, so the log still ends with the
    // found line.
    EXPECT_EQ(lines.last(), found);
    EXPECT_EQ(BarValue(), 9);
    EXPECT_EQ(form->Log().Position(), 9);
    // Nine good pages are not enough to fill in any part of the window: the callsign keeps its
    // starting value.
    EXPECT_EQ(form->Fields().Text(Callsign), "NOCALL");
}

TEST_F(ButtonsTest, WriteConfigSendsTheWindowToTheDevice) {
    form->Fields().SetText(Callsign, "sp9abc");
    form->Fields().SetChecked(Uploadpctime, false);
    form->Fields().SetText(Rtcyear, "2031");
    Click("writeConfig");
    EXPECT_EQ(LogWithBackupAsPath(),
              (QStringList{found, backupLine} + Pages("Page written: ", 1, 64, 64) + QStringList{"Eeprom write success"}));
    EXPECT_EQ(BarValue(), 0);
    EXPECT_TRUE(dialogs.shown.empty());
    const auto memory = device.ConfigMemory();
    // Typed in small letters and stored in capitals; the six characters take bytes 14 to 19.
    EXPECT_EQ(std::string(memory.begin() + 14, memory.begin() + 20), "SP9ABC");
    EXPECT_EQ(GetU32(memory, 292), 2031u);  // the clock as typed, since Uploadpctime is clear
}

TEST_F(ButtonsTest, WriteConfigStopsAtABadFieldWithoutTouchingTheDevice) {
    // The first value above the range of 0 to 15.
    form->Fields().SetText(Ssid, "16");
    Click("writeConfig");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, "information");
    EXPECT_EQ(dialogs.shown[0].text, "Callsign - SSID range error (0 - 15).");
    EXPECT_TRUE(LogLines().isEmpty());
    // No open at all, and no found line in the log: the fields are checked before the device is
    // touched.
    EXPECT_EQ(backend.Opens(EmulatedHidBackend::kDevicePath), 0);
}

// A text that is no number escapes the handler: the error box, and the window goes on.
TEST_F(ButtonsTest, AConversionErrorShowsTheErrorBoxAndTheWindowGoesOn) {
    form->Fields().SetText(Ssid, "7 ");
    Click("writeConfig");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, "error");
    EXPECT_EQ(dialogs.shown[0].caption, "Nimbo Configurator");
    EXPECT_EQ(dialogs.shown[0].text, "'7 ' is not a valid integer value.");
    EXPECT_TRUE(LogLines().isEmpty());

    form->Fields().SetText(Ssid, "7");
    // The same window must now carry a whole write through, so the error may not leave anything
    // behind that blocks the next operation.
    Click("writeConfig");
    EXPECT_EQ(LogLines().last(), "Eeprom write success");
    EXPECT_TRUE(form->close());
}

TEST_F(ButtonsTest, NoDeviceLogsNotFoundAndShowsNothing) {
    backend.SetPresent(false);
    Click("readConfig");
    Click("uploadFirmware");
    EXPECT_EQ(LogLines(), QStringList({"Nimbo not found.", "Nimbo not found."}));
    // Upload firmware gives up before it asks for a file, so the open dialog is not among those
    // shown.
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(form->Fields().Text(Callsign), "NOCALL");
}

TEST_F(ButtonsTest, UploadFirmwareSendsTheChosenFilePageByPage) {
    const std::string path = folder.filePath("firmware.bin").toStdString();
    // A page carries 32 bytes of firmware, so 33 bytes take two pages, the second holding a single
    // byte of the file.
    std::ofstream(path, std::ios::binary) << std::string(33, '\x5a');
    dialogs.QueueFile(path);
    Click("uploadFirmware");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, "open");
    EXPECT_EQ(dialogs.shown[0].options.initialDir, FirmwareFolder());
    EXPECT_TRUE(dialogs.shown[0].options.filter.empty());
    EXPECT_TRUE(dialogs.shown[0].options.fileName.empty());
    EXPECT_EQ(dialogs.shown[0].options.dialog, "uploadFirmware");
    EXPECT_EQ(dialogs.shown[0].options.title, "Choose firmware file");
    EXPECT_EQ(LogWithBackupAsPath(),
              QStringList({found, backupLine, "Page written: 1/2", "Page written: 2/2", "Firmware upgrade success"}));
    EXPECT_EQ(device.FirmwarePagesStored(), 2u);
    EXPECT_EQ(BarValue(), 0);

    const std::string tooLong = folder.filePath("big.bin").toStdString();
    // 54273 bytes are 1696 pages of 32 and one byte more, which is refused.
    std::ofstream(tooLong, std::ios::binary) << std::string(54273, '\0');
    dialogs.QueueFile(tooLong);
    Click("uploadFirmware");
    // The list still holds the dialogs of the first upload and the new open dialog, so the refusal
    // is looked for at its end.
    EXPECT_EQ(dialogs.shown.back().kind, "messagebox");
    EXPECT_EQ(dialogs.shown.back().text, "Firmware file error.");
    EXPECT_EQ(dialogs.shown.back().caption, "File to long.");
}

// The emulated device, with the user asking the program to end (Ctrl+C, a terminate, a
// hang-up) just after the fifth report of a transfer went out.
class InterruptedBackend final : public HidBackend {
public:
    // Only a reference is kept, so the wrapped backend must outlive this one.
    explicit InterruptedBackend(HidBackend& device) : device_(device) {}
    std::vector<HidInterface> Enumerate() override { return device_.Enumerate(); }
    std::unique_ptr<HidHandle> Open(const std::string& path, HidAccess access) override {
        auto handle = device_.Open(path, access);
        if (!handle) return nullptr;
        // Each handle gets a reference to the one counter, so the count runs on when the program
        // closes a handle and opens another.
        return std::make_unique<Handle>(std::move(handle), writes_);
    }

private:
    class Handle final : public HidHandle {
    public:
        Handle(std::unique_ptr<HidHandle> inner, int& writes) : inner_(std::move(inner)), writes_(writes) {}
        int Write(const HidReport& report) override {
            const int written = inner_->Write(report);
            // Every report written counts, the requests that read pages for the backup included.
            // The test for equality raises the signals once only. By default each of the three
            // would end the test process, so getting past this point already shows that they are
            // held.
            if (++writes_ == 5) {
                ::kill(::getpid(), SIGINT);
                ::kill(::getpid(), SIGTERM);
                ::kill(::getpid(), SIGHUP);
            }
            // The report had gone out before the signals were raised, and its result is passed on
            // unchanged, so the transfer sees no error.
            return written;
        }
        int Read(HidReport& report, std::chrono::milliseconds timeout) override { return inner_->Read(report, timeout); }

    private:
        std::unique_ptr<HidHandle> inner_;
        int& writes_;
    };

    HidBackend& device_;
    int writes_ = 0;
};

// A request to end the program during Write config or Upload firmware waits for the
// transfer: the window says so once, the transfer completes, and the window closes.
TEST_F(ButtonsTest, ARequestToEndWaitsForTheTransferThenClosesTheWindow) {
    const std::string path = folder.filePath("firmware.bin").toStdString();
    // A hundred pages, so the fifth report comes long before the upload is over.
    std::ofstream(path, std::ios::binary) << std::string(100 * 32, '\x5a');
    const QString interrupted = FromLatin1(kInterruptedLine);
    struct Case {
        const char* button;
        QStringList lines;
    };
    const Case cases[] = {
        {"writeConfig",
         QStringList{found, backupLine} + Pages("Page written: ", 1, 64, 64) + QStringList{"Eeprom write success"}},
        {"uploadFirmware",
         QStringList{found, backupLine} + Pages("Page written: ", 1, 100, 100) + QStringList{"Firmware upgrade success"}},
    };
    backend.SetReportTime(std::chrono::milliseconds(1));
    for (const Case& c : cases) {
        // A new wrapper for each case starts its count at 0, so each operation gets its own
        // interruption.
        InterruptedBackend interrupting(backend);
        form = std::make_unique<MainWindow>(clock, WindowDevice{interrupting}, &dialogs);
        form->show();
        dialogs.QueueFile(path);
        Click(c.button);
        QStringList lines = LogWithBackupAsPath();
        // removeAll gives the number of lines it took out, so three signals must have led to one
        // line. With it gone, the rest is compared without depending on where in the transfer it
        // appeared.
        EXPECT_EQ(lines.removeAll(interrupted), 1) << c.button;
        EXPECT_EQ(lines, c.lines) << c.button;
        EXPECT_FALSE(form->isVisible()) << c.button;
        // The window was given interrupting, which ends with this pass of the loop, so the window
        // has to go first.
        form.reset();
    }
    // All 100 pages arrived although the request to end came early in the operation.
    EXPECT_EQ(device.FirmwarePagesStored(), 100u);
}

// Save to file and Read from file; a file that clears Uploadpctime enables the clock
// fields without any click.
TEST_F(ButtonsTest, SaveAndReadBackAFile) {
    const std::string path = folder.filePath("station.cfg").toStdString();
    form->Fields().SetText(Callsign, "SP9ABCDEFG");
    form->Fields().SetItemIndex(WU_sendmethod, 1);
    form->Fields().SetChecked(Uploadpctime, false);
    dialogs.QueueFile(path);
    Click("saveToFile");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, "save");
    EXPECT_EQ(dialogs.shown[0].options.initialDir, ConfigFolder());
    EXPECT_EQ(dialogs.shown[0].options.filter, "Nimbo config files (*.cfg)|*.cfg");
    EXPECT_EQ(dialogs.shown[0].options.fileName, "nimbo.cfg");

    auto fresh = std::make_unique<MainWindow>(clock, WindowDevice{backend}, &dialogs);
    // The swap puts a new window into form, while the old one lives on in fresh until the test
    // ends. The values checked below can then come only from the file.
    form.swap(fresh);
    // The new window starts with the clock fields disabled, so finding them enabled later is the
    // work of the file.
    EXPECT_FALSE(form->Fields().Enabled(Rtcday));
    dialogs.QueueFile(path);
    Click("readFromFile");
    EXPECT_EQ(dialogs.shown.back().kind, "open");
    EXPECT_EQ(dialogs.shown.back().options.filter, "Nimbo config files (*.cfg)|*.cfg");
    EXPECT_EQ(form->Fields().Text(Callsign), "SP9ABCDEFG");
    EXPECT_EQ(form->Fields().ItemIndex(WU_sendmethod), 1);
    EXPECT_FALSE(form->Fields().Checked(Uploadpctime));
    for (FieldId id : kClockFields) EXPECT_TRUE(form->Fields().Enabled(id));
    // This is the second window's log, so it shows that reading a file adds no line; it says
    // nothing about the save.
    EXPECT_TRUE(LogLines().isEmpty());
}

TEST_F(ButtonsTest, AnExportThatCannotConvertShowsTheErrorBox) {
    form->Fields().SetText(Aprsis1_port, "");
    dialogs.QueueFile(folder.filePath("x.cfg").toStdString());
    Click("saveToFile");
    // The save dialog comes first and the error second: the fields are converted only after a file
    // has been chosen.
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[1].kind, "error");
    EXPECT_EQ(dialogs.shown[1].text, "'' is not a valid integer value.");
}

}  // namespace
}  // namespace nimbo::test
