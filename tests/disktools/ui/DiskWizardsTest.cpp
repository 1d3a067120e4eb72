/*
 * Exercises the three disk wizards through their widgets: the absolute-files wizard, the
 * broken-shortcuts wizard and the duplicate-files wizard. The absolute-files tests cover drive
 * icons, shell icons, file properties, the Explorer context menu and the search and removal
 * animations. The broken-shortcuts tests cover links in the shell's special folders, location
 * check boxes that are stored, and the confirmation and leave questions. The duplicate-files tests
 * cover matching rules, skipping the first file, grouped display, the tree that is stored
 * separately from the other wizards, and folders named in the options. Fixture helpers create
 * shortcut files and files with a set creation time, and run a duplicate scan to its end.
 */
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "DiskUiTest.h"
#include "UiTest.h"
#include "core/EraseSummary.h"
#include "disktools/BrokenShortcut.h"
#include "disktools/ui/FormAbsoluteFilesWizard.h"
#include "disktools/ui/FormBrokenShortcutsWizard.h"
#include "disktools/ui/FormDuplicateFilesWizard.h"
#include "platform/Machine.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "platform/ShellIcons.h"
#include "platform/ShellLink.h"

namespace lumexa::disktools::ui {
namespace {

// Helpers for building shortcuts and dated files and for reading the visible results and the
// options menu's actions.
class DiskWizardsTest : public DiskUiTest
{
protected:
    // Gets the path that the test machine's shell gives for a special folder. Shortcuts are
    // written under these paths, because that is where the broken-shortcuts wizard looks.
    std::string Folder(platform::Csidl csidl) { return *platform::Machine::Current().Shell().SpecialFolder(csidl); }
    void Link(const std::string& path, const std::string& target)
    {
        platform::FileSystem& files = platform::Machine::Current().Files();
        // Creates every folder up to the last backslash, so that shortcuts can sit in nested paths
        // such as Programs\Tools.
        files.ForceDirectories(path.substr(0, path.rfind('\\')));
        // Only the target is given; the other three fields of the link stay empty.
        ASSERT_TRUE(platform::WriteShellLink(files, path, {target, "", "", ""}));
    }
    // Returns the full paths of the visible entries only, in display order. Hidden entries come
    // after VisibleCount and are left out.
    static std::vector<std::string> Names(const TDiskWizardBase& wizard)
    {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < wizard.VisibleCount(); ++i)
            names.push_back(wizard.Results()[i].FullPath());
        return names;
    }
    // Selects the rows whose first column equals name and clears the selection on every other row.
    static void SelectRow(QTreeWidget* tree, const QString& name)
    {
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            tree->topLevelItem(i)->setSelected(tree->topLevelItem(i)->text(0) == name);
    }
    // Writes a file with its creation time (ticks of a FILETIME).
    void WriteWithTime(const std::string& path, const std::string& contents, std::uint64_t created)
    {
        WriteFile(path, contents);
        // Only the creation time is set; the null pointers leave the other two times as they are.
        // The duplicate rules compare creation times, so tests can put copies on different days.
        const platform::FileTime time{created};
        ASSERT_TRUE(platform::Machine::Current().Files().SetFileTimes(path, &time, nullptr, nullptr)) << path;
    }
    // A duplicate wizard over C:\Dup with these settings, scanned.
    void ScanDuplicates(TFormDuplicateFilesWizard& wizard)
    {
        // An ASSERT inside this helper returns only from the helper. Its callers then go on to
        // check the results, and those checks fail if the scan never ran.
        ASSERT_TRUE(wizard.SetNodeChecked(wizard.FindNode(R"(C:\Dup)", true), true));
        wizard.StartSearch();
        ASSERT_TRUE(WaitFor([&] { return !wizard.Scanning(); }));
    }
    static QAction* ListAction(QWidget* wizard, const char* name)
    {
        // Looks up an action by object name inside the "mnuOptions" menu, so tests can trigger
        // menu items without opening the menu.
        return wizard->findChild<QMenu*>("mnuOptions")->findChild<QAction*>(QString::fromLatin1(name));
    }
};

TEST_F(DiskWizardsTest, DriveTreeShowsEachDriveTypeWithItsOwnIcon)
{
    // Each extra drive is backed by a host folder under the temporary directory. The drive types
    // cover removable, network, RAM disk and CD-ROM.
    struct Drive
    {
        char letter;
        platform::DriveType type;
    };
    const Drive drives[] = {{'F', platform::DriveType::Removable},
                            {'N', platform::DriveType::Remote},
                            {'R', platform::DriveType::RamDisk},
                            {'E', platform::DriveType::CdRom}};
    for (const Drive& d : drives) {
        const std::string host = tempDir().Path() + "/drive" + d.letter;
        std::filesystem::create_directories(host);
        platform::DriveConfig drive;
        drive.letter = d.letter;
        drive.type = d.type;
        drive.hostPath = host;
        ASSERT_TRUE(machine().AddDrive(drive));
    }
    // The machine is reopened from its root so that the added drives are loaded. It becomes the
    // current machine before the wizard lists drives.
    auto reopened = test::OpenMachine(machine().Root());
    ASSERT_TRUE(reopened);
    platform::Machine::SetCurrent(reopened);

    TFormAbsoluteFilesWizard wizard(nullptr, [] { return TTempOption::Defaults(40000); });
    std::vector<qint64> keys;
    // C: is the machine's own drive and the others were just added. An icon's cacheKey tells apart
    // icons made from different images.
    for (const char* name : {"C:", "F:", "N:", "R:"}) {
        QTreeWidgetItem* node = wizard.FindNode(name, false);
        ASSERT_TRUE(node) << name;
        EXPECT_FALSE(node->icon(0).isNull()) << name;
        keys.push_back(node->icon(0).cacheKey());
    }
    // The CD-ROM drive E: gets no node at all.
    EXPECT_FALSE(wizard.FindNode("E:", false)) << "CD-ROM drives are not offered";
    // Fixed, removable, network and RAM drives look different from one another.
    for (std::size_t a = 0; a < keys.size(); ++a)
        for (std::size_t b = a + 1; b < keys.size(); ++b)
            EXPECT_NE(keys[a], keys[b]) << a << " " << b;
}

TEST_F(DiskWizardsTest, ResultsCarryTheirShellIconAndOpenTheExplorerMenuAndProperties)
{
    // Both files match the default masks: a.tmp by its extension and setuplog.txt by its name.
    WriteFile(R"(C:\Junk\a.tmp)", "aaaa");
    WriteFile(R"(C:\Junk\setuplog.txt)", "log text");
    TFormAbsoluteFilesWizard wizard(nullptr, [] { return TTempOption::Defaults(40000); });
    wizard.SetNodeChecked(wizard.FindNode(R"(C:\Junk)", true), true);
    wizard.StartSearch();
    ASSERT_TRUE(WaitFor([&] { return !wizard.Scanning(); }));
    ASSERT_EQ(wizard.VisibleCount(), 2u);
    auto* tree = wizard.findChild<QTreeWidget*>("tvResults");
    // Before any sort, row i of the tree shows Results()[i]. Each entry's icon index must equal
    // what the shell gives for its name.
    for (std::size_t i = 0; i < wizard.Results().size(); ++i) {
        const TFileInfo& info = wizard.Results()[i];
        EXPECT_EQ(info.iconIndex, platform::ShellIconIndex(info.data.name)) << info.data.name;
        EXPECT_FALSE(tree->topLevelItem(static_cast<int>(i))->icon(0).isNull()) << info.data.name;
    }
    const auto log = std::find_if(wizard.Results().begin(), wizard.Results().end(), [](const TFileInfo& i) {
        return i.data.name == "setuplog.txt";
    });
    ASSERT_NE(log, wizard.Results().end());
    // A .txt file gets the text icon kind.
    EXPECT_EQ(log->iconIndex, static_cast<int>(platform::ShellIconKind::Text));

    // "Show File Properties": the properties window of the selected file.
    SelectRow(tree, "a.tmp");
    QString name, folder, size;
    // The handler reads the three labels and then closes the window, so the trigger call below can
    // return.
    OnNextModal([&](QWidget* modal) {
        EXPECT_EQ(modal->objectName(), "TFrmFileProperties");
        name = modal->findChild<QLabel*>("lblName")->text();
        folder = modal->findChild<QLabel*>("lblFolder")->text();
        size = modal->findChild<QLabel*>("lblSize")->text();
        modal->close();
    });
    ListAction(&wizard, "mnuProperties")->trigger();
    EXPECT_EQ(name, "a.tmp");
    // The folder label ends with a backslash. The size is only checked to start with "4", the four
    // bytes of a.tmp, because the unit that follows is left open.
    EXPECT_EQ(folder.toStdString(), R"(C:\Junk\)");
    EXPECT_TRUE(size.startsWith("4")) << size.toStdString();

    // "Show File Explorer Menu": the file's context menu; its "Copy Path" copies the
    // selected file's path.
    SelectRow(tree, "setuplog.txt");
    // The clipboard is cleared first, so any path found on it afterwards can only have come from
    // the menu action.
    QGuiApplication::clipboard()->clear();
    QString menuName;
    // The menu stays open while trigger() is running, so a timer polls every 5 ms for the active
    // popup. On the first popup it finds, the timer stops and deletes itself, then presses
    // "actCopyPath" and closes the menu.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [&menuName, timer] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        timer->stop();
        timer->deleteLater();
        menuName = menu->objectName();
        menu->findChild<QAction*>("actCopyPath")->trigger();
        menu->close();
    });
    timer->start();
    ListAction(&wizard, "mnuExplorerMenu")->trigger();
    EXPECT_EQ(menuName, "mnuShellContext");
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), R"(C:\Junk\setuplog.txt)");
}

