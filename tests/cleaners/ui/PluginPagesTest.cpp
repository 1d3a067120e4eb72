/*
 * Tests for the plug-in settings page and the plug-in wizard dialog, driven through their named
 * child widgets and the machine() and dialogs() fixtures of UiTest. PluginSettingsTest empties the
 * plug-ins folder and saves three plug-ins with known categories and ticks. It then checks how the
 * category combo filters the checklist and which files are rewritten when the page is left.
 * PluginsWizardTest steps a fresh wizard page by page with Next and Back, and feeds it queued
 * dialog answers and paths. It reloads the saved .lxp file with TPluggin::LoadFromFile to check
 * what was written. Message boxes are read back from dialogs().Shown() instead of being answered
 * by hand.
 */
#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeWidget>

#include "UiTest.h"
#include "cleaners/Pluggin.h"
#include "cleaners/PluginWizard.h"
#include "cleaners/Plugins.h"
#include "cleaners/ui/FrmPlugginSettings.h"
#include "cleaners/ui/FrmPlugginsWizard.h"
#include "platform/FileSystem.h"
#include "platform/Registry.h"

namespace lumexa::test {

using cleaners::TPluggin;
using cleaners::ui::TFrmPlugginSettings;
using cleaners::ui::TFrmPlugginsWizard;

namespace {

// Joins the plug-ins folder, the name and ".lxp" with nothing in between, so "Game" gives
// PluginsFolder() + "Game.lxp"; every test locates the files the pages read and write this way.
std::string PluginPath(const std::string& name)
{
    return cleaners::PluginsFolder() + name + ".lxp";
}

// Gives each plug-in one folder entry under %APPDATA% named after it, so the saved file has
// content beyond its general information. The category is kept as given: a number for the settings
// page's category filter, or words.
TPluggin Plugin(const std::string& name, const std::string& category, bool selected = false)
{
    TPluggin plugin;
    plugin.Name = name;
    plugin.Category = category;
    plugin.Selected = selected;
    plugin.AddFolder(R"(%APPDATA%\)" + name, "", cleaners::DeleteEntireDirectory);
    return plugin;
}

} // namespace

class PluginSettingsTest : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // Only this test's plug-ins: the shipped ones are removed first.
        for (const cleaners::TPluginFile& file : cleaners::PluginFiles())
            ASSERT_TRUE(machine().Files().DeleteFile(file.path));
        // "Game" has category "5", the combo index the Games tests pick. "Music" starts ticked.
        // "Loose" names its category in words, so the expected rows show it only under ALL.
        ASSERT_TRUE(Plugin("Game", "5").SaveToFile(PluginPath("Game")));
        ASSERT_TRUE(Plugin("Music", "1", true).SaveToFile(PluginPath("Music")));
        ASSERT_TRUE(Plugin("Loose", "Games").SaveToFile(PluginPath("Loose")));
        // The page is built after the files exist, so its first listing already holds the three
        // plug-ins; tests that add files later call PageShown to list them.
        m_page = std::make_unique<TFrmPlugginSettings>();
    }
    void TearDown() override
    {
        // The page is released before the base fixture tears down, so no page widget is alive
        // while UiTest cleans up.
        m_page.reset();
        UiTest::TearDown();
    }

    // Both lookups go by object name, so a renamed widget in the form makes them return null and
    // the tests crash on dereference.
    QListWidget* List() { return m_page->findChild<QListWidget*>(QStringLiteral("chkLstPlugins")); }
    QComboBox* Category() { return m_page->findChild<QComboBox*>(QStringLiteral("cmbCategory")); }
    // "name+" for a ticked row, "name-" for an unticked one.
    std::vector<std::string> Rows()
    {
        // Reading every row this way lets one vector comparison check both order and tick state,
        // e.g. {"Game-", "Loose-", "Music+"}.
        std::vector<std::string> rows;
        for (int row = 0; row < List()->count(); ++row)
            rows.push_back(List()->item(row)->text().toStdString() +
                           (List()->item(row)->checkState() == Qt::Checked ? "+" : "-"));
        return rows;
    }

    std::unique_ptr<TFrmPlugginSettings> m_page;
};

TEST_F(PluginSettingsTest, ListsEveryPluginUnderAllWithItsTick)
{
    EXPECT_EQ(m_page->windowTitle(), QStringLiteral("Plug-ins Settings"));
    // Eleven combo entries with ALL first; the page opens on ALL, so every plug-in is listed,
    // sorted by name, with the tick stored in its file.
    ASSERT_EQ(Category()->count(), 11);
    EXPECT_EQ(Category()->itemText(0), QStringLiteral("ALL"));
    EXPECT_EQ(Category()->itemText(7), QStringLiteral("Home/ Hobby"));
    EXPECT_EQ(Category()->itemText(10), QStringLiteral("Utilities"));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Game-", "Loose-", "Music+"}));
}

