#include "app/MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPointer>
#include <QShortcut>
#include <QTabBar>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <iostream>
#include <vector>

#include "app/Accessibility.h"
#include "app/BusyGuard.h"
#include "app/HelpWindow.h"
#include "app/PageLayouts.h"
#include "app/QtDialogs.h"
#include "app/QtText.h"
#include "session/DeviceAccess.h"
#include "platform/SignalHold.h"
#include "session/Configurator.h"
#include "session/ConnectionStatus.h"
#include "app/HandleNotifier.h"

namespace nimbo {

namespace {

constexpr int kHeldRequestPollMs = 50;

// The client area the window was designed at; it grows when the font needs more room, up
// to the screen's free area.
constexpr QSize kDesignedSize(529, 436);
constexpr int kLogLines = 5;

// The caption with `key`, its first occurrence, underlined as the Alt shortcut; what the
// caption reads stays the same.
QString WithMnemonic(std::string_view caption, char key) {
    QString text = FromLatin1(caption);
    const qsizetype at = text.indexOf(QLatin1Char(key));
    if (at >= 0) text.insert(at, QLatin1Char('&'));
    return text;
}

// The Alt shortcut letters of the pages, in tab order; none is taken by a button.
constexpr char kPageKeys[kPageCount] = {'D', 'T', 'N', 'v', 'e', 'B', 'g'};

QPushButton* MakeButton(const char* name, const char* caption, char key = '\0') {
    auto* button = new QPushButton(WithMnemonic(caption, key));
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

QGroupBox* ButtonGroup(const char* title, std::initializer_list<QPushButton*> buttons) {
    auto* group = new QGroupBox(QLatin1String(title));
    auto* row = new QHBoxLayout(group);
    for (QPushButton* button : buttons) row->addWidget(button);
    return group;
}

}  // namespace

MainWindow::MainWindow(const Clock& clock, WindowDevice device, Dialogs* dialogs)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      device_(device),
      ownDialogs_(dialogs == nullptr ? std::make_unique<QtDialogs>(this) : nullptr),
      dialogs_(dialogs == nullptr ? ownDialogs_.get() : dialogs),
      fields_(*this, clock),
      logBox_(new QPlainTextEdit(this)),
      progress_(new QProgressBar(this)),
      status_(new QLabel(this)),
      log_(*logBox_, *progress_),
      configurator_(std::make_unique<Configurator>(fields_, log_, *dialogs_, device.backend, clock)) {
    setObjectName(QStringLiteral("mainWindow"));
    // The window's log stays as specified: no word about other Nimbos.
    configurator_->ChooseDevice(device_.path, false, device_.serial);

    InstallAccessibleInterfaces();

    auto* readConfig = MakeButton("readConfig", "Read config", 'R');
    auto* writeConfig = MakeButton("writeConfig", "Write config", 'W');
    auto* uploadFirmware = MakeButton("uploadFirmware", "Upload firmware", 'U');
    auto* saveToFile = MakeButton("saveToFile", "Save to file", 'S');
    auto* readFromFile = MakeButton("readFromFile", "Read from file", 'f');
    auto* specialStrings = MakeButton("specialStrings", "Special strings");
    const std::pair<QPushButton*, void (MainWindow::*)()> handlers[] = {
        {readConfig, &MainWindow::ReadConfigClicked},  {writeConfig, &MainWindow::WriteConfigClicked},
        {uploadFirmware, &MainWindow::UploadFirmwareClicked}, {saveToFile, &MainWindow::SaveToFileClicked},
        {readFromFile, &MainWindow::ReadFromFileClicked}, {specialStrings, &MainWindow::SpecialStringsClicked}};
    for (const auto& [button, handler] : handlers) connect(button, &QPushButton::clicked, this, handler);

    auto* strip = new QHBoxLayout;
    strip->addWidget(ButtonGroup("Connection:", {readConfig, writeConfig, uploadFirmware}));
    strip->addStretch(1);
    strip->addWidget(ButtonGroup("Configuration import/export:", {saveToFile, readFromFile}));

    operationButtons_ = {readConfig, writeConfig, uploadFirmware, saveToFile, readFromFile};
    std::vector<QWidget*> tabOrder = operationButtons_;
    pages_ = new QTabWidget;
    pages_->setObjectName(QStringLiteral("pages"));
    tabOrder.push_back(pages_);
    for (std::size_t i = 0; i < kPageCount; ++i) {
        const PageDef& def = kPages[i];
        BuiltPage built = BuildPage(def.page, fields_, *specialStrings);
        built.page->setObjectName(FromLatin1(def.control));
        pages_->addTab(built.page, WithMnemonic(def.caption, kPageKeys[i]));
        tabOrder.insert(tabOrder.end(), built.tabOrder.begin(), built.tabOrder.end());
    }
    pages_->setCurrentIndex(0);
    // The tab row is named by the page it shows, and tells a reader when that changes.
    const auto nameTabRow = [this](int index) {
        if (index >= 0) pages_->tabBar()->setAccessibleName(FromLatin1(kPages[static_cast<std::size_t>(index)].caption));
    };
    nameTabRow(0);
    connect(pages_, &QTabWidget::currentChanged, this, nameTabRow);
    // An Alt shortcut of a page also takes the focus into the page.
    pages_->tabBar()->installEventFilter(this);
    // Page changes from anywhere in the window, not only from within the pages.
    const std::pair<QKeySequence, int> pageKeys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1}};
    for (const auto& [keys, delta] : pageKeys) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this, [this, delta = delta] { StepPage(delta); });
    }

    logBox_->setObjectName(QStringLiteral("log"));
    logBox_->setReadOnly(true);
    logBox_->setUndoRedoEnabled(false);
    logBox_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    logBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    logBox_->setAccessibleName(QStringLiteral("Log"));
    // A caret shows where the focus is, and the keys move through the lines.
    logBox_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    const int frame = logBox_->frameWidth() * 2 + static_cast<int>(logBox_->document()->documentMargin()) * 2;
    logBox_->setFixedHeight(logBox_->fontMetrics().lineSpacing() * kLogLines + frame);
    tabOrder.push_back(logBox_);

    // Below the log, always in view: what is connected, updated as devices come and go.
    status_->setObjectName(QStringLiteral("connectionStatus"));
    status_->setAccessibleName(QStringLiteral("Connection"));
    status_->setWordWrap(true);
    status_->setTextFormat(Qt::PlainText);
    status_->setTextInteractionFlags(Qt::NoTextInteraction);
    status_->setMinimumHeight(status_->fontMetrics().lineSpacing() * 2);
    status_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setTextVisible(false);
    progress_->setAccessibleName(QStringLiteral("Progress"));

    auto* body = new QVBoxLayout;
    body->setContentsMargins(style()->pixelMetric(QStyle::PM_LayoutLeftMargin), 4,
                             style()->pixelMetric(QStyle::PM_LayoutRightMargin), 4);
    body->addLayout(strip);
    body->addWidget(pages_, 1);
    body->addWidget(logBox_);
    body->addWidget(status_);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addLayout(body, 1);
    outer->addWidget(progress_);

    for (std::size_t i = 1; i < tabOrder.size(); ++i) setTabOrder(tabOrder[i - 1], tabOrder[i]);
    FocusFirstField(0);

    help_ = new HelpWindow(this);

    if (DeviceWatch* watch = device_.watch) {
        // A notification that comes during an operation is shown when the page loop lets
        // events in; the status line never waits for a button.
        if (const WaitHandle handle = watch->Handle(); handle != kNoWaitHandle) {
            NotifyWhenReady(handle, *this, [this] { ShowConnection(); });
        }
        watch->SetOnChange([this] { QMetaObject::invokeMethod(this, [this] { ShowConnection(); }, Qt::QueuedConnection); });
    }
    ShowConnection();

    setWindowTitle(FromLatin1(kApplicationTitle) + QLatin1Char(' ') + FromLatin1(CONFIG_VERSION));
    if (QScreen* target = screen()) {
        // The window manager's frame is not known before the window is shown: a title bar
        // is assumed here and the real frame is taken into account once it is there.
        const int border = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
        const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight);
        FitInto(target->availableGeometry(), QMargins(border, title + border, border, border));
    }
}

