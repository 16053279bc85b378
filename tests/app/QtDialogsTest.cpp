// The window's real boxes and file dialogs, answered by a timer.
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <functional>

#include "WindowFixture.h"
#include "app/QtDialogs.h"

namespace nimbo::test {
namespace {

// Opens the real message boxes and file dialogs of QtDialogs and checks what a user would see.
// Each call blocks while its dialog is up, so Show and Choose hand WithModal a callback that
// copies the dialog's properties into a plain struct and then closes it. The tests compare that
// struct, and for file dialogs the returned path, once the call is over. DialogFolders sends the
// home folder and the settings to temporary places and uses Choose to follow which folder a dialog
// starts in.
struct BoxSeen {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::TextFormat format = Qt::AutoText;
    int buttons = 0;
};

// The box is read while it is still open, since the call in `open` returns only after accept() and
// the box need not exist after that.
BoxSeen Show(const std::function<void()>& open) {
    BoxSeen seen;
    WithModal(open, [&](QWidget& modal) {
        auto* box = qobject_cast<QMessageBox*>(&modal);
        // ASSERT_NE returns from its function without a value, so it can stand in this void
        // callback but not in Show itself, which returns a BoxSeen.
        ASSERT_NE(box, nullptr);
        seen = {box->windowTitle(), box->text(), box->icon(), box->textFormat(),
                static_cast<int>(box->buttons().size())};
        box->accept();
    });
    return seen;
}

TEST(QtDialogs, EachBoxHasItsCaptionIconAndText) {
    QWidget parent;
    QtDialogs boxes(&parent);
    struct Case {
        std::function<void()> open;
        BoxSeen expected;
    };
    // The cases cover the full stop that Error adds: it is appended to a text without one, while
    // \"Stopped.\" stays as it is. The byte \\xe9 has to show as the ISO-8859-1 letter, and
    // \"<date>\" has to appear literally.
    const Case cases[] = {
        {[&] { boxes.Information("Callsign - too short (ex. NOCALL-4)."); },
         {"Information", "Callsign - too short (ex. NOCALL-4).", QMessageBox::Information}},
        {[&] { boxes.Message("Firmware version: 1.09"); },
         {"Nimbo Configurator", "Firmware version: 1.09", QMessageBox::NoIcon}},
        {[&] { boxes.MessageBox("Firmware file error.", "File to long."); },
         {"File to long.", "Firmware file error.", QMessageBox::Information}},
        {[&] { boxes.Error("'<date>' is not a valid integer value"); },
         {"Nimbo Configurator", "'<date>' is not a valid integer value.", QMessageBox::Critical}},
        {[&] { boxes.Error("Stopped."); }, {"Nimbo Configurator", "Stopped.", QMessageBox::Critical}},
        {[&] { boxes.Information("Uncompatible configuration version:\nDevice: v1.08\nConfigurator: v1.09"); },
         {"Information", "Uncompatible configuration version:\nDevice: v1.08\nConfigurator: v1.09",
          QMessageBox::Information}},
        {[&] { boxes.Error("'\xe9t\xe9' is not a valid integer value"); },
         {"Nimbo Configurator", QString::fromUtf8("'\u00e9t\u00e9' is not a valid integer value."),
          QMessageBox::Critical}},
    };
    for (const Case& c : cases) {
        const BoxSeen seen = Show(c.open);
        EXPECT_EQ(seen.title, c.expected.title);
        EXPECT_EQ(seen.text, c.expected.text);
        EXPECT_EQ(seen.icon, c.expected.icon);
        // Format and button count are the same for each box, so they are checked here and the
        // cases leave them out. Plain text is what keeps \"<date>\" from being taken for markup.
        EXPECT_EQ(seen.format, Qt::PlainText);
        EXPECT_EQ(seen.buttons, 1);
    }
}

// A box with a short text is still wide enough for its caption in the title bar.
TEST(QtDialogs, BoxesAreWideEnoughForTheirCaption) {
    QWidget parent;
    QtDialogs boxes(&parent);
    struct Case {
        std::function<void()> open;
        QString caption;
    };
    const Case cases[] = {
        {[&] { boxes.Message("Firmware version: 1.09"); }, "Nimbo Configurator"},
        {[&] { boxes.Information("Done."); }, "Information"},
        {[&] { boxes.MessageBox("Firmware file error.", "File to long."); }, "File to long."},
        {[&] { boxes.Error(""); }, "Nimbo Configurator"},
    };
    for (const Case& c : cases) {
        int width = 0;
        WithModal(c.open, [&](QWidget& modal) {
            width = modal.width();
            // The cast relies on each case opening a QMessageBox, which is a QDialog. The width is
            // read first, while the box is still shown at its final size.
            static_cast<QDialog&>(modal).accept();
        });
        QFont bold = QFontDatabase::systemFont(QFontDatabase::TitleFont);
        bold.setBold(true);
        const QFontMetrics metrics(bold);
        // The minimum leaves room for six title font heights beside the caption: a caption 130
        // pixels wide in a font 15 high needs at least 130 + 6 * 15 = 220. The next check is that
        // the box really shown keeps to that minimum.
        EXPECT_GE(MessageBoxMinimumWidth(c.caption), metrics.horizontalAdvance(c.caption) + 6 * metrics.height());
        EXPECT_GE(width, MessageBoxMinimumWidth(c.caption)) << c.caption.toStdString();
    }
}

// confirmsOverwrite starts as true, the opposite of what the test expects, so a dialog that was
// never read cannot pass that check.
struct FileDialogSeen {
    QString title;
    QString directory;
    QStringList filters;
    QString typed;
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    bool confirmsOverwrite = true;
};

// Returns what `open` returned, after answering its dialog with the path in `answer`; an empty
// `answer` cancels. The fields of `seen` are all overwritten, so one struct can serve several
// calls.
std::optional<std::string> Choose(const std::function<std::optional<std::string>()>& open, FileDialogSeen& seen,
                                  const QString& answer) {
    std::optional<std::string> chosen;
    WithModal([&] { chosen = open(); },
              [&](QWidget& modal) {
                  auto* dialog = qobject_cast<QFileDialog*>(&modal);
                  ASSERT_NE(dialog, nullptr);
                  seen.title = dialog->windowTitle();
                  seen.directory = dialog->directory().absolutePath();
                  seen.filters = dialog->nameFilters();
                  seen.mode = dialog->acceptMode();
                  seen.confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
                  // This is the object name of the name field in Qt's own file dialog. The text
                  // must be read before selectFile() below, which replaces it.
                  auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                  seen.typed = name != nullptr ? name->text() : QString();
                  if (answer.isEmpty()) {
                      dialog->reject();
                  } else {
                      // An absolute path also moves the dialog to that path's folder, which is why
                      // the starting directory is noted earlier.
                      dialog->selectFile(answer);
                      // QFileDialog declares accept() as protected, so the call goes through the
                      // public one of QDialog; being virtual, it still runs the file dialog's
                      // version.
                      static_cast<QDialog*>(dialog)->accept();
                  }
              });
    return chosen;
}

TEST(QtDialogs, FileDialogsStartInTheirFolderWithFilterAndPresetName) {
    QTemporaryDir folder;
    const std::string dir = QDir(folder.path()).absolutePath().toStdString() + "/";
    QWidget parent;
    QtDialogs boxes(&parent);

    FileDialogSeen seen;
    // The fields in order are the starting folder, the filter, the preset name, the name the
    // folder is remembered under, and the title. With the last left empty the dialog falls back to
    // \"Save As\".
    const FileDialogOptions save{dir, std::string(kConfigFileFilter), "nimbo.cfg", {}, {}};
    auto chosen = Choose([&] { return boxes.SaveFile(save); }, seen, folder.filePath("station"));
    EXPECT_EQ(seen.directory.toStdString() + "/", dir);
    EXPECT_EQ(seen.filters, QStringList{"Nimbo config files (*.cfg)"});
    EXPECT_EQ(seen.typed, "nimbo.cfg");
    EXPECT_EQ(seen.mode, QFileDialog::AcceptSave);
    EXPECT_EQ(seen.title, "Save As");
    EXPECT_FALSE(seen.confirmsOverwrite);
    // No extension is added to a typed name.
    EXPECT_EQ(chosen, dir + "station");

    // Opening: a name that does not exist is handed back; the operation reports it.
    const FileDialogOptions open{dir, {}, {}, {}, {}};
    chosen = Choose([&] { return boxes.OpenFile(open); }, seen, folder.filePath("missing.bin"));
    EXPECT_EQ(seen.mode, QFileDialog::AcceptOpen);
    EXPECT_EQ(seen.title, "Open");
    // An empty filter does not leave the list empty: the dialog offers all files.
    EXPECT_EQ(seen.filters, QStringList{"All Files (*)"});
    EXPECT_TRUE(seen.typed.isEmpty());
    EXPECT_EQ(chosen, dir + "missing.bin");

    // The empty answer cancels the dialog, which comes back as no path rather than an empty one.
    chosen = Choose([&] { return boxes.OpenFile(open); }, seen, {});
    EXPECT_EQ(chosen, std::nullopt);
}

TEST(QtDialogs, OpenDialogsCarryTheirOwnTitles) {
    QTemporaryDir folder;
    QWidget parent;
    QtDialogs boxes(&parent);
    const std::string dir = QDir(folder.path()).absolutePath().toStdString() + "/";
    for (const std::string_view title : {kReadConfigDialogTitle, kFirmwareDialogTitle}) {
        FileDialogSeen seen;
        const FileDialogOptions open{dir, {}, {}, "readFromFile", std::string(title)};
        Choose([&] { return boxes.OpenFile(open); }, seen, {});
        EXPECT_EQ(seen.title.toStdString(), title);
    }
}

// The folders a dialog starts in, with the settings and the home folder in a temporary place.
class DialogFolders : public ::testing::Test {
protected:
    // Both redirections must be in place before a dialog opens, or the tests would read and change
    // the user's own remembered folders. The path set for QSettings holds for the whole process,
    // so each test sets it again to its own folder.
    void SetUp() override {
        ASSERT_TRUE(settingsRoot.isValid() && home.isValid() && chosen.isValid());
        oldHome = qgetenv("HOME");
        qputenv("HOME", home.path().toLocal8Bit());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsRoot.path());
    }
    void TearDown() override { qputenv("HOME", oldHome); }

