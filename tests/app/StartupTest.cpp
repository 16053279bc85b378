// The program's start: splash window, main window, event loop, and the command line.
#include <QApplication>
#include <QElapsedTimer>
#include <QWindow>
#include <QLabel>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "WindowFixture.h"
#include "app/HelpWindow.h"
#include "app/SplashScreen.h"
#include "app/Startup.h"

namespace nimbo::test {
namespace {

QApplication& App() { return *static_cast<QApplication*>(QCoreApplication::instance()); }

TEST(Startup, ShowsTheMainWindowAndEndsWithZeroWhenItCloses) {
    QTemporaryDir folder;
    ScriptedDialogs dialogs;
    StartupOptions options;
    options.emulatorFile = folder.filePath("device.bin").toStdString();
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

// The window runs against the emulated device kept in a file, which the command-line tool
// reads too: what Write config sent is in the file afterwards.
TEST(Startup, TheEmulatorKeepsItsMemoryInItsFile) {
    QTemporaryDir folder;
    const std::string file = folder.filePath("device.bin").toStdString();
    ScriptedDialogs dialogs;
    StartupOptions options;
    options.emulatorFile = file;
    options.splashWait = std::chrono::milliseconds(0);
    options.dialogs = &dialogs;
    options.beforeEventLoop = [&](TForm1& form) {
        form.Fields().SetText(FieldId::Callsign, "SP9NEW");
        form.Button5Click();
        QTimer::singleShot(0, &form, &QWidget::close);
    };
    EXPECT_EQ(RunConfigurator(App(), options), 0);
    EXPECT_TRUE(dialogs.shown.empty());

    QFile stored(QString::fromStdString(file));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const QByteArray memory = stored.readAll();
    ASSERT_EQ(memory.size(), 2048);
    EXPECT_EQ(memory.mid(14, 6), "SP9NEW");
}

// An error that escapes start-up shows in the error box, and the program ends with 0.
TEST(Startup, AnEmulatorFileThatCannotServeEndsTheProgramWithTheErrorBox) {
    QTemporaryDir folder;
    ScriptedDialogs dialogs;
    StartupOptions options;
    options.emulatorFile = folder.path().toStdString();
    options.splashWait = std::chrono::milliseconds(0);
    options.dialogs = &dialogs;
    bool shown = false;
    options.beforeEventLoop = [&](TForm1&) { shown = true; };
    EXPECT_EQ(RunConfigurator(App(), options), 0);
    EXPECT_FALSE(shown);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, "error");
    EXPECT_EQ(dialogs.shown[0].text,
              "Emulator file '" + folder.path().toStdString() + "' is not a regular file; it is left as it is.");
    for (QWidget* top : QApplication::topLevelWidgets()) EXPECT_NE(top->objectName(), "SplashScreen");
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

// Counts the paints a widget receives.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    int paints = 0;

private:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// The splash is on the screen and painted before the wait starts, and a repaint that the
// screen asks for during the wait is done then, not after it.
TEST(Startup, SplashIsPaintedBeforeTheWaitAndRepaintsDuringIt) {
    TSplashScreen splash;
    PaintCounter counter(splash);
    splash.ShowAndPaint();
    ASSERT_NE(splash.windowHandle(), nullptr);
    EXPECT_TRUE(splash.windowHandle()->isExposed());
    EXPECT_GE(counter.paints, 1);

    const int before = counter.paints;
    splash.update();
    QElapsedTimer clock;
    clock.start();
    splash.Hold(std::chrono::milliseconds(150));
    EXPECT_GE(clock.elapsed(), 150);
    EXPECT_GT(counter.paints, before);
}

TEST(Startup, CommandLine) {
    auto parsed = ParseCommandLine({"nimbo-configurator"});
    ASSERT_TRUE(std::holds_alternative<StartupOptions>(parsed));
    EXPECT_FALSE(std::get<StartupOptions>(parsed).emulatorFile);
    EXPECT_EQ(std::get<StartupOptions>(parsed).splashWait, std::chrono::milliseconds(3000));

    parsed = ParseCommandLine({"nimbo-configurator", "--emulator", "/tmp/dev.bin"});
    ASSERT_TRUE(std::holds_alternative<StartupOptions>(parsed));
    EXPECT_EQ(std::get<StartupOptions>(parsed).emulatorFile, "/tmp/dev.bin");

    parsed = ParseCommandLine({"nimbo-configurator", "--emulator", "dev.bin", "--emulator-fail", "write:64"});
    ASSERT_TRUE(std::holds_alternative<StartupOptions>(parsed));
    ASSERT_TRUE(std::get<StartupOptions>(parsed).emulatorFail);
    EXPECT_EQ(std::get<StartupOptions>(parsed).emulatorFail->pageIndex, 63);

    for (const QStringList& bad :
         {QStringList{"x", "--emulator"}, QStringList{"x", "--fast"}, QStringList{"x", "file"},
          QStringList{"x", "--emulator-fail", "read:1"}, QStringList{"x", "--emulator", "d", "--emulator-fail", "read:65"}}) {
        EXPECT_TRUE(std::holds_alternative<std::string>(ParseCommandLine(bad))) << bad.join(' ').toStdString();
    }
}

}  // namespace
}  // namespace nimbo::test
