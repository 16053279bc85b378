// The main window as it opens: caption, pages, start values, hints, labels, focus order, size.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <cstdlib>
#include <map>
#include <vector>

#include "WindowFixture.h"
#include "app/HelpWindow.h"

namespace nimbo::test {
namespace {

using enum FieldId;

// What a caption reads: the "&" before its Alt shortcut letter only underlines that letter.
QString Reads(const QString& caption) { return QString(caption).remove(QLatin1Char('&')); }

// Checks the window before any action: nothing in it clicks, types or calls show(), so the empty
// log, the progress value 0 and page 0 are what construction alone leaves behind.
TEST_F(WindowTest, OpensWithCaptionSevenPagesAndDeviceSettingsShown) {
    EXPECT_EQ(form->windowTitle(), "Nimbo Configurator v1.09");
    auto* pages = Find<QTabWidget>("pages");
    ASSERT_EQ(pages->count(), 7);
    // The order matters as well as the names: entry i is compared with tab i, and the tab order
    // and small-screen tests also pick pages by these positions, for example 5 for the beacons.
    const std::vector<std::pair<QString, QString>> expected = {
        {"deviceSettingsPage", "Device settings"},  {"telnetAccessPage", "Telnet access"},  {"timePage", "RTC/NTP time"},
        {"aprsisServersPage", "APRS-IS Servers"}, {"aprsisWeatherPage", "APRS-IS Weather"}, {"aprsisBeaconsPage", "APRS-IS Beacons"},
        {"weatherUndergroundPage", "WeatherUnderground"}};
    // The literal 7 is a valid bound only because the ASSERT above ends the test on any other
    // count; widget(i) returns null past the last page and would be dereferenced here.
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(pages->widget(i)->objectName(), expected[static_cast<std::size_t>(i)].first);
        EXPECT_EQ(Reads(pages->tabText(i)), expected[static_cast<std::size_t>(i)].second);
    }
    EXPECT_EQ(pages->currentIndex(), 0);

    auto* memo = Find<QPlainTextEdit>("log");
    EXPECT_TRUE(memo->toPlainText().isEmpty());
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    auto* bar = Find<QProgressBar>("progress");
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_EQ(bar->value(), 0);

