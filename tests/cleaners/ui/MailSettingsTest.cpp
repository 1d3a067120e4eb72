/*
 * Tests the mail settings page against the simulated machine from UiTest. Each test gets a new
 * page, seeds registry keys, files or stored settings, and in most cases calls PageShown to load
 * them. It then finds widgets by object name, clicks buttons and reads the stored mail settings
 * back. Cli runs the command-line tool in-process on the same machine folder and then makes that
 * folder current again, so selections made there can be compared with what the page shows and
 * saves. Nodes and Entries flatten trees and lists into string vectors so whole contents compare
 * in one assertion.
 */
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include "UiTest.h"
#include "app/Cli.h"
#include "cleaners/MailStores.h"
#include "cleaners/ui/FrmMailIdentities.h"
#include "cleaners/ui/FrmMailSettings.h"
#include "core/SettingsManager.h"
#include "platform/FileSystem.h"
#include "platform/MapiStore.h"
#include "platform/Registry.h"
#include "support/TempDir.h"

namespace lumexa::test {

using cleaners::ui::CheckedData;
using cleaners::ui::TFrmMailSettings;
using core::TSettingsManager;
using platform::HKEY_CURRENT_USER;
using platform::HKEY_LOCAL_MACHINE;

namespace {

// The node captions of a tree with their depth, ticked ones marked "[x]", depth first.
std::vector<std::string> Nodes(const QTreeWidget& tree)
{
    std::vector<std::string> nodes;
    // A std::function is needed because the lambda calls itself and must be named by a type it can
    // refer to. A ticked item "Work" at depth 2 gives "    [x] Work".
    std::function<void(QTreeWidgetItem*, int)> visit = [&](QTreeWidgetItem* node, int depth) {
        // Two spaces of indent per depth level; depth is cast because the string fill constructor
        // takes a size count.
        nodes.push_back(std::string(static_cast<std::size_t>(depth) * 2, ' ') +
                        (node->checkState(0) == Qt::Checked ? "[x] " : "") + node->text(0).toStdString());
        for (int i = 0; i < node->childCount(); ++i)
            visit(node->child(i), depth + 1);
    };
    // Top-level items start at depth 0 and children follow their parent in child order, so
    // expected vectors list each parent right before its subtree.
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        visit(tree.topLevelItem(i), 0);
    return nodes;
}

// Item captions in list order; an empty list gives an empty vector.
std::vector<std::string> Entries(const QListWidget& list)
{
    std::vector<std::string> entries;
    for (int i = 0; i < list.count(); ++i)
        entries.push_back(list.item(i)->text().toStdString());
    return entries;
}

} // namespace

// Fixture owning one page per test, plus helpers that seed the machine the page reads.
class MailSettingsTest : public UiTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first so the machine and dialogs exist before the page is built.
        UiTest::SetUp();
        m_page = std::make_unique<TFrmMailSettings>();
    }
    void TearDown() override
    {
        // Reverse of SetUp: the page is destroyed before the base fixture is torn down.
        m_page.reset();
        UiTest::TearDown();
    }

    TFrmMailSettings& page() { return *m_page; }
    // findChild searches all descendants by object name and returns nullptr when no child of type
    // T has that name.
    template <class T> T* Child(const char* name) { return m_page->findChild<T*>(QString::fromLatin1(name)); }

    void Install(const std::string& client)
    {
        // A key under SOFTWARE\Clients\Mail is what marks a client as installed here; a failed
        // ASSERT returns from this helper only, though the test is still marked failed.
        ASSERT_TRUE(machine().Registry().Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Clients\\Mail\\" + client));
    }
    void SetUserValue(const std::string& key, const std::string& name, const std::string& value)
    {
        const auto created = machine().Registry().Create(HKEY_CURRENT_USER, key);
        ASSERT_TRUE(created);
        ASSERT_TRUE(created->SetString(name, value));
    }
    // lumexa-cli on this machine, in-process, as a second process would run it.
    void Cli(std::vector<std::string> args)
    {
        // The machine root goes in front so the command works on this test's folder.
        args.insert(args.begin(), {"--machine", machine().Root()});
        std::ostringstream out, err;
        // Empty input, so any prompt the command makes reads nothing.
        std::istringstream in;
        const int code = app::RunCli(args, out, err, in);
        // Only the exit code is checked; the error text is printed when it is not 0.
        EXPECT_EQ(code, 0) << err.str();
        // The command leaves no current machine behind; the page reads the same folder again.
        platform::Machine::SetCurrent(OpenMachine(machine().Root()));
    }

    // Four store files, one in a News subfolder; later tests expect the subfolder file listed and
    // Folders.dbx never listed.
    void SeedOutlookExpress()
    {
        WriteFile(R"(C:\OE\Inbox.dbx)", "inbox");
        WriteFile(R"(C:\OE\Folders.dbx)", "index");
        WriteFile(R"(C:\OE\Sent Items.dbx)", "sent");
        WriteFile(R"(C:\OE\News\alt.test.dbx)", "news");
        Install("Outlook Express");
    }

private:
    // Owned by the fixture and reset in TearDown, so no page state carries between tests.
    std::unique_ptr<TFrmMailSettings> m_page;
};

