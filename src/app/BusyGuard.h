// Holds a window still while one of its click handlers runs.
#pragma once
#include <QObject>

class QWidget;

namespace nimbo {

// While it lives, mouse, wheel and key input aimed at `window` is dropped (dialogs that the
// handler opens take their input as usual), so the page loops can let the window paint
// without a second operation starting. Input that arrived meanwhile is dropped too when
// the guard ends, instead of being replayed afterwards.
class BusyGuard final : public QObject {
public:
    explicit BusyGuard(QWidget& window);
    ~BusyGuard() override;
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
};

// While it lives, the pointer is busy over every window of the program.
class BusyPointer {
public:
    BusyPointer();
    ~BusyPointer();
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};

// While it lives, the pointer is the usual one again (a box or dialog that asks the user
// during an operation); without a busy pointer it changes nothing.
class ArrowWhileAsking {
public:
    ArrowWhileAsking();
    ~ArrowWhileAsking();
    ArrowWhileAsking(const ArrowWhileAsking&) = delete;
    ArrowWhileAsking& operator=(const ArrowWhileAsking&) = delete;

private:
    bool set_ = false;
};

}  // namespace nimbo
