#include "app/WidgetOperationLog.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>

#include "app/QtText.h"

namespace nimbo {

namespace {
constexpr qint64 kPaintIntervalMs = 16;
}

WidgetOperationLog::WidgetOperationLog(QPlainTextEdit& memo, QProgressBar& bar) : memo_(memo), bar_(bar) {
    ShowProgress();
}

void WidgetOperationLog::AddLogLine(std::string_view line) {
    memo_.appendPlainText(FromMessage(line));
    memo_.verticalScrollBar()->setValue(memo_.verticalScrollBar()->maximum());
    LetWindowPaint();
}

void WidgetOperationLog::BeginProgress(int steps) {
    position_ = 0;
    min_ = 0;
    max_ = steps;
    ShowProgress();
    LetWindowPaint();
}

void WidgetOperationLog::StepProgress() {
    ++position_;
    ShowProgress();
    LetWindowPaint();
}

void WidgetOperationLog::ResetProgress() {
    position_ = 0;
    ShowProgress();
    LetWindowPaint();
}

void WidgetOperationLog::ShowProgress() {
    // QProgressBar turns an empty range into a busy animation; an operation with no steps
    // (an empty firmware file) leaves an empty bar instead.
    bar_.setRange(min_, max_ > min_ ? max_ : min_ + 1);
    bar_.setValue(position_);
}

void WidgetOperationLog::LetWindowPaint() {
    if (sincePaint_.isValid() && sincePaint_.elapsed() < kPaintIntervalMs) return;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    sincePaint_.start();
}

}  // namespace nimbo