    const std::map<QString, QString> buttons = {{"readConfig", "Read config"},   {"writeConfig", "Write config"},
                                                {"uploadFirmware", "Upload firmware"}, {"saveToFile", "Save to file"},
                                                {"readFromFile", "Read from file"}, {"specialStrings", "Special strings"}};
    // toLatin1() makes a temporary byte array that lives until the end of the full expression, so
    // the name stays valid for the whole lookup.
    for (const auto& [name, caption] : buttons) EXPECT_EQ(Reads(Find<QPushButton>(name.toLatin1())->text()), caption);
}

// Every control holds the start value of a freshly opened window, which the in-memory
// field set models: the table's values, the clock fields at the current UTC time and
// disabled, both check boxes ticked.
TEST_F(WindowTest, EveryFieldHoldsTheStartValueOfAFreshWindow) {
    // Built from the fixture's clock, so the expected date and time fields come from a fixed time
    // and do not depend on when the test runs.
    const MemoryFieldSet fresh(clock);
    WidgetFieldSet& fields = form->Fields();
    for (const FieldDef& def : kFieldTable) {
        SCOPED_TRACE(std::string(def.name));
        // The name is passed as pointer and length, so the comparison doesn't rely on a
        // terminating zero after the table's text.
        EXPECT_EQ(fields.Widget(def.id)->objectName(), QLatin1String(def.name.data(), static_cast<qsizetype>(def.name.size())));
        EXPECT_EQ(fields.Enabled(def.id), fresh.Enabled(def.id));
        // Each kind of control is read through its own getter: text for both edit kinds, the
        // selected index for a choice, the tick for a check box. A new kind needs its own case
        // here, or its start value goes unchecked.
        switch (def.kind) {
            case FieldKind::Edit:
            case FieldKind::MaskedEdit: EXPECT_EQ(fields.Text(def.id), fresh.Text(def.id)); break;
            case FieldKind::Choice: EXPECT_EQ(fields.ItemIndex(def.id), fresh.ItemIndex(def.id)); break;
            case FieldKind::CheckBox: EXPECT_EQ(fields.Checked(def.id), fresh.Checked(def.id)); break;
        }
    }
    // Filling in the start values must not count as a user's click, so the counter is still 0 once
    // the window is built and its fields have been read.
    EXPECT_EQ(fields.ClickReactions(), 0);
}

// The test above compares the window with the field table's model; this one pins literal texts, so
// a wrong table entry shows up even when window and model agree on it.
TEST_F(WindowTest, StartValuesShowAsTheUserSeesThem) {
    WidgetFieldSet& fields = form->Fields();
    EXPECT_EQ(fields.Choice(Beacon1_dest)->currentText(), "APQK020");
    EXPECT_EQ(fields.Choice(Weather_dest)->currentText(), "APQK020");
    // Beacon 1 starts with a different destination from the other seven, so the loop begins at 2.
    for (int n = 2; n <= 8; ++n) EXPECT_EQ(fields.Choice(BeaconDest(n))->currentText(), "BEACON0");
    for (FieldId id : {Debug_aprsis, Debug_ntp, Debug_dns, Debug_weather, Debug_wunderground}) {
        EXPECT_EQ(fields.Choice(id)->currentText(), "Enabled");
    }
    EXPECT_EQ(fields.Choice(APRSIS_enable)->currentText(), "Disabled");
    EXPECT_EQ(fields.Choice(WU_enable)->currentText(), "Disabled");
    EXPECT_EQ(fields.Choice(WU_sendmethod)->currentText(), "Normal");
    EXPECT_EQ(fields.Choice(Weather_stationtype)->currentText(), "WS-2300");

    // The numbers carry no leading zeros: the month reads 3 and the minute 5, not 03 and 05.
    const std::pair<FieldId, const char*> clockTexts[] = {
        {Rtcyear, "2024"}, {Rtcmonth, "3"}, {Rtcday, "7"}, {Rtchour, "9"}, {Rtcmin, "5"}};
    for (const auto& [id, text] : clockTexts) {
        EXPECT_EQ(fields.Edit(id)->text(), text);
        EXPECT_FALSE(fields.Edit(id)->isEnabled());
    }

    // Password echo changes only what is drawn. Text() still returns the real characters, which
    // the two comparisons after this loop rely on.
    for (FieldId id : {telnet_password, Aprsis_pass, WU_password}) {
        EXPECT_EQ(fields.Edit(id)->echoMode(), QLineEdit::Password);
    }
    EXPECT_EQ(fields.Text(telnet_password), "kzwpd");
    EXPECT_EQ(fields.Text(Aprsis_pass), "80716");
    EXPECT_EQ(fields.Edit(Callsign)->echoMode(), QLineEdit::Normal);
}

TEST_F(WindowTest, FieldsCarryTheirHintsAndNoneWhereTheyHaveNone) {
    // A field without a hint has an empty one in the table, so this one comparison covers both
    // halves of the test's name.
    for (const FieldDef& def : kFieldTable) {
        EXPECT_EQ(form->Fields().Widget(def.id)->toolTip().toStdString(), def.hint) << def.name;
    }
    // Pinned as a literal because the loop above takes its expectation from the table and would
    // accept a changed wording there.
    EXPECT_EQ(form->Fields().Widget(Aprsis_pass)->toolTip(),
              "You login to APRS-IS network. If you don't know it, you should ask your local APRS-IS "
              "administrator.");
    EXPECT_TRUE(form->Fields().Widget(Aprsis1_port)->toolTip().isEmpty());
    EXPECT_TRUE(form->Fields().Widget(Debug_ntp)->toolTip().isEmpty());
    EXPECT_TRUE(form->Fields().Widget(WU_stationid)->toolTip().isEmpty());
}

// Each field is named after its label for assistive tools, and each label leads to its field.
TEST_F(WindowTest, EveryLabelIsTheBuddyOfItsFieldAndNamesIt) {
    // Keyed by the field, so it keeps one label per field: where two labels share a buddy, the
    // later one in findChildren order replaces the earlier. The first server name has two, its row
    // label and the column heading.
    std::map<QWidget*, QString> labelOf;
    for (QLabel* label : form->findChildren<QLabel*>()) {
        if (label->buddy() != nullptr) labelOf[label->buddy()] = label->text();
    }
    for (const FieldDef& def : kFieldTable) {
        QWidget* widget = form->Fields().Widget(def.id);
        const QString label = QString::fromLatin1(def.label.data(), static_cast<qsizetype>(def.label.size()));
        EXPECT_EQ(widget->accessibleName(), QString::fromStdString(AccessibleName(def.id))) << def.name;
        // A check box shows its caption itself, so it is compared directly and needs no buddy
        // label.
        if (def.kind == FieldKind::CheckBox) {
            EXPECT_EQ(form->Fields().CheckBox(def.id)->text(), label);
            continue;
        }
        // A column heading stands over its first row only.
        const bool laterRow = (def.page == Page::AprsisBeacons && def.id > Beacon1_msg) ||
                              def.id == Aprsis2_port || def.id == Aprsis3_port ||
                              (def.page == Page::DeviceSettings && def.id >= Ipaddr0 &&
                               (Index(def.id) - Index(Ipaddr0)) % 4 != 0);
        // Such fields still had their accessible name checked above; only the label lookup is
        // skipped. From Ipaddr0 on, index offsets 0, 4, 8 and so on must have a label, while
        // offsets 1 to 3 are later parts of the same address and need none.
        if (laterRow) continue;
        // Asked with contains() first because operator[] would insert an empty text for a missing
        // field and hide that no label leads to it.
        ASSERT_TRUE(labelOf.contains(widget)) << def.name;
        EXPECT_EQ(labelOf[widget], label) << def.name;
    }
    // The other column headings lead to the first field below them.
    EXPECT_EQ(labelOf[form->Fields().Widget(Aprsis1_servername)], "Server 1:");
    // Searched by text and not through labelOf, which holds only the row label for this field.
    bool headingFound = false;
    for (QLabel* label : form->findChildren<QLabel*>()) {
        if (label->text() == "APRS-IS servers:") headingFound = label->buddy() == form->Fields().Widget(Aprsis1_servername);
    }
    EXPECT_TRUE(headingFound);
}

// The focus moves through each page in reading order: down the rows, left to right within
// a row; the grids row by row; a block beside another after it.
TEST_F(WindowTest, TabOrderFollowsTheReadingOrderOfEachPage) {
    form->show();
    auto* pages = Find<QTabWidget>("pages");
    // Turns the widgets met in the focus chain back into ids, so a failure prints field ids
    // instead of pointers.
    std::map<QWidget*, FieldId> fieldOf;
    for (const FieldDef& def : kFieldTable) fieldOf[form->Fields().Widget(def.id)] = def.id;
    auto* special = Find<QPushButton>("specialStrings");

    std::vector<FieldId> beacons;
    // Adds destination, rate and message for one beacon before going to the next, 24 ids in all.
    // Going column by column would give the same ids in the wrong order.
    for (int n = 1; n <= 8; ++n) beacons.insert(beacons.end(), {BeaconDest(n), BeaconRate(n), BeaconMsg(n)});
    // Indexed by page. The disabled clock fields are listed too, because the walk below looks at
    // the focus policy and not at whether a widget is enabled.
    const std::vector<std::vector<FieldId>> expected = {
        {Weather_stationtype, Latitude, Longitude, Ipaddr0, Ipaddr1, Ipaddr2, Ipaddr3, Ipmask0, Ipmask1, Ipmask2,
         Ipmask3, Ipgate0, Ipgate1, Ipgate2, Ipgate3, Ipdns0, Ipdns1, Ipdns2, Ipdns3},
        {telnet_user, telnet_password, telnet_port, Debug_aprsis, Debug_ntp, Debug_dns, Debug_weather,
         Debug_wunderground},
        {Uploadpctime, Rtcyear, Rtcmonth, Rtcday, Rtchour, Rtcmin, Ntp_enable, Ntp_servername},
        {Aprsis1_servername, Aprsis1_port, Aprsis2_servername, Aprsis2_port, Aprsis3_servername, Aprsis3_port,
         Aprsis_user, Aprsis_pass},
        {APRSIS_enable, Callsign, Ssid, Weather_dest, Weather_txrate_aprsis, Weather_comment},
        beacons,
        {WU_enable, WU_stationid, WU_password, WU_normalserver, WU_rapidfireserver, WU_sendmethod, WU_normalrate,
         WU_rapidfirerate},
    };
    for (int i = 0; i < pages->count(); ++i) {
        SCOPED_TRACE(pages->tabText(i).toStdString());
        pages->setCurrentIndex(i);
        std::vector<FieldId> chain;
        bool specialFirst = false;
        // From the tab row, through the page, until the log box.
        for (QWidget* w = pages->tabBar()->nextInFocusChain(); w != Find<QPlainTextEdit>("log");
             w = w->nextInFocusChain()) {
            // The chain runs through the whole window, so widgets of other pages are passed over,
            // as are those that Tab doesn't stop at, such as plain labels.
            if (!pages->widget(i)->isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus)) continue;
            // An empty chain at this point means that no field came before the button.
            if (w == special) specialFirst = chain.empty();
            if (fieldOf.contains(w)) chain.push_back(fieldOf[w]);
        }
        EXPECT_EQ(chain, expected[static_cast<std::size_t>(i)]);
        if (i == 5) {
            EXPECT_TRUE(specialFirst);
        }
    }
}

