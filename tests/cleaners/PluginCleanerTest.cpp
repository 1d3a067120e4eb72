/*
 * Tests the plug-in cleaner on a simulated machine. Each test writes plug-in files into the
 * plugins folder, runs the cleaner through test::RunCleaner, then checks the erase record, the
 * simulated files and registry, and the started/finished events the fixture collects. TearDown
 * clears global cleaner registrations so one test's setup cannot reach the next. The host subclass
 * rebuilds the machine around a real temporary home folder, to check host-folder variables,
 * dot-named entries and symbolic links. Later tests cover the guards against whole drives and
 * registry roots, analysis mode, early termination and the full run's erase list and reports.
 */
#include "cleaners/PluginCleaner.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CleanerRun.h"
#include "cleaners/Cleaners.h"
#include "cleaners/Pluggin.h"
#include "core/EraseSummary.h"
#include "core/GeneralCleanerThread.h"
#include "core/SecureDeleteOptions.h"
#include "core/SettingsManager.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/Machine.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "support/MachineTest.h"
#include "support/TempDir.h"

namespace lumexa::cleaners {
namespace {

using platform::HKEY_CLASSES_ROOT;
using platform::HKEY_CURRENT_USER;

// Ends in a backslash so a bare file name can be appended directly, as Save and the existence
// checks do.
constexpr const char* Plugins = R"(C:\Program Files\Lumexa\Plugins\)";
// Windows XP's application data folder of the test machine's user.
constexpr const char* AppData = R"(C:\Documents and Settings\user\Application Data)";

class PluginCleanerTest : public test::MachineTest
{
protected:
    // Empties each of the core::CleanerCount factory slots and the selected-plugins source before
    // the base teardown, so registrations made by a test (for instance through InstallCleaners) do
    // not survive into the next test.
    void TearDown() override
    {
        for (int number = 0; number < core::CleanerCount; ++number)
            core::SetCleanerFactory(number, nullptr);
        core::SetSelectedPluginsSource(nullptr);
        test::MachineTest::TearDown();
    }

    void Save(const TPluggin& plugin, const std::string& fileName)
    {
        // ASSERT_TRUE inside a void helper returns only from the helper; the calling test keeps
        // running, with the failure recorded.
        ASSERT_TRUE(plugin.SaveToFile(Plugins + fileName));
    }

    static TPluggin Selected(const std::string& name)
    {
        // Only the name and the Selected flag are set; each test adds its own entries before
        // saving.
        TPluggin plugin;
        plugin.Name = name;
        plugin.Selected = true;
        return plugin;
    }

    // The cleaner as the run makes it, with `method` (6 is the analysis), run to its end.
    test::TCleanerRecord Clean(std::uint8_t method = core::MethodNone)
    {
        // A fresh cleaner per call, so every Clean() reads the plug-in files as they are on disk
        // at that moment.
        TPluginCleaner cleaner(0, true, 0);
        cleaner.Options.Method = method;
        // Both callbacks append to m_plugins in call order, which lets tests check that a plug-in
        // ran and that its start came before its finish.
        cleaner.PluginStarted = [this](const std::string& name) { m_plugins.push_back("started " + name); };
        cleaner.PluginFinished = [this](const std::string& name) { m_plugins.push_back("finished " + name); };
        return test::RunCleaner(cleaner);
    }

    bool HasValue(platform::HKEY root, const std::string& key, const std::string& value)
    {
        // A key that cannot be opened counts as having no value, so a deleted key and a deleted
        // value both read as false.
        auto opened = machine().Registry().Open(root, key, false);
        return opened && opened->HasValue(value);
    }
    bool HasKey(platform::HKEY root, const std::string& key)
    {
        return machine().Registry().Open(root, key, false) != nullptr;
    }
    void SetValue(platform::HKEY root, const std::string& key, const std::string& value)
    {
        // Creates the key, and any missing parents through Create, then writes the text "x" under
        // `value`; a failure stops the helper.
        auto created = machine().Registry().Create(root, key);
        ASSERT_TRUE(created && created->SetString(value, "x"));
    }

