// The widget-backed field set: lists, typed and pasted text against the maximum length,
// the 8-bit mapping, and the click reaction of the check boxes.
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

#include "WindowFixture.h"
#include "app/QtText.h"

namespace nimbo::test {
namespace {

using enum FieldId;

TEST_F(WindowTest, AnIndexOutsideTheListLeavesNoSelection) {
    WidgetFieldSet& fields = form->Fields();
    const std::pair<FieldId, int> cases[] = {
        {Weather_stationtype, 12}, {Weather_stationtype, 11}, {Debug_ntp, 5}, {WU_sendmethod, 2},
        {Beacon4_dest, 255},       {APRSIS_enable, -1},       {Weather_dest, -7}};
    for (const auto& [id, index] : cases) {
        fields.SetItemIndex(id, 0);
        fields.SetItemIndex(id, index);
        EXPECT_EQ(fields.ItemIndex(id), -1) << Field(id).name << " " << index;
        EXPECT_TRUE(fields.Choice(id)->currentText().isEmpty());
    }
    fields.SetItemIndex(Weather_stationtype, 10);
    EXPECT_EQ(fields.Choice(Weather_stationtype)->currentText(), "Davis Vantage Pro2 Plus");
}

// A hint pops up as a wrapped paragraph with its words unchanged, markup characters shown as
// they are; the control's own tooltip text stays the hint.
TEST_F(WindowTest, HintsPopUpWrapped) {
    form->show();
    WidgetFieldSet& fields = form->Fields();
    for (FieldId id : {Ipdns0, Ipdns3, Callsign, Beacon3_dest}) {
        const FieldDef& def = Field(id);
        ASSERT_FALSE(def.hint.empty()) << def.name;
        QWidget* widget = fields.Widget(id);
        const QString hint = FromLatin1(def.hint);
        EXPECT_EQ(widget->toolTip(), hint);
        QHelpEvent event(QEvent::ToolTip, QPoint(2, 2), widget->mapToGlobal(QPoint(2, 2)));
        QCoreApplication::sendEvent(widget, &event);
        ASSERT_TRUE(QToolTip::isVisible()) << def.name;
        EXPECT_EQ(QToolTip::text(), WrappedToolTip(hint));
        QTextDocument shown;
        shown.setHtml(QToolTip::text());
        EXPECT_EQ(shown.toPlainText().trimmed(), hint);
        QToolTip::hideText();
    }
    EXPECT_EQ(WrappedToolTip("a <b> & c"), "<p style=\"white-space:nowrap\">a &lt;b&gt; &amp; c</p>");

    // A short hint is one line; the long DNS hint takes a few lines of about 60 characters
    // (the toolkit alone would lay it out at a few words a line).
    const auto shownTip = [&](FieldId id) {
        QWidget* widget = fields.Widget(id);
        QHelpEvent event(QEvent::ToolTip, QPoint(2, 2), widget->mapToGlobal(QPoint(2, 2)));
        QCoreApplication::sendEvent(widget, &event);
        QLabel* tip = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() == "qtooltip_label" && top->isVisible()) tip = qobject_cast<QLabel*>(top);
        }
        return tip;
    };
    QLabel* tip = shownTip(Callsign);
    ASSERT_NE(tip, nullptr);
    const int line = tip->fontMetrics().lineSpacing();
    const int character = tip->fontMetrics().averageCharWidth();
    EXPECT_LT(tip->height(), 2 * line);
    EXPECT_GT(tip->width(), tip->fontMetrics().horizontalAdvance(fields.Widget(Callsign)->toolTip()));
    QToolTip::hideText();

    tip = shownTip(Ipdns0);
    ASSERT_NE(tip, nullptr);
    const int oneLine = tip->fontMetrics().horizontalAdvance(fields.Widget(Ipdns0)->toolTip());
    EXPECT_GE(tip->height(), 2 * line);
    EXPECT_LT(tip->height(), 4 * line);
    EXPECT_GT(tip->width(), 45 * character);
    EXPECT_LT(tip->width(), kHintLineCharacters * character + 4 * line);
    EXPECT_LT(tip->width(), oneLine);
    QToolTip::hideText();
}

