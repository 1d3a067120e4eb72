/*
 * Checks the three browser cleaners, TOperaCleaner, TChromeCleanerThread and TSafariCleanerThread,
 * on the simulated machine that test::MachineTest provides. The fixture seeds trace files, each
 * keyed by the item expected to erase it, and bystander files beside them. It records the install
 * folder under the Last Directory3 registry value. It then runs a cleaner synchronously through
 * RunCleaner and compares the TCleanerRecord's erased list and event strings with what Traces
 * predicts. Each trace has a distinct size, so a file reported under the wrong entry shows in the
 * comparison. An erasing run removes files, so a test that loops over cases seeds again at the
 * start of each one.
 */
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "cleaners/ChromeCleaner.h"
#include "cleaners/CleanerRun.h"
#include "cleaners/Cleaners.h"
#include "cleaners/OperaCleaner.h"
#include "cleaners/SafariCleaner.h"
#include "core/GeneralCleanerThread.h"
#include "core/SecureDeleteOptions.h"
#include "core/SettingsManager.h"
#include "platform/FileSystem.h"
#include "platform/Machine.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "support/MachineTest.h"

namespace lumexa::cleaners {
namespace {

using platform::HKEY_CURRENT_USER;
using test::RunCleaner;
using test::TCleanerRecord;
using test::TErased;

// Subkey of HKEY_CURRENT_USER that SetLastDirectory writes into and that the directory tests
// delete between cases; TOperaCleaner::OperaDirectory reads its values.
constexpr const char* OperaKey = "Software\\Opera Software";
// Where Opera 7 to 9 installed themselves and recorded it as "Last Directory3".
constexpr const char* OperaInstall = "C:\\Program Files\\Opera";

// Chooses which cleaner MakeCleaner builds; in these tests each cleaner has its own item numbers:
// 72 to 75, 82 to 85 and 86 to 89.
enum class TBrowser
{
    Opera,
    Chrome,
    Safari
};

// Returns a new cleaner on every call, so the items and method set by one Run never carry into the
// next. Every test builds with the same constructor arguments, (0, true, 0).
std::unique_ptr<core::TSecureCleaner> MakeCleaner(TBrowser browser)
{
    switch (browser) {
    case TBrowser::Opera:
        return std::make_unique<TOperaCleaner>(0, true, 0);
    case TBrowser::Chrome:
        return std::make_unique<TChromeCleanerThread>(0, true, 0);
    case TBrowser::Safari:
        return std::make_unique<TSafariCleanerThread>(0, true, 0);
    }
    // Reached only for a value outside the three enumerators.
    return nullptr;
}

// A file a browser leaves, with its size.
struct TTrace
{
    std::string path;
    // Serves both as the count of 'x' bytes Seed writes and as the size the cleaner must report
    // for the file.
    std::uint64_t size;
};

// By name, and by item for a file two items report ("History"), so that equal lists compare equal.
std::vector<TErased> Sorted(std::vector<TErased> erased)
{
    // Orders by name first, then by item. In the analysis test the ChromeProfile() History file
    // appears once under 82 and once under 85, and the item breaks that tie so both lists line up
    // entry by entry.
    std::sort(erased.begin(), erased.end(), [](const TErased& a, const TErased& b) {
        return std::tie(a.name, a.item) < std::tie(b.name, b.item);
    });
    return erased;
}

// Adds to the simulated machine the folder helpers, seeding and single-cleaner runs that the tests
// share.
class OperaChromeSafariTest : public test::MachineTest
{
protected:
    // value_or("") turns an unresolved folder into an empty string, so a path built on it would
    // start with a backslash. The Windows 98 test therefore builds no trace path on Local().
    std::string AppData() { return machine().Shell().SpecialFolder(platform::Csidl::AppData).value_or(""); }
    std::string Local() { return machine().Shell().SpecialFolder(platform::Csidl::LocalAppData).value_or(""); }
    std::string ChromeProfile() { return Local() + "\\Google\\Chrome\\User Data\\Default"; }
    // Joins a base folder and a version folder: OperaProfile("X", "Opera7") gives
    // X\Opera\Opera7\profile.
    std::string OperaProfile(const std::string& folder, const char* version)
    {
        return folder + "\\Opera\\" + version + "\\profile";
    }
    std::string SafariRoaming() { return AppData() + "\\Apple Computer\\Safari"; }
    std::string SafariLocal() { return Local() + "\\Apple Computer\\Safari"; }

    // Creates the key if it is absent and writes one string value. On failure, the ASSERT inside a
    // helper ends only this helper, not the calling test.
    void SetLastDirectory(const char* name, const std::string& folder)
    {
        auto key = machine().Registry().Create(HKEY_CURRENT_USER, OperaKey);
        ASSERT_TRUE(key && key->SetString(name, folder)) << name;
    }

