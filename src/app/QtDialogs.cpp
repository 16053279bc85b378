#include "app/QtDialogs.h"

#include <QFile>
#include <QFileDialog>
#include <QMessageBox>

#include "app/QtText.h"

namespace nimbo {

namespace {

void ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption, std::string_view text) {
    QMessageBox box(icon, caption, FromMessage(text), QMessageBox::Ok, parent);
    // Messages quote field texts such as "<date>", which must not be taken for markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

std::optional<std::string> ChooseFile(QWidget* parent, const FileDialogOptions& options, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(parent, mode == QFileDialog::AcceptOpen ? QStringLiteral("Open") : QStringLiteral("Save As"));
    dialog.setAcceptMode(mode);
    // A typed name need not exist (the operations report a missing file themselves), and
    // saving over an existing file asks nothing.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setDirectory(QFile::decodeName(options.initialDir.c_str()));
    const QStringList filters = QtNameFilters(options.filter);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    if (!options.fileName.empty()) dialog.selectFile(QFile::decodeName(options.fileName.c_str()));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return ToPath(dialog.selectedFiles().constFirst());
}

}  // namespace

QtDialogs::QtDialogs(QWidget* parent) : parent_(parent) {}

void QtDialogs::Information(std::string_view text) {
    ShowBox(parent_, QMessageBox::Information, QStringLiteral("Information"), text);
}

void QtDialogs::Message(std::string_view text) {
    ShowBox(parent_, QMessageBox::NoIcon, FromLatin1(kApplicationTitle), text);
}

void QtDialogs::MessageBox(std::string_view text, std::string_view caption) {
    ShowBox(parent_, QMessageBox::Information, FromMessage(caption), text);
}

void QtDialogs::Error(std::string_view text) {
    ShowBox(parent_, QMessageBox::Critical, FromLatin1(kApplicationTitle), ErrorBoxText(text));
}

std::optional<std::string> QtDialogs::OpenFile(const FileDialogOptions& options) {
    return ChooseFile(parent_, options, QFileDialog::AcceptOpen);
}

std::optional<std::string> QtDialogs::SaveFile(const FileDialogOptions& options) {
    return ChooseFile(parent_, options, QFileDialog::AcceptSave);
}

QStringList QtNameFilters(std::string_view filter) {
    QStringList filters;
    const QStringList parts = FromMessage(filter).split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        const QString patterns = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
        const QString shown = QLatin1Char('(') + patterns + QLatin1Char(')');
        filters << (description.contains(shown) ? description : description + QLatin1Char(' ') + shown);
    }
    return filters;
}

}  // namespace nimbo