    // Shared by both callbacks in Clean(); never cleared, so it accumulates across several Clean()
    // calls in one test.
    std::vector<std::string> m_plugins;
};

TEST_F(PluginCleanerTest, FileEntriesAreExpandedAtEraseTimeAndReportedUnderItem120)
{
    // Only the files written here exist; missing.dat is listed in the plug-in but never created,
    // so it must yield no record at all.
    WriteFile(std::string(AppData) + R"(\Player\recent.dat)", "12345");
    WriteFile(R"(C:\Literal\keep.dat)", "123");
    WriteFile(R"(C:\Literal\gone.dat)", "1234567");
    TPluggin plugin = Selected("Player");
    plugin.AddFile("recent.dat", R"(%APPDATA%\Player)");
    plugin.AddFile("gone.dat", R"(C:\Literal)");
    plugin.AddFile("missing.dat", R"(C:\Literal)");
    Save(plugin, "Player.lxp");

    const test::TCleanerRecord record = Clean();

    // Sizes are the byte counts of the written texts: "12345" gives 5, "1234567" gives 7. keep.dat
    // is in the same folder but is named by no entry, so it is not listed.
    const std::vector<test::TErased> expected = {{std::string(AppData) + R"(\Player\recent.dat)", 120, true, 5},
                                                 {R"(C:\Literal\gone.dat)", 120, true, 7}};
    EXPECT_EQ(record.erased, expected);
    EXPECT_FALSE(Exists(std::string(AppData) + R"(\Player\recent.dat)"));
    EXPECT_FALSE(Exists(R"(C:\Literal\gone.dat)"));
    EXPECT_TRUE(Exists(R"(C:\Literal\keep.dat)"));
    EXPECT_EQ(m_plugins, (std::vector<std::string>{"started Player", "finished Player"}));
    // The file keeps its variables: the cleaner never writes it.
    TPluggin read;
    // Reading the saved file back proves that expansion happens only in memory while erasing, not
    // in the stored entry.
    ASSERT_TRUE(read.LoadFromFile(std::string(Plugins) + "Player.lxp"));
    EXPECT_EQ(read.Files.at(0).Path, R"(%APPDATA%\Player)");
}

TEST_F(PluginCleanerTest, IniEntriesLoseTheirValueAndReportTheWholeFile)
{
    const std::string ini = std::string(AppData) + R"(\Player\player.ini)";
    // 36 bytes: "[Recent]\r\n" is 10 and each "FileN=x.mp3\r\n" line is 13; this is the size
    // expected in the record.
    const std::string text = "[Recent]\r\nFile1=a.mp3\r\nFile2=b.mp3\r\n";
    WriteFile(ini, text);
    TPluggin plugin = Selected("Player");
    // Section "recent" and key "FILE1" differ in case from the file's [Recent] and File1, yet the
    // value is removed, so INI lookup ignores case.
    plugin.AddIni(R"(%APPDATA%\Player\player.ini)", "recent", "FILE1");
    // An absent key in an existing file and, on the next line, a file that does not exist both add
    // nothing to the record.
    plugin.AddIni(R"(%APPDATA%\Player\player.ini)", "Recent", "Absent");
    plugin.AddIni(R"(C:\none.ini)", "Recent", "File1");
    Save(plugin, "Player.lxp");

    const test::TCleanerRecord record = Clean();

    // Only the value that existed is reported, with the size of the INI file before.
    EXPECT_EQ(record.erased, (std::vector<test::TErased>{{ini, 120, true, text.size()}}));
    // The file is reread through platform::IniFile, so the check is on parsed content: only File1
    // is gone and its neighbour File2 survives.
    platform::IniFile file(machine().Files(), ini);
    EXPECT_FALSE(file.ValueExists("Recent", "File1"));
    EXPECT_TRUE(file.ValueExists("Recent", "File2"));
}

TEST_F(PluginCleanerTest, FolderActionsAndTheMaskAnUnknownActionTakesAgain)
{
    for (const char* name : {R"(C:\Whole\a.txt)",
                             R"(C:\Whole\sub\b.log)",
                             R"(C:\Under\c.txt)",
                             R"(C:\Masked\d.log)",
                             R"(C:\Masked\e.txt)",
                             R"(C:\Masked\deep\f.log)",
                             R"(C:\Again\g.log)",
                             R"(C:\Again\h.txt)"})
        WriteFile(name, "x");
    TPluggin plugin = Selected("Folders");
    plugin.AddFolder(R"(C:\Whole)", "", DeleteEntireDirectory);
    // C:\Under is expected gone afterwards, so with this action the named folder goes along with
    // its files.
    plugin.AddFolder(R"(C:\Under)", "*.log", DeleteFilesSubDirUnder); // the mask is not used
    plugin.AddFolder(R"(C:\Masked)", "*.log", DeleteFilesMask);
    // Action 5 is not a named action; the sweep then reuses the previous entry's "*.log" and
    // ignores its own "*.txt", so g.log goes and h.txt stays.
    plugin.AddFolder(R"(C:\Again)", "*.txt", 5); // takes "*.log" again
    Save(plugin, "Folders.lxp");

    Clean();

    EXPECT_FALSE(Exists(R"(C:\Whole)"));
    EXPECT_FALSE(Exists(R"(C:\Under)"));
    EXPECT_FALSE(Exists(R"(C:\Masked\d.log)"));
    // deep\f.log lies one level down, yet the "*.log" mask still reaches it.
    EXPECT_FALSE(Exists(R"(C:\Masked\deep\f.log)")); // folder entries always sweep recursively
    EXPECT_TRUE(Exists(R"(C:\Masked\e.txt)"));
    EXPECT_FALSE(Exists(R"(C:\Again\g.log)"));
    EXPECT_TRUE(Exists(R"(C:\Again\h.txt)"));
}

// With no earlier entry to take a mask from, the unknown action 7 erases a.txt even though its own
// mask "*.log" would not match it.
TEST_F(PluginCleanerTest, AnUnknownActionOfTheFirstFolderSweepsEverything)
{
    WriteFile(R"(C:\First\a.txt)", "x");
    TPluggin plugin = Selected("First");
    plugin.AddFolder(R"(C:\First)", "*.log", 7);
    Save(plugin, "First.lxp");
    Clean();
    EXPECT_FALSE(Exists(R"(C:\First\a.txt)"));
}

TEST_F(PluginCleanerTest, RegistryActions)
{
    const std::string base = R"(Software\Player)";
    // One row per action, with the expected survival of the key, its Sub subkey and its two values
    // after a single run.
    struct Case
    {
        std::uint8_t action;
        const char* mask;
        bool keyStays;
        bool subkeyStays;
        bool valueFileStays;
        bool valueOtherStays;
    };
    // DeleteSpecialValues with "file*" removes "File1" but keeps "Other", so value masks match
    // without regard to case; action 9 is unknown and leaves everything in place.
    const Case cases[] = {
        {DeleteAll, "", false, false, false, false},
        {DeleteSubKeysAndValues, "", true, false, false, false},
        {DeleteOnlySubKeys, "", true, false, true, true},
        {DeleteOnlyValues, "", true, true, false, false},
        {DeleteSpecialValues, "file*", true, true, false, true},
        {9, "", true, true, true, true},
    };
    for (const Case& c : cases) {
        SetValue(HKEY_CURRENT_USER, base, "File1");
        SetValue(HKEY_CURRENT_USER, base, "Other");
        SetValue(HKEY_CURRENT_USER, base + R"(\Sub)", "x");
        TPluggin plugin = Selected("Registry");
        plugin.AddRegistry(R"(HKEY_CURRENT_USER\)" + base, c.mask, c.action);
        Save(plugin, "Registry.lxp");
        Clean();
        // std::uint8_t would stream as a character, so the action is widened to int for the
        // failure message.
        const int action = c.action;
        EXPECT_EQ(HasKey(HKEY_CURRENT_USER, base), c.keyStays) << "action " << action;
        EXPECT_EQ(HasKey(HKEY_CURRENT_USER, base + R"(\Sub)"), c.subkeyStays) << "action " << action;
        EXPECT_EQ(HasValue(HKEY_CURRENT_USER, base, "File1"), c.valueFileStays) << "action " << action;
        EXPECT_EQ(HasValue(HKEY_CURRENT_USER, base, "Other"), c.valueOtherStays) << "action " << action;
        machine().Registry().DeleteKey(HKEY_CURRENT_USER, base);
    }
}

TEST_F(PluginCleanerTest, RegistryRootsAndKeysWithoutOne)
{
    // Three keys: the HKLM one is deleted through a lower-case root name, the HKCR one through the
    // rootless "Classes" form, and the HKCU twin of the HKCR key must survive, proving the
    // rootless form maps to HKEY_CLASSES_ROOT only.
    SetValue(platform::HKEY_LOCAL_MACHINE, R"(Software\Player)", "v");
    SetValue(HKEY_CLASSES_ROOT, R"(Player.File)", "v");
    SetValue(HKEY_CURRENT_USER, R"(Player.File)", "v");
    TPluggin plugin = Selected("Roots");
    // Lower case still names the root: the beginning of the upper-cased key is compared.
    plugin.AddRegistry(R"(hkey_local_machine\Software\Player)", "", DeleteAll);
    // No root: HKEY_CLASSES_ROOT, with the text after the first "\" as the subkey.
    plugin.AddRegistry(R"(Classes\Player.File)", "", DeleteAll);
    // The key is never expanded.
    SetValue(HKEY_CURRENT_USER, R"(Software\%APPDATA%)", "v");
    plugin.AddRegistry(R"(HKEY_CURRENT_USER\Software\%APPDATA%)", "", DeleteAll);
    Save(plugin, "Roots.lxp");
    Clean();
    EXPECT_FALSE(HasKey(platform::HKEY_LOCAL_MACHINE, R"(Software\Player)"));
    EXPECT_FALSE(HasKey(HKEY_CLASSES_ROOT, "Player.File"));
    EXPECT_TRUE(HasKey(HKEY_CURRENT_USER, "Player.File"));
    // The key with the literal text %APPDATA% in its name is gone, which it could only be if the
    // text was left unexpanded.
    EXPECT_FALSE(HasKey(HKEY_CURRENT_USER, R"(Software\%APPDATA%)"));
}

TEST_F(PluginCleanerTest, AKeyThatNamesAWholeRootIsSkipped)
{
    // A value on the root itself and a subkey with a value are the two things a root-wide action
    // would destroy.
    SetValue(HKEY_CURRENT_USER, "", "RootValue");
    SetValue(HKEY_CURRENT_USER, R"(Software\Kept)", "v");
    TPluggin plugin = Selected("Roots");
    // Trailing separators, doubled separators with a space, and bare "Classes" all still name a
    // whole root, so every form is tried with each of the four key actions.
    for (const char* key : {"HKEY_CURRENT_USER", "HKEY_CURRENT_USER\\", "HKEY_CURRENT_USER\\\\ \\", "Classes"})
        for (const std::uint8_t action : {DeleteAll, DeleteSubKeysAndValues, DeleteOnlySubKeys, DeleteOnlyValues})
            plugin.AddRegistry(key, "", action);
    // Even a value mask matching everything is refused on a root.
    plugin.AddRegistry("HKEY_CURRENT_USER\\", "*", DeleteSpecialValues);
    Save(plugin, "Roots.lxp");
    Clean();
    EXPECT_TRUE(HasValue(HKEY_CURRENT_USER, "", "RootValue"));
    EXPECT_TRUE(HasValue(HKEY_CURRENT_USER, R"(Software\Kept)", "v"));
}

TEST_F(PluginCleanerTest, AFolderThatIsADriveRootIsSkipped)
{
    WriteFile(R"(C:\precious.txt)", "x");
    WriteFile(R"(C:\Data\precious.txt)", "x");
    TPluggin plugin = Selected("Roots");
    // Every name either resolves to the drive root, is empty or relative, climbs out through "..",
    // or uses an undefined variable; none may erase anything.
    for (const char* name : {"C:\\",
                             "C:",
                             "c:\\\\",
                             "%SystemDrive%\\",
                             "%SystemDrive%",
                             "",
                             "Data",
                             "\\Data",
                             "%LOCALAPPDATA%\\..\\..\\..",
                             "%UNDEFINED%\\Data"})
        plugin.AddFolder(name, "", DeleteEntireDirectory);
    Save(plugin, "Roots.lxp");
    const test::TCleanerRecord record = Clean();
    // Nothing erased and nothing even reported, in addition to the files surviving.
    EXPECT_TRUE(record.erased.empty());
    EXPECT_TRUE(Exists(R"(C:\precious.txt)"));
    EXPECT_TRUE(Exists(R"(C:\Data\precious.txt)"));
    // The plug-in file itself lives on C:, so a sweep of the drive root would have taken it as
    // well.
    EXPECT_TRUE(Exists(std::string(Plugins) + "Roots.lxp"));
}

TEST_F(PluginCleanerTest, AVariableTheMachineLacksLeavesTheEntryNotFound)
{
    // Windows XP has no %LOCALAPPDATA%: the text stays as written and names nothing.
    WriteFile(R"(C:\Program Files\Lumexa\%LOCALAPPDATA%\Player\recent.dat)", "x");
    // The unexpanded text, read as a relative path, lands under C:\Program Files\Lumexa; these
    // files sit there so that any use of that path would be seen.
    WriteFile(R"(C:\Program Files\Lumexa\%LOCALAPPDATA%\Player\cache\c.dat)", "x");
    TPluggin plugin = Selected("Player");
    plugin.AddFile("recent.dat", R"(%LOCALAPPDATA%\Player)");
    plugin.AddFolder(R"(%LOCALAPPDATA%\Player\cache)", "", DeleteEntireDirectory);
    plugin.AddIni(R"(%LOCALAPPDATA%\Player\player.ini)", "a", "b");
    Save(plugin, "Player.lxp");
    const test::TCleanerRecord record = Clean();
    EXPECT_TRUE(record.erased.empty());
    EXPECT_TRUE(Exists(R"(C:\Program Files\Lumexa\%LOCALAPPDATA%\Player\recent.dat)"));
    EXPECT_TRUE(Exists(R"(C:\Program Files\Lumexa\%LOCALAPPDATA%\Player\cache\c.dat)"));

    // On Windows 7 the same plug-in finds the file.
    platform::CreateOptions options;
    options.version = platform::WindowsVersion::Win7;
    // The machine is rebuilt as Windows 7, where LOCALAPPDATA is defined, and the plug-in is saved
    // again on the new machine before the second run.
    RecreateMachine(options);
    const std::string local = *machine().Shell().GetEnvironmentVariable("LOCALAPPDATA");
    WriteFile(local + R"(\Player\recent.dat)", "x");
    Save(plugin, "Player.lxp");
    // Only the file entry has something to find on the new machine; the folder and INI entries
    // name nothing there and add no record.
    EXPECT_EQ(Clean().erased, (std::vector<test::TErased>{{local + R"(\Player\recent.dat)", 120, true, 1}}));
}

TEST_F(PluginCleanerTest, UnselectedPluginsAreNotRun)
{
    WriteFile(R"(C:\Off\a.txt)", "x");
    WriteFile(R"(C:\On\a.txt)", "x");
    TPluggin off = Selected("Off");
    // Saved with Selected false; it must neither run nor raise started/finished events.
    off.Selected = false;
    off.AddFolder(R"(C:\Off)", "", DeleteEntireDirectory);
    Save(off, "Off.lxp");
    TPluggin on = Selected("On");
    on.AddFolder(R"(C:\On)", "", DeleteEntireDirectory);
    Save(on, "On.lxp");
    Clean();
    EXPECT_TRUE(Exists(R"(C:\Off\a.txt)"));
    EXPECT_FALSE(Exists(R"(C:\On\a.txt)"));
    EXPECT_EQ(m_plugins, (std::vector<std::string>{"started On", "finished On"}));
}

TEST_F(PluginCleanerTest, APluginThatFailsPartWayRunsWhatWasRead)
{
    WriteFile(R"(C:\Read\a.txt)", "x");
    WriteFile(R"(C:\After\a.txt)", "x");
    // Hand-written plug-in file: the second folder's action 256 is outside a byte's range, and the
    // test shows that the first folder, read before it, is still cleaned while C:\After is kept.
    WriteFile(std::string(Plugins) + "Half.lxp",
              "<GeneralInfo>\r\n<Name>\r\nHalf\r\n</Name>\r\n<Selected>\r\n1\r\n</Selected>\r\n</GeneralInfo>\r\n"
              "<Folder>\r\n<Name>\r\nC:\\Read\r\n</Name>\r\n<Action>\r\n0\r\n</Action>\r\n</Folder>\r\n"
              "<Folder>\r\n<Name>\r\nC:\\After\r\n</Name>\r\n<Action>\r\n256\r\n</Action>\r\n</Folder>\r\n");
    Clean();
    EXPECT_FALSE(Exists(R"(C:\Read\a.txt)"));
    EXPECT_TRUE(Exists(R"(C:\After\a.txt)"));
}

TEST_F(PluginCleanerTest, AnalysisReportsEverythingAndChangesNothing)
{
    WriteFile(R"(C:\Player\recent.dat)", "12");
    WriteFile(R"(C:\Player\Cache\c.bin)", "123");
    WriteFile(R"(C:\Player\p.ini)", "[s]\r\nk=v\r\n");
    SetValue(HKEY_CURRENT_USER, R"(Software\Player)", "v");
    TPluggin plugin = Selected("Player");
    plugin.AddFile("recent.dat", R"(C:\Player)");
    plugin.AddIni(R"(C:\Player\p.ini)", "s", "k");
    plugin.AddFolder(R"(C:\Player\Cache)", "", DeleteEntireDirectory);
    plugin.AddRegistry(R"(HKEY_CURRENT_USER\Software\Player)", "", DeleteAll);
    Save(plugin, "Player.lxp");

    // The whole run is made in analysis mode; the record is then sorted so the comparison does not
    // depend on the order the entries are visited.
    test::TCleanerRecord record = Clean(core::MethodAnalysis);

    std::sort(record.erased.begin(), record.erased.end());
    // The INI file is reported with its whole size, 10 bytes ("[s]\r\n" is 5, "k=v\r\n" is 5); the
    // registry entry adds no record.
    const std::vector<test::TErased> expected = {{R"(C:\Player\Cache\c.bin)", 120, true, 3},
                                                 {R"(C:\Player\p.ini)", 120, true, 10},
                                                 {R"(C:\Player\recent.dat)", 120, true, 2}};
    EXPECT_EQ(record.erased, expected);
    EXPECT_TRUE(Exists(R"(C:\Player\recent.dat)"));
    EXPECT_TRUE(Exists(R"(C:\Player\Cache\c.bin)"));
    EXPECT_EQ(ReadFile(R"(C:\Player\p.ini)"), "[s]\r\nk=v\r\n");
    EXPECT_TRUE(HasValue(HKEY_CURRENT_USER, R"(Software\Player)", "v"));
}

TEST_F(PluginCleanerTest, ACleanerStoppedBeforeItStartsDoesNothing)
{
    WriteFile(R"(C:\On\a.txt)", "x");
    TPluggin on = Selected("On");
    on.AddFolder(R"(C:\On)", "", DeleteEntireDirectory);
    Save(on, "On.lxp");
    TPluginCleaner cleaner(0, true, 0);
    // Terminate is called before the run starts; the run must then neither erase nor report
    // anything.
    cleaner.Terminate();
    const test::TCleanerRecord record = test::RunCleaner(cleaner);
    EXPECT_TRUE(record.erased.empty());
    EXPECT_TRUE(Exists(R"(C:\On\a.txt)"));
}

TEST_F(PluginCleanerTest, TheRunListsSelectedPluginsAndLogsTheirObjectsUnderTheirName)
{
    InstallCleaners();
    // Settings 92 and 115 turn on one item each, which the list places before and after the
    // plug-in row.
    ASSERT_TRUE(core::TSettingsManager::WriteBool(92, true));
    ASSERT_TRUE(core::TSettingsManager::WriteBool(115, true));
    WriteFile(R"(C:\Player\recent.dat)", "12345");
    TPluggin player = Selected("Media Player");
    player.AddFile("recent.dat", R"(C:\Player)");
    Save(player, "Player.lxp");
    TPluggin off = Selected("Off");
    off.Selected = false;
    Save(off, "Off.lxp");

    // The unselected "Off" plug-in must not get a row, which leaves exactly three captions.
    const std::vector<core::TEraseListRow> rows = core::BuildEraseList();
    std::vector<std::string> captions;
    for (const core::TEraseListRow& row : rows)
        captions.push_back(row.caption + " " + std::to_string(row.item));
    // Windows items, then the plug-ins, then the mail items.
    ASSERT_EQ(captions.size(), 3u);
    // Each caption is joined with the row's item number; the plug-in row is "Pluggin: " plus the
    // plug-in name, with item 120.
    EXPECT_EQ(captions[1], "Pluggin: Media Player 120");
    EXPECT_EQ(rows[0].item, 92);
    EXPECT_EQ(rows[2].item, 115);

    core::TGeneralCleannerThread run(true, false);
    // Every other cleaner is cleared from the set, so only the plug-in cleaner runs.
    run.CleanerSet.reset();
    run.CleanerSet.set(core::CleanerPlugin);
    std::vector<std::string> events;
    run.OnPluginStarted = [&](const std::string& name) { events.push_back("started " + name); };
    run.OnPluginFinished = [&](const std::string& name) { events.push_back("finished " + name); };
    // Resume starts the thread and WaitFor blocks until it finishes, so the reports below are
    // complete when read.
    run.Resume();
    run.WaitFor();

    EXPECT_EQ(events, (std::vector<std::string>{"started Media Player", "finished Media Player"}));
    // Fields are separated by '%': a leading number, the plug-in name, the path and the 5-byte
    // size; the window copy repeats the same line with the item number 120 in first place.
    EXPECT_EQ(ReadFile(run.ReportPath()), "2%Media Player%C:\\Player\\recent.dat%5\r\n");
    EXPECT_EQ(ReadFile(run.WindowCopyPath()), "120%Media Player%C:\\Player\\recent.dat%5\r\n");
    EXPECT_EQ(core::TEraseSummary().Total[core::GroupPlugins], 5);
}

// A machine whose machine.ini names a throwaway host home, holding `files` (paths relative to the
// home, each with its text); the home's host path.
class HostPluginCleanerTest : public PluginCleanerTest
{
protected:
    std::string MakeHostHome(const std::vector<std::pair<std::string, std::string>>& files, bool withHostDrive = true)
    {
        const std::string home = tempDir() / "host-home";
        std::filesystem::remove_all(home);
        std::filesystem::create_directories(home);
        for (const auto& [relative, text] : files) {
            std::filesystem::create_directories(std::filesystem::path(home + "/" + relative).parent_path());
            test::WriteHostFile(home + "/" + relative, text);
        }
        platform::CreateOptions options;
        options.hostHome = home;
        options.withHostDrive = withHostDrive;
        // The machine is rebuilt, so anything written on the previous machine, the plug-in files
        // included, has to be written again.
        RecreateMachine(options);
        // Canonical form resolves links in the temp path, so the returned path matches what
        // HostTree and test::WindowsPathOf see.
        return std::filesystem::canonical(home).string();
    }

