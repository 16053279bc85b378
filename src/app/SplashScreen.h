// SplashScreen: the picture shown while the program starts.
#pragma once
#include <QWidget>
#include <chrono>

namespace nimbo {

class SplashScreen final : public QWidget {
public:
    SplashScreen();

    // Shows the window and paints it before returning. A window manager maps the window
    // some time after show(); a paint before that is lost, so this waits (at most
    // `exposeLimit`) until the window is on the screen.
    void ShowAndPaint(std::chrono::milliseconds exposeLimit = std::chrono::milliseconds(1000));

    // The start-up wait: blocks for `wait` and takes no input, but the splash window still
    // repaints when the screen asks for it.
    void Hold(std::chrono::milliseconds wait);

    static constexpr int kSide = 254;
};

}  // namespace nimbo
