/*
 * Drives the broken-shortcut and duplicate-file settings pages through widgets found by object
 * name, and checks what they store under their registry keys. A UiTest fixture supplies machine()
 * for the registry and clock, dialogs() for recorded message boxes and queued folder paths, and
 * OnNextModal to answer the next modal dialog. Pages store their settings on PageLeft and a newly
 * built page reads them back, so each round trip builds one page, leaves it, then builds another.
 * The helpers reduce a list to its texts plus "+" or "-" so order and marks compare in one
 * equality.
 */
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <gtest/gtest.h>

#include "UiTest.h"
#include "core/ui/PageText.h"
#include "disktools/BrokenShortcut.h"
#include "disktools/DuplicateOption.h"
#include "disktools/ui/FormDuplicateOption.h"
#include "disktools/ui/FormShortcutOption.h"
#include "platform/Machine.h"
#include "platform/Registry.h"

namespace lumexa::disktools::ui {
namespace {

class DiskSettingsPagesTest : public test::UiTest
{
protected:
    // A stored DWORD of that key, or -1 when it is missing.
    std::int64_t Stored(const char* key, const char* name)
    {
        // Reads through Open, not Create, so checking a value never makes the key; a missing key
        // or any read that is not Ok yields -1, which no stored DWORD can equal.
        auto opened = machine().Registry().Open(platform::HKEY_LOCAL_MACHINE, key);
        std::uint32_t value = 0;
        if (!opened || opened->GetDword(name, value) != platform::RegRead::Ok)
            return -1;
        return value;
    }
    // Create makes the key when absent; a failed ASSERT here leaves only this helper, not the
    // calling test.
    void Store(const char* key, const char* name, std::uint32_t value)
    {
        auto created = machine().Registry().Create(platform::HKEY_LOCAL_MACHINE, key);
        ASSERT_TRUE(created);
        ASSERT_TRUE(created->SetDword(name, value));
    }
    // "<missing>" stays distinct from an empty stored string, which matters where a mark list is
    // expected to be "".
    std::string StoredText(const char* key, const char* name)
    {
        auto opened = machine().Registry().Open(platform::HKEY_LOCAL_MACHINE, key);
        std::string value;
        if (!opened || opened->GetString(name, value) != platform::RegRead::Ok)
            return "<missing>";
        return value;
    }
    // Answers the next "File Dialog" with `text` (OK) or cancels it.
    static void AnswerFileDialog(const std::string& text, bool ok = true)
    {
        // The handler runs once the dialog opens, fills its edtFile box and clicks OK or Cancel,
        // so it must be queued before the Add or Edit click that opens the dialog.
        OnNextModal([text, ok](QWidget* dialog) {
            dialog->findChild<QLineEdit*>("edtFile")->setText(QString::fromStdString(text));
            Click(dialog, ok ? "btnOK" : "btnCancel");
        });
    }
    // Each entry with "+" when checked, "-" when not.
    static std::vector<std::string> Marked(const QListWidget* list)
    {
        std::vector<std::string> entries;
        for (int i = 0; i < list->count(); ++i)
            entries.push_back(list->item(i)->text().toStdString() +
                              (list->item(i)->checkState() == Qt::Checked ? "+" : "-"));
        return entries;
    }
    // Builds the expected form of a list whose entries all carry the same mark.
    static std::vector<std::string> AllMarked(const std::vector<std::string>& entries, const char* mark)
    {
        std::vector<std::string> marked;
        for (const std::string& entry : entries)
            marked.push_back(entry + mark);
        return marked;
    }
};

// Building the page alone, without PageLeft, already makes ShortcutOptionKey, and all three drive
// boxes start checked.
TEST_F(DiskSettingsPagesTest, ShortcutOptionsStartAllOnAndMakeTheirKey)
{
    TFormShortcutOption page;
    for (const char* name : {"ckbCdrom", "ckbRemDrv", "ckbNet"})
        EXPECT_TRUE(page.findChild<QCheckBox*>(name)->isChecked()) << name;
    EXPECT_TRUE(machine().Registry().Open(platform::HKEY_LOCAL_MACHINE, ShortcutOptionKey));
    EXPECT_EQ(page.windowTitle().toStdString(), "Broken Shortcuts Options");
}

TEST_F(DiskSettingsPagesTest, ShortcutOptionsRoundTripThroughTheRegistry)
{
    const struct
    {
        bool cdrom, removable, network;
    } cases[] = {{false, false, false}, {true, false, true}, {false, true, false}, {true, true, true}};
    // The four cases cover all off, all on and two mixed settings.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "cdrom " << c.cdrom << " removable " << c.removable << " network "
                                        << c.network);
        {
            TFormShortcutOption page;
            page.findChild<QCheckBox*>("ckbCdrom")->setChecked(c.cdrom);
            page.findChild<QCheckBox*>("ckbRemDrv")->setChecked(c.removable);
            page.findChild<QCheckBox*>("ckbNet")->setChecked(c.network);
            page.PageLeft();
        }
        EXPECT_EQ(Stored(ShortcutOptionKey, "Cdrom"), c.cdrom ? 1 : 0);
        EXPECT_EQ(Stored(ShortcutOptionKey, "RemDrv"), c.removable ? 1 : 0);
        EXPECT_EQ(Stored(ShortcutOptionKey, "Net"), c.network ? 1 : 0);
        // Load and a second page must both agree with the DWORDs, stored as 1 for checked and 0
        // for not.
        const TShortcutOption loaded = TShortcutOption::Load();
        EXPECT_EQ(loaded.Cdrom, c.cdrom);
        EXPECT_EQ(loaded.RemDrv, c.removable);
        EXPECT_EQ(loaded.Net, c.network);
        TFormShortcutOption again;
        EXPECT_EQ(again.findChild<QCheckBox*>("ckbCdrom")->isChecked(), c.cdrom);
        EXPECT_EQ(again.findChild<QCheckBox*>("ckbRemDrv")->isChecked(), c.removable);
        EXPECT_EQ(again.findChild<QCheckBox*>("ckbNet")->isChecked(), c.network);
    }
}

