#include "app/QtDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSettings>
#include <QUrl>

#include <string_view>
#include <utility>

#include "app/BusyGuard.h"
#include "app/QtText.h"

namespace nimbo {

namespace {

void ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const UserText& text) {
    QMessageBox box(icon, caption, FromUserText(text), QMessageBox::Ok, parent);
    // Messages quote field texts such as "<date>", which must not be taken for markup.
    box.setTextFormat(Qt::PlainText);
    // Why a file could not be read or written: in view at once, beneath the text.
    if (!text.reason.empty()) box.setInformativeText(FromLatin1(text.reason));
    // A short text would make the box narrower than its caption: hold it wide enough.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        grid->addItem(new QSpacerItem(MessageBoxMinimumWidth(caption), 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    const ArrowWhileAsking arrow;
    box.exec();
}

QString RememberedFolderKey(const FileDialogOptions& options) {
    return QStringLiteral("FileDialogs/") + FromLatin1(options.dialog);
}

// The names under which earlier versions remembered the folders of the same dialogs, so
// that an update keeps the folder the user last went to.
QString EarlierFolderKey(const FileDialogOptions& options) {
    static const std::pair<std::string_view, const char*> earlier[] = {
        {"readFromFile", "OpenDialog1"}, {"saveToFile", "SaveDialog1"}, {"uploadFirmware", "OpenDialog2"}};
    for (const auto& [now, before] : earlier) {
        if (options.dialog == now) return QStringLiteral("FileDialogs/") + QLatin1String(before);
    }
    return {};
}

std::optional<std::string> ChooseFile(QWidget* parent, const FileDialogOptions& options, QFileDialog::AcceptMode mode) {
    const QString defaultTitle = mode == QFileDialog::AcceptOpen ? QStringLiteral("Open") : QStringLiteral("Save As");
    QFileDialog dialog(parent, options.title.empty() ? defaultTitle : FromLatin1(options.title));
    dialog.setAcceptMode(mode);
    // A typed name need not exist (the operations report a missing file themselves), and
    // saving over an existing file asks nothing.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setDirectory(StartFolder(options));
    const QStringList filters = QtNameFilters(options.filter);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    if (!options.fileName.empty()) dialog.selectFile(FromPath(options.fileName));
    const ArrowWhileAsking arrow;
    // The places beside the file list (of Qt's own dialog; a native one keeps its own).
    QList<QUrl> places = dialog.sidebarUrls();
    for (const std::string& place : options.places) {
        const QString folder = FromPath(place);
        const QUrl url = QUrl::fromLocalFile(QDir::cleanPath(folder));
        if (QFileInfo(folder).isDir() && !places.contains(url)) places << url;
    }
    if (places != dialog.sidebarUrls()) dialog.setSidebarUrls(places);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    const QString chosen = dialog.selectedFiles().constFirst();
    if (!options.dialog.empty()) {
        DialogSettings().setValue(RememberedFolderKey(options), QFileInfo(chosen).absolutePath());
    }
    return ToPath(chosen);
}

}  // namespace

int MessageBoxMinimumWidth(const QString& caption) {
    // Title bars show the caption in the title font (bold in most window managers) beside
    // the window's icon and its buttons.
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(caption) + 8 * metrics.height();
}

QSettings DialogSettings() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Nimbo"), FromLatin1(kApplicationTitle));
}

QString StartFolder(const FileDialogOptions& options) {
    const QString given = FromPath(options.initialDir);
    if (!given.isEmpty() && QFileInfo(given).isDir()) return given;
    if (!options.dialog.empty()) {
        const QSettings settings = DialogSettings();
        for (const QString& key : {RememberedFolderKey(options), EarlierFolderKey(options)}) {
            if (key.isEmpty()) continue;
            const QString remembered = settings.value(key).toString();
            if (!remembered.isEmpty() && QFileInfo(remembered).isDir()) return remembered;
        }
    }
    return QDir::homePath();
}

QtDialogs::QtDialogs(QWidget* parent) : parent_(parent) {}

void QtDialogs::Information(const UserText& text) {
    ShowBox(parent_, QMessageBox::Information, QStringLiteral("Information"), text);
}

void QtDialogs::Message(const UserText& text) {
    ShowBox(parent_, QMessageBox::NoIcon, FromLatin1(kApplicationTitle), text);
}

void QtDialogs::MessageBox(const UserText& text, std::string_view caption) {
    ShowBox(parent_, QMessageBox::Information, FromLatin1(caption), text);
}

void QtDialogs::Error(const UserText& text) {
    ShowBox(parent_, QMessageBox::Critical, FromLatin1(kApplicationTitle), ErrorBoxMessage(text));
}

std::optional<std::string> QtDialogs::OpenFile(const FileDialogOptions& options) {
    return ChooseFile(parent_, options, QFileDialog::AcceptOpen);
}

std::optional<std::string> QtDialogs::SaveFile(const FileDialogOptions& options) {
    return ChooseFile(parent_, options, QFileDialog::AcceptSave);
}

bool QtDialogs::Question(const UserText& text, std::string_view caption) {
    QMessageBox box(QMessageBox::Question, FromLatin1(caption), FromUserText(text), QMessageBox::Yes | QMessageBox::No,
                    parent_);
    box.setTextFormat(Qt::PlainText);
    if (!text.reason.empty()) box.setInformativeText(FromLatin1(text.reason));
    // A key pressed without reading the box must not write to the device.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    const ArrowWhileAsking arrow;
    return box.exec() == QMessageBox::Yes;
}

QStringList QtNameFilters(std::string_view filter) {
    QStringList filters;
    const QStringList parts = FromLatin1(filter).split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        const QString patterns = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
        const QString shown = QLatin1Char('(') + patterns + QLatin1Char(')');
        filters << (description.contains(shown) ? description : description + QLatin1Char(' ') + shown);
    }
    return filters;
}

}  // namespace nimbo
