/*
 * Runs the mail subcommands of the command-line tool end to end. Each test seeds a simulated
 * machine, runs "mail select" or "mail show" through the fixture's Cli helper, then reads back
 * what the run stored in the mail settings. The helpers open the machine afresh on each call, as a
 * separate process would, so they see only what a finished run persisted.
 * cleaners::ReadMailSetting works on the current machine, so each settings read goes through
 * OnMachine, which installs a machine and then clears it. Refused selections are checked to leave
 * the stored values exactly as they were.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "CliFixture.h"
#include "cleaners/MailStores.h"
#include "platform/FileSystem.h"
#include "platform/Machine.h"
#include "platform/MapiStore.h"
#include "platform/Registry.h"
#include "platform/WindowsPath.h"
#include "support/MachineTest.h"
#include "support/TempDir.h"

namespace lumexa::app {
namespace {

using platform::HKEY_CURRENT_USER;
using platform::HKEY_LOCAL_MACHINE;
using platform::Machine;

class CliMailTest : public CliFixture
{
protected:
    // Leaves no machine installed as current for the next test, however this test ended.
    void TearDown() override { Machine::SetCurrent(nullptr); }

    // Opens the machine as a second process would and makes it current for `work`.
    template <class Work> void OnMachine(Work&& work)
    {
        // Each call opens its own machine object from Root(), so the state seen is whatever the
        // preceding CLI runs left behind.
        auto machine = test::OpenMachine(Root());
        // On failure ASSERT_TRUE returns from OnMachine before SetCurrent, so work never runs
        // without a machine.
        ASSERT_TRUE(machine);
        Machine::SetCurrent(machine);
        // A fatal assertion inside work returns only from the lambda, so the reset below still
        // runs.
        work(*machine);
        Machine::SetCurrent(nullptr);
    }

    void WriteFile(const std::string& path, const std::string& contents)
    {
        OnMachine([&](Machine& machine) {
            // The parent folder is created first, for example C:\OE for C:\OE\Inbox.dbx, so a
            // first file in a new folder can be written.
            ASSERT_TRUE(machine.Files().ForceDirectories(platform::ParentFolder(path)));
            ASSERT_TRUE(machine.Files().WriteWholeFileAtomic(path, contents));
        });
    }

    std::string ReadFile(const std::string& path)
    {
        std::string text;
        // An absent file reads as "<missing>", which no seeded content equals, so it fails a
        // comparison visibly instead of passing as an empty string.
        OnMachine([&](Machine& machine) { text = machine.Files().ReadWholeFile(path).value_or("<missing>"); });
        return text;
    }

    std::string Stored(std::string_view key, const std::string& value)
    {
        std::string text;
        // ReadMailSetting is given only the key and value name and reads through the current
        // machine, hence the unused machine parameter of the lambda.
        OnMachine([&](Machine&) { text = cleaners::ReadMailSetting(key, value); });
        return text;
    }

    void SetValue(platform::HKEY root, const std::string& key, const std::string& name, const std::string& value)
    {
        OnMachine([&](Machine& machine) {
            // Seeds one string value, such as the Store Root of winmail or the Path#1 of eudora,
            // which the tests use to give a client a store.
            const auto created = machine.Registry().Create(root, key);
            ASSERT_TRUE(created);
            ASSERT_TRUE(created->SetString(name, value));
        });
    }

    // A Thunderbird 115 profile of the host, under the test's folder: its Windows path.
    std::string HostThunderBird()
    {
        // The profile sits on the host side of the test folder and the CLI reaches it through the
        // path WindowsPathOf returns. Inbox holds 13 bytes and Archives.sbd/2023 holds 7, the
        // sizes "mail show" reports. Inbox.msf is an index, Trash is a mailbox no test selects
        // here, and Archives is an empty file whose .sbd folder holds the nested mailbox 2023.
        const std::string host = m_dir.Path() + "/home/.thunderbird/m4il0001.default-release";
        test::WriteHostFile(host + "/Mail/Local Folders/Inbox", "From a\nhello\n");
        test::WriteHostFile(host + "/Mail/Local Folders/Inbox.msf", "index");
        test::WriteHostFile(host + "/Mail/Local Folders/Trash", "From b\n");
        test::WriteHostFile(host + "/Mail/Local Folders/Archives", "");
        test::WriteHostFile(host + "/Mail/Local Folders/Archives.sbd/2023", "From c\n");
        // Kept in host form because the tests pass it to --profile and read mailboxes back with
        // test::ReadHostFile, while the returned Windows form is what the CLI stores.
        m_thunderBirdHost = host;
        return WindowsPathOf(host);
    }

    std::string m_thunderBirdHost;
};

TEST_F(CliMailTest, SelectThunderBirdStoresThePageFormAndShowListsWhatWouldGo)
{
    const std::string profile = HostThunderBird();
    // --profile is given the host path, yet the stored path checked below is its Windows form, the
    // value HostThunderBird returned.
    const CliRun selected = Cli({"mail",
                                 "select",
                                 "thunderbird",
                                 "--profile",
                                 m_thunderBirdHost,
                                 "--user",
                                 "default-release",
                                 "\\Local Folders\\Inbox",
                                 "\\Local Folders\\Archives.sbd\\2023"});
    ASSERT_EQ(selected.code, 0) << selected.err;
    EXPECT_EQ(selected.out, "Thunderbird: 2 mailboxes to empty\n");
    // Each selected mailbox is stored with ".sbd" appended, and the entries are joined by CRLF in
    // the order given on the command line.
    EXPECT_EQ(Stored(cleaners::ThunderBirdKey, "SafeList"),
              "\\Local Folders\\Inbox.sbd\r\n\\Local Folders\\Archives.sbd\\2023.sbd");
    EXPECT_EQ(Stored(cleaners::ThunderBirdKey, "path"), profile);
    EXPECT_EQ(Stored(cleaners::ThunderBirdKey, "username"), "default-release");

    // --json prints one object per mail client; five are expected, with thunderbird fourth.
    const CliRun shown = Cli({"mail", "show", "--json"});
    ASSERT_EQ(shown.code, 0) << shown.err;
    const auto doc = nlohmann::json::parse(shown.out);
    ASSERT_EQ(doc.size(), 5u);
    const auto& thunderBird = doc[3];
    EXPECT_EQ(thunderBird["client"], "thunderbird");
    EXPECT_EQ(thunderBird["item"], 118);
    EXPECT_EQ(thunderBird["installed"], true); // its profile is stored
    EXPECT_EQ(thunderBird["store"], profile);
    // Only the two selected mailboxes appear, sorted by full name so that Archives precedes Inbox,
    // each with its byte size: 13 for "From a\nhello\n" and 7 for "From c\n". Trash and the index
    // Inbox.msf are absent.
    const nlohmann::json expected =
        nlohmann::json::array({{{"name", profile + "\\Mail\\Local Folders\\Archives.sbd\\2023"}, {"size", 7}},
                               {{"name", profile + "\\Mail\\Local Folders\\Inbox"}, {"size", 13}}});
    EXPECT_EQ(thunderBird["erase"], expected);
    // An analysis: the mailboxes are still whole.
    EXPECT_EQ(test::ReadHostFile(m_thunderBirdHost + "/Mail/Local Folders/Inbox"), "From a\nhello\n");
}

TEST_F(CliMailTest, SelectOutlookExpressStoresTheStoreAndTheDatabases)
{
    // Folders.dbx is present in the store but is not selected, so it shows up in neither the
    // stored list nor the show output.
    WriteFile(R"(C:\OE\Inbox.dbx)", "inbox");
    WriteFile(R"(C:\OE\Folders.dbx)", "index");
    WriteFile(R"(C:\OE\Sent Items.dbx)", "sent");
    const CliRun run = Cli({"mail",
                            "select",
                            "outlook-express",
                            "--profile",
                            "C:\\OE\\",
                            "--user",
                            "Main Identity",
                            "INBOX.DBX",
                            "Sent Items.dbx"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(Stored(cleaners::OutlookExpressKey, "safelist"), "Inbox.dbx\r\nSent Items.dbx");
    EXPECT_EQ(Stored(cleaners::OutlookExpressKey, "path"), "C:\\OE");
    EXPECT_EQ(Stored(cleaners::OutlookExpressKey, "username"), "Main Identity");

    const CliRun shown = Cli({"mail", "show"});
    ASSERT_EQ(shown.code, 0) << shown.err;
    // The plain show prints a header line with name, installed state, enabled state and store
    // path, then one indented line per database with its size: 5 bytes for "inbox" and 4 for
    // "sent". find is used because the other clients' lines surround this block.
    EXPECT_NE(shown.out.find("Outlook Express (outlook-express)\tnot installed\tdisabled\tC:\\OE\n"
                             "  C:\\OE\\Inbox.dbx\t5 bytes\n"
                             "  C:\\OE\\Sent Items.dbx\t4 bytes\n"),
              std::string::npos)
        << shown.out;

    // --none empties the stored list but leaves the stored profile path as it was.
    ASSERT_EQ(Cli({"mail", "select", "outlook-express", "--none"}).code, 0);
    EXPECT_EQ(Stored(cleaners::OutlookExpressKey, "safelist"), "");
    EXPECT_EQ(Stored(cleaners::OutlookExpressKey, "path"), "C:\\OE");
}

TEST_F(CliMailTest, SelectOutlookStoresTheEntryIdsOfMailFolders)
{
    // Tab-separated seed lines give a kind and a path, then optional fields. The Deleted Items and
    // Contacts lines carry extra fields, and the item line puts one 120-byte message in the Inbox,
    // which list reports as "1 items\t120 bytes".
    test::WriteHostFile(m_dir.Path() + "/outlook.txt",
                        "folder\t\\Personal Folders\n"
                        "folder\t\\Personal Folders\\Inbox\n"
                        "folder\t\\Personal Folders\\Deleted Items\t0\tdeleted\n"
                        "folder\t\\Personal Folders\\Contacts\t2\n"
                        "folder\t\\Personal Folders\\Contacts\\Old\n"
                        "item\t\\Personal Folders\\Inbox\t120\tHello\n");
    // Before seeding there is no outlook store, so the selection fails with code 1.
    ASSERT_EQ(Cli({"mail", "select", "outlook", "\\Personal Folders\\Inbox"}).code, 1); // not installed yet
    const CliRun seeded = Cli({"mail", "outlook", "seed", m_dir.Path() + "/outlook.txt"});
    ASSERT_EQ(seeded.code, 0) << seeded.err;
    const CliRun listed = Cli({"mail", "outlook", "list"});
    EXPECT_NE(listed.out.find("\\Personal Folders\\Inbox\t0\t1 items\t120 bytes\n"), std::string::npos) << listed.out;

    // The lower-case path still resolves, because folder paths are matched without regard to case.
    const CliRun run = Cli({"mail", "select", "outlook", "\\personal folders\\inbox"});
    ASSERT_EQ(run.code, 0) << run.err;
    std::string inboxId;
    // The stored value is the folder's entry id rather than its path, so the expected id is
    // fetched from the seeded store itself.
    OnMachine([&](Machine& machine) {
        platform::MapiStore store(machine);
        inboxId = store.FolderAtPath("\\Personal Folders\\Inbox").value().entryId;
    });
    EXPECT_EQ(Stored(cleaners::MsOutlookKey, "SafeList"), inboxId);

    // Old sits below Contacts, whose seed line has 2 as its third field, and is refused as not a
    // mail folder. The failed run leaves the earlier SafeList untouched.
    const CliRun contacts = Cli({"mail", "select", "outlook", "\\Personal Folders\\Contacts\\Old"});
    EXPECT_EQ(contacts.code, 1);
    EXPECT_EQ(contacts.err, "lumexa-cli: the Outlook folder \\Personal Folders\\Contacts\\Old is not a mail folder\n");
    EXPECT_EQ(Stored(cleaners::MsOutlookKey, "SafeList"), inboxId);
}

TEST_F(CliMailTest, WindowsMailKeepingNoFolderIsConfirmedFirst)
{
    // Store Root under the current user's key gives winmail its store; without it a selection
    // fails, as the last case of BadSelectionsChangeNothing shows.
    SetValue(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows Mail", "Store Root", "C:\\WM");
    WriteFile(R"(C:\WM\Local Folders\Inbox\a.eml)", "a");
    WriteFile(R"(C:\WM\Local Folders\Sent Items\b.eml)", "b");
    // SENT ITEMS matches the folder on disk without regard to case and is stored as "\Local
    // Folders\Sent Items".
    ASSERT_EQ(Cli({"mail", "select", "winmail", "\\Local Folders\\SENT ITEMS"}).code, 0);
    EXPECT_EQ(Stored(cleaners::WinMailKey, "SafeList"), "\\Local Folders\\Sent Items");

    // An empty list keeps no folder, so the CLI asks for confirmation on standard input. Answering
    // "n" refuses with code 1 and leaves the list unchanged.
    const CliRun refused = Cli({"mail", "select", "winmail", "--none"}, "n\n");
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("no folder is kept, so the messages of every folder of C:\\WM will be erased"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(Stored(cleaners::WinMailKey, "SafeList"), "\\Local Folders\\Sent Items");

    // No input at all is treated as a refusal as well.
    const CliRun unanswered = Cli({"mail", "select", "winmail", "--none"});
    EXPECT_EQ(unanswered.code, 1);
    EXPECT_EQ(Stored(cleaners::WinMailKey, "SafeList"), "\\Local Folders\\Sent Items");

    // Only an explicit "y" applies the empty list, and --yes skips the question altogether,
    // leaving stderr empty.
    ASSERT_EQ(Cli({"mail", "select", "winmail", "--none"}, "y\n").code, 0);
    EXPECT_EQ(Stored(cleaners::WinMailKey, "SafeList"), "");
    ASSERT_EQ(Cli({"mail", "select", "winmail", "\\Local Folders\\Inbox"}).code, 0);
    const CliRun yes = Cli({"mail", "select", "winmail", "--none", "--yes"});
    EXPECT_EQ(yes.code, 0) << yes.err;
    EXPECT_EQ(yes.err, "");
    EXPECT_EQ(Stored(cleaners::WinMailKey, "SafeList"), "");
}

TEST_F(CliMailTest, BadSelectionsChangeNothing)
{
    // Each client gets a store first, so each refusal below comes from the bad entry itself.
    // Eudora and thunderbird also get a valid selection, and the end of the test checks that it
    // survives.
    HostThunderBird();
    WriteFile(R"(C:\OE\Inbox.dbx)", "inbox");
    WriteFile(R"(C:\OE\Folders.dbx)", "index");
    // Eudora is located through Path#1, which names its executable; its mailboxes are looked up in
    // that executable's folder, C:\Eudora, as the expected error text shows.
    SetValue(HKEY_CURRENT_USER, "Software\\Qualcomm\\Eudora\\LaunchManager", "Path#1", "C:\\Eudora\\Eudora.exe");
    WriteFile(R"(C:\Eudora\In.mbx)", "in");
    WriteFile(R"(C:\Eudora\Work.fol\Boss.mbx)", "boss");
    ASSERT_EQ(Cli({"mail", "select", "eudora", "\\In.mbx"}).code, 0);
    // The later thunderbird cases omit --profile and are refused for the mailbox rather than the
    // profile, so they resolve against the profile stored by this run.
    ASSERT_EQ(Cli({"mail", "select", "thunderbird", "--profile", m_thunderBirdHost, "\\Local Folders\\Trash"}).code, 0);

    struct Case
    {
        std::vector<std::string> args;
        int code;
        const char* error; // the start of stderr
    };
    // Code 2 marks usage errors: an unknown client, no entries, or entries given together with
    // --none. Code 1 marks entries that parse but do not resolve. These are a path climbing out
    // with .., a path missing its leading backslash, a folder instead of a mailbox, an index file,
    // a missing mailbox, a relative profile, the store's index folders.dbx, and stores that are
    // neither given nor known.
    const Case cases[] = {
        {{"mail", "select", "pine", "\\Inbox"}, 2, "lumexa-cli: CLIENT: "},
        {{"mail", "select", "eudora"}, 2, "lumexa-cli: give the entries to select, or --none"},
        {{"mail", "select", "eudora", "--none", "\\In.mbx"}, 2, "lumexa-cli: give the entries to select, or --none"},
        {{"mail", "select", "eudora", "\\Out.mbx"}, 1, "lumexa-cli: no Eudora mailbox \\Out.mbx in C:\\Eudora"},
        {{"mail", "select", "eudora", "\\..\\Eudora\\In.mbx"}, 1, "lumexa-cli: no Eudora mailbox"},
        {{"mail", "select", "eudora", "In.mbx"}, 1, "lumexa-cli: no Eudora mailbox"},
        {{"mail", "select", "eudora", "\\Work.fol"}, 1, "lumexa-cli: no Eudora mailbox"},
        {{"mail", "select", "thunderbird", "\\Local Folders\\Inbox.msf"}, 1, "lumexa-cli: no Thunderbird mailbox"},
        {{"mail", "select", "thunderbird", "\\Local Folders\\Junk"}, 1, "lumexa-cli: no Thunderbird mailbox"},
        {{"mail", "select", "thunderbird", "--profile", "relative\\profile", "\\Local Folders\\Inbox"},
         1,
         "lumexa-cli: no Thunderbird profile"},
        {{"mail", "select", "outlook-express", "--profile", "C:\\OE", "folders.dbx"},
         1,
         "lumexa-cli: folders.dbx is the index of the store and is never erased"},
        {{"mail", "select", "outlook-express", "Inbox.dbx"}, 1, "lumexa-cli: no Outlook Express store folder"},
        {{"mail", "select", "outlook-express", "--profile", "C:\\", "Inbox.dbx"},
         1,
         "lumexa-cli: no Outlook Express store folder"},
        {{"mail", "select", "winmail", "\\Inbox"}, 1, "lumexa-cli: no Windows Mail store is known"},
    };
    for (const Case& c : cases) {
        const CliRun run = Cli(c.args);
        std::string line;
        // The command line is rebuilt only to label a failure.
        for (const std::string& arg : c.args)
            line += arg + " ";
        EXPECT_EQ(run.code, c.code) << line;
        // rfind starting at position 0 can match only at the start, so this checks that stderr
        // begins with the expected text.
        EXPECT_EQ(run.err.rfind(c.error, 0), 0u) << line << "\n" << run.err;
    }
    // Every case failed, so the stored lists are still those of the two earlier successful runs.
    // Outlook-express, never selected successfully, has an empty list.
    EXPECT_EQ(Stored(cleaners::EudoraKey, "SafeList"), "\\In.mbx");
    EXPECT_EQ(Stored(cleaners::ThunderBirdKey, "SafeList"), "\\Local Folders\\Trash.sbd");
    EXPECT_EQ(Stored(cleaners::OutlookExpressKey, "safelist"), "");
}

} // namespace
} // namespace lumexa::app