    // Every file below `folder`, relative to it, with its text; links are listed, not followed.
    static std::vector<std::pair<std::string, std::string>> HostTree(const std::string& folder)
    {
        std::vector<std::pair<std::string, std::string>> tree;
        // recursive_directory_iterator does not descend through directory links by default, so a
        // link is listed once as "<link>" and its target is never walked.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (entry.is_symlink() || !entry.is_directory())
                tree.emplace_back(entry.path().lexically_relative(folder).string(),
                                  entry.is_symlink() ? std::string("<link>") : test::ReadHostFile(entry.path()));
        // Sorted so two listings compare equal regardless of iteration order.
        std::sort(tree.begin(), tree.end());
        return tree;
    }
};

TEST_F(HostPluginCleanerTest, EntriesNamingAHostFolderTheMachineLacksAreSkipped)
{
    TPluggin plugin = Selected("Host");
    plugin.AddFile("recently-used.xbel", "%LUMEXA_HOST_DATA%");
    plugin.AddIni(R"(%LUMEXA_HOST_CONFIG%\app\app.ini)", "Recent", "File1");
    // The three entries use the three host variables, which point at .local/share, .config and
    // .cache under the home.
    plugin.AddFolder(R"(%LUMEXA_HOST_CACHE%\thumbnails)", "", DeleteFilesSubDirUnder);
    const std::vector<std::pair<std::string, std::string>> full = {
        {".local/share/recently-used.xbel", "<xbel/>"},
        {".config/app/app.ini", "[Recent]\nFile1=a\n"},
        {".cache/thumbnails/normal/a.png", "png"},
    };
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        bool withHostDrive;
    };
    // One home lacks all three folders; the other has every file but the machine has no Z: drive.
    const Case cases[] = {
        {"a home without .cache, .config and .local/share", {{"Documents/keep.txt", "mine"}}, true},
        {"a machine without Z:", full, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string home = MakeHostHome(c.files, c.withHostDrive);
        // Saved after MakeHostHome, because rebuilding the machine drops the previous plug-in
        // file.
        Save(plugin, "Host.lxp");
        const auto before = HostTree(home);
        // Analysis and real erasure are both checked against the same untouched listing.
        for (const std::uint8_t method : {core::MethodAnalysis, core::MethodNone}) {
            const test::TCleanerRecord record = Clean(method);
            // Nothing reported, not even a failure, and nothing created or changed, in the home or
            // in the program folder the unexpanded text would lead to.
            EXPECT_TRUE(record.erased.empty()) << record.erased.size();
            EXPECT_EQ(HostTree(home), before);
            for (const char* variable : {"%LUMEXA_HOST_DATA%", "%LUMEXA_HOST_CONFIG%", "%LUMEXA_HOST_CACHE%"})
                EXPECT_FALSE(Exists(std::string(R"(C:\Program Files\Lumexa\)") + variable)) << variable;
        }
    }
}

TEST_F(HostPluginCleanerTest, AHostTreeLosesItsDotNamedFoldersTooAndNoLinkIsFollowed)
{
    // A folder outside the home that a link under the trash will point to; its file must survive
    // the erase run.
    const std::string outside = tempDir() / "outside";
    std::filesystem::create_directories(outside);
    test::WriteHostFile(outside + "/precious.txt", "precious");
    const std::string home = MakeHostHome({{".local/share/Trash/files/doc.txt", "12345"},
                                           {".local/share/Trash/files/.hidden", "123"},
                                           {".local/share/Trash/files/.hdir/f", "1"},
                                           {".local/share/Trash/files/.hdir/.deeper/g", "12"},
                                           {".local/share/Trash/info/doc.txt.trashinfo", "[Trash Info]"},
                                           {".local/share/Trash/info/.hidden.trashinfo", "[Trash Info]x"},
                                           {".local/share/Trash/info/.hdir.trashinfo", "[Trash Info]xy"}});
    std::filesystem::create_directory_symlink(outside, home + "/.local/share/Trash/files/.link");
    TPluggin plugin = Selected("Trash");
    // The files folder is swept with DeleteFilesSubDirUnder, the info folder with
    // DeleteEntireDirectory; both hold dot-named files and folders.
    plugin.AddFolder(R"(%LUMEXA_HOST_DATA%\Trash\files)", "", DeleteFilesSubDirUnder);
    plugin.AddFolder(R"(%LUMEXA_HOST_DATA%\Trash\info)", "", DeleteEntireDirectory);
    Save(plugin, "Trash.lxp");
    const std::string trash = test::WindowsPathOf(home + "/.local/share/Trash");
    const auto before = HostTree(home);

    test::TCleanerRecord record = Clean(core::MethodAnalysis);
    std::sort(record.erased.begin(), record.erased.end());
    // Every dot-named file is listed, down to .hdir\.deeper\g; sizes are text lengths, for example
    // "[Trash Info]xy" is 14. Nothing from behind .link appears.
    const std::vector<test::TErased> expected = {
        {trash + R"(\files\.hdir\.deeper\g)", 120, true, 2},
        {trash + R"(\files\.hdir\f)", 120, true, 1},
        {trash + R"(\files\.hidden)", 120, true, 3},
        {trash + R"(\files\doc.txt)", 120, true, 5},
        {trash + R"(\info\.hdir.trashinfo)", 120, true, 14},
        {trash + R"(\info\.hidden.trashinfo)", 120, true, 13},
        {trash + R"(\info\doc.txt.trashinfo)", 120, true, 12},
    };
    EXPECT_EQ(record.erased, expected);
    // Analysis left the host tree byte-for-byte as it was.
    EXPECT_EQ(HostTree(home), before);

    // The real run reports the same seven records as the analysis.
    record = Clean();
    std::sort(record.erased.begin(), record.erased.end());
    EXPECT_EQ(record.erased, expected);
    // The link is neither erased nor entered: it keeps its folder, and what it points to is whole.
    EXPECT_EQ(HostTree(home + "/.local/share/Trash"),
              (std::vector<std::pair<std::string, std::string>>{{"files/.link", "<link>"}}));
    EXPECT_EQ(test::ReadHostFile(outside + "/precious.txt"), "precious");

    // On the machine's own drive the sweep keeps passing over dot-named folders.
    WriteFile(R"(C:\Tree\a.txt)", "x");
    WriteFile(R"(C:\Tree\.dot\b.txt)", "x");
    TPluggin windows = Selected("Tree");
    windows.AddFolder(R"(C:\Tree)", "", DeleteFilesSubDirUnder);
    // Saved under the same file name, replacing the Trash plug-in, so this run cleans only
    // C:\Tree.
    Save(windows, "Trash.lxp");
    Clean();
    EXPECT_FALSE(Exists(R"(C:\Tree\a.txt)"));
    EXPECT_TRUE(Exists(R"(C:\Tree\.dot\b.txt)"));
}

} // namespace
} // namespace lumexa::cleaners
