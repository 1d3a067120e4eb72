/*
 * Drives the restore wizard end to end against backups that the remover writes into the test
 * machine's backup folder. Each test writes source files, backs them up as BCF or ZIP through the
 * fixture's Backup helper, then changes or deletes the originals. It then lists the backups, opens
 * or deletes one and restores the checked entries, waiting until Busy() is false after every step
 * that runs in the background. Pages are read from the "Wizard" stacked widget's index: 0 is the
 * backup list, 1 the entries of one backup and 2 the restored files. Results are checked through
 * tree widget columns, file contents and times on disk, and the message boxes shown.
 */
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "DiskUiTest.h"
#include "UiTest.h"
#include "core/MessageTable.h"
#include "core/ui/QtDispatcher.h"
#include "disktools/Remover.h"
#include "disktools/ui/FormRestoreWiz.h"
#include "platform/FileSystem.h"
#include "platform/Machine.h"

namespace lumexa::disktools::ui {
namespace {

// The folder the remover writes into and the wizard lists. Rows of tvBackups show names relative
// to it, so the tests rebuild a full path as Backups + "\\" + name.
const std::string Backups = R"(C:\Program Files\Lumexa\Backup)";

// The remover only as the writer of backups.
class TBackupHost : public IRemoverHost
{
public:
    // Each callback does nothing or gives a neutral answer, so making a backup depends only on the
    // files passed to ZipFiles or BackupFiles.
    std::string GetSelectedFiles() override { return {}; }
    void RemovalEnded() override {}
    void FileRemoved(const std::string&) override {}
    void ShowProgress(const std::string&) override {}
    void RemovalFinished(std::int64_t, int) override {}
    // Every file is reported as not in use.
    bool FileInUse(const std::string&) override { return false; }
    void RemovalError(const std::string&) override {}
};

// Adds helpers that make backups and move through the wizard's pages. The machine, file helpers,
// Click, WaitFor and LastBox come from DiskUiTest.
class RestoreWizTest : public DiskUiTest
{
protected:
    // Returns the backup's path as the remover reports it in result. On failure, result holds
    // whatever the remover wrote there, and the expectation prints it.
    std::string Backup(const std::vector<std::string>& files, bool zip)
    {
        // The remover's thread is never started, but its end still reports: directly, here.
        platform::SetDispatcher(nullptr);
        std::string result;
        {
            // The host and the remover live only inside this block, so both are destroyed before a
            // Qt dispatcher is set again.
            TBackupHost host;
            TRemover remover(host, 1);
            EXPECT_TRUE(zip ? remover.ZipFiles(files, Backups, result) : remover.BackupFiles(files, Backups, result))
                << result;
        }
        // A Qt dispatcher is put back so that the wizard's background steps report to this thread
        // again, which the WaitFor loops rely on.
        platform::SetDispatcher(std::make_shared<core::ui::TQtDispatcher>());
        return result;
    }
    // The window on its first page with the backups listed.
    void ListBackups(TFormRestoreWiz& wizard)
    {
        // PageShown starts the listing in the background. Waiting until Busy() is false makes the
        // rows complete before any test reads them.
        wizard.PageShown();
        ASSERT_TRUE(WaitFor([&] { return !wizard.Busy(); }));
    }
    // Lists the entries of the backup of that full path, as choosing its row and clicking
    // "Restore Selected >" does.
    void OpenBackup(TFormRestoreWiz& wizard, const std::string& path)
    {
        // Makes current the row whose rebuilt full path equals path. If no row matches, the
        // current item stays as it was and the click acts on that row.
        auto* list = wizard.findChild<QTreeWidget*>("tvBackups");
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (Backups + "\\" + list->topLevelItem(i)->text(0).toStdString() == path)
                list->setCurrentItem(list->topLevelItem(i));
        Click(&wizard, "btnRestoreSelected");
        ASSERT_TRUE(WaitFor([&] { return !wizard.Busy(); }));
    }
    // Index of the wizard's current page: 0 for the backup list, 1 for the entries, 2 for the
    // restored files.
    static int Step(TFormRestoreWiz& wizard) { return wizard.findChild<QStackedWidget*>("Wizard")->currentIndex(); }
    // Texts of one column over the top-level rows in display order, so a sort shows up as a
    // reordered vector.
    static std::vector<std::string> Column(const QTreeWidget* list, int column)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            texts.push_back(list->topLevelItem(i)->text(column).toStdString());
        return texts;
    }
};

TEST_F(RestoreWizTest, ListsTheBackupsWithTheirFileCountsTypesAndIcons)
{
    WriteFile(R"(C:\docs\a.txt)", "aaa");
    WriteFile(R"(C:\docs\b.txt)", "bb");
    const std::string bcf = Backup({R"(C:\docs\a.txt)", R"(C:\docs\b.txt)"}, false);
    const std::string zip = Backup({R"(C:\docs\a.txt)"}, true);
    // A file named like a backup but holding a single byte, which the wizard must show as damaged.
    const std::string damaged = Backups + R"(\LXB_2020_1_1_0_0_0.bcf)";
    WriteFile(damaged, "\x01");
    WriteFile(Backups + R"(\lxb_2020_1_1_0_0_1.bcf)", ReadFile(bcf)); // the prefix keeps its case

    TFormRestoreWiz wizard;
    ListBackups(wizard);
    auto* list = wizard.findChild<QTreeWidget*>("tvBackups");
    // Three rows, not four: the copy whose prefix is lower case is not listed.
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->headerItem()->text(1).toStdString(), "Backup info");
    // Rows are keyed by full path, so the checks below do not depend on the order of the listing.
    std::map<std::string, QTreeWidgetItem*> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows[Backups + "\\" + list->topLevelItem(i)->text(0).toStdString()] = list->topLevelItem(i);
    // Each of the three written backups has exactly one row.
    ASSERT_EQ(rows.count(bcf) + rows.count(zip) + rows.count(damaged), 3u);
    const struct
    {
        std::string path;
        const char* info;
        const char* type;
    } cases[] = {
        {bcf, "2 files", "BCF"},
        {zip, "1 files", "ZIP"},
        {damaged, "Damaged backup", "BCF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rows[c.path]->text(1).toStdString(), c.info) << c.path;
        EXPECT_EQ(rows[c.path]->text(2).toStdString(), c.type) << c.path;
    }
    // Sizes as the scanner wizards show them: 4 + 2 * (292 + 3 or 2) bytes, and one byte.
    EXPECT_EQ(rows[bcf]->text(3).toStdString(), "0.6KB");
    // The one-byte damaged backup shows its size in bytes as "1b".
    EXPECT_EQ(rows[damaged]->text(3).toStdString(), "1b");
    // One icon for archives, another for every other backup.
    EXPECT_NE(rows[zip]->icon(0).cacheKey(), rows[bcf]->icon(0).cacheKey());
    EXPECT_EQ(rows[damaged]->icon(0).cacheKey(), rows[bcf]->icon(0).cacheKey());
    EXPECT_FALSE(rows[bcf]->icon(0).isNull());
    // With backups listed, both the open and the delete buttons are enabled.
    EXPECT_TRUE(wizard.findChild<QPushButton*>("btnRestoreSelected")->isEnabled());
    EXPECT_TRUE(wizard.findChild<QPushButton*>("btnDeleteBackup")->isEnabled());

    // A header click sorts: the file counts as numbers, the damaged backup first; again, the
    // other way round.
    emit list->header()->sectionClicked(1);
    // The first click sorts ascending: the damaged row comes first, then "1 files" before "2
    // files" by their numbers.
    EXPECT_EQ(Column(list, 1), (std::vector<std::string>{"Damaged backup", "1 files", "2 files"}));
    emit list->header()->sectionClicked(1);
    EXPECT_EQ(Column(list, 1), (std::vector<std::string>{"2 files", "1 files", "Damaged backup"}));

    // The damaged backup says why and lists nothing; the choice stays open.
    OpenBackup(wizard, damaged);
    // The box starts with the message table's text for strLX_MESSAGE1200, followed directly by the
    // damaged backup's path.
    EXPECT_TRUE(LastBox().starts_with(core::Msg("strLX_MESSAGE1200") + damaged)) << LastBox();
    EXPECT_TRUE(wizard.Entries().empty());
    // The wizard stays on page 0 with the backup list enabled, so another backup can still be
    // chosen.
    EXPECT_EQ(Step(wizard), 0);
    EXPECT_TRUE(wizard.findChild<QTreeWidget*>("tvBackups")->isEnabled());
}

TEST_F(RestoreWizTest, RestoresOnlyTheSecondOfTwoRecordsOfABackupFile)
{
    WriteFile(R"(C:\docs\first.txt)", "first file");
    WriteFile(R"(C:\docs\second.txt)", "the second file");
    // Three distinct times for second.txt, 10000000 and 20000000 ticks apart. The backup must
    // carry them so the restore can set them back.
    platform::FileTime creation{130000000000000000ull}, access{130000000010000000ull}, write{130000000020000000ull};
    ASSERT_TRUE(machine().Files().SetFileTimes(R"(C:\docs\second.txt)", &creation, &access, &write));
    const std::string bcf = Backup({R"(C:\docs\first.txt)", R"(C:\docs\second.txt)"}, false);
    // Both originals change after the backup, so a restored file shows up as its old content.
    WriteFile(R"(C:\docs\first.txt)", "changed first");
    WriteFile(R"(C:\docs\second.txt)", "changed");

    TFormRestoreWiz wizard;
    ListBackups(wizard);
    OpenBackup(wizard, bcf);
    // Opening a readable backup moves to the entries page, listing name and folder for each
    // record.
    EXPECT_EQ(Step(wizard), 1);
    EXPECT_EQ(wizard.findChild<QLabel*>("lblTotal")->text().toStdString(), "Total 2 files");
    auto* entries = wizard.findChild<QTreeWidget*>("tvEntries");
    EXPECT_EQ(Column(entries, 0), (std::vector<std::string>{"first.txt", "second.txt"}));
    EXPECT_EQ(Column(entries, 1), (std::vector<std::string>{R"(C:\docs)", R"(C:\docs)"}));
    EXPECT_EQ(entries->headerItem()->text(1).toStdString(), "Folder");
    // Every entry starts checked.
    EXPECT_TRUE(wizard.IsEntryChecked(0));
    EXPECT_TRUE(wizard.IsEntryChecked(1));

    // The menu's marks, and "Restore" only while an entry is checked.
    auto* restore = wizard.findChild<QPushButton*>("btnRestore");
    // SelectNone clears every mark, which disables Restore. InvertSelection then checks both
    // entries again.
    wizard.SelectNone();
    EXPECT_FALSE(restore->isEnabled());
    wizard.InvertSelection();
    EXPECT_TRUE(restore->isEnabled());
    entries->topLevelItem(0)->setCheckState(0, Qt::Unchecked); // as the user unticks it
    EXPECT_FALSE(wizard.IsEntryChecked(0));
    EXPECT_TRUE(wizard.IsEntryChecked(1));

    // Only second.txt is checked when Restore is clicked.
    Click(&wizard, "btnRestore");
    // The step reports to this thread, so it is still running here.
    ASSERT_TRUE(wizard.Busy());
    // While the restore runs, the progress bar shows, Stop is enabled and the entries list is
    // disabled. The checks after the wait show the bar hidden and Stop disabled again.
    EXPECT_FALSE(wizard.findChild<QProgressBar*>("aniRestore")->isHidden());
    EXPECT_TRUE(wizard.findChild<QPushButton*>("btnStop")->isEnabled());
    EXPECT_FALSE(entries->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return !wizard.Busy(); }));
    EXPECT_TRUE(wizard.findChild<QProgressBar*>("aniRestore")->isHidden());
    EXPECT_FALSE(wizard.findChild<QPushButton*>("btnStop")->isEnabled());

    EXPECT_EQ(Step(wizard), 2);
    auto* restored = wizard.findChild<QTreeWidget*>("tvRestored");
    EXPECT_EQ(Column(restored, 0), std::vector<std::string>{"second.txt"});
    EXPECT_EQ(Column(restored, 1), std::vector<std::string>{R"(C:\docs)"});
    // The checked second.txt gets its backed-up content back. The unchecked first.txt keeps its
    // changed text.
    EXPECT_EQ(ReadFile(R"(C:\docs\second.txt)"), "the second file");
    EXPECT_EQ(ReadFile(R"(C:\docs\first.txt)"), "changed first");
    // Creation and last write times come back as they were set before the backup. The access time
    // is not compared.
    const auto times = machine().Files().GetFileTimes(R"(C:\docs\second.txt)");
    ASSERT_TRUE(times);
    EXPECT_EQ(times->creationTime.ticks, creation.ticks);
    EXPECT_EQ(times->lastWriteTime.ticks, write.ticks);
    // The restore ran without showing any dialog.
    EXPECT_TRUE(dialogs().Shown().empty()) << LastBox();

    // The back button on the restored page returns to the backup list.
    Click(&wizard, "btnBackRestored");
    EXPECT_EQ(Step(wizard), 0);
}

