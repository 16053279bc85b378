/*
 * Blocks user input to one window through an event filter on the whole application, and switches
 * the pointer through Qt's stack of override cursors. Each class undoes in its destructor what its
 * constructor did, so the pointer objects must be destroyed in reverse order of their creation.
 */
#include "app/BusyGuard.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

namespace nimbo {

namespace {

bool IsUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::InputMethod:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        default:
            return false;
    }
}

}  // namespace

BusyGuard::BusyGuard(QWidget& window) : window_(window) { QCoreApplication::instance()->installEventFilter(this); }

BusyGuard::~BusyGuard() {
    // Pending events are run while the filter is still installed, so that queued input is dropped;
    // removing the filter first would let it through.
    QCoreApplication::processEvents();
    QCoreApplication::instance()->removeEventFilter(this);
}

bool BusyGuard::eventFilter(QObject* watched, QEvent* event) {
    // The widget check also makes the cast below valid.
    if (!IsUserInput(event->type()) || !watched->isWidgetType()) return false;
    return static_cast<QWidget*>(watched)->window() == &window_;
}

// An override: the fields' own pointers (the text beam) would show through a window's.
BusyPointer::BusyPointer() { QGuiApplication::setOverrideCursor(Qt::BusyCursor); }

BusyPointer::~BusyPointer() { QGuiApplication::restoreOverrideCursor(); }

// Remembers whether a cursor was pushed, so that the destructor pops only its own.
ArrowWhileAsking::ArrowWhileAsking() : set_(QGuiApplication::overrideCursor() != nullptr) {
    if (set_) QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
}

ArrowWhileAsking::~ArrowWhileAsking() {
    if (set_) QGuiApplication::restoreOverrideCursor();
}

}  // namespace nimbo
