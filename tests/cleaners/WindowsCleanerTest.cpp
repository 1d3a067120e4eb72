/*
 * Tests TWindowsCleaner on the emulated machine through RunCleaner, which returns the erased
 * entries and the item events ("started N", "erased N path", "finished N"). A test selects item
 * numbers in Items, sets Options.Method and KeptFiles, and then runs the cleaner. Fixture helpers
 * create registry traces, check whether they remain, and read the paging-file switch. Table-driven
 * registry tests check that each item removes exactly its traces and spares nearby keys and
 * values. Small subclasses override folder resolution to show that an unresolved or misplaced
 * folder makes a sweep do nothing, while the item events still come.
 */
#include "cleaners/WindowsCleaner.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cleaners/CleanerRun.h"
#include "core/SecureDeleteOptions.h"
#include "core/SettingsManager.h"
#include "platform/Clipboard.h"
#include "platform/FileSystem.h"
#include "platform/Machine.h"
#include "platform/RecycleBin.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "support/MachineTest.h"

namespace lumexa::cleaners {
namespace {

using platform::HKEY;
using platform::HKEY_CURRENT_USER;
using platform::HKEY_LOCAL_MACHINE;
using test::RunCleaner;
using test::TCleanerRecord;
using test::TErased;

// Paths relative to a root. The same path is used under HKCU and HKLM to catch a cleaner that uses
// the wrong root.
constexpr const char* Explorer = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer";
constexpr const char* SearchBar = "Software\\Microsoft\\Internet Explorer\\Explorer Bars\\"
                                  "{C4EE31F3-4768-11D2-BE5C-00A0C9A83DA1}";
constexpr const char* Telnet = "Software\\Microsoft\\Telnet";
constexpr const char* MemoryManagement = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management";

// Joins two registry or file path parts with a single backslash.
std::string Join(const std::string& a, const std::string& b)
{
    return a + "\\" + b;
}

// A registry trace: a key (value null) or one value of a key.
struct TRegistryTrace
{
    // The root the trace lives under, either HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE in these
    // tests.
    HKEY root;
    std::string key;
    // nullptr marks a whole key, and a name marks one value of that key.
    const char* value = nullptr;
};

// Used both for failure messages and as the identity of a trace when the tests compare traces.
std::string Describe(const TRegistryTrace& trace)
{
    return platform::Registry::RootName(trace.root) + "\\" + trace.key + (trace.value ? " : " : "") +
           (trace.value ? trace.value : "");
}

class WindowsCleanerTest : public test::MachineTest
{
protected:
    std::string Temp() { return machine().Shell().TempPath(); } // with trailing "\"
    std::string Windows() { return machine().Shell().WindowsDirectory(); }
    // Empty when the special folder cannot be resolved, which the sweep tests reject before using
    // it.
    std::string Folder(platform::Csidl csidl) { return machine().Shell().SpecialFolder(csidl).value_or(""); }

    // Runs the cleaner on `items` with a deletion method (0 plain delete, 6 analysis).
    TCleanerRecord Run(std::initializer_list<std::uint8_t> items,
                       std::uint8_t method = core::MethodNone,
                       std::vector<std::string> kept = {})
    {
        TWindowsCleaner cleaner(0, true, 0);
        // Items works as a bit set indexed by item number.
        for (const std::uint8_t item : items)
            cleaner.Items.set(item);
        // Defaults to MethodNone, so a plain Run erases.
        cleaner.Options.Method = method;
        cleaner.KeptFiles = std::move(kept);
        return RunCleaner(cleaner);
    }

    // Creates the trace: a key gets a value and a subkey (so that its whole subtree must go),
    // a value is written into its key.
    void Seed(const TRegistryTrace& trace)
    {
        // Create opens the key or makes it, together with any missing parents.
        auto key = machine().Registry().Create(trace.root, trace.key);
        // ASSERT inside a void helper only returns from Seed, so the calling test goes on running.
        ASSERT_TRUE(key) << Describe(trace);
        if (trace.value) {
            ASSERT_TRUE(key->SetString(trace.value, "secret")) << Describe(trace);
        } else {
            // The extra value and the Sub subkey mean the trace stays Present unless the whole
            // subtree is deleted, not just emptied.
            ASSERT_TRUE(key->SetString("MRUList", "ab")) << Describe(trace);
            auto sub = key->CreateSubKey("Sub");
            ASSERT_TRUE(sub && sub->SetString("a", "secret")) << Describe(trace);
        }
    }

