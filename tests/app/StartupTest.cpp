// The program's start: splash window, main window, event loop, and the command line.
#include <QApplication>
#include <QElapsedTimer>
#include <QWindow>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QPlainTextEdit>
#include <QTimer>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "WindowFixture.h"
#include "app/HelpWindow.h"
#include "app/SplashScreen.h"
#include "app/Startup.h"
#include "device/DeviceLink.h"
#include "emulation/FileBackedNimbo.h"
#include "device/HidNodeAccess.h"

namespace nimbo::test {
namespace {

QApplication& App() { return *static_cast<QApplication*>(QCoreApplication::instance()); }

TEST(Startup, ShowsTheMainWindowAndEndsWithZeroWhenItCloses) {
    QTemporaryDir folder;
    ScriptedDialogs dialogs;
    StartupOptions options;
    options.device.emulators = {{folder.filePath("device.bin").toStdString(), {}}};
    options.splashWait = std::chrono::milliseconds(0);
    options.dialogs = &dialogs;
    bool ran = false;
    options.beforeEventLoop = [&](MainWindow& form) {
        ran = true;
        EXPECT_EQ(QApplication::applicationName(), "Nimbo Configurator");
        EXPECT_TRUE(form.isVisible());
        EXPECT_FALSE(form.Help().isVisible());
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
    options.device.emulators = {{file, {}}};
    options.splashWait = std::chrono::milliseconds(0);
    options.dialogs = &dialogs;
    options.beforeEventLoop = [&](MainWindow& form) {
        form.Fields().SetText(FieldId::Callsign, "SP9NEW");
        form.WriteConfigClicked();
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
    options.device.emulators = {{folder.path().toStdString(), {}}};
    options.splashWait = std::chrono::milliseconds(0);
    options.dialogs = &dialogs;
    bool shown = false;
    options.beforeEventLoop = [&](MainWindow&) { shown = true; };
    EXPECT_EQ(RunConfigurator(App(), options), 0);
    EXPECT_FALSE(shown);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, "error");
    EXPECT_EQ(dialogs.shown[0].text,
              "Emulator file '" + folder.path().toStdString() + "' is not a regular file; it is left as it is.");
    for (QWidget* top : QApplication::topLevelWidgets()) EXPECT_NE(top->objectName(), "SplashScreen");
}

QByteArray FileBytes(const std::string& file) {
    QFile stored(QString::fromStdString(file));
    return stored.open(QIODevice::ReadOnly) ? stored.readAll() : QByteArray();
}

// Emulator files a user may get wrong: each is refused at once with what is wrong, and no
// file is created or changed. One file under two names is "given twice" (a hard link too;
// the second used to wait for the first's lock and then be called in use by another
// program); a FILE.fw that is no file is refused before an upload could be reported done.
TEST(Startup, EmulatorFilesThatCannotServeAreRefusedAtOnce) {
    QTemporaryDir folder;
    const std::string dir = folder.path().toStdString();
    const std::string good = dir + "/good.bin";
    {
        StartupOptions options;  // creates good.bin
        options.device.emulators = {{good, {}}};
        options.splashWait = std::chrono::milliseconds(0);
        options.beforeEventLoop = [](MainWindow& form) { QTimer::singleShot(0, &form, &QWidget::close); };
        ScriptedDialogs dialogs;
        options.dialogs = &dialogs;
        RunConfigurator(App(), options);
        ASSERT_TRUE(dialogs.shown.empty());
    }
    ASSERT_EQ(::link(good.c_str(), (dir + "/hard.bin").c_str()), 0);
    ASSERT_EQ(::symlink("good.bin", (dir + "/soft.bin").c_str()), 0);
    ASSERT_TRUE(QDir(folder.path()).mkpath("fw.bin.fw"));
    const QByteArray before = FileBytes(good);

    struct Case {
        std::vector<std::string> files;
        std::string text;
        std::string reason;
    };
    const Case cases[] = {
        {{good, dir + "/hard.bin"}, "Emulator file '" + dir + "/hard.bin' is given twice.", ""},
        {{good, dir + "/soft.bin"}, "Emulator file '" + dir + "/soft.bin' is given twice.", ""},
        {{good, dir + "/./good.bin"}, "Emulator file '" + dir + "/./good.bin' is given twice.", ""},
        {{dir + "/fw.bin"}, "Emulator file '" + dir + "/fw.bin.fw' is not a regular file; it is left as it is.", ""},
        {{dir + "/missing/dev.bin"}, "Emulator file '" + dir + "/missing/dev.bin' could not be written.",
         "Its folder does not exist."},
    };
    for (const Case& c : cases) {
        ScriptedDialogs dialogs;
        StartupOptions options;
        for (const std::string& file : c.files) options.device.emulators.push_back({file, {}});
        options.splashWait = std::chrono::milliseconds(0);
        options.dialogs = &dialogs;
        bool shown = false;
        options.beforeEventLoop = [&](MainWindow& form) {
            shown = true;
            QTimer::singleShot(0, &form, &QWidget::close);
        };
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(RunConfigurator(App(), options), 0);
        EXPECT_LT(clock.elapsed(), FileBackedNimbo::kLockWait.count() / 2) << c.text;
        EXPECT_FALSE(shown) << c.text;
        ASSERT_EQ(dialogs.shown.size(), 1u) << c.text;
        EXPECT_EQ(dialogs.shown[0].kind, "error");
        EXPECT_EQ(dialogs.shown[0].text, c.text);
        EXPECT_EQ(dialogs.shown[0].reason, c.reason) << c.text;
    }
    EXPECT_EQ(FileBytes(good), before);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{"good.bin", "hard.bin", "soft.bin"}));
}

QStringList WindowLog(MainWindow& form) {
    const QString text = form.findChild<QPlainTextEdit*>(QStringLiteral("log"))->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

// Several emulated Nimbos, in the order given; --device takes exactly the one at its path
// and leaves the others as they were. Without --device the first one is used, and the
// window's log says nothing about the others.
TEST(Startup, SeveralEmulatedNimbosAndTheDeviceChosenByItsPath) {
    QTemporaryDir folder;
    const std::string files[] = {folder.filePath("one.bin").toStdString(), folder.filePath("two.bin").toStdString(),
                                 folder.filePath("three.bin").toStdString()};
    const auto writeCallsign = [&](std::optional<std::string> device, const char* callsign) {
        ScriptedDialogs dialogs;
        StartupOptions options;
        for (const std::string& file : files) options.device.emulators.push_back({file, {}});
        options.device.devicePath = std::move(device);
        options.splashWait = std::chrono::milliseconds(0);
        options.dialogs = &dialogs;
        QStringList log;
        options.beforeEventLoop = [&](MainWindow& form) {
            form.Fields().SetText(FieldId::Callsign, callsign);
            form.WriteConfigClicked();
            log = WindowLog(form);
            QTimer::singleShot(0, &form, &QWidget::close);
        };
        EXPECT_EQ(RunConfigurator(App(), options), 0);
        EXPECT_TRUE(dialogs.shown.empty());
        return log;
    };

    const QString found = QString::fromLatin1(kNimboFoundLine.data(), static_cast<qsizetype>(kNimboFoundLine.size()));
    QStringList log = writeCallsign(std::string("emulated:nimbo-2"), "SP2TWO");
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.first(), found);
    EXPECT_EQ(log.last(), "Eeprom write success");
    EXPECT_EQ(FileBytes(files[1]).mid(14, 6), "SP2TWO");
    for (const std::string& other : {files[0], files[2]}) {
        EXPECT_EQ(FileBytes(other).size(), 2048) << other;
        EXPECT_NE(FileBytes(other).mid(14, 6), "SP2TWO") << other;
    }

    log = writeCallsign(std::nullopt, "SP1ONE");
    EXPECT_EQ(log.first(), found);
    EXPECT_EQ(log.filter(QStringLiteral("Several")), QStringList());
    EXPECT_EQ(FileBytes(files[0]).mid(14, 6), "SP1ONE");
    EXPECT_EQ(FileBytes(files[1]).mid(14, 6), "SP2TWO");

    // A path with no device behind it: the not-found line and why; nothing is written.
    const QByteArray before[] = {FileBytes(files[0]), FileBytes(files[1]), FileBytes(files[2])};
    log = writeCallsign(std::string("emulated:nimbo-4"), "SP4NON");
    EXPECT_EQ(log, (QStringList{"Nimbo not found.", "There is no HID device at emulated:nimbo-4."}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(FileBytes(files[i]), before[i]) << files[i];
}

// What the window exchanged with the device, recorded with --trace (Read config, Write
// config, an upload whose third page fails), replays through --emulator-replay to the same
// log and the same boxes.
TEST(Startup, ATraceReplaysInTheWindowToWhatItRecorded) {
    QTemporaryDir folder;
    const QString trace = folder.filePath("window.trace");
    const QString firmware = folder.filePath("fw.bin");
    {
        QFile file(firmware);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(5 * 32 + 7, '\x11'));
    }
    const auto session = [&](const QStringList& arguments) {
        auto parsed = ParseCommandLine(arguments);
        EXPECT_TRUE(std::holds_alternative<StartupOptions>(parsed));
        StartupOptions options = std::get<StartupOptions>(parsed);
        ScriptedDialogs dialogs;
        dialogs.QueueFile(firmware.toStdString());
        options.splashWait = std::chrono::milliseconds(0);
        options.dialogs = &dialogs;
        std::pair<QStringList, QStringList> seen;
        options.beforeEventLoop = [&](auto& form) {
            form.ReadConfigClicked();
            form.Fields().SetText(FieldId::Beacon1_msg, "from the window");
            form.WriteConfigClicked();
            form.UploadFirmwareClicked();
            seen.first = WindowLog(form);
            // Each run keeps its own backups, named by the time they were taken.
            for (QString& line : seen.first) {
                static const QString backup = QStringLiteral("Backup of the device's configuration: ");
                if (line.startsWith(backup)) line = backup + QStringLiteral("PATH");
            }
            QTimer::singleShot(0, &form, &QWidget::close);
        };
        EXPECT_EQ(RunConfigurator(App(), options), 0);
        for (const Shown& box : dialogs.shown) seen.second.append(QString::fromStdString(box.kind + ": " + box.text));
        return seen;
    };
    const auto recorded = session({"x", "--emulator", folder.filePath("device.bin"), "--emulator-fail", "firmware:3",
                                   "--trace", trace});
    EXPECT_TRUE(recorded.first.contains(QStringLiteral("Eeprom read success.")));
    EXPECT_TRUE(recorded.first.contains(QStringLiteral("Eeprom write success")));
    EXPECT_TRUE(recorded.first.contains(QStringLiteral("Page write error: 3/6")));
    EXPECT_EQ(recorded.first.count(QStringLiteral("Backup of the device's configuration: PATH")), 2);
    EXPECT_EQ(session({"x", "--emulator-replay", trace, "--emulator-latency", "0"}), recorded);

    const auto refused = ParseCommandLine({"x", "--emulator-replay", trace, "--emulator", "d"});
    ASSERT_TRUE(std::holds_alternative<std::string>(refused));
    EXPECT_EQ(std::get<std::string>(refused).rfind(
                  "nimbo-configurator: --emulator-replay and --emulator cannot be used together", 0),
              0u);
}

// A Nimbo this user may not open: the window logs the not-found line, then which one and
// how to fix it; with another Nimbo that may be opened, that one is used.
TEST(Startup, ANimboThisUserMayNotOpenIsExplainedInTheLog) {
    QTemporaryDir folder;
    const QString locked = folder.filePath("locked.bin");
    const QString open = folder.filePath("open.bin");
    const auto readConfig = [](const QStringList& arguments) {
        auto parsed = ParseCommandLine(arguments);
        EXPECT_TRUE(std::holds_alternative<StartupOptions>(parsed));
        StartupOptions options = std::get<StartupOptions>(parsed);
        ScriptedDialogs dialogs;
        options.splashWait = std::chrono::milliseconds(0);
        options.dialogs = &dialogs;
        QStringList log;
        options.beforeEventLoop = [&](MainWindow& form) {
            form.ReadConfigClicked();
            log = WindowLog(form);
            QTimer::singleShot(0, &form, &QWidget::close);
        };
        EXPECT_EQ(RunConfigurator(App(), options), 0);
        return log;
    };
    const QString why = QStringLiteral("This user may not open the Nimbo at emulated:nimbo: ") +
                        QString::fromLatin1(NoAccessRemedy().data(), static_cast<qsizetype>(NoAccessRemedy().size())) +
                        QLatin1Char('.');
    EXPECT_EQ(readConfig({"x", "--emulator", locked, "--emulator-fail", "no-access"}),
              (QStringList{"Nimbo not found.", why}));
    EXPECT_EQ(readConfig({"x", "--emulator", locked, "--emulator-fail", "no-access", "--device", "emulated:nimbo"}),
              (QStringList{"Nimbo not found.", why}));
    const QStringList second =
        readConfig({"x", "--emulator", locked, "--emulator-fail", "no-access", "--emulator", open});
    ASSERT_FALSE(second.isEmpty());
    EXPECT_EQ(second.first().toStdString(), kNimboFoundLine);
    EXPECT_EQ(second.filter(QStringLiteral("may not open")), QStringList());
}

// With --device, a HID device that is not a Nimbo is never opened: the window logs the
// not-found line and why, for each operation that needs the device.
TEST(Startup, ADeviceThatIsNoNimboIsRefusedUnopened) {
    FixedClock clock{kStartTime, 1709802341};
    ScriptedDialogs dialogs;
    NimboDeviceLogic device;
    EmulatedHidBackend backend{device};
    backend.SetOtherDevicesBefore(2);
    MainWindow form(clock, WindowDevice{backend, nullptr, std::string("emulated:other-1")}, &dialogs);
    form.ReadConfigClicked();
    form.WriteConfigClicked();
    const QString why = QStringLiteral("emulated:other-1 is not a Nimbo (USB id 046e:c001); it was not opened.");
    EXPECT_EQ(WindowLog(form), (QStringList{"Nimbo not found.", why, "Nimbo not found.", why}));
    EXPECT_EQ(backend.Opens("emulated:other-1"), 0);
    EXPECT_EQ(backend.Opens(EmulatedHidBackend::kDevicePath), 0);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST(Startup, SplashWindowIsTheFramelessPictureOnTop) {
    SplashScreen splash;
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
    SplashScreen splash;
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
    EXPECT_TRUE(std::get<StartupOptions>(parsed).device.emulators.empty());
    EXPECT_FALSE(std::get<StartupOptions>(parsed).device.devicePath);
    EXPECT_EQ(std::get<StartupOptions>(parsed).splashWait, std::chrono::milliseconds(3000));

    // Emulated devices in the order given, each with the switches given after it.
    parsed = ParseCommandLine({"nimbo-configurator", "--emulator", "/tmp/dev.bin", "--emulator-fail", "write:64",
                               "--emulator", "two.bin", "--emulator-fail", "read:1", "--emulator-fail", "no-access",
                               "--emulator", "three.bin", "--emulator-latency", "1", "--device", "emulated:nimbo-2"});
    ASSERT_TRUE(std::holds_alternative<StartupOptions>(parsed));
    const StartupOptions& options = std::get<StartupOptions>(parsed);
    ASSERT_EQ(options.device.emulators.size(), 3u);
    EXPECT_EQ(options.device.emulators[0].file, "/tmp/dev.bin");
    ASSERT_EQ(options.device.emulators[0].failures.size(), 1u);
    EXPECT_EQ(options.device.emulators[0].failures[0].pageIndex, 63);
    EXPECT_EQ(options.device.emulators[1].file, "two.bin");
    EXPECT_EQ(options.device.emulators[1].failures.size(), 2u);
    EXPECT_EQ(options.device.emulators[2].file, "three.bin");
    EXPECT_TRUE(options.device.emulators[2].failures.empty());
    EXPECT_EQ(options.device.emulatorLatency, std::chrono::milliseconds(1));
    EXPECT_EQ(options.device.devicePath, "emulated:nimbo-2");

    // --device alone: the USB devices, exactly that one.
    parsed = ParseCommandLine({"nimbo-configurator", "--device", "/dev/hidraw3"});
    ASSERT_TRUE(std::holds_alternative<StartupOptions>(parsed));
    EXPECT_TRUE(std::get<StartupOptions>(parsed).device.emulators.empty());
    EXPECT_EQ(std::get<StartupOptions>(parsed).device.devicePath, "/dev/hidraw3");

    // "--name=VALUE" as nimbo-cli takes it; a value may hold '=' itself.
    parsed = ParseCommandLine({"nimbo-configurator", "--emulator=a=b.bin", "--emulator-fail=read:2", "--device=emulated:nimbo"});
    ASSERT_TRUE(std::holds_alternative<StartupOptions>(parsed));
    ASSERT_EQ(std::get<StartupOptions>(parsed).device.emulators.size(), 1u);
    EXPECT_EQ(std::get<StartupOptions>(parsed).device.emulators[0].file, "a=b.bin");
    EXPECT_EQ(std::get<StartupOptions>(parsed).device.emulators[0].failures.size(), 1u);
    EXPECT_EQ(std::get<StartupOptions>(parsed).device.devicePath, "emulated:nimbo");

    // What is wrong comes first, naming what was typed; the usage follows.
    const std::pair<QStringList, std::string> bad[] = {
        {{"x", "--emulator"}, "--emulator needs a value"},
        {{"x", "--emulator", ""}, "--emulator needs a file"},
        {{"x", "--fast"}, "unknown option --fast"},
        {{"x", "file"}, "unexpected argument file"},
        {{"x", "--emulator-fail", "read:1"}, "--emulator-fail needs --emulator before it"},
        {{"x", "--emulator-fail", "read:1", "--emulator", "d"}, "--emulator-fail needs --emulator before it"},
        {{"x", "--emulator", "d", "--emulator-fail", "read:65"}, "Bad failure switch 'read:65'"},
        {{"x", "--emulator", "d", "--emulator-latency", "1001"}, "Bad emulator latency '1001'"},
        {{"x", "--emulator-latency", "0"}, "--emulator-latency needs --emulator"},
        {{"x", "--device"}, "--device needs a value"},
        {{"x", "--device", ""}, "--device needs a path"},
        {{"x", "--device", "a", "--device", "b"}, "--device given twice"},
        {{"x", "--device="}, "--device needs a path"},
        {{"x", "--fast=1"}, "unknown option --fast=1"},
        {{"x", "--=x"}, "unknown option --=x"},
    };
    for (const auto& [arguments, what] : bad) {
        const auto result = ParseCommandLine(arguments);
        const auto* message = std::get_if<std::string>(&result);
        ASSERT_NE(message, nullptr) << what;
        EXPECT_EQ(message->rfind("nimbo-configurator: " + what, 0), 0u) << *message;
        EXPECT_NE(message->find(UsageText()), std::string::npos) << *message;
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

// The toolkit's options are taken out as QApplication takes them, with their values, also as
// "--name" and "-name=VALUE"; everything else is left in order for the window's own parser.
TEST(Startup, TheToolkitsOptionsAreLeftToIt) {
    const std::pair<std::vector<const char*>, QStringList> cases[] = {
        {{"w", "-platform", "offscreen", "--emulator", "d"}, {"w", "--emulator", "d"}},
        {{"w", "--platform", "xcb", "-reverse", "--reverse", "-widgetcount", "--bogus"}, {"w", "--bogus"}},
        {{"w", "-style", "fusion", "-style=fusion", "--stylesheet=a.qss", "-qwindowtitle", "T", "x"}, {"w", "x"}},
        {{"w", "-display", ":1", "-name", "n", "-visual", "33", "-nograb", "-session", "s"}, {"w"}},
        // Taken before the window's options are read, as QApplication does: --emulator has no value left.
        {{"w", "--emulator", "-reverse"}, {"w", "--emulator"}},
        {{"w", "--emulator", "-qwindowtitle"}, {"w", "--emulator"}},
        // Some take the next argument only when there is one.
        {{"w", "--emulator", "-style"}, {"w", "--emulator", "-style"}},
        {{"w", "-platforms", "-Reverse", "---reverse", "-style"}, {"w", "-platforms", "-Reverse", "---reverse", "-style"}},
    };
    for (const auto& [argv, left] : cases) {
        EXPECT_EQ(WithoutToolkitOptions(static_cast<int>(argv.size()), argv.data()), left) << left.join(' ').toStdString();
    }
}

// A usage error is told, naming the option, and ends with status 2 before the toolkit starts:
// no display is needed (the toolkit would end the program with an abort there), while the
// toolkit's own options still go to it.
TEST(Startup, UsageErrorsAndHelpNeedNoDisplay) {
    const ProgramRun help = RunProgram("", "--help 2>/dev/null");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.output, UsageText());

    const std::pair<std::string, std::string> bad[] = {
        {"--bogus", "unknown option --bogus"},
        {"-x", "unknown option -x"},
        {"stray", "unexpected argument stray"},
        {"--emulator", "--emulator needs a value"},
        {"--emulator ''", "--emulator needs a file"},
        {"--emulator -reverse", "--emulator needs a value"},
        {"--emulator-fail read:1 --emulator d.bin", "--emulator-fail needs --emulator before it"},
        {"--emulator d.bin --emulator-fail read:99", "Bad failure switch 'read:99'"},
        {"--emulator d.bin --emulator-latency fast", "Bad emulator latency 'fast'"},
        {"--emulator d.bin --emulator-latency=-1", "Bad emulator latency '-1'"},
        {"--emulator-latency 5", "--emulator-latency needs --emulator"},
        {"--device", "--device needs a value"},
        {"--device=", "--device needs a path"},
        {"--device a --device b", "--device given twice"},
        {"-platform xcb -style fusion --bogus", "unknown option --bogus"},
        {"--platform offscreen --emulator d.bin x", "unexpected argument x"},
    };
    for (const auto& [arguments, what] : bad) {
        const ProgramRun run = RunProgram("", arguments + " 2>&1 >/dev/null");
        EXPECT_EQ(run.status, 2) << arguments << "\n" << run.output;
        EXPECT_EQ(run.output.rfind("nimbo-configurator: " + what, 0), 0u) << arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(UsageText()), std::string::npos) << arguments;
    }

    // With a display the same error, after the toolkit has taken its options.
    const ProgramRun offscreen = RunProgram("QT_QPA_PLATFORM=offscreen", "-reverse --frob 2>&1 >/dev/null");
    EXPECT_EQ(offscreen.status, 2);
    EXPECT_EQ(offscreen.output.rfind("nimbo-configurator: unknown option --frob\n", 0), 0u) << offscreen.output;
}

}  // namespace
}  // namespace nimbo::test
