// The window started with --serial S: the one Nimbo with that serial number serves, and
// the log says why none does when no Nimbo or several have it.
#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>

#include "WindowFixture.h"
#include "app/Startup.h"
#include "device/DeviceLink.h"

namespace nimbo::test {
namespace {

// A file that can't be opened gives an empty array, just as an empty file does, so a content check
// on it fails by comparison.
QByteArray Bytes(const std::string& file) {
    QFile stored(QString::fromStdString(file));
    return stored.open(QIODevice::ReadOnly) ? stored.readAll() : QByteArray();
}

TEST(SerialNumber, TheWindowTakesSerialAsNimboCliDoes) {
    auto parsed = ParseCommandLine({"x", "--emulator", "a.bin", "--emulator-serial", "0042", "--serial", "0042"});
    ASSERT_TRUE(std::holds_alternative<StartupOptions>(parsed));
    // The serial number is compared as text, so the leading zeros of 0042 have to survive parsing.
    EXPECT_EQ(std::get<StartupOptions>(parsed).device.serialNumber, "0042");
    // An empty serial number, a second --serial, and --serial together with --device each give the
    // parser's error text instead of options.
    for (const QStringList& bad : {QStringList{"x", "--serial", ""}, QStringList{"x", "--serial", "1", "--serial", "2"},
                                   QStringList{"x", "--serial", "1", "--device", "/dev/hidraw3"}}) {
        EXPECT_TRUE(std::holds_alternative<std::string>(ParseCommandLine(bad))) << bad.join(' ').toStdString();
    }
}

// Three emulated Nimbos, two of them with one serial number: only the third can be chosen
// by its serial number, and nothing is written to any of them otherwise.
TEST(SerialNumber, TheWindowWritesToTheNimboWithThatSerialNumberOnly) {
    QTemporaryDir folder;
    const std::string files[] = {folder.filePath("one.bin").toStdString(), folder.filePath("two.bin").toStdString(),
                                 folder.filePath("three.bin").toStdString()};
    const std::string serials[] = {"NB-1", "NB-1", "0042 B"};
    // Each call runs the whole program again on the same three files, so what one call writes is
    // still there for the next. It returns the window's log split into lines.
    const auto writeCallsign = [&](const std::string& serial, const char* callsign) {
        ScriptedDialogs dialogs;
        StartupOptions options;
        for (std::size_t i = 0; i < 3; ++i) options.device.emulators.push_back({files[i], {}, serials[i]});
        options.device.serialNumber = serial;
        options.splashWait = std::chrono::milliseconds(0);
        options.dialogs = &dialogs;
        QString log;
        options.beforeEventLoop = [&](auto& form) {
            form.Fields().SetText(FieldId::Callsign, callsign);
            form.WriteConfigClicked();
            // The log is copied while the window exists. The generic parameter makes the type of
            // form dependent, hence the template keyword.
            log = form.template findChild<QPlainTextEdit*>(QStringLiteral("log"))->toPlainText();
            // The close is queued because the event loop has not started yet; it runs once the
            // loop does and ends the program.
            QTimer::singleShot(0, &form, &QWidget::close);
        };
        // The exit status is 0 and no box appears even when no Nimbo is chosen; only the log tells
        // the difference.
        EXPECT_EQ(RunConfigurator(*static_cast<QApplication*>(QCoreApplication::instance()), options), 0);
        EXPECT_TRUE(dialogs.shown.empty());
        return log.split(QLatin1Char('\n'));
    };

    QStringList log = writeCallsign("0042 B", "SP3TRE");
    EXPECT_EQ(log.first().toStdString(), kNimboFoundLine);
    EXPECT_EQ(log.last(), "Eeprom write success");
    // The callsign starts at byte 14, so its six characters fill bytes 14 to 19.
    EXPECT_EQ(Bytes(files[2]).mid(14, 6), "SP3TRE");

    // Taken after the successful write, so the third file's copy already holds SP3TRE.
    const QByteArray before[] = {Bytes(files[0]), Bytes(files[1]), Bytes(files[2])};
    // Comparing the whole log also shows that no write line follows the refusal.
    EXPECT_EQ(writeCallsign("NB-1", "SP1ONE"),
              (QStringList{"Nimbo not found.", "Several Nimbos have the serial number NB-1 (emulated:nimbo, "
                                               "emulated:nimbo-2); choose one with --device PATH."}));
    EXPECT_EQ(writeCallsign("NB-9", "SP9NON"),
              (QStringList{"Nimbo not found.", "No Nimbo with the serial number NB-9 is connected."}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Bytes(files[i]), before[i]) << files[i];
}

}  // namespace
}  // namespace nimbo::test