TEST_F(DiskWizardsTest, AnimationRunsWhileScanningAndRemoving)
{
    // 100 files are spread over 10 folders, so the scan is still running when the test checks the
    // animation.
    for (int i = 0; i < 100; ++i)
        WriteFile(R"(C:\Many\d)" + std::to_string(i % 10) + R"(\f)" + std::to_string(i) + ".tmp", "x");
    TFormAbsoluteFilesWizard wizard(nullptr, [] { return TTempOption::Defaults(40000); });
    auto* searching = wizard.findChild<QWidget*>("aniSearch");
    auto* removing = wizard.findChild<QWidget*>("aniRemove");
    ASSERT_TRUE(searching && removing);
    // No animation runs before a search starts.
    EXPECT_FALSE(wizard.Animating());
    wizard.SetNodeChecked(wizard.FindNode(R"(C:\Many)", true), true);
    wizard.StartSearch();
    // The scan waits for this thread to take each report: it is still running here.
    ASSERT_TRUE(wizard.Scanning());
    EXPECT_TRUE(wizard.Animating());
    EXPECT_FALSE(searching->isHidden());
    ASSERT_TRUE(WaitFor([&] { return !wizard.Scanning(); }));
    EXPECT_FALSE(wizard.Animating());
    EXPECT_TRUE(searching->isHidden());

    ASSERT_EQ(wizard.VisibleCount(), 100u);
    // During a removal, only the remove animation shows, and it is hidden again when the removal
    // ends.
    wizard.Erase(1);
    ASSERT_TRUE(wizard.Removing());
    EXPECT_FALSE(removing->isHidden());
    EXPECT_TRUE(searching->isHidden());
    ASSERT_TRUE(WaitFor([&] { return !wizard.Removing(); }));
    EXPECT_FALSE(wizard.Animating());
    EXPECT_TRUE(removing->isHidden());
}

