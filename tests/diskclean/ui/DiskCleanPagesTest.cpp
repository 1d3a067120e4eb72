/*
 * Drives the disk-cleaning pages through their widgets and checks what the user would see. Every
 * test builds a page on the fixture's simulated machine, feeds it paths, drive checks or queued
 * dialog answers, and then reads back tree rows, labels, message-box texts, files and free space.
 * Dialog answers must be queued before the call that asks them, because the fixture replays them
 * in order. Runs happen in the background, so tests wait with WaitFor until the page reports it
 * has stopped.
 */
#include <memory>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "UiTest.h"
#include "core/EraseSummary.h"
#include "core/SecureDeleteOptions.h"
#include "diskclean/ui/FrmDiskWiper.h"
#include "diskclean/ui/FrmFileShredder.h"
#include "diskclean/ui/FrmWipeOptions.h"
#include "platform/Dialogs.h"
#include "platform/FileSystem.h"
#include "platform/Registry.h"
#include "platform/Types.h"

namespace lumexa::diskclean::ui {
namespace {

class DiskCleanPagesTest : public test::UiTest
{
protected:
    // Looks a child widget up by object name. It reports a missing widget with EXPECT rather than
    // ASSERT, so the test goes on and the caller gets null back.
    template <class T> T* Find(QWidget* page, const char* name)
    {
        T* widget = page->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // Reads the first four columns of each shredder row as text, in list order. If the list is
    // missing, the `list &&` guard returns no rows instead of crashing.
    std::vector<std::vector<std::string>> Rows(QWidget* page)
    {
        std::vector<std::vector<std::string>> rows;
        auto* list = Find<QTreeWidget>(page, "lstShredder");
        for (int i = 0; list && i < list->topLevelItemCount(); ++i) {
            std::vector<std::string> row;
            for (int column = 0; column < 4; ++column)
                row.push_back(list->topLevelItem(i)->text(column).toStdString());
            rows.push_back(row);
        }
        return rows;
    }

    // Collects only the text of each message box the fixture recorded, in the order they were
    // shown.
    std::vector<std::string> BoxTexts()
    {
        std::vector<std::string> texts;
        for (const auto& box : dialogs().Shown())
            texts.push_back(box.text);
        return texts;
    }

    // The disk wiper's profile: one pass of zeros, so the page's runs write little.
    void QuickWipeProfile()
    {
        // This is the registry key the wiper's option loader reads, so the values set below
        // replace the default method for pages built afterwards.
        auto key = machine().Registry().Create(platform::HKEY_LOCAL_MACHINE, core::DriveCleanerKey);
        ASSERT_TRUE(key);
        key->SetDword("SSDeleteMethod", core::MethodCustom);
        key->SetDword("SecureOverwriteMethod", core::PatternZeros);
        key->SetDword("FileOverwriteTimes", 1);
    }

    // Dereferences the query result without checking it, so drive C: must exist on the simulated
    // machine.
    std::uint64_t FreeOnC() { return machine().Files().GetDiskFreeSpaceEx("C:\\")->freeBytesAvailableToCaller; }

    // Grows a filler file until exactly `free` bytes stay free. For example, with 64 MiB free and
    // 1 MiB wanted, the seek goes to 63 MiB and SetEndOfFile fixes that as the file size.
    void LeaveFreeOnC(std::uint64_t free)
    {
        auto filler = machine().Files().CreateFile(
            "C:\\filler.bin", platform::GENERIC_WRITE, platform::FILE_SHARE_NONE, platform::Disposition::CreateAlways);
        ASSERT_TRUE(filler);
        ASSERT_TRUE(filler->Seek(static_cast<std::int64_t>(FreeOnC() - free), platform::SeekOrigin::Begin));
        ASSERT_TRUE(filler->SetEndOfFile());
        // Closes the handle before the free space is measured, so the check sees the file's final
        // size.
        filler.reset();
        ASSERT_EQ(FreeOnC(), free);
    }

    // Finds a drive row by its display text in column 0, or returns null when no row has that
    // text.
    QTreeWidgetItem* DriveRow(QWidget* page, const std::string& name)
    {
        auto* list = Find<QTreeWidget>(page, "lstDrives");
        for (int i = 0; list && i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0).toStdString() == name)
                return list->topLevelItem(i);
        return nullptr;
    }
};

// ---- File Shredder

TEST_F(DiskCleanPagesTest, ShredderRowsShowWhatWasAddedOnceEach)
{
    // 1536 bytes is 1.5 × 1024, which the row shows as "1.50 KB".
    WriteFile(R"(C:\Docs\report.txt)", std::string(1536, 'x'));
    WriteFile(R"(C:\Docs\Sub\a.txt)", "a");
    TFrmFileShredder page;
    // Two spellings of one file that differ only in case, a folder with and without its trailing
    // backslash, and a path that does not exist. Only two rows may result, and the missing file is
    // dropped without any dialog.
    page.AddPaths(
        {R"(C:\Docs\report.txt)", R"(c:\docs\REPORT.TXT)", R"(C:\Docs\Sub)", R"(C:\Docs\Sub\)", R"(C:\Docs\gone.txt)"});
    const std::vector<std::vector<std::string>> expected{
        {"report.txt", "File", "C:\\Docs\\", "1.50 KB"},
        {"Sub", "Folder", "C:\\Docs\\", "..."},
    };
    EXPECT_EQ(Rows(&page), expected);
    EXPECT_TRUE(dialogs().Shown().empty());

    // Removal works on the selection, so after removing the first row only the folder row stays.
    Find<QTreeWidget>(&page, "lstShredder")->topLevelItem(0)->setSelected(true);
    page.OnRemoveSelectedItems();
    ASSERT_EQ(Rows(&page).size(), 1u);
    EXPECT_EQ(Rows(&page)[0][0], "Sub");
}

TEST_F(DiskCleanPagesTest, ShredderWarnsBeforeAddingTheWindowsFolderAndAddsItAllTheSame)
{
    TFrmFileShredder page;
    // The Windows folder triggers a warning, yet the next check shows it is still added as a row.
    page.AddPaths({R"(C:\WINDOWS)"});
    ASSERT_EQ(dialogs().Shown().size(), 1u);
    EXPECT_EQ(dialogs().Shown()[0].text, "You are about to add your Windows directory");
    EXPECT_EQ(Rows(&page).size(), 1u);

    // BrowseFolders takes its result from the queued path, and the system folder gets its own
    // warning text.
    dialogs().QueuePaths({R"(C:\WINDOWS\system32)"});
    page.BrowseFolders();
    EXPECT_EQ(dialogs().Shown().back().text, "You are about to add your Windows System directory");
    EXPECT_EQ(Rows(&page).size(), 2u);
}

TEST_F(DiskCleanPagesTest, ShreddingNothingSaysSo)
{
    TFrmFileShredder page;
    // With an empty list, StartShredding only shows a message and never starts a job.
    page.StartShredding();
    ASSERT_EQ(dialogs().Shown().size(), 1u);
    EXPECT_EQ(dialogs().Shown()[0].text, "You must select at least one file or folder to shred");
    EXPECT_EQ(dialogs().Shown()[0].caption, "Lumexa - File Shredder");
    EXPECT_FALSE(page.Shredding());
}

TEST_F(DiskCleanPagesTest, ShreddingErasesEverythingEmptiesTheListAndRecordsTheStatistic)
{
    WriteFile(R"(C:\Docs\a.txt)", "12345");
    WriteFile(R"(C:\Tree\Sub\b.txt)", "123");
    // The hidden file deep in the tree has to be erased too, along with the folders that held it.
    ASSERT_TRUE(machine().Files().SetFileAttributes(R"(C:\Tree\Sub\b.txt)", platform::FILE_ATTRIBUTE_HIDDEN));
    TFrmFileShredder page;
    page.AddPaths({R"(C:\Docs\a.txt)", R"(C:\Tree)"});
    bool statisticsChanged = false;
    // Records whether the page emitted StatisticsChanged during the run.
    QObject::connect(&page, &TFrmFileShredder::StatisticsChanged, [&] { statisticsChanged = true; });
    page.StartShredding();
    // A page with a job under way cannot be left.
    EXPECT_FALSE(page.CanLeavePage());
    // CanLeavePage explains why it refused with this message box.
    EXPECT_EQ(dialogs().Shown().back().text,
              "Please wait while Lumexa finishes shredding the selected files and folders");
    EXPECT_FALSE(Find<QPushButton>(&page, "btnStartShredding")->isEnabled());

    // Shredding runs in the background. Once it ends, the list must be empty, the button enabled
    // again and the status text cleared.
    ASSERT_TRUE(WaitFor([&] { return !page.Shredding(); }));
    EXPECT_TRUE(Rows(&page).empty());
    EXPECT_TRUE(Find<QPushButton>(&page, "btnStartShredding")->isEnabled());
    EXPECT_TRUE(Find<QLabel>(&page, "StatusBar")->text().isEmpty());
    EXPECT_FALSE(Exists(R"(C:\Docs\a.txt)"));
    EXPECT_FALSE(Exists(R"(C:\Tree)"));
    EXPECT_TRUE(statisticsChanged);
    // 8 is the 5 bytes of a.txt plus the 3 bytes of b.txt.
    EXPECT_EQ(core::TEraseSummary().FShredder, 8);
    EXPECT_TRUE(page.CanLeavePage());
}

// ---- Disk Wiper

TEST_F(DiskCleanPagesTest, WiperListsTheDrivesItMayFill)
{
    TFrmDiskWiper page;
    // The drive list is filled only when the page is shown.
    page.PageShown();
    QTreeWidgetItem* c = DriveRow(&page, "Local Disk (C:)");
    ASSERT_NE(c, nullptr);
    // Column 2 holds the drive's free space. Drives start unchecked, so pressing Start right away
    // only warns.
    EXPECT_EQ(c->text(2).toStdString(), "64.00 MB");
    EXPECT_EQ(c->checkState(0), Qt::Unchecked);

    page.Start();
    ASSERT_EQ(dialogs().Shown().size(), 1u);
    EXPECT_EQ(dialogs().Shown()[0].text, "You must select at least one drive to continue");
    EXPECT_FALSE(page.Running());
}

TEST_F(DiskCleanPagesTest, WipeAsksNamingWhatItFillsShowsProgressAndOffersARestart)
{
    QuickWipeProfile();
    // Leaving 1 MiB free keeps the single zero pass short.
    LeaveFreeOnC(1u << 20);
    TFrmDiskWiper page;
    page.PageShown();
    DriveRow(&page, "Local Disk (C:)")->setCheckState(0, Qt::Checked);
    // The answers are used in order: Yes to the confirmation, then No to the restart question.
    dialogs().QueueAnswer(platform::DialogResult::Yes); // go on
    dialogs().QueueAnswer(platform::DialogResult::No);  // no restart
    bool ended = false;
    QObject::connect(&page, &TFrmDiskWiper::RunEnded, [&] { ended = true; });
    page.Start();
    // While the wipe runs, the wizard shows its second page and Close is disabled.
    EXPECT_EQ(Find<QStackedWidget>(&page, "pgWizard")->currentIndex(), 1);
    EXPECT_FALSE(Find<QPushButton>(&page, "btnClose")->isEnabled());
    EXPECT_EQ(Find<QLabel>(&page, "lblMethod")->text().toStdString(), "Custom - User Defined");
    ASSERT_TRUE(WaitFor([&] { return ended; }));

    const std::vector<std::string> boxes = BoxTexts();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].find("This process can take a few minutes or a few hours"), std::string::npos);
    EXPECT_NE(boxes[0].find("Do you want to continue?"), std::string::npos);
    // The confirmation names each drive it will fill with its free space. Here that is 1 MiB,
    // written out as 1,048,576 bytes.
    EXPECT_NE(boxes[0].find("C:\\  1.00 MB (1,048,576 bytes) free on the machine's virtual drive"), std::string::npos)
        << boxes[0];
    EXPECT_EQ(boxes[1],
              "To complete the Disk Wipe process, you need to restart your computer. Do you want to "
              "restart your computer now?");
    EXPECT_EQ(Find<QLabel>(&page, "lblCurrentDrive")->text().toStdString(), "Current Drive: C:\\");
    EXPECT_EQ(Find<QLabel>(&page, "lblProgress")->text().toStdString(), "Progress: 100%");
    // With one pass, "Written" equals the free space that was filled. Afterwards the fill folder
    // must be gone and the free space back to what it was.
    EXPECT_EQ(Find<QLabel>(&page, "lblWritten")->text().toStdString(), "Written: 1,048,576 Bytes");
    EXPECT_EQ(Find<QLabel>(&page, "lblOverall")->text().toStdString(), "Done!");
    EXPECT_EQ(Find<QStackedWidget>(&page, "pgWizard")->currentIndex(), 0);
    EXPECT_TRUE(Find<QPushButton>(&page, "btnClose")->isEnabled());
    EXPECT_FALSE(Exists("C:\\CleanDir"));
    EXPECT_EQ(FreeOnC(), 1u << 20);
    // The restart was declined, so no reboot call may appear in the machine's journal.
    EXPECT_FALSE(JournalHas("ExitWindowsEx EWX_REBOOT"));
}

