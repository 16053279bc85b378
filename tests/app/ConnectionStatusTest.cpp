// The window's status line follows the emulated bus as devices are plugged in and out, and
// the window while an operation runs: buttons disabled, the pointer busy, input dropped and
// a close refused; the Tab chain and its visible focus.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <set>

#include "WindowFixture.h"
#include "app/QtText.h"
#include "device/HidNodeAccess.h"
#include "session/ConnectionStatus.h"

namespace nimbo::test {
namespace {

constexpr const char* kOperationButtons[] = {"readConfig", "writeConfig", "uploadFirmware", "saveToFile", "readFromFile"};

// The window over an emulated device whose plugs and unplugs the watch hears of, as the
// window hears of a real one through the platform.
class ConnectionWindowTest : public ::testing::Test {
protected:
    void Open() {
        auto source = std::make_unique<InProcessChangeSource>();
        backend.SetOnPlug([s = source.get()] { s->Notify(); });
        watch = std::make_unique<DeviceWatch>(backend, std::move(source));
        form = std::make_unique<MainWindow>(clock, WindowDevice{backend, nullptr, std::nullopt, std::nullopt, watch.get()},
                                            &dialogs);
        form->show();
    }

    QString Status() const { return form->findChild<QLabel*>(QStringLiteral("connectionStatus"))->text(); }

    FixedClock clock{kStartTime, 1709802341};
    ScriptedDialogs dialogs;
    NimboDeviceLogic device;
    EmulatedHidBackend backend{device};
    std::unique_ptr<DeviceWatch> watch;
    std::unique_ptr<MainWindow> form;
};

TEST_F(ConnectionWindowTest, StatusLineFollowsAPlugAndAnUnplugWithoutAClick) {
    backend.SetSerialNumber("NIMBO-7");
    Open();
    const QString connected = QStringLiteral("Nimbo connected: emulated:nimbo, serial NIMBO-7");
    EXPECT_EQ(Status(), connected);
    auto* label = form->findChild<QLabel*>(QStringLiteral("connectionStatus"));
    EXPECT_EQ(label->accessibleName(), QStringLiteral("Connection"));

    backend.SetPresent(false);
    QTRY_COMPARE_WITH_TIMEOUT(Status(), QStringLiteral("No Nimbo connected."), 1000);
    backend.SetPresent(true);
    QTRY_COMPARE_WITH_TIMEOUT(Status(), connected, 1000);
}

TEST_F(ConnectionWindowTest, ANimboThisUserMayNotOpenIsSaidWithTheLogsHint) {
    backend.SetNoAccess(true);
    Open();
    EXPECT_EQ(Status(), FromLatin1("A Nimbo is connected but this user may not open it: " + std::string(NoAccessRemedy()) + "."));
    // The log's line after a click gives the same remedy.
    form->ReadConfigClicked();
    EXPECT_TRUE(form->findChild<QPlainTextEdit*>(QStringLiteral("log"))->toPlainText().contains(FromLatin1(NoAccessRemedy())));
}

// During an operation: the five buttons disabled, the pointer busy, a click and a key on a
// button dropped rather than kept for later, a close refused and said; afterwards all is
// back and a close ends the window.
TEST_F(ConnectionWindowTest, WhileAnOperationRunsTheWindowRefusesInputAndClose) {
    backend.SetReportTime(std::chrono::milliseconds(2));
    Open();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    auto* write = form->findChild<QPushButton*>(QStringLiteral("writeConfig"));
    bool looked = false;
    bool closed = true;
    QString during;
    QTimer::singleShot(30, form.get(), [&] {
        looked = true;
        for (const char* name : kOperationButtons) EXPECT_FALSE(form->findChild<QPushButton*>(QLatin1String(name))->isEnabled()) << name;
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
        QTest::mouseClick(write, Qt::LeftButton);
        QTest::keyClick(form.get(), Qt::Key_W, Qt::AltModifier);
        closed = form->close();
        during = Status();
    });
    form->ReadConfigClicked();
    QApplication::processEvents();
    ASSERT_TRUE(looked) << "the operation ended before the look";
    EXPECT_FALSE(closed);
    EXPECT_EQ(during, FromLatin1(kCloseRefusedText));
    EXPECT_TRUE(form->isVisible()) << "the close was not kept for later";
    EXPECT_EQ(device.ConfigPagesStored(), 0u) << "the click on Write config was not kept for later";
    EXPECT_FALSE(form->findChild<QPlainTextEdit*>(QStringLiteral("log"))->toPlainText().contains(QStringLiteral("Page written")));
    for (const char* name : kOperationButtons) EXPECT_TRUE(form->findChild<QPushButton*>(QLatin1String(name))->isEnabled()) << name;
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(Status(), QStringLiteral("Nimbo connected: emulated:nimbo"));
    EXPECT_TRUE(form->close());
}

// Every stop of the Tab chain is a control of its own (no scroll area, no unnamed tab
// widget), the log among them, and each looks otherwise with the focus than without.
TEST_F(ConnectionWindowTest, EveryTabStopIsNamedAndShowsItsFocus) {
    Open();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    EXPECT_TRUE(form->testAttribute(Qt::WA_KeyboardFocusChange)) << "focus is drawn from the start";
    std::vector<QWidget*> chain;
    std::set<QWidget*> seen;
    for (QWidget* w = QApplication::focusWidget(); w != nullptr && seen.insert(w).second; w = QApplication::focusWidget()) {
        chain.push_back(w);
        QTest::keyClick(w, Qt::Key_Tab);
    }
    ASSERT_GT(chain.size(), 10u);
    bool logInChain = false;
    for (QWidget* w : chain) {
        const QString name = QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
        EXPECT_EQ(qobject_cast<QAbstractScrollArea*>(w) != nullptr && qobject_cast<QPlainTextEdit*>(w) == nullptr, false)
            << name.toStdString() << " is a scroll area of its own";
        if (qobject_cast<QTabWidget*>(w) != nullptr || qobject_cast<QTabBar*>(w) != nullptr) {
            EXPECT_FALSE(w->accessibleName().isEmpty()) << name.toStdString();
        }
        logInChain = logInChain || w->objectName() == QStringLiteral("log");
        w->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        const QImage focused = w->grab().toImage();
        w->clearFocus();
        QApplication::processEvents();
        EXPECT_NE(focused, w->grab().toImage()) << name.toStdString() << " shows no focus";
    }
    EXPECT_TRUE(logInChain);
}

}  // namespace
}  // namespace nimbo::test
