// MainWindow: the main window with the field set, the six buttons, the log and the progress bar.
#pragma once
#include <QElapsedTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/WidgetFieldSet.h"
#include "app/WidgetOperationLog.h"
#include "seams/Clock.h"
#include "seams/Dialogs.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;

namespace nimbo {

class Configurator;
class DeviceAccess;
class DeviceWatch;
class HidBackend;
class HelpWindow;

// The device the buttons talk to.
struct WindowDevice {
    HidBackend& backend;
    // The devices made from the command line; the emulated devices of "--emulator FILE"
    // keep their memories in their files when an operation closes them, and a save that
    // failed there is shown after the click.
    DeviceAccess* access = nullptr;
    // "--device PATH": the operations use exactly the interface at PATH; without it the
    // first Nimbo this user may open. The core logs why a PATH cannot be used.
    std::optional<std::string> path = std::nullopt;
    // "--serial S": the one Nimbo whose serial number is S.
    std::optional<std::string> serial = std::nullopt;
    // The devices as they come and go, for the status line; null: the status line lists
    // the backend's devices at the start and after each operation.
    DeviceWatch* watch = nullptr;
};

// Said on the status line while a close of the window waits for the operation.
inline constexpr std::string_view kCloseRefusedText =
    "The transfer is still running; close the window when it has finished.";

class MainWindow final : public QWidget {
    Q_OBJECT

public:
    // `dialogs` shows every box and file choice; null: the window's own Qt dialogs.
    MainWindow(const Clock& clock, WindowDevice device, Dialogs* dialogs = nullptr);
    ~MainWindow() override;

    WidgetFieldSet& Fields() { return fields_; }
    WidgetOperationLog& Log() { return log_; }
    Dialogs& Boxes() { return *dialogs_; }
    HelpWindow& Help() { return *help_; }

    // Runs a click handler: the five buttons are disabled and the pointer is busy, the
    // window takes no input and a close is refused (the status line says so), and
    // an error that escapes the handler is shown in the error box. A request to end the
    // program that comes meanwhile is held (unless `holdSignals` is false), told once,
    // and closes the window afterwards.
    void RunClick(const std::function<void()>& handler, bool holdSignals = true);

    // The buttons' click handlers: each runs its operation through RunClick.
    void ReadConfigClicked();   // "Read config"
    void WriteConfigClicked();   // "Write config"
    void UploadFirmwareClicked();   // "Upload firmware"
    void SaveToFileClicked();   // "Save to file"
    void ReadFromFileClicked();   // "Read from file"
    void SpecialStringsClicked();  // "Special strings": the help window, modally

    // Shows the page of the field and puts the focus on it.
    void ShowField(FieldId id);

    // Sizes and places the window for a screen's free area `available`, given the window
    // manager's `frame` around it: the designed size where that fits, otherwise as much as
    // fits (the pages and the tab row then scroll), centred, the frame inside `available`.
    // Gives the frame's place.
    QRect FitInto(const QRect& available, const QMargins& frame);

private:
    // How long after the first show the window is still brought back inside the screen
    // when its frame turns out larger than assumed.
    static constexpr int kFramingTime = 3000;

    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Shows the page `delta` pages after the current one, wrapping around at either end,
    // and puts the focus on its first field.
    void StepPage(int delta);
    void FocusFirstField(int page);
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void KeepFrameOnScreen();
    void AnnounceHeldRequest();
    // The status line: what is connected, or the refused close while an operation runs.
    void ShowConnection();
    void SetOperationButtonsEnabled(bool enabled);

    WindowDevice device_;
    std::unique_ptr<Dialogs> ownDialogs_;
    Dialogs* dialogs_;
    WidgetFieldSet fields_;
    QPlainTextEdit* logBox_;
    QProgressBar* progress_;
    QLabel* status_;
    std::vector<QWidget*> operationButtons_;
    WidgetOperationLog log_;
    std::unique_ptr<Configurator> configurator_;
    QTabWidget* pages_ = nullptr;
    HelpWindow* help_ = nullptr;
    bool busy_ = false;
    QElapsedTimer shownAt_;
    bool fitting_ = false;
};

}  // namespace nimbo