// PageLeft must write only its own boxes: Desktop and StartMenu, stored after the page was built,
// keep 0 rather than being overwritten with what the page held, while RecDoc reads 1.
TEST_F(DiskSettingsPagesTest, LeavingTheShortcutOptionsKeepsTheLocationsTheWizardStoredMeanwhile)
{
    TFormShortcutOption page;
    // The wizard's first page stores its locations after this page was made.
    Store(ShortcutOptionKey, "Desktop", 0);
    Store(ShortcutOptionKey, "StartMenu", 0);
    page.findChild<QCheckBox*>("ckbNet")->setChecked(false);
    page.PageLeft();
    EXPECT_EQ(Stored(ShortcutOptionKey, "Desktop"), 0);
    EXPECT_EQ(Stored(ShortcutOptionKey, "StartMenu"), 0);
    EXPECT_EQ(Stored(ShortcutOptionKey, "RecDoc"), 1);
    EXPECT_EQ(Stored(ShortcutOptionKey, "Net"), 0);
}

// A new page with nothing stored shows the defaults: six tabs with the first open, ckbSameName,
// ckbSameDateTime and ckbSkipFirst on, every filter box off, and the all-files, all-folders and
// created-date radios chosen.
TEST_F(DiskSettingsPagesTest, DuplicateOptionsStartWithTheirDefaults)
{
    TFormDuplicateOption page;
    EXPECT_EQ(page.windowTitle().toStdString(), "Duplicate Files Cleaner Settings");
    EXPECT_EQ(page.findChild<QTabWidget*>("pgcOptions")->currentIndex(), 0);
    EXPECT_EQ(page.findChild<QTabWidget*>("pgcOptions")->count(), 6);
    const struct
    {
        const char* box;
        bool checked;
    } boxes[] = {
        {"ckbSameName", true},
        {"ckbSameDateTime", true},
        {"ckbSameSize", false},
        {"ckbSameCRC", false},
        {"ckbZeroLength", false},
        {"ckbSYSBCKUP", false},
        {"ckbDesktopini", false},
        {"ckbFloppy", false},
        {"ckbSkipFirst", true},
        {"ckbBeforeDate", false},
        {"ckbAfterDate", false},
        {"ckbFileSize", false},
        {"ckbArchive", false},
        {"ckbReadOnly", false},
        {"ckbHidden", false},
        {"ckbSystem", false},
        {"ckbText", false},
    };
    for (const auto& b : boxes) {
        auto* box = page.findChild<QCheckBox*>(b.box);
        ASSERT_TRUE(box) << b.box;
        EXPECT_EQ(box->isChecked(), b.checked) << b.box;
    }
    const struct
    {
        const char* radio;
        bool checked;
    } radios[] = {{"rbAllFiles", true},
                  {"rbFilesNamed", false},
                  {"rbAllFolders", true},
                  {"rbFoldersNamed", false},
                  {"Created", true},
                  {"Modified", false},
                  {"Accessed", false}};
    for (const auto& r : radios) {
        auto* radio = page.findChild<QRadioButton*>(r.radio);
        ASSERT_TRUE(radio) << r.radio;
        EXPECT_EQ(radio->isChecked(), r.checked) << r.radio;
    }
    // Every default search mask and excluded file starts checked, in this order.
    EXPECT_EQ(
        Marked(page.findChild<QListWidget*>("lstFilesSearch")),
        AllMarked({"*.exe", "*.dll", "*.ocx", "*.txt", "*.doc", "*.htm", "*.html", "*.bmp", "*.jpg", "*.jpeg", "*.gif"},
                  "+"));
    EXPECT_EQ(Marked(page.findChild<QListWidget*>("lstExcludedFiles")),
              AllMarked({"command.com",
                         "io.sys",
                         "drvspace.bin",
                         "system.dat",
                         "user.dat",
                         "msdos.sys",
                         "protocol.ini",
                         "system.ini",
                         "win.ini",
                         "autoexec.bat",
                         "win.com",
                         "config.sys"},
                        "+"));
    EXPECT_EQ(page.findChild<QListWidget*>("lstExcludedFolders")->count(), 0);
    EXPECT_EQ(page.findChild<QListWidget*>("lstFoldersSearch")->count(), 0);
    EXPECT_EQ(page.findChild<QSpinBox*>("AtLeast")->value(), 0);
    EXPECT_EQ(page.findChild<QSpinBox*>("AtMost")->value(), 0);
    EXPECT_EQ(page.findChild<QLineEdit*>("TextEdit")->text().toStdString(), "");
    // Both date pickers show the machine clock's current day.
    const QDate today = core::ui::ToQDate(machine().Clock().Now());
    EXPECT_EQ(page.findChild<QDateEdit*>("DatePickerBefore")->date(), today);
    EXPECT_EQ(page.findChild<QDateEdit*>("DatePickerAfter")->date(), today);
    // With All Files and All Folders selected the two search getters give "*.*" whatever the lists
    // hold, whereas the excluded masks are joined from the checked excluded entries.
    EXPECT_EQ(page.GetSearchMasks(), "*.*");
    EXPECT_EQ(page.GetSearchFolders(), "*.*");
    EXPECT_EQ(page.GetExcludedFolders(), "");
    EXPECT_TRUE(page.GetExcludedMasks().starts_with("command.com,io.sys,"));
}

