// The window's Write config and Upload firmware keep the device's configuration first,
// and ask before they write without a backup.
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "WindowFixture.h"
#include "app/QtDialogs.h"
#include "platform/Paths.h"
#include "session/Configurator.h"

namespace nimbo::test {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kBackupLine = "Backup of the device's configuration: ";

std::vector<std::uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class BackupTest : public WindowTest {
protected:
    QStringList LogLines() const {
        return Find<QPlainTextEdit>("log")->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    std::vector<std::uint8_t> Memory() const { return {device.ConfigMemory().begin(), device.ConfigMemory().end()}; }
};

// Each leaves a backup of what the device held, named on the line before the first page;
// written back, it gives the device its bytes again.
TEST_F(BackupTest, WriteConfigAndUploadFirmwareEachLeaveABackupThatRestoresTheDevice) {
    QTemporaryDir folder;
    const std::string firmware = folder.filePath("fw.bin").toStdString();
    std::ofstream(firmware, std::ios::binary) << std::string(70, '\x22');
    const std::function<void()> clicks[] = {[&] { form->WriteConfigClicked(); },
                                            [&] {
                                                dialogs.QueueFile(firmware);
                                                form->UploadFirmwareClicked();
                                            }};
    for (const std::function<void()>& click : clicks) {
        form->Fields().SetText(FieldId::Callsign, "SP9WIN");
        const std::vector<std::uint8_t> before = Memory();
        Find<QPlainTextEdit>("log")->clear();
        click();
        const QStringList lines = LogLines();
        ASSERT_GE(lines.size(), 3);
        ASSERT_TRUE(lines[1].startsWith(QString::fromLatin1(kBackupLine))) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Page written: 1/"))) << lines[2].toStdString();
        const std::string path = lines[1].mid(static_cast<int>(kBackupLine.size())).toStdString();
        // The window as the user sees it after the first of them, for a person to look at.
        if (&click == &clicks[0]) {
            QDir().mkpath(QStringLiteral(NIMBO_SCREENSHOT_DIR));
            form->resize(900, 600);
            Find<QPlainTextEdit>("log")->verticalScrollBar()->setValue(0);
            form->grab().save(QDir(QStringLiteral(NIMBO_SCREENSHOT_DIR)).filePath(QStringLiteral("backup-log.png")));
        }
        EXPECT_EQ(fs::path(path).parent_path(), fs::path(BackupsFolder()) / "no-serial");
        EXPECT_EQ(FileBytes(path), before);

        // Another Write config changed the device; the backup brings it back.
        form->Fields().SetText(FieldId::Callsign, "OTHER");
        form->WriteConfigClicked();
        MemoryFieldSet fields{clock};
        MemoryOperationLog log;
        ScriptedDialogs quiet;
        Configurator restorer{fields, log, quiet, backend, clock};
        ASSERT_TRUE(restorer.RestoreBackup(path)) << log.lines.back();
        EXPECT_EQ(Memory(), before);
    }
}

// A backup that cannot be read: the window asks, and No (the default) writes nothing.
TEST_F(BackupTest, ABackupThatCannotBeReadIsAskedAboutAndNoWritesNothing) {
    device.FailPage(CMD_READ_CONFIG_PAGE, 0, PageFault::WrongEcho);
    const std::vector<std::uint8_t> before = Memory();
    form->Fields().SetText(FieldId::Callsign, "SP9NO");
    form->WriteConfigClicked();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, "question");
    EXPECT_EQ(dialogs.shown[0].caption, kNoBackupCaption);
    EXPECT_EQ(LogLines().mid(1), (QStringList{"Backup: page read error: 1/64",
                                              "The device's reply answered another command (0xFD instead of 0xFC).",
                                              "The device's configuration could not be read.",
                                              QString::fromLatin1(kNotWrittenWithoutBackupLine)}));
    EXPECT_EQ(Memory(), before);
}

// The real question box: Yes and No, No the default, the reason beneath the text.
TEST(BackupQuestion, TheBoxDefaultsToNo) {
    QWidget parent;
    QtDialogs boxes(&parent);
    for (const bool pressYes : {false, true}) {
        bool answer = !pressYes;
        WithModal([&] { answer = boxes.Question(UserText(kNoBackupQuestion).Because("Why."), kNoBackupCaption); },
                  [&](QWidget& modal) {
                      auto* box = qobject_cast<QMessageBox*>(&modal);
                      ASSERT_NE(box, nullptr);
                      EXPECT_EQ(box->windowTitle(), QString::fromLatin1(kNoBackupCaption));
                      EXPECT_EQ(box->informativeText(), QStringLiteral("Why."));
                      EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
                      (pressYes ? box->button(QMessageBox::Yes) : box->defaultButton())->click();
                  });
        EXPECT_EQ(answer, pressYes);
    }
}

// The "Read from file" dialog offers the backups folder among its places.
TEST(BackupQuestion, TheReadFromFileDialogHasTheBackupsFolderAmongItsPlaces) {
    fs::create_directories(BackupsFolder());
    QWidget parent;
    QtDialogs boxes(&parent);
    QList<QUrl> places;
    WithModal([&] { boxes.OpenFile({{}, {}, {}, {}, "Read configuration from file", {BackupsFolder()}}); },
              [&](QWidget& modal) {
                  auto* dialog = qobject_cast<QFileDialog*>(&modal);
                  ASSERT_NE(dialog, nullptr);
                  places = dialog->sidebarUrls();
                  dialog->reject();
              });
    EXPECT_TRUE(places.contains(QUrl::fromLocalFile(QDir::cleanPath(QString::fromStdString(BackupsFolder())))))
        << places.size();
}

}  // namespace
}  // namespace nimbo::test