TEST_F(DiskWizardsTest, BrokenShortcutsWizardListsLinksToDeletedTargetsAndRemovesThem)
{
    // There are five links. One points to a deleted file, one to an existing file and one to an
    // existing folder. One dead link sits in a Start-menu subfolder, and one in Recent.
    const std::string desktop = Folder(platform::Csidl::DesktopDirectory);
    const std::string start = Folder(platform::Csidl::StartMenu);
    const std::string recent = Folder(platform::Csidl::Recent);
    WriteFile(R"(C:\Data\here.txt)", "x");
    machine().Files().ForceDirectories(R"(C:\Data\Folder)");
    Link(desktop + "\\deleted.lnk", R"(C:\Data\gone.txt)");
    Link(desktop + "\\file.lnk", R"(C:\Data\here.txt)");
    Link(desktop + "\\folder.lnk", R"(C:\Data\Folder)");
    Link(start + "\\Programs\\Tools\\Old App.lnk", R"(C:\Program Files\Old\old.exe)");
    Link(recent + "\\gone.doc.lnk", R"(C:\Data\gone.doc)");

    // This wizard needs no options callback. It offers location check boxes instead of a drive
    // tree, and Start is enabled because locations are checked from the start.
    TFormBrokenShortcutsWizard wizard;
    EXPECT_EQ(wizard.windowTitle(), "Broken Shortcuts Cleaner Wizard");
    EXPECT_FALSE(wizard.findChild<QTreeWidget*>("tvDrives")) << "locations instead of a drive tree";
    auto* startButton = wizard.findChild<QPushButton*>("btnStartSearch");
    EXPECT_TRUE(startButton->isEnabled());
    // Unchecking the recent-documents box keeps gone.doc.lnk out of the results.
    wizard.findChild<QCheckBox*>("ckbRecDoc")->setChecked(false);
    EXPECT_EQ(wizard.findChild<QCheckBox*>("ckbStartMenu")->text(), "Search for broken shortcuts in the Start Menu");

    wizard.StartSearch();
    ASSERT_TRUE(WaitFor([&] { return !wizard.Scanning(); }));
    EXPECT_EQ(wizard.findChild<QStackedWidget*>("Wizard")->currentIndex(), 1);
    // Working links to files and folders are not listed, nor the recent documents while
    // unchecked; a Start-menu subfolder is searched.
    EXPECT_EQ(Names(wizard),
              (std::vector<std::string>{desktop + "\\deleted.lnk", start + "\\Programs\\Tools\\Old App.lnk"}));
    EXPECT_EQ(wizard.findChild<QLabel*>("lblTotal")->text().toStdString(), "Total 2 files");
    EXPECT_EQ(wizard.Results()[0].iconIndex, static_cast<int>(platform::ShellIconKind::Link));
    auto* tree = wizard.findChild<QTreeWidget*>("tvResults");
    // The results tree has the same columns as the other wizards, and the type column shows the
    // extension in upper case.
    ASSERT_EQ(tree->columnCount(), FileColumnCount);
    EXPECT_EQ(tree->headerItem()->text(1), "Folder");
    EXPECT_EQ(tree->topLevelItem(0)->text(2), "LNK");

    // The question of this wizard: "to recycle bin" for the recycle-bin methods.
    ConfirmFlag(true);
    // Index 1 is the Start-menu link. Unchecking it leaves only deleted.lnk to remove.
    wizard.SetChecked(1, false);
    dialogs().QueueAnswer(platform::DialogResult::Cancel);
    // Method 0 asks about the recycle bin and method 1 asks about deleting. The Cancel answer to
    // the first question stops any removal.
    wizard.Erase(0);
    EXPECT_EQ(LastBox(), "Send selected files to recycle bin?");
    EXPECT_FALSE(wizard.Removing());
    dialogs().QueueAnswer(platform::DialogResult::Ok);
    wizard.Erase(1);
    EXPECT_EQ(LastBox(), "Delete selected files?");
    ASSERT_TRUE(WaitFor([&] { return !wizard.Removing(); }));
    ConfirmFlag(false);
    EXPECT_FALSE(Exists(desktop + "\\deleted.lnk"));
    EXPECT_TRUE(Exists(start + "\\Programs\\Tools\\Old App.lnk"));
    EXPECT_TRUE(Exists(desktop + "\\file.lnk"));
    EXPECT_EQ(wizard.findChild<QStackedWidget*>("Wizard")->currentIndex(), 2);
    ASSERT_EQ(wizard.RemovedFiles().size(), 1u);
    // Each wizard has its own total. Only the broken-shortcuts total grows, and it is checked only
    // to be above zero because the size of the link file is not fixed here.
    const core::TEraseSummary summary;
    EXPECT_GT(summary.BSCleaner, 0);
    EXPECT_EQ(summary.ObsoleteCleaner, 0);
    EXPECT_EQ(summary.DuplicateCleaner, 0);
}

