/*
 * Tests the profiles finder window, a wizard of Welcome, Drives and Results pages. It searches
 * fixed drives for Firefox, Netscape or Chrome and Chromium profiles, or lists the ones already
 * stored, and saves the listed ones as "path,flag" values under a key per browser in
 * HKEY_LOCAL_MACHINE. The fixture seeds profiles.ini files and profile folders, stores registry
 * values, clicks buttons by object name, and compares the results list and the stored values.
 * HeldFinder and HeldProfilesFinder replace the search with one that waits until stopped, so the
 * window can be checked while a search runs. The last test checks that the main window opens the
 * manager through the modal-window hook it is given.
 */
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>

#include "UiTest.h"
#include "cleaners/ProfilesFinder.h"
#include "cleaners/ui/FrmProfilesFinder.h"
#include "core/ui/FrmMain.h"
#include "core/ui/Program.h"
#include "platform/Registry.h"

namespace lumexa::test {

using cleaners::ChromeProfilesKey;
using cleaners::FireFoxProfilesKey;
using cleaners::NetscapeProfilesKey;
using cleaners::ui::TFrmProfilesFinder;
using cleaners::ui::TProfilesAction;

namespace {

// Profile locations in the Documents and Settings layout; DefaultProfile is where the relative
// path in FireFoxIni resolves against FireFoxFolder.
const std::string AppData = "C:\\Documents and Settings\\user\\Application Data";
const std::string FireFoxFolder = AppData + "\\Mozilla\\Firefox";
const std::string DefaultProfile = FireFoxFolder + "\\Profiles\\abcd1234.default";
const std::string WorkProfile = "C:\\Work\\ff\\w1x2.work";
const std::string NetscapeProfile = AppData + "\\Netscape\\Navigator\\Profiles\\n5s6.default";

// A Firefox of 2009: one relative profile, one the user created elsewhere.
const char* FireFoxIni = "[General]\r\nStartWithLastProfile=1\r\n\r\n"
                         "[Profile0]\r\nName=default\r\nIsRelative=1\r\nPath=Profiles/abcd1234.default\r\n\r\n"
                         "[Profile1]\r\nName=work\r\nIsRelative=0\r\nPath=C:\\Work\\ff\\w1x2.work\r\n";

// A search that stays open until it is stopped; it reports entering one folder first.
class HeldFinder : public cleaners::TProfilesFinder
{
public:
    using TProfilesFinder::TProfilesFinder;
    // Stops the search thread and waits for it, so the thread never runs on after its object is
    // destroyed.
    ~HeldFinder() override { StopAndWait(); }

protected:
    // Reports one folder so the window's folder label has something to show, then sleeps in
    // one-second steps until the finder is terminated, and only then runs the real search.
    void Execute() override
    {
        if (OnSearchFolder)
            OnSearchFolder("C:\\Held\\Here\\");
        while (SleepUnlessTerminated(1000)) {
        }
        TProfilesFinder::Execute();
    }
};

class HeldProfilesFinder : public TFrmProfilesFinder
{
public:
    using TFrmProfilesFinder::TFrmProfilesFinder;

protected:
    // The window asks this factory for its finder, so a search started here runs a HeldFinder of
    // the requested kind.
    std::unique_ptr<cleaners::TProfilesFinder> NewFinder(std::uint8_t kind) override
    {
        return std::make_unique<HeldFinder>(kind);
    }
};

} // namespace

class ProfilesManagerTest : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // The window is shown so the isVisible checks on the window and its buttons are
        // meaningful.
        m_window = std::make_unique<TFrmProfilesFinder>();
        m_window->show();
    }
    void TearDown() override
    {
        m_window.reset();
        UiTest::TearDown();
    }

    TFrmProfilesFinder& window() { return *m_window; }
    template <class T> T* Find(const char* name) { return window().findChild<T*>(QString::fromLatin1(name)); }
    QTreeWidget* Results() { return Find<QTreeWidget>("lvProfiles"); }
    QTreeWidget* Drives() { return Find<QTreeWidget>("lvDrives"); }
    QString LabelText(const char* name) { return Find<QLabel>(name)->text(); }

    void Choose(TProfilesAction action)
    {
        // Indexed by the enum's value, so this order has to match TProfilesAction.
        const char* names[] = {"rbSearchNetscape",
                               "rbManageNetscape",
                               "rbSearchFireFox",
                               "rbManageFireFox",
                               "rbSearchChrome",
                               "rbManageChrome"};
        Find<QRadioButton>(names[static_cast<int>(action)])->setChecked(true);
    }
    void Store(std::string_view key, const std::string& name, const std::string& data)
    {
        // Create makes the key if needed; the value is the profile path, a comma and 1 or 0 for
        // selected.
        auto stored = machine().Registry().Create(platform::HKEY_LOCAL_MACHINE, key);
        ASSERT_TRUE(stored && stored->SetString(name, data));
    }
    std::map<std::string, std::string> StoredValues(std::string_view key)
    {
        std::map<std::string, std::string> values;
        // An absent key gives an empty map, which lets tests check that a browser's key was never
        // written.
        auto stored = machine().Registry().Open(platform::HKEY_LOCAL_MACHINE, key);
        if (!stored)
            return values;
        for (const std::string& name : stored->ValueNames()) {
            std::string data;
            // The result of GetString is not checked; a value that cannot be read as a string is
            // recorded as "".
            stored->GetString(name, data);
            values[name] = data;
        }
        return values;
    }
    // "name|path|1" per row of the results list, 1 when ticked.
    std::vector<std::string> ResultRows()
    {
        std::vector<std::string> rows;
        for (int row = 0; row < Results()->topLevelItemCount(); ++row) {
            const QTreeWidgetItem* item = Results()->topLevelItem(row);
            rows.push_back(item->text(0).toStdString() + "|" + item->text(1).toStdString() + "|" +
                           (item->checkState(0) == Qt::Checked ? "1" : "0"));
        }
        return rows;
    }
    void Tick(QTreeWidget* list, const QString& startOfText, bool ticked = true)
    {
        // Ticks or unticks the first row whose caption or path starts with the text, and fails the
        // test when none matches.
        for (int row = 0; row < list->topLevelItemCount(); ++row)
            if (list->topLevelItem(row)->text(0).startsWith(startOfText) ||
                list->topLevelItem(row)->text(1).startsWith(startOfText)) {
                list->topLevelItem(row)->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
                return;
            }
        ADD_FAILURE() << "no row " << startOfText.toStdString();
    }
    void TickDrive(const std::string& root)
    {
        // Drives are matched by the root kept in the item's user data, such as "C:\\", not by the
        // displayed name.
        for (int row = 0; row < Drives()->topLevelItemCount(); ++row)
            if (Drives()->topLevelItem(row)->data(0, Qt::UserRole).toString().toStdString() == root) {
                Drives()->topLevelItem(row)->setCheckState(0, Qt::Checked);
                return;
            }
        ADD_FAILURE() << "no drive " << root;
    }
    std::vector<std::string> Boxes()
    {
        std::vector<std::string> shown;
        for (const auto& box : dialogs().Shown())
            shown.push_back(box.text);
        return shown;
    }
    void SeedProfiles()
    {
        // Firefox gets one relative and one absolute profile, each with a prefs.js in its folder.
        WriteFile(FireFoxFolder + "\\profiles.ini", FireFoxIni);
        WriteFile(DefaultProfile + "\\prefs.js", "");
        WriteFile(WorkProfile + "\\prefs.js", "");
        // A copy in a folder whose name is not Firefox's is no profiles folder.
        WriteFile("C:\\Backup\\Mozilla\\profiles.ini",
                  "[Profile0]\r\nName=old\r\nIsRelative=1\r\nPath=Profiles/old.default\r\n");
        // The Netscape profiles.ini sits in its own Navigator folder, so only a Netscape search
        // should pick it up.
        WriteFile(AppData + "\\Netscape\\Navigator\\profiles.ini",
                  "[Profile0]\r\nName=default\r\nIsRelative=1\r\nPath=Profiles/n5s6.default\r\n");
    }
    // SeedProfiles and a second Firefox whose profile folder has the same name as the first
    // one's ("abcd1234.default"); returns that folder.
    std::string SeedProfilesWithATwin()
    {
        SeedProfiles();
        // The twin folder has the same last component as DefaultProfile, which is the name
        // profiles are stored under.
        const std::string twin = "C:\\Second\\abcd1234.default";
        WriteFile("C:\\Second\\Mozilla\\Firefox\\profiles.ini",
                  "[Profile0]\r\nName=twin\r\nIsRelative=0\r\nPath=" + twin + "\r\n");
        WriteFile(twin + "\\prefs.js", "");
        return twin;
    }
    // Searches drive C: for the chosen browser and opens the results page.
    void SearchDriveC(TProfilesAction action)
    {
        Choose(action);
        // From the Welcome page a search action leads to the Drives page; the search has finished
        // when the btnStartSearch click returns, and Next then shows its results.
        Click(&window(), "btnNext");
        ASSERT_EQ(window().CurrentPage(), TFrmProfilesFinder::DrivesPage);
        TickDrive("C:\\");
        Click(&window(), "btnStartSearch");
        Click(&window(), "btnNext");
        ASSERT_EQ(window().CurrentPage(), TFrmProfilesFinder::ResultsPage);
    }

    std::unique_ptr<TFrmProfilesFinder> m_window;
};

