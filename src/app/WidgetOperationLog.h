// The OperationLog of the main window: the log box and the progress bar.
#pragma once
#include <QElapsedTimer>
#include <QStringList>

#include "seams/OperationLog.h"

class QPlainTextEdit;
class QProgressBar;

namespace nimbo {

// A transfer logs a line and steps the bar for every page, faster than any screen shows
// them. The calls only note what changed; the widgets take it over in one go when the
// window paints, which a long operation lets it do about 60 times a second at most (user
// input waits meanwhile), and whenever the event loop runs again: after the click, or
// under a modal box the operation opens.
class WidgetOperationLog final : public OperationLog {
public:
    WidgetOperationLog(QPlainTextEdit& box, QProgressBar& bar);

    void AddLogLine(const UserText& line) override;
    void BeginProgress(int steps) override;
    void StepProgress() override;
    void ResetProgress() override;

    // Hands what changed to the widgets now.
    void Show();

    // The progress bar's range and position as the operations set them.
    int Minimum() const { return min_; }
    int Maximum() const { return max_; }
    int Position() const { return position_; }

private:
    void Changed();

    QPlainTextEdit& box_;
    QProgressBar& bar_;
    int min_ = 0;
    int max_ = 100;
    int position_ = 0;
    QStringList pending_;
    bool showPosted_ = false;
    QElapsedTimer sincePaint_;
    qint64 nextPaintNs_;
};

}  // namespace nimbo
