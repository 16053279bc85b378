// What the window's real boxes and log show of texts that quote a device, a file or a
// path: 8-bit text as ISO-8859-1, as the fields hold it; paths in the file system's
// encoding; why a file could not be read or written beneath the box's text.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <deque>
#include <fstream>

#include "WindowFixture.h"
#include "app/QtDialogs.h"
#include "app/Startup.h"
#include "image/ImageLayout.h"
#include "image/Pack.h"

namespace nimbo::test {
namespace {

// The window's own boxes; the file dialogs answer from a list, as a user would pick.
class RealBoxes final : public Dialogs {
public:
    void Information(const UserText& text) override { boxes_.Information(text); }
    void Message(const UserText& text) override { boxes_.Message(text); }
    void MessageBox(const UserText& text, std::string_view caption) override { boxes_.MessageBox(text, caption); }
    void Error(const UserText& text) override { boxes_.Error(text); }
    std::optional<std::string> OpenFile(const FileDialogOptions&) override { return Next(); }
    std::optional<std::string> SaveFile(const FileDialogOptions&) override { return Next(); }

    std::deque<std::string> files;

private:
    std::optional<std::string> Next() {
        if (files.empty()) return std::nullopt;
        std::string path = files.front();
        files.pop_front();
        return path;
    }
    QtDialogs boxes_{nullptr};
};

struct Box {
    QString title;
    QString text;
    QString reason;  // the informative text beneath
    bool operator==(const Box&) const = default;
};

void PrintTo(const Box& box, std::ostream* os) {
    *os << "{" << box.title.toStdString() << " | " << box.text.toStdString() << " | " << box.reason.toStdString() << "}";
}

// Every box that `run` brings up, in order, each answered with OK.
std::vector<Box> BoxesOf(const std::function<void()>& run) {
    std::vector<Box> seen;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            seen.push_back({box->windowTitle(), box->text(), box->informativeText()});
            box->accept();
        }
    });
    poll.start(1);
    run();
    return seen;
}

QString Utf8(const std::string& bytes) { return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())); }

class MessageTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        ASSERT_TRUE(QDir(temp.path()).mkpath(QString::fromUtf8("Zo\u00eb")));
    }

    // A path in the folder named with a non-ASCII letter, as the file system holds it (UTF-8).
    std::string InZoe(const std::string& name) const { return folder + "/" + name; }

    void Write(const std::string& path, const std::string& bytes) const {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    void Click(const char* name) { form->findChild<QPushButton*>(QLatin1String(name))->click(); }

    FixedClock clock{kStartTime, 1709802341};
    QTemporaryDir temp;
    const std::string folder = QFile::encodeName(temp.path()).toStdString() + "/Zo\xC3\xAB";
    RealBoxes dialogs;
    NimboDeviceLogic device;
    EmulatedHidBackend backend{device};
    std::unique_ptr<MainWindow> form = std::make_unique<MainWindow>(clock, WindowDevice{backend}, &dialogs);
};

// Bytes from the device are 8-bit text: "\xC3\xA9" is two characters, whatever they would
// spell as UTF-8.
TEST_F(MessageTextTest, ADevicesVersionShowsAsTheFieldsHoldIt) {
    MemoryFieldSet defaults(clock);
    ConfigImage image;
    ScriptedDialogs quiet;
    ASSERT_TRUE(PackConfigImage(defaults, image, quiet, clock));
    const std::string version = "v1.\xC3\xA9";
    std::copy(version.begin(), version.end(), image.Bytes().begin() + kVersionOffset);
    std::copy(image.Bytes().begin(), image.Bytes().end(), device.ConfigMemory().begin());

    const std::vector<Box> boxes = BoxesOf([&] { Click("readConfig"); });
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], (Box{"Information",
                             QString::fromUtf8("Uncompatible configuration version:\nDevice: v1.\u00c3\u00a9\n"
                                               "Configurator: v1.09"),
                             {}}));
    EXPECT_EQ(boxes[1], (Box{"Nimbo Configurator", "Firmware version: 1.09", {}}));
}

// A path keeps its own encoding in the same message, and the reason goes beneath.
TEST_F(MessageTextTest, FileFailuresNameThePathAndGiveTheReasonBeneath) {
    const std::string asFolder = InZoe("nimbo.cfg");
    ASSERT_TRUE(QDir().mkpath(Utf8(asFolder)));
    const std::string utf16 = InZoe("utf16.cfg");
    Write(utf16, std::string("\xFF\xFE[\0!\0W\0", 8));
    const std::string big = InZoe("big.fw");
    Write(big, std::string(54273, 'x'));

    struct Case {
        const char* button;
        std::string file;
        Box expected;
    };
    const Case cases[] = {
        {"saveToFile", asFolder, {"Nimbo Configurator", "Unable to write to " + Utf8(asFolder) + ".", "It is a folder."}},
        {"readFromFile", utf16,
         {"Information", "Imported configuration file is not a Nimbo configuration file. \nOperation aborted.",
          "It holds NUL bytes, as UTF-16 files do; a configuration file is 8-bit text."}},
        {"readFromFile", InZoe("missing.cfg"),
         {"Information", "Imported configuration file is not a Nimbo configuration file. \nOperation aborted.",
          "The file does not exist."}},
        {"uploadFirmware", InZoe("missing.fw"), {"File open error", "File open error.", "The file does not exist."}},
        {"uploadFirmware", folder, {"File open error", "File open error.", "It is a folder."}},
        {"uploadFirmware", big, {"File to long.", "Firmware file error.", "It is larger than 54272 bytes."}},
    };
    for (const Case& c : cases) {
        dialogs.files.push_back(c.file);
        const std::vector<Box> boxes = BoxesOf([&] { Click(c.button); });
        ASSERT_EQ(boxes.size(), 1u) << c.file;
        EXPECT_EQ(boxes[0], c.expected) << c.file;
    }
}

TEST_F(MessageTextTest, LogLinesDecodeEachPartAsWhatItIs) {
    form->Log().AddLogLine("Device " + UserText::Path(InZoe("hid")) + " says \xC3\xA9");
    QCoreApplication::processEvents();
    const QString log = form->findChild<QPlainTextEdit*>(QStringLiteral("log"))->toPlainText();
    EXPECT_EQ(log, "Device " + Utf8(InZoe("hid")) + QString::fromUtf8(" says \u00c3\u00a9"));
}

// An emulator file that cannot serve stops the start with its path shown as it is named.
TEST_F(MessageTextTest, AnEmulatorFileErrorAtStartNamesThePath) {
    StartupOptions options;
    options.device.emulators = {{folder, {}}};
    options.splashWait = std::chrono::milliseconds(0);
    options.dialogs = &dialogs;
    const std::vector<Box> boxes = BoxesOf([&] {
        RunConfigurator(*static_cast<QApplication*>(QCoreApplication::instance()), options);
    });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], (Box{"Nimbo Configurator",
                             "Emulator file '" + Utf8(folder) + "' is not a regular file; it is left as it is.", {}}));
}

}  // namespace
}  // namespace nimbo::test
