// The log box and progress bar, and the window held still while a click handler runs.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <stdexcept>

#include "WindowFixture.h"
#include "seams/ConversionError.h"

namespace nimbo::test {
namespace {

// Drives the window's log box, progress bar and click guard through the WindowTest fixture. The
// progress tests write through form->Log(), then call Show() or let events run before they read
// the widgets. The other tests pass handlers to RunClick, which blocks input while a handler runs
// and turns an escaping exception into an error box.
QStringList Lines(QPlainTextEdit& memo) { return memo.toPlainText().split(QLatin1Char('\n')); }

TEST_F(WindowTest, LogLinesAreAppendedAcrossOperationsAndTheBarFollowsTheSteps) {
    auto* memo = Find<QPlainTextEdit>("log");
    auto* bar = Find<QProgressBar>("progress");
    WidgetOperationLog& log = form->Log();

    log.AddLogLine("Nimbo found.");
    log.BeginProgress(64);
    for (int i = 0; i < 9; ++i) log.StepProgress();
    log.AddLogLine("Page read error: 10/64");
    log.Show();
    EXPECT_EQ(bar->value(), 9);
    EXPECT_EQ(bar->maximum(), 64);

    // A second operation starts counting afresh: one step after it puts the bar at 1, not 10,
    // while the lines of the first stay in the box.
    log.BeginProgress(1696);
    log.StepProgress();
    log.AddLogLine("Page written: 1/1696");
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), 1);
    log.ResetProgress();
    log.Show();
    EXPECT_EQ(bar->value(), 0);
    // A reset moves only the position; the range of the last operation, 1696, stays.
    EXPECT_EQ(bar->maximum(), 1696);
    EXPECT_EQ(Lines(*memo), QStringList({"Nimbo found.", "Page read error: 10/64", "Page written: 1/1696"}));
}

// An empty firmware file leaves the range 0 to 0, which must not turn into a busy animation.
TEST_F(WindowTest, AnOperationWithNoStepsLeavesAnEmptyBar) {
    form->Log().BeginProgress(0);
    form->Log().AddLogLine("Firmware upgrade success");
    form->Log().ResetProgress();
    form->Log().Show();
    // The log reports the plain range 0 to 0. The widget gets a wider one, because QProgressBar
    // shows a busy indicator when both limits are 0.
    EXPECT_EQ(form->Log().Minimum(), 0);
    EXPECT_EQ(form->Log().Maximum(), 0);
    EXPECT_EQ(form->Log().Position(), 0);
    auto* bar = Find<QProgressBar>("progress");
    EXPECT_GT(bar->maximum(), bar->minimum());
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(WindowTest, WhileAClickRunsTheWindowTakesNoInputAndCannotBeClosed) {
    form->show();
    auto* saveToFile = Find<QPushButton>("saveToFile");
    int clicks = 0;
    QObject::connect(saveToFile, &QPushButton::clicked, [&] { ++clicks; });
    form->RunClick([&] {
        form->Log().AddLogLine("Page written: 1/64");
        QTest::mouseClick(saveToFile, Qt::LeftButton);
        QTest::keyClicks(form->Fields().Edit(FieldId::Callsign), "x");
        EXPECT_FALSE(form->close());
        EXPECT_TRUE(form->isVisible());
    });
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(form->Fields().Text(FieldId::Callsign), "NOCALL");

    // The same click counts once the handler has returned, so the zero above comes from the guard
    // and not from a button that cannot be clicked.
    QTest::mouseClick(saveToFile, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(form->close());
}

// The error box adds its full stop; the window then goes on working.
TEST_F(WindowTest, AnErrorThatEscapesAClickShowsTheErrorBox) {
    form->RunClick([] { StrToInt("7 "); });
    form->RunClick([] { throw std::runtime_error("Unable to write to /tmp/x.cfg"); });
    // An int carries no message, so the box comes up with an empty text, and no full stop is added
    // to it.
    form->RunClick([] { throw 42; });
    form->RunClick([&] { form->Log().AddLogLine("still here"); });
    ASSERT_EQ(dialogs.shown.size(), 3u);
    EXPECT_EQ(dialogs.shown[0].kind, "error");
    EXPECT_EQ(dialogs.shown[0].text, "'7 ' is not a valid integer value.");
    EXPECT_EQ(dialogs.shown[1].text, "Unable to write to /tmp/x.cfg.");
    EXPECT_EQ(dialogs.shown[2].text, "");
    EXPECT_EQ(Find<QPlainTextEdit>("log")->toPlainText(), "still here");
    EXPECT_TRUE(form->close());
}

}  // namespace
}  // namespace nimbo::test
