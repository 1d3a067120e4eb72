/*
 * Tests that drive TMailCleaner through test::RunCleaner on the simulated machine of
 * test::MachineTest, one mail client at a time. Each test seeds files, registry values and mail
 * settings, then runs the cleaner with a single item bit set and one method. It then compares the
 * sorted erased records and the state of the files or MAPI folders left behind. With
 * MethodAnalysis the cleaner only reports, and with MethodNone it empties or deletes.
 * ThunderBirdTest adds a profile layout, and OutlookTest adds a lazily built MapiStore with
 * helpers that turn folder paths into entry ids.
 */
#include "cleaners/MailCleaner.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cleaners/CleanerRun.h"
#include "cleaners/MailStores.h"
#include "core/SecureDeleteOptions.h"
#include "core/SettingsManager.h"
#include "platform/FileSystem.h"
#include "platform/Machine.h"
#include "platform/MapiStore.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "support/MachineTest.h"
#include "support/TempDir.h"

namespace lumexa::cleaners {
namespace {

using core::MethodAnalysis;
using core::MethodNone;
using platform::HKEY_CURRENT_USER;
using platform::HKEY_LOCAL_MACHINE;
using test::TCleanerRecord;
using test::TErased;

// These numbers are both the bit set in cleaner.Items and the item field of every TErased. They
// also appear in the "started N" events, and the same numbers serve as the settings keys that
// enable an item in the run-order test.
constexpr std::uint8_t OE = 115;
constexpr std::uint8_t Outlook = 116;
constexpr std::uint8_t Eudora = 117;
constexpr std::uint8_t ThunderBird = 118;
constexpr std::uint8_t WinMail = 119;

class MailCleanerTest : public test::MachineTest
{
protected:
    // ASSERT_TRUE inside a void helper returns only from the helper, so a failed write still lets
    // the calling test go on and fail later.
    void SetSetting(std::string_view key, const std::string& name, const std::string& value)
    {
        ASSERT_TRUE(WriteMailSettings(key, {{name, value}}));
    }

    // Calling this again on an existing key must succeed, because the relative-path test calls it
    // once per loop pass on the same key.
    void SetUserValue(const std::string& key, const std::string& name, const std::string& value)
    {
        const auto created = machine().Registry().Create(HKEY_CURRENT_USER, key);
        ASSERT_TRUE(created);
        ASSERT_TRUE(created->SetString(name, value));
    }

    // Only the one item bit is set, so no other client runs. Erased records are sorted so that
    // each expected vector below can be written in sorted order whatever order the walk used.
    TCleanerRecord Run(std::uint8_t item, std::uint8_t method)
    {
        TMailCleaner cleaner(0, true, 0);
        cleaner.Items.set(item);
        cleaner.Options.Method = method;
        TCleanerRecord record = test::RunCleaner(cleaner);
        std::sort(record.erased.begin(), record.erased.end());
        return record;
    }

    // A missing file yields ~0ull, so a file that was deleted never passes a check for 0 bytes.
    // This keeps a truncated file distinct from a removed one.
    std::uint64_t Size(const std::string& path) { return machine().Files().GetFileSize(path).value_or(~0ull); }

