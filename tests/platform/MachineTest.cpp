/*
 * Exercises the emulated Windows machine kept in a host folder: making and reopening it, the
 * messages given for bad options, a damaged machine.ini or an unusable registry, each version's
 * folder layout, environment expansion, journalled ShellExecute, work done at reboot, INI writing,
 * named mutexes, scripted dialogs and state records. Most tests use the test::MachineTest fixture,
 * whose machine() is, as the Open test reads back, an XP machine for user "user" with a 64 MiB
 * drive C:, a second drive mapped at host "/" and a fixed clock. RecreateMachine swaps in a
 * machine made with other options. Tests that need a bare folder use plain TEST with a TempDir.
 */
#include "support/MachineTest.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/LastError.h"
#include "platform/NamedMutex.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "support/TempDir.h"

namespace lumexa::platform {
namespace {

// Gives the layout tests a suite name of their own; all setup comes from test::MachineTest.
class MachineLayoutTest : public test::MachineTest
{
};

TEST_F(MachineLayoutTest, CreateRefusesAFolderThatHoldsAMachine)
{
    // The fixture's root already holds a machine, so Create must refuse rather than overwrite it.
    const auto created = Machine::Create(machine().Root(), CreateOptions{});
    EXPECT_FALSE(created);
    EXPECT_NE(created.ErrorMessage().find("already exists"), std::string::npos) << created.ErrorMessage();
}

TEST(MachineCreateTest, ExplainsWhyNoMachineWasMade)
{
    test::TempDir dir;
    // A regular file, so a root below it ("file/m") cannot be made as a folder.
    test::WriteHostFile(dir / "file", "not a folder");
    struct Case
    {
        const char* name;
        std::string root;
        std::string user;
        std::string message;
    } cases[] = {
        {"user name with a slash", dir / "a", "ann/bob", "\"ann/bob\" cannot be a Windows user name"},
        {"empty user name", dir / "b", "", "\"\" cannot be a Windows user name"},
        {"folder below a file", dir / "file/m", "user", "cannot create " + (dir / "file/m") + ": "},
    };
    // Each case must fail, give a message that starts with the expected text, and leave no machine
    // behind.
    for (const Case& c : cases) {
        CreateOptions options;
        options.user = c.user;
        const auto created = Machine::Create(c.root, options);
        EXPECT_FALSE(created) << "case: " << c.name;
        // Only a prefix is compared, because the host's own error text follows "cannot create
        // <path>: " in the folder case.
        EXPECT_TRUE(created.ErrorMessage().starts_with(c.message))
            << "case: " << c.name << ": " << created.ErrorMessage();
        // A failed Create must not leave a partial machine that Exists would report.
        EXPECT_FALSE(Machine::Exists(c.root)) << "case: " << c.name;
    }
}

TEST_F(MachineLayoutTest, OpenReadsBackWhatCreateWrote)
{
    const auto opened = Machine::Open(machine().Root());
    ASSERT_TRUE(opened) << opened.ErrorMessage();
    const std::shared_ptr<Machine>& reopened = *opened;
    EXPECT_EQ(reopened->Config().version, WindowsVersion::WinXP);
    EXPECT_EQ(reopened->Config().user, "user");
    // Two drives: C: with a capacity of 64 << 20 = 67108864 bytes, then one mapped to the host's
    // "/".
    ASSERT_EQ(reopened->Config().drives.size(), 2u);
    EXPECT_EQ(reopened->Config().drives[0].letter, 'C');
    EXPECT_EQ(reopened->Config().drives[0].capacity, 64ull << 20);
    EXPECT_EQ(reopened->Config().drives[1].hostPath, "/");
    // The clock is fixed, so Now always equals the encoded 2009-10-30 17:05:09.
    EXPECT_EQ(reopened->Clock().Now(), *EncodeDateTime(2009, 10, 30, 17, 5, 9));
}

TEST(MachineOpenTest, ExplainsAMissingMachine)
{
    test::TempDir dir;
    const auto opened = Machine::Open(dir.Path());
    EXPECT_FALSE(opened);
    // The message names the folder twice: once as the place looked in, once inside the command
    // that would create a machine there.
    EXPECT_EQ(opened.ErrorMessage(),
              "no machine in " + dir.Path() + " (create one with: lumexa-cli --machine " + dir.Path() +
                  " machine create)");
}

// Each fault of machine.ini is refused with the file's path and what is wrong in it.
TEST(MachineOpenTest, NamesTheFileAndTheFaultOfADamagedMachineIni)
{
    // A valid drive C section, added to every case that tests another fault, so only the fault
    // under test is wrong; the case without it expects the missing drive C: message.
    const std::string driveC = "[drive.c]\r\npath=drive_c\r\n";
    const struct
    {
        std::string ini;
        std::string reason;
    } cases[] = {
        {"[machine]\r\nversion=95\r\n" + driveC, "unknown Windows version \"95\" (use 98, 2000, xp, 2003, vista or 7)"},
        {"[machine]\r\nversion=xp\r\n", "the machine has no drive C:"},
        {"[machine]\r\nshell32=six\r\n" + driveC, "shell32 version \"six\" is not MAJOR.MINOR"},
        {"[clock]\r\nfixed=yesterday\r\n" + driveC, "clock \"yesterday\" is not YYYY-MM-DD HH:MM:SS"},
        {"[clock]\r\noffset=5m\r\n" + driveC, "clock offset \"5m\" is not a number of seconds"},
        {driveC + "[drive.1]\r\npath=/\r\n", "drive section [drive.1] does not name a drive letter"},
        {driveC + "[drive.d]\r\npath=/\r\ntype=floppy\r\n", "drive D: unknown type"},
        {driveC + "[drive.d]\r\ntype=fixed\r\n", "drive D: has no path"},
        {"[drive.c]\r\npath=drive_c\r\ncapacity=-1\r\n", "drive C: a size is not a positive number"},
        {"[drive.c]\r\npath=drive_c\r\nbytes_per_sector=0\r\n", "drive C: a size is not a positive number"},
    };
    // A fresh folder per case, so no machine.ini or registry from an earlier case is read.
    for (const auto& c : cases) {
        test::TempDir dir;
        test::WriteHostFile(dir / "machine.ini", c.ini);
        const auto opened = Machine::Open(dir.Path());
        EXPECT_FALSE(opened) << "ini: " << c.ini;
        // The whole message is "<host path of machine.ini>: <reason>"; "/" binds tighter than "+",
        // so the path is built first.
        EXPECT_EQ(opened.ErrorMessage(), dir / "machine.ini" + ": " + c.reason) << "ini: " << c.ini;
    }
}

// A registry that cannot be opened fails the whole machine, with the database's path.
TEST(MachineOpenTest, NamesARegistryThatCannotBeOpened)
{
    test::TempDir dir;
    test::WriteHostFile(dir / "machine.ini", "[drive.c]\r\npath=drive_c\r\n");
    // A folder stands where the registry database file belongs, so opening it must fail and name
    // that path.
    std::filesystem::create_directories(dir / "registry.db");
    const auto opened = Machine::Open(dir.Path());
    EXPECT_FALSE(opened);
    EXPECT_NE(opened.ErrorMessage().find(dir / "registry.db"), std::string::npos) << opened.ErrorMessage();
}

TEST(MachineOpenTest, OpenOrCreateMakesAMachineOnlyWhereThereIsNone)
{
    test::TempDir dir;
    const auto created = Machine::OpenOrCreate(dir / "m");
    ASSERT_TRUE(created) << created.ErrorMessage();
    // A marker key written into the first machine; finding it after the second call proves that
    // call opened rather than re-created.
    ASSERT_TRUE((*created)->Registry().Create(HKEY_CURRENT_USER, "Software\\Marker"));
    const auto opened = Machine::OpenOrCreate(dir / "m");
    ASSERT_TRUE(opened) << opened.ErrorMessage();
    EXPECT_TRUE((*opened)->Registry().Open(HKEY_CURRENT_USER, "Software\\Marker")) << "the machine was made again";

    // Damages machine.ini with a version the parser refuses; OpenOrCreate must pass the parse
    // error on instead of building a new machine over it.
    test::WriteHostFile(dir / "m/machine.ini", "[machine]\r\nversion=95\r\n");
    const auto damaged = Machine::OpenOrCreate(dir / "m");
    EXPECT_FALSE(damaged) << "a damaged machine is reported, not replaced";
    EXPECT_NE(damaged.ErrorMessage().find("unknown Windows version"), std::string::npos) << damaged.ErrorMessage();
}

// Expected shell paths for one Windows version, all for the user "ann".
struct LayoutCase
{
    WindowsVersion version;
    const char* appData;
    // Win98's row has "" here; SpecialFolder then returns nothing, which the test maps to "".
    const char* localAppData; // "" = none
    // Temp paths end with a backslash, as TempPath returns them.
    const char* temp;
    const char* windows;
    const char* recent;
};

const LayoutCase kLayouts[] = {
    {WindowsVersion::Win98,
     "C:\\WINDOWS\\Application Data",
     "",
     "C:\\WINDOWS\\TEMP\\",
     "C:\\WINDOWS",
     "C:\\WINDOWS\\Recent"},
    {WindowsVersion::Win2000,
     "C:\\Documents and Settings\\ann\\Application Data",
     "C:\\Documents and Settings\\ann\\Local Settings\\Application Data",
     "C:\\Documents and Settings\\ann\\Local Settings\\Temp\\",
     "C:\\WINNT",
     "C:\\Documents and Settings\\ann\\Recent"},
    {WindowsVersion::WinXP,
     "C:\\Documents and Settings\\ann\\Application Data",
     "C:\\Documents and Settings\\ann\\Local Settings\\Application Data",
     "C:\\Documents and Settings\\ann\\Local Settings\\Temp\\",
     "C:\\WINDOWS",
     "C:\\Documents and Settings\\ann\\Recent"},
    {WindowsVersion::Win7,
     "C:\\Users\\ann\\AppData\\Roaming",
     "C:\\Users\\ann\\AppData\\Local",
     "C:\\Users\\ann\\AppData\\Local\\Temp\\",
     "C:\\Windows",
     "C:\\Users\\ann\\AppData\\Roaming\\Microsoft\\Windows\\Recent"},
};

TEST_F(MachineLayoutTest, EachVersionGetsItsFreshInstallLayout)
{
    for (const LayoutCase& c : kLayouts) {
        CreateOptions options;
        options.version = c.version;
        options.user = "ann";
        // Replaces the fixture's machine with a fresh one of this version, so each row checks a
        // newly made layout.
        RecreateMachine(options);
        Shell& shell = machine().Shell();
        const std::string name = WindowsVersionName(c.version);
        EXPECT_EQ(shell.SpecialFolder(Csidl::AppData), c.appData) << name;
        // value_or("") turns a missing folder into "", matching the Win98 row.
        EXPECT_EQ(shell.SpecialFolder(Csidl::LocalAppData).value_or(""), c.localAppData) << name;
        EXPECT_EQ(shell.TempPath(), c.temp) << name;
        EXPECT_EQ(shell.WindowsDirectory(), c.windows) << name;
        EXPECT_EQ(shell.SpecialFolder(Csidl::Recent), c.recent) << name;
        // The folders exist on drive C:, and Explorer's Shell Folders values agree with them.
        EXPECT_TRUE(machine().Files().DirectoryExists(c.appData)) << name;
        EXPECT_TRUE(machine().Files().DirectoryExists(c.temp)) << name;
        // The program's reports folder is expected on every version's fresh machine.
        EXPECT_TRUE(machine().Files().DirectoryExists("C:\\Program Files\\Lumexa\\Reports")) << name;
        const auto folders = machine().Registry().Open(
            HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");
        ASSERT_TRUE(folders) << name;
        std::string recent;
        EXPECT_EQ(folders->GetString("Recent", recent), RegRead::Ok) << name;
        EXPECT_EQ(recent, c.recent) << name;
        std::string cache;
        EXPECT_EQ(folders->GetString("Cache", cache), RegRead::Ok) << name;
        // Cache has no fixed row; the registry value need only agree with what SpecialFolder
        // gives.
        EXPECT_EQ(cache, *shell.SpecialFolder(Csidl::InternetCache)) << name;
    }
}

TEST_F(MachineLayoutTest, RunKeysArePresentButEmpty)
{
    // All six Run keys must exist, as on a fresh install, yet hold no values.
    for (const auto& [root, path] : std::vector<std::pair<HKEY, std::string>>{
             {HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Run"},
             {HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce"},
             {HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Run"},
             {HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce"},
             {HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\RunServices"},
             {HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\RunServicesOnce"}}) {
        const auto key = machine().Registry().Open(root, path);
        ASSERT_TRUE(key) << path;
        EXPECT_TRUE(key->ValueNames().empty()) << path;
    }
    // The program's own settings key must not exist on a fresh machine.
    EXPECT_FALSE(machine().Registry().KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvanta\\Lumexa\\Settings"));
}

TEST_F(MachineLayoutTest, ExpandsTheEnvironmentBlock)
{
    // The fixture's XP machine with user "user".
    Shell& shell = machine().Shell();
    struct Case
    {
        const char* text;
        const char* expected;
    };
    // Names match without regard to case; unknown names and a lone % stay as written. In
    // "%NOPE%APPDATA%" the unknown %NOPE% keeps its first % as text and scanning resumes at its
    // closing %, which pairs with the last one to expand APPDATA, giving "%NOPE" plus the
    // expansion.
    const Case cases[] = {
        {"%APPDATA%\\Mozilla", "C:\\Documents and Settings\\user\\Application Data\\Mozilla"},
        {"%homedrive%%HOMEPATH%", "C:\\Documents and Settings\\user"},
        {"%WINDIR%\\system32", "C:\\WINDOWS\\system32"},
        {"%UNKNOWN%\\x", "%UNKNOWN%\\x"},
        {"100%", "100%"},
        {"%NOPE%APPDATA%", "%NOPEC:\\Documents and Settings\\user\\Application Data"},
        {"%%", "%%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shell.ExpandEnvironmentStrings(c.text), c.expected) << "text: " << c.text;
    EXPECT_FALSE(shell.GetEnvironmentVariable("LOCALAPPDATA")) << "XP has no LOCALAPPDATA variable";
}

TEST_F(MachineLayoutTest, ShellExecuteIsJournalledWithWindowsResults)
{
    // a.txt has a file association; a.xyz has none.
    WriteFile("C:\\Docs\\a.txt", "x");
    WriteFile("C:\\Docs\\a.xyz", "x");
    Shell& shell = machine().Shell();
    // ShellExecute follows the Windows convention: above 32 is success, 31 means no association, 2
    // means file not found.
    EXPECT_GT(shell.ShellExecute("open", "C:\\Docs\\a.txt"), 32);
    EXPECT_EQ(shell.ShellExecute("open", "C:\\Docs\\a.xyz"), 31);
    EXPECT_EQ(shell.ShellExecute("open", "C:\\Docs\\missing.exe"), 2);
    EXPECT_GT(shell.ShellExecute("open", "http://127.0.0.1/faq"), 32);
    const auto journal = machine().JournalLines();
    ASSERT_GE(journal.size(), 4u);
    // Indexing from the end works only while each of the last three calls adds exactly one journal
    // line: .xyz, missing.exe, then the URL.
    EXPECT_EQ(journal[journal.size() - 3], "SHELLEXEC open \"C:\\Docs\\a.xyz\" -> 31");
}

TEST_F(MachineLayoutTest, RebootCarriesOutPendingOperations)
{
    WriteFile("C:\\doomed.dat", "x");
    WriteFile("C:\\old.dat", "y");
    auto& files = machine().Files();
    // nullopt as target queues a delete; a target queues a rename.
    ASSERT_TRUE(files.MoveFileDelayUntilReboot("C:\\doomed.dat", std::nullopt));
    ASSERT_TRUE(files.MoveFileDelayUntilReboot("C:\\old.dat", std::string_view("C:\\new.dat")));
    EXPECT_TRUE(Exists("C:\\doomed.dat")) << "nothing happens before the restart";

    // Reboot carries out the queue and returns one line per operation done, here two.
    const auto done = machine().Reboot();
    EXPECT_FALSE(Exists("C:\\doomed.dat"));
    EXPECT_FALSE(Exists("C:\\old.dat"));
    EXPECT_EQ(ReadFile("C:\\new.dat"), "y");
    EXPECT_EQ(done.size(), 2u);
    // The queue was emptied by Reboot, so applying it again does nothing.
    EXPECT_TRUE(files.ApplyPendingFileRenameOperations().empty()) << "the list is cleared";
}

TEST_F(MachineLayoutTest, RebootOfWindows98CarriesOutWininit)
{
    CreateOptions options;
    options.version = WindowsVersion::Win98;
    RecreateMachine(options);
    WriteFile("C:\\WINDOWS\\Cookies\\index.dat", "x");
    IniFile wininit(machine().Files(), "C:\\WINDOWS\\WININIT.INI");
    // In WININIT.INI's [rename] section a NUL key with a path as value asks for that path to be
    // deleted at restart.
    ASSERT_TRUE(wininit.WriteString("rename", "NUL", "C:\\WINDOWS\\Cookies\\index.dat"));

    const auto done = machine().Reboot();
    EXPECT_EQ(done, (std::vector<std::string>{"deleted C:\\WINDOWS\\Cookies\\index.dat"}));
    EXPECT_FALSE(Exists("C:\\WINDOWS\\Cookies\\index.dat"));
    // After processing, WININIT.INI is renamed to WININIT.BAK, so it is not carried out again at
    // the next reboot.
    EXPECT_FALSE(Exists("C:\\WINDOWS\\WININIT.INI"));
    EXPECT_TRUE(Exists("C:\\WINDOWS\\WININIT.BAK"));
}

TEST_F(MachineLayoutTest, RebootHonoursClearPageFileAtShutdown)
{
    auto key = machine().Registry().Create(HKEY_LOCAL_MACHINE,
                                           "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management");
    ASSERT_TRUE(key);
    // The key exists but has no ClearPageFileAtShutdown value, so Reboot has nothing to report.
    EXPECT_TRUE(machine().Reboot().empty());
    ASSERT_TRUE(key->SetDword("ClearPageFileAtShutdown", 1));
    EXPECT_EQ(machine().Reboot(), (std::vector<std::string>{"cleared the paging file"}));
}

TEST_F(MachineLayoutTest, IniFilesOfTheMachineAreWrittenAtomicallyWithCrLf)
{
    IniFile ini(machine().Files(), "C:\\Program Files\\Lumexa\\Reports\\EraseSummary.ini");
    // Absent file and key: ReadInteger returns the given default.
    EXPECT_EQ(ini.ReadInteger("TotalErased", "Browsers", 7), 7);
    ASSERT_TRUE(ini.WriteInteger("TotalErased", "Browsers", 1536));
    ASSERT_TRUE(ini.WriteBool("LastEraseJob", "Done", true));
    // Sections and keys appear in the order first written, with CRLF line ends and booleans as 1.
    EXPECT_EQ(ReadFile("C:\\Program Files\\Lumexa\\Reports\\EraseSummary.ini"),
              "[TotalErased]\r\nBrowsers=1536\r\n[LastEraseJob]\r\nDone=1\r\n");
    // Section and key lookups ignore case.
    EXPECT_EQ(ini.ReadInteger("totalerased", "BROWSERS", 0), 1536);
    EXPECT_TRUE(ini.ReadBool("LastEraseJob", "Done", false));
    ASSERT_TRUE(ini.WriteString("TotalErased", "Browsers", "not a number"));
    // A value that is not a number reads back as the default.
    EXPECT_EQ(ini.ReadInteger("TotalErased", "Browsers", -1), -1);
}

} // namespace
} // namespace lumexa::platform

namespace lumexa::platform {
namespace {

// Gives the mutex tests a suite name; all setup comes from test::MachineTest.
class NamedMutexTest : public test::MachineTest
{
};

TEST_F(NamedMutexTest, ASecondHolderOfTheNameSeesItAlreadyExists)
{
    // Starts true so the test sees Create set it to false.
    bool existed = true;
    auto first = NamedMutex::Create(machine(), "LumexaMUTEX", existed);
    ASSERT_TRUE(first);
    EXPECT_FALSE(existed);
    EXPECT_TRUE(first->Owned());

    // A second Create of the same name still returns an object, but reports that the name existed,
    // does not own it, and sets ERROR_ALREADY_EXISTS.
    auto second = NamedMutex::Create(machine(), "LumexaMUTEX", existed);
    ASSERT_TRUE(second);
    EXPECT_TRUE(existed);
    EXPECT_FALSE(second->Owned());
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);

    first.reset(); // the holder ends: the name is free again
    second.reset();
    // With both objects released, the name is new again.
    auto third = NamedMutex::Create(machine(), "LumexaMUTEX", existed);
    ASSERT_TRUE(third);
    EXPECT_FALSE(existed);
}

TEST_F(NamedMutexTest, NamesAreScopedToTheMachine)
{
    test::TempDir otherDir;
    // A second machine in another folder, independent of the fixture's.
    auto other = Machine::Create(otherDir / "m", CreateOptions{});
    ASSERT_TRUE(other) << other.ErrorMessage();
    bool existed = true;
    auto here = NamedMutex::Create(machine(), "LumexaMUTEX", existed);
    // existed is read after this call only: the same name on the other machine is new and owned
    // there.
    auto there = NamedMutex::Create(**other, "LumexaMUTEX", existed);
    ASSERT_TRUE(here && there);
    EXPECT_FALSE(existed);
    EXPECT_TRUE(there->Owned());
}

TEST(ScriptedDialogsTest, AnswersFromTheQueueThenWithTheDefaultButton)
{
    // Answers come from the queue first; once it is empty, MessageBox returns the default button,
    // Yes for YesNo and Ok for Ok. Every request is recorded in Shown.
    TScriptedDialogs dialogs;
    dialogs.QueueAnswer(DialogResult::No);
    const MessageBoxRequest question{"Erase now?", "Lumexa", MessageIcon::Question, MessageButtons::YesNo};
    EXPECT_EQ(dialogs.MessageBox(question), DialogResult::No);
    EXPECT_EQ(dialogs.MessageBox(question), DialogResult::Yes);
    EXPECT_EQ(dialogs.MessageBox({"Done", "Lumexa", MessageIcon::Information, MessageButtons::Ok}), DialogResult::Ok);
    ASSERT_EQ(dialogs.Shown().size(), 3u);
    EXPECT_EQ(dialogs.Shown()[2].text, "Done");

    // One QueuePaths call answers one OpenFiles call with the whole list.
    dialogs.QueuePaths({"C:\\a.txt", "C:\\b.txt"});
    EXPECT_EQ(dialogs.OpenFiles({}), (std::vector<std::string>{"C:\\a.txt", "C:\\b.txt"}));
    EXPECT_TRUE(dialogs.OpenFiles({}).empty()) << "cancelled when nothing is queued";
    // Nothing queued, so SelectFolder gives no folder.
    EXPECT_FALSE(dialogs.SelectFolder("Select Folder", "C:\\"));
}

} // namespace
} // namespace lumexa::platform

namespace lumexa::platform {
namespace {

// The program's own records in the state folder: written whole, read back, and named only by a
// plain file name, so no record can be written outside the folder.
TEST_F(MachineLayoutTest, StateRecordsAreWrittenWholeUnderPlainNamesOnly)
{
    Machine& m = machine();
    // A record never written reads as nullopt.
    EXPECT_EQ(m.ReadStateRecord("startup-run-boot"), std::nullopt);
    ASSERT_TRUE(m.WriteStateRecord("startup-run-boot", "first"));
    // A second write replaces the first; the read gives only "second".
    ASSERT_TRUE(m.WriteStateRecord("startup-run-boot", "second"));
    EXPECT_EQ(m.ReadStateRecord("startup-run-boot"), "second");
    // Refused names: empty, either path separator, "..", a leading dot and a space; a refused name
    // is neither written nor read.
    for (const char* name : {"", "../escape", "a/b", ".hidden", "a\\b", "name with space"}) {
        EXPECT_FALSE(m.WriteStateRecord(name, "x")) << name;
        EXPECT_EQ(m.ReadStateRecord(name), std::nullopt) << name;
    }
    // Also checks that "../escape" made no file in the machine's root folder.
    EXPECT_FALSE(std::filesystem::exists(m.Root() + "/escape"));
}

} // namespace
} // namespace lumexa::platform
