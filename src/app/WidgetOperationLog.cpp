#include "app/WidgetOperationLog.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <algorithm>

#include "app/QtText.h"

namespace nimbo {

namespace {
// At most about 60 paints a second, and fewer where painting is slow: the time until the
// next paint is at least this many times what the last one took, so painting never takes
// more than a few percent of a transfer.
constexpr qint64 kPaintIntervalNs = 16'000'000;
constexpr qint64 kPaintShare = 25;
}

WidgetOperationLog::WidgetOperationLog(QPlainTextEdit& box, QProgressBar& bar)
    : box_(box), bar_(bar), nextPaintNs_(kPaintIntervalNs) {
    Show();
}

void WidgetOperationLog::AddLogLine(const UserText& line) {
    pending_.append(FromUserText(line));
    Changed();
}

void WidgetOperationLog::BeginProgress(int steps) {
    position_ = 0;
    min_ = 0;
    max_ = steps;
    Changed();
}

void WidgetOperationLog::StepProgress() {
    ++position_;
    Changed();
}

void WidgetOperationLog::ResetProgress() {
    position_ = 0;
    Changed();
}

void WidgetOperationLog::Changed() {
    if (!showPosted_) {
        // The first change since the event loop last ran: the window is up to date, so the
        // interval starts now, and the widgets catch up once the loop runs again.
        showPosted_ = true;
        QMetaObject::invokeMethod(&box_, [this] { Show(); }, Qt::QueuedConnection);
        sincePaint_.start();
        return;
    }
    if (sincePaint_.nsecsElapsed() < nextPaintNs_) return;
    QElapsedTimer paint;
    paint.start();
    Show();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    nextPaintNs_ = std::max(kPaintIntervalNs, kPaintShare * paint.nsecsElapsed());
    sincePaint_.start();
}

void WidgetOperationLog::Show() {
    showPosted_ = false;
    if (!pending_.isEmpty()) {
        box_.appendPlainText(pending_.join(QLatin1Char('\n')));
        pending_.clear();
        box_.verticalScrollBar()->setValue(box_.verticalScrollBar()->maximum());
    }
    // QProgressBar turns an empty range into a busy animation; an operation with no steps
    // (an empty firmware file) leaves an empty bar instead.
    bar_.setRange(min_, max_ > min_ ? max_ : min_ + 1);
    bar_.setValue(position_);
}

}  // namespace nimbo