    // An Outlook Express store in C:\OE with four databases.
    void SeedOutlookExpress(const std::string& list)
    {
        // The byte counts of these contents ("inbox mail" is 10, "sent" is 4) are the sizes the
        // expected records carry.
        WriteFile(R"(C:\OE\Inbox.dbx)", "inbox mail");
        WriteFile(R"(C:\OE\Sent Items.dbx)", "sent");
        WriteFile(R"(C:\OE\Folders.dbx)", "folder index");
        WriteFile(R"(C:\OE\Outbox.dbx)", "outbox");
        SetSetting(OutlookExpressKey, "path", R"(C:\OE)");
        SetSetting(OutlookExpressKey, "safelist", list);
    }
};

// ---- Outlook Express

TEST_F(MailCleanerTest, OutlookExpressEmptiesTheListedDatabasesButNeverFoldersDbx)
{
    // The list is CRLF-separated and differs in case from the file names, so matching must ignore
    // case. The record still carries the on-disk spelling C:\OE\Inbox.dbx. Folders.dbx is listed
    // but must survive, while Outbox.dbx survives because it is not listed.
    SeedOutlookExpress("inbox.dbx\r\nFOLDERS.DBX\r\nSent Items.dbx");
    // Read-only and hidden attributes must not stop the file from being emptied to 0 bytes.
    ASSERT_TRUE(machine().Files().SetFileAttributes(
        R"(C:\OE\Sent Items.dbx)", platform::FILE_ATTRIBUTE_READONLY | platform::FILE_ATTRIBUTE_HIDDEN));

    const TCleanerRecord record = Run(OE, MethodNone);

    // The boolean is true for a successful erasure; the locked-mailbox test shows it false for a
    // failed one. The last field is the byte count, here 10 and 4.
    const std::vector<TErased> expected{{R"(C:\OE\Inbox.dbx)", OE, true, 10}, {R"(C:\OE\Sent Items.dbx)", OE, true, 4}};
    EXPECT_EQ(record.erased, expected);
    EXPECT_EQ(Size(R"(C:\OE\Inbox.dbx)"), 0u); // there again, empty
    EXPECT_EQ(Size(R"(C:\OE\Sent Items.dbx)"), 0u);
    EXPECT_EQ(ReadFile(R"(C:\OE\Folders.dbx)"), "folder index");
    EXPECT_EQ(ReadFile(R"(C:\OE\Outbox.dbx)"), "outbox");
}

TEST_F(MailCleanerTest, OutlookExpressAnalysisReportsAndChangesNothing)
{
    SeedOutlookExpress("Inbox.dbx");
    ASSERT_TRUE(machine().Files().SetFileAttributes(R"(C:\OE\Inbox.dbx)", platform::FILE_ATTRIBUTE_HIDDEN));

    // Analysis reports the same 10-byte record an erase would, yet both the content and the hidden
    // attribute stay exactly as seeded.
    const TCleanerRecord record = Run(OE, MethodAnalysis);

    EXPECT_EQ(record.erased, (std::vector<TErased>{{R"(C:\OE\Inbox.dbx)", OE, true, 10}}));
    EXPECT_EQ(ReadFile(R"(C:\OE\Inbox.dbx)"), "inbox mail");
    EXPECT_EQ(machine().Files().GetFileAttributes(R"(C:\OE\Inbox.dbx)"), platform::FILE_ATTRIBUTE_HIDDEN);
}

// Each store path below names no store: the item must not fall back to the current folder (the
// program folder) or a drive's root, where the seeded databases also lie.
TEST_F(MailCleanerTest, AnEmptyOrRelativeStorePathDoesNothing)
{
    // Each folder is joined by plain concatenation, so both the drive root and the program folder
    // must end in a backslash for the seeds to land inside them.
    const std::string program = machine().ProgramFolder();
    for (const std::string& folder : {std::string(R"(C:\)"), program}) {
        WriteFile(folder + "Inbox.dbx", "mail");
        WriteFile(folder + "Inbox", "mail");
        WriteFile(folder + "Inbox.mbx", "mail");
        WriteFile(folder + "Mail\\Local Folders\\Inbox", "mail");
        WriteFile(folder + "Sub\\a.eml", "mail");
    }
    SetSetting(OutlookExpressKey, "safelist", "Inbox.dbx");
    SetSetting(ThunderBirdKey, "safelist", "\\Local Folders\\Inbox.sbd");
    SetSetting(EudoraKey, "safelist", "\\Inbox.mbx");
    // The cases cover an empty path, a blank path, a relative name, a bare root, a bare drive, a
    // drive-relative path, a path climbing back up, and a lone UNC prefix. None of them may
    // resolve to a real store.
    for (const std::string path : {"", " ", "OE", "\\", "C:", "C:\\", "C:OE", "Mail\\..", "\\\\"}) {
        SetSetting(OutlookExpressKey, "path", path);
        SetSetting(ThunderBirdKey, "path", path);
        // Eudora's folder comes from the executable path, so an empty path is stored as a bare
        // "Eudora.exe" with no folder at all.
        SetUserValue(std::string(EudoraLaunchKey), "Path#1", path.empty() ? "Eudora.exe" : path + "\\Eudora.exe");
        SetUserValue(std::string(WindowsMailKey), "Store Root", path);
        // Outlook is left out because its store is MAPI folders, not files on disk.
        for (const std::uint8_t item : {OE, Eudora, ThunderBird, WinMail})
            EXPECT_EQ(Run(item, MethodNone).erased, std::vector<TErased>{})
                << "path \"" << path << "\", item " << int(item);
    }
    // Every seed must keep its content after all nine paths have been run through the four items.
    for (const std::string& folder : {std::string(R"(C:\)"), program}) {
        EXPECT_EQ(ReadFile(folder + "Inbox.dbx"), "mail");
        EXPECT_EQ(ReadFile(folder + "Mail\\Local Folders\\Inbox"), "mail");
        EXPECT_EQ(ReadFile(folder + "Inbox.mbx"), "mail");
        EXPECT_EQ(ReadFile(folder + "Sub\\a.eml"), "mail");
    }
}

// ---- Eudora

TEST_F(MailCleanerTest, EudoraEmptiesListedMailboxesAndDescendsFolders)
{
    // Eudora's mail folder is the folder of the executable named by Path#1, here C:\Eudora.
    SetUserValue(std::string(EudoraLaunchKey), "Path#1", R"(C:\Eudora\Eudora.exe)");
    WriteFile(R"(C:\Eudora\In.mbx)", "in box");
    WriteFile(R"(C:\Eudora\Out.mbx)", "out");
    WriteFile(R"(C:\Eudora\Work.fol\Boss.mbx)", "boss mail");
    WriteFile(R"(C:\Eudora\Work.fol\Other.mbx)", "other");
    // Entries start with a backslash and are relative to the mail folder, and "\IN.mbx" matches
    // In.mbx despite the case. Listing the Work.fol folder itself yields no record and empties
    // neither the folder nor its unlisted Other.mbx. The listed Boss.mbx inside it is emptied.
    SetSetting(EudoraKey, "SafeList", "\\IN.mbx\r\n\\Work.fol\\Boss.mbx\r\n\\Work.fol");

    const TCleanerRecord analysis = Run(Eudora, MethodAnalysis);
    const std::vector<TErased> expected{{R"(C:\Eudora\In.mbx)", Eudora, true, 6},
                                        {R"(C:\Eudora\Work.fol\Boss.mbx)", Eudora, true, 9}};
    EXPECT_EQ(analysis.erased, expected);
    EXPECT_EQ(ReadFile(R"(C:\Eudora\In.mbx)"), "in box");

    // The erase run must report exactly what the analysis reported, so analysed sizes equal the
    // bytes actually removed.
    EXPECT_EQ(Run(Eudora, MethodNone).erased, expected);
    EXPECT_EQ(Size(R"(C:\Eudora\In.mbx)"), 0u);
    EXPECT_EQ(Size(R"(C:\Eudora\Work.fol\Boss.mbx)"), 0u);
    EXPECT_EQ(ReadFile(R"(C:\Eudora\Out.mbx)"), "out");
    EXPECT_EQ(ReadFile(R"(C:\Eudora\Work.fol\Other.mbx)"), "other");
    EXPECT_TRUE(machine().Files().DirectoryExists(R"(C:\Eudora\Work.fol)"));
}

// A mailbox whose erasure fails keeps its mail: it is not truncated afterwards.
TEST_F(MailCleanerTest, AMailboxThatCannotBeErasedKeepsItsMail)
{
    SetUserValue(std::string(EudoraLaunchKey), "Path#1", R"(C:\Eudora\Eudora.exe)");
    WriteFile(R"(C:\Eudora\In.mbx)", "in box");
    WriteFile(R"(C:\Eudora\Out.mbx)", "out");
    SetSetting(EudoraKey, "SafeList", "\\In.mbx\r\n\\Out.mbx");
    // Held open by a reader that shares everything, so only the delete is refused.
    const auto held = machine().Files().CreateFile(R"(C:\Eudora\In.mbx)",
                                                   platform::GENERIC_READ,
                                                   platform::FILE_SHARE_READ | platform::FILE_SHARE_WRITE |
                                                       platform::FILE_SHARE_DELETE,
                                                   platform::Disposition::OpenExisting);
    ASSERT_TRUE(held);

    // In.mbx cannot be erased while the handle is open.
    const TCleanerRecord record = Run(Eudora, MethodNone);

    // The failed mailbox still reports its 6 bytes with the flag false, and the failure does not
    // stop Out.mbx from being emptied.
    const std::vector<TErased> expected{{R"(C:\Eudora\In.mbx)", Eudora, false, 6},
                                        {R"(C:\Eudora\Out.mbx)", Eudora, true, 3}};
    EXPECT_EQ(record.erased, expected);
    EXPECT_EQ(ReadFile(R"(C:\Eudora\In.mbx)"), "in box");
    EXPECT_EQ(Size(R"(C:\Eudora\Out.mbx)"), 0u);
}

// ---- Thunderbird

// A profile as Thunderbird 115 lays it out: "Mail\Local Folders" with mbox files without
// extension, their .msf indexes and .sbd folders of subfolders; IMAP accounts in "ImapMail".
class ThunderBirdTest : public MailCleanerTest
{
protected:
    // The content sizes matter: Inbox is 15 bytes and Archives.sbd\2023 is 13. Archives is an
    // empty mailbox that has a subfolder directory, and msgFilterRules.dat is not a mailbox.
    void LayOut(const std::string& profile)
    {
        const std::string local = profile + R"(\Mail\Local Folders)";
        WriteFile(local + R"(\Inbox)", "From a\r\nhello\r\n");
        WriteFile(local + R"(\Inbox.msf)", "// <!-- <mdb:mork:z v=\"1.4\"/> -->");
        WriteFile(local + R"(\Trash)", "From b\r\n");
        WriteFile(local + R"(\Trash.msf)", "index");
        WriteFile(local + R"(\Archives)", "");
        WriteFile(local + R"(\Archives.sbd\2023)", "From c\r\nold\r\n");
        WriteFile(local + R"(\Archives.sbd\2023.msf)", "index");
        WriteFile(local + R"(\msgFilterRules.dat)", "version=\"9\"");
        WriteFile(profile + R"(\Mail\pop.example.com\Inbox)", "From d\r\n");
        WriteFile(profile + R"(\ImapMail\imap.example.com\INBOX)", "From e\r\n");
        // The stored path is the profile folder, and mailboxes are looked up beneath its Mail
        // subfolder.
        SetSetting(ThunderBirdKey, "path", profile);
        // Stored as the settings page stores them: ".sbd" in place of the extension.
        SetSetting(ThunderBirdKey, "SafeList", "\\Local Folders\\Inbox.sbd\r\n\\Local Folders\\Archives.sbd\\2023.sbd");
    }