TEST_F(ProfilesManagerTest, OpensOnTheWelcomePageWithTheFirefoxSearchChosen)
{
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Firefox - Netscape Profiles Manager"));
    EXPECT_EQ(window().CurrentPage(), TFrmProfilesFinder::WelcomePage);
    // The window starts with the Firefox search chosen and only Next visible.
    EXPECT_EQ(window().Action(), TProfilesAction::SearchFireFox);
    EXPECT_EQ(Find<QRadioButton>("rbSearchFireFox")->text(),
              QStringLiteral("Search for all Firefox profiles available on my computer"));
    EXPECT_TRUE(Find<QPushButton>("btnNext")->isVisible());
    EXPECT_FALSE(Find<QPushButton>("btnBack")->isVisible());
    EXPECT_FALSE(Find<QPushButton>("btnSave")->isVisible());
}

TEST_F(ProfilesManagerTest, ManagingAnEmptyListSaysSoAndStaysOnTheWelcomePage)
{
    const struct
    {
        TProfilesAction action;
        const char* message;
    } cases[] = {
        {TProfilesAction::ManageNetscape, "No Netscape Profiles Were Found"},
        {TProfilesAction::ManageFireFox, "No Mozilla FireFox Profiles Were Found"},
        {TProfilesAction::ManageChrome, "No Chrome or Chromium Profile Folders Were Found"},
    };
    // Each manage action with nothing stored shows its own message and stays on the Welcome page.
    for (const auto& c : cases) {
        Choose(c.action);
        Click(&window(), "btnNext");
        ASSERT_FALSE(Boxes().empty());
        EXPECT_EQ(Boxes().back(), c.message);
        EXPECT_EQ(window().CurrentPage(), TFrmProfilesFinder::WelcomePage) << c.message;
    }
}