TEST_F(RestoreWizTest, RestoresAChosenEntryOfAZipBackup)
{
    WriteFile(R"(C:\docs\one.txt)", "one");
    WriteFile(R"(C:\docs\sub\two.txt)", "two two");
    const std::string zip = Backup({R"(C:\docs\one.txt)", R"(C:\docs\sub\two.txt)"}, true);
    WriteFile(R"(C:\docs\one.txt)", "1");
    WriteFile(R"(C:\docs\sub\two.txt)", "2");

    TFormRestoreWiz wizard;
    ListBackups(wizard);
    OpenBackup(wizard, zip);
    ASSERT_EQ(wizard.Entries().size(), 2u);
    // Finds the index of two.txt among the entries by its path instead of assuming an order.
    std::size_t two = 0;
    for (std::size_t i = 0; i < wizard.Entries().size(); ++i)
        two = wizard.Entries()[i].path == R"(C:\docs\sub\two.txt)" ? i : two;
    // SelectNone followed by SetEntryChecked leaves only two.txt checked. Restore is then called
    // directly, not through the button.
    wizard.SelectNone();
    wizard.SetEntryChecked(two, true);
    wizard.Restore();
    ASSERT_TRUE(WaitFor([&] { return !wizard.Busy(); }));

    EXPECT_EQ(Step(wizard), 2);
    EXPECT_EQ(Column(wizard.findChild<QTreeWidget*>("tvRestored"), 0), std::vector<std::string>{"two.txt"});
    // The folder column keeps the subfolder the restored file came from.
    EXPECT_EQ(Column(wizard.findChild<QTreeWidget*>("tvRestored"), 1), std::vector<std::string>{R"(C:\docs\sub)"});
    EXPECT_EQ(ReadFile(R"(C:\docs\sub\two.txt)"), "two two");
    EXPECT_EQ(ReadFile(R"(C:\docs\one.txt)"), "1");
}

