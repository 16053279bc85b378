// Renders every tab page and the help and splash windows to PNG files in the build folder,
// so that a person can look at the window as it is drawn.
#include <QApplication>
#include <QDir>
#include <QTabWidget>

#include "WindowFixture.h"
#include "app/HelpWindow.h"
#include "app/SplashScreen.h"

namespace nimbo::test {
namespace {

bool Save(QWidget& widget, const QString& name) {
    const QString file = QDir(QStringLiteral(NIMBO_SCREENSHOT_DIR)).filePath(name + QStringLiteral(".png"));
    return widget.grab().save(file);
}

TEST_F(WindowTest, RendersEveryPageAndTheHelpAndSplashWindows) {
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(NIMBO_SCREENSHOT_DIR)));
    form->Log().AddLogLine("Nimbo found.");
    form->Log().AddLogLine("Page written: 1/64");
    form->Log().BeginProgress(64);
    form->Log().StepProgress();
    form->show();
    QApplication::processEvents();
    auto* pages = form->findChild<QTabWidget*>(QStringLiteral("pages"));
    for (int i = 0; i < pages->count(); ++i) {
        pages->setCurrentIndex(i);
        EXPECT_TRUE(Save(*form, QStringLiteral("page%1-%2").arg(i + 1).arg(pages->widget(i)->objectName())));
    }
    form->Help().show();
    EXPECT_TRUE(Save(form->Help(), QStringLiteral("help-window")));
    form->Help().hide();
    SplashScreen splash;
    splash.show();
    EXPECT_TRUE(Save(splash, QStringLiteral("splash-window")));
}

}  // namespace
}  // namespace nimbo::test