TEST_F(ProfilesManagerTest, ManagingListsTheStoredProfilesWithTheirTicks)
{
    Store(FireFoxProfilesKey, "abcd1234.default", DefaultProfile + ",1");
    Store(FireFoxProfilesKey, "w1x2.work", WorkProfile + ",0");
    Store(FireFoxProfilesKey, "plain", "C:\\Plain,1");
    // A value with no room for a path is skipped, so three Firefox rows are expected.
    Store(FireFoxProfilesKey, "broken", "1"); // too short to hold a path
    Store(NetscapeProfilesKey, "n5s6.default", NetscapeProfile + ",1");

    Choose(TProfilesAction::ManageFireFox);
    Click(&window(), "btnNext");

    EXPECT_TRUE(Boxes().empty());
    ASSERT_EQ(window().CurrentPage(), TFrmProfilesFinder::ResultsPage);
    // The caption is the stored name after its first ".".
    EXPECT_EQ(ResultRows(),
              (std::vector<std::string>{
                  "default|" + DefaultProfile + "|1", "work|" + WorkProfile + "|0", "plain|C:\\Plain|1"}));
    EXPECT_EQ(LabelText("lblTitle"), QStringLiteral("Current Mozilla FireFox Profiles"));
    EXPECT_EQ(LabelText("lblInstruction"), QStringLiteral("Select one or more profiles and click the Save button"));
    EXPECT_TRUE(Find<QPushButton>("btnBack")->isVisible());
    EXPECT_TRUE(Find<QPushButton>("btnBrowse")->isVisible());
    EXPECT_TRUE(Find<QPushButton>("btnSave")->isVisible());

    // Back from a managed list returns to Welcome, and managing Netscape then lists only the
    // Netscape key's values.
    Click(&window(), "btnBack");
    EXPECT_EQ(window().CurrentPage(), TFrmProfilesFinder::WelcomePage);
    Choose(TProfilesAction::ManageNetscape);
    Click(&window(), "btnNext");
    EXPECT_EQ(ResultRows(), (std::vector<std::string>{"default|" + NetscapeProfile + "|1"}));
    EXPECT_EQ(LabelText("lblTitle"), QStringLiteral("Current Netscape Profiles"));
    EXPECT_EQ(LabelText("lblInstruction"),
              QStringLiteral("Select one or more profile names and click the Save button or use the Browse button to "
                             "locate and select additional Netscape profiles"));
}

