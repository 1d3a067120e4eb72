/*
 * Exercises the disk tools' file-mask dialog, the temporary-files settings page and the obsolete
 * and junk files wizard through their widgets, on the test machine that DiskUiTest sets up. Each
 * dialog a step will open is answered before that step runs, either through OnNextModal or through
 * the answer and path queues of dialogs(). Scans and removals report back through the dispatcher,
 * so the tests poll Scanning() and Removing() with WaitFor before they check results. Options and
 * tree roots are checked by reading them back after PageLeft, through TTempOption::Load or through
 * a second wizard window.
 */
#include <memory>
#include <string>
#include <vector>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "DiskUiTest.h"
#include "UiTest.h"
#include "core/EraseSummary.h"
#include "disktools/ui/FormAbsoluteFilesWizard.h"
#include "disktools/ui/FormFileDialog.h"
#include "disktools/ui/FormTempOption.h"
#include "platform/Machine.h"
#include "platform/Registry.h"

namespace lumexa::disktools::ui {
namespace {

// Adds helpers that answer the file dialog ahead of time and turn list and message-box state into
// plain strings, so that one EXPECT_EQ can check them.
class DiskToolsPagesTest : public DiskUiTest
{
protected:
    // Answers the next "File Dialog" with `text` (OK) or cancels it.
    static void AnswerFileDialog(const std::string& text, bool ok = true)
    {
        // The handler is registered before the call that shows the dialog. It writes the text into
        // the "edtFile" box and then presses a button, so the caller of Ask gets back whatever was
        // typed.
        OnNextModal([text, ok](QWidget* dialog) {
            dialog->findChild<QLineEdit*>("edtFile")->setText(QString::fromStdString(text));
            // With ok false the typed text is still entered, but Cancel is pressed. The test for
            // Ask expects std::nullopt in that case, so the text must come back only on OK.
            Click(dialog, ok ? "btnOK" : "btnCancel");
        });
    }
    // Returns one string per row: the item text with "+" when the row is fully checked and "-"
    // otherwise, for example "*.log+". A partly checked row also shows "-".
    static std::vector<std::string> Entries(const QListWidget* list)
    {
        std::vector<std::string> entries;
        for (int i = 0; i < list->count(); ++i)
            entries.push_back(list->item(i)->text().toStdString() +
                              (list->item(i)->checkState() == Qt::Checked ? "+" : "-"));
        return entries;
    }
    // Returns the text of every box shown so far, oldest first. The tests read back() to get the
    // warning raised by the step they just took.
    std::vector<std::string> WarningsShown()
    {
        std::vector<std::string> texts;
        for (const auto& box : dialogs().Shown())
            texts.push_back(box.text);
        return texts;
    }
};

// The dialog has no parent and its title is "x". The first answer gives the text and the second
// gives std::nullopt.
TEST_F(DiskToolsPagesTest, FileDialogReturnsTheTextOnOkOnly)
{
    AnswerFileDialog("*.log");
    EXPECT_EQ(TFormFileDialog::Ask(nullptr, "x"), std::optional<std::string>("*.log"));
    AnswerFileDialog("*.log", false);
    EXPECT_EQ(TFormFileDialog::Ask(nullptr, "x"), std::nullopt);
}

TEST_F(DiskToolsPagesTest, SettingsPageEditsTheListsAndStoresThemOnLeaving)
{
    // The page is built on its own. Its lists load from the stored or default options, which give
    // 27 masks here. Later counts are taken against that number.
    TFormTempOption page;
    auto* masks = page.findChild<QListWidget*>("lstFileTypes");
    auto* folders = page.findChild<QListWidget*>("lstFolders");
    ASSERT_EQ(masks->count(), 27);

    // A new mask is added at the end of the list and comes in checked.
    AnswerFileDialog("*.log");
    Click(&page, "btnAddFile");
    EXPECT_EQ(Entries(masks).back(), "*.log+");
    // "*.TMP" matches the default "*.tmp" only when case is ignored. The count stays at 28 and a
    // warning is shown instead.
    AnswerFileDialog("*.TMP"); // already listed, ignoring case
    Click(&page, "btnAddFile");
    EXPECT_EQ(masks->count(), 28);
    EXPECT_EQ(WarningsShown().back(), "You cannot add the same file extension twice");

    // The first row is unchecked before it is edited, to show that editing changes only the text.
    // The row stays first and stays unchecked.
    masks->item(0)->setCheckState(Qt::Unchecked);
    masks->setCurrentRow(0);
    AnswerFileDialog("*.tmp2");
    Click(&page, "btnEditFile");
    EXPECT_EQ(Entries(masks).front(), "*.tmp2-"); // keeps its place and its check mark
    // Row -1 clears the current row. Remove then falls back to row 0, and the next default,
    // "*.temp", moves up to first place.
    masks->setCurrentRow(-1);
    Click(&page, "btnRemoveFile"); // none selected: the first goes
    EXPECT_EQ(Entries(masks).front(), "*.temp+");

    // The folder picker answers with a path that contains a comma and a space. The second answer
    // differs from it only in letter case, so it is refused as a duplicate.
    dialogs().QueuePaths({R"(D:\Old, misc)"});
    Click(&page, "btnAddFolder");
    dialogs().QueuePaths({R"(d:\old, MISC)"});
    Click(&page, "btnAddFolder");
    EXPECT_EQ(WarningsShown().back(), "You cannot add the same folder twice");
    EXPECT_EQ(Entries(folders), std::vector<std::string>{R"(D:\Old, misc+)"});

    // The bounds are set the wrong way round, 500 below and 100 above. PageLeft puts them in
    // order, giving AtLeast 100 and AtMost 500, and then stores them.
    auto* atLeast = page.findChild<QSpinBox*>("AtLeast");
    auto* atMost = page.findChild<QSpinBox*>("AtMost");
    atLeast->setValue(500);
    atMost->setValue(100);
    page.PageLeft();
    EXPECT_EQ(atLeast->value(), 100);
    EXPECT_EQ(atMost->value(), 500);

    // Load reads back what PageLeft stored. GetCheckedFolders puts each checked folder in double
    // quotes, so the comma inside this path does not split it in two.
    const TTempOption stored = TTempOption::Load();
    EXPECT_EQ(stored.Folders, std::vector<std::string>{R"(D:\Old, misc)"});
    EXPECT_EQ(stored.GetCheckedFolders(), R"("D:\Old, misc")");
    // 27 is 28 masks less the one removed, and the added "*.log" is still last.
    EXPECT_EQ(stored.FileTypes.size(), 27u);
    EXPECT_EQ(stored.FileTypes.back(), "*.log");
    EXPECT_EQ(stored.AtLeast, 100);
    EXPECT_EQ(stored.AtMost, 500);

    // Defaults brings back all 27 masks. The checked-mask string joins masks with commas, so its
    // first 12 characters show "*.tmp" and "*.temp" again at the head.
    Click(&page, "btnDefault");
    EXPECT_EQ(masks->count(), 27);
    EXPECT_EQ(page.Options().GetCheckedMasks().substr(0, 12), "*.tmp,*.temp");
}

TEST_F(DiskToolsPagesTest, WizardScansHidesSortsAndRemoves)
{
    // There are three junk files of 4, 2 and 6 bytes, which the size sort relies on. d.tmp sits in
    // the excluded folder and must never show up in the results.
    WriteFile(R"(C:\Data\Junk\a.tmp)", "aaaa");
    WriteFile(R"(C:\Data\Junk\b.bak)", "bb");
    WriteFile(R"(C:\Data\Junk\c.old)", "cccccc");
    WriteFile(R"(C:\Data\Skip\d.tmp)", "d");
    // The options come from the defaults, with C:\Data\Skip as the one excluded folder, marked
    // active.
    TTempOption options = TTempOption::Defaults(40000);
    options.Folders = {R"(C:\Data\Skip)"};
    options.FoldersChecked = {true};
    // The wizard reads its options through this callback. The lambda returns a copy taken when it
    // was created.
    TFormAbsoluteFilesWizard wizard(nullptr, [options] { return options; });
    int refreshed = 0;
    // The counter checks that the statistics callback fires once, after the removal further down.
    wizard.OnStatisticsChanged = [&] { ++refreshed; };
    // Start stays disabled until some tree node is checked.
    EXPECT_FALSE(wizard.findChild<QPushButton*>("btnStartSearch")->isEnabled());

    // The folder to skip cannot be checked; checking its parent leaves it out and makes the
    // parent mixed; checking the mixed parent again unchecks it.
    QTreeWidgetItem* skip = wizard.FindNode(R"(C:\Data\Skip)", true);
    ASSERT_TRUE(skip);
    // SetNodeChecked refuses the excluded node, returns false and raises the warning checked on
    // the next line.
    EXPECT_FALSE(wizard.SetNodeChecked(skip, true));
    EXPECT_EQ(WarningsShown().back(), "This folder is in the excluded folder list");
    QTreeWidgetItem* data = wizard.FindNode(R"(C:\Data)", false);
    // Checking Data leaves out its excluded child Skip, so Data ends up partly checked. So does
    // its ancestor C:.
    wizard.SetNodeChecked(data, true);
    EXPECT_EQ(data->checkState(0), Qt::PartiallyChecked);
    EXPECT_EQ(wizard.FindNode("C:", false)->checkState(0), Qt::PartiallyChecked);
    // The only scan root left is the checked child Junk, not Data itself.
    EXPECT_EQ(wizard.ScanRootsOfTree(), std::vector<std::string>{R"(C:\Data\Junk)"});
    // Checking a partly checked node clears it, so no roots are left. Checking it a third time
    // makes it partly checked again and enables Start.
    wizard.SetNodeChecked(data, true);
    EXPECT_EQ(data->checkState(0), Qt::Unchecked);
    EXPECT_TRUE(wizard.ScanRootsOfTree().empty());
    wizard.SetNodeChecked(data, true);
    EXPECT_TRUE(wizard.findChild<QPushButton*>("btnStartSearch")->isEnabled());

    // StartSearch returns while the scan is still running. Once it ends, the wizard shows page 1,
    // which holds the results.
    wizard.StartSearch();
    ASSERT_TRUE(WaitFor([&] { return !wizard.Scanning(); }));
    EXPECT_EQ(wizard.findChild<QStackedWidget*>("Wizard")->currentIndex(), 1);
    // The default masks match all three files in Junk. The excluded d.tmp is not counted.
    ASSERT_EQ(wizard.VisibleCount(), 3u);
    EXPECT_EQ(wizard.findChild<QLabel*>("lblTotal")->text().toStdString(), "Total 3 files");

    // "View Selected File": a file no program opens gets the open-with dialog.
    auto* tree = wizard.findChild<QTreeWidget*>("tvResults");
    // Only the b.bak row is selected, so ViewSelected acts on that file alone.
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        tree->topLevelItem(i)->setSelected(tree->topLevelItem(i)->text(0) == "b.bak");
    wizard.ViewSelected();
    // The journal records the plain "open" attempt together with its result. The second entry
    // shows that the wizard then fell back to rundll32's OpenAs_RunDLL for the same path.
    EXPECT_TRUE(JournalHas(R"(SHELLEXEC open "C:\Data\Junk\b.bak" -> 31)"));
    EXPECT_TRUE(JournalHas(R"(SHELLEXEC open "rundll32.exe" shell32.dll, OpenAs_RunDLL "C:\Data\Junk\b.bak")"));

    // Sorting twice by size: ascending, then descending.
    wizard.SortBy(TFileColumn::Size);
    EXPECT_EQ(wizard.Results()[0].data.name, "b.bak");
    wizard.SortBy(TFileColumn::Size);
    EXPECT_EQ(wizard.Results()[0].data.name, "c.old");
    EXPECT_EQ(wizard.Results()[2].data.name, "b.bak");
    // Hiding the checked entries, then showing all again: the hidden ones come last.
    wizard.SelectNone();
    wizard.SetChecked(0, true); // c.old
    // Hidden entries stay in Results but move behind the visible ones. VisibleCount marks the
    // boundary, which is why c.old is found at index 2.
    wizard.HideChecked();
    EXPECT_EQ(wizard.VisibleCount(), 2u);
    EXPECT_EQ(wizard.Results()[2].data.name, "c.old");
    wizard.ViewAll();
    EXPECT_EQ(wizard.VisibleCount(), 3u);
    // The mask filter hides what does not match.
    wizard.FilterByMask("*.TMP");
    ASSERT_EQ(wizard.VisibleCount(), 1u);
    EXPECT_EQ(wizard.Results()[0].data.name, "a.tmp");
    // SelectAll checks only the visible entries, so the list of selected files holds a.tmp alone.
    // A checked entry also enables the erase-options button.
    wizard.SelectAll();
    EXPECT_TRUE(wizard.findChild<QPushButton*>("btnEraseOptions")->isEnabled());
    EXPECT_EQ(wizard.GetSelectedFiles(), R"(C:\Data\Junk\a.tmp)");

    // With the confirm flag on, Cancel ends the action; OK removes.
    ConfirmFlag(true);
    dialogs().QueueAnswer(platform::DialogResult::Cancel);
    // Method 1 is the one the result page later names "Erase Permanently". When the answer is
    // Cancel, nothing starts and the file stays.
    wizard.Erase(1);
    EXPECT_EQ(WarningsShown().back(), "Delete selected files?");
    EXPECT_FALSE(wizard.Removing());
    EXPECT_TRUE(Exists(R"(C:\Data\Junk\a.tmp)"));
    // After OK the removal runs in the background. The flag is turned off only after the removal
    // has finished.
    dialogs().QueueAnswer(platform::DialogResult::Ok);
    wizard.Erase(1);
    ASSERT_TRUE(WaitFor([&] { return !wizard.Removing(); }));
    ConfirmFlag(false);
    EXPECT_FALSE(Exists(R"(C:\Data\Junk\a.tmp)"));
    EXPECT_TRUE(Exists(R"(C:\Data\Junk\b.bak)"));
    // Removing the file takes it out of Results, which leaves the two hidden entries. The summary
    // page shows the 4 bytes of a.tmp, and the stored obsolete-cleaner total also comes to 4.
    ASSERT_EQ(wizard.RemovedFiles().size(), 1u);
    EXPECT_EQ(wizard.Results().size(), 2u);
    EXPECT_EQ(wizard.findChild<QStackedWidget*>("Wizard")->currentIndex(), 2);
    EXPECT_EQ(wizard.findChild<QLabel*>("lblRemovedTotal")->text().toStdString(), "Total 1 files (4bytes)");
    EXPECT_EQ(wizard.findChild<QLabel*>("lblMethod")->text().toStdString(), "Method: Erase Permanently");
    EXPECT_EQ(core::TEraseSummary().ObsoleteCleaner, 4);
    EXPECT_EQ(refreshed, 1);

    // The roots are stored on leaving and checked again by a new window.
    wizard.PageLeft();
    TFormAbsoluteFilesWizard again(nullptr, [options] { return options; });
    EXPECT_EQ(again.ScanRootsOfTree(), std::vector<std::string>{R"(C:\Data\Junk)"});
}

TEST_F(DiskToolsPagesTest, LeavingDuringAScanAsks)
{
    // i % 20 picks the folder, so 20 folders d0 to d19 hold 10 files each. That is enough work to
    // keep the scan running while the tests below ask their questions.
    for (int i = 0; i < 200; ++i)
        WriteFile(R"(C:\Many\d)" + std::to_string(i % 20) + R"(\f)" + std::to_string(i) + ".tmp", "x");
    TFormAbsoluteFilesWizard wizard(nullptr, [] { return TTempOption::Defaults(40000); });
    wizard.SetNodeChecked(wizard.FindNode(R"(C:\Many)", true), true);
    EXPECT_EQ(wizard.ScanRootsOfTree(), std::vector<std::string>{R"(C:\Many)"});
    wizard.StartSearch();
    // The scan waits for the window's thread to take each report, so it is still running here.
    ASSERT_TRUE(wizard.Scanning());
    // Answering No keeps the scan going and the page in place. Answering Yes stops the scan and
    // lets the page be left.
    dialogs().QueueAnswer(platform::DialogResult::No);
    EXPECT_FALSE(wizard.CanLeavePage());
    dialogs().QueueAnswer(platform::DialogResult::Yes);
    EXPECT_TRUE(wizard.CanLeavePage());
    EXPECT_EQ(WarningsShown().back(),
              "Are you sure you want to the Obsolete and Junk Files Cleaner Wizard before it finishes scanning "
              "your selected hard drives?");
    ASSERT_TRUE(WaitFor([&] { return !wizard.Scanning(); }));
    // The stopped scan keeps only the files it had reported, which is fewer than all 200.
    EXPECT_LT(wizard.Results().size(), 200u); // stopped early, with what was found so far
    // No scan or removal is running and no answer is queued, so leaving is allowed without a
    // question.
    EXPECT_TRUE(wizard.CanLeavePage());

    // The same question during a removal.
    wizard.StartSearch();
    ASSERT_TRUE(WaitFor([&] { return !wizard.Scanning(); }));
    ASSERT_EQ(wizard.VisibleCount(), 200u);
    // The confirm flag is off in this test, so the removal starts at once with no question. That
    // leaves the leave question as the only box.
    wizard.Erase(1);
    ASSERT_TRUE(wizard.Removing());
    dialogs().QueueAnswer(platform::DialogResult::No);
    EXPECT_FALSE(wizard.CanLeavePage());
    EXPECT_EQ(WarningsShown().back(),
              "Are you sure you want to leave the Obsolete and Junk Files Cleaner Wizard before it finishes removing "
              "the selected files?");
    ASSERT_TRUE(WaitFor([&] { return !wizard.Removing(); }));
    EXPECT_TRUE(wizard.CanLeavePage());
}

} // namespace
} // namespace lumexa::disktools::ui