TEST_F(MailSettingsTest, TabsBoxesAndTitleAreAsDesigned)
{
    auto* tabs = Child<QTabWidget>("pgcMail");
    ASSERT_NE(tabs, nullptr);
    const char* captions[] = {"MS Outlook", "Windows Mail", "Thunderbird", "Eudora", "Outlook Express"};
    ASSERT_EQ(tabs->count(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(tabs->tabText(i).toStdString(), captions[i]);
    EXPECT_FALSE(tabs->isTabVisible(1)); // Windows Mail: part of the page, not shown
    EXPECT_TRUE(tabs->isTabVisible(0));
    EXPECT_EQ(page().windowTitle(), QStringLiteral("Email and News Eraser Settings"));
    const std::pair<const char*, const char*> boxes[] = {
        {"chkEnableOExpress", "Enable Outlook Express email and news erasing"},
        {"chkEnableOutlook", "Enable MS Outlook email and news erasing"},
        {"chkEnableEudora", "Enable Eudora email and news erasing"},
        {"chkEnableThunderBird", "Enable Thunderbird email and news erasing"},
        {"chkEnableWinMail", "Enable Windows Mail email and news erasing"},
    };
    for (const auto& [name, caption] : boxes) {
        auto* box = Child<QCheckBox>(name);
        ASSERT_NE(box, nullptr) << name;
        EXPECT_EQ(box->text().toStdString(), caption);
    }
}

TEST_F(MailSettingsTest, OnlyInstalledClientsHaveTheirPanelEnabledAndTheBoxesFollowTheItems)
{
    Install("Outlook Express");
    Install("Eudora 7.1");
    // Setting 117 follows the Eudora tick, as the checks below show: stored true it loads ticked,
    // and unticked then saved it reads false.
    ASSERT_TRUE(TSettingsManager::WriteBool(117, true));
    page().PageShown();
    const std::pair<const char*, bool> panels[] = {{"pnlOExpress", true},
                                                   {"pnlOutlook", false},
                                                   {"pnlEudora", true},
                                                   {"pnlThunderBird", false},
                                                   {"pnlWinMail", false}};
    for (const auto& [name, enabled] : panels)
        EXPECT_EQ(Child<QWidget>(name)->isEnabled(), enabled) << name;
    EXPECT_TRUE(Child<QCheckBox>("chkEnableEudora")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>("chkEnableOExpress")->isChecked());

    Child<QCheckBox>("chkEnableEudora")->setChecked(false);
    // Windows Mail is not installed, so its panel is disabled, yet the tick still saves as setting
    // 119.
    Child<QCheckBox>("chkEnableWinMail")->setChecked(true);
    Click(&page(), "btnSave");
    EXPECT_FALSE(TSettingsManager::ReadBool(117));
    EXPECT_TRUE(TSettingsManager::ReadBool(119));
}

// What `lumexa-cli mail select` stores comes up ticked in the page, and saving it stores the same.
TEST_F(MailSettingsTest, SelectionsMadeByTheCliComeUpTickedAndSaveUnchanged)
{
    SeedOutlookExpress();
    // Outlook
    platform::MapiStore store(machine());
    ASSERT_TRUE(store.Install());
    // Lines are tab-separated "folder" records; Contacts carries a third field "2" and does not
    // appear in tvOutlook below.
    ASSERT_TRUE(
        platform::ImportMapiText(store,
                                 "folder\t\\Personal Folders\nfolder\t\\Personal Folders\\Inbox\n"
                                 "folder\t\\Personal Folders\\Inbox\\Work\nfolder\t\\Personal Folders\\Contacts\t2\n"
                                 "folder\t\\Personal Folders\\Sent Items\n"));
    // Eudora
    Install("Eudora");
    SetUserValue("Software\\Qualcomm\\Eudora\\LaunchManager", "Path#1", R"(C:\Eudora\Eudora.exe)");
    WriteFile(R"(C:\Eudora\In.mbx)", "in");
    WriteFile(R"(C:\Eudora\Work.fol\Boss.mbx)", "boss");
    // Windows Mail
    Install("Windows Mail");
    SetUserValue("Software\\Microsoft\\Windows Mail", "Store Root", R"(C:\WM)");
    WriteFile(R"(C:\WM\Local Folders\Inbox\a.eml)", "a");
    WriteFile(R"(C:\WM\Local Folders\Sent Items\b.eml)", "b");
    // Thunderbird of the host, under the test's folder
    TempDir home;
    const std::string host = home / ".thunderbird/m4il0001.default-release";
    WriteHostFile(host + "/Mail/Local Folders/Inbox", "From a\n");
    WriteHostFile(host + "/Mail/Local Folders/Trash", "From b\n");
    // An empty Archives file with an Archives.sbd folder shows up as the Archives node with 2023
    // under it.
    WriteHostFile(host + "/Mail/Local Folders/Archives", "");
    WriteHostFile(host + "/Mail/Local Folders/Archives.sbd/2023", "From c\n");
    // The .msf file next to 2023 must not appear as a node in the tree.
    WriteHostFile(host + "/Mail/Local Folders/Archives.sbd/2023.msf", "index");

    Cli({"mail", "select", "outlook-express", "--profile", "C:\\OE", "--user", "Main Identity", "Inbox.dbx"});
    Cli({"mail", "select", "outlook", "\\Personal Folders\\Inbox\\Work"});
    Cli({"mail", "select", "eudora", "\\Work.fol\\Boss.mbx"});
    Cli({"mail", "select", "winmail", "\\Local Folders\\Sent Items"});
    Cli({"mail",
         "select",
         "thunderbird",
         "--profile",
         host,
         "--user",
         "default-release",
         "\\Local Folders\\Archives.sbd\\2023",
         "\\Local Folders\\Trash"});
    // Each setting the five commands wrote, read before the page loads so that saving can be
    // checked to store the same strings.
    const std::vector<std::pair<std::string_view, std::string>> stored = {
        {cleaners::OutlookExpressKey, "safelist"},
        {cleaners::MsOutlookKey, "SafeList"},
        {cleaners::EudoraKey, "SafeList"},
        {cleaners::WinMailKey, "SafeList"},
        {cleaners::ThunderBirdKey, "SafeList"},
        {cleaners::ThunderBirdKey, "path"},
    };
    std::vector<std::string> before;
    for (const auto& [key, value] : stored)
        before.push_back(cleaners::ReadMailSetting(key, value));

    // One load fills all five client tabs from the stored settings.
    page().PageShown();

    EXPECT_EQ(Child<QLineEdit>("edtOEUserName")->text(), QStringLiteral("Main Identity"));
    EXPECT_EQ(Child<QLineEdit>("edtOEPath")->text(), QStringLiteral("C:\\OE"));
    EXPECT_EQ(Entries(*Child<QListWidget>("lstDelete")), std::vector<std::string>{"Inbox.dbx"});
    // Inbox.dbx went to the delete list, so the safe list holds the rest, with Folders.dbx left
    // out.
    EXPECT_EQ(Entries(*Child<QListWidget>("lstSafe")), (std::vector<std::string>{"alt.test.dbx", "Sent Items.dbx"}));
    EXPECT_EQ(Nodes(*Child<QTreeWidget>("tvOutlook")),
              (std::vector<std::string>{"Personal Folders", "  Inbox", "    [x] Work", "  Sent Items"}));
    // The Work.fol folder shows as "Work", listed before In, and holds the ticked Boss mailbox.
    EXPECT_EQ(Nodes(*Child<QTreeWidget>("tvEudora")), (std::vector<std::string>{"Work", "  [x] Boss", "In"}));
    // Folder nodes carry no checkbox, so only mailbox files can be ticked.
    EXPECT_FALSE(Child<QTreeWidget>("tvEudora")->topLevelItem(0)->flags() & Qt::ItemIsUserCheckable);
    EXPECT_EQ(Nodes(*Child<QTreeWidget>("tvWinMail")),
              (std::vector<std::string>{"Local Folders", "  Inbox", "  [x] Sent Items"}));
    EXPECT_EQ(Nodes(*Child<QTreeWidget>("tvThunderBird")),
              (std::vector<std::string>{"Local Folders", "  Archives", "    [x] 2023", "  Inbox", "  [x] Trash"}));
    EXPECT_EQ(Child<QLineEdit>("edtTBUserName")->text(), QStringLiteral("default-release"));

    // Saving with nothing changed must leave every stored value equal to what the commands wrote.
    Click(&page(), "btnSave");
    for (std::size_t i = 0; i < stored.size(); ++i)
        EXPECT_EQ(cleaners::ReadMailSetting(stored[i].first, stored[i].second), before[i]) << stored[i].second;
}

TEST_F(MailSettingsTest, OutlookExpressListsMoveBetweenSafeAndDeleted)
{
    SeedOutlookExpress();
    // Only the store folder is set, so no identity name is shown.
    ASSERT_TRUE(cleaners::WriteMailSettings(cleaners::OutlookExpressKey, {{"path", "C:\\OE"}}));
    page().PageShown();
    auto* safe = Child<QListWidget>("lstSafe");
    auto* erase = Child<QListWidget>("lstDelete");
    // The store folder and its plain subfolders, in listing order; never folders.dbx.
    EXPECT_EQ(Entries(*safe), (std::vector<std::string>{"Inbox.dbx", "alt.test.dbx", "Sent Items.dbx"}));
    // Add is enabled as soon as the source list has entries, before any selection; the Remove
    // buttons need entries in the delete list.
    EXPECT_TRUE(Child<QPushButton>("btnAdd")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>("btnRemove")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>("btnRemoveAll")->isEnabled());

    safe->item(0)->setSelected(true);
    Click(&page(), "btnAdd");
    EXPECT_EQ(Entries(*erase), std::vector<std::string>{"Inbox.dbx"});
    // Add All appends the remaining entries after the one already moved, in safe-list order.
    Click(&page(), "btnAddAll");
    EXPECT_EQ(Entries(*erase), (std::vector<std::string>{"Inbox.dbx", "alt.test.dbx", "Sent Items.dbx"}));
    // With the safe list empty, both Add buttons turn off.
    EXPECT_FALSE(Child<QPushButton>("btnAdd")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>("btnAddAll")->isEnabled());
    erase->item(0)->setSelected(true);
    Click(&page(), "btnRemove");
    EXPECT_EQ(Entries(*safe), std::vector<std::string>{"Inbox.dbx"});

    Click(&page(), "btnSave");
    // The stored safelist is the safe-list entries joined by CRLF; the delete-list entries are not
    // part of this value.
    EXPECT_EQ(cleaners::ReadMailSetting(cleaners::OutlookExpressKey, "safelist"), "alt.test.dbx\r\nSent Items.dbx");
}

// A relative store folder would be listed against the current folder (the program folder).
TEST_F(MailSettingsTest, AnEmptyOrRelativeOutlookExpressStoreListsNothing)
{
    SeedOutlookExpress();
    // Files that a relative or root store path could reach: under the program folder and at the
    // drive root.
    WriteFile(machine().ProgramFolder() + "OE\\Secret.dbx", "x");
    WriteFile(machine().ProgramFolder() + "Secret.dbx", "x");
    WriteFile("C:\\Root.dbx", "x");
    // Each of these paths must list nothing, including a bare drive and the drive root.
    for (const std::string path : {"", "OE", ".", "\\", "C:", "C:\\"}) {
        ASSERT_TRUE(cleaners::WriteMailSettings(cleaners::OutlookExpressKey, {{"path", path}}));
        // Showing the page again reloads the path just written.
        page().PageShown();
        EXPECT_EQ(Child<QListWidget>("lstSafe")->count(), 0) << "path \"" << path << "\"";
    }
}

TEST_F(MailSettingsTest, TickingOutlookExpressAsksAndNoClearsTheTick)
{
    SeedOutlookExpress();
    page().PageShown();
    auto* box = Child<QCheckBox>("chkEnableOExpress");
    // The queued No answers the confirmation shown on ticking, and the tick is then cleared.
    dialogs().QueueAnswer(platform::DialogResult::No);
    box->click();
    ASSERT_EQ(dialogs().Shown().size(), 1u);
    EXPECT_EQ(dialogs().Shown()[0].text,
              "Enabling this item will permanently erase all emails that are contained in the Database Files to be "
              "Deleted column.\nAre you sure your want to enable Mail and New Erasing option?");
    EXPECT_FALSE(box->isChecked());
    dialogs().QueueAnswer(platform::DialogResult::Yes);
    box->click();
    EXPECT_TRUE(box->isChecked());
    box->click(); // clearing asks nothing
    EXPECT_EQ(dialogs().Shown().size(), 2u);
    // Loading a stored tick asks nothing either.
    ASSERT_TRUE(TSettingsManager::WriteBool(115, true));
    page().PageShown();
    EXPECT_EQ(dialogs().Shown().size(), 2u);
}

TEST_F(MailSettingsTest, SearchingOutlookExpressIdentitiesOffersAPickAndListsItsStore)
{
    SeedOutlookExpress();
    WriteFile(R"(C:\Second\Work.dbx)", "w");
    const std::string base = "Identities\\";
    for (const auto& [id, user, root] :
         {std::tuple{"{A1}", "Main Identity", "C:\\OE"}, std::tuple{"{B2}", "Second", "%SystemDrive%\\Second"}}) {
        SetUserValue(base + id, "Username", user);
        SetUserValue(base + id + "\\Software\\Microsoft\\Outlook Express\\5.0", "Store Root", root);
    }
    // The default identity is the one filled in when the picker is closed without a pick.
    SetUserValue("Identities", "Default User ID", "{A1}");
    page().PageShown();

    std::vector<std::string> rows;
    // The callback runs when the identities dialog opens; clicking row 1 picks Second and closes
    // it.
    OnNextModal([&](QWidget* modal) {
        auto* list = modal->findChild<QTreeWidget*>(QStringLiteral("lvIdentities"));
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            rows.push_back(list->topLevelItem(i)->text(0).toStdString() + "|" +
                           list->topLevelItem(i)->text(1).toStdString());
        emit list->itemClicked(list->topLevelItem(1), 0);
    });
    Click(&page(), "btnOESearch");
    EXPECT_EQ(rows, (std::vector<std::string>{"Main Identity|C:\\OE", "Second|C:\\Second"}));
    EXPECT_EQ(Child<QLineEdit>("edtOEUserName")->text(), QStringLiteral("Second"));
    EXPECT_EQ(Child<QLineEdit>("edtOEPath")->text(), QStringLiteral("C:\\Second"));
    // Picking an identity also relists the safe list from that identity's store.
    EXPECT_EQ(Entries(*Child<QListWidget>("lstSafe")), std::vector<std::string>{"Work.dbx"});

    // Closed without a pick: the default identity.
    OnNextModal([](QWidget* modal) { modal->close(); });
    Click(&page(), "btnOESearch");
    EXPECT_EQ(Child<QLineEdit>("edtOEUserName")->text(), QStringLiteral("Main Identity"));
}

TEST_F(MailSettingsTest, SearchingThunderBirdIdentitiesFindsAProfileOnADriveAndBuildsItsTree)
{
    Install("Mozilla Thunderbird");
    const std::string folder = R"(C:\Documents and Settings\user\Application Data\Thunderbird)";
    // The profile path is relative with a forward slash; the listed path is joined to the
    // profiles.ini folder with backslashes.
    WriteFile(folder + "\\profiles.ini", "[Profile0]\r\nName=default\r\nIsRelative=1\r\nPath=Profiles/x1.default\r\n");
    WriteFile(folder + "\\Profiles\\x1.default\\Mail\\Local Folders\\Inbox", "From a\r\n");
    page().PageShown();

    std::vector<std::string> found;
    OnNextModal([&](QWidget* modal) {
        auto* drives = modal->findChild<QComboBox*>(QStringLiteral("cmbDrive"));
        ASSERT_NE(drives, nullptr);
        ASSERT_EQ(drives->currentText(), QStringLiteral("C:\\"));
        Click(modal, "btnSearch"); // returns when the search has ended
        auto* list = modal->findChild<QTreeWidget*>(QStringLiteral("lvIdentities"));
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            found.push_back(list->topLevelItem(i)->text(0).toStdString() + "|" +
                            list->topLevelItem(i)->text(1).toStdString());
        // Closing when nothing is found keeps the modal from blocking the test, and the checks
        // below then fail.
        if (list->topLevelItemCount() > 0)
            emit list->itemDoubleClicked(list->topLevelItem(0), 0);
        else
            modal->close();
    });
    Click(&page(), "btnTBSearch");
    EXPECT_EQ(found, std::vector<std::string>{"default|" + folder + "\\Profiles\\x1.default"});
    EXPECT_EQ(Child<QLineEdit>("edtTBPath")->text().toStdString(), folder + "\\Profiles\\x1.default");
    EXPECT_EQ(Nodes(*Child<QTreeWidget>("tvThunderBird")), (std::vector<std::string>{"Local Folders", "  Inbox"}));
}

} // namespace lumexa::test