TEST_F(ProfilesManagerTest, TheDrivePageListsTheFixedDrivesAndWantsOneTicked)
{
    // Next with the default Firefox search opens the Drives page, whose first row is drive C:,
    // with name, and non-empty second and third columns.
    Click(&window(), "btnNext");
    ASSERT_EQ(window().CurrentPage(), TFrmProfilesFinder::DrivesPage);
    ASSERT_GE(Drives()->topLevelItemCount(), 1);
    const QTreeWidgetItem* first = Drives()->topLevelItem(0);
    EXPECT_EQ(first->data(0, Qt::UserRole).toString(), QStringLiteral("C:\\"));
    EXPECT_TRUE(first->text(0).contains(QStringLiteral("C:")));
    EXPECT_FALSE(first->text(1).isEmpty());
    EXPECT_FALSE(first->text(2).isEmpty());
    EXPECT_EQ(Drives()->headerItem()->text(0), QStringLiteral("Drive Name"));

    // Starting with no drive ticked only shows a box and finds nothing.
    Click(&window(), "btnStartSearch");
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Please, select at least one hard drive to scan!"}));
    EXPECT_TRUE(window().FoundProfiles().empty());
}

TEST_F(ProfilesManagerTest, ASearchFindsTheBrowsersProfilesAndTicksTheStoredSelectedOnes)
{
    SeedProfiles();
    // Stored by an earlier save: found again, the selected one comes up ticked.
    Store(FireFoxProfilesKey, "w1x2.work", WorkProfile + ",1");

    SearchDriveC(TProfilesAction::SearchFireFox);

    // Both Firefox profiles are found; "default" is unticked because nothing is stored for it,
    // "work" is ticked from its stored ",1".
    EXPECT_EQ(window().FoundProfiles(),
              (cleaners::TFoundProfiles{{"default", DefaultProfile, {}}, {"work", WorkProfile, {}}}));
    EXPECT_EQ(ResultRows(),
              (std::vector<std::string>{"default|" + DefaultProfile + "|0", "work|" + WorkProfile + "|1"}));
    EXPECT_EQ(LabelText("lblTitle"), QStringLiteral("Search Results"));
    EXPECT_EQ(LabelText("lblInstruction"), QStringLiteral("Select one or more profiles and click the Save button"));
    // Back is hidden on search results, unlike on a managed list.
    EXPECT_FALSE(Find<QPushButton>("btnBack")->isVisible());
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ProfilesManagerTest, ANetscapeSearchFindsOnlyNetscapesProfiles)
{
    SeedProfiles();
    Choose(TProfilesAction::SearchNetscape);
    Click(&window(), "btnNext");
    TickDrive("C:\\");
    Click(&window(), "btnStartSearch");

    // The Firefox inis are ignored by a Netscape search. When the click returns the search is
    // over, so Start is enabled again, Stop is disabled and the count label reads "1".
    EXPECT_EQ(window().FoundProfiles(), (cleaners::TFoundProfiles{{"default", NetscapeProfile, {}}}));
    EXPECT_EQ(LabelText("lblCount"), QStringLiteral("1"));
    EXPECT_FALSE(window().Searching());
    EXPECT_TRUE(Find<QPushButton>("btnStartSearch")->isEnabled());
    EXPECT_FALSE(Find<QPushButton>("btnStop")->isEnabled());
}

