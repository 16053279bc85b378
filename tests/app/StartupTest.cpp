// The program's start: splash window, main window, event loop, and the command line.
#include <QApplication>
#include <QElapsedTimer>
#include <QWindow>
#include <QLabel>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/wait.h>

#include <cstdio>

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

    parsed = ParseCommandLine({"nimbo-configurator", "--emulator", "dev.bin", "--emulator-latency", "1"});
    ASSERT_TRUE(std::holds_alternative<StartupOptions>(parsed));
    EXPECT_EQ(std::get<StartupOptions>(parsed).emulatorLatency, std::chrono::milliseconds(1));

    // What is wrong comes first, naming what was typed; the usage follows.
    const std::pair<QStringList, std::string> bad[] = {
        {{"x", "--emulator"}, "--emulator needs a value"},
        {{"x", "--fast"}, "unknown option --fast"},
        {{"x", "file"}, "unexpected argument file"},
        {{"x", "--emulator-fail", "read:1"}, "--emulator-fail needs --emulator"},
        {{"x", "--emulator", "d", "--emulator-fail", "read:65"}, "Bad failure switch 'read:65'"},
        {{"x", "--emulator", "d", "--emulator-latency", "1001"}, "Bad emulator latency '1001'"},
    };
    for (const auto& [arguments, what] : bad) {
        const auto result = ParseCommandLine(arguments);
        const auto* message = std::get_if<std::string>(&result);
        ASSERT_NE(message, nullptr) << what;
        EXPECT_EQ(message->rfind("nimbo-configurator: " + what, 0), 0u) << *message;
        EXPECT_NE(message->find(kUsage), std::string::npos) << *message;
    }

    const char* help[] = {"nimbo-configurator", "--emulator", "d", "--help"};
    EXPECT_TRUE(AsksForHelp(4, help));
    EXPECT_FALSE(AsksForHelp(3, help));
}

// The program itself, started by a shell with no display at all; `arguments` may end in
// redirections. What it printed on standard output, and its exit status.
struct ProgramRun {
    int status = -1;
    std::string output;
};

ProgramRun RunProgram(const std::string& environment, const std::string& arguments) {
    const std::string command =
        "env -i " + environment + " " NIMBO_CONFIGURATOR_PATH " " + arguments;
    ProgramRun run;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
        const int status = ::pclose(pipe);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return run;
}

TEST(Startup, HelpNeedsNoDisplayAndAnUnknownOptionIsNamed) {
    const ProgramRun help = RunProgram("QT_QPA_PLATFORM=xcb", "--help 2>/dev/null");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.output, kUsage);

    const ProgramRun unknown = RunProgram("QT_QPA_PLATFORM=offscreen", "--frob 2>&1 >/dev/null");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.output.find("nimbo-configurator: unknown option --frob\n"), std::string::npos) << unknown.output;
}

}  // namespace
}  // namespace nimbo::test
