/*
 * Tests the main window TFrmMain as a started TProgram builds it: page switching and pages that
 * refuse to be left, the Home and popup buttons, floating pages, which navigation items are
 * enabled, the group bar, shell launches, closing, the tray menu, the settings password gate,
 * background work ownership and the session-end hook. Each test gets a fresh program from the
 * fixture and reaches buttons by object name. Pages are TTestPage objects registered under page
 * numbers. Shell launches are checked as journal lines on the test machine. The password tests
 * switch setting 31 on and answer the Password dialog through OnNextModal before calling
 * CheckSettingsPassword.
 */
#include "core/ui/FrmMain.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>

#include "UiTest.h"
#include "core/BackgroundWork.h"
#include "core/MessageTable.h"
#include "core/Schedule.h"
#include "core/SettingsManager.h"
#include "core/ui/GroupBar.h"
#include "core/ui/HomePage.h"
#include "core/ui/Navigation.h"
#include "core/ui/Program.h"
#include "core/ui/ShellCommands.h"
#include "core/ui/TrayIcon.h"
#include "platform/Machine.h"
#include "platform/Shell.h"

namespace lumexa::test {

using core::TSettingsManager;
using core::ui::TFrmMain;

// SetUp starts a new TProgram and keeps a pointer to its main window. TearDown destroys the
// program before UiTest::TearDown runs, so no window from one test survives into the next.
class FrmMainTest : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        m_program = std::make_unique<core::ui::TProgram>();
        // The test treats an empty result from Start as a successful start.
        ASSERT_FALSE(m_program->Start({}).has_value());
        m_main = m_program->MainWindow();
    }
    void TearDown() override
    {
        // The program is reset first, so the window and its pages are gone before the base fixture
        // cleans up.
        m_program.reset();
        UiTest::TearDown();
    }

    TFrmMain& main() { return *m_main; }
    // Passes the main window to the new test page's constructor, then registers the page under the
    // given number so that ShowPage and the navigation can reach it.
    TTestPage* AddPage(int page)
    {
        auto* window = new TTestPage(m_main);
        m_main->RegisterPage(page, window);
        return window;
    }
    // Searches the whole widget tree under the main window by object name and returns null when
    // nothing matches.
    QToolButton* Button(const char* name) { return m_main->findChild<QToolButton*>(QString::fromLatin1(name)); }

private:
    std::unique_ptr<core::ui::TProgram> m_program;
    // Does not own the window; it points into m_program and is valid only between SetUp and
    // TearDown.
    TFrmMain* m_main = nullptr;
};

TEST_F(FrmMainTest, PageThatRefusesToBeLeftStaysActive)
{
    TTestPage* busy = AddPage(5);
    TTestPage* other = AddPage(6);
    ASSERT_TRUE(main().ShowPage(5));
    EXPECT_EQ(busy->shown, 1);
    // The registered page learns its host: HostPage matches the widget the main window keeps for
    // page 5.
    EXPECT_EQ(busy->HostPage(), main().PageWidget(5));

    // With canLeave false, both ShowPage and the Home button are refused. The active page stays 5,
    // its left count stays 0 and the target page is never shown.
    busy->canLeave = false;
    EXPECT_FALSE(main().ShowPage(6));
    Click(&main(), "btnHome");
    EXPECT_EQ(main().ActivePage(), 5);
    EXPECT_EQ(busy->left, 0);
    EXPECT_EQ(other->shown, 0);

    busy->canLeave = true;
    // The second argument reaches the page as its PageMode, here 1.
    EXPECT_TRUE(main().ShowPage(6, 1));
    EXPECT_EQ(main().ActivePage(), 6);
    EXPECT_EQ(busy->left, 1);
    EXPECT_EQ(other->shown, 1);
    EXPECT_EQ(other->PageMode(), 1);
    // Showing the active page again is no switch.
    EXPECT_TRUE(main().ShowPage(6));
    EXPECT_EQ(other->shown, 1);
}

