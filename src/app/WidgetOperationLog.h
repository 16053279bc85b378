// The OperationLog of the main window: the log box Memo1 and the progress bar ProgressBar1.
#pragma once
#include <QElapsedTimer>

#include "seams/OperationLog.h"

class QPlainTextEdit;
class QProgressBar;

namespace nimbo {

// Every call lets the window paint, at most about 60 times a second, so a transfer shows
// its pages as they go without being slowed by painting. User input waits meanwhile.
class WidgetOperationLog final : public OperationLog {
public:
    WidgetOperationLog(QPlainTextEdit& memo, QProgressBar& bar);

    void AddLogLine(std::string_view line) override;
    void BeginProgress(int steps) override;
    void StepProgress() override;
    void ResetProgress() override;

    // The progress bar's range and position as the operations set them.
    int Minimum() const { return min_; }
    int Maximum() const { return max_; }
    int Position() const { return position_; }

private:
    void ShowProgress();
    void LetWindowPaint();

    QPlainTextEdit& memo_;
    QProgressBar& bar_;
    int min_ = 0;
    int max_ = 100;
    int position_ = 0;
    QElapsedTimer sincePaint_;
};

}  // namespace nimbo