// Each case loads the same options into a new page, answers the dialog and clicks that list's Add
// button. A refused entry shows one Warning box and leaves the list unchanged; an accepted one
// shows no box and is appended last, checked. Matching ignores case and counts unchecked entries
// of the same list, while clashes with the other list count only its checked entries. With All
// Files selected, *.* counts as already searched and as included, but other search masks stop
// counting as included. C:\Data\Older is not inside C:\Data\Old.
TEST_F(DiskSettingsPagesTest, DuplicateOptionListsRefuseWithTheirWarnings)
{
    const struct
    {
        const char* what;
        bool allFiles;     // "All Files" selected
        const char* list;  // the list's name without "lst", as its buttons end
        const char* given; // the text the dialog gives
        const char* warning;
    } cases[] = {
        {"*.* while All Files is selected", true, "FilesSearch", "*.*", "You can't add the same file twice"},
        {"a listed mask, any case", false, "FilesSearch", "*.EXE", "You can't add the same file twice"},
        {"an unchecked listed mask", false, "FilesSearch", "*.ocx", "You can't add the same file twice"},
        {"an excluded file", false, "FilesSearch", "WIN.ini", "This file is in the excluded list"},
        {"a new mask", false, "FilesSearch", "*.pdf", nullptr},
        {"*.* while Files Named... is selected", false, "FilesSearch", "*.*", nullptr},
        {"an excluded file again", false, "ExcludedFiles", "Config.Sys", "You can't add the same file twice"},
        {"a checked mask to search", false, "ExcludedFiles", "*.Dll", "This file is in the included list"},
        {"*.* while All Files is selected", true, "ExcludedFiles", "*.*", "This file is in the included list"},
        {"an unchecked mask to search", false, "ExcludedFiles", "*.ocx", nullptr},
        {"a listed mask while All Files is selected", true, "ExcludedFiles", "*.dll", nullptr},
        {"no folder", false, "FoldersSearch", "", "Please select a folder"},
        {"a listed folder, any case", false, "FoldersSearch", R"(c:\PHOTOS)", "You cannot add the same folder twice"},
        {"inside a checked excluded folder",
         false,
         "FoldersSearch",
         R"(C:\data\old\x)",
         "This folder is in the excluded list"},
        {"the checked excluded folder itself",
         false,
         "FoldersSearch",
         R"(C:\Data\Old)",
         "This folder is in the excluded list"},
        {"inside an unchecked excluded folder", false, "FoldersSearch", R"(C:\Temp\a)", nullptr},
        {"beside an excluded folder", false, "FoldersSearch", R"(C:\Data\Older)", nullptr},
        {"no folder", false, "ExcludedFolders", "", "Please select a folder"},
        {"a listed folder, any case", false, "ExcludedFolders", R"(c:\temp)", "You cannot add the same folder twice"},
        {"around a checked folder to search",
         false,
         "ExcludedFolders",
         R"(c:\)",
         "This folder is in the included list"},
        {"a checked folder to search itself",
         false,
         "ExcludedFolders",
         R"(C:\Photos)",
         "This folder is in the included list"},
        {"around an unchecked folder to search", false, "ExcludedFolders", R"(D:\)", nullptr},
        {"inside a folder to search", false, "ExcludedFolders", R"(C:\Photos\raw)", nullptr},
    };
    // Unchecking the third default mask, *.ocx, and giving each folder list one checked and one
    // unchecked entry gives every case both kinds of entry to clash with.
    TDuplicateOption start = TDuplicateOption::Defaults(45000);
    start.FileTypesChecked[2] = false; // *.ocx
    start.ExcludedFolders = {R"(C:\Data\Old)", R"(C:\Temp)"};
    start.ExcludedFoldersChecked = {true, false};
    start.SearchFolders = {R"(C:\Photos)", R"(D:\Music)"};
    start.SearchFoldersChecked = {true, false};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.list) + ": " + c.what);
        TFormDuplicateOption page;
        TDuplicateOption options = start;
        options.AllFiles = c.allFiles;
        page.SetOptions(options);
        const std::string suffix = c.list;
        auto* list = page.findChild<QListWidget*>(QString::fromStdString("lst" + suffix));
        ASSERT_TRUE(list);
        const std::vector<std::string> before = Marked(list);
        // Counting boxes before the click shows whether exactly one new Warning appeared.
        const std::size_t boxes = dialogs().Shown().size();
        // Folder lists ask through the folder picker, which takes queued paths, and file lists
        // through the modal file dialog; a queued empty path gives the "Please select a folder"
        // warning.
        if (suffix.find("Folders") != std::string::npos)
            dialogs().QueuePaths({c.given});
        else
            AnswerFileDialog(c.given);
        Click(&page, ("btnAdd" + suffix).c_str());
        if (c.warning) {
            ASSERT_EQ(dialogs().Shown().size(), boxes + 1);
            EXPECT_EQ(dialogs().Shown().back().text, c.warning);
            EXPECT_EQ(dialogs().Shown().back().caption, "Warning");
            EXPECT_EQ(Marked(list), before);
        } else {
            EXPECT_EQ(dialogs().Shown().size(), boxes);
            std::vector<std::string> after = before;
            after.push_back(std::string(c.given) + "+");
            EXPECT_EQ(Marked(list), after);
        }
    }
    // Folders are chosen in "Select Folder".
    ASSERT_FALSE(dialogs().FolderRequests().empty());
    EXPECT_EQ(dialogs().FolderRequests().back().first, "Select Folder");
}