    // Fills each file with size 'x' bytes; later checks compare ReadFile against the same bytes to
    // prove a file was left untouched.
    void Seed(const std::vector<TTrace>& traces)
    {
        for (const TTrace& trace : traces)
            WriteFile(trace.path, std::string(trace.size, 'x'));
    }

    // Sets each listed item bit and the method, then runs the cleaner to completion. The list
    // order does not set the run order: {85, 82} still starts 82 first in the History test.
    TCleanerRecord Run(TBrowser browser, std::initializer_list<std::uint8_t> items, std::uint8_t method)
    {
        auto cleaner = MakeCleaner(browser);
        for (const std::uint8_t item : items)
            cleaner->Items.set(item);
        cleaner->Options.Method = method;
        return RunCleaner(*cleaner);
    }

    // Realistic traces of the three browsers on XP, by the item that erases them (the
    // browsers' item tables), sizes distinct so that a wrong report shows.
    std::vector<std::pair<std::uint8_t, TTrace>> Traces()
    {
        // The recorded install folder, which the cleaner can find only through the Last Directory3
        // value that SeedAll writes.
        const std::string o = OperaInstall;
        const std::string opera7 = OperaProfile(AppData(), "Opera7");
        const std::string opera75 = OperaProfile(AppData(), "Opera75");
        const std::string opera9 = OperaProfile(AppData(), "Opera");
        // The same profile under the local application data folder, where these traces are cache
        // files of item 74.
        const std::string opera9Local = OperaProfile(Local(), "Opera");
        const std::string d = ChromeProfile();
        // Within one item, entries are in the order the cleaner must erase them, which the order
        // test checks for item 72. ChromeProfile() History under 82 is also the one file that item
        // 85 finds.
        return {
            {72, {o + "\\Opera.dir", 101}},
            {72, {o + "\\global.dat", 102}},
            {72, {opera7 + "\\Opera.dir", 103}},
            {72, {opera75 + "\\Global.dat", 104}},
            {72, {opera9 + "\\Global.dat", 105}},
            {73, {o + "\\cookies4.dat", 106}},
            {73, {opera7 + "\\cookies4.dat", 107}},
            {73, {opera9 + "\\cookies4.dat", 108}},
            {74, {o + "\\cache4\\opr00001.tmp", 109}},
            {74, {opera75 + "\\cache4\\dcache4.url", 110}},
            {74, {opera9Local + "\\cache4\\opr0000A.tmp", 111}},
            {74, {opera9Local + "\\cache4\\sesn\\opr0000B.tmp", 112}},
            {75, {opera7 + "\\sessions\\autosave.win", 113}},
            {75, {opera7 + "\\wand.dat", 114}},
            {75, {opera9 + "\\sessions\\autosave.win", 115}},
            {75, {opera9 + "\\wand.dat", 116}},
            {82, {d + "\\History Index 2009-10", 201}},
            {82, {d + "\\History Index 2009-09-journal", 202}},
            {82, {d + "\\Archived History", 203}},
            {82, {d + "\\History", 204}},
            {82, {d + "\\Current Tabs", 205}},
            {82, {d + "\\Last Tabs", 206}},
            {82, {d + "\\Last Session", 207}},
            {82, {d + "\\Visited Links", 208}},
            {82, {d + "\\Thumbnails-journal", 209}},
            {82, {d + "\\Web Data-journal", 210}},
            {82, {d + "\\Thumbnails", 211}},
            {82, {d + "\\Web Data", 212}},
            {83, {d + "\\Cookies", 213}},
            {83, {d + "\\Cookies-journal", 217}},
            {84, {d + "\\Cache\\data_0", 214}},
            {84, {d + "\\Cache\\index", 215}},
            {84, {d + "\\Cache\\f_000001", 216}},
            {86, {SafariRoaming() + "\\History.plist", 301}},
            {86, {SafariRoaming() + "\\Downloads.plist", 302}},
            {86, {SafariLocal() + "\\History\\a1b2.cache", 303}},
            {86, {SafariLocal() + "\\History\\Old\\c3d4.cache", 304}},
            {87, {SafariRoaming() + "\\Cookies\\Cookies.plist", 305}},
            {88, {SafariLocal() + "\\Cache.db", 306}},
            {89, {SafariRoaming() + "\\Form Values.plist", 307}},
        };
    }

