// A freshly opened main window at a fixed time, with scripted dialogs and the emulated
// device, and a helper to answer the modal windows that the real dialogs open.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/MainWindow.h"
#include "emulation/EmulatedHidBackend.h"
#include "support/ScriptedDialogs.h"

namespace nimbo::test {

// 2024-03-07 09:05:41 UTC.
inline constexpr UtcTime kStartTime{2024, 3, 7, 9, 5, 41};

class WindowTest : public ::testing::Test {
protected:
    FixedClock clock{kStartTime, 1709802341};
    ScriptedDialogs dialogs;
    NimboDeviceLogic device;
    EmulatedHidBackend backend{device};
    std::unique_ptr<MainWindow> form = std::make_unique<MainWindow>(clock, WindowDevice{backend}, &dialogs);

    template <typename W>
    W* Find(const char* name) const {
        auto* widget = form->findChild<W*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
};

// Runs `open`, which shows a modal window; once it is up, `answer` gets it and must close it.
inline void WithModal(const std::function<void()>& open, const std::function<void(QWidget&)>& answer) {
    bool answered = false;
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [&answered, &answer, poll] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            answered = true;
            answer(*modal);
            return;
        }
        QTimer::singleShot(1, [poll] { (*poll)(); });
    };
    QTimer::singleShot(0, [poll] { (*poll)(); });
    open();
    EXPECT_TRUE(answered) << "no modal window came up";
    *poll = [] {};
}

}  // namespace nimbo::test
