// The Dialogs of the window: Qt message boxes and file dialogs.
#pragma once
#include <QString>
#include <QStringList>

#include "seams/Dialogs.h"

class QWidget;

namespace nimbo {

class QtDialogs final : public Dialogs {
public:
    // Boxes are modal over `parent` (none: over the whole application).
    explicit QtDialogs(QWidget* parent);

    void Information(std::string_view text) override;
    void Message(std::string_view text) override;
    void MessageBox(std::string_view text, std::string_view caption) override;
    void Error(std::string_view text) override;
    std::optional<std::string> OpenFile(const FileDialogOptions& options) override;
    std::optional<std::string> SaveFile(const FileDialogOptions& options) override;

private:
    QWidget* parent_;
};

// A filter "description|pattern|description|pattern..." as Qt name filters; a pattern list
// "*.a;*.b" becomes "*.a *.b", and a description that already shows its pattern keeps it.
QStringList QtNameFilters(std::string_view filter);

}  // namespace nimbo