    // A key trace counts as present if the key exists. A value trace counts as present only if its
    // key opens and still has that value, so deleting the key also removes the value.
    bool Present(const TRegistryTrace& trace)
    {
        if (!trace.value)
            return machine().Registry().KeyExists(trace.root, trace.key);
        const auto key = machine().Registry().Open(trace.root, trace.key);
        return key && key->HasValue(trace.value);
    }

    // nullopt means the key or the value is missing or could not be read as a DWORD, which the
    // paging-file cases tell apart from the value 0.
    std::optional<std::uint32_t> ClearPageFile()
    {
        const auto key = machine().Registry().Open(HKEY_LOCAL_MACHINE, MemoryManagement);
        std::uint32_t value = 0;
        if (!key || key->GetDword("ClearPageFileAtShutdown", value) != platform::RegRead::Ok)
            return std::nullopt;
        return value;
    }

    // Sweeps may report files in any order, so results are sorted before they are compared with a
    // sorted expectation.
    static std::vector<TErased> Sorted(std::vector<TErased> erased)
    {
        std::sort(erased.begin(), erased.end());
        return erased;
    }
};

// ---- registry items

struct TRegistryItemCase
{
    const char* name;
    std::uint8_t item;
    // Every key or value the item must delete. Anything else seeded must survive.
    std::vector<TRegistryTrace> erased;
};

// The keys and values of each registry item (the Windows traces cleaner's item table).
std::vector<TRegistryItemCase> RegistryItems()
{
    return {
        {"Recent documents list", 93, {{HKEY_CURRENT_USER, Join(Explorer, "RecentDocs")}}},
        {"Run history", 94, {{HKEY_CURRENT_USER, Join(Explorer, "RunMRU")}}},
        {"Search files history",
         95,
         {{HKEY_CURRENT_USER, Join(Explorer, "Doc Find \x53pec MRU")},
          {HKEY_CURRENT_USER, Join(SearchBar, "ContainingTextMRU")},
          {HKEY_CURRENT_USER, Join(SearchBar, "FilesNamedMRU")},
          {HKEY_CURRENT_USER, "Software\\Microsoft\\Search Assistant\\ACMru\\5603"},
          {HKEY_CURRENT_USER, "Software\\Microsoft\\Search Assistant\\ACMru\\5604"}}},
        {"Search computer history",
         96,
         {{HKEY_CURRENT_USER, Join(Explorer, "FindComputerMRU")},
          {HKEY_CURRENT_USER, Join(SearchBar, "ComputerNameMRU")},
          {HKEY_CURRENT_USER, "Software\\Microsoft\\Search Assistant\\ACMru\\5001"},
          {HKEY_CURRENT_USER, "Software\\Microsoft\\Search Assistant\\ACMru\\5647"}}},
        {"Last logon",
         98,
         {{HKEY_CURRENT_USER, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", "DefaultUserName"},
          {HKEY_CURRENT_USER, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", "AltDefaultUserName"},
          {HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Winlogon", "DefaultUserName"}}},
        {"RAS auto-dial", 99, {{HKEY_CURRENT_USER, "Software\\Microsoft\\RAS Autodial\\Addresses"}}},
        {"Open/save history", 103, {{HKEY_CURRENT_USER, Join(Explorer, "ComDlg32")}}},
        {"Registry streams",
         108,
         {{HKEY_CURRENT_USER, Join(Explorer, "StreamMRU")},
          {HKEY_CURRENT_USER, Join(Explorer, "Streams")},
          {HKEY_LOCAL_MACHINE, Join(Explorer, "Streams")}}},
    };
}

// Neighbours of the traces that no item touches.
std::vector<TRegistryTrace> Neighbours()
{
    // Each neighbour guards against a broader delete. The Explorer value Keep catches deleting
    // Explorer itself, ACMru\5602 sits beside 5603 and 5604, AltDefaultUserName under HKLM must
    // stay, and the HKLM copies of StreamMRU, RunMRU and ComDlg32 catch a wrong root.
    return {
        {HKEY_CURRENT_USER, Explorer, "Keep"},
        {HKEY_CURRENT_USER, Join(Explorer, "Shell Folders")},
        {HKEY_CURRENT_USER, "Software\\Microsoft\\Search Assistant\\ACMru\\5602"},
        {HKEY_CURRENT_USER, "Software\\Microsoft\\RAS Autodial\\Default"},
        {HKEY_CURRENT_USER, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", "Shell"},
        {HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Winlogon", "AltDefaultUserName"},
        {HKEY_LOCAL_MACHINE, Join(Explorer, "StreamMRU")},
        {HKEY_LOCAL_MACHINE, Join(Explorer, "RunMRU")},
        {HKEY_LOCAL_MACHINE, Join(Explorer, "ComDlg32")},
    };
}

std::vector<TRegistryTrace> AllRegistryTraces()
{
    // The neighbours plus every item's traces, so each case can see whether it deleted another
    // item's traces.
    std::vector<TRegistryTrace> all = Neighbours();
    for (const TRegistryItemCase& c : RegistryItems())
        all.insert(all.end(), c.erased.begin(), c.erased.end());
    return all;
}

TEST_F(WindowsCleanerTest, EachRegistryItemDeletesExactlyItsKeysAndValues)
{
    for (const TRegistryItemCase& c : RegistryItems()) {
        // Everything is re-seeded for each case, restoring what the previous case deleted.
        for (const TRegistryTrace& trace : AllRegistryTraces())
            Seed(trace);

        const TCleanerRecord record = Run({c.item});

        EXPECT_TRUE(record.erased.empty()) << "case: " << c.name << ": registry work is not reported";
        for (const TRegistryTrace& trace : AllRegistryTraces()) {
            // Matching by Describe text treats traces with the same root, key and value as the
            // same trace.
            const bool mine = std::any_of(c.erased.begin(), c.erased.end(), [&](const TRegistryTrace& t) {
                return Describe(t) == Describe(trace);
            });
            EXPECT_EQ(Present(trace), !mine) << "case: " << c.name << ": " << Describe(trace);
        }
    }
}

TEST_F(WindowsCleanerTest, AnalysisLeavesTheRegistryAndTheClipboardAloneAndReportsNeither)
{
    for (const TRegistryTrace& trace : AllRegistryTraces())
        Seed(trace);
    Seed({HKEY_CURRENT_USER, Telnet, "Machine1"});
    ASSERT_TRUE(machine().Clipboard().SetText("copied secret"));

    // Every registry item plus 101 (Telnet), 102 (clipboard) and 109 (paging file), all in
    // analysis.
    const TCleanerRecord record = Run({93, 94, 95, 96, 98, 99, 101, 102, 103, 108, 109}, core::MethodAnalysis);

    EXPECT_TRUE(record.erased.empty());
    for (const TRegistryTrace& trace : AllRegistryTraces())
        EXPECT_TRUE(Present(trace)) << Describe(trace);
    EXPECT_TRUE(Present({HKEY_CURRENT_USER, Telnet, "Machine1"}));
    EXPECT_EQ(machine().Clipboard().GetText(), "copied secret");
    // The emulated machine starts with the switch at 0, and analysis must not raise it.
    EXPECT_EQ(ClearPageFile(), 0u);
}

TEST_F(WindowsCleanerTest, TelnetHistoryDeletesExactly27ValuesAndKeepsANinthEntry)
{
    std::vector<std::string> seeded;
    // Machine, Service and TermType numbered 1 to 9 make 27 values. The three Last values and
    // Other make 4 more.
    for (int n = 1; n <= 9; ++n)
        for (const char* name : {"Machine", "Service", "TermType"})
            seeded.push_back(name + std::to_string(n));
    for (const char* name : {"LastMachine", "LastService", "LastTermType", "Other"})
        seeded.push_back(name);
    for (const std::string& name : seeded)
        Seed({HKEY_CURRENT_USER, Telnet, name.c_str()});

    Run({101});

    const auto key = machine().Registry().Open(HKEY_CURRENT_USER, Telnet);
    ASSERT_TRUE(key) << "the key itself stays";
    // Only entries 1 to 8 of each kind (24 values) and the three Last values go, which is 27 in
    // all. The ninth entries and Other stay, in creation order, and so does the key.
    EXPECT_EQ(key->ValueNames(), (std::vector<std::string>{"Machine9", "Service9", "TermType9", "Other"}));
    EXPECT_EQ(seeded.size() - key->ValueNames().size(), 27u);
}

// ---- the paging file

TEST_F(WindowsCleanerTest, PagingFileSwitchIsWrittenOnlyOnNtAndNotInAnalysis)
{
    struct Case
    {
        const char* name;
        platform::WindowsVersion version;
        std::uint8_t method;
        bool keyRemovedFirst;
        std::optional<std::uint32_t> expected;
    };
    // XP and Windows 7 get the value 1 even when the key had to be recreated. Analysis leaves 0.
    // Windows 98 ends with no value at all.
    const Case cases[] = {
        {"XP", platform::WindowsVersion::WinXP, core::MethodNone, false, 1u},
        {"XP without the key: it is created", platform::WindowsVersion::WinXP, core::MethodNone, true, 1u},
        {"XP analysis", platform::WindowsVersion::WinXP, core::MethodAnalysis, false, 0u},
        {"Windows 7", platform::WindowsVersion::Win7, core::MethodNone, false, 1u},
        {"Windows 98 has no such switch", platform::WindowsVersion::Win98, core::MethodNone, false, std::nullopt},
    };
    for (const Case& c : cases) {
        platform::CreateOptions options;
        options.version = c.version;
        // Each case starts from a fresh machine of its version, so the value one case wrote cannot
        // leak into the next.
        RecreateMachine(options);
        if (c.keyRemovedFirst) {
            ASSERT_TRUE(machine().Registry().DeleteKey(HKEY_LOCAL_MACHINE, MemoryManagement));
        }

        const TCleanerRecord record = Run({109}, c.method);

        EXPECT_EQ(ClearPageFile(), c.expected) << "case: " << c.name;
        EXPECT_TRUE(record.erased.empty()) << "case: " << c.name;
        // The item still raises exactly its two events, whether or not it writes anything.
        EXPECT_EQ(record.events, (std::vector<std::string>{"started 109", "finished 109"})) << "case: " << c.name;
    }
}

TEST_F(WindowsCleanerTest, PagingFileSwitchIsAReplacedDword)
{
    auto key = machine().Registry().Create(HKEY_LOCAL_MACHINE, MemoryManagement);
    // A string value of the same name must be replaced, not left in place or skipped.
    ASSERT_TRUE(key && key->SetString("ClearPageFileAtShutdown", "no"));

    Run({109});

    const auto value = key->QueryValue("ClearPageFileAtShutdown");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->type, platform::RegType::Dword);
    // A REG_DWORD holding 1, stored as four little-endian bytes.
    EXPECT_EQ(value->data, (std::vector<std::uint8_t>{1, 0, 0, 0}));
    // The emulated reboot acts on the switch the cleaner wrote.
    EXPECT_EQ(machine().Reboot(), (std::vector<std::string>{"cleared the paging file"}));
}

// ---- clipboard

TEST_F(WindowsCleanerTest, ClipboardIsEmptiedAndKeptInAnalysis)
{
    struct Case
    {
        const char* name;
        std::uint8_t method;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"erase", core::MethodNone, std::nullopt},
        {"analysis", core::MethodAnalysis, "copied secret"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(machine().Clipboard().SetText("copied secret"));

        const TCleanerRecord record = Run({102}, c.method);

        EXPECT_EQ(machine().Clipboard().GetText(), c.expected) << "case: " << c.name;
        EXPECT_TRUE(record.erased.empty()) << "case: " << c.name;
    }
    // Already empty: nothing to do, nothing fails.
    EXPECT_EQ(Run({102}).events, (std::vector<std::string>{"started 102", "finished 102"}));
}

// ---- files

TEST_F(WindowsCleanerTest, CheckDiskAndRegistryFilesAreErasedOnlyDirectlyInTheWindowsFolder)
{
    struct Case
    {
        const char* name;
        std::uint8_t item;
        const char* erased;
    };
    const Case cases[] = {
        {"check-disk fragments", 104, "FILE0000.CHK"},
        {"registry export files", 107, "settings.reg"},
    };
    // A .CHK and a .reg directly in the Windows folder, files that only partly resemble them, and
    // matching names in subfolders, which must all stay.
    const std::vector<std::string> all = {
        "FILE0000.CHK", "settings.reg", "win.ini", "chk.txt", "system32\\FILE0001.CHK", "Help\\old.reg"};
    for (const Case& c : cases) {
        // Each case rewrites every file, restoring the one the previous case erased.
        for (const std::string& file : all)
            WriteFile(Join(Windows(), file), "contents of " + file);

        const TCleanerRecord record = Run({c.item});

        const std::string erased = Join(Windows(), c.erased);
        // Each file holds "contents of " (12 characters) plus its name, so FILE0000.CHK reports 12
        // + 12 = 24 bytes.
        EXPECT_EQ(record.erased, (std::vector<TErased>{{erased, c.item, true, 12 + std::string(c.erased).size()}}))
            << "case: " << c.name;
        for (const std::string& file : all)
            EXPECT_EQ(Exists(Join(Windows(), file)), file != c.erased) << "case: " << c.name << ": " << file;
        // Only files go. The Windows folder itself is never removed.
        EXPECT_TRUE(machine().Files().DirectoryExists(Windows())) << "case: " << c.name;
    }
}

TEST_F(WindowsCleanerTest, RegistryBackupErasesBothRepairFilesThatExist)
{
    WriteFile(Windows() + "\\repair\\ntuser.dat", std::string(100, 'n'));
    WriteFile(Windows() + "\\repair\\user.dat", std::string(200, 'u'));
    // Other files in the repair folder are not touched.
    WriteFile(Windows() + "\\repair\\system", "kept");

    const TCleanerRecord record = Run({106});

    EXPECT_EQ(record.erased,
              (std::vector<TErased>{{Windows() + "\\repair\\ntuser.dat", 106, true, 100},
                                    {Windows() + "\\repair\\user.dat", 106, true, 200}}));
    EXPECT_FALSE(Exists(Windows() + "\\repair\\ntuser.dat"));
    EXPECT_FALSE(Exists(Windows() + "\\repair\\user.dat"));
    EXPECT_EQ(ReadFile(Windows() + "\\repair\\system"), "kept");

    // Only one of them there: the other is skipped without a report.
    WriteFile(Windows() + "\\repair\\user.dat", "u");
    // ntuser.dat is gone from the first run, and the one-byte user.dat is the only entry.
    EXPECT_EQ(Run({106}).erased, (std::vector<TErased>{{Windows() + "\\repair\\user.dat", 106, true, 1}}));
}

TEST_F(WindowsCleanerTest, RecentNetworkAndApplicationLogFoldersAreSweptAndRemovedWhenEmptied)
{
    struct Case
    {
        const char* name;
        std::uint8_t item;
        std::function<std::string()> folder;
    };
    // Item 93 also has a registry part, but none of its traces are seeded here.
    const Case cases[] = {
        {"Recent", 93, [this] { return Folder(platform::Csidl::Recent); }},
        {"NetHood", 100, [this] { return Folder(platform::Csidl::NetHood); }},
        {"APPLOG", 105, [this] { return Windows() + "\\APPLOG"; }},
    };
    for (const Case& c : cases) {
        const std::string folder = c.folder();
        ASSERT_FALSE(folder.empty()) << "case: " << c.name;
        WriteFile(folder + "\\report.doc.lnk", std::string(10, 'r'));
        WriteFile(folder + "\\Old\\budget.xls.lnk", std::string(20, 'b'));
        // A hidden file must be erased too.
        ASSERT_TRUE(machine().Files().SetFileAttributes(folder + "\\report.doc.lnk", platform::FILE_ATTRIBUTE_HIDDEN));

        const TCleanerRecord record = Run({c.item});

        EXPECT_EQ(Sorted(record.erased),
                  (std::vector<TErased>{{folder + "\\Old\\budget.xls.lnk", c.item, true, 20},
                                        {folder + "\\report.doc.lnk", c.item, true, 10}}))
            << "case: " << c.name;
        // Once emptied, the swept folder and its subfolder are removed as well.
        EXPECT_FALSE(Exists(folder)) << "case: " << c.name;
    }
}

TEST_F(WindowsCleanerTest, RecycleBinIsReportedWithItsSizeAndEmptiedUnlessAnalysing)
{
    struct Case
    {
        const char* name;
        std::uint8_t method;
        std::uint64_t countAfter;
    };
    // Analysis runs first and leaves both items in the bin, so the erase case still finds them.
    // Reversing the order would break the second case.
    const Case cases[] = {
        {"analysis", core::MethodAnalysis, 2},
        {"erase", core::MethodNone, 0},
    };
    WriteFile("C:\\old.txt", std::string(300, 'o'));
    WriteFile("C:\\Docs\\letter.doc", std::string(700, 'l'));
    ASSERT_TRUE(machine().RecycleBin().Recycle("C:\\old.txt"));
    ASSERT_TRUE(machine().RecycleBin().Recycle("C:\\Docs\\letter.doc"));
    for (const Case& c : cases) {
        const TCleanerRecord record = Run({97}, c.method);

        // The bin is one entry whose size is the sum of the items it holds: 300 + 700 = 1000.
        EXPECT_EQ(record.erased, (std::vector<TErased>{{"Recycle Bin", 97, true, 1000}})) << "case: " << c.name;
        const auto info = machine().RecycleBin().Query({});
        ASSERT_TRUE(info) << "case: " << c.name;
        EXPECT_EQ(info->count, c.countAfter) << "case: " << c.name;
    }
}

// ---- the temporary folder

TEST_F(WindowsCleanerTest, TempSweepKeepsTheRunsWindowCopyAndTheTemporaryFolder)
{
    const std::string windowCopy = Temp() + "2009_10_30_17_05_09.rep";
    // Content the sweep must not alter, because the file is passed in KeptFiles.
    WriteFile(windowCopy, "92%C:\\earlier.tmp%5\r\n");
    WriteFile(Temp() + "~DF1234.tmp", std::string(50, 't'));
    WriteFile(Temp() + "Setup\\data.cab", std::string(70, 'c'));

    // The kept path is spared by the sweep even though it lies in the temporary folder.
    const TCleanerRecord record = Run({92}, core::MethodNone, {windowCopy});

    EXPECT_EQ(
        Sorted(record.erased),
        (std::vector<TErased>{{Temp() + "Setup\\data.cab", 92, true, 70}, {Temp() + "~DF1234.tmp", 92, true, 50}}));
    EXPECT_EQ(ReadFile(windowCopy), "92%C:\\earlier.tmp%5\r\n");
    // A subfolder emptied by the sweep is removed, while the temporary folder itself stays.
    EXPECT_FALSE(Exists(Temp() + "Setup")) << "an emptied subfolder goes";
    EXPECT_TRUE(machine().Files().DirectoryExists(Temp()));

    // With nothing kept the folder is emptied, and still stays.
    const TCleanerRecord second = Run({92});
    // 21 is the length of the window copy's content written above, including its CRLF.
    EXPECT_EQ(second.erased, (std::vector<TErased>{{windowCopy, 92, true, 21}}));
    EXPECT_TRUE(machine().Files().DirectoryExists(Temp()));
}

TEST_F(WindowsCleanerTest, TempAnalysisReportsTheFilesWithTheirSizesAndChangesNothing)
{
    WriteFile(Temp() + "a.tmp", std::string(1536, 'a'));
    WriteFile(Temp() + "Sub\\b.log", std::string(3, 'b'));
    // Analysis must also leave attributes unchanged, so the read-only bit is checked afterwards.
    ASSERT_TRUE(machine().Files().SetFileAttributes(Temp() + "a.tmp", platform::FILE_ATTRIBUTE_READONLY));

    const TCleanerRecord record = Run({92}, core::MethodAnalysis);

    // Analysis reports each file and its size, including files in subfolders, without deleting
    // anything.
    EXPECT_EQ(Sorted(record.erased),
              (std::vector<TErased>{{Temp() + "Sub\\b.log", 92, true, 3}, {Temp() + "a.tmp", 92, true, 1536}}));
    EXPECT_EQ(ReadFile(Temp() + "a.tmp"), std::string(1536, 'a'));
    EXPECT_EQ(ReadFile(Temp() + "Sub\\b.log"), "bbb");
    EXPECT_EQ(machine().Files().GetFileAttributes(Temp() + "a.tmp") & platform::FILE_ATTRIBUTE_READONLY,
              platform::FILE_ATTRIBUTE_READONLY);
}

// ---- folders that cannot be resolved

// A machine on which SHGetFolderPathA, GetTempPathA and GetWindowsDirectoryA fail.
class TUnresolvedWindowsCleaner : public TWindowsCleaner
{
public:
    using TWindowsCleaner::TWindowsCleaner;

protected:
    // Every special folder fails to resolve, and the temporary and Windows folders come back
    // empty.
    std::optional<std::string> SpecialFolder(platform::Csidl) const override { return std::nullopt; }
    std::string TempFolder() const override { return {}; }
    std::string WindowsFolder() const override { return {}; }
};

TEST_F(WindowsCleanerTest, UnresolvedFoldersSkipTheirWorkButStillRaiseTheItemEvents)
{
    // What a path built on an empty folder would reach: the current folder (the program
    // folder) and the root of the current drive.
    const std::vector<std::string> bystanders = {
        machine().ProgramFolder() + "Lumexa.ini",
        machine().ProgramFolder() + "CHECK.CHK",
        "C:\\repair\\ntuser.dat",
        "C:\\repair\\user.dat",
        "C:\\APPLOG\\app.log",
        "C:\\export.reg",
        Folder(platform::Csidl::Recent) + "\\report.doc.lnk",
        Temp() + "a.tmp",
    };
    for (const std::string& file : bystanders)
        WriteFile(file, "keep");
    Seed({HKEY_CURRENT_USER, Join(Explorer, "RecentDocs")});

    TUnresolvedWindowsCleaner cleaner(0, true, 0);
    // Every item that depends on one of the overridden folders: temp, Recent, NetHood, check-disk
    // files, APPLOG, repair and .reg files.
    for (const std::uint8_t item : {92, 93, 100, 104, 105, 106, 107})
        cleaner.Items.set(item);
    cleaner.Options.Method = core::MethodNone;
    const TCleanerRecord record = RunCleaner(cleaner);

    EXPECT_TRUE(record.erased.empty());
    // Each item still raises its start and finish in ascending order, with no erased events in
    // between.
    EXPECT_EQ(record.events,
              (std::vector<std::string>{"started 92",
                                        "finished 92",
                                        "started 93",
                                        "finished 93",
                                        "started 100",
                                        "finished 100",
                                        "started 104",
                                        "finished 104",
                                        "started 105",
                                        "finished 105",
                                        "started 106",
                                        "finished 106",
                                        "started 107",
                                        "finished 107"}));
    // Nothing that a path built on an empty folder could reach was touched.
    for (const std::string& file : bystanders)
        EXPECT_EQ(ReadFile(file), "keep") << file;
    EXPECT_FALSE(Present({HKEY_CURRENT_USER, Join(Explorer, "RecentDocs")})) << "the registry part of 93 still runs";
}

// Recent and NetHood set to what no sweep may take: a drive root or a relative folder.
class TMisplacedFoldersCleaner : public TWindowsCleaner
{
public:
    // The given folder is what every special folder query returns.
    TMisplacedFoldersCleaner(std::string folder)
        : TWindowsCleaner(0, true, 0)
        , m_folder(std::move(folder))
    {}

protected:
    std::optional<std::string> SpecialFolder(platform::Csidl) const override { return m_folder; }

private:
    std::string m_folder;
};

TEST_F(WindowsCleanerTest, RecentAndNetHoodRefuseADriveRootOrARelativeFolder)
{
    const std::vector<std::string> bystanders = {
        "C:\\boot.ini",
        "C:\\Documents\\letter.doc",
        machine().ProgramFolder() + "Lumexa.ini",
        machine().ProgramFolder() + "Recent\\x.lnk",
    };
    for (const std::string& file : bystanders)
        WriteFile(file, "keep");
    // A drive root with and without its backslash, with a doubled backslash or padded with blanks,
    // a relative name, a bare backslash and an empty string must each be refused.
    for (const char* folder : {"C:\\", "C:", "C:\\\\", "  C:\\ ", "Recent", "\\", ""}) {
        TMisplacedFoldersCleaner cleaner(folder);
        cleaner.Items.set(93);
        cleaner.Items.set(100);
        cleaner.Options.Method = core::MethodNone;
        const TCleanerRecord record = RunCleaner(cleaner);
        EXPECT_TRUE(record.erased.empty()) << "case: '" << folder << "'";
        EXPECT_EQ(record.events, (std::vector<std::string>{"started 93", "finished 93", "started 100", "finished 100"}))
            << "case: '" << folder << "'";
        // The program folder's own Recent subfolder must also survive the relative "Recent".
        for (const std::string& file : bystanders)
            EXPECT_EQ(ReadFile(file), "keep") << "case: '" << folder << "': " << file;
    }
}

// ---- the item loop

TEST_F(WindowsCleanerTest, EventsComeOncePerSelectedItemInAscendingOrder)
{
    WriteFile(Temp() + "a.tmp", "12345");
    WriteFile("C:\\old.txt", "123");
    ASSERT_TRUE(machine().RecycleBin().Recycle("C:\\old.txt"));

    // Items are given out of order on purpose. Events must come in ascending item order, with each
    // erased event between its item's start and finish.
    const TCleanerRecord record = Run({109, 92, 101, 97});

    EXPECT_EQ(record.events,
              (std::vector<std::string>{"started 92",
                                        "erased 92 " + Temp() + "a.tmp",
                                        "finished 92",
                                        "started 97",
                                        "erased 97 Recycle Bin",
                                        "finished 97",
                                        "started 101",
                                        "finished 101",
                                        "started 109",
                                        "finished 109"}));
}

// An empty Items makes the cleaner read the settings store, one boolean per item number.
TEST_F(WindowsCleanerTest, AnEmptyItemSetIsFilledFromTheSettingsStore)
{
    const TRegistryTrace runHistory{HKEY_CURRENT_USER, Join(Explorer, "RunMRU")};
    const TRegistryTrace openSave{HKEY_CURRENT_USER, Join(Explorer, "ComDlg32")};
    const TRegistryTrace rasDial{HKEY_CURRENT_USER, "Software\\Microsoft\\RAS Autodial\\Addresses"};
    for (const TRegistryTrace& trace : {runHistory, openSave, rasDial})
        Seed(trace);
    // 94 and 103 are enabled, 99 is stored as false, and 110 is outside this cleaner's items.
    ASSERT_TRUE(core::TSettingsManager::WriteBool(94, true));
    ASSERT_TRUE(core::TSettingsManager::WriteBool(103, true));
    ASSERT_TRUE(core::TSettingsManager::WriteBool(99, false));
    ASSERT_TRUE(core::TSettingsManager::WriteBool(110, true)) << "the Office cleaner's item is not this one's";

    const TCleanerRecord record = Run({});

    // Only the items stored as true within this cleaner's range run, and they run in ascending
    // order.
    EXPECT_EQ(record.events, (std::vector<std::string>{"started 94", "finished 94", "started 103", "finished 103"}));
    EXPECT_FALSE(Present(runHistory));
    EXPECT_FALSE(Present(openSave));
    // 99 was stored as false, so its trace stays.
    EXPECT_TRUE(Present(rasDial));
}

TEST_F(WindowsCleanerTest, APresetItemSetIsUsedAsItIs)
{
    const TRegistryTrace runHistory{HKEY_CURRENT_USER, Join(Explorer, "RunMRU")};
    const TRegistryTrace rasDial{HKEY_CURRENT_USER, "Software\\Microsoft\\RAS Autodial\\Addresses"};
    Seed(runHistory);
    Seed(rasDial);
    // This stored setting must be ignored because Items is not empty.
    ASSERT_TRUE(core::TSettingsManager::WriteBool(94, true));

    const TCleanerRecord record = Run({99});

    EXPECT_EQ(record.events, (std::vector<std::string>{"started 99", "finished 99"}));
    EXPECT_TRUE(Present(runHistory));
    // Only the preset item 99 ran.
    EXPECT_FALSE(Present(rasDial));
}

TEST_F(WindowsCleanerTest, ACleanerTerminatedBeforeItStartsDoesNoWork)
{
    const TRegistryTrace runHistory{HKEY_CURRENT_USER, Join(Explorer, "RunMRU")};
    Seed(runHistory);
    WriteFile(Temp() + "a.tmp", "keep");
    ASSERT_TRUE(machine().Clipboard().SetText("copied"));
    std::vector<std::string> events;
    {
        TWindowsCleaner cleaner(0, true, 0);
        // set() with no argument selects every item.
        cleaner.Items.set();
        cleaner.Options.Method = core::MethodNone;
        // Terminate before the run: RunCleaner must start no item.
        cleaner.Terminate();
        events = RunCleaner(cleaner).events;
        EXPECT_TRUE(cleaner.Terminated());
    }
    {
        // Destroyed without having been started: run once with Terminated already set.
        TWindowsCleaner cleaner(0, true, 0);
        cleaner.Items.set();
        cleaner.Options.Method = core::MethodNone;
        // The callback would record any item started by work done at destruction.
        cleaner.ItemStarted = [&](std::uint8_t item) { events.push_back("started " + std::to_string(item)); };
    }

    // Neither cleaner raised an event, and below every trace, file, clipboard text and the
    // paging-file switch is unchanged.
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(Present(runHistory));
    EXPECT_EQ(ReadFile(Temp() + "a.tmp"), "keep");
    EXPECT_EQ(machine().Clipboard().GetText(), "copied");
    EXPECT_EQ(ClearPageFile(), 0u);
}

} // namespace
} // namespace lumexa::cleaners