TEST_F(DiskWizardsTest, BrokenShortcutsWizardStoresItsLocationsAndAsksWhenLeftDuringAScan)
{
    const std::string desktop = Folder(platform::Csidl::DesktopDirectory);
    // 60 links to one missing program are spread over six desktop subfolders.
    for (int i = 0; i < 60; ++i)
        Link(desktop + "\\d" + std::to_string(i % 6) + "\\l" + std::to_string(i) + ".lnk", R"(C:\gone.exe)");
    // The stored options turn off CD-ROM and Start Menu. The wizard has no CD-ROM box, so that
    // value must come back unchanged after the wizard saves.
    TShortcutOption stored;
    stored.Cdrom = false; // the options page's, kept as it is
    stored.StartMenu = false;
    ASSERT_TRUE(stored.Save());
    {
        TFormBrokenShortcutsWizard wizard;
        EXPECT_TRUE(wizard.findChild<QCheckBox*>("ckbDesktop")->isChecked());
        EXPECT_FALSE(wizard.findChild<QCheckBox*>("ckbStartMenu")->isChecked());
        EXPECT_TRUE(wizard.findChild<QCheckBox*>("ckbRecDoc")->isChecked());
        // With every location unchecked, Start is disabled. Checking Desktop again enables it.
        for (const char* name : {"ckbDesktop", "ckbRecDoc"})
            wizard.findChild<QCheckBox*>(name)->setChecked(false);
        EXPECT_FALSE(wizard.findChild<QPushButton*>("btnStartSearch")->isEnabled()) << "nothing to search";
        wizard.findChild<QCheckBox*>("ckbDesktop")->setChecked(true);
        EXPECT_TRUE(wizard.findChild<QPushButton*>("btnStartSearch")->isEnabled());

        wizard.StartSearch();
        ASSERT_TRUE(wizard.Scanning());
        // Answering No leaves the scan running. Answering Yes stops it early, with fewer than 60
        // results.
        dialogs().QueueAnswer(platform::DialogResult::No);
        EXPECT_FALSE(wizard.CanLeavePage());
        EXPECT_EQ(LastBox(),
                  "Are you sure you want to the Broken Shortcuts Cleaner Wizard before it finishes scanning your "
                  "selected hard drives?");
        EXPECT_TRUE(wizard.Scanning());
        dialogs().QueueAnswer(platform::DialogResult::Yes);
        EXPECT_TRUE(wizard.CanLeavePage());
        ASSERT_TRUE(WaitFor([&] { return !wizard.Scanning(); }));
        EXPECT_LT(wizard.Results().size(), 60u) << "stopped early";

        // This wizard's own question during a removal.
        wizard.StartSearch();
        ASSERT_TRUE(WaitFor([&] { return !wizard.Scanning(); }));
        ASSERT_EQ(wizard.VisibleCount(), 60u);
        wizard.Erase(1);
        ASSERT_TRUE(wizard.Removing());
        dialogs().QueueAnswer(platform::DialogResult::No);
        EXPECT_FALSE(wizard.CanLeavePage());
        EXPECT_EQ(LastBox(),
                  "Are you sure you want to leave the Broken Shortcuts Cleaner Wizard before it finishes removing the "
                  "selected files?");
        ASSERT_TRUE(WaitFor([&] { return !wizard.Removing(); }));
        EXPECT_EQ(wizard.RemovedFiles().size(), 60u);
        // PageLeft stores the location boxes: Desktop on, RecDoc off and StartMenu off, as they
        // stand in the window. CD-ROM, removable drives and network keep the values they had
        // before.
        wizard.PageLeft();
    }
    const TShortcutOption after = TShortcutOption::Load();
    EXPECT_TRUE(after.Desktop);
    EXPECT_FALSE(after.RecDoc);
    EXPECT_FALSE(after.StartMenu);
    EXPECT_FALSE(after.Cdrom);
    EXPECT_TRUE(after.RemDrv && after.Net);
    // A new window reads the stored options, so recent documents start unchecked.
    TFormBrokenShortcutsWizard again;
    EXPECT_FALSE(again.findChild<QCheckBox*>("ckbRecDoc")->isChecked());
}