TEST_F(ProfilesManagerTest, ASearchAfterGoingBackListsOnlyWhatItFound)
{
    SeedProfiles();
    Store(FireFoxProfilesKey, "w1x2.work", WorkProfile + ",1");
    Choose(TProfilesAction::ManageFireFox);
    // Managing lists the one stored Firefox profile before going back.
    Click(&window(), "btnNext");
    ASSERT_EQ(Results()->topLevelItemCount(), 1);
    Click(&window(), "btnBack");

    // The Netscape search replaces that list, so only its own profile appears, and saving writes
    // the Netscape key while leaving the Firefox value as it was.
    SearchDriveC(TProfilesAction::SearchNetscape);
    EXPECT_EQ(ResultRows(), (std::vector<std::string>{"default|" + NetscapeProfile + "|0"}));
    Tick(Results(), QStringLiteral("default"));
    Click(&window(), "btnSave");
    EXPECT_EQ(StoredValues(NetscapeProfilesKey),
              (std::map<std::string, std::string>{{"n5s6.default", NetscapeProfile + ",1"}}));
    EXPECT_EQ(StoredValues(FireFoxProfilesKey),
              (std::map<std::string, std::string>{{"w1x2.work", WorkProfile + ",1"}}));
}

// Chrome and Chromium "User Data" folders are found whole, two of one name stay apart (they are
// stored under their full paths), and managing lists them with their ticks.
TEST_F(ProfilesManagerTest, AChromeSearchFindsUserDataFoldersAndSavesThemByPath)
{
    SeedProfiles();
    const std::string local = "C:\\Users\\ann\\AppData\\Local\\Chromium\\User Data";
    const std::string copy = "C:\\Backup\\Chromium\\User Data";
    for (const std::string& userData : {local, copy}) {
        // Two Chromium User Data folders, each with a Local State and a Default profile, so both
        // count as found even though their captions match.
        WriteFile(userData + "\\Local State", R"({"profile":{"info_cache":{"Default":{}}}})");
        WriteFile(userData + "\\Default\\Preferences", "{}");
    }
    SearchDriveC(TProfilesAction::SearchChrome);
    ASSERT_EQ(ResultRows(), (std::vector<std::string>{"User Data|" + copy + "|0", "User Data|" + local + "|0"}));
    Tick(Results(), QString::fromStdString(local));
    Click(&window(), "btnSave");

    // Each folder is stored under its full path, so both survive with their own flag, a success
    // box is shown, and no Firefox value is written.
    EXPECT_EQ(StoredValues(ChromeProfilesKey),
              (std::map<std::string, std::string>{{copy, copy + ",0"}, {local, local + ",1"}}));
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Selected profiles saved successfully"}));
    EXPECT_TRUE(StoredValues(FireFoxProfilesKey).empty());

    // A new window reads the stored Chrome values back with the same ticks.
    m_window = std::make_unique<TFrmProfilesFinder>();
    window().show();
    Choose(TProfilesAction::ManageChrome);
    Click(&window(), "btnNext");
    ASSERT_EQ(window().CurrentPage(), TFrmProfilesFinder::ResultsPage);
    EXPECT_EQ(ResultRows(), (std::vector<std::string>{"User Data|" + copy + "|0", "User Data|" + local + "|1"}));
    EXPECT_EQ(LabelText("lblTitle"), QStringLiteral("Current Chrome and Chromium Profile Folders"));
}