    // What the browsers keep beside their traces and no item touches.
    std::vector<TTrace> Bystanders()
    {
        const std::string o = OperaInstall;
        const std::string opera9 = OperaProfile(AppData(), "Opera");
        const std::string d = ChromeProfile();
        // Several of these are near misses of trace names: cookies4.dat one level down in profile,
        // autosave.win.bak, opcache instead of cache4, History Provider Cache and Current Session.
        // A cleaner that matched by prefix or searched too deep would take them.
        return {
            {o + "\\Opera.exe", 1},
            {o + "\\profile\\cookies4.dat", 2},
            {opera9 + "\\opera6.adr", 3},
            {opera9 + "\\operaprefs.ini", 4},
            {opera9 + "\\sessions\\autosave.win.bak", 5},
            {OperaProfile(Local(), "Opera") + "\\opcache\\g_0000\\opr00003.tmp", 6},
            {d + "\\Preferences", 7},
            {d + "\\Bookmarks", 8},
            {d + "\\Login Data", 9},
            {d + "\\History Provider Cache", 11},
            {d + "\\Current Session", 12},
            {d + "\\Extensions\\abc\\manifest.json", 13},
            {Local() + "\\Google\\Chrome\\User Data\\Local State", 14},
            {SafariRoaming() + "\\Bookmarks.plist", 15},
            {SafariRoaming() + "\\Preferences\\com.apple.Safari.plist", 16},
            {SafariLocal() + "\\WebpageIcons.db", 17},
        };
    }

