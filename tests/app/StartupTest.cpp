// The program's start: splash window, main window, event loop, and the command line.
#include <QApplication>
#include <QLabel>
#include <QTimer>

#include "WindowFixture.h"
#include "app/HelpWindow.h"
#include "app/SplashScreen.h"
#include "app/Startup.h"

namespace nimbo::test {
namespace {

QApplication& App() { return *static_cast<QApplication*>(QCoreApplication::instance()); }

TEST(Startup, ShowsTheMainWindowAndEndsWithZeroWhenItCloses) {
    ScriptedDialogs dialogs;
    StartupOptions options;
    options.splashWait = std::chrono::milliseconds(0);
    options.dialogs = &dialogs;
    bool ran = false;
    options.beforeEventLoop = [&](TForm1& form) {
        ran = true;
        EXPECT_EQ(QApplication::applicationName(), "Nimbo Configurator");
        EXPECT_TRUE(form.isVisible());
        EXPECT_FALSE(form.HelpWindow().isVisible());
        for (QWidget* top : QApplication::topLevelWidgets()) {
            EXPECT_NE(top->objectName(), "SplashScreen") << "the splash window outlived the wait";
        }
        QTimer::singleShot(0, &form, &QWidget::close);
    };
    EXPECT_EQ(RunConfigurator(App(), options), 0);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST(Startup, SplashWindowIsTheFramelessPictureOnTop) {
    TSplashScreen splash;
    EXPECT_EQ(splash.size(), QSize(254, 254));
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(splash.windowFlags() & Qt::WindowStaysOnTopHint);
    auto* image = splash.findChild<QLabel*>(QStringLiteral("Image1"));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixmap().size(), QSize(254, 254));
    EXPECT_EQ(image->geometry(), QRect(0, 0, 254, 254));
}

TEST(Startup, CommandLine) {
    auto parsed = ParseCommandLine({"nimbo-configurator"});
    ASSERT_TRUE(std::holds_alternative<StartupOptions>(parsed));
    EXPECT_FALSE(std::get<StartupOptions>(parsed).emulatorFile);
    EXPECT_EQ(std::get<StartupOptions>(parsed).splashWait, std::chrono::milliseconds(3000));

    parsed = ParseCommandLine({"nimbo-configurator", "--emulator", "/tmp/dev.bin"});
    ASSERT_TRUE(std::holds_alternative<StartupOptions>(parsed));
    EXPECT_EQ(std::get<StartupOptions>(parsed).emulatorFile, "/tmp/dev.bin");

    for (const QStringList& bad : {QStringList{"x", "--emulator"}, QStringList{"x", "--fast"}, QStringList{"x", "file"}}) {
        EXPECT_TRUE(std::holds_alternative<std::string>(ParseCommandLine(bad))) << bad.join(' ').toStdString();
    }
}

}  // namespace
}  // namespace nimbo::test