QRect MainWindow::FitInto(const QRect& available, const QMargins& frame) {
    // The designed layout: every tab in view and every page at its full size.
    pages_->setUsesScrollButtons(false);
    const QSize wanted = sizeHint().expandedTo(kDesignedSize);
    // One pixel of slack on each side: at a fractional scale factor the frame's place is
    // rounded to whole device pixels and may otherwise end one pixel past the screen.
    const QRect room = available.marginsRemoved(QMargins(1, 1, 1, 1));
    const QSize size = wanted.boundedTo(room.size().shrunkBy(frame)).expandedTo(QSize(1, 1));
    pages_->setUsesScrollButtons(size.width() < wanted.width());
    setFixedSize(size);
    const QRect placed = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size.grownBy(frame), room);
    setGeometry(placed.marginsRemoved(frame));
    return placed;
}

void MainWindow::KeepFrameOnScreen() {
    // Only while the window manager frames and places the newly shown window: later the
    // user may move it wherever they like.
    if (!shownAt_.isValid() || shownAt_.hasExpired(kFramingTime) || fitting_) return;
    const QWindow* window = windowHandle();
    QScreen* target = screen();
    if (window == nullptr || target == nullptr) return;
    const QRect available = target->availableGeometry();
    if (available.contains(frameGeometry())) return;
    fitting_ = true;
    FitInto(available, window->frameMargins());
    fitting_ = false;
}

void MainWindow::showEvent(QShowEvent* event) {
    if (!shownAt_.isValid()) {
        shownAt_.start();
        // The focus is drawn from the start, as after a Tab, not only once a key was pressed.
        setAttribute(Qt::WA_KeyboardFocusChange);
    }
    QWidget::showEvent(event);
    KeepFrameOnScreen();
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    KeepFrameOnScreen();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    KeepFrameOnScreen();
}