    // Writes the registry value, every trace and every bystander; seeding each trace on its own
    // has the same effect as seeding the whole list at once.
    void SeedAll()
    {
        SetLastDirectory("Last Directory3", OperaInstall);
        for (const auto& [item, trace] : Traces())
            Seed({trace});
        Seed(Bystanders());
    }
};

// ---- the items

TEST_F(OperaChromeSafariTest, EachItemErasesExactlyItsFilesAmongAllThreeBrowsersTraces)
{
    struct Case
    {
        TBrowser browser;
        std::uint8_t item;
    };
    const Case cases[] = {
        {TBrowser::Opera, 72},
        {TBrowser::Opera, 73},
        {TBrowser::Opera, 74},
        {TBrowser::Opera, 75},
        {TBrowser::Chrome, 82},
        {TBrowser::Chrome, 83},
        {TBrowser::Chrome, 84},
        {TBrowser::Chrome, 85},
        {TBrowser::Safari, 86},
        {TBrowser::Safari, 87},
        {TBrowser::Safari, 88},
        {TBrowser::Safari, 89},
    };
    // SeedAll runs for each case because the previous case's erasing run removed its item's files;
    // rewriting them restores every trace before the next item runs.
    for (const Case& c : cases) {
        SeedAll();

        // With MethodNone the files are removed, as the Exists checks below require.
        const TCleanerRecord record = Run(c.browser, {c.item}, core::MethodNone);

        std::vector<TErased> expected;
        // Builds the expected report in Traces order. For item 85 it holds a single entry, History
        // with item 85 and size 204, since no trace is listed under 85 itself.
        for (const auto& [item, trace] : Traces())
            // Chrome's download history is its "History" file, also one of item 82's.
            if (item == c.item || (c.item == 85 && trace.path == ChromeProfile() + "\\History"))
                expected.push_back({trace.path, c.item, true, trace.size});
        // Sorting both sides makes the check ignore report order; the order test covers order
        // separately.
        EXPECT_EQ(Sorted(record.erased), Sorted(expected)) << "case: item " << int(c.item);
        for (const auto& [item, trace] : Traces()) {
            // A trace counts as erased exactly when expected holds its path, so every trace of
            // other browsers and other items must still exist.
            const bool erased =
                std::any_of(expected.begin(), expected.end(), [&](const TErased& e) { return e.name == trace.path; });
            EXPECT_EQ(Exists(trace.path), !erased) << "case: item " << int(c.item) << ": " << trace.path;
        }
        for (const TTrace& bystander : Bystanders())
            EXPECT_TRUE(Exists(bystander.path)) << "case: item " << int(c.item) << ": " << bystander.path;
    }
}

TEST_F(OperaChromeSafariTest, FilesAreErasedInTheOrderTheyAreListed)
{
    SeedAll();

    const TCleanerRecord record = Run(TBrowser::Opera, {72}, core::MethodNone);

    const std::string opera7 = OperaProfile(AppData(), "Opera7");
    // Each item's events are one started line, then one erased line per file naming the item and
    // path, then a finished line.
    EXPECT_EQ(record.events,
              (std::vector<std::string>{"started 72",
                                        "erased 72 C:\\Program Files\\Opera\\Opera.dir",
                                        "erased 72 C:\\Program Files\\Opera\\global.dat",
                                        "erased 72 " + opera7 + "\\Opera.dir",
                                        "erased 72 " + OperaProfile(AppData(), "Opera75") + "\\Global.dat",
                                        "erased 72 " + OperaProfile(AppData(), "Opera") + "\\Global.dat",
                                        "finished 72"}));
}

TEST_F(OperaChromeSafariTest, EmptiedCacheFoldersGoAndTheChromeProfileFolderStays)
{
    // Only the traces: the profile folders hold nothing else.
    for (const auto& [item, trace] : Traces())
        Seed({trace});
    // Written after seeding; the cleaner reads it only when it runs, so the order does not matter
    // here.
    SetLastDirectory("Last Directory3", OperaInstall);

    // Item 74 empties all three cache4 folders, and items 82 to 84 then remove every file in
    // ChromeProfile(), leaving that folder itself empty.
    Run(TBrowser::Opera, {74}, core::MethodNone);
    Run(TBrowser::Chrome, {82, 83, 84}, core::MethodNone);
    Run(TBrowser::Safari, {86}, core::MethodNone);

    // SafariLocal() History held a nested Old folder, so emptied subfolders must go as well as the
    // top one.
    for (const std::string& gone : {std::string(OperaInstall) + "\\cache4",
                                    OperaProfile(AppData(), "Opera75") + "\\cache4",
                                    OperaProfile(Local(), "Opera") + "\\cache4",
                                    ChromeProfile() + "\\Cache",
                                    SafariLocal() + "\\History"})
        EXPECT_FALSE(machine().Files().DirectoryExists(gone)) << gone;
    EXPECT_TRUE(machine().Files().DirectoryExists(ChromeProfile())) << "Chrome's own profile folder stays";
    // The install folder still holds item 72 and 73 files here, since only item 74 ran for it.
    EXPECT_TRUE(machine().Files().DirectoryExists(OperaInstall));
}

TEST_F(OperaChromeSafariTest, AnalysisReportsEveryTraceWithItsSizeAndChangesNothing)
{
    SeedAll();
    // A hidden cache file must still be reported, and its attribute must survive the analysis run,
    // as the final check shows.
    ASSERT_TRUE(
        machine().Files().SetFileAttributes(ChromeProfile() + "\\Cache\\index", platform::FILE_ATTRIBUTE_HIDDEN));

    std::vector<TErased> reported;
    // One analysis run per cleaner, with all four of its items.
    for (const auto& [browser, items] :
         {std::pair{TBrowser::Opera, std::initializer_list<std::uint8_t>{72, 73, 74, 75}},
          std::pair{TBrowser::Chrome, std::initializer_list<std::uint8_t>{82, 83, 84, 85}},
          std::pair{TBrowser::Safari, std::initializer_list<std::uint8_t>{86, 87, 88, 89}}}) {
        const TCleanerRecord record = Run(browser, items, core::MethodAnalysis);
        reported.insert(reported.end(), record.erased.begin(), record.erased.end());
    }

    std::vector<TErased> expected;
    for (const auto& [item, trace] : Traces())
        expected.push_back({trace.path, item, true, trace.size});
    // Nothing is gone in analysis, so item 85 finds "History" too.
    expected.push_back({ChromeProfile() + "\\History", 85, true, 204});
    // Every trace is expected exactly once with its own item, plus the extra History entry for 85.
    EXPECT_EQ(Sorted(reported), Sorted(expected));
    // The contents are still the seeded 'x' bytes, so analysis neither overwrote nor removed any
    // file.
    for (const auto& [item, trace] : Traces())
        EXPECT_EQ(ReadFile(trace.path), std::string(trace.size, 'x')) << trace.path;
    EXPECT_EQ(machine().Files().GetFileAttributes(ChromeProfile() + "\\Cache\\index") & platform::FILE_ATTRIBUTE_HIDDEN,
              platform::FILE_ATTRIBUTE_HIDDEN);
}

TEST_F(OperaChromeSafariTest, ChromeHistoryGoesOnceWhenBothItsItemsAreSelected)
{
    // Only History is seeded, with 'h' bytes, so item 82 has one file and item 85 has nothing else
    // to find.
    WriteFile(ChromeProfile() + "\\History", std::string(204, 'h'));

    const TCleanerRecord record = Run(TBrowser::Chrome, {85, 82}, core::MethodNone);

    // Item 82 erases History before 85 runs, so 85 raises its events with no erased line between
    // them and the file is not reported twice.
    EXPECT_EQ(
        record.events,
        (std::vector<std::string>{
            "started 82", "erased 82 " + ChromeProfile() + "\\History", "finished 82", "started 85", "finished 85"}));
    EXPECT_FALSE(Exists(ChromeProfile() + "\\History"));
}

TEST_F(OperaChromeSafariTest, AFileHeldOpenByTheRunningBrowserIsReportedNotErasedAndTheRestGoes)
{
    SeedAll();
    // Chrome keeps its SQLite databases open, sharing reading and writing.
    auto held = machine().Files().CreateFile(ChromeProfile() + "\\History",
                                             platform::GENERIC_READ,
                                             platform::FILE_SHARE_READ | platform::FILE_SHARE_WRITE,
                                             platform::Disposition::OpenExisting);
    // The handle shares reading and writing but not deleting, so the file cannot be deleted while
    // the handle is open; it stays open to the end of the test.
    ASSERT_TRUE(held);

    const TCleanerRecord record = Run(TBrowser::Chrome, {82}, core::MethodNone);

    const auto history = std::find_if(record.erased.begin(), record.erased.end(), [&](const TErased& e) {
        return e.name == ChromeProfile() + "\\History";
    });
    ASSERT_NE(history, record.erased.end());
    // Reported with success false but with its real size, 204.
    EXPECT_EQ(*history, (TErased{ChromeProfile() + "\\History", 82, false, 204}));
    // The content is still 'x', so the file was not overwritten either.
    EXPECT_EQ(ReadFile(ChromeProfile() + "\\History"), std::string(204, 'x'));
    // Twelve is the count of item 82 traces in Traces, the failed History included.
    EXPECT_EQ(record.erased.size(), 12u);
    EXPECT_FALSE(Exists(ChromeProfile() + "\\Web Data")) << "the files after it still go";
}

// ---- Opera's directory

TEST_F(OperaChromeSafariTest, OperaDirectoryIsTheFirstLastDirectoryValueThatExists)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, std::string>> values; // none at all: no key
        std::optional<std::string> expected;
    };
    // Values are tried in the order Last Directory, Last Directory2, Last Directory3, and the
    // first one present decides: an empty one gives nullopt instead of falling through to the
    // next. A trailing backslash is stripped, and a folder that is relative or lacks a drive is
    // refused.
    const Case cases[] = {
        {"no key", {}, std::nullopt},
        {"key without the values", {{"Other", "C:\\Opera"}}, std::nullopt},
        {"Opera 9 writes Last Directory3",
         {{"Last Directory3", "C:\\Program Files\\Opera"}},
         "C:\\Program Files\\Opera"},
        {"Last Directory wins",
         {{"Last Directory3", "C:\\Opera9"}, {"Last Directory2", "C:\\Opera8"}, {"Last Directory", "C:\\Opera7"}},
         "C:\\Opera7"},
        {"Last Directory2 before 3",
         {{"Last Directory3", "C:\\Opera9"}, {"Last Directory2", "C:\\Opera8"}},
         "C:\\Opera8"},
        {"an empty first value means none", {{"Last Directory", ""}, {"Last Directory2", "C:\\Opera8"}}, std::nullopt},
        {"trailing backslash dropped", {{"Last Directory3", "C:\\Program Files\\Opera\\"}}, "C:\\Program Files\\Opera"},
        {"relative folder refused", {{"Last Directory3", "Opera"}}, std::nullopt},
        {"folder without a drive refused", {{"Last Directory3", "\\Opera"}}, std::nullopt},
    };
    for (const Case& c : cases) {
        // Deleting the key first keeps one case's values from leaking into the next.
        machine().Registry().DeleteKey(HKEY_CURRENT_USER, OperaKey);
        // With no values the key stays deleted, which gives the no key case.
        if (!c.values.empty())
            for (const auto& [name, folder] : c.values)
                SetLastDirectory(name, folder);

        // OperaDirectory is static and reads the machine's registry directly.
        EXPECT_EQ(TOperaCleaner::OperaDirectory(), c.expected) << "case: " << c.name;
    }
    // A value of another type is not a folder.
    machine().Registry().DeleteKey(HKEY_CURRENT_USER, OperaKey);
    auto key = machine().Registry().Create(HKEY_CURRENT_USER, OperaKey);
    // Last Directory is present, but as a DWORD. It still decides the result, so the string in
    // Last Directory3 is not used.
    ASSERT_TRUE(key && key->SetDword("Last Directory", 1) && key->SetString("Last Directory3", "C:\\Opera9"));
    EXPECT_EQ(TOperaCleaner::OperaDirectory(), std::nullopt);
}

