// The Dialogs of the window: Qt message boxes and file dialogs.
#pragma once
#include <QSettings>
#include <QString>
#include <QStringList>

#include "seams/Dialogs.h"

class QWidget;

namespace nimbo {

class QtDialogs final : public Dialogs {
public:
    // Boxes are modal over `parent` (none: over the whole application).
    explicit QtDialogs(QWidget* parent);

    void Information(const UserText& text) override;
    void Message(const UserText& text) override;
    void MessageBox(const UserText& text, std::string_view caption) override;
    void Error(const UserText& text) override;
    std::optional<std::string> OpenFile(const FileDialogOptions& options) override;
    std::optional<std::string> SaveFile(const FileDialogOptions& options) override;
    bool Question(const UserText& text, std::string_view caption) override;

private:
    QWidget* parent_;
};

// The least width of a message box with `caption`: the caption in a bold title font with room
// for the title bar's icon and buttons.
int MessageBoxMinimumWidth(const QString& caption);

// The settings the file dialogs remember their folders in (per user, an INI file).
QSettings DialogSettings();

// Where a file dialog starts: its own folder when that exists, else the folder last chosen in
// the same dialog when it is still there, else the home folder.
QString StartFolder(const FileDialogOptions& options);

// A filter "description|pattern|description|pattern..." as Qt name filters; a pattern list
// "*.a;*.b" becomes "*.a *.b", and a description that already shows its pattern keeps it.
QStringList QtNameFilters(std::string_view filter);

}  // namespace nimbo
