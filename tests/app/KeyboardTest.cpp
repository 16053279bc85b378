// The window driven from the keyboard alone: where the focus starts and where it goes after
// a message about a setting, the Alt shortcuts of the buttons and pages, and the page keys
// from anywhere in the window.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <set>

#include "WindowFixture.h"

namespace nimbo::test {
namespace {

using enum FieldId;

class KeyboardTest : public WindowTest {
protected:
    void SetUp() override {
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    QTabWidget* Pages() { return Find<QTabWidget>("pages"); }
    QWidget* FieldWidget(FieldId id) { return form->Fields().Widget(id); }
};

TEST_F(KeyboardTest, FocusStartsOnTheFirstFieldOfTheFirstPage) {
    EXPECT_EQ(QApplication::focusWidget(), FieldWidget(Weather_stationtype));
}

// Every button and page has its own Alt letter, and the caption still reads as before.
TEST_F(KeyboardTest, ButtonsAndPagesHaveDistinctAltShortcuts) {
    std::set<QString> keys;
    for (const char* name : {"readConfig", "writeConfig", "uploadFirmware", "saveToFile", "readFromFile"}) {
        const QKeySequence key = QKeySequence::mnemonic(Find<QPushButton>(name)->text());
        EXPECT_FALSE(key.isEmpty()) << name;
        EXPECT_TRUE(keys.insert(key.toString()).second) << name;
    }
    for (int i = 0; i < Pages()->count(); ++i) {
        const QKeySequence key = QKeySequence::mnemonic(Pages()->tabText(i));
        EXPECT_FALSE(key.isEmpty()) << i;
        EXPECT_TRUE(keys.insert(key.toString()).second) << i;
    }
}

TEST_F(KeyboardTest, AltLetterPressesItsButton) {
    const std::pair<const char*, Qt::Key> buttons[] = {
        {"readConfig", Qt::Key_R}, {"writeConfig", Qt::Key_W}, {"uploadFirmware", Qt::Key_U}, {"saveToFile", Qt::Key_S}, {"readFromFile", Qt::Key_F}};
    for (const auto& [name, key] : buttons) {
        QSignalSpy clicked(Find<QPushButton>(name), &QPushButton::clicked);
        QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
        // A shortcut presses the button visibly and clicks it a moment later.
        EXPECT_TRUE(clicked.count() == 1 || clicked.wait(2000)) << name;
    }
}

TEST_F(KeyboardTest, AltLetterShowsItsPageAndFocusesItsFirstField) {
    const std::tuple<Qt::Key, int, FieldId> cases[] = {
        {Qt::Key_T, 1, telnet_user},     {Qt::Key_N, 2, Uploadpctime}, {Qt::Key_V, 3, Aprsis1_servername},
        {Qt::Key_E, 4, APRSIS_enable},   {Qt::Key_B, 5, Beacon1_dest}, {Qt::Key_G, 6, WU_enable},
        {Qt::Key_D, 0, Weather_stationtype}};
    for (const auto& [key, page, first] : cases) {
        QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
        EXPECT_EQ(Pages()->currentIndex(), page);
        EXPECT_EQ(QApplication::focusWidget(), FieldWidget(first)) << page;
    }
}

// Ctrl+Tab and its kin change the page wherever the focus is, wrapping round at the ends.
TEST_F(KeyboardTest, PageKeysWorkFromAnywhereInTheWindow) {
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int step;
    };
    const Key keys[] = {{Qt::Key_Tab, Qt::ControlModifier, 1},
                        {Qt::Key_PageDown, Qt::ControlModifier, 1},
                        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, -1},
                        {Qt::Key_PageUp, Qt::ControlModifier, -1}};
    QWidget* const places[] = {FieldWidget(Latitude), Find<QPushButton>("readConfig"), Find<QPlainTextEdit>("log"),
                               Pages()->tabBar()};
    for (const Key& k : keys) {
        for (QWidget* place : places) {
            Pages()->setCurrentIndex(0);
            place->setFocus();
            ASSERT_EQ(QApplication::focusWidget(), place);
            QTest::keyClick(place, k.key, k.modifiers);
            const int expected = k.step > 0 ? 1 : 6;
            EXPECT_EQ(Pages()->currentIndex(), expected) << place->objectName().toStdString() << " " << k.key;
            EXPECT_EQ(QApplication::focusWidget(), FieldWidget(expected == 1 ? telnet_user : WU_enable));
        }
    }
    // Round the end: from the last page to the first.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(Pages()->currentIndex(), 0);
}

// After a validation or conversion message about a setting, that setting's page is shown
// and the setting has the focus; the message reads as before.
TEST_F(KeyboardTest, AMessageAboutASettingTakesTheUserToIt) {
    struct Case {
        const char* button;
        FieldId field;
        const char* value;
        int page;
        const char* kind;
        const char* message;
    };
    const Case cases[] = {
        {"writeConfig", Beacon3_txrate_aprsis, "2", 5, "information", "Beacon 3 tx rate (APRSIS) range error (5 - 1440)."},
        {"writeConfig", telnet_port, "", 1, "error", "'' is not a valid integer value."},
        {"writeConfig", Ipdns3, "256", 0, "information", "DNS - range error (0 - 255)."},
        {"saveToFile", WU_rapidfirerate, "x", 6, "error", "'x' is not a valid integer value."},
    };
    QTemporaryDir folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(Field(c.field).name);
        const std::string before = form->Fields().Text(c.field);
        form->Fields().SetText(c.field, c.value);
        Find<QPushButton>("specialStrings")->setFocus();
        Pages()->setCurrentIndex(2);
        dialogs.shown.clear();
        if (std::string_view(c.button) == "saveToFile") dialogs.QueueFile(folder.filePath("nimbo.cfg").toStdString());
        Find<QPushButton>(c.button)->click();
        const auto boxes = std::count_if(dialogs.shown.begin(), dialogs.shown.end(),
                                         [](const Shown& s) { return s.kind != "save"; });
        ASSERT_EQ(boxes, 1);
        EXPECT_EQ(dialogs.shown.back().kind, c.kind);
        EXPECT_EQ(dialogs.shown.back().text, c.message);
        EXPECT_EQ(Pages()->currentIndex(), c.page);
        EXPECT_EQ(QApplication::focusWidget(), FieldWidget(c.field));
        form->Fields().SetText(c.field, before);
    }
    // A message about no setting leaves page and focus alone.
    dialogs.shown.clear();
    backend.SetPresent(false);
    Pages()->setCurrentIndex(2);
    FieldWidget(Uploadpctime)->setFocus();
    Find<QPushButton>("writeConfig")->click();
    EXPECT_EQ(Pages()->currentIndex(), 2);
    EXPECT_EQ(QApplication::focusWidget(), FieldWidget(Uploadpctime));
}

}  // namespace
}  // namespace nimbo::test