TEST_F(OperaChromeSafariTest, OperaItemsUseTheRecordedDirectoryOnly)
{
    SetLastDirectory("Last Directory", "C:\\Opera7");
    SetLastDirectory("Last Directory2", "C:\\Opera8");
    Seed({{"C:\\Opera7\\cookies4.dat", 7}, {"C:\\Opera8\\cookies4.dat", 8}});

    // Only the first value present, Last Directory, is used; the copy under C:\Opera8 is neither
    // reported nor erased.
    EXPECT_EQ(Run(TBrowser::Opera, {73}, core::MethodNone).erased,
              (std::vector<TErased>{{"C:\\Opera7\\cookies4.dat", 73, true, 7}}));
    EXPECT_TRUE(Exists("C:\\Opera8\\cookies4.dat"));
}

TEST_F(OperaChromeSafariTest, WithoutOperasKeyOnlyTheApplicationDataFoldersAreTried)
{
    // Where paths built on a missing directory would lead: the current folder (the program
    // folder) and the root of the current drive.
    const std::vector<TTrace> bystanders = {{machine().ProgramFolder() + "cookies4.dat", 1},
                                            {machine().ProgramFolder() + "Opera.dir", 2},
                                            {"C:\\cookies4.dat", 3},
                                            {"C:\\cache4\\opr00001.tmp", 4}};
    Seed(bystanders);
    const std::string cookies = OperaProfile(AppData(), "Opera") + "\\cookies4.dat";
    const std::string cache = OperaProfile(Local(), "Opera") + "\\cache4\\opr00001.tmp";
    // The two real traces, in the roaming and local profile folders.
    Seed({{cookies, 30}, {cache, 40}});

    // Item 72 finds nothing, since neither profile holds Opera.dir or Global.dat here.
    const TCleanerRecord record = Run(TBrowser::Opera, {72, 73, 74}, core::MethodNone);

    // Exactly these two entries; nothing is reported for the missing install folder.
    EXPECT_EQ(record.erased, (std::vector<TErased>{{cookies, 73, true, 30}, {cache, 74, true, 40}}));
    for (const TTrace& bystander : bystanders)
        EXPECT_TRUE(Exists(bystander.path)) << bystander.path;
}