TEST_F(ProfilesManagerTest, BrowseSearchesOneFolderAndAddsWhatIsNotListedYet)
{
    SeedProfiles();
    SearchDriveC(TProfilesAction::SearchFireFox);
    ASSERT_EQ(Results()->topLevelItemCount(), 2);

    // The same folder again adds nothing: each profile is listed once.
    dialogs().QueuePaths({FireFoxFolder});
    Click(&window(), "btnBrowse");
    EXPECT_EQ(Results()->topLevelItemCount(), 2);
    EXPECT_EQ(window().FoundProfiles().size(), 2u);

    // A Firefox copied elsewhere lists a profile of its own.
    WriteFile("C:\\Portable\\Firefox\\profiles.ini",
              "[Profile0]\r\nName=portable\r\nIsRelative=1\r\nPath=Data/p0rt.default\r\n");
    dialogs().QueuePaths({"C:\\Portable"});
    Click(&window(), "btnBrowse");
    // The relative "Data/p0rt.default" is resolved against the folder holding profiles.ini, with
    // "/" turned into "\\", and added unticked at the end.
    EXPECT_EQ(ResultRows().back(), "portable|C:\\Portable\\Firefox\\Data\\p0rt.default|0");
    EXPECT_EQ(Results()->topLevelItemCount(), 3);
    EXPECT_TRUE(Boxes().empty());

    // C:\\Backup holds only the copy in a folder not named Firefox, so browsing it finds nothing
    // and says so.
    dialogs().QueuePaths({"C:\\Backup"});
    Click(&window(), "btnBrowse");
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"No profile found in the selected folder"}));
    EXPECT_EQ(Results()->topLevelItemCount(), 3);
}

TEST_F(ProfilesManagerTest, SaveStoresEveryListedProfileWithItsTickAndKeepsOthers)
{
    SeedProfiles();
    // A stored profile that the search does not find again; the save must leave it in place.
    Store(FireFoxProfilesKey, "gone.default", "C:\\Gone\\gone.default,1");
    SearchDriveC(TProfilesAction::SearchFireFox);
    Tick(Results(), QStringLiteral("default"));

    Click(&window(), "btnSave");

    // Each listed profile is stored under its folder name with its tick, and the Netscape key
    // stays empty. The success box closes the window.
    EXPECT_EQ(StoredValues(FireFoxProfilesKey),
              (std::map<std::string, std::string>{{"abcd1234.default", DefaultProfile + ",1"},
                                                  {"gone.default", "C:\\Gone\\gone.default,1"},
                                                  {"w1x2.work", WorkProfile + ",0"}}));
    EXPECT_TRUE(StoredValues(NetscapeProfilesKey).empty());
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Selected profiles saved successfully"}));
    EXPECT_FALSE(window().isVisible());
    // What the cleaners read back, in the order the values were first stored.
    EXPECT_EQ(
        cleaners::LoadSavedProfiles(FireFoxProfilesKey),
        (cleaners::TSavedProfiles{{"gone.default", "C:\\Gone\\gone.default"}, {"abcd1234.default", DefaultProfile}}));
}