// The scroll area that holds page `i`'s controls.
QScrollArea* PageScroller(QTabWidget& pages, int i) {
    // Uses EXPECT because a gtest ASSERT can't be used in a function that returns a value; a page
    // that is no scroll area is reported and comes back as null.
    auto* scroller = qobject_cast<QScrollArea*>(pages.widget(i));
    EXPECT_NE(scroller, nullptr);
    return scroller;
}

// Where the screen has room, the window has its designed size: every tab in view, no page
// scrolls; it is centred with its frame on the screen, and cannot be resized or maximised.
TEST_F(WindowTest, OnAScreenWithRoomTheWindowHasItsDesignedLayout) {
    form->show();
    // Screen and frame are handed in, so the result doesn't hang on the real display. The margins
    // are left, top, right, bottom: the frame adds 2 to the width and 22 to the height, so a 529
    // by 436 window would occupy 531 by 458.
    const QRect screen(0, 0, 1920, 1200);
    const QMargins frame(1, 21, 1, 1);
    const QRect placed = form->FitInto(screen, frame);
    // Lets pending layout and resize events run, since the sizes read below are only settled after
    // them.
    QApplication::processEvents();
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    EXPECT_GE(form->width(), 529);
    EXPECT_GE(form->height(), 436);
    EXPECT_EQ(placed.size(), form->size().grownBy(frame));
    EXPECT_TRUE(screen.contains(placed));
    // One pixel of slack, because QRect::center() works in whole pixels: the centre of 1920
    // columns is 959, and an odd width can't be centred exactly on an even one.
    EXPECT_LE(std::abs(placed.center().x() - screen.center().x()), 1);
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowMinimizeButtonHint);
    auto* pages = Find<QTabWidget>("pages");
    EXPECT_FALSE(pages->usesScrollButtons());
    EXPECT_LE(pages->tabBar()->sizeHint().width(), pages->width());
    for (int i = 0; i < pages->count(); ++i) {
        // Each page is made current and its events are run before its scroll bars are read; a
        // maximum of 0 then means that nothing lies outside the view.
        pages->setCurrentIndex(i);
        QApplication::processEvents();
        QScrollArea* scroller = PageScroller(*pages, i);
        EXPECT_EQ(scroller->verticalScrollBar()->maximum(), 0) << pages->tabText(i).toStdString();
        EXPECT_EQ(scroller->horizontalScrollBar()->maximum(), 0) << pages->tabText(i).toStdString();
    }
    auto* bar = Find<QProgressBar>("progress");
    EXPECT_EQ(bar->width(), form->width());
    // QRect::bottom() is the last row inside the rectangle, so a bar flush with the lower edge of
    // a window 436 high ends at 435.
    EXPECT_EQ(bar->geometry().bottom(), form->height() - 1);
}