TEST_F(RestoreWizTest, AFileThatCannotBeCreatedIsNamedAndTheOthersStillComeBack)
{
    WriteFile(R"(C:\gone\x.txt)", "x");
    WriteFile(R"(C:\docs\y.txt)", "y");
    const std::string bcf = Backup({R"(C:\gone\x.txt)", R"(C:\docs\y.txt)"}, false);
    // Missing folders are not made again.
    ASSERT_TRUE(machine().Files().DeleteFile(R"(C:\gone\x.txt)"));
    // C:\gone is removed along with x.txt, so x.txt has no folder to go back into, while C:\docs
    // still exists for y.txt.
    ASSERT_TRUE(machine().Files().RemoveDirectory(R"(C:\gone)"));
    ASSERT_TRUE(machine().Files().DeleteFile(R"(C:\docs\y.txt)"));

    TFormRestoreWiz wizard;
    ListBackups(wizard);
    OpenBackup(wizard, bcf);
    wizard.Restore();
    ASSERT_TRUE(WaitFor([&] { return !wizard.Busy(); }));
    // The failed file is named in a message box, and the restore still goes on to restore y.txt.
    EXPECT_TRUE(LastBox().starts_with("Impossible to create file: C:\\gone\\x.txt")) << LastBox();
    EXPECT_EQ(Column(wizard.findChild<QTreeWidget*>("tvRestored"), 0), std::vector<std::string>{"y.txt"});
    EXPECT_FALSE(Exists(R"(C:\gone\x.txt)"));
    EXPECT_EQ(ReadFile(R"(C:\docs\y.txt)"), "y");
}

