// The window's real boxes and file dialogs, answered by a timer.
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <functional>

#include "WindowFixture.h"
#include "app/QtDialogs.h"

namespace nimbo::test {
namespace {

struct BoxSeen {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::TextFormat format = Qt::AutoText;
    int buttons = 0;
};

BoxSeen Show(const std::function<void()>& open) {
    BoxSeen seen;
    WithModal(open, [&](QWidget& modal) {
        auto* box = qobject_cast<QMessageBox*>(&modal);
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
        EXPECT_EQ(seen.format, Qt::PlainText);
        EXPECT_EQ(seen.buttons, 1);
    }
}

struct FileDialogSeen {
    QString directory;
    QStringList filters;
    QString typed;
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    bool confirmsOverwrite = true;
};

std::optional<std::string> Choose(const std::function<std::optional<std::string>()>& open, FileDialogSeen& seen,
                                  const QString& answer) {
    std::optional<std::string> chosen;
    WithModal([&] { chosen = open(); },
              [&](QWidget& modal) {
                  auto* dialog = qobject_cast<QFileDialog*>(&modal);
                  ASSERT_NE(dialog, nullptr);
                  seen.directory = dialog->directory().absolutePath();
                  seen.filters = dialog->nameFilters();
                  seen.mode = dialog->acceptMode();
                  seen.confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
                  auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                  seen.typed = name != nullptr ? name->text() : QString();
                  if (answer.isEmpty()) {
                      dialog->reject();
                  } else {
                      dialog->selectFile(answer);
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
    const FileDialogOptions save{dir, std::string(kConfigFileFilter), "nimbo.cfg"};
    auto chosen = Choose([&] { return boxes.SaveFile(save); }, seen, folder.filePath("station"));
    EXPECT_EQ(seen.directory.toStdString() + "/", dir);
    EXPECT_EQ(seen.filters, QStringList{"Nimbo config files (*.cfg)"});
    EXPECT_EQ(seen.typed, "nimbo.cfg");
    EXPECT_EQ(seen.mode, QFileDialog::AcceptSave);
    EXPECT_FALSE(seen.confirmsOverwrite);
    // No extension is added to a typed name.
    EXPECT_EQ(chosen, dir + "station");

    // Opening: a name that does not exist is handed back; the operation reports it.
    const FileDialogOptions open{dir, {}, {}};
    chosen = Choose([&] { return boxes.OpenFile(open); }, seen, folder.filePath("missing.bin"));
    EXPECT_EQ(seen.mode, QFileDialog::AcceptOpen);
    EXPECT_EQ(seen.filters, QStringList{"All Files (*)"});
    EXPECT_TRUE(seen.typed.isEmpty());
    EXPECT_EQ(chosen, dir + "missing.bin");

    chosen = Choose([&] { return boxes.OpenFile(open); }, seen, {});
    EXPECT_EQ(chosen, std::nullopt);
}

TEST(QtDialogs, FiltersBecomeQtNameFilters) {
    EXPECT_EQ(QtNameFilters("Nimbo config files (*.cfg)|*.cfg"), QStringList{"Nimbo config files (*.cfg)"});
    EXPECT_EQ(QtNameFilters("Firmware|*.bin;*.hex|All|*"), QStringList({"Firmware (*.bin *.hex)", "All (*)"}));
    EXPECT_TRUE(QtNameFilters("").isEmpty());
}

}  // namespace
}  // namespace nimbo::test