// On a screen too small for the designed layout the window keeps its frame on the screen;
// the tab row and the pages scroll instead, and a field that takes the focus scrolls into
// view.
TEST_F(WindowTest, OnASmallScreenThePagesScrollAndTheFrameStaysOnTheScreen) {
    form->show();
    // A widget gets the keyboard focus only in the active window, and the scrolling checked below
    // is set off by the focus.
    QApplication::setActiveWindow(form.get());
    // With the frame below, the first screen leaves 632 by 366 for the window, too low for 436;
    // the second leaves 492 by 266, too narrow as well. The second doesn't start at 0,0, so a
    // placement that ignored the origin would fail, and the same window must fit again after the
    // first round.
    for (const QRect& screen : {QRect(0, 0, 640, 400), QRect(100, 50, 500, 300)}) {
        const QMargins frame(4, 30, 4, 4);
        const QRect placed = form->FitInto(screen, frame);
        QApplication::processEvents();
        EXPECT_TRUE(screen.contains(placed)) << placed.x() << "," << placed.y() << " " << placed.width() << "x"
                                             << placed.height();
        EXPECT_EQ(placed.size(), form->size().grownBy(frame));
        EXPECT_EQ(form->minimumSize(), form->maximumSize());
        auto* pages = Find<QTabWidget>("pages");
        EXPECT_TRUE(pages->usesScrollButtons());

        pages->setCurrentIndex(5);
        QApplication::processEvents();
        QScrollArea* beacons = PageScroller(*pages, 5);
        EXPECT_GT(beacons->verticalScrollBar()->maximum(), 0);
        // The last row comes first and then the first row, so the page has to scroll down and back
        // up again.
        for (FieldId id : {BeaconMsg(8), BeaconDest(1)}) {
            QWidget* field = form->Fields().Widget(id);
            field->setFocus();
            QApplication::processEvents();
            // Mapped into the viewport's own coordinates: a field scrolled off the top would have
            // a negative y, and one below would end past the viewport's height.
            const QRect shown(field->mapTo(beacons->viewport(), QPoint(0, 0)), field->size());
            EXPECT_TRUE(beacons->viewport()->rect().contains(shown)) << Field(id).name;
        }
    }
}