// Edit with row 1 selected replaces that row in place and keeps its unchecked mark; text differing
// only in case from the row itself is allowed, text equal to another row is refused, and Cancel
// changes nothing. Remove takes the selected row, or the first when none is selected.
TEST_F(DiskSettingsPagesTest, DuplicateOptionEditKeepsThePlaceAndMarkAndRemoveTakesTheChosenOrFirst)
{
    TFormDuplicateOption page;
    auto* masks = page.findChild<QListWidget*>("lstFilesSearch");
    masks->item(1)->setCheckState(Qt::Unchecked);
    masks->setCurrentRow(1);
    AnswerFileDialog("*.DLL"); // the entry itself in another case: not a second one
    Click(&page, "btnEditFilesSearch");
    EXPECT_EQ(Marked(masks)[1], "*.DLL-");
    AnswerFileDialog("*.exe"); // another entry's text
    Click(&page, "btnEditFilesSearch");
    EXPECT_EQ(dialogs().Shown().back().text, "You can't add the same file twice");
    EXPECT_EQ(Marked(masks)[1], "*.DLL-");
    AnswerFileDialog("*.so", false); // Cancel changes nothing
    Click(&page, "btnEditFilesSearch");
    EXPECT_EQ(Marked(masks)[1], "*.DLL-");
    Click(&page, "btnRemoveFilesSearch");
    // The 11 default masks less the removed *.DLL leave 10, and *.ocx moves up to row 1.
    EXPECT_EQ(masks->count(), 10);
    EXPECT_EQ(Marked(masks)[1], "*.ocx+");
    masks->setCurrentRow(-1);
    // Row 0 was *.exe, so once it goes *.ocx is first.
    Click(&page, "btnRemoveFilesSearch"); // none chosen: the first goes
    EXPECT_EQ(Marked(masks).front(), "*.ocx+");

    auto* folders = page.findChild<QListWidget*>("lstExcludedFolders");
    dialogs().QueuePaths({R"(C:\Old)"});
    Click(&page, "btnAddExcludedFolders");
    dialogs().QueuePaths({R"(C:\Older)"});
    // With no row selected, Edit opens the folder picker at the first entry's path, C:\Old, and
    // replaces that entry with the chosen path, keeping it checked.
    Click(&page, "btnEditExcludedFolders"); // none chosen: the first is edited
    EXPECT_EQ(dialogs().FolderRequests().back().second, R"(C:\Old)");
    EXPECT_EQ(Marked(folders), std::vector<std::string>{R"(C:\Older+)"});
    Click(&page, "btnRemoveExcludedFolders");
    EXPECT_EQ(folders->count(), 0);
    // Removing from an empty list must neither fail nor show a box.
    Click(&page, "btnRemoveExcludedFolders"); // an empty list: nothing happens
    EXPECT_EQ(folders->count(), 0);
}