TEST_F(RestoreWizTest, StopEndsARestoreAfterTheCurrentRecord)
{
    std::vector<std::string> files;
    // Six records, so a stop that lets at most one through still leaves at least five files with
    // their changed text.
    for (int i = 0; i < 6; ++i) {
        files.push_back(R"(C:\docs\f)" + std::to_string(i) + ".txt");
        WriteFile(files.back(), "original");
    }
    const std::string bcf = Backup(files, false);
    for (const std::string& file : files)
        WriteFile(file, "changed");

    TFormRestoreWiz wizard;
    ListBackups(wizard);
    OpenBackup(wizard, bcf);
    ASSERT_EQ(wizard.Entries().size(), 6u);
    wizard.Restore();
    // The thread waits for this thread to take its first report, so the stop comes before
    // the second record at the latest.
    Click(&wizard, "btnStop");
    ASSERT_TRUE(WaitFor([&] { return !wizard.Busy(); }));
    // The first record may already be written before the stop is seen, so the checks allow one
    // restored file: at most 1 restored and at least 5 of the 6 still "changed".
    EXPECT_LE(wizard.RestoredFiles().size(), 1u);
    int unchanged = 0;
    for (const std::string& file : files)
        unchanged += ReadFile(file) == "changed";
    EXPECT_GE(unchanged, 5);
    // A stopped restore still ends on the restored page.
    EXPECT_EQ(Step(wizard), 2);
}