TEST_F(ProfilesManagerTest, SaveNamesTheTickedProfilesAFolderOfTheSameNameDisplaced)
{
    const std::string twin = SeedProfilesWithATwin();
    // Both "default" and "twin" are stored under "abcd1234.default", so only one value can hold
    // them.
    SearchDriveC(TProfilesAction::SearchFireFox);
    Tick(Results(), QStringLiteral("default"));
    Tick(Results(), QStringLiteral("twin"));
    Tick(Results(), QStringLiteral("work"), false);

    Click(&window(), "btnSave");

    // One value per folder name: the first ticked profile has it, the other is named.
    const auto values = StoredValues(FireFoxProfilesKey);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values.at("w1x2.work"), WorkProfile + ",0");
    const std::string kept = values.at("abcd1234.default");
    ASSERT_TRUE(kept == DefaultProfile + ",1" || kept == twin + ",1") << kept;
    // Which twin keeps the value is not fixed, so the test accepts either and expects the other
    // one's path in the warning.
    const std::string displaced = kept == DefaultProfile + ",1" ? twin : DefaultProfile;
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0],
              "The other profiles were saved. These were not, because a profile in a folder of the same name was "
              "saved in their place (Lumexa keeps one profile per folder name):\r\n" +
                  displaced);
    // The warning leaves the window open, unlike the success box.
    EXPECT_EQ(dialogs().Shown()[0].icon, platform::MessageIcon::Warning);
    EXPECT_TRUE(window().isVisible());
}

TEST_F(ProfilesManagerTest, AnUntickedProfileNeverUnselectsATickedOneOfTheSameFolderName)
{
    const std::string twin = SeedProfilesWithATwin();
    SearchDriveC(TProfilesAction::SearchFireFox);
    // The unticked profile is listed first: storing it unselected would undo the ticked one.
    Tick(Results(), QStringLiteral("default"), false);
    Tick(Results(), QStringLiteral("twin"));
    Click(&window(), "btnSave");
    // The ticked twin wins even though the unticked "default" row comes first.
    EXPECT_EQ(StoredValues(FireFoxProfilesKey).at("abcd1234.default"), twin + ",1");
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Selected profiles saved successfully"}));
}

TEST_F(ProfilesManagerTest, SavingWithNothingTickedAsksAndStoresEveryProfileUnselected)
{
    Store(FireFoxProfilesKey, "abcd1234.default", DefaultProfile + ",1");
    Store(FireFoxProfilesKey, "w1x2.work", WorkProfile + ",1");
    Choose(TProfilesAction::ManageFireFox);
    Click(&window(), "btnNext");
    Tick(Results(), QStringLiteral("default"), false);
    Tick(Results(), QStringLiteral("work"), false);

    // No returns to the list and changes nothing.
    dialogs().QueueAnswer(platform::DialogResult::No);
    // Saving with every row unticked first asks Yes/No; No leaves the window open and the stored
    // flags at 1.
    Click(&window(), "btnSave");
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Are you sure you want to un-select all profiles?"}));
    EXPECT_EQ(dialogs().Shown().back().buttons, platform::MessageButtons::YesNo);
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(StoredValues(FireFoxProfilesKey).at("w1x2.work"), WorkProfile + ",1");

    dialogs().QueueAnswer(platform::DialogResult::Yes);
    // Yes stores every listed profile with 0 and closes the window after the second box.
    Click(&window(), "btnSave");
    EXPECT_EQ(StoredValues(FireFoxProfilesKey),
              (std::map<std::string, std::string>{{"abcd1234.default", DefaultProfile + ",0"},
                                                  {"w1x2.work", WorkProfile + ",0"}}));
    // Nothing is selected, so nothing is reported as saved and the cleaners erase no profile.
    EXPECT_EQ(Boxes().size(), 2u);
    EXPECT_FALSE(window().isVisible());
    EXPECT_TRUE(cleaners::LoadSavedProfiles(FireFoxProfilesKey).empty());
}