constexpr std::uint64_t Monday = 128'000'000'000'000'000ull;
// A FILETIME tick is 100 ns, so 864,000,000,000 ticks make 86,400 seconds. Tuesday is exactly one
// day after Monday.
constexpr std::uint64_t Tuesday = Monday + 864'000'000'000ull;

TEST_F(DiskWizardsTest, DuplicatesUnderTheDefaultRulesWithAndWithoutTheFirstFile)
{
    // Under the default rules, the two report.txt files from Monday match, ignoring the case of
    // the name and the contents. The Tuesday copy and notes.txt do not match.
    WriteWithTime(R"(C:\Dup\A\report.txt)", "one", Monday);
    WriteWithTime(R"(C:\Dup\B\REPORT.txt)", "other contents", Monday); // name case and contents do not count
    WriteWithTime(R"(C:\Dup\C\report.txt)", "one", Tuesday);           // created another day
    WriteWithTime(R"(C:\Dup\A\notes.txt)", "one", Monday);             // another name
    for (const bool skipFirst : {false, true}) {
        TDuplicateOption options = TDuplicateOption::Defaults(40000);
        options.SkipFirst = skipFirst;
        TFormDuplicateFilesWizard wizard(nullptr, [options] { return options; });
        ScanDuplicates(wizard);
        std::vector<std::string> names = Names(wizard);
        std::sort(names.begin(), names.end());
        // With SkipFirst, the first file found in the set is dropped from the list. Which of the
        // two is found first depends on scan order, so either path is accepted.
        if (skipFirst) {
            // Only the one found second is listed, so the first is never removed.
            ASSERT_EQ(names.size(), 1u);
            EXPECT_TRUE(names[0] == R"(C:\Dup\A\report.txt)" || names[0] == R"(C:\Dup\B\REPORT.txt)") << names[0];
        } else {
            EXPECT_EQ(names, (std::vector<std::string>{R"(C:\Dup\A\report.txt)", R"(C:\Dup\B\REPORT.txt)"}));
        }
        // The total counts the listed files. The group button becomes enabled once a scan has
        // produced results.
        EXPECT_EQ(wizard.findChild<QLabel*>("lblTotal")->text().toStdString(),
                  "Total " + std::to_string(names.size()) + " files");
        EXPECT_TRUE(wizard.findChild<QPushButton*>("btnGroupFiles")->isEnabled());
    }
}