TEST_F(PluginSettingsTest, ACategoryListsOnlyItsNumberedPlugins)
{
    Category()->setCurrentIndex(5); // Games
    // Choosing a category only changes the combo; the checklist is refilled when btnView is
    // clicked.
    Click(m_page.get(), "btnView");
    // "Loose" says "Games" in words: not a number, so it is listed under ALL only.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Game-"}));
}

TEST_F(PluginSettingsTest, SavingUnderGamesRewritesOnlyThePluginsListedThere)
{
    // Byte snapshots of the two plug-ins outside Games, so the test can later prove that saving
    // under Games left them untouched.
    const std::string music = ReadFile(PluginPath("Music"));
    const std::string loose = ReadFile(PluginPath("Loose"));
    Category()->setCurrentIndex(5);
    Click(m_page.get(), "btnView");
    // Select All ticks only the rows on view, here just "Game".
    Click(m_page.get(), "btnSelectAll");
    // Nothing is written before the page is saved.
    TPluggin game;
    ASSERT_TRUE(game.LoadFromFile(PluginPath("Game")));
    EXPECT_FALSE(game.Selected);
    // PageLeft is what writes ticks back to the files: only after it does the reloaded "Game" come
    // back selected, while "Music" and "Loose" keep identical bytes.
    m_page->PageLeft();
    ASSERT_TRUE(game.LoadFromFile(PluginPath("Game")));
    EXPECT_TRUE(game.Selected);
    EXPECT_EQ(ReadFile(PluginPath("Music")), music);
    EXPECT_EQ(ReadFile(PluginPath("Loose")), loose);

    Category()->setCurrentIndex(0);
    Click(m_page.get(), "btnView");
    // Unticks all three rows listed under ALL, including "Music", which was ticked in its file.
    Click(m_page.get(), "BtnRemoveAll");
    Click(m_page.get(), "btnView"); // "View" saves first
    // After the save that View triggers and the reload, "Music" is unticked too, which shows the
    // ALL listing rewrote every file, and no message box was needed.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Game-", "Loose-", "Music-"}));
    EXPECT_TRUE(dialogs().Shown().empty());
}

TEST_F(PluginSettingsTest, AFileThatDidNotLoadCompletelyIsNotRewritten)
{
    // A hand-written file whose Registry Action of 256 falls outside the 0..255 range named in the
    // expected message. The load therefore is not complete, and rewriting the file from what was
    // read would drop the rest, such as the File entry.
    const std::string half = "<GeneralInfo>\r\n<Name>\r\nHalf\r\n</Name>\r\n</GeneralInfo>\r\n"
                             "<Registry>\r\n<Action>\r\n256\r\n</Action>\r\n</Registry>\r\n"
                             "<File>\r\n<Name>\r\nlost.dat\r\n</Name>\r\n</File>\r\n";
    WriteFile(PluginPath("Half"), half);
    // PageShown re-reads the folder so "Half" joins the list.
    m_page->PageShown();
    ASSERT_EQ(Rows(), (std::vector<std::string>{"Game-", "Half-", "Loose-", "Music+"}));
    // Row 1 is "Half" in name order; ticking it makes the page try to save its selection.
    List()->item(1)->setCheckState(Qt::Checked);
    m_page->PageLeft();
    // The file keeps its exact bytes, and a single box explains why, starting with the fixed
    // prefix and naming the range.
    EXPECT_EQ(ReadFile(PluginPath("Half")), half);
    ASSERT_EQ(dialogs().Shown().size(), 1u);
    const std::string& text = dialogs().Shown()[0].text;
    // rfind with start position 0 returns 0 only when the text begins with the prefix.
    EXPECT_EQ(text.rfind("The selection of the plug-in Half could not be saved: ", 0), 0u) << text;
    EXPECT_NE(text.find("outside 0..255"), std::string::npos) << text;
}