TEST_F(DiskCleanPagesTest, LeavingDuringAWipeAsksThenStopsIt)
{
    QuickWipeProfile();
    // 24 MiB free makes the wipe last long enough for the leave question to come while it is still
    // running.
    LeaveFreeOnC(24u << 20);
    TFrmDiskWiper page;
    page.PageShown();
    DriveRow(&page, "Local Disk (C:)")->setCheckState(0, Qt::Checked);
    dialogs().QueueAnswer(platform::DialogResult::Yes);
    page.Start();
    ASSERT_TRUE(page.Running());
    dialogs().QueueAnswer(platform::DialogResult::No);
    // Answering No to the stop question keeps the wipe going and the page in place.
    EXPECT_FALSE(page.CanLeavePage());
    EXPECT_EQ(dialogs().Shown().back().text,
              "Are you sure you want to stop Disk Wiper before it finishes wiping your drives?");
    dialogs().QueueAnswer(platform::DialogResult::Yes);
    // Answering Yes stops the wipe and lets the page be left.
    EXPECT_TRUE(page.CanLeavePage());
    dialogs().QueueAnswer(platform::DialogResult::No); // the restart question is still asked
    ASSERT_TRUE(WaitFor([&] { return !page.Running(); }));
    EXPECT_FALSE(Exists("C:\\CleanDir"));
    EXPECT_EQ(FreeOnC(), 24u << 20);
}

