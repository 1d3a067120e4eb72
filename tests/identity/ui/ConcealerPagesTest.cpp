/*
 * UI tests of the IP concealer window and its settings page, run on the UiTest fixture's scripted
 * machine and dialogs. Messages sent to TApplication's error handler are collected in m_errors
 * instead of being shown, and dialog answers are queued before the call that asks, so a modal
 * question resolves at once. SeedList fills the proxy store before a window is built, so
 * StartUpStep finds a list and asks nothing. Widgets are looked up by object name, so renaming one
 * in a form breaks these tests. The flag test reads pictures from the host and skips itself when
 * they are not installed.
 */
#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

#include "UiTest.h"
#include "core/ui/Application.h"
#include "core/ui/FrmMain.h"
#include "identity/Browsers.h"
#include "identity/Proxifier.h"
#include "identity/ProxyList.h"
#include "identity/ProxyUpdater.h"
#include "identity/Settings.h"
#include "identity/TcpSocket.h"
#include "identity/ui/FrmIPConcealer.h"
#include "identity/ui/FrmIPConcealerSettings.h"
#include "platform/Processes.h"

namespace lumexa::test {

using identity::ui::TFrmIPConcealer;
using identity::ui::TFrmIPConcealerSettings;

namespace {
// findChild searches every level of children; a missing name records a non-fatal failure that
// names the widget.
template <typename T> T* Find(QWidget& page, const char* name)
{
    T* widget = page.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}
} // namespace

class ConcealerPagesTest : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // The handler captures this, so TearDown resets it before the fixture goes away; otherwise
        // a later error would call into a destroyed test object.
        core::ui::TApplication::SetErrorHandler([this](const std::string& text) { m_errors.push_back(text); });
    }
    void TearDown() override
    {
        core::ui::TApplication::SetErrorHandler(nullptr);
        UiTest::TearDown();
    }
    // A public proxy in France and a premium one with its login in the United States.
    void SeedList()
    {
        // The store is opened on the test machine, and ReplaceProxies swaps in the whole list.
        auto proxies = identity::TDMProxy::Open(machine());
        ASSERT_TRUE(proxies);
        identity::TProxyInfo open;
        open.Name = "Open";
        open.Host = "10.0.0.1";
        open.Port = 8080;
        open.Country = "FR";
        open.Free = true;
        // Copied from the open proxy, so it shares port 8080 and differs only in name, host,
        // country, being paid, and having a password.
        identity::TProxyInfo paid = open;
        paid.Name = "Paid";
        paid.Host = "10.0.0.2";
        paid.Country = "US";
        paid.Free = false;
        paid.Password = "p";
        ASSERT_TRUE((*proxies)->ReplaceProxies({open, paid}));
    }
    static std::uint16_t FreePort()
    {
        // Listen(0) lets the system choose an unused port; the listener closes when the function
        // returns, so the port is handed back free for the proxifier to bind.
        identity::TTcpListener listener;
        EXPECT_TRUE(listener.Listen(0));
        return listener.Port();
    }
    const std::vector<std::string>& Errors() const { return m_errors; }

private:
    std::vector<std::string> m_errors;
};

TEST_F(ConcealerPagesTest, TheWindowShowsTheMachineAndAsksForAnUpdateOfAnEmptyList)
{
    TFrmIPConcealer page;
    EXPECT_EQ(page.windowTitle(), QStringLiteral("IP Concealer"));
    EXPECT_EQ(Find<QLabel>(page, "lblComputerName")->text(), QStringLiteral("LUMEXA-PC"));
    EXPECT_EQ(Find<QLabel>(page, "lblWorkgroup")->text(), QStringLiteral("WORKGROUP"));
    // Before StartUpStep runs, the masked address still reads "Loading...".
    EXPECT_EQ(Find<QLabel>(page, "lblMaskedIP")->text(), QStringLiteral("Loading..."));

    // With an empty list StartUpStep asks whether to update; the queued "No" declines, which
    // leaves no proxy to select and the select button disabled.
    dialogs().QueueAnswer(platform::DialogResult::No);
    page.StartUpStep();
    ASSERT_EQ(dialogs().Shown().size(), 1u);
    EXPECT_EQ(dialogs().Shown()[0].text, "Would you like to update IP Concealer proxies now?");
    EXPECT_EQ(dialogs().Shown()[0].caption, "Lumexa - IP Concealer");
    EXPECT_EQ(Find<QLabel>(page, "lblMaskedIP")->text(), QStringLiteral("No IP Selected"));
    EXPECT_TRUE(Find<QPushButton>(page, "btnStart")->isEnabled());
    EXPECT_FALSE(Find<QPushButton>(page, "btnStop")->isEnabled());
    EXPECT_FALSE(Find<QToolButton>(page, "btnSelectIP")->isEnabled());
}