// The maximum length stops typing and pasting; the program's texts are kept whole, and a
// longer text can then be shortened but not lengthened by the user.
TEST_F(WindowTest, TypingStopsAtTheMaximumWhileTheProgramSetsAnyLength) {
    WidgetFieldSet& fields = form->Fields();
    QLineEdit* ntp = fields.Edit(Ntp_servername);
    const std::string forty(40, 'n');

    ntp->clear();
    QTest::keyClicks(ntp, QString(forty.c_str()));
    EXPECT_EQ(fields.Text(Ntp_servername), std::string(31, 'n'));

    fields.SetText(Ntp_servername, forty);
    EXPECT_EQ(fields.Text(Ntp_servername), forty);
    ntp->end(false);
    QTest::keyClicks(ntp, "x");
    EXPECT_EQ(fields.Text(Ntp_servername), forty);
    QTest::keyClick(ntp, Qt::Key_Backspace);
    QTest::keyClicks(ntp, "xy");
    EXPECT_EQ(fields.Text(Ntp_servername), std::string(39, 'n'));
    // Undo may bring back the longer text; typing still adds nothing to it.
    QTest::keySequence(ntp, QKeySequence::Undo);
    EXPECT_EQ(fields.Text(Ntp_servername), forty);
    QTest::keyClicks(ntp, "x");
    EXPECT_EQ(fields.Text(Ntp_servername), forty);
    ntp->selectAll();
    QTest::keyClicks(ntp, "pool");
    EXPECT_EQ(fields.Text(Ntp_servername), "pool");

    // A ten-character callsign from a file stays whole; typing into it adds nothing.
    fields.SetText(Callsign, "SP9ABCDEFG");
    EXPECT_EQ(fields.Text(Callsign), "SP9ABCDEFG");
    QTest::keyClicks(fields.Edit(Callsign), "Z");
    EXPECT_EQ(fields.Text(Callsign), "SP9ABCDEFG");
}

TEST_F(WindowTest, APasteKeepsWhatFitsAndRefusesCharactersBeyondLatin1) {
    WidgetFieldSet& fields = form->Fields();
    struct Case {
        const char* start;
        int cursor;
        int selectLength;
        QString clip;
        const char* after;
    };
    const Case cases[] = {
        {"", 0, 0, "SP9ABC-7", "SP9ABC"},   // cut to the maximum of 6
        {"SP9", 3, 0, "ABCDEF", "SP9ABC"},  // appended, cut
        {"SP9", 0, 0, "XYZW", "XYZSP9"},    // inserted in front, cut at its end
        {"SP9ABC", 6, 0, "D", "SP9ABC"},    // nothing fits
        {"SP9ABC", 3, 3, "XYZW", "SP9XYZ"}, // a selection is replaced by what fits
        {"SP", 2, 0, QString::fromUtf8("9\u00c9"), "SP9\xc9"},  // É is ISO-8859-1
        {"SP", 2, 0, QString::fromUtf8("9\u20ac"), "SP"},       // the euro sign is not
    };
    for (const Case& c : cases) {
        fields.SetText(Callsign, c.start);
        QLineEdit* edit = fields.Edit(Callsign);
        edit->setSelection(c.cursor, c.selectLength);
        if (c.selectLength == 0) edit->setCursorPosition(c.cursor);
        QGuiApplication::clipboard()->setText(c.clip);
        edit->paste();
        EXPECT_EQ(fields.Text(Callsign), c.after) << c.start << " + " << c.clip.toStdString();
    }
}

// Types any character, as a keyboard layout or an input method would deliver it.
void Type(QWidget* widget, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
    }
}

TEST_F(WindowTest, TypedCharactersOutsideLatin1AreRefused) {
    WidgetFieldSet& fields = form->Fields();
    fields.SetText(Weather_comment, "");
    Type(fields.Edit(Weather_comment), QString::fromUtf8("Caf\u00e9 \u20ac\u0141x"));
    EXPECT_EQ(fields.Text(Weather_comment), "Caf\xe9 x");
}

TEST_F(WindowTest, EveryByteRoundTripsThroughAnEditField) {
    std::string all;
    for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
    form->Fields().SetText(Beacon3_msg, all);
    EXPECT_EQ(form->Fields().Text(Beacon3_msg), all);
    form->Fields().SetText(WU_password, "p\xe4ss");
    EXPECT_EQ(form->Fields().Text(WU_password), "p\xe4ss");
}

TEST_F(WindowTest, CheckBoxesRunTheClickReactionOnEveryChangeOfState) {
    WidgetFieldSet& fields = form->Fields();
    auto clockEnabled = [&] {
        int enabled = 0;
        for (FieldId id : kClockFields) enabled += fields.Enabled(id) ? 1 : 0;
        return enabled;
    };
    fields.SetChecked(Ntp_enable, true);
    EXPECT_EQ(fields.ClickReactions(), 0);

    fields.SetChecked(Ntp_enable, false);
    EXPECT_EQ(fields.ClickReactions(), 1);
    EXPECT_EQ(clockEnabled(), 0);

    fields.SetChecked(Uploadpctime, false);
    EXPECT_EQ(fields.ClickReactions(), 2);
    EXPECT_EQ(clockEnabled(), 5);
    EXPECT_EQ(fields.Text(Rtchour), "9");

    // A click by the user: Ntp_enable applies again what Uploadpctime says.
    fields.CheckBox(Ntp_enable)->click();
    EXPECT_TRUE(fields.Checked(Ntp_enable));
    EXPECT_EQ(clockEnabled(), 5);
    fields.CheckBox(Uploadpctime)->click();
    EXPECT_EQ(fields.ClickReactions(), 4);
    EXPECT_EQ(clockEnabled(), 0);
    EXPECT_EQ(fields.Text(Rtcmin), "5");
}

}  // namespace
}  // namespace nimbo::test