TEST_F(DiskCleanPagesTest, AWipeStoppedByClosingTheWindowCleansUpBeforeItGoes)
{
    QuickWipeProfile();
    LeaveFreeOnC(24u << 20);
    auto page = std::make_unique<TFrmDiskWiper>();
    page->PageShown();
    DriveRow(page.get(), "Local Disk (C:)")->setCheckState(0, Qt::Checked);
    dialogs().QueueAnswer(platform::DialogResult::Yes);
    page->Start();
    // Waits until the fill folder exists, so the page is destroyed in the middle of the wipe.
    ASSERT_TRUE(WaitFor([&] { return Exists("C:\\CleanDir"); }));
    // Destroying the page has to remove the fill folder and give the space back before the
    // destructor returns.
    page.reset();
    EXPECT_FALSE(Exists("C:\\CleanDir"));
    EXPECT_EQ(FreeOnC(), 24u << 20);
}

TEST_F(DiskCleanPagesTest, WipeOptionsLoadAndSaveTheDiskWiperProfile)
{
    {
        TFrmWipeOptions dialog;
        // With no stored profile the dialog opens on the DoD method, and the custom group stays
        // disabled until Custom is picked.
        EXPECT_TRUE(Find<QRadioButton>(&dialog, "rbDoD")->isChecked());
        EXPECT_FALSE(Find<QGroupBox>(&dialog, "grpCustom")->isEnabled());
        Find<QRadioButton>(&dialog, "rbCustom")->setChecked(true);
        EXPECT_TRUE(Find<QGroupBox>(&dialog, "grpCustom")->isEnabled());
        Find<QRadioButton>(&dialog, "rbOnes")->setChecked(true);
        Find<QSpinBox>(&dialog, "sePasses")->setValue(7);
        dialog.done(QDialog::Rejected); // saved however it is closed
    }
    // Reads the saved profile back through the options class, the same way the wiper would load
    // it.
    core::TSecureDeleteOptions saved(core::SecureDeleteSourceDriveCleaner);
    saved.Load();
    EXPECT_EQ(saved.Method, core::MethodCustom);
    EXPECT_EQ(saved.OverwritePattern, core::PatternOnes);
    EXPECT_EQ(saved.OverwriteTimes, 7);

    TFrmWipeOptions again;
    EXPECT_TRUE(Find<QRadioButton>(&again, "rbCustom")->isChecked());
    EXPECT_EQ(Find<QSpinBox>(&again, "sePasses")->value(), 7);
    EXPECT_TRUE(Find<QGroupBox>(&again, "grpCustom")->isEnabled());
}

} // namespace
} // namespace lumexa::diskclean::ui