TEST_F(ConcealerPagesTest, StartAndStopAndAPortThatIsNotSet)
{
    SeedList();
    TFrmIPConcealer page;
    page.StartUpStep(); // a list is there: nothing is asked
    EXPECT_TRUE(dialogs().Shown().empty());

    // Port 0 is refused: Start fails, reports through the error handler, leaves the proxifier
    // inactive and keeps the Start button enabled.
    page.Settings().SetLocalProxyPort(0);
    EXPECT_FALSE(page.Start());
    EXPECT_EQ(Errors(), (std::vector<std::string>{"Local proxy port not set"}));
    EXPECT_FALSE(page.Proxifier().Active());
    EXPECT_TRUE(Find<QPushButton>(page, "btnStart")->isEnabled());

    // A running Firefox is offered to be closed first; "No" leaves it running.
    machine().Processes().SetScripted(std::vector<platform::ProcessEntry>{{"firefox-esr", 42}});
    dialogs().QueueAnswer(platform::DialogResult::No);
    page.Settings().SetLocalProxyPort(FreePort());
    ASSERT_TRUE(page.Start());
    ASSERT_EQ(dialogs().Shown().size(), 1u);
    EXPECT_EQ(dialogs().Shown()[0].caption, "IP Concealer - Running Browser Checker");
    EXPECT_NE(dialogs().Shown()[0].text.find("\nMozilla Firefox"), std::string::npos);
    EXPECT_TRUE(machine().Processes().IsRunning(42));
    // Returns the process list to its normal, unscripted behaviour for the rest of the test.
    machine().Processes().SetScripted(std::nullopt);
    EXPECT_TRUE(page.Proxifier().Active());
    EXPECT_FALSE(Find<QPushButton>(page, "btnStart")->isEnabled());
    EXPECT_TRUE(Find<QPushButton>(page, "btnStop")->isEnabled());
    // Starting stores the concealing flag at once, so a fresh ReadOnly copy already sees it.
    EXPECT_TRUE(identity::TSettings(identity::TSettingsAccess::ReadOnly).IPConcealStatus());

    // A proxy picked from the menu shows and is stored.
    page.SelectProxy(1, false);
    EXPECT_EQ(Find<QLabel>(page, "lblMaskedIP")->text(), QStringLiteral("10.0.0.1"));
    EXPECT_EQ(Find<QLabel>(page, "lblCountry")->text(), QStringLiteral("France"));
    EXPECT_EQ(page.Settings().RemoteProxyHost(), "10.0.0.1");

    // The window's own "S&top" does what the button does.
    auto* stop = page.findChild<QAction*>(QStringLiteral("actStop"));
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->text(), QStringLiteral("S&top"));
    EXPECT_TRUE(stop->isEnabled());
    // Triggering the action stops the proxifier, disables the action itself and clears the stored
    // flag.
    stop->trigger();
    EXPECT_FALSE(page.Proxifier().Active());
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_FALSE(identity::TSettings(identity::TSettingsAccess::ReadOnly).IPConcealStatus());
}