// Three rounds show that closing the help leaves it ready to be opened again, with the same place,
// size and texts.
TEST_F(WindowTest, HelpWindowOpensAtItsPlaceAgainAndAgain) {
    for (int round = 0; round < 3; ++round) {
        WithModal([&] { Find<QPushButton>("specialStrings")->click(); },
                  [&](QWidget& modal) {
                      // Compares addresses: each round must show the one window that the form
                      // owns, not a new one.
                      EXPECT_EQ(&modal, &form->Help());
                      EXPECT_EQ(modal.windowTitle(), "Beacon special strings");
                      EXPECT_EQ(modal.pos(), QPoint(538, 301));
                      EXPECT_EQ(modal.minimumSize(), modal.maximumSize());
                      const std::pair<const char*, const char*> lines[] = {
                          {"Label1", "<date> - inserts current time in format: DDHHMM. "},
                          {"Label2", "<lat> - inserts latitude defined on  \"Radio\" Tab."},
                          {"Label3", "<long> - inserts longitude defined on  \"Radio\" Tab."},
                          {"Label4", "Example:"},
                          {"Label5", "@<date>z<lat>/<long>-Nimbo Test."}};
                      for (const auto& [name, text] : lines) {
                          auto* label = modal.findChild<QLabel*>(QLatin1String(name));
                          ASSERT_NE(label, nullptr);
                          EXPECT_EQ(label->text(), text);
                          // The texts hold tags such as <date>, which rich text would swallow as
                          // markup; plain text shows them as typed.
                          EXPECT_EQ(label->textFormat(), Qt::PlainText);
                      }
                      // findChildren() searches all levels, so the five labels are the only
                      // widgets inside, with no button among them.
                      EXPECT_EQ(modal.findChildren<QWidget*>().size(), 5);
                      modal.close();
                  });
        EXPECT_FALSE(form->Help().isVisible());
    }
    // The help is a window of the form's own, so opening it leaves no entry among the scripted
    // message and file dialogs.
    EXPECT_TRUE(dialogs.shown.empty());
}

}  // namespace
}  // namespace nimbo::test