TEST_F(PluginSettingsTest, PluginInformationShowsTheDescription)
{
    TPluggin described = Plugin("Described", "2");
    described.Description = "Recent files of Described";
    ASSERT_TRUE(described.SaveToFile(PluginPath("Described")));
    m_page->PageShown();
    // The Plugin Information menu action is a child of the list widget, found by object name like
    // the other widgets.
    auto* information = List()->findChild<QAction*>(QStringLiteral("mnuPluginInformation"));
    ASSERT_NE(information, nullptr);
    EXPECT_EQ(information->text(), QStringLiteral("Plugin Information"));
    // "Described" sorts before "Game", so the rows are 0 and 1.
    List()->setCurrentRow(0); // "Described"
    information->trigger();
    List()->setCurrentRow(1); // "Game", no description
    information->trigger();
    // Each trigger shows one box: the current row's description, or the fixed fallback text when
    // the description is empty.
    ASSERT_EQ(dialogs().Shown().size(), 2u);
    EXPECT_EQ(dialogs().Shown()[0].text, "Recent files of Described");
    EXPECT_EQ(dialogs().Shown()[1].text, "No description available for this plugin");
}

class PluginsWizardTest : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // Each test gets a new wizard that opens on the General page.
        m_wizard = std::make_unique<TFrmPlugginsWizard>();
    }
    void TearDown() override
    {
        m_wizard.reset();
        UiTest::TearDown();
    }

    template <class T> T* Find(const char* name) { return m_wizard->findChild<T*>(QString::fromLatin1(name)); }
    void Next() { Click(m_wizard.get(), "btnNext"); }
    void Back() { Click(m_wizard.get(), "btnBack"); }
    int Page() const { return m_wizard->CurrentPage(); }
    // Returns "" when no box has been shown, so tests can compare without indexing an empty list.
    std::string LastBox() { return dialogs().Shown().empty() ? "" : dialogs().Shown().back().text; }

    std::unique_ptr<TFrmPlugginsWizard> m_wizard;
};

TEST_F(PluginsWizardTest, NextChecksEachPageAndSkipsThePagesNotWanted)
{
    EXPECT_EQ(m_wizard->windowTitle(), QStringLiteral("Plug-ins Wizard"));
    EXPECT_EQ(Page(), cleaners::WizardGeneral);
    // Next validates the current page before moving; without a name it shows a box and stays on
    // General.
    Next();
    EXPECT_EQ(LastBox(), "Please enter a name for the new plug-in");
    EXPECT_EQ(Page(), cleaners::WizardGeneral);
    Find<QLineEdit>("edtName")->setText(QStringLiteral("Player"));
    Next();
    EXPECT_EQ(Page(), cleaners::WizardKinds);
    Next();
    EXPECT_EQ(LastBox(), "At least one item must be selected to proceed");
    EXPECT_EQ(Page(), cleaners::WizardKinds);
    // With only Folders ticked, Next goes from Kinds straight to Folders and then to Summary,
    // skipping the pages of unticked kinds; Back retraces the same skips.
    Find<QCheckBox>("chkFolders")->setChecked(true);
    Next();
    EXPECT_EQ(Page(), cleaners::WizardFolders);
    Next();
    EXPECT_EQ(Page(), cleaners::WizardSummary);
    Back();
    EXPECT_EQ(Page(), cleaners::WizardFolders);
    Back();
    EXPECT_EQ(Page(), cleaners::WizardKinds);

    Back();
    // Switching to modify with no plug-in picked makes Next on General refuse with its own
    // message.
    Find<QRadioButton>("rbModifyPlugin")->click();
    Next();
    EXPECT_EQ(LastBox(), "Please select the plug-in you want to update");
}

TEST_F(PluginsWizardTest, RefusedCharactersAreDroppedAsTheyAreTyped)
{
    auto* name = Find<QLineEdit>("edtName");
    // keyClicks types one character at a time, and '/', ':', '?' and '*' are dropped as each
    // arrives, leaving "MyPlayer".
    QTest::keyClicks(name, "My/Pla:yer?*");
    EXPECT_EQ(name->text(), QStringLiteral("MyPlayer"));
}