TEST_F(OperaChromeSafariTest, AFileListedTwiceIsReportedOnce)
{
    // Opera's recorded folder is its own profile folder.
    const std::string profile = OperaProfile(AppData(), "Opera");
    // Recording the profile folder makes its cookies4.dat and cache4 file each reachable twice:
    // once through the recorded folder and once through the profile paths.
    SetLastDirectory("Last Directory3", profile);
    Seed({{profile + "\\cookies4.dat", 30}, {profile + "\\cache4\\opr00001.tmp", 40}});

    // Analysis leaves the files in place, so the second listing would still find each one; only
    // one entry per file may appear.
    const TCleanerRecord record = Run(TBrowser::Opera, {73, 74}, core::MethodAnalysis);

    EXPECT_EQ(record.erased,
              (std::vector<TErased>{{profile + "\\cookies4.dat", 73, true, 30},
                                    {profile + "\\cache4\\opr00001.tmp", 74, true, 40}}));
}

// ---- folders that cannot be resolved

template <class TBase> class TUnresolved : public TBase
{
public:
    // Builds the base cleaner with the same arguments as MakeCleaner and keeps the folder to hand
    // out.
    explicit TUnresolved(std::optional<std::string> folder)
        : TBase(0, true, 0)
        , m_folder(std::move(folder))
    {}

protected:
    // Every special folder lookup, whatever its CSIDL, returns the stored value, so nullopt,
    // empty, relative and driveless folders reach all three cleaners.
    std::optional<std::string> SpecialFolder(platform::Csidl) const override { return m_folder; }

private:
    std::optional<std::string> m_folder;
};