TEST_F(RestoreWizTest, DeleteBackupFileRemovesTheChosenBackup)
{
    WriteFile(R"(C:\docs\a.txt)", "a");
    const std::string kept = Backup({R"(C:\docs\a.txt)"}, false);
    // Two backups of the same file: the BCF is kept and the ZIP is deleted.
    const std::string deleted = Backup({R"(C:\docs\a.txt)"}, true);

    TFormRestoreWiz wizard;
    ListBackups(wizard);
    auto* list = wizard.findChild<QTreeWidget*>("tvBackups");
    // Selects the ZIP's row as OpenBackup does, but without opening it.
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (Backups + "\\" + list->topLevelItem(i)->text(0).toStdString() == deleted)
            list->setCurrentItem(list->topLevelItem(i));
    // The deletion runs in the background. Afterwards the file is gone from disk and from the
    // wizard's backup list and rows, and only the BCF remains.
    Click(&wizard, "btnDeleteBackup");
    ASSERT_TRUE(WaitFor([&] { return !wizard.Busy(); }));
    EXPECT_FALSE(Exists(deleted));
    EXPECT_TRUE(Exists(kept));
    ASSERT_EQ(wizard.Backups().size(), 1u);
    EXPECT_EQ(wizard.Backups()[0].path, kept);
    EXPECT_EQ(list->topLevelItemCount(), 1);
}

} // namespace
} // namespace lumexa::disktools::ui