TEST_F(PluginsWizardTest, SavesAnUnselectedPluginIntoPlugins)
{
    // A 500-byte file: 500 / 1024 = 0.488, which the files list shows as "0.49 KB".
    WriteFile(R"(C:\Player\recent.dat)", std::string(500, 'x'));
    Find<QLineEdit>("edtName")->setText(QStringLiteral("Player"));
    Find<QLineEdit>("edtVersion")->setText(QStringLiteral("1.0"));
    Find<QComboBox>("cmbCategory")->setCurrentIndex(0); // Audio
    Next();
    Find<QCheckBox>("chkFiles")->setChecked(true);
    Find<QCheckBox>("chkFolders")->setChecked(true);
    Find<QCheckBox>("chkRegistry")->setChecked(true);
    Next();
    ASSERT_EQ(Page(), cleaners::WizardFiles);
    Click(m_wizard.get(), "btnAddFile");
    // Add with no file picked only prompts.
    EXPECT_EQ(LastBox(), "Select the files you want to add");
    // The queued path answers the folder picker that btnFilesFolder opens, which lists the one
    // file in that folder.
    dialogs().QueuePaths({R"(C:\Player)"});
    Click(m_wizard.get(), "btnFilesFolder");
    auto* folderFiles = Find<QListWidget>("lstFolderFiles");
    ASSERT_EQ(folderFiles->count(), 1);
    folderFiles->item(0)->setSelected(true);
    Click(m_wizard.get(), "btnAddFile");
    auto* files = Find<QTreeWidget>("lstFiles");
    ASSERT_EQ(files->topLevelItemCount(), 1);
    EXPECT_EQ(files->topLevelItem(0)->text(2), QStringLiteral("0.49 KB"));
    Next();
    ASSERT_EQ(Page(), cleaners::WizardFolders);
    Find<QLineEdit>("edtFolder")->setText(QStringLiteral(R"(C:\Player\Logs)"));
    // The second folder action is shown as "DeleteFilesMask" and saved as action 2 together with
    // the mask.
    Find<QRadioButton>("rbFolderAction2")->setChecked(true);
    Find<QLineEdit>("edtMask")->setText(QStringLiteral("*.log"));
    Click(m_wizard.get(), "btnAddFolder");
    // A second add of the same folder, action and mask is refused with a box, so the saved plug-in
    // holds one folder entry.
    Click(m_wizard.get(), "btnAddFolder");
    EXPECT_EQ(LastBox(), "Record already exists");
    EXPECT_EQ(Find<QTreeWidget>("lstFolders")->topLevelItem(0)->text(1), QStringLiteral("DeleteFilesMask"));
    Next();
    ASSERT_EQ(Page(), cleaners::WizardRegistry);
    // Remove with nothing selected only warns.
    Click(m_wizard.get(), "btnRemoveRegistry");
    EXPECT_EQ(LastBox(), "Please, select an item to remove");
    Find<QLineEdit>("edtRegistryKey")->setText(QStringLiteral(R"(HKEY_CURRENT_USER\Software\Player)"));
    Click(m_wizard.get(), "btnAddRegistry");
    Next();
    ASSERT_EQ(Page(), cleaners::WizardSummary);
    EXPECT_EQ(Find<QLabel>("lblFoldersCount")->text(), QStringLiteral("Folders to be erased: 1"));

    // Answering No to "create or update another" finishes the wizard with Rejected, after the file
    // has already been written.
    dialogs().QueueAnswer(platform::DialogResult::No);
    Click(m_wizard.get(), "btnSave");
    EXPECT_EQ(LastBox(), "Plug-in saved. Do you want to create or update another plug-in?");
    EXPECT_EQ(m_wizard->result(), QDialog::Rejected);
    TPluggin saved;
    ASSERT_TRUE(saved.LoadFromFile(PluginPath("Player")));
    EXPECT_EQ(saved.Name, "Player");
    EXPECT_EQ(saved.Category, "Audio");
    // A plug-in created by the wizard is saved unselected; category index 0 is stored as the text
    // "Audio".
    EXPECT_FALSE(saved.Selected);
    EXPECT_EQ(saved.Files, (std::vector<TPluggin::TFileInfo>{{"recent.dat", R"(C:\Player)"}}));
    EXPECT_EQ(saved.Folders, (std::vector<TPluggin::TFolderInfo>{{R"(C:\Player\Logs)", 2, "*.log"}}));
    EXPECT_EQ(saved.RegistryEntries.size(), 1u);
}

TEST_F(PluginsWizardTest, TheKeyBoxTakesTheKeyChosenInTheRegistryTree)
{
    // The key must exist in the registry for the tree in the modal to list it.
    ASSERT_NE(machine().Registry().Create(platform::HKEY_CURRENT_USER, R"(Software\Player\Recent)"), nullptr);
    bool shown = false;
    // The key picker is modal and blocks inside Click, so this callback runs when it opens: it
    // walks to Player, selects it and presses OK.
    OnNextModal([&](QWidget* modal) {
        shown = modal->windowTitle() == QStringLiteral("Select Registry key");
        auto* tree = modal->findChild<QTreeWidget*>(QStringLiteral("tvRegistry"));
        ASSERT_NE(tree, nullptr);
        QTreeWidgetItem* user = tree->findItems(QStringLiteral("HKEY_CURRENT_USER"), Qt::MatchExactly).value(0);
        ASSERT_NE(user, nullptr);
        // Each key's subkeys are read when it is first expanded.
        const auto child = [](QTreeWidgetItem* parent, const char* name) -> QTreeWidgetItem* {
            parent->setExpanded(true);
            for (int i = 0; i < parent->childCount(); ++i)
                if (parent->child(i)->text(0) == QString::fromLatin1(name))
                    return parent->child(i);
            return nullptr;
        };
        QTreeWidgetItem* software = child(user, "Software");
        QTreeWidgetItem* player = software ? child(software, "Player") : nullptr;
        // If the path is not found no item becomes current, and the check on edtRegistryKey below
        // fails.
        if (player)
            tree->setCurrentItem(player);
        Click(modal, "btnOk");
    });
    Click(m_wizard.get(), "btnSelectKey");
    EXPECT_TRUE(shown);
    EXPECT_EQ(Find<QLineEdit>("edtRegistryKey")->text(), QStringLiteral(R"(HKEY_CURRENT_USER\Software\Player)"));
}

