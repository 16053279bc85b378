// HelpWindow: the help window that explains the special strings of beacon messages.
#pragma once
#include <QDialog>

namespace nimbo {

class HelpWindow final : public QDialog {
public:
    explicit HelpWindow(QWidget* parent);

    // Where the window stands on the screen: its designed place, not centred.
    static constexpr int kLeft = 538;
    static constexpr int kTop = 301;
};

}  // namespace nimbo