TEST_F(FrmMainTest, HomeAndPopupWindowAreDisabledOnTheHomePageOnly)
{
    AddPage(5);
    // Page 0 is the home page. Both buttons are disabled there and become enabled as soon as
    // another page is active.
    EXPECT_FALSE(Button("btnHome")->isEnabled());
    EXPECT_FALSE(Button("btnPopupWindow")->isEnabled());
    main().ShowPage(5);
    EXPECT_TRUE(Button("btnHome")->isEnabled());
    EXPECT_TRUE(Button("btnPopupWindow")->isEnabled());
    Click(&main(), "btnHome");
    EXPECT_EQ(main().ActivePage(), 0);
    EXPECT_FALSE(Button("btnPopupWindow")->isEnabled());
}

TEST_F(FrmMainTest, FloatedPageDocksAgainWhenClosed)
{
    TTestPage* page = AddPage(5);
    main().ShowPage(5);
    // Floating turns the page into its own top-level window and takes the main window away, either
    // minimized or hidden.
    Click(&main(), "btnPopupWindow");
    EXPECT_TRUE(page->Floating());
    EXPECT_TRUE(page->isWindow());
    EXPECT_TRUE(page->isVisible());
    EXPECT_TRUE(main().isMinimized() || !main().isVisible());
    // The notification area cannot restore the program while a page floats.
    main().RestoreFromTray();
    EXPECT_TRUE(main().isMinimized() || !main().isVisible());

    // close() returns false, so the close is refused. Instead the page docks back into its host
    // widget, and the main window comes back with the same page active.
    EXPECT_FALSE(page->close());
    EXPECT_FALSE(page->Floating());
    EXPECT_FALSE(page->isWindow());
    EXPECT_EQ(page->parentWidget(), main().PageWidget(5));
    EXPECT_TRUE(page->isVisible());
    EXPECT_TRUE(main().isVisible());
    EXPECT_FALSE(main().isMinimized());
    EXPECT_EQ(main().ActivePage(), 5);
}

TEST_F(FrmMainTest, NavigationItemsOfToolsNotBuiltAreDisabled)
{
    const QString notAvailable = QStringLiteral("This tool is not available yet");
    // Walks every item of every group. Page items are enabled only for the page numbers listed
    // below. Other actions are enabled except PluginsWizard and ProfilesManager. Every disabled
    // item carries the not-available tooltip, and every enabled one has no tooltip.
    for (const auto& group : core::ui::NavigationGroups()) {
        for (const auto& item : group.items) {
            QToolButton* button = Button(item.objectName.data());
            ASSERT_NE(button, nullptr) << item.objectName;
            // The pages built so far: the Tracks Eraser, About, the two report pages, the program
            // options, the IE protector and the start-up manager.
            const bool expected = item.action == core::ui::TNavAction::Page
                                      ? (item.page == 6 || item.page == core::ui::AboutPage || item.page == 18 ||
                                         item.page == 20 || item.page == 21 || item.page == 22 || item.page == 23)
                                      : item.action != core::ui::TNavAction::PluginsWizard &&
                                            item.action != core::ui::TNavAction::ProfilesManager;
            EXPECT_EQ(button->isEnabled(), expected) << "item: " << item.objectName;
            EXPECT_EQ(button->toolTip(), expected ? QString() : notAvailable) << "item: " << item.objectName;
        }
    }
    // Registering page 19 afterwards enables navFileShredder and clears its tooltip. Giving
    // PluginsWizard a modal window makes its item run that window when clicked.
    AddPage(19);
    EXPECT_TRUE(Button("navFileShredder")->isEnabled());
    EXPECT_TRUE(Button("navFileShredder")->toolTip().isEmpty());
    bool opened = false;
    main().SetModalWindow(core::ui::TNavAction::PluginsWizard, [&] { opened = true; });
    Click(&main(), "navPluginsWizard");
    EXPECT_TRUE(opened);
}

TEST_F(FrmMainTest, OneGroupOpenAtATimeAndClosingOneShowsHome)
{
    const auto& bar = main().GroupBar();
    // Group indexes come from the bar: Tracks Eraser is 0 and Help is 8. Opening Help unchecks
    // Tracks Eraser and hides its items.
    Click(&main(), "grpTracksEraser");
    EXPECT_EQ(bar.OpenGroup(), 0);
    Click(&main(), "grpHelp");
    EXPECT_EQ(bar.OpenGroup(), 8);
    EXPECT_FALSE(Button("grpTracksEraser")->isChecked());
    EXPECT_FALSE(Button("navTracksEraser")->isVisible());
    EXPECT_TRUE(Button("navAbout")->isVisible());

    Click(&main(), "navAbout");
    EXPECT_EQ(main().ActivePage(), core::ui::AboutPage);
    // Clicking the open group's header again closes it (OpenGroup becomes -1) and returns to page
    // 0, even though About was active.
    Click(&main(), "grpHelp");
    EXPECT_EQ(bar.OpenGroup(), -1);
    EXPECT_EQ(main().ActivePage(), 0);
}