// Options set through SetOptions, plus size bounds entered out of order, are stored by PageLeft
// and read back by a new page. Bounds 500 and 100 are swapped on the page itself before storing.
// Each mark list holds the indices of checked entries, each followed by a comma, and is empty when
// none is checked; FilesNamed and Accessed record the chosen radio buttons as 1.
TEST_F(DiskSettingsPagesTest, DuplicateOptionsRoundTripThroughTheRegistryWithOrderedSizeBounds)
{
    {
        TFormDuplicateOption page;
        TDuplicateOption options = TDuplicateOption::Defaults(45000.0);
        options.Rules = {false, false, true, true};
        options.ZeroLength = options.SYSBCKUP = options.Desktopini = options.Floppy = true;
        options.SkipFirst = false;
        options.AllFiles = false;
        options.FileTypes = {"*.pdf", "*.odt", "my file.txt"};
        options.FileTypesChecked = {true, false, true};
        options.ExcludedFiles = {"thumbs.db"};
        options.ExcludedFilesChecked = {false};
        options.ExcludedFolders = {R"(C:\Windows)", R"(C:\Program Files)"};
        options.ExcludedFoldersChecked = {false, true};
        options.AllFolders = false;
        options.SearchFolders = {R"(C:\Users)", R"(D:\)"};
        options.SearchFoldersChecked = {true, true};
        options.DateKind = TDateKind::Accessed;
        options.BeforeDate = true;
        options.DatePickerBefore = 45100.0;
        options.AfterDate = true;
        options.DatePickerAfter = 44000.0;
        options.FileSize = true;
        options.Archive = options.Hidden = true;
        options.ckbText = true;
        options.TextEdit = R"(needle, "quoted")";
        page.SetOptions(options);
        page.findChild<QSpinBox*>("AtLeast")->setValue(500);
        page.findChild<QSpinBox*>("AtMost")->setValue(100);
        page.PageLeft();
        // Put in order on the page before they are stored.
        EXPECT_EQ(page.findChild<QSpinBox*>("AtLeast")->value(), 100);
        EXPECT_EQ(page.findChild<QSpinBox*>("AtMost")->value(), 500);
    }
    EXPECT_EQ(Stored(DuplicateOptionKey, "AtLeast"), 100);
    EXPECT_EQ(Stored(DuplicateOptionKey, "AtMost"), 500);
    EXPECT_EQ(Stored(DuplicateOptionKey, "FilesNamed"), 1);
    EXPECT_EQ(Stored(DuplicateOptionKey, "Accessed"), 1);
    // "my file.txt" is quoted because it holds a space; entries without one stay bare.
    EXPECT_EQ(StoredText(DuplicateOptionKey, "FileTypes"), R"(*.pdf,*.odt,"my file.txt")");
    EXPECT_EQ(StoredText(DuplicateOptionKey, "cklFilesSearch"), "0,2,");
    EXPECT_EQ(StoredText(DuplicateOptionKey, "cklExcludedFiles"), "");
    EXPECT_EQ(StoredText(DuplicateOptionKey, "cklExcludedFolders"), "1,");
    EXPECT_EQ(StoredText(DuplicateOptionKey, "cklFoldersSearch"), "0,1,");

    TFormDuplicateOption again;
    const TDuplicateOption read = again.Options();
    EXPECT_EQ(read.Rules, (TDuplicateRules{false, false, true, true}));
    EXPECT_TRUE(read.ZeroLength && read.SYSBCKUP && read.Desktopini && read.Floppy);
    EXPECT_FALSE(read.SkipFirst);
    // The getters return only checked entries, and with AllFolders off the folder getter joins the
    // checked search folders instead of giving "*.*"; "C:\Program Files" is quoted for its space.
    EXPECT_EQ(again.GetSearchMasks(), R"(*.pdf,"my file.txt")");
    EXPECT_EQ(again.GetExcludedMasks(), "");
    EXPECT_EQ(again.GetExcludedFolders(), R"("C:\Program Files")");
    EXPECT_EQ(again.GetSearchFolders(), R"(C:\Users,D:\)");
    // The unchecked C:\Windows is still listed with its mark off, so unchecked entries survive the
    // round trip.
    EXPECT_EQ(Marked(again.findChild<QListWidget*>("lstExcludedFolders")),
              (std::vector<std::string>{R"(C:\Windows-)", R"(C:\Program Files+)"}));
    EXPECT_EQ(read.DateKind, TDateKind::Accessed);
    EXPECT_TRUE(read.BeforeDate && read.AfterDate && read.FileSize && read.Archive && read.Hidden);
    EXPECT_FALSE(read.ReadOnly || read.System);
    EXPECT_EQ(read.DatePickerBefore, 45100.0);
    EXPECT_EQ(read.DatePickerAfter, 44000.0);
    EXPECT_EQ(read.AtLeast, 100);
    EXPECT_EQ(read.AtMost, 500);
    EXPECT_TRUE(read.ckbText);
    // Text holding a comma and double quotes comes back unchanged, so storing keeps the search
    // text whole.
    EXPECT_EQ(read.TextEdit, R"(needle, "quoted")");
}

