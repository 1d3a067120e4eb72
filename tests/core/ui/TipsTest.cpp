/*
 * Checks the tips feature on the fake machine. The home page's tip label is filled from a tips
 * file, and the checks show that a file with one line yields that line and a missing file yields
 * an empty label. The tip window's Next button, its show-tips box, which writes item 29 at once,
 * and its Close and Escape are checked as well. Item 29 also decides whether the main window
 * creates a one-shot tips timer.
 */
#include <QCheckBox>
#include <QLabel>
#include <QTimer>

#include "UiTest.h"
#include "core/SettingsManager.h"
#include "core/ui/FrmMain.h"
#include "core/ui/FrmTip.h"
#include "core/ui/Program.h"
#include "platform/Machine.h"

namespace lumexa::test {

using core::TSettingsManager;

class TipsTest : public UiTest
{
protected:
    // The tests write or delete this file on the fake machine before the program or the tip window
    // reads it.
    const std::string tipsPath = R"(C:\Program Files\Lumexa\Tips.dat)";
};

TEST_F(TipsTest, HomePageShowsTheOnlyTipOfAOneLineFile)
{
    // The file's single line ends in CR LF, and the label must show it without the line break.
    WriteFile(tipsPath, "Run Analyze first.\r\n");
    core::ui::TProgram program;
    ASSERT_FALSE(program.Start({}).has_value());
    auto* tip = program.MainWindow()->findChild<QLabel*>(QStringLiteral("lblTip"));
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->text(), QStringLiteral("Run Analyze first."));
    // Shown again: still the only line.
    program.MainWindow()->hide();
    program.MainWindow()->show();
    EXPECT_EQ(tip->text(), QStringLiteral("Run Analyze first."));
}

TEST_F(TipsTest, MissingTipsFileShowsNoTip)
{
    // With no file, the program still starts and the label stays empty.
    machine().Files().DeleteFile(tipsPath);
    core::ui::TProgram program;
    ASSERT_FALSE(program.Start({}).has_value());
    EXPECT_TRUE(program.MainWindow()->findChild<QLabel*>(QStringLiteral("lblTip"))->text().isEmpty());
}

TEST_F(TipsTest, TipWindowWithOneLineAndTheStartupCheckBox)
{
    WriteFile(tipsPath, "Only tip\r\n");
    core::ui::TFrmTip window;
    window.show();
    EXPECT_EQ(window.CurrentTip(), QStringLiteral("Only tip"));
    // With a single tip, Next stays on that tip.
    Click(&window, "btnNextTip");
    EXPECT_EQ(window.CurrentTip(), QStringLiteral("Only tip"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Tip of the day"));

    auto* check = window.findChild<QCheckBox*>(QStringLiteral("chkShowTips"));
    ASSERT_NE(check, nullptr);
    // Each toggle writes item 29 at once, without the window being closed.
    check->setChecked(true);
    EXPECT_TRUE(TSettingsManager::ReadBool(29));
    check->setChecked(false);
    EXPECT_FALSE(TSettingsManager::ReadBool(29));

    Click(&window, "btnClose");
    EXPECT_FALSE(window.isVisible());
    window.show();
    // Escape hides the window just as Close does.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(TipsTest, TipsTimerRunsOnceWhenItem29IsSet)
{
    // Each round stores item 29 first, then starts a fresh program: false must leave TipsTimer
    // null, while true must give an active single-shot timer of 2500 ms.
    for (const bool showTips : {false, true}) {
        ASSERT_TRUE(TSettingsManager::WriteBool(29, showTips));
        core::ui::TProgram program;
        ASSERT_FALSE(program.Start({}).has_value());
        QTimer* timer = program.MainWindow()->TipsTimer();
        EXPECT_EQ(timer != nullptr, showTips) << "item 29 = " << showTips;
        if (timer) {
            EXPECT_TRUE(timer->isActive());
            EXPECT_TRUE(timer->isSingleShot());
            EXPECT_EQ(timer->interval(), 2500);
        }
    }
}

} // namespace lumexa::test