TEST_F(ConcealerPagesTest, TheSettingsPageLoadsAndApplies)
{
    SeedList();
    TFrmIPConcealer concealer;
    concealer.StartUpStep();
    concealer.Settings().SetDownloaded(1536);
    // The page works on the concealer's own TSettings, so the counter set just above shows up on
    // it: 1536 bytes / 1024 = 1.50 K.
    TFrmIPConcealerSettings page(concealer);
    EXPECT_EQ(page.windowTitle(), QStringLiteral("IP Concealer Settings"));
    // PageShown fills the widgets from the settings; before that call they hold no loaded values.
    page.PageShown();

    EXPECT_EQ(Find<QSpinBox>(page, "spnPort")->value(), 5287);
    EXPECT_EQ(Find<QLabel>(page, "lblTotalDownloaded")->text(), QStringLiteral("1.50 K"));
    auto* browsers = Find<QListWidget>(page, "clbBrowsers");
    // Only installed browsers are listed: the XP machine has Internet Explorer 6.
    ASSERT_EQ(browsers->count(), 1);
    EXPECT_EQ(browsers->item(0)->text(), QStringLiteral("Microsoft IE 6.0"));
    EXPECT_TRUE(Find<QRadioButton>(page, "rbNoProxy")->isChecked());
    EXPECT_FALSE(Find<QComboBox>(page, "cmbPublicProxies")->isEnabled());
    // Public proxies are listed as "Country [Name]", and the list stays disabled while "no proxy"
    // is chosen.
    EXPECT_EQ(Find<QComboBox>(page, "cmbPublicProxies")->itemText(0), QStringLiteral("France [Open]"));

    // Unticking Internet Explorer unticks the system proxy the three browsers share.
    browsers->item(0)->setCheckState(Qt::Unchecked);
    Find<QRadioButton>(page, "rbPublicProxies")->setChecked(true);
    Find<QSpinBox>(page, "spnPort")->setValue(6000);
    // Apply writes the page's choices through to the registry, which a ReadOnly copy then reads
    // back.
    page.Apply();
    const identity::TSettings stored(identity::TSettingsAccess::ReadOnly);
    EXPECT_EQ(stored.LocalProxyPort(), 6000);
    EXPECT_EQ(stored.RemoteProxyType(), identity::RemoteProxyPublic);
    EXPECT_EQ(stored.RemoteProxyHost(), "10.0.0.1");
    EXPECT_EQ(stored.CustomValue("UseProxyIE"), "0");
    EXPECT_EQ(stored.CustomValue("UseProxySafari"), "0");
    EXPECT_EQ(stored.CustomValue("UseProxyChrome"), "0");
    // The FF value was never written, so it reads as empty rather than "0".
    EXPECT_EQ(stored.CustomValue("UseProxyFF"), "");

    // Leaving the page shows the choice in the concealer window.
    page.PageLeft();
    // PageLeft hands the choice to the concealer window, which then shows the public proxy's
    // address.
    EXPECT_EQ(Find<QLabel>(concealer, "lblMaskedIP")->text(), QStringLiteral("10.0.0.1"));
}

TEST_F(ConcealerPagesTest, TheProgramStaysOpenWhileTheListIsBeingUpdated)
{
    // An update server that takes the connection and never answers keeps the update running.
    identity::TTcpListener silent;
    // The listener accepts connections but never answers, so the update transfer stays open until
    // it is stopped.
    ASSERT_TRUE(silent.Listen(0));
    core::ui::TFrmMain main;
    // The page is parented to the main window, which owns it and deletes it.
    auto* page = new TFrmIPConcealer(&main);
    page->Settings().SetUpdateServer("127.0.0.1:" + std::to_string(silent.Port()) + "/vcs");
    page->Updater()->SetActive(true);
    ASSERT_TRUE(page->Busy());
    // CanCloseProgram is a callable that may be empty; the check makes sure something is installed
    // before it is called.
    ASSERT_TRUE(main.CanCloseProgram);
    EXPECT_FALSE(main.CanCloseProgram());
    ASSERT_FALSE(dialogs().Shown().empty());
    EXPECT_EQ(dialogs().Shown().back().text, "One moment please...IP Concealer is currently updating your proxy list");
    EXPECT_EQ(dialogs().Shown().back().caption, "Lumexa - IP Concealer");

    // Deactivating the updater ends the transfer, so the page is no longer busy and the program
    // may close again.
    page->Updater()->SetActive(false); // the stop ends the transfer
    EXPECT_FALSE(page->Busy());
    EXPECT_TRUE(main.CanCloseProgram());
}

TEST_F(ConcealerPagesTest, FlagsComeFromTheInstalledPicturesAndOnlyForPlainCodes)
{
    // Counts the pixels with any opacity in the 16 × 16 pixmap; an empty icon gives 0.
    const auto opaquePixels = [](const QIcon& icon) {
        const QImage image = icon.pixmap(16, 16).toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        return count;
    };
    // Nothing outside the flags folder is ever read, and an unknown country has an empty picture.
    EXPECT_EQ(opaquePixels(identity::ui::FlagIcon("../../etc/hostname")), 0);
    EXPECT_EQ(opaquePixels(identity::ui::FlagIcon("--")), 0);
    // Skips the rest when the picture files are missing from the host, since the count below
    // depends on them.
    if (!QFile::exists(QStringLiteral("/usr/share/flags/countries/16x11/fr.png")))
        GTEST_SKIP() << "famfamfam-flag-png is not installed (scripts/setup installs it)";
    // 16 x 11 centred on 16 x 16.
    EXPECT_EQ(opaquePixels(identity::ui::FlagIcon("FR")), 16 * 11);
}

} // namespace lumexa::test