TEST_F(FrmMainTest, ShellItemsAreJournalled)
{
    const std::string windows = machine().Shell().WindowsDirectory();
    Click(&main(), "navPerformanceMonitor");
    EXPECT_TRUE(JournalHas("SHELLEXEC open \"" + windows + "\\system32\\perfmon.exe\""));
    Click(&main(), "navHelp");
    EXPECT_TRUE(JournalHas("SHELLEXEC open \"C:\\Program Files\\Lumexa\\Help\\lumexa.chm\""));
    // The expected LiveUpdate line spells the verb Open while the others use open; JournalHas is
    // given the exact text.
    Click(&main(), "btnLiveUpdate");
    EXPECT_TRUE(JournalHas("SHELLEXEC Open \"C:\\Program Files\\Lumexa\\LiveUpdate.exe\""));
    Click(&main(), "lnkSupportHome");
    // The web links open the pages named in the machine's config, so the expected lines are built
    // from those values.
    EXPECT_TRUE(JournalHas("SHELLEXEC open \"" + machine().Config().supportHomePage + "\""));
    Click(&main(), "lnkFaq");
    EXPECT_TRUE(JournalHas("SHELLEXEC open \"" + machine().Config().faqPage + "\""));
    Click(&main(), "lnkSupportTicket");
    EXPECT_TRUE(JournalHas("SHELLEXEC open \"" + machine().Config().supportTicketPage + "\""));
}

TEST_F(FrmMainTest, SystemRestoreFollowsTheWindowsVersionsOrder)
{
    const std::string windows = machine().Shell().WindowsDirectory();
    const std::string xp = windows + "\\system32\\restore\\rstrui.exe";
    const std::string vista = windows + "\\system32\\rstrui.exe";
    struct Case
    {
        const char* name;
        bool hasXp;
        bool hasVista;
        std::optional<std::string> expected;
    };
    // The restore-folder path wins whenever it exists. The system32 path is used only when it is
    // the only one present, and with neither there is no path.
    const Case cases[] = {
        {"neither", false, false, std::nullopt},
        {"only system32", false, true, vista},
        {"both", true, true, xp},
        {"only restore folder", true, false, xp},
    };
    for (const Case& c : cases) {
        // Both files are deleted first, so each case starts with only the files it lists.
        machine().Files().DeleteFile(xp);
        machine().Files().DeleteFile(vista);
        if (c.hasXp)
            WriteFile(xp, "MZ");
        if (c.hasVista)
            WriteFile(vista, "MZ");
        EXPECT_EQ(core::ui::SystemRestorePath(machine()), c.expected) << "case: " << c.name;
        const std::size_t before = machine().JournalLines().size();
        Click(&main(), "navSystemRestore");
        const auto lines = machine().JournalLines();
        // A found path adds exactly one journal line that names it in quotes. With no path, the
        // click adds no line at all.
        if (c.expected) {
            ASSERT_EQ(lines.size(), before + 1) << "case: " << c.name;
            EXPECT_NE(lines.back().find("\"" + *c.expected + "\""), std::string::npos) << "case: " << c.name;
        } else {
            EXPECT_EQ(lines.size(), before) << "case: " << c.name;
        }
    }
}