TEST_F(DiskWizardsTest, ThreeEqualFilesAreListedTogether)
{
    // The x files share their contents, and so do the y files. z has the same size as the x files
    // but other bytes, so only a check of the contents keeps it out of their set.
    WriteWithTime(R"(C:\Dup\x1.dat)", "same bytes", Monday);
    WriteWithTime(R"(C:\Dup\y1.dat)", "other", Monday);
    WriteWithTime(R"(C:\Dup\Sub\x2.dat)", "same bytes", Tuesday);
    WriteWithTime(R"(C:\Dup\Sub\y2.dat)", "other", Tuesday);
    WriteWithTime(R"(C:\Dup\Sub\Deeper\x3.dat)", "same bytes", Monday);
    WriteWithTime(R"(C:\Dup\Sub\Deeper\z.dat)", "lone file!", Monday); // same size as the x files
    struct Case
    {
        bool skipFirst;
        std::size_t xs, ys;
    };
    for (const Case& c : {Case{false, 3, 2}, Case{true, 2, 1}}) {
        TDuplicateOption options = TDuplicateOption::Defaults(40000);
        // Only the last of the four rules is on. In these cases x makes a set of 3 and y a set of
        // 2, or 2 and 1 when the first of each set is skipped.
        options.Rules = {false, false, false, true}; // content alone
        options.SkipFirst = c.skipFirst;
        TFormDuplicateFilesWizard wizard(nullptr, [options] { return options; });
        ScanDuplicates(wizard);
        // The first letters of the visible names are joined together. "xxxyy" or "yyxxx" shows
        // that each set is listed as one block, in either order.
        std::string kinds;
        for (std::size_t i = 0; i < wizard.VisibleCount(); ++i)
            kinds += wizard.Results()[i].data.name[0];
        // Each set's members stand next to each other.
        const std::string x(c.xs, 'x'), y(c.ys, 'y');
        EXPECT_TRUE(kinds == x + y || kinds == y + x) << kinds << " skipFirst=" << c.skipFirst;
    }
}