    // This runs analysis first, then the erase, on the same profile, so the second run sees the
    // original contents.
    void ExpectCleaned(const std::string& profile)
    {
        const std::string local = profile + R"(\Mail\Local Folders)";
        // The records are in sorted order, with Archives.sbd\2023 before Inbox.
        const std::vector<TErased> expected{{local + R"(\Archives.sbd\2023)", ThunderBird, true, 13},
                                            {local + R"(\Inbox)", ThunderBird, true, 15}};
        const TCleanerRecord analysis = Run(ThunderBird, MethodAnalysis);
        EXPECT_EQ(analysis.erased, expected);
        EXPECT_EQ(ReadFile(local + R"(\Inbox)"), "From a\r\nhello\r\n");

        EXPECT_EQ(Run(ThunderBird, MethodNone).erased, expected);
        EXPECT_EQ(Size(local + R"(\Inbox)"), 0u);
        EXPECT_EQ(Size(local + R"(\Archives.sbd\2023)"), 0u);
        // The index stays: Thunderbird rebuilds it for the emptied mailbox.
        EXPECT_EQ(ReadFile(local + R"(\Inbox.msf)"), "// <!-- <mdb:mork:z v=\"1.4\"/> -->");
        // Trash is unlisted, the pop account's Inbox lies outside Local Folders, and ImapMail is
        // outside Mail, so all three keep their mail.
        EXPECT_EQ(ReadFile(local + R"(\Trash)"), "From b\r\n");
        EXPECT_EQ(ReadFile(profile + R"(\Mail\pop.example.com\Inbox)"), "From d\r\n");
        EXPECT_EQ(ReadFile(profile + R"(\ImapMail\imap.example.com\INBOX)"), "From e\r\n");
    }
};

TEST_F(ThunderBirdTest, TheListedMailboxesOfAMachineProfileAreEmptied)
{
    const std::string profile = R"(C:\Documents and Settings\user\Application Data\Thunderbird\Profiles\x1.default)";
    LayOut(profile);
    ExpectCleaned(profile);
}

TEST_F(ThunderBirdTest, AHostProfileUnderZIsCleanedOnceSelected)
{
    // The profile lives in a host temporary folder and is reached through the Windows path
    // WindowsPathOf gives it.
    test::TempDir home;
    const std::string profile = test::WindowsPathOf(home / ".thunderbird/k2l8vs0q.default-release");
    // With this profiles.ini naming the profile as default, and the stored path set by LayOut,
    // Thunderbird must count as installed.
    test::WriteHostFile(home / ".thunderbird/profiles.ini",
                        "[Profile0]\nName=default-release\nIsRelative=1\nPath=k2l8vs0q.default-release\nDefault=1\n");
    LayOut(profile);
    ExpectCleaned(profile);
    EXPECT_TRUE(MailClientInstalled(TMailClient::ThunderBird));
}

TEST_F(ThunderBirdTest, NothingIsTouchedWithoutAStoredProfile)
{
    test::TempDir home;
    const std::string profile = test::WindowsPathOf(home / ".thunderbird/k2l8vs0q.default-release");
    LayOut(profile);
    // The empty path overwrites the one LayOut stored, and no profiles.ini exists. The client must
    // then count as not installed and nothing may be erased, even though the mailboxes are on
    // disk.
    SetSetting(ThunderBirdKey, "path", "");
    EXPECT_FALSE(MailClientInstalled(TMailClient::ThunderBird));
    EXPECT_EQ(Run(ThunderBird, MethodNone).erased, std::vector<TErased>{});
    EXPECT_EQ(ReadFile(profile + R"(\Mail\Local Folders\Inbox)"), "From a\r\nhello\r\n");
}

TEST_F(ThunderBirdTest, TheReaderReportsMailboxesAndSbdFoldersOnly)
{
    const std::string profile = R"(C:\TB)";
    LayOut(profile);
    // The reader is rooted at the Mail folder, so ImapMail is never walked.
    TThunderBirdInfo info(profile + "\\Mail");
    std::vector<std::string> reported;
    info.OnMailbox = [&](const std::string& path, const std::string& root) {
        EXPECT_EQ(root, profile + "\\Mail");
        // Only the part after the root is kept, which makes the expected list independent of the
        // profile path.
        reported.push_back(path.substr(root.size()));
    };
    info.Walk();
    // No sort is applied, so this checks the walk's own order: the Archives.sbd folder and its
    // content come before the Archives mailbox. The .msf indexes and msgFilterRules.dat are never
    // reported.
    const std::vector<std::string> expected{R"(\Local Folders\Archives.sbd)",
                                            R"(\Local Folders\Archives.sbd\2023)",
                                            R"(\Local Folders\Archives)",
                                            R"(\Local Folders\Inbox)",
                                            R"(\Local Folders\Trash)",
                                            R"(\pop.example.com\Inbox)"};
    EXPECT_EQ(reported, expected);
}

TEST(MailStoresText, StoredThunderBirdLinesAndListsRoundTrip)
{
    struct Case
    {
        const char* relative;
        const char* stored;
        const char* mailbox;
    };
    // A mailbox gets ".sbd" appended when stored, and reading a line back strips the final ".sbd".
    // The folder Archives.sbd is stored unchanged as "\Local Folders\Archives.sbd", which is the
    // same line the Archives mailbox would produce, so both read back as the Archives mailbox.
    const Case cases[] = {
        {R"(\Local Folders\Inbox)", R"(\Local Folders\Inbox.sbd)", R"(\Local Folders\Inbox)"},
        {R"(\Local Folders\Archives.sbd\2023)",
         R"(\Local Folders\Archives.sbd\2023.sbd)",
         R"(\Local Folders\Archives.sbd\2023)"},
        {R"(\Local Folders\Archives.sbd)", R"(\Local Folders\Archives.sbd)", R"(\Local Folders\Archives)"},
        {R"(\pop.example.com\Inbox)", R"(\pop.example.com\Inbox.sbd)", R"(\pop.example.com\Inbox)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ThunderBirdStoredLine(c.relative), c.stored) << c.relative;
        EXPECT_EQ(ThunderBirdMailboxOfLine(c.stored), c.mailbox) << c.stored;
    }
    // Splitting accepts both CRLF and bare LF and drops empty lines. Joining uses CRLF with no
    // trailing separator, and an empty string splits to no entries.
    EXPECT_EQ(SplitMailList("a\r\n\r\nb\nc\r\n"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(JoinMailList({"a", "b"}), "a\r\nb");
    EXPECT_EQ(SplitMailList(""), std::vector<std::string>{});
}

// ---- Windows Mail

TEST_F(MailCleanerTest, WindowsMailSweepsMessagesOfEveryFolderButTheKeptOnes)
{
    // The Store Root is stored unexpanded, and the test expands it the same way to build the
    // expected paths.
    SetUserValue(std::string(WindowsMailKey), "Store Root", R"(%USERPROFILE%\Local Settings\Microsoft\Windows Mail)");
    const std::string root =
        machine().Shell().ExpandEnvironmentStrings(R"(%USERPROFILE%\Local Settings\Microsoft\Windows Mail)");
    WriteFile(root + R"(\Local Folders\Inbox\a.eml)", "aaa");
    WriteFile(root + R"(\Local Folders\Inbox\b.eml)", "bb");
    WriteFile(root + R"(\Local Folders\Inbox\Inbox.log)", "log");
    WriteFile(root + R"(\Local Folders\Sent Items\c.eml)", "c");
    WriteFile(root + R"(\Local Folders\Sent Items\Old\d.eml)", "dddd");
    WriteFile(root + R"(\top.eml)", "top");
    // The case differs from the folder names, so matching ignores case. Keeping Sent Items
    // protects only its own c.eml, while its subfolder Old is still swept. Messages are deleted
    // outright, not emptied, and the non-message Inbox.log stays.
    SetSetting(WinMailKey, "SafeList", "\\local folders\\SENT ITEMS");

    // Sizes are the byte counts of "aaa", "bb" and "dddd".
    const std::vector<TErased> expected{{root + R"(\Local Folders\Inbox\a.eml)", WinMail, true, 3},
                                        {root + R"(\Local Folders\Inbox\b.eml)", WinMail, true, 2},
                                        {root + R"(\Local Folders\Sent Items\Old\d.eml)", WinMail, true, 4}};
    EXPECT_EQ(Run(WinMail, MethodAnalysis).erased, expected);
    EXPECT_TRUE(Exists(root + R"(\Local Folders\Inbox\a.eml)"));

    EXPECT_EQ(Run(WinMail, MethodNone).erased, expected);
    EXPECT_FALSE(Exists(root + R"(\Local Folders\Inbox\a.eml)"));
    EXPECT_FALSE(Exists(root + R"(\Local Folders\Sent Items\Old\d.eml)"));
    EXPECT_TRUE(Exists(root + R"(\Local Folders\Inbox\Inbox.log)"));
    EXPECT_TRUE(Exists(root + R"(\Local Folders\Sent Items\c.eml)"));
    EXPECT_TRUE(Exists(root + R"(\top.eml)")); // the root itself is no folder of messages
    // Sweeping removes messages but leaves folders in place, even those it emptied.
    EXPECT_TRUE(machine().Files().DirectoryExists(root + R"(\Local Folders\Sent Items\Old)"));
}

TEST_F(MailCleanerTest, WindowsMailWithNothingKeptSweepsEveryFolder)
{
    // No SafeList is written for this test, so every folder under the root is swept.
    SetUserValue(std::string(WindowsMailKey), "Store Root", R"(C:\WM)");
    WriteFile(R"(C:\WM\Inbox\a.eml)", "a");
    WriteFile(R"(C:\WM\Sent\b.eml)", "b");
    EXPECT_EQ(Run(WinMail, MethodNone).erased.size(), 2u);
    EXPECT_FALSE(Exists(R"(C:\WM\Inbox\a.eml)"));
    EXPECT_FALSE(Exists(R"(C:\WM\Sent\b.eml)"));
}

// ---- Outlook

class OutlookTest : public MailCleanerTest
{
protected:
    void Seed(const std::string& text)
    {
        // Install makes the store present to the cleaner, while the import alone only fills
        // folders; the no-Outlook test relies on that difference.
        ASSERT_TRUE(store().Install());
        const platform::Status status = platform::ImportMapiText(store(), text);
        ASSERT_TRUE(status) << status.ErrorMessage();
    }

    // The list holds folder entry ids rather than paths, joined with CRLF as the cleaner reads
    // them.
    void Select(const std::vector<std::string>& paths)
    {
        std::vector<std::string> ids;
        for (const std::string& path : paths)
            ids.push_back(Id(path));
        SetSetting(MsOutlookKey, "SafeList", JoinMailList(ids));
    }

    // A folder that does not exist fails the test but returns an empty id, so the helper itself
    // goes on.
    std::string Id(const std::string& path)
    {
        const auto folder = store().FolderAtPath(path);
        EXPECT_TRUE(folder) << path;
        return folder ? folder->entryId : std::string();
    }

    std::size_t Count(const std::string& path)
    {
        // A missing folder or a failed item query both count as zero items.
        return store().Items(Id(path)).value_or(std::vector<platform::MapiItem>{}).size();
    }

    // Made on first use: the machine exists only once SetUp has run.
    platform::MapiStore& store()
    {
        if (!m_store)
            m_store = std::make_unique<platform::MapiStore>(machine());
        return *m_store;
    }

private:
    std::unique_ptr<platform::MapiStore> m_store;
};

// Each line is tab-separated, and an item's third field is summed into the folder's size: the two
// Inbox items give 100 plus 250, which is 350.
constexpr const char* PersonalFolders = "folder\t\\Personal Folders\n"
                                        "folder\t\\Personal Folders\\Inbox\n"
                                        "folder\t\\Personal Folders\\Inbox\\Work\n"
                                        "folder\t\\Personal Folders\\Deleted Items\t0\tdeleted\n"
                                        "folder\t\\Personal Folders\\Sent Items\n"
                                        "folder\t\\Personal Folders\\Contacts\t2\n"
                                        "folder\t\\Personal Folders\\Contacts\\Mail\n"
                                        "item\t\\Personal Folders\\Inbox\t100\n"
                                        "item\t\\Personal Folders\\Inbox\t250\n"
                                        "item\t\\Personal Folders\\Inbox\\Work\t40\n"
                                        "item\t\\Personal Folders\\Sent Items\t7\n"
                                        "item\t\\Personal Folders\\Contacts\\Mail\t9\n";

TEST_F(OutlookTest, AnalysisSumsTheItemsOfEachListedMailFolderAndDeletesNothing)
{
    Seed(PersonalFolders);
    Select({"\\Personal Folders\\Inbox",
            "\\Personal Folders\\Inbox\\Work",
            "\\Personal Folders\\Deleted Items",
            "\\Personal Folders\\Contacts\\Mail"});

    const TCleanerRecord record = Run(Outlook, MethodAnalysis);

    // Deleted Items is empty (total 0: not reported); a folder below a contacts folder is never
    // reached.
    const std::vector<TErased> expected{{"Inbox", Outlook, true, 350}, {"Work", Outlook, true, 40}};
    EXPECT_EQ(record.erased, expected);
    EXPECT_EQ(Count("\\Personal Folders\\Inbox"), 2u);
    EXPECT_EQ(Count("\\Personal Folders\\Deleted Items"), 0u);
}

TEST_F(OutlookTest, ErasingEmptiesListedFoldersWithoutLeavingCopiesInDeletedItems)
{
    Seed(PersonalFolders);
    Select({"\\Personal Folders\\Inbox", "\\Personal Folders\\Contacts\\Mail"});

    const TCleanerRecord record = Run(Outlook, MethodNone);

    // The Inbox\Work subfolder is not listed and keeps its item, so listing a folder does not
    // include its subfolders. Contacts\Mail is listed but keeps its item too.
    EXPECT_EQ(record.erased, (std::vector<TErased>{{"Inbox", Outlook, true, 350}}));
    EXPECT_EQ(Count("\\Personal Folders\\Inbox"), 0u);
    // Deleted items must not reappear in Deleted Items.
    EXPECT_EQ(Count("\\Personal Folders\\Deleted Items"), 0u);
    EXPECT_EQ(Count("\\Personal Folders\\Inbox\\Work"), 1u);
    EXPECT_EQ(Count("\\Personal Folders\\Sent Items"), 1u);
    EXPECT_EQ(Count("\\Personal Folders\\Contacts\\Mail"), 1u);
}

TEST_F(OutlookTest, AFailingItemEndsItsFolderWithItsSubfoldersAndTheWalkGoesOn)
{
    // The middle Inbox item is the one whose delete fails.
    Seed("folder\t\\S\nfolder\t\\S\\Inbox\nfolder\t\\S\\Inbox\\Sub\nfolder\t\\S\\Sent\n"
         "item\t\\S\\Inbox\t5\nfailing\t\\S\\Inbox\t6\nitem\t\\S\\Inbox\t7\n"
         "item\t\\S\\Inbox\\Sub\t8\nitem\t\\S\\Sent\t9\n");
    Select({"\\S\\Inbox", "\\S\\Inbox\\Sub", "\\S\\Sent"});

    const TCleanerRecord record = Run(Outlook, MethodNone);

    // Inbox reports only the 5 bytes erased before the failure, with the flag false. The listed
    // Sub folder gets no record at all and keeps its item, yet the walk still empties Sent.
    const std::vector<TErased> expected{{"Inbox", Outlook, false, 5}, {"Sent", Outlook, true, 9}};
    EXPECT_EQ(record.erased, expected);
    EXPECT_EQ(Count("\\S\\Inbox"), 2u);
    EXPECT_EQ(Count("\\S\\Inbox\\Sub"), 1u);
    EXPECT_EQ(Count("\\S\\Sent"), 0u);
}

// A store whose Delete reports success and does nothing must not hold the run for ever.
TEST_F(OutlookTest, AnItemThatStaysAfterDeleteEndsTheFolder)
{
    // The "ignored" item's delete reports success but leaves the item in place. The cleaner must
    // notice this, end the folder with 5 bytes and the flag false, and move on to Sent.
    Seed("folder\t\\S\nfolder\t\\S\\Inbox\nfolder\t\\S\\Sent\n"
         "item\t\\S\\Inbox\t5\nignored\t\\S\\Inbox\t6\nitem\t\\S\\Inbox\t7\nitem\t\\S\\Sent\t9\n");
    Select({"\\S\\Inbox", "\\S\\Sent"});

    const TCleanerRecord record = Run(Outlook, MethodNone);

    const std::vector<TErased> expected{{"Inbox", Outlook, false, 5}, {"Sent", Outlook, true, 9}};
    EXPECT_EQ(record.erased, expected);
    EXPECT_EQ(Count("\\S\\Inbox"), 2u);
}

TEST_F(OutlookTest, WithoutOutlookTheItemEndsQuietly)
{
    // The folders exist but Install is never called, so the cleaner finds no Outlook.
    ASSERT_TRUE(platform::ImportMapiText(store(), PersonalFolders));
    Select({"\\Personal Folders\\Inbox"});
    const TCleanerRecord record = Run(Outlook, MethodNone);
    EXPECT_EQ(record.erased, std::vector<TErased>{});
    // Only the start and finish events of item 116 are recorded, with no record and no deletion.
    EXPECT_EQ(record.events, (std::vector<std::string>{"started 116", "finished 116"}));
    EXPECT_EQ(Count("\\Personal Folders\\Inbox"), 2u);
}

// ---- the run

TEST_F(MailCleanerTest, EnabledItemsRunInOrderWhenNoneArePreset)
{
    // The enable flags are written for 117 before 115, and no Items bit is preset. The run must
    // still pick up both enabled items and run them in ascending order, and analysis keeps it from
    // changing anything.
    ASSERT_TRUE(core::TSettingsManager::WriteBool(117, true));
    ASSERT_TRUE(core::TSettingsManager::WriteBool(115, true));
    TMailCleaner cleaner(0, true, 0);
    cleaner.Options.Method = MethodAnalysis;
    const TCleanerRecord record = test::RunCleaner(cleaner);
    EXPECT_EQ(record.events, (std::vector<std::string>{"started 115", "finished 115", "started 117", "finished 117"}));
}

TEST_F(MailCleanerTest, InstalledClientsComeFromTheMailClientsKey)
{
    // Subkey names may carry version suffixes and still count. The "Outlook Express" key must not
    // make Outlook itself count as installed.
    for (const char* name : {"Outlook Express", "Eudora 7", "Mozilla Thunderbird (115.3)"})
        ASSERT_TRUE(machine().Registry().Create(HKEY_LOCAL_MACHINE, std::string("SOFTWARE\\Clients\\Mail\\") + name));
    EXPECT_TRUE(MailClientInstalled(TMailClient::OutlookExpress));
    EXPECT_TRUE(MailClientInstalled(TMailClient::Eudora));
    EXPECT_TRUE(MailClientInstalled(TMailClient::ThunderBird));
    EXPECT_FALSE(MailClientInstalled(TMailClient::Outlook));
    EXPECT_FALSE(MailClientInstalled(TMailClient::WinMail));
}

} // namespace
} // namespace lumexa::cleaners
