/*
 * Builds a frameless window of fixed size around one picture and keeps it painted while the caller
 * blocks. ShowAndPaint comes first and waits for the window to be exposed; Hold then lets time
 * pass. Both wait through one helper, which spins a local event loop with user input left out.
 */
#include "app/SplashScreen.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWindow>

namespace nimbo {

SplashScreen::SplashScreen()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("SplashScreen"));
    setWindowTitle(QStringLiteral("SplashScreen"));
    setFixedSize(kSide, kSide);
    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    image->setPixmap(QPixmap(QStringLiteral(":/nimbo/splash.jpg")));
    image->setGeometry(0, 0, kSide, kSide);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));
    }
}

namespace {

// Runs the events other than input (exposure, paints, the window manager's answers) until
// `done` or the deadline, looking every few milliseconds.
template <typename Done>
void RunNonInputEventsUntil(QDeadlineTimer deadline, Done done) {
    // Checked before the loop starts, so a zero wait or a condition that already holds does not
    // cost a timer tick.
    if (done() || deadline.hasExpired()) return;
    QEventLoop loop;
    QTimer look;
    look.setInterval(5);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired()) loop.quit();
    });
    look.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

void SplashScreen::ShowAndPaint(std::chrono::milliseconds exposeLimit) {
    show();
    RunNonInputEventsUntil(QDeadlineTimer(exposeLimit), [this] {
        // The handle is null until the native window has been created.
        const QWindow* window = windowHandle();
        return window != nullptr && window->isExposed();
    });
    repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void SplashScreen::Hold(std::chrono::milliseconds wait) {
    // The condition never holds, so the deadline ends the wait.
    RunNonInputEventsUntil(QDeadlineTimer(wait), [] { return false; });
}

}  // namespace nimbo