TEST_F(DiskWizardsTest, GroupingTwentyResultsWithFourNamesAndRemovingAGroup)
{
    const char* names[] = {"a.txt", "b.txt", "c.txt", "d.txt"};
    // Each of the five folders gets a.txt to d.txt, each holding its own name as contents, with
    // the same creation time. That makes four sets of five.
    for (int folder = 0; folder < 5; ++folder)
        for (const char* name : names)
            WriteWithTime(R"(C:\Dup\F)" + std::to_string(folder) + "\\" + name, name, Monday);
    TDuplicateOption options = TDuplicateOption::Defaults(40000);
    options.SkipFirst = false;
    TFormDuplicateFilesWizard wizard(nullptr, [options] { return options; });
    ScanDuplicates(wizard);
    ASSERT_EQ(wizard.VisibleCount(), 20u);
    auto* tree = wizard.findChild<QTreeWidget*>("tvResults");
    auto* group = wizard.findChild<QPushButton*>("btnGroupFiles");
    ASSERT_TRUE(group->isEnabled());
    group->click();
    EXPECT_TRUE(wizard.Grouped());
    EXPECT_FALSE(group->isEnabled()) << "until the next scan";
    // Grouping makes one parent per name, each with five children. A parent shows the name but no
    // folder.
    ASSERT_EQ(tree->topLevelItemCount(), 4);
    QStringList parents;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        parents << tree->topLevelItem(i)->text(0);
        EXPECT_EQ(tree->topLevelItem(i)->childCount(), 5);
        EXPECT_EQ(tree->topLevelItem(i)->text(1), "") << "a parent has no folder";
        for (int c = 0; c < tree->topLevelItem(i)->childCount(); ++c)
            EXPECT_EQ(tree->topLevelItem(i)->child(c)->text(0), tree->topLevelItem(i)->text(0));
    }
    parents.sort();
    EXPECT_EQ(parents, (QStringList{"a.txt", "b.txt", "c.txt", "d.txt"}));
    // Grouped, only "Name" sorts, ascending first, then descending; other columns do nothing.
    const auto firstParent = [tree] { return tree->topLevelItem(0)->text(0); };
    // Sorting by Name goes ascending first (a.txt), then descending (d.txt). Sorting by Folder
    // leaves the order as it was. The total still counts files, not parents.
    wizard.SortBy(TFileColumn::Name);
    EXPECT_EQ(firstParent(), "a.txt");
    wizard.SortBy(TFileColumn::Name);
    EXPECT_EQ(firstParent(), "d.txt");
    wizard.SortBy(TFileColumn::Folder);
    EXPECT_EQ(firstParent(), "d.txt");
    EXPECT_EQ(tree->topLevelItemCount(), 4);
    EXPECT_EQ(wizard.findChild<QLabel*>("lblTotal")->text().toStdString(), "Total 20 files");

    // Hiding every "c.txt" removes its parent; showing all again groups everything.
    wizard.SelectNone();
    for (std::size_t i = 0; i < wizard.VisibleCount(); ++i)
        if (wizard.Results()[i].data.name == "c.txt")
            wizard.SetChecked(i, true);
    // Hiding all five c.txt entries leaves their parent with no children, so it goes away. "View
    // All" brings back all four parents.
    wizard.HideChecked();
    EXPECT_EQ(tree->topLevelItemCount(), 3);
    ListAction(&wizard, "mnuViewAll")->trigger();
    EXPECT_EQ(tree->topLevelItemCount(), 4);

    // Removing every "b.txt" (checked through the tree's children) takes its parent away.
    wizard.SelectNone();
    // The children of the b.txt parent are checked in the tree itself. The list of selected files
    // then holds only b.txt paths, which shows that the checks reached the results.
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == "b.txt")
            for (int c = 0; c < tree->topLevelItem(i)->childCount(); ++c)
                tree->topLevelItem(i)->child(c)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(wizard.GetSelectedFiles().find("a.txt"), std::string::npos);
    ConfirmFlag(true);
    dialogs().QueueAnswer(platform::DialogResult::Ok);
    wizard.Erase(1);
    // This is the duplicate wizard's own confirmation text. It was answered OK ahead of time.
    EXPECT_EQ(LastBox(), "If you are unsure about what duplicate files to keep and what");
    ASSERT_TRUE(WaitFor([&] { return !wizard.Removing(); }));
    ConfirmFlag(false);
    EXPECT_EQ(wizard.RemovedFiles().size(), 5u);
    for (int folder = 0; folder < 5; ++folder) {
        EXPECT_FALSE(Exists(R"(C:\Dup\F)" + std::to_string(folder) + R"(\b.txt)"));
        EXPECT_TRUE(Exists(R"(C:\Dup\F)" + std::to_string(folder) + R"(\a.txt)"));
    }
    // The removed b.txt entries take their parent away. The summary page is the stacked widget's
    // third page, "DeleteResults".
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        EXPECT_NE(tree->topLevelItem(i)->text(0), "b.txt");
    auto* steps = wizard.findChild<QStackedWidget*>("Wizard");
    EXPECT_EQ(steps->currentIndex(), 2);
    EXPECT_EQ(steps->currentWidget()->objectName(), "DeleteResults");
    const core::TEraseSummary summary;
    // Each b.txt holds its own five-character name, and there are five of them: 5 × 5 gives 25
    // bytes.
    EXPECT_EQ(summary.DuplicateCleaner, 25); // five files of five bytes
    EXPECT_EQ(summary.ObsoleteCleaner, 0);

    // A new search leaves the grouped state.
    Click(&wizard, "btnNewSearch");
    EXPECT_FALSE(wizard.Grouped());
}