MainWindow::~MainWindow() {
    if (device_.watch != nullptr) device_.watch->SetOnChange({});
}

void MainWindow::ShowConnection() {
    // The notifications are taken in any case: one left unread would wake the loop again
    // and again.
    std::vector<HidInterface> present;
    if (device_.watch != nullptr) {
        device_.watch->Update();
        present = device_.watch->Present();
    } else {
        present = device_.backend.Enumerate();
    }
    if (busy_ && status_->text() == FromLatin1(kCloseRefusedText)) return;
    DeviceLink aim;
    aim.devicePath = device_.path;
    aim.serialNumber = device_.serial;
    status_->setText(FromUserText(ConnectionStatus(present, aim)));
}

void MainWindow::SetOperationButtonsEnabled(bool enabled) {
    for (QWidget* button : operationButtons_) button->setEnabled(enabled);
}

void MainWindow::RunClick(const std::function<void()>& handler, bool holdSignals) {
    BusyGuard guard(*this);
    busy_ = true;
    const QPointer<QWidget> focused = QApplication::focusWidget();
    SetOperationButtonsEnabled(false);
    std::optional<BusyPointer> busyPointer(std::in_place);
    {
        // A request to end the program (Ctrl+C in the terminal, a logout) waits for the
        // operation; it is told at once, while the page loop or a dialog lets events in.
        const std::optional<SignalHold> hold = holdSignals ? std::make_optional<SignalHold>() : std::nullopt;
        QTimer notice;
        QObject::connect(&notice, &QTimer::timeout, this, [this] { AnnounceHeldRequest(); });
        notice.start(kHeldRequestPollMs);
        RunClickHandler(*dialogs_, handler);
        // After a message about a setting the user is taken to it.
        if (std::optional<FieldId> failed = configurator_->TakeFailedField()) ShowField(*failed);
        if (device_.access != nullptr) {
            if (std::optional<UserText> failed = device_.access->TakeSaveError()) dialogs_->Error(*failed);
        }
        AnnounceHeldRequest();
    }
    busy_ = false;
    busyPointer.reset();
    SetOperationButtonsEnabled(true);
    // A button that was disabled lost the focus; any other move of the focus (to a setting
    // that a message was about) stays.
    if (QWidget* back = focused.data(); back != nullptr && isActiveWindow() &&
                                        std::find(operationButtons_.begin(), operationButtons_.end(), back) != operationButtons_.end()) {
        back->setFocus(Qt::OtherFocusReason);
    }
    ShowConnection();
    if (holdSignals && SignalHold::Requested()) close();
}

void MainWindow::AnnounceHeldRequest() {
    if (!SignalHold::TakeNotice()) return;
    std::cerr << kInterruptedLine << std::endl;
    log_.AddLogLine(kInterruptedLine);
}

void MainWindow::ReadConfigClicked() {
    RunClick([this] { configurator_->ReadConfig(); });
}

void MainWindow::WriteConfigClicked() {
    RunClick([this] { configurator_->WriteConfig(); });
}

void MainWindow::UploadFirmwareClicked() {
    RunClick([this] { configurator_->UploadFirmware(); });
}

void MainWindow::SaveToFileClicked() {
    RunClick([this] { configurator_->SaveToFile(); });
}

void MainWindow::ReadFromFileClicked() {
    RunClick([this] { configurator_->ReadFromFile(); });
}

void MainWindow::SpecialStringsClicked() {
    // Reading the help is no operation: a request to end the program ends it at once.
    RunClick(
        [this] {
            const ArrowWhileAsking arrow;
            help_->exec();
        },
        false);
}

void MainWindow::ShowField(FieldId id) {
    for (std::size_t i = 0; i < kPageCount; ++i) {
        if (kPages[i].page == Field(id).page) pages_->setCurrentIndex(static_cast<int>(i));
    }
    fields_.Widget(id)->setFocus(Qt::OtherFocusReason);
}

void MainWindow::StepPage(int delta) {
    const int count = pages_->count();
    const int index = ((pages_->currentIndex() + delta) % count + count) % count;
    pages_->setCurrentIndex(index);
    FocusFirstField(index);
}

void MainWindow::FocusFirstField(int page) {
    const Page shown = kPages[static_cast<std::size_t>(page)].page;
    for (const FieldDef& def : kFieldTable) {
        if (def.page == shown && fields_.Enabled(def.id)) {
            fields_.Widget(def.id)->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pages_->tabBar() && event->type() == QEvent::Shortcut) {
        const bool handled = static_cast<QObject*>(pages_->tabBar())->event(event);
        FocusFirstField(pages_->currentIndex());
        return handled;
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (busy_) {
        // Not kept for later: the user sees the operation's result, then closes again.
        event->ignore();
        status_->setText(FromLatin1(kCloseRefusedText));
        return;
    }
    QWidget::closeEvent(event);
}

}  // namespace nimbo