TEST_F(PluginsWizardTest, ALoadedPluginKeepsItsSelectionAndANumericCategoryChoosesNone)
{
    // 2048 bytes is 2048 / 1048576 = 0.002 MB, shown as "0.00 MB", the unit the expected text uses
    // for files of a loaded plug-in.
    WriteFile(R"(C:\Player\recent.dat)", std::string(2048, 'x'));
    TPluggin plugin = Plugin("Loaded", "3", true);
    plugin.AddFile("recent.dat", R"(C:\Player)");
    ASSERT_TRUE(plugin.SaveToFile(PluginPath("Loaded")));
    Find<QRadioButton>("rbModifyPlugin")->click();
    dialogs().QueuePaths({PluginPath("Loaded")});
    Click(m_wizard.get(), "btnBrowsePlugin");
    EXPECT_EQ(Find<QLineEdit>("edtExistingName")->text(), QStringLiteral("Loaded"));
    // Category "3" is not one of the combo's texts, so no entry is chosen, and the save below
    // writes an empty category.
    EXPECT_EQ(Find<QComboBox>("cmbCategory")->currentIndex(), -1);
    // The kind boxes follow the loaded content: one file and the helper's folder entry are
    // present, and no ini entries.
    EXPECT_TRUE(Find<QCheckBox>("chkFiles")->isChecked());
    EXPECT_TRUE(Find<QCheckBox>("chkFolders")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>("chkInis")->isChecked());
    EXPECT_EQ(Find<QTreeWidget>("lstFiles")->topLevelItem(0)->text(2), QStringLiteral("0.00 MB"));

    // Answering Yes to "another plug-in" finishes with Accepted; the loaded Selected value is
    // written back unchanged.
    dialogs().QueueAnswer(platform::DialogResult::Yes);
    Click(m_wizard.get(), "btnSave");
    EXPECT_EQ(m_wizard->result(), QDialog::Accepted);
    TPluggin saved;
    ASSERT_TRUE(saved.LoadFromFile(PluginPath("Loaded")));
    EXPECT_TRUE(saved.Selected);
    EXPECT_EQ(saved.Category, "");
    EXPECT_EQ(saved.Folders, plugin.Folders);
}

TEST_F(PluginsWizardTest, ALoadedNameThatCannotNameAFileIsRefusedAtSave)
{
    // A file dropped into "Plugins" by hand can carry any name.
    TPluggin evil = Plugin(R"(..\Settings\Evil)", "1");
    // The file itself is saved as Evil.lxp, while the Name inside it holds a relative path that
    // climbs out of the plug-ins folder.
    ASSERT_TRUE(evil.SaveToFile(PluginPath("Evil")));
    Find<QRadioButton>("rbModifyPlugin")->click();
    dialogs().QueuePaths({PluginPath("Evil")});
    Click(m_wizard.get(), "btnBrowsePlugin");
    ASSERT_EQ(Find<QLineEdit>("edtExistingName")->text(), QString::fromStdString(evil.Name));
    // Lists the Settings folder before the save, so the test can show the refused save created
    // nothing there.
    const std::vector<std::string> settings = Names(R"(C:\Program Files\Lumexa\Settings)");
    Click(m_wizard.get(), "btnSave");
    EXPECT_EQ(LastBox().rfind("\"..\\Settings\\Evil\" cannot be the name of a plug-in", 0), 0u) << LastBox();
    EXPECT_EQ(Names(R"(C:\Program Files\Lumexa\Settings)"), settings);
    // A result of 0 means the dialog has not finished, so the wizard stays open after the refusal.
    EXPECT_EQ(m_wizard->result(), 0); // still open
}

} // namespace lumexa::test