TEST_F(DiskWizardsTest, DuplicateWizardTreeAndLeavingQuestion)
{
    for (int i = 0; i < 60; ++i)
        WriteWithTime(R"(C:\Dup\d)" + std::to_string(i % 6) + R"(\same.txt)" + std::to_string(i % 2), "x", Monday);
    WriteFile(R"(C:\Skip\keep.txt)", "x");
    TDuplicateOption options = TDuplicateOption::Defaults(40000);
    options.ExcludedFolders = {R"(C:\Skip)"};
    options.ExcludedFoldersChecked = {true};
    {
        TFormDuplicateFilesWizard wizard(nullptr, [options] { return options; });
        EXPECT_EQ(wizard.windowTitle(), "Duplicate Files Cleaner Wizard");
        EXPECT_EQ(wizard.findChild<QLabel*>("lblPrompt")->text(),
                  "Please select drives and folders to scan for duplicate files");
        // This wizard warns with its own text when the excluded C:\Skip is checked, and refuses
        // it.
        EXPECT_FALSE(wizard.SetNodeChecked(wizard.FindNode(R"(C:\Skip)", true), true));
        EXPECT_EQ(LastBox(), "This folder is excluded!");
        ASSERT_TRUE(wizard.SetNodeChecked(wizard.FindNode(R"(C:\Dup)", true), true));
        wizard.StartSearch();
        ASSERT_TRUE(wizard.Scanning());
        dialogs().QueueAnswer(platform::DialogResult::No);
        EXPECT_FALSE(wizard.CanLeavePage());
        EXPECT_EQ(LastBox(),
                  "Are you sure you want to the Duplicate Files Cleaner Wizard before it finishes scanning your "
                  "selected hard drives?");
        dialogs().QueueAnswer(platform::DialogResult::Yes);
        EXPECT_TRUE(wizard.CanLeavePage());
        ASSERT_TRUE(WaitFor([&] { return !wizard.Scanning(); }));
        // PageLeft stores the checked roots under this wizard's own registry key, "Drives\Double",
        // as the "Disk" value.
        wizard.PageLeft();
    }
    std::string stored;
    auto key = machine().Registry().Open(platform::HKEY_LOCAL_MACHINE, R"(Software\Drives\Double)");
    ASSERT_TRUE(key);
    ASSERT_EQ(key->GetString("Disk", stored), platform::RegRead::Ok);
    EXPECT_EQ(stored, R"(C:\Dup)");
    TFormDuplicateFilesWizard again(nullptr, [options] { return options; });
    EXPECT_EQ(again.ScanRootsOfTree(), std::vector<std::string>{R"(C:\Dup)"});
    // The absolute-files wizard's key was never written, so the two trees are stored apart.
    EXPECT_FALSE(machine().Registry().Open(platform::HKEY_LOCAL_MACHINE, R"(Software\Drives\Absolute)"))
        << "each wizard keeps its own tree";
}

TEST_F(DiskWizardsTest, DuplicateWizardTicksTheNamedFoldersToSearch)
{
    WriteWithTime(R"(C:\Dup\F1\a.txt)", "a", Monday);
    WriteWithTime(R"(C:\Dup\F2\a.txt)", "a", Monday);
    WriteWithTime(R"(C:\Dup\F3\a.txt)", "a", Monday);
    WriteFile(R"(C:\Dup\F3\Skip\a.txt)", "a");
    TDuplicateOption options = TDuplicateOption::Defaults(40000);
    options.SkipFirst = false;
    // With AllFolders off, the named folders that are marked checked are ticked in the tree.
    // C:\Nowhere is not marked, and C:\Dup\F3\Skip is also excluded. The lambda captures options
    // by reference, so later changes reach the wizard.
    options.AllFolders = false;
    options.SearchFolders = {R"(C:\Dup\F1)", R"(C:\Dup\F2)", R"(C:\Dup\F3\Skip)", R"(C:\Nowhere)"};
    options.SearchFoldersChecked = {true, true, true, false};
    options.ExcludedFolders = {R"(C:\Dup\F3\Skip)"};
    options.ExcludedFoldersChecked = {true};
    TFormDuplicateFilesWizard wizard(nullptr, [&options] { return options; });
    // A named folder inside an excluded one is not ticked, and no warning is shown for it.
    EXPECT_EQ(wizard.ScanRootsOfTree(), (std::vector<std::string>{R"(C:\Dup\F1)", R"(C:\Dup\F2)"}));
    EXPECT_TRUE(dialogs().Shown().empty());
    wizard.StartSearch();
    ASSERT_TRUE(WaitFor([&] { return !wizard.Scanning(); }));
    std::vector<std::string> names = Names(wizard);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{R"(C:\Dup\F1\a.txt)", R"(C:\Dup\F2\a.txt)"}));

    // Named on the settings page since: ticked when the page is shown again (the tree keeps
    // what was ticked, so with all three subfolders ticked their parent is the root).
    options.SearchFolders[1] = R"(C:\Dup\F3)";
    wizard.PageShown();
    EXPECT_EQ(wizard.FindNode(R"(C:\Dup\F3)", false)->checkState(0), Qt::Checked);
    // With F1, F2 and F3 all ticked, the whole of C:\Dup is checked and becomes the single root.
    // F3\Skip is still excluded, so three files are found.
    EXPECT_EQ(wizard.ScanRootsOfTree(), std::vector<std::string>{R"(C:\Dup)"});
    wizard.StartSearch();
    ASSERT_TRUE(WaitFor([&] { return !wizard.Scanning(); }));
    EXPECT_EQ(wizard.VisibleCount(), 3u) << "the excluded folder stays out";
}

} // namespace
} // namespace lumexa::disktools::ui