// Each case plants only a list, only marks, or both, and a new page shows the result. A list
// stored without marks or with an empty mark list starts all unchecked, an index past the end is
// skipped, and marks without a stored list leave the default masks all checked.
TEST_F(DiskSettingsPagesTest, DuplicateOptionCheckMarksAreReadAsStored)
{
    const struct
    {
        const char* what;
        const char* list;  // stored list, or nullptr for none
        const char* marks; // stored marks, or nullptr for none
        std::vector<std::string> shown;
    } cases[] = {
        {"a stored list without marks", "*.a,*.b", nullptr, {"*.a-", "*.b-"}},
        {"an index past the end is ignored", "*.a,*.b", "1,99,", {"*.a-", "*.b+"}},
        {"an empty mark list", "*.a,*.b", "", {"*.a-", "*.b-"}},
        {"marks alone only add to the defaults", nullptr, "0,", AllMarked(DefaultDuplicateSearchMasks(), "+")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Deleting then recreating the key gives each case an empty key, so earlier cases leave
        // nothing behind.
        machine().Registry().DeleteKey(platform::HKEY_LOCAL_MACHINE, DuplicateOptionKey);
        auto key = machine().Registry().Create(platform::HKEY_LOCAL_MACHINE, DuplicateOptionKey);
        ASSERT_TRUE(key);
        if (c.list) {
            ASSERT_TRUE(key->SetString("FileTypes", c.list));
        }
        if (c.marks) {
            ASSERT_TRUE(key->SetString("cklFilesSearch", c.marks));
        }
        TFormDuplicateOption page;
        EXPECT_EQ(Marked(page.findChild<QListWidget*>("lstFilesSearch")), c.shown);
    }
}

} // namespace
} // namespace lumexa::disktools::ui
