// What a screen reader is told about the window, read through the toolkit's accessibility
// interfaces: each control's name, description, role and value.
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QKeySequence>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include "WindowFixture.h"

namespace nimbo::test {
namespace {

using enum FieldId;

// The expectation records a failure without leaving the function, so a null still reaches the
// caller; an ASSERT_NE after the call is what ends the test before the pointer is used.
QAccessibleInterface* Accessible(QObject* object) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    EXPECT_NE(iface, nullptr);
    return iface;
}

QString Latin1(std::string_view text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

// Walks kFieldTable itself, so a row added there is checked too; SCOPED_TRACE puts the setting's
// name into the failure message.
TEST_F(WindowTest, EveryFieldIsNamedByItsSettingAndDescribedByItsHint) {
    form->show();
    for (const FieldDef& def : kFieldTable) {
        SCOPED_TRACE(std::string(def.name));
        QAccessibleInterface* iface = Accessible(form->Fields().Widget(def.id));
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->text(QAccessible::Name).toStdString(), AccessibleName(def.id));
        EXPECT_EQ(iface->text(QAccessible::Description), Latin1(def.hint));
    }
}

// A choice list is named by its setting whatever item it shows; the item is its value.
TEST_F(WindowTest, ChoiceListsGiveTheSettingAsNameAndTheItemAsValue) {
    form->show();
    for (const FieldDef& def : kFieldTable) {
        if (def.kind != FieldKind::Choice) continue;
        SCOPED_TRACE(std::string(def.name));
        QAccessibleInterface* iface = Accessible(form->Fields().Widget(def.id));
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->role(), QAccessible::ComboBox);
        // Nothing has been chosen in this window yet, so the item expected is the one at
        // startIndex.
        const QString item = Latin1(Items(def.items)[static_cast<std::size_t>(def.startIndex)]);
        EXPECT_EQ(iface->text(QAccessible::Value), item);
        // The item is its text too: what a reader reads of a closed list.
        QAccessibleTextInterface* text = iface->textInterface();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(0, text->characterCount()), item);
        EXPECT_EQ(text->characterCount(), item.size());
        // The drop-down list with every item is its child.
        ASSERT_EQ(iface->childCount(), 1);
        QAccessibleInterface* list = iface->child(0);
        ASSERT_NE(list, nullptr);
        // Compared as QObject pointers: the child must be the combo box's own view, not just some
        // list with the same items.
        EXPECT_EQ(list->object(), static_cast<QObject*>(form->Fields().Choice(def.id)->view()));
        EXPECT_EQ(iface->indexOfChild(list), 0);
    }
    QAccessibleInterface* beacon3 = Accessible(form->Fields().Widget(Beacon3_dest));
    ASSERT_NE(beacon3, nullptr);
    QAccessibleTextInterface* text = beacon3->textInterface();
    ASSERT_NE(text, nullptr);
    QAccessibleActionInterface* actions = beacon3->actionInterface();
    ASSERT_NE(actions, nullptr);
    // The interfaces were fetched before this change, so the checks below pass only if they read
    // the box as it is now and not as it was when they were queried.
    form->Fields().SetItemIndex(Beacon3_dest, 1);
    EXPECT_EQ(beacon3->text(QAccessible::Name), "Beacon 3 destination");
    EXPECT_EQ(beacon3->text(QAccessible::Value), "APQK020");
    // An end of -1 means up to the end of the text, here all seven characters.
    EXPECT_EQ(text->text(0, -1), "APQK020");
    // Offsets count from 0 and the end is left out: in "APQK020" offsets 2 and 3 are Q and K.
    EXPECT_EQ(text->text(2, 4), "QK");
    // An end past the text is cut to its length, so 5 to 99 gives offsets 5 and 6.
    EXPECT_EQ(text->text(5, 99), "20");
    // With no item chosen the value and the text are empty, while the name stays and the action
    // that opens the list is still offered.
    form->Fields().SetItemIndex(Beacon3_dest, -1);
    EXPECT_EQ(beacon3->text(QAccessible::Name), "Beacon 3 destination");
    EXPECT_EQ(beacon3->text(QAccessible::Value), "");
    EXPECT_EQ(text->characterCount(), 0);
    EXPECT_EQ(text->text(0, -1), "");
    EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
}

TEST_F(WindowTest, WindowIsAFrameNamedByItsTitleAndLogAndProgressAreNamed) {
    form->show();
    QAccessibleInterface* window = Accessible(form.get());
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), "Nimbo Configurator v1.09");
    EXPECT_EQ(Accessible(Find<QPlainTextEdit>("log"))->text(QAccessible::Name), "Log");
    EXPECT_EQ(Accessible(Find<QProgressBar>("progress"))->text(QAccessible::Name), "Progress");
    // Buttons read their captions without the shortcut marker, and tell their shortcut.
    QAccessibleInterface* readFromFile = Accessible(Find<QPushButton>("readFromFile"));
    EXPECT_EQ(readFromFile->text(QAccessible::Name), "Read from file");
    // Compared as key sequences rather than as strings, so the way the shortcut is spelled does
    // not matter.
    EXPECT_EQ(QKeySequence(readFromFile->text(QAccessible::Accelerator)), QKeySequence(QStringLiteral("Alt+F")));
}

TEST_F(WindowTest, TabRowIsNamedByThePageItShows) {
    form->show();
    auto* pages = Find<QTabWidget>("pages");
    QAccessibleInterface* row = Accessible(pages->tabBar());
    EXPECT_EQ(row->text(QAccessible::Name), "Device settings");
    // The same interface is asked after each switch, so its name has to follow the current page.
    // The captions match only while kPages is in the order of the tabs.
    for (int i = 0; i < static_cast<int>(kPageCount); ++i) {
        pages->setCurrentIndex(i);
        EXPECT_EQ(row->text(QAccessible::Name), Latin1(kPages[static_cast<std::size_t>(i)].caption));
    }
}

}  // namespace
}  // namespace nimbo::test
