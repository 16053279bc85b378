// TSplashScreen: the picture shown while the program starts.
#pragma once
#include <QWidget>

namespace nimbo {

class TSplashScreen final : public QWidget {
public:
    TSplashScreen();

    static constexpr int kSide = 254;
};

}  // namespace nimbo