TEST_F(FrmMainTest, ClosingRespectsThePageAndTheConcealer)
{
    TTestPage* page = AddPage(5);
    main().ShowPage(5);
    QSignalSpy closed(&main(), &TFrmMain::ProgramClosed);

    page->canLeave = false;
    // While the page refuses to be left, the close image, TryClose and the tray's Exit action all
    // leave the window visible and emit no ProgramClosed.
    Click(&main(), "imgClose");
    EXPECT_FALSE(main().TryClose());
    main().Tray().Menu()->findChild<QAction*>(QStringLiteral("actExit"))->trigger();
    EXPECT_TRUE(main().isVisible());
    EXPECT_EQ(closed.count(), 0);

    page->canLeave = true;
    // A CanCloseProgram that returns false also blocks closing, even with a willing page. Setting
    // it to null removes that check.
    main().CanCloseProgram = [] { return false; };
    EXPECT_FALSE(main().TryClose());
    EXPECT_EQ(closed.count(), 0);

    main().CanCloseProgram = nullptr;
    Click(&main(), "imgClose");
    EXPECT_FALSE(main().isVisible());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(page->left, 0); // closing asks the page but does not leave it
}

TEST_F(FrmMainTest, TrayOpenIsEnabledOnlyWhileTheWindowIsAway)
{
    QAction* open = main().Tray().Menu()->findChild<QAction*>(QStringLiteral("actOpen"));
    ASSERT_NE(open, nullptr);
    // The test calls UpdateMenu before each check, after the window's state has changed, so Open
    // is checked against the current state.
    main().Tray().UpdateMenu();
    EXPECT_FALSE(open->isEnabled());
    main().MinimizeApplication();
    main().Tray().UpdateMenu();
    EXPECT_TRUE(open->isEnabled());
    open->trigger();
    EXPECT_TRUE(main().isVisible());
    EXPECT_FALSE(main().isMinimized());

    // The empty entries are actions with no text, such as separators. Help and Language are
    // submenus.
    const QStringList expected{"Open", "", "&Help", "&Language", "", "Exit Lumexa"};
    QStringList shown;
    for (const QAction* action : main().Tray().Menu()->actions())
        shown << action->text();
    EXPECT_EQ(shown, expected);
    QStringList help;
    for (const QAction* action : main().Tray().Menu()->findChild<QMenu*>(QStringLiteral("mnuHelp"))->actions())
        help << action->text();
    EXPECT_EQ(help, (QStringList{"&Contents and Topics", "&Online Support", "Online &FAQ", "Submit Support Ticket"}));
}

// Switches setting 31 on before each test, which makes CheckSettingsPassword ask for the password
// stored in setting 32.
class PasswordGateTest : public FrmMainTest
{
protected:
    void SetUp() override
    {
        FrmMainTest::SetUp();
        ASSERT_TRUE(TSettingsManager::WriteBool(31, true));
    }
    // Answers the "Password" dialog with each text in turn; a null text closes it.
    std::vector<bool> Answer(const std::vector<const char*>& texts)
    {
        std::vector<bool> stillOpen;
        // The handler is registered before CheckSettingsPassword opens the modal dialog, because
        // that call does not return until the dialog closes. After each login click it records
        // whether the dialog is still visible.
        OnNextModal([&stillOpen, texts](QWidget* dialog) {
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Password"));
            for (const char* text : texts) {
                if (!text) {
                    dialog->close();
                    return;
                }
                dialog->findChild<QLineEdit*>(QStringLiteral("edtPassword"))->setText(QString::fromUtf8(text));
                Click(dialog, "btnLogin");
                stillOpen.push_back(dialog->isVisible());
            }
        });
        // Keeps the gate's answer so that each test can check it after the dialog is done.
        m_result = main().CheckSettingsPassword();
        return stillOpen;
    }
    bool m_result = false;
};

TEST_F(PasswordGateTest, WrongPasswordKeepsTheDialogOpen)
{
    ASSERT_TRUE(TSettingsManager::WriteString(32, "Secret"));
    // Only the case differs from the stored Secret, so the first try fails. The dialog stays open
    // and one message box is shown, then the null entry closes the dialog and the gate refuses.
    const std::vector<bool> open = Answer({"secret", nullptr});
    EXPECT_EQ(open, std::vector<bool>{true});
    EXPECT_FALSE(m_result);
    ASSERT_EQ(dialogs().Shown().size(), 1u);
    EXPECT_EQ(dialogs().Shown()[0].text, "Invalid password, Try again");
}