TEST_F(OperaChromeSafariTest, UnresolvedOrRelativeFoldersSkipTheirWorkButStillRaiseTheItemEvents)
{
    struct Case
    {
        const char* name;
        std::optional<std::string> folder;
    };
    // Each kind of folder that the cleaners must not build paths on.
    const Case cases[] = {
        {"unresolved", std::nullopt},
        {"empty", ""},
        {"relative", "Application Data"},
        {"no drive", "\\Application Data"},
    };
    // Where the paths would lead: the root of the current drive and the current folder.
    std::vector<std::string> bystanders;
    // Three roots times nine files give 27 bystanders: C: for the empty folder, C:\Application
    // Data for the driveless one, and the program folder for the relative one.
    for (const std::string& root :
         {std::string("C:"), std::string("C:\\Application Data"), machine().ProgramFolder() + "Application Data"})
        for (const char* file : {"\\Opera\\Opera\\profile\\cookies4.dat",
                                 "\\Opera\\Opera\\profile\\cache4\\opr00001.tmp",
                                 "\\Opera\\Opera\\profile\\wand.dat",
                                 "\\Google\\Chrome\\User Data\\Default\\Cookies",
                                 "\\Google\\Chrome\\User Data\\Default\\History Index 2009-10",
                                 "\\Google\\Chrome\\User Data\\Default\\Cache\\data_0",
                                 "\\Apple Computer\\Safari\\History\\a1b2.cache",
                                 "\\Apple Computer\\Safari\\Cookies\\Cookies.plist",
                                 "\\Apple Computer\\Safari\\Cache.db"})
            bystanders.push_back(root + file);
    for (const std::string& file : bystanders)
        WriteFile(file, "keep");

    for (const Case& c : cases) {
        std::vector<std::string> events;
        // A fresh set of cleaners for each case.
        std::vector<std::unique_ptr<core::TSecureCleaner>> cleaners;
        cleaners.push_back(std::make_unique<TUnresolved<TOperaCleaner>>(c.folder));
        cleaners.push_back(std::make_unique<TUnresolved<TChromeCleanerThread>>(c.folder));
        cleaners.push_back(std::make_unique<TUnresolved<TSafariCleanerThread>>(c.folder));
        for (const auto& cleaner : cleaners) {
            // Sets every bit; each cleaner still starts only the items of its own range, as the
            // expected events show.
            cleaner->Items.set();
            cleaner->Options.Method = core::MethodNone;
            const TCleanerRecord record = RunCleaner(*cleaner);
            EXPECT_TRUE(record.erased.empty()) << "case: " << c.name;
            events.insert(events.end(), record.events.begin(), record.events.end());
        }

        std::vector<std::string> expected;
        // The expected events are each item's started and finished pair, in ascending order across
        // the three cleaners in the order they ran.
        for (int item : {72, 73, 74, 75, 82, 83, 84, 85, 86, 87, 88, 89}) {
            expected.push_back("started " + std::to_string(item));
            expected.push_back("finished " + std::to_string(item));
        }
        EXPECT_EQ(events, expected) << "case: " << c.name;
        for (const std::string& file : bystanders)
            EXPECT_EQ(ReadFile(file), "keep") << "case: " << c.name << ": " << file;
    }
}

TEST_F(OperaChromeSafariTest, OnWindows98WithoutALocalApplicationDataFolderOnlyTheRoamingPathsAreUsed)
{
    platform::CreateOptions options;
    options.version = platform::WindowsVersion::Win98;
    // Rebuilds the simulated machine as Windows 98, where the local application data folder does
    // not resolve.
    RecreateMachine(options);
    ASSERT_EQ(machine().Shell().SpecialFolder(platform::Csidl::LocalAppData), std::nullopt);
    // These sit where paths built on an empty local folder would land, and they must stay.
    const std::vector<std::string> bystanders = {"C:\\Google\\Chrome\\User Data\\Default\\Cookies",
                                                 "C:\\Google\\Chrome\\User Data\\Default\\Cache\\data_0",
                                                 "C:\\Apple Computer\\Safari\\Cache.db",
                                                 "C:\\Opera\\Opera\\profile\\cache4\\opr00001.tmp"};
    for (const std::string& file : bystanders)
        WriteFile(file, "keep");
    const std::string operaCache = OperaProfile(AppData(), "Opera") + "\\cache4\\opr00002.tmp";
    const std::string safariCookies = SafariRoaming() + "\\Cookies\\Cookies.plist";
    Seed({{operaCache, 20}, {safariCookies, 30}});

    // The cache is found under the roaming profile instead.
    EXPECT_EQ(Run(TBrowser::Opera, {74}, core::MethodNone).erased, (std::vector<TErased>{{operaCache, 74, true, 20}}));
    // Nothing is reported for any of the four items.
    EXPECT_TRUE(Run(TBrowser::Chrome, {82, 83, 84, 85}, core::MethodNone).erased.empty());
    // Only the roaming cookies are found; none of the local bystanders is touched.
    EXPECT_EQ(Run(TBrowser::Safari, {86, 87, 88, 89}, core::MethodNone).erased,
              (std::vector<TErased>{{safariCookies, 87, true, 30}}));
    for (const std::string& file : bystanders)
        EXPECT_EQ(ReadFile(file), "keep") << file;
}

// ---- the item loop

