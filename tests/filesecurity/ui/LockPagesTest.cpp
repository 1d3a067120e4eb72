/*
 * Drives the lock page (TfrmEncryption) and the unlock page (TfrmDecryption) through their child
 * widgets, found by object name, and through public methods such as AddFile, AddFolder, AddPaths,
 * BrowseFiles, Lock, Unlock, PageShown and PageLeft. Each test writes files on the fixture's
 * machine, runs a page, then checks list rows, button state, the message boxes recorded by
 * dialogs(), and the files left on disk. Dialog answers and browse paths are queued on dialogs()
 * before the call that uses them. A run keeps going after the click or the Lock/Unlock call
 * returns, so tests poll Busy() with WaitFor before they read the final box or the files. Unlock
 * cases are set up by locking files directly with TFileLocker through the fixture's Lock helper.
 */
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "UiTest.h"
#include "ZipReader.h"
#include "filesecurity/FileLocker/FileLocker.h"
#include "filesecurity/ui/FrmDecryption.h"
#include "filesecurity/ui/FrmEncryption.h"
#include "platform/Dialogs.h"
#include "platform/FileSystem.h"
#include "platform/Types.h"

namespace lumexa::filesecurity::ui {
namespace {

// Folder that receives backup archives. Tests remove it, or put a file in its place, to reach the
// no-backup path and the failed-backup path.
const std::string kBackups = R"(C:\Program Files\Lumexa\LockerBackups)";
// Caption that LastBox expects on every locker message box it inspects.
constexpr const char* kCaption = "Lumexa - Lock Files and Folders";

// Shared helpers. None of them keeps state; everything they read comes from the page passed in or
// from the fixture's dialogs() record.
class LockPagesTest : public test::UiTest
{
protected:
    // When the widget is absent, this records a non-fatal failure naming it and still returns the
    // null pointer to the caller.
    template <class T> T* Find(QWidget* page, const char* name)
    {
        T* widget = page->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // The captions of the list's rows, in order.
    std::vector<std::string> Captions(QWidget* page, const char* list)
    {
        std::vector<std::string> captions;
        // If the list is missing, the loop below runs zero times, so the caller gets an empty
        // vector along with Find's failure.
        auto* tree = Find<QTreeWidget>(page, list);
        for (int i = 0; tree && i < tree->topLevelItemCount(); ++i)
            captions.push_back(tree->topLevelItem(i)->text(0).toStdString());
        return captions;
    }

    // Sets the password first and the confirmation second. The tests read the action button's
    // state only after both are in place.
    void SetPasswords(QWidget* page, const char* box, const char* confirm, const QString& a, const QString& b)
    {
        Find<QLineEdit>(page, box)->setText(a);
        Find<QLineEdit>(page, confirm)->setText(b);
    }

    // The text of the last box shown, checking it is an information box of the locker.
    std::string LastBox(platform::MessageIcon icon = platform::MessageIcon::Information)
    {
        // Returns a readable placeholder when no box was shown, instead of calling back() on an
        // empty record.
        if (dialogs().Shown().empty())
            return "(no box)";
        const platform::MessageBoxRequest& box = dialogs().Shown().back();
        EXPECT_EQ(box.caption, kCaption);
        // The icon defaults to Information. Callers pass Error for failed runs and Warning for
        // refusals to start.
        EXPECT_EQ(static_cast<int>(box.icon), static_cast<int>(icon)) << box.text;
        return box.text;
    }

    // Locks a file without any page, so unlock tests start from real locked output beside the
    // original path. An ASSERT failure here returns only from this helper, not from the calling
    // test.
    void Lock(const std::string& path, const std::string& password)
    {
        TFileLocker locker(0, 0, password);
        ASSERT_EQ(locker.LockFile(path).outcome, TLockOutcome::Done) << path;
    }
};

// Other tests and the fixture find widgets only by these object names. A renamed widget breaks
// them all, and this test names the one that went missing.
TEST_F(LockPagesTest, BothPagesCarryTheirControlsUnderTheirNames)
{
    TfrmEncryption lock;
    for (const char* name : {"lstFileFolder",
                             "cbxCipherbx",
                             "cbxHashbx",
                             "dblKSize",
                             "boxPass",
                             "boxPassConfirm",
                             "btnEncryptFileFolder",
                             "btnBrowseFileFolder",
                             "ProgressBar1"})
        EXPECT_NE(lock.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << "lock: " << name;
    TfrmDecryption unlock;
    for (const char* name : {"ffd_lstFolder",
                             "ffd_cbxCipherFolder",
                             "ffd_cbxHashFolder",
                             "ffd_dblKeySizeFolder",
                             "ffd_boxPassphraseFolder",
                             "ffd_boxPassphraseConfirm",
                             "ffd_btnDecryptFolder",
                             "btnBrowseFileFolder",
                             "ProgressBar1"})
        EXPECT_NE(unlock.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << "unlock: " << name;

    auto* list = Find<QTreeWidget>(&unlock, "ffd_lstFolder");
    // Column 1's header differs between the pages: "In Folder" on the unlock list, "Folder" on the
    // lock list.
    EXPECT_EQ(list->headerItem()->text(1).toStdString(), "In Folder");
    EXPECT_EQ(Find<QTreeWidget>(&lock, "lstFileFolder")->headerItem()->text(1).toStdString(), "Folder");
    auto* cipher = Find<QComboBox>(&lock, "cbxCipherbx");
    ASSERT_EQ(cipher->count(), 12);
    EXPECT_EQ(cipher->itemText(5).toStdString(), "Thin Ice");
    EXPECT_EQ(Find<QComboBox>(&lock, "cbxHashbx")->itemText(0).toStdString(), "Haval (256bit, 5 passes)");
    EXPECT_EQ(Find<QLineEdit>(&lock, "boxPass")->echoMode(), QLineEdit::Password);
}

// The label shows the smaller of the cipher's key size and the hash's output size. For example,
// Blowfish 448 with HAVAL 256 gives 256, and DES 64 with SHA256 256 gives 64.
TEST_F(LockPagesTest, EffectiveKeySizeFollowsCipherAndHash)
{
    TfrmEncryption page;
    auto* cipher = Find<QComboBox>(&page, "cbxCipherbx");
    auto* hash = Find<QComboBox>(&page, "cbxHashbx");
    auto* size = Find<QLabel>(&page, "dblKSize");
    struct Case
    {
        int cipher;
        int hash;
        const char* text;
    } cases[] = {
        {0, 0, "256 bits"},  // Blowfish 448, HAVAL 256
        {8, 5, "160 bits"},  // Rijndael 256, SHA1 160
        {7, 8, "512 bits"},  // RC2 1024, SHA512 512
        {2, 6, "64 bits"},   // DES 64, SHA256 256
        {11, 1, "128 bits"}, // Twofish 256, MD4 128
    };
    // Both indexes change before the label is read, so the label must follow a change to either
    // combo box.
    for (const Case& c : cases) {
        cipher->setCurrentIndex(c.cipher);
        hash->setCurrentIndex(c.hash);
        EXPECT_EQ(size->text().toStdString(), c.text) << "case: " << c.cipher << "/" << c.hash;
    }
}

// The action button is enabled only when the list has at least one row, the password is not empty,
// and the confirmation equals it exactly, case included ("pw" against "pW" stays disabled).
TEST_F(LockPagesTest, ActionButtonNeedsMatchingPasswordsAndRows)
{
    WriteFile(R"(C:\Docs\a.txt)", "a");
    TfrmEncryption page;
    auto* button = Find<QPushButton>(&page, "btnEncryptFileFolder");
    struct Case
    {
        const char* name;
        const char* password;
        const char* confirm;
        bool row;
        bool enabled;
    } cases[] = {
        {"nothing", "", "", false, false},
        {"matching, no rows", "pw", "pw", false, false},
        {"rows, no password", "", "", true, false},
        {"rows, confirmation differs", "pw", "pW", true, false},
        {"rows, only the confirmation", "", "pw", true, false},
        {"rows and matching passwords", "pw", "pw", true, true},
    };
    for (const Case& c : cases) {
        // The row is added once, at the first case that wants one. Nothing removes it, so every
        // later case runs with it, and the first two cases run on an empty list.
        if (c.row && Captions(&page, "lstFileFolder").empty()) {
            ASSERT_TRUE(page.AddFile(R"(C:\Docs\a.txt)"));
        }
        SetPasswords(
            &page, "boxPass", "boxPassConfirm", QString::fromLatin1(c.password), QString::fromLatin1(c.confirm));
        EXPECT_EQ(button->isEnabled(), c.enabled) << "case: " << c.name;
    }

    // The unlock page follows the same rule.
    WriteFile(R"(C:\Docs\b.txt.lxe)", "b");
    TfrmDecryption unlock;
    auto* unlockButton = Find<QPushButton>(&unlock, "ffd_btnDecryptFolder");
    SetPasswords(&unlock, "ffd_boxPassphraseFolder", "ffd_boxPassphraseConfirm", "pw", "pw");
    // Matching passwords alone are not enough here. The button turns on only when AddFile puts a
    // row in the list, so list changes also re-run the check.
    EXPECT_FALSE(unlockButton->isEnabled());
    ASSERT_TRUE(unlock.AddFile(R"(C:\Docs\b.txt.lxe)"));
    EXPECT_TRUE(unlockButton->isEnabled());
    // Shortening the confirmation to "p" makes the pair differ again, which disables the button.
    Find<QLineEdit>(&unlock, "ffd_boxPassphraseConfirm")->setText("p");
    EXPECT_FALSE(unlockButton->isEnabled());
}

// C:\Other\A.TXT is dropped even though it lives in another folder, because its name matches the
// listed a.txt when case is ignored. c.LXE is taken by the lock page and refused by the unlock
// page, so the extension test is case-sensitive.
TEST_F(LockPagesTest, FileRuleTakesOnlyWhatThePageProcesses)
{
    WriteFile(R"(C:\Docs\a.txt)", "a");
    WriteFile(R"(C:\Docs\b.txt.lxe)", "b");
    WriteFile(R"(C:\Docs\c.LXE)", "c");
    WriteFile(R"(C:\Other\A.TXT)", "same name elsewhere");
    TfrmEncryption lock;
    dialogs().QueuePaths({R"(C:\Docs\a.txt)", R"(C:\Docs\b.txt.lxe)", R"(C:\Docs\c.LXE)", R"(C:\Other\A.TXT)"});
    lock.BrowseFiles();
    EXPECT_EQ(Captions(&lock, "lstFileFolder"), (std::vector<std::string>{"a.txt", "c.LXE"}));
    auto* row = Find<QTreeWidget>(&lock, "lstFileFolder")->topLevelItem(0);
    // For a file row, column 1 holds the containing folder with a trailing backslash and column 2
    // holds the kind.
    EXPECT_EQ(row->text(1).toStdString(), R"(C:\Docs\)");
    EXPECT_EQ(row->text(2).toStdString(), "File");

    TfrmDecryption unlock;
    dialogs().QueuePaths({R"(C:\Docs\a.txt)", R"(C:\Docs\b.txt.lxe)", R"(C:\Docs\c.LXE)"});
    unlock.BrowseFiles();
    EXPECT_EQ(Captions(&unlock, "ffd_lstFolder"), std::vector<std::string>{"b.txt.lxe"});
    // The file rule drops refused paths silently. Contrast this with the folder rule below, where
    // every refusal raises a box.
    EXPECT_TRUE(dialogs().Shown().empty()) << "the file rule shows no message";
}

// Only C:\Data\Docs goes into the list first. Each case below is then refused against that single
// row.
TEST_F(LockPagesTest, FolderRuleExplainsEveryRefusal)
{
    WriteFile(R"(C:\Data\Docs\a.txt)", "a");
    WriteFile(R"(C:\Data\Docs\Sub\b.txt)", "b");
    WriteFile(R"(C:\Data\Docsx\c.txt)", "c");
    WriteFile(R"(C:\Data\Pics\d.png)", "d");
    WriteFile(R"(C:\Else\Docs\e.txt)", "e");
    WriteFile(R"(C:\Data\Locked\f.txt.lxe)", "f");
    // The only file under C:\Data\Hidden sits in a dotted folder, so the "files only in a dotted
    // folder" case sees nothing to lock.
    WriteFile(R"(C:\Data\Hidden\.git\g.txt)", "only in a dotted folder");
    ASSERT_TRUE(machine().Files().CreateDirectory(R"(C:\Data\Empty)"));
    TfrmEncryption page;
    ASSERT_TRUE(page.AddFolder(R"(C:\Data\Docs)"));
    EXPECT_TRUE(dialogs().Shown().empty());
    struct Case
    {
        const char* name;
        const char* folder;
        std::string message;
    } cases[] = {
        {"same last component", R"(C:\Else\Docs)", "Folder already exists in the folder to be encrypted List."},
        {"inside a listed folder",
         R"(C:\Data\Docs\Sub)",
         R"(Folder C:\Data\Docs\Sub is already included in folder C:\Data\Docs which is already saved in the list)"},
        {"sibling sharing the leading letters",
         R"(C:\Data\Docsx)",
         R"(Folder C:\Data\Docsx is already included in folder C:\Data\Docs which is already saved in the list)"},
        {"holding a listed folder",
         R"(C:\Data)",
         R"(Cannot add top-level and sub-folders together in the same list, you can either add C:\Data to include )"
         R"(this folder and all of its sub-folders OR add C:\Data\Docs only)"},
        {"all locked",
         R"(C:\Data\Locked)",
         "All files inside this folder are already encrypted...can't add this folder."},
        {"empty", R"(C:\Data\Empty)", "All files inside this folder are already encrypted...can't add this folder."},
        {"files only in a dotted folder",
         R"(C:\Data\Hidden)",
         "All files inside this folder are already encrypted...can't add this folder."},
    };
    for (const Case& c : cases) {
        // Counting the record before and after each call proves that every refusal shows exactly
        // one box.
        const std::size_t shown = dialogs().Shown().size();
        EXPECT_FALSE(page.AddFolder(c.folder)) << "case: " << c.name;
        ASSERT_EQ(dialogs().Shown().size(), shown + 1) << "case: " << c.name;
        EXPECT_EQ(LastBox(), c.message) << "case: " << c.name;
    }
    // After all the refusals the list still holds only Docs, so a refused folder leaves the list
    // untouched.
    EXPECT_EQ(Captions(&page, "lstFileFolder"), std::vector<std::string>{"Docs"});
    auto* row = Find<QTreeWidget>(&page, "lstFileFolder")->topLevelItem(0);
    // For a folder row, column 1 holds the parent folder without a trailing backslash, unlike the
    // file row above.
    EXPECT_EQ(row->text(1).toStdString(), R"(C:\Data)");
    EXPECT_EQ(row->text(2).toStdString(), "Folder");

    // A sibling folder is fine; through the browse dialog as well.
    dialogs().QueuePaths({R"(C:\Data\Pics)"});
    // BrowseFolders uses the queued path and applies the same folder rule as AddFolder. Pics
    // neither contains nor lies inside Docs and has a different name, so it is taken.
    page.BrowseFolders();
    EXPECT_EQ(Captions(&page, "lstFileFolder"), (std::vector<std::string>{"Docs", "Pics"}));

    // The unlock page wants a locked file somewhere below, and says so in its own words.
    TfrmDecryption unlock;
    // The unlock page needs at least one locked file below the folder. An empty folder fails for
    // the same reason.
    EXPECT_FALSE(unlock.AddFolder(R"(C:\Data\Pics)"));
    EXPECT_EQ(LastBox(), "All files inside this folder are NOT encrypted...so there is nothing to decrypt.");
    EXPECT_FALSE(unlock.AddFolder(R"(C:\Data\Empty)"));
    EXPECT_EQ(LastBox(), "All files inside this folder are NOT encrypted...so there is nothing to decrypt.");
    ASSERT_TRUE(unlock.AddFolder(R"(C:\Data\Locked)"));
    // C:\Else\Locked was never created, yet the box is the duplicate-name one. The last-component
    // check therefore decides before anything looks inside the folder.
    EXPECT_FALSE(unlock.AddFolder(R"(C:\Else\Locked)"));
    EXPECT_EQ(LastBox(), "Folder already exists in the folder to be decrypted List.");
}

// DeleteSelected asks first and uses the queued answer. No keeps both rows. Yes removes only the
// selected row, a.txt.
TEST_F(LockPagesTest, DeleteSelectedAsksFirst)
{
    WriteFile(R"(C:\Docs\a.txt)", "a");
    WriteFile(R"(C:\Docs\b.txt)", "b");
    TfrmEncryption page;
    ASSERT_TRUE(page.AddFile(R"(C:\Docs\a.txt)"));
    ASSERT_TRUE(page.AddFile(R"(C:\Docs\b.txt)"));
    auto* list = Find<QTreeWidget>(&page, "lstFileFolder");
    list->topLevelItem(0)->setSelected(true);
    dialogs().QueueAnswer(platform::DialogResult::No);
    page.DeleteSelected();
    EXPECT_EQ(dialogs().Shown().back().text, "Delete selected?");
    EXPECT_EQ(Captions(&page, "lstFileFolder").size(), 2u);
    dialogs().QueueAnswer(platform::DialogResult::Yes);
    page.DeleteSelected();
    EXPECT_EQ(Captions(&page, "lstFileFolder"), std::vector<std::string>{"b.txt"});
}

// The list mixes a file with a folder tree. The tree holds a nested file and a file that is
// already locked, which is neither backed up nor locked again.
TEST_F(LockPagesTest, LockWithBackupArchivesThenLocksEverything)
{
    WriteFile(R"(C:\Docs\a.txt)", "first");
    WriteFile(R"(C:\Tree\b.txt)", std::string(20000, 'b'));
    WriteFile(R"(C:\Tree\Sub\c.txt)", "third");
    WriteFile(R"(C:\Tree\d.txt.lxe)", "locked before");
    TfrmEncryption page;
    // Calls PageShown before setting the options, so the reset it performs cannot undo them.
    page.PageShown();
    ASSERT_TRUE(page.AddFile(R"(C:\Docs\a.txt)"));
    ASSERT_TRUE(page.AddFolder(R"(C:\Tree)"));
    Find<QComboBox>(&page, "cbxCipherbx")->setCurrentIndex(8);
    SetPasswords(&page, "boxPass", "boxPassConfirm", "secret", "secret");
    // The Yes is queued before the click because the backup question is asked as soon as the run
    // is started.
    dialogs().QueueAnswer(platform::DialogResult::Yes); // the backup question
    Click(&page, "btnEncryptFileFolder");
    // The backup question is the first box recorded, which shows it comes before any other box of
    // the run.
    EXPECT_EQ(dialogs().Shown().front().text, "Do you want to backup the selected files and folders?");
    // Right after the click the page is still busy and its button is off, so the click returns
    // while the run goes on.
    EXPECT_TRUE(page.Busy());
    EXPECT_FALSE(Find<QPushButton>(&page, "btnEncryptFileFolder")->isEnabled());
    // Three files: the progress bar shows.
    EXPECT_TRUE(Find<QProgressBar>(&page, "ProgressBar1")->isVisibleTo(&page));
    ASSERT_TRUE(WaitFor([&] { return !page.Busy(); }));

    // A successful run clears the list and the password and puts the cipher back at index 0, even
    // though index 8 was chosen above.
    EXPECT_EQ(LastBox(), "Files locked successfully");
    EXPECT_TRUE(Captions(&page, "lstFileFolder").empty());
    EXPECT_FALSE(Find<QProgressBar>(&page, "ProgressBar1")->isVisibleTo(&page));
    EXPECT_TRUE(Find<QLineEdit>(&page, "boxPass")->text().isEmpty());
    EXPECT_EQ(Find<QComboBox>(&page, "cbxCipherbx")->currentIndex(), 0);
    EXPECT_EQ(Names(R"(C:\Docs)"), std::vector<std::string>{"a.txt.lxe"});
    // b.txt becomes b.txt.lxe, d.txt.lxe is left as it was, and the Sub folder stays with its file
    // locked inside.
    EXPECT_EQ(Names(R"(C:\Tree)"), (std::vector<std::string>{"b.txt.lxe", "d.txt.lxe", "Sub"}));
    EXPECT_EQ(Names(R"(C:\Tree\Sub)"), std::vector<std::string>{"c.txt.lxe"});

    // The archive holds the plain files as they were, named by the machine's clock.
    EXPECT_EQ(Names(kBackups), std::vector<std::string>{"2009_10_30_17_5_9.zip"});
    // The archive is read from the real host path that HostPath gives for the machine path.
    const auto archive = test::ReadZip(HostPath(kBackups + R"(\2009_10_30_17_5_9.zip)"));
    ASSERT_TRUE(archive) << archive.ErrorMessage();
    const std::vector<test::TZipEntry>& entries = *archive;
    ASSERT_EQ(entries.size(), 3u);
    // Entry names start at the listed item's own name and use forward slashes: C:\Docs\a.txt
    // becomes Docs/a.txt and C:\Tree\Sub\c.txt becomes Tree/Sub/c.txt. Entries follow the list
    // order, then the walk order.
    EXPECT_EQ(entries[0].name, "Docs/a.txt");
    EXPECT_EQ(entries[0].data, "first");
    EXPECT_EQ(entries[1].name, "Tree/b.txt");
    // The 20000-byte file checks that larger content survives the archive unchanged.
    EXPECT_EQ(entries[1].data, std::string(20000, 'b'));
    EXPECT_EQ(entries[2].name, "Tree/Sub/c.txt");
    EXPECT_EQ(entries[2].data, "third");
}

TEST_F(LockPagesTest, NoToTheBackupMakesNoArchiveAndNoFolder)
{
    // The backup folder is removed first, so its absence at the end shows that answering No never
    // creates it.
    ASSERT_TRUE(machine().Files().RemoveDirectory(kBackups));
    WriteFile(R"(C:\Docs\a.txt)", "a");
    TfrmEncryption page;
    ASSERT_TRUE(page.AddFile(R"(C:\Docs\a.txt)"));
    SetPasswords(&page, "boxPass", "boxPassConfirm", "pw", "pw");
    dialogs().QueueAnswer(platform::DialogResult::No);
    Click(&page, "btnEncryptFileFolder");
    // One file: no progress bar.
    EXPECT_FALSE(Find<QProgressBar>(&page, "ProgressBar1")->isVisibleTo(&page));
    ASSERT_TRUE(WaitFor([&] { return !page.Busy(); }));
    EXPECT_EQ(LastBox(), "Files locked successfully");
    EXPECT_FALSE(machine().Files().DirectoryExists(kBackups));
    EXPECT_TRUE(Exists(R"(C:\Docs\a.txt.lxe)"));
}

TEST_F(LockPagesTest, BackupThatCannotBeWrittenStopsTheRunBeforeAnythingIsLocked)
{
    ASSERT_TRUE(machine().Files().RemoveDirectory(kBackups));
    // A plain file occupies the backup folder's path, so creating the folder fails.
    WriteFile(kBackups, "a file where the folder belongs");
    WriteFile(R"(C:\Docs\a.txt)", "a");
    TfrmEncryption page;
    ASSERT_TRUE(page.AddFile(R"(C:\Docs\a.txt)"));
    SetPasswords(&page, "boxPass", "boxPassConfirm", "pw", "pw");
    dialogs().QueueAnswer(platform::DialogResult::Yes);
    Click(&page, "btnEncryptFileFolder");
    ASSERT_TRUE(WaitFor([&] { return !page.Busy(); }));
    const std::string text = LastBox(platform::MessageIcon::Error);
    // rfind with position 0 checks only that the text starts with this prefix. The rest of the
    // text is the reason the folder could not be created.
    EXPECT_EQ(text.rfind("Cannot encrypt data in selected files or folders\n\ncannot create the folder", 0), 0u)
        << text;
    // The backup step fails before any locking, so the original stays and no locked output
    // appears.
    EXPECT_EQ(ReadFile(R"(C:\Docs\a.txt)"), "a");
    EXPECT_FALSE(Exists(R"(C:\Docs\a.txt.lxe)"));
    // The controls are back, the list and the options as they were.
    EXPECT_TRUE(Find<QPushButton>(&page, "btnEncryptFileFolder")->isEnabled());
    EXPECT_TRUE(Find<QTreeWidget>(&page, "lstFileFolder")->isEnabled());
    EXPECT_EQ(Captions(&page, "lstFileFolder"), std::vector<std::string>{"a.txt"});
    EXPECT_FALSE(Find<QProgressBar>(&page, "ProgressBar1")->isVisibleTo(&page));
}

// taken.txt and C:\Tree\c.txt each already have a .lxe file at the output path, so locking those
// two fails. Every other file is locked.
TEST_F(LockPagesTest, LockReportsFailureAndKeepsTheRowsOfFilesNotLocked)
{
    WriteFile(R"(C:\Docs\a.txt)", "a");
    WriteFile(R"(C:\Docs\taken.txt)", "mine");
    WriteFile(R"(C:\Docs\taken.txt.lxe)", "not mine");
    WriteFile(R"(C:\Tree\b.txt)", "b");
    WriteFile(R"(C:\Tree\c.txt)", "c");
    WriteFile(R"(C:\Tree\c.txt.lxe)", "in the way");
    WriteFile(R"(C:\Fine\d.txt)", "d");
    TfrmEncryption page;
    ASSERT_TRUE(page.AddFile(R"(C:\Docs\a.txt)"));
    ASSERT_TRUE(page.AddFile(R"(C:\Docs\taken.txt)"));
    ASSERT_TRUE(page.AddFolder(R"(C:\Tree)"));
    ASSERT_TRUE(page.AddFolder(R"(C:\Fine)"));
    SetPasswords(&page, "boxPass", "boxPassConfirm", "pw", "pw");
    dialogs().QueueAnswer(platform::DialogResult::No);
    Click(&page, "btnEncryptFileFolder");
    ASSERT_TRUE(WaitFor([&] { return !page.Busy(); }));
    EXPECT_EQ(LastBox(platform::MessageIcon::Error), "Cannot encrypt data in selected files or folders");
    // Rows whose files all locked leave the list (a.txt and Fine). A row stays when any of its
    // files failed: taken.txt, and Tree even though its b.txt was locked.
    EXPECT_EQ(Captions(&page, "lstFileFolder"), (std::vector<std::string>{"taken.txt", "Tree"}));
    EXPECT_TRUE(Exists(R"(C:\Docs\a.txt.lxe)"));
    EXPECT_TRUE(Exists(R"(C:\Tree\b.txt.lxe)"));
    EXPECT_TRUE(Exists(R"(C:\Fine\d.txt.lxe)"));
    // Files that failed keep their original content.
    EXPECT_EQ(ReadFile(R"(C:\Docs\taken.txt)"), "mine");
    EXPECT_EQ(ReadFile(R"(C:\Tree\c.txt)"), "c");
}

// b.txt is locked with a different password, so it is the only file that fails to unlock with
// "right".
TEST_F(LockPagesTest, UnlockOfThreeFilesWithOneWrongPasswordKeepsThatRow)
{
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        WriteFile(std::string(R"(C:\Docs\)") + name, name);
    Lock(R"(C:\Docs\a.txt)", "right");
    Lock(R"(C:\Docs\b.txt)", "other");
    Lock(R"(C:\Docs\c.txt)", "right");
    TfrmDecryption page;
    page.PageShown();
    // The three locked files enter the list through the browse dialog's queued paths, not through
    // AddFile.
    dialogs().QueuePaths({R"(C:\Docs\a.txt.lxe)", R"(C:\Docs\b.txt.lxe)", R"(C:\Docs\c.txt.lxe)"});
    page.BrowseFiles();
    SetPasswords(&page, "ffd_boxPassphraseFolder", "ffd_boxPassphraseConfirm", "right", "right");
    Click(&page, "ffd_btnDecryptFolder");
    EXPECT_TRUE(page.Busy());
    // Three files give a visible progress bar while the unlock run is busy.
    EXPECT_TRUE(Find<QProgressBar>(&page, "ProgressBar1")->isVisibleTo(&page));
    ASSERT_TRUE(WaitFor([&] { return !page.Busy(); }));

    // Each count is joined directly to the word that follows it, and the two lines are separated
    // by a carriage return and line feed.
    EXPECT_EQ(LastBox(), "2files were decrypted\r\n1files could not be decrypted because of wrong parameters");
    EXPECT_EQ(Captions(&page, "ffd_lstFolder"), std::vector<std::string>{"b.txt.lxe"});
    // The row left after the run is unchecked, and the password box is cleared even though one
    // file failed.
    EXPECT_EQ(Find<QTreeWidget>(&page, "ffd_lstFolder")->topLevelItem(0)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(ReadFile(R"(C:\Docs\a.txt)"), "a.txt");
    EXPECT_EQ(ReadFile(R"(C:\Docs\c.txt)"), "c.txt");
    EXPECT_TRUE(Exists(R"(C:\Docs\b.txt.lxe)"));
    EXPECT_FALSE(Exists(R"(C:\Docs\b.txt)"));
    EXPECT_TRUE(Find<QLineEdit>(&page, "ffd_boxPassphraseFolder")->text().isEmpty());
}

// Each case uses a fresh page. The final text depends on which kind of row was run. When both
// kinds are present, the folder run ends last and its messages are the ones shown.
TEST_F(LockPagesTest, UnlockMessagesFollowTheRunThatEndedLast)
{
    WriteFile(R"(C:\One\a.txt)", "a");
    WriteFile(R"(C:\Tree\b.txt)", "b");
    WriteFile(R"(C:\Tree\Sub\c.txt)", "c");
    Lock(R"(C:\One\a.txt)", "right");
    Lock(R"(C:\Tree\b.txt)", "right");
    Lock(R"(C:\Tree\Sub\c.txt)", "right");
    struct Case
    {
        const char* name;
        const char* password;
        bool file;
        bool folder;
        std::string message;
    } cases[] = {
        {"file run, all unlocked", "right", true, false, "Files unlocked successfully"},
        {"file run, none unlocked", "wrong", true, false, "Wrong Parameters entered....Failed to unlock files"},
        {"folder run, all unlocked", "right", false, true, "Files unlock completed"},
        {"folder run, none unlocked",
         "wrong",
         false,
         true,
         "Wrong Parameters entered....Failed to unlock Files and/or Folders"},
        {"both runs, folder messages", "right", true, true, "Files unlock completed"},
    };
    for (const Case& c : cases) {
        TfrmDecryption page;
        if (c.file) {
            ASSERT_TRUE(page.AddFile(R"(C:\One\a.txt.lxe)")) << "case: " << c.name;
        }
        if (c.folder) {
            ASSERT_TRUE(page.AddFolder(R"(C:\Tree)")) << "case: " << c.name;
        }
        SetPasswords(&page,
                     "ffd_boxPassphraseFolder",
                     "ffd_boxPassphraseConfirm",
                     QString::fromLatin1(c.password),
                     QString::fromLatin1(c.password));
        // Unlock is called directly rather than through the button. The state it needs, rows and a
        // password, is set just before.
        page.Unlock();
        ASSERT_TRUE(WaitFor([&] { return !page.Busy(); })) << "case: " << c.name;
        EXPECT_EQ(LastBox(), c.message) << "case: " << c.name;
        // Relock what the case unlocked, for the next one.
        for (const char* path : {R"(C:\One\a.txt)", R"(C:\Tree\b.txt)", R"(C:\Tree\Sub\c.txt)"})
            if (Exists(path))
                Lock(path, "right");
    }
}

// Three links are built on the host: a folder link leading out of the tree, a folder link back to
// the tree itself, and a file link leading to a file outside.
TEST_F(LockPagesTest, LinksAreRefusedWhenAddedAndLeftAloneByTheRun)
{
    WriteFile(R"(C:\Tree\a.txt)", "a");
    WriteFile(R"(C:\Outside\victim.txt)", "victim");
    WriteFile(R"(C:\Docs\plain.txt)", "plain");
    std::filesystem::create_directory_symlink(HostPath(R"(C:\Outside)"), HostPath(R"(C:\Tree\out)"));
    std::filesystem::create_directory_symlink(HostPath(R"(C:\Tree)"), HostPath(R"(C:\Tree\loop)"));
    std::filesystem::create_symlink(HostPath(R"(C:\Outside\victim.txt)"), HostPath(R"(C:\Docs\flink)"));
    TfrmEncryption page;
    const std::string fileLink = R"(C:\Docs\flink is a symbolic link to C:\Outside\victim.txt. Links are not )"
                                 R"(followed: add the file or folder it points to instead.)";
    // Adding a link directly is refused, and the box names both the link and its target.
    EXPECT_FALSE(page.AddFile(R"(C:\Docs\flink)"));
    EXPECT_EQ(LastBox(), fileLink);
    EXPECT_FALSE(page.AddFolder(R"(C:\Tree\out)"));
    EXPECT_EQ(LastBox(),
              R"(C:\Tree\out is a symbolic link to C:\Outside. Links are not followed: add the file or folder it )"
              R"(points to instead.)");
    const std::size_t shown = dialogs().Shown().size();
    // AddPaths shows one box per refused path, in the order the paths were given, and adds neither
    // path.
    page.AddPaths({R"(C:\Docs\flink)", R"(C:\Tree\out)"});
    ASSERT_EQ(dialogs().Shown().size(), shown + 2);
    EXPECT_EQ(dialogs().Shown()[shown].text, fileLink);
    EXPECT_TRUE(Captions(&page, "lstFileFolder").empty());

    // The tree itself is taken; the run walks past its links and says so.
    ASSERT_TRUE(page.AddFolder(R"(C:\Tree)"));
    SetPasswords(&page, "boxPass", "boxPassConfirm", "pw", "pw");
    dialogs().QueueAnswer(platform::DialogResult::Yes);
    Click(&page, "btnEncryptFileFolder");
    ASSERT_TRUE(WaitFor([&] { return !page.Busy(); }));
    // Links met during the walk are skipped. After the success line they are listed one per line
    // in the same box, with Windows line breaks.
    EXPECT_EQ(LastBox(),
              "Files locked successfully\r\n\r\nThese symbolic links and mount points were left alone, because "
              "they lead outside the chosen folders:\r\nC:\\Tree\\loop\r\nC:\\Tree\\out");
    // The links stay as they are, and only a.txt is locked. The file outside the tree keeps its
    // content.
    EXPECT_EQ(Names(R"(C:\Tree)"), (std::vector<std::string>{"a.txt.lxe", "loop", "out"}));
    EXPECT_EQ(Names(R"(C:\Outside)"), std::vector<std::string>{"victim.txt"});
    EXPECT_EQ(ReadFile(R"(C:\Outside\victim.txt)"), "victim");
    // The archive has the same name as in the earlier backup test, so the machine's clock reads
    // the same in each test. It holds only a.txt because linked files are not walked.
    const auto archive = test::ReadZip(HostPath(kBackups + R"(\2009_10_30_17_5_9.zip)"));
    ASSERT_TRUE(archive) << archive.ErrorMessage();
    const std::vector<test::TZipEntry>& entries = *archive;
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "Tree/a.txt");
}

TEST_F(LockPagesTest, DroppedNamesThatDoNotExistAreRefused)
{
    WriteFile(R"(C:\Docs\a.txt)", "a");
    TfrmEncryption page;
    // A missing path gets its own box, and AddPaths still goes on to add the paths after it.
    page.AddPaths({R"(C:\Docs\gone.txt)", R"(C:\Docs\a.txt)"});
    EXPECT_EQ(LastBox(), R"(C:\Docs\gone.txt was not added: there is no file or folder of that name.)");
    EXPECT_EQ(Captions(&page, "lstFileFolder"), std::vector<std::string>{"a.txt"});
}

// The file row fails first. The folder run, which would unlock b.txt.lxe, then never starts, and
// both rows stay.
TEST_F(LockPagesTest, UnlockStopsWhereTheFileRunEndedAndKeepsRowsNotReached)
{
    WriteFile(R"(C:\Docs\a.txt)", "a");
    WriteFile(R"(C:\Tree\b.txt)", "b");
    Lock(R"(C:\Docs\a.txt)", "pw");
    Lock(R"(C:\Tree\b.txt)", "pw");
    // A file the run cannot open for writing ends the whole run.
    ASSERT_TRUE(machine().Files().SetFileAttributes(R"(C:\Docs\a.txt.lxe)", platform::FILE_ATTRIBUTE_READONLY));
    TfrmDecryption page;
    ASSERT_TRUE(page.AddFile(R"(C:\Docs\a.txt.lxe)"));
    ASSERT_TRUE(page.AddFolder(R"(C:\Tree)"));
    SetPasswords(&page, "ffd_boxPassphraseFolder", "ffd_boxPassphraseConfirm", "pw", "pw");
    page.Unlock();
    ASSERT_TRUE(WaitFor([&] { return !page.Busy(); }));
    EXPECT_EQ(LastBox(), "Wrong Parameters entered....Failed to unlock files");
    EXPECT_TRUE(Exists(R"(C:\Tree\b.txt.lxe)")) << "the folder run must not start";
    EXPECT_FALSE(Exists(R"(C:\Tree\b.txt)"));
    EXPECT_EQ(Captions(&page, "ffd_lstFolder"), (std::vector<std::string>{"a.txt.lxe", "Tree"}));
}

TEST_F(LockPagesTest, AKeptLockedFileKeepsItsRowAndIsNotCalledUnlocked)
{
    // The check covers 15 bytes of this 19-byte password: each output is written beside its
    // locked file, which stays.
    const std::string password = "0123456789abcdefXYZ";
    // Both files are locked with the long password that is then typed in full on the page.
    WriteFile(R"(C:\Docs\a.txt)", "a");
    WriteFile(R"(C:\Docs\b.txt)", "b");
    Lock(R"(C:\Docs\a.txt)", password);
    Lock(R"(C:\Docs\b.txt)", password);
    TfrmDecryption page;
    ASSERT_TRUE(page.AddFile(R"(C:\Docs\a.txt.lxe)"));
    ASSERT_TRUE(page.AddFile(R"(C:\Docs\b.txt.lxe)"));
    const QString typed = QString::fromStdString(password);
    SetPasswords(&page, "ffd_boxPassphraseFolder", "ffd_boxPassphraseConfirm", typed, typed);
    page.Unlock();
    ASSERT_TRUE(WaitFor([&] { return !page.Busy(); }));
    // The run is reported as failed. Both rows stay and are unchecked, because a file whose .lxe
    // is still there is not counted as unlocked, even when plain output was written beside it.
    EXPECT_EQ(LastBox(), "Wrong Parameters entered....Failed to unlock files");
    EXPECT_EQ(Captions(&page, "ffd_lstFolder"), (std::vector<std::string>{"a.txt.lxe", "b.txt.lxe"}));
    auto* list = Find<QTreeWidget>(&page, "ffd_lstFolder");
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        EXPECT_EQ(list->topLevelItem(i)->checkState(0), Qt::Unchecked) << i;
    EXPECT_EQ(ReadFile(R"(C:\Docs\a.txt)"), "a");
    EXPECT_TRUE(Exists(R"(C:\Docs\a.txt.lxe)"));
    EXPECT_TRUE(Exists(R"(C:\Docs\b.txt.lxe)"));
}

// PageShown resets the hash choice to index 0, clears the password, and leaves the delete action
// off while nothing is selected.
TEST_F(LockPagesTest, PageProtocol)
{
    WriteFile(R"(C:\Docs\a.txt)", "a");
    WriteFile(R"(C:\Docs\b.txt.lxe)", "b");
    TfrmEncryption lock;
    ASSERT_TRUE(lock.AddFile(R"(C:\Docs\a.txt)"));
    Find<QComboBox>(&lock, "cbxHashbx")->setCurrentIndex(3);
    SetPasswords(&lock, "boxPass", "boxPassConfirm", "pw", "pw");
    lock.PageShown();
    EXPECT_EQ(Find<QComboBox>(&lock, "cbxHashbx")->currentIndex(), 0);
    EXPECT_TRUE(Find<QLineEdit>(&lock, "boxPass")->text().isEmpty());
    EXPECT_FALSE(lock.findChild<QAction*>(QStringLiteral("mnuDeleteSelected"))->isEnabled());
    // Leaving the lock page keeps its list. Leaving the unlock page, at the end of this test,
    // clears its list and password.
    lock.PageLeft();
    EXPECT_EQ(Captions(&lock, "lstFileFolder"), std::vector<std::string>{"a.txt"}) << "the lock page keeps its list";
    EXPECT_TRUE(lock.CanLeavePage());

    // While a run is in progress the page may not be left.
    SetPasswords(&lock, "boxPass", "boxPassConfirm", "pw", "pw");
    dialogs().QueueAnswer(platform::DialogResult::No);
    Click(&lock, "btnEncryptFileFolder");
    ASSERT_TRUE(lock.Busy());
    // CanLeavePage stays false for as long as a run is busy, and turns true again once Busy()
    // ends.
    EXPECT_FALSE(lock.CanLeavePage());
    // The wait box is shown as the run starts. Its text uses an en dash, unlike the hyphen in the
    // box caption.
    EXPECT_EQ(LastBox(), "Please wait while Lumexa – Lock Files and Folders locks the selected files and folders");
    ASSERT_TRUE(WaitFor([&] { return !lock.Busy(); }));
    EXPECT_TRUE(lock.CanLeavePage());

    TfrmDecryption unlock;
    ASSERT_TRUE(unlock.AddFile(R"(C:\Docs\b.txt.lxe)"));
    SetPasswords(&unlock, "ffd_boxPassphraseFolder", "ffd_boxPassphraseConfirm", "pw", "pw");
    unlock.Unlock();
    ASSERT_TRUE(unlock.Busy());
    EXPECT_FALSE(unlock.CanLeavePage());
    EXPECT_EQ(LastBox(), "Please wait while Lumexa – Unlock Files and Folders unlocks the selected files and folders");
    ASSERT_TRUE(WaitFor([&] { return !unlock.Busy(); }));
    // b.txt.lxe holds "b", not locked output, so the unlock run refuses it and the row stays.
    ASSERT_EQ(Captions(&unlock, "ffd_lstFolder"), std::vector<std::string>{"b.txt.lxe"}) << "refused: it stays";
    SetPasswords(&unlock, "ffd_boxPassphraseFolder", "ffd_boxPassphraseConfirm", "pw", "pw");
    unlock.PageLeft();
    EXPECT_TRUE(Captions(&unlock, "ffd_lstFolder").empty());
    EXPECT_TRUE(Find<QLineEdit>(&unlock, "ffd_boxPassphraseFolder")->text().isEmpty());
}

// Lock and Unlock are called with the button state bypassed. They still refuse with a Warning box
// when there are no rows.
TEST_F(LockPagesTest, StartingWithoutRowsOrPasswordIsRefused)
{
    TfrmEncryption lock;
    lock.Lock();
    EXPECT_EQ(LastBox(platform::MessageIcon::Warning),
              "Please add files and/or folders in the table above to start the locking process");
    TfrmDecryption unlock;
    unlock.Unlock();
    EXPECT_EQ(LastBox(platform::MessageIcon::Warning),
              "Please add files and/or folders in the table above to start the unlock process");
    WriteFile(R"(C:\Docs\b.txt.lxe)", "b");
    ASSERT_TRUE(unlock.AddFile(R"(C:\Docs\b.txt.lxe)"));
    // With a row but no password the unlock page refuses again, and no run starts, so Busy() stays
    // false.
    unlock.Unlock();
    EXPECT_EQ(LastBox(platform::MessageIcon::Warning), "Please enter password first");
    EXPECT_FALSE(unlock.Busy());
}

} // namespace
} // namespace lumexa::filesecurity::ui