TEST_F(PasswordGateTest, RightPasswordUnlocksForTheRestOfTheRun)
{
    ASSERT_TRUE(TSettingsManager::WriteString(32, "Secret"));
    // The blanks around the typed text are ignored, so " Secret " matches and the dialog closes
    // after the second try.
    const std::vector<bool> open = Answer({"wrong", " Secret "});
    EXPECT_EQ(open, (std::vector<bool>{true, false}));
    EXPECT_TRUE(m_result);
    // No dialog any more: a dialog here would never be answered and the call would hang.
    EXPECT_TRUE(main().CheckSettingsPassword());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(PasswordGateTest, PasswordStoredWithBlanksCanBeMatched)
{
    struct Case
    {
        const char* name;
        const char* stored;
        const char* typed;
    };
    // Blanks at either end of the stored or the typed text do not matter, but the case of the
    // letters does.
    const Case cases[] = {
        {"leading blank", " Secret", "Secret"},
        {"trailing blank", "Secret ", "Secret"},
        {"both typed", "Secret", "  Secret  "},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(TSettingsManager::WriteString(32, c.stored));
        EXPECT_TRUE(core::ui::TPasswordGate::Matches(c.typed)) << "case: " << c.name;
    }
    ASSERT_TRUE(TSettingsManager::WriteString(32, " Secret"));
    EXPECT_FALSE(core::ui::TPasswordGate::Matches("secret")) << "case-sensitive";
    // The dialog accepts the plain text against the stored " Secret", just as Matches does.
    Answer({"Secret"});
    EXPECT_TRUE(m_result);
}

TEST_F(PasswordGateTest, GuardedItemDoesNothingWhenTheGateRefuses)
{
    ASSERT_TRUE(TSettingsManager::WriteString(32, "Secret"));
    AddPage(6);
    // Closing the dialog without a password makes the gate refuse, so the guarded Tracks Eraser
    // item leaves the home page active.
    OnNextModal([](QWidget* dialog) { dialog->close(); });
    Click(&main(), "navTracksEraser");
    EXPECT_EQ(main().ActivePage(), 0);
    // Ungated items need no password.
    Click(&main(), "navAbout");
    EXPECT_EQ(main().ActivePage(), core::ui::AboutPage);
}

TEST_F(FrmMainTest, NoPasswordIsAskedWhenItem31IsOff)
{
    // This fixture does not switch setting 31 on, so even with a stored password the check passes
    // and no dialog appears.
    ASSERT_TRUE(TSettingsManager::WriteString(32, "Secret"));
    EXPECT_TRUE(main().CheckSettingsPassword());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace lumexa::test

namespace lumexa::test {

TEST_F(FrmMainTest, TheWindowDoesTheBackgroundWorkUnlessAnotherProcessDoes)
{
    // The program's own window takes the background work at start, so its home page shows no note.
    ASSERT_EQ(main().BackgroundOwner(), core::TBackgroundOwner::ThisProcess);
    const auto* note = main().Home().findChild<QLabel*>(QStringLiteral("lblBackgroundNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(main().Home().BackgroundNote().isEmpty());

    // A second window of the same machine finds the work taken, as it would find the daemon's.
    TFrmMain second;
    EXPECT_FALSE(second.BackgroundOwner().has_value());
    // Before StartBackgroundWork the second window has no owner. Afterwards it reports the work as
    // owned by another process, and its home page explains this.
    second.StartBackgroundWork();
    EXPECT_EQ(second.BackgroundOwner(), core::TBackgroundOwner::OtherProcess);
    EXPECT_TRUE(second.Home().BackgroundNote().startsWith(QStringLiteral("The Lumexa daemon watches this machine")));
}

TEST_F(FrmMainTest, TheSessionsEndRunsTheCleaningHookFirstWithItem24)
{
    // With date setting 21 at 0 and setting 24 off, SessionEnding leaves the last run at 0. Once
    // 24 is on, the session end records the clock's current time as the last run.
    ASSERT_TRUE(TSettingsManager::WriteDate(21, 0));
    main().SessionEnding();
    EXPECT_EQ(core::TSchedule::GetLastRun(), 0);
    ASSERT_TRUE(TSettingsManager::WriteBool(24, true));
    main().SessionEnding();
    EXPECT_EQ(core::TSchedule::GetLastRun(), machine().Clock().Now());
}

} // namespace lumexa::test