TEST_F(ProfilesManagerTest, SavingAnEmptyListAsksForProfilesFirst)
{
    SearchDriveC(TProfilesAction::SearchFireFox);
    // The search finds no profiles on an empty drive, so Save only asks for profiles and writes
    // nothing.
    ASSERT_EQ(Results()->topLevelItemCount(), 0);
    Click(&window(), "btnSave");
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Please, select profiles to be saved first"}));
    EXPECT_TRUE(window().isVisible());
    EXPECT_TRUE(StoredValues(FireFoxProfilesKey).empty());
}

TEST_F(ProfilesManagerTest, StopEndsTheSearchAndTheWindowCannotBeClosedWhileItRuns)
{
    // Uses the held finder, so the search stays running until Stop is pressed.
    m_window = std::make_unique<HeldProfilesFinder>();
    m_window->show();
    Click(&window(), "btnNext");
    TickDrive("C:\\");

    bool checked = false;
    // btnStartSearch does not return while the held search runs, so these checks are queued with a
    // zero-delay timer and run inside that click.
    QTimer::singleShot(0, &window(), [&] {
        ASSERT_TRUE(window().Searching());
        EXPECT_FALSE(Find<QPushButton>("btnExit")->isEnabled());
        EXPECT_FALSE(Find<QPushButton>("btnNext")->isEnabled());
        EXPECT_FALSE(Drives()->isEnabled());
        EXPECT_TRUE(Find<QPushButton>("btnStop")->isEnabled());
        EXPECT_EQ(LabelText("lblStatus"), QStringLiteral("Searching..."));
        // The folder the finder entered arrives through the window's own thread.
        EXPECT_TRUE(
            WaitFor([&] { return Find<QLabel>("lblFolder")->toolTip() == QStringLiteral("C:\\Held\\Here\\"); }));
        // reject and close are both ignored while the search runs, so the window stays visible;
        // Stop then ends the search and lets the click return.
        window().reject();
        window().close();
        EXPECT_TRUE(window().isVisible());
        Click(&window(), "btnStop");
        checked = true;
    });
    Click(&window(), "btnStartSearch");

    EXPECT_TRUE(checked);
    EXPECT_FALSE(window().Searching());
    // Once stopped, Exit and the drive list are enabled again, and Exit is what finally hides the
    // window.
    EXPECT_TRUE(Find<QPushButton>("btnExit")->isEnabled());
    EXPECT_TRUE(Drives()->isEnabled());
    EXPECT_FALSE(Find<QPushButton>("btnStop")->isEnabled());
    EXPECT_TRUE(window().isVisible());
    Click(&window(), "btnExit");
    EXPECT_FALSE(window().isVisible());
}

TEST_F(ProfilesManagerTest, TheMainWindowOpensTheManagerItIsHanded)
{
    m_window.reset();
    core::ui::TProgramOptions options;
    int opened = 0;
    // The hook stands in for opening the manager: it records each call and checks it gets a parent
    // widget.
    options.modalWindows.emplace_back(core::ui::TNavAction::ProfilesManager, [&](QWidget* parent) {
        EXPECT_NE(parent, nullptr);
        ++opened;
    });
    core::ui::TProgram program(std::move(options));
    // Start with no arguments is expected to give an empty optional before the main window is
    // used.
    ASSERT_FALSE(program.Start({}).has_value());
    core::ui::TFrmMain& main = *program.MainWindow();
    auto* item = main.findChild<QAbstractButton*>(QStringLiteral("navProfilesManager"));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEnabled());
    // Clicking the Profiles Manager navigation button calls the hook exactly once.
    item->click();
    EXPECT_EQ(opened, 1);
}

} // namespace lumexa::test