TEST_F(OperaChromeSafariTest, AnEmptyItemSetIsFilledFromTheSettingsStoreOfEachCleanersOwnRange)
{
    SeedAll();
    // Switches on 73, 83, 85 and 89. 76 lies in none of the three cleaners' ranges, and 72 is
    // stored as off.
    for (const std::uint8_t item : {73, 83, 85, 89, 76})
        ASSERT_TRUE(core::TSettingsManager::WriteBool(item, true));
    ASSERT_TRUE(core::TSettingsManager::WriteBool(72, false));

    // With Items empty, the cleaner takes its items from the store; 72 is off, so 73 starts first.
    EXPECT_EQ(Run(TBrowser::Opera, {}, core::MethodAnalysis).events.front(), "started 73");
    std::vector<std::string> started;
    // Collects only the started events across the three cleaners, each run with an empty item set.
    for (const TBrowser browser : {TBrowser::Opera, TBrowser::Chrome, TBrowser::Safari})
        for (const std::string& event : Run(browser, {}, core::MethodAnalysis).events)
            if (event.starts_with("started"))
                started.push_back(event);

    // 76 never starts, so each cleaner reads only its own item numbers.
    EXPECT_EQ(started, (std::vector<std::string>{"started 73", "started 83", "started 85", "started 89"}));
}

TEST_F(OperaChromeSafariTest, ACleanerTerminatedBeforeItStartsDoesNoWork)
{
    SeedAll();
    for (const TBrowser browser : {TBrowser::Opera, TBrowser::Chrome, TBrowser::Safari}) {
        auto cleaner = MakeCleaner(browser);
        cleaner->Items.set();
        cleaner->Options.Method = core::MethodNone;
        // Terminated before RunCleaner runs it, the cleaner raises no event and still reports
        // Terminated afterwards.
        cleaner->Terminate();
        EXPECT_TRUE(RunCleaner(*cleaner).events.empty());
        EXPECT_TRUE(cleaner->Terminated());
    }
    {
        // Destroyed without having been started.
        TChromeCleanerThread cleaner(0, true, 0);
        cleaner.Items.set();
        cleaner.Options.Method = core::MethodNone;
    }
    for (const auto& [item, trace] : Traces())
        EXPECT_TRUE(Exists(trace.path)) << trace.path;
}

// ---- in a cleaning run

TEST_F(OperaChromeSafariTest, ARunFillsSlotsFiveSevenAndEightAndLogsTheirFiles)
{
    // Done before the run is built; the ASSERTs below check that the run then holds each cleaner
    // type in its slot.
    InstallCleaners();
    SeedAll();
    // Only 73, 83 and 88 are switched on, one item per cleaner.
    for (const std::uint8_t item : {73, 83, 88})
        ASSERT_TRUE(core::TSettingsManager::WriteBool(item, true));

    struct Case
    {
        const char* name;
        bool analysis;
    };
    // Analysis runs first, while the files are still there; the erase run then removes them.
    for (const Case c : {Case{"analysis", true}, Case{"erase", false}}) {
        core::TGeneralCleannerThread run(true, c.analysis);
        ASSERT_NE(dynamic_cast<TOperaCleaner*>(run.Cleaner(core::CleanerOpera)), nullptr);
        ASSERT_NE(dynamic_cast<TChromeCleanerThread*>(run.Cleaner(core::CleanerChrome)), nullptr);
        ASSERT_NE(dynamic_cast<TSafariCleanerThread*>(run.Cleaner(core::CleanerSafari)), nullptr);
        // Clears every slot, then enables just the three cleaners.
        run.CleanerSet.reset();
        for (const int number : {core::CleanerOpera, core::CleanerChrome, core::CleanerSafari})
            run.CleanerSet.set(static_cast<std::size_t>(number));
        // Resume starts the run and WaitFor blocks until it ends, so the checks below see its
        // final output.
        run.Resume();
        run.WaitFor();

        const std::string o = OperaInstall;
        // One line per reported file, written as item%path%size and ending in CR LF, in cleaner
        // order; within item 73 the files follow Traces order.
        const std::string lines =
            "73%" + o + "\\cookies4.dat%106\r\n73%" + OperaProfile(AppData(), "Opera7") + "\\cookies4.dat%107\r\n73%" +
            OperaProfile(AppData(), "Opera") + "\\cookies4.dat%108\r\n83%" + ChromeProfile() + "\\Cookies%213\r\n83%" +
            ChromeProfile() + "\\Cookies-journal%217\r\n88%" + SafariLocal() + "\\Cache.db%306\r\n";
        // Both runs share the fixed clock's window copy, which is appended to.
        EXPECT_EQ(ReadFile(run.WindowCopyPath()), c.analysis ? lines : lines + lines) << "case: " << c.name;
        // After analysis the files remain; after erasing they are gone.
        EXPECT_EQ(Exists(SafariLocal() + "\\Cache.db"), c.analysis) << "case: " << c.name;
        EXPECT_EQ(Exists(ChromeProfile() + "\\Cookies"), c.analysis) << "case: " << c.name;
    }
}

} // namespace
} // namespace lumexa::cleaners
