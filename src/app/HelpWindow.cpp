/*
 * Builds a dialog of fixed size and place from a constant table, one label per row from top to
 * bottom.
 */
#include "app/HelpWindow.h"

#include <QLabel>
#include <QVBoxLayout>

namespace nimbo {

namespace {

struct HelpLine {
    const char* name;
    const char* text;
    int gapBefore;  // in lines
};

constexpr HelpLine kLines[] = {
    {"Label1", "<date> - inserts current time in format: DDHHMM. ", 0},
    {"Label2", "<lat> - inserts latitude defined on  \"Radio\" Tab.", 0},
    {"Label3", "<long> - inserts longitude defined on  \"Radio\" Tab.", 0},
    {"Label4", "Example:", 1},
    {"Label5", "@<date>z<lat>/<long>-Nimbo Test.", 0},
};

}  // namespace

HelpWindow::HelpWindow(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Beacon special strings"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(0);
    for (const HelpLine& line : kLines) {
        auto* label = new QLabel(this);
        label->setObjectName(QLatin1String(line.name));
        // The texts hold "<date>" and the like, which must show as written.
        label->setTextFormat(Qt::PlainText);
        label->setText(QLatin1String(line.text));
        // One and a half label heights per line of gap: a height of 16 pixels gives 24. Dividing
        // last keeps the half from being cut off early.
        if (line.gapBefore > 0) layout->addSpacing(line.gapBefore * label->sizeHint().height() * 3 / 2);
        layout->addWidget(label);
    }
    // The size is a minimum: a larger font makes the size hint win, so no text is cut off in a
    // window the user cannot resize.
    setFixedSize(sizeHint().expandedTo(QSize(251, 116)));
    move(kLeft, kTop);
}

}  // namespace nimbo