    // Opens `dialog` with `initialDir`, notes where it started and answers with `answer`.
    QString StartedIn(const char* dialog, const std::string& initialDir, const QString& answer = {}) {
        QWidget parent;
        // A new QtDialogs for each call, so a folder remembered from one call to the next can only
        // have come through the settings.
        QtDialogs boxes(&parent);
        FileDialogSeen seen;
        const FileDialogOptions options{initialDir, {}, {}, dialog, {}};
        if (std::string_view(dialog).starts_with("Save")) {
            Choose([&] { return boxes.SaveFile(options); }, seen, answer);
        } else {
            Choose([&] { return boxes.OpenFile(options); }, seen, answer);
        }
        return seen.directory;
    }

    static QString Abs(const QTemporaryDir& dir) { return QDir(dir.path()).absolutePath(); }

    // One folder for each place a dialog may start in, apart from settingsRoot, which holds the
    // settings file. As they all differ, the directory seen tells which rule chose it.
    QTemporaryDir settingsRoot, home, chosen, beside;
    QByteArray oldHome;
};

TEST_F(DialogFolders, TheirOwnFolderWhenItExistsElseTheLastUsedElseHome) {
    // The config folder is never created, so this path stands for a starting folder that does not
    // exist and makes the dialog fall back.
    const std::string missing = Abs(beside).toStdString() + "/config/";
    const std::string existing = Abs(beside).toStdString() + "/";
    for (const char* dialog : {"readFromFile", "saveToFile", "uploadFirmware"}) {
        SCOPED_TRACE(dialog);
        EXPECT_EQ(StartedIn(dialog, missing), Abs(home));  // first time: home
        // The dialogs in this loop are cancelled, so nothing is remembered yet and each name
        // starts from the same state.
        EXPECT_EQ(StartedIn(dialog, existing), Abs(beside));
    }
    // A file chosen by the first open dialog: only that dialog starts there from now on, and a
    // cancelled dialog forgets nothing.
    StartedIn("readFromFile", missing, QDir(chosen.path()).filePath("station.cfg"));
    StartedIn("readFromFile", missing);
    EXPECT_EQ(StartedIn("readFromFile", missing), Abs(chosen));
    EXPECT_EQ(StartedIn("uploadFirmware", missing), Abs(home));
    EXPECT_EQ(StartedIn("saveToFile", missing), Abs(home));
    // A folder beside the program that exists still wins over the remembered one.
    EXPECT_EQ(StartedIn("readFromFile", existing), Abs(beside));

    // Saved in a file under the settings folder, so a later start finds it.
    const QString file = settingsRoot.path() + "/Nimbo/Nimbo Configurator.ini";
    // The key is the dialog's name under FileDialogs, and the value is the folder alone: choosing
    // station.cfg in `chosen` stores `chosen`.
    EXPECT_EQ(QSettings(file, QSettings::IniFormat).value("FileDialogs/readFromFile").toString(), Abs(chosen));

    // A remembered folder that is gone: home again.
    ASSERT_TRUE(QDir(chosen.path()).mkdir("gone"));
    // Only the folder has to exist; x.cfg is never created, yet its folder is remembered.
    StartedIn("saveToFile", missing, QDir(chosen.path()).filePath("gone/x.cfg"));
    EXPECT_EQ(StartedIn("saveToFile", missing), Abs(chosen) + "/gone");
    ASSERT_TRUE(QDir(chosen.path()).rmdir("gone"));
    // With the remembered folder deleted, the start goes to home and not to the parent folder,
    // which still exists.
    EXPECT_EQ(StartedIn("saveToFile", missing), Abs(home));
}

TEST_F(DialogFolders, FoldersRememberedByEarlierVersionsAreKept) {
    const std::string missing = Abs(beside).toStdString() + "/config/";
    const QString file = settingsRoot.path() + "/Nimbo/Nimbo Configurator.ini";
    {
        // The scope matters: QSettings writes its values at the latest when it is destroyed, so
        // they are in the file before the first dialog looks for them.
        QSettings earlier(file, QSettings::IniFormat);
        // The older keys map by dialog: OpenDialog1 serves readFromFile and OpenDialog2 serves
        // uploadFirmware. No older key is written for saveToFile, so that one starts at home.
        earlier.setValue("FileDialogs/OpenDialog1", Abs(chosen));
        earlier.setValue("FileDialogs/OpenDialog2", Abs(beside));
    }
    EXPECT_EQ(StartedIn("readFromFile", missing), Abs(chosen));
    EXPECT_EQ(StartedIn("uploadFirmware", missing), Abs(beside));
    EXPECT_EQ(StartedIn("saveToFile", missing), Abs(home));
    // A folder chosen now wins over the one remembered before.
    StartedIn("readFromFile", missing, QDir(home.path()).filePath("station.cfg"));
    EXPECT_EQ(StartedIn("readFromFile", missing), Abs(home));
}

TEST(QtDialogs, FiltersBecomeQtNameFilters) {
    // The input alternates descriptions and patterns, split at each bar. A description that
    // already ends in its pattern is not given it twice, while \"Firmware|*.bin;*.hex\" gets its
    // patterns appended in brackets, with the semicolon turned into a space.
    EXPECT_EQ(QtNameFilters("Nimbo config files (*.cfg)|*.cfg"), QStringList{"Nimbo config files (*.cfg)"});
    EXPECT_EQ(QtNameFilters("Firmware|*.bin;*.hex|All|*"), QStringList({"Firmware (*.bin *.hex)", "All (*)"}));
    EXPECT_TRUE(QtNameFilters("").isEmpty());
}

}  // namespace
}  // namespace nimbo::test
