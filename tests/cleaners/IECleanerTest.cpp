#include "cleaners/IECleaner.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cleaners/CleanerRun.h"
#include "cleaners/Cleaners.h"
#include "cleaners/KeepList.h"
#include "core/GeneralCleanerThread.h"
#include "core/SecureDeleteOptions.h"
#include "core/SettingsManager.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/Machine.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "platform/UrlCache.h"
#include "platform/UrlHistory.h"
#include "support/MachineTest.h"

namespace lumexa::cleaners {
namespace {

using platform::Csidl;
using platform::HKEY_CURRENT_USER;
using platform::HKEY_LOCAL_MACHINE;
using test::TErased;

constexpr const char* TypedUrls = "Software\\Microsoft\\Internet Explorer\\TypedURLs";
constexpr const char* IntelliForms = "Software\\Microsoft\\Internet Explorer\\IntelliForms";
constexpr const char* InternetSettings = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr const char* ShellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr std::uint32_t HiddenSystem = platform::FILE_ATTRIBUTE_HIDDEN | platform::FILE_ATTRIBUTE_SYSTEM;

// One ReportDetail: local file, source URL, item, size.
struct TDetail
{
    std::string name;
    std::string url;
    std::uint8_t item = 0;
    std::int64_t size = 0;
    friend bool operator==(const TDetail&, const TDetail&) = default;
    friend bool operator<(const TDetail& a, const TDetail& b) { return a.url < b.url; }
};

std::ostream& operator<<(std::ostream& out, const TDetail& d)
{
    return out << "{" << d.name << ", " << d.url << ", " << int(d.item) << ", " << d.size << "}";
}

struct TIERecord
{
    test::TCleanerRecord run;
    std::vector<TDetail> details;
};

// A cleaner whose folders the test chooses: nullopt keeps the machine's own.
class TTestIECleaner : public TIECleanerThread
{
public:
    using TIECleanerThread::TIECleanerThread;
    std::map<Csidl, std::string> folders;

protected:
    std::optional<std::string> SpecialFolder(Csidl csidl) const override
    {
        if (const auto found = folders.find(csidl); found != folders.end())
            return found->second;
        return TIECleanerThread::SpecialFolder(csidl);
    }
};

// One cache entry as Internet Explorer 6 leaves it, with its local file's contents.
struct TCacheTrace
{
    std::string url;
    std::string file;
    std::uint32_t type;
    std::string contents;
};

class IECleanerTest : public test::MachineTest
{
protected:
    std::string Folder(Csidl csidl) { return machine().Shell().SpecialFolder(csidl).value_or(""); }
    std::string Cookies() { return Folder(Csidl::Cookies); }
    std::string Content() { return Folder(Csidl::InternetCache) + "\\Content.IE5"; }
    std::string History() { return Folder(Csidl::History); }
    std::string Windows() { return machine().Shell().WindowsDirectory(); }

    TIERecord Run(TIECleanerThread& cleaner, std::initializer_list<std::uint8_t> items, std::uint8_t method)
    {
        for (const std::uint8_t item : items)
            cleaner.Items.set(item);
        cleaner.Options.Method = method;
        TIERecord record;
        cleaner.ReportDetail = [&](const std::string& name,
                                   const std::string& url,
                                   const std::string&,
                                   std::uint8_t item,
                                   bool flag,
                                   std::int64_t size) {
            EXPECT_TRUE(flag) << name;
            record.details.push_back({name, url, item, size});
        };
        record.run = test::RunCleaner(cleaner);
        std::sort(record.details.begin(), record.details.end());
        std::sort(record.run.erased.begin(), record.run.erased.end());
        return record;
    }
    TIERecord Run(std::uint8_t mode, std::initializer_list<std::uint8_t> items, std::uint8_t method)
    {
        TIECleanerThread cleaner(mode, 0, true, 0);
        return Run(cleaner, items, method);
    }

    void Cache(const TCacheTrace& trace)
    {
        platform::UrlCacheEntry entry;
        entry.sourceUrl = trace.url;
        entry.localFileName = trace.file;
        entry.cacheEntryType = trace.type;
        if (!trace.file.empty())
            WriteFile(trace.file, trace.contents);
        ASSERT_TRUE(machine().UrlCache().CommitUrlCacheEntry(entry)) << trace.url;
    }

    // The cookies and pages of a few sites, as the cache of Internet Explorer 6 on XP holds them.
    std::vector<TCacheTrace> CookieTraces()
    {
        const std::uint32_t cookie = platform::NORMAL_CACHE_ENTRY | platform::COOKIE_CACHE_ENTRY;
        return {
            {"Cookie:user@example.com/",
             Cookies() + "\\user@example[1].txt",
             cookie,
             "id\n42\nexample.com/\n1024\n*\n"},
            {"Cookie:user@bank.example.org/login",
             Cookies() + "\\user@bank.example[1].txt",
             cookie,
             "session\nabc\nbank.example.org/login\n9216\n*\n"},
            {"Cookie:user@ads.tracker.example/",
             Cookies() + "\\user@ads.tracker[2].txt",
             cookie,
             "uid\n7f3a\nads.tracker.example/\n1536\n*\n"},
        };
    }
    std::vector<TCacheTrace> PageTraces()
    {
        const std::uint32_t normal = platform::NORMAL_CACHE_ENTRY;
        return {
            {"http://www.example.com/logo.gif", Content() + "\\K3J9Q2ZX\\logo[1].gif", normal, std::string(700, 'g')},
            {"http://www.example.com/index.html", Content() + "\\K3J9Q2ZX\\index[1].htm", normal, "<html></html>"},
            {"http://ads.tracker.example/pixel.gif", Content() + "\\0QF7LM2A\\pixel[1].gif", normal, "GIF89a"},
            {"https://bank.example.org/login", Content() + "\\0QF7LM2A\\login[1].htm", normal, "<form>"},
        };
    }
    void SeedCache()
    {
        for (const TCacheTrace& trace : CookieTraces())
            Cache(trace);
        for (const TCacheTrace& trace : PageTraces())
            Cache(trace);
    }

    std::vector<std::string> CachedUrls()
    {
        std::vector<std::string> urls;
        auto find = machine().UrlCache().FindFirstUrlCacheEntry();
        if (find)
            do
                urls.push_back(find->Data().sourceUrl);
            while (find->Next());
        std::sort(urls.begin(), urls.end());
        return urls;
    }

    void SeedTypedUrls()
    {
        auto key = machine().Registry().Create(HKEY_CURRENT_USER, TypedUrls);
        ASSERT_TRUE(key);
        ASSERT_TRUE(key->SetString("url1", "http://bank.example.org/login"));
        ASSERT_TRUE(key->SetString("url2", "http://www.example.com/"));
        ASSERT_TRUE(key->SetString("url3", "http://ads.tracker.example/"));
    }
    std::vector<std::pair<std::string, std::string>> TypedUrlValues()
    {
        std::vector<std::pair<std::string, std::string>> values;
        const auto key = machine().Registry().Open(HKEY_CURRENT_USER, TypedUrls);
        if (!key)
            return values;
        for (const std::string& name : key->ValueNames()) {
            std::string text;
            EXPECT_EQ(key->GetString(name, text), platform::RegRead::Ok) << name;
            values.emplace_back(name, text);
        }
        return values;
    }

    void SeedIntelliForms()
    {
        auto storage = machine().Registry().Create(HKEY_CURRENT_USER, std::string(IntelliForms) + "\\Storage2");
        ASSERT_TRUE(storage);
        const std::vector<std::uint8_t> blob{0x01, 0x00, 0x00, 0x00, 0xD0, 0x8C, 0x9D, 0xDF};
        ASSERT_TRUE(storage->SetBinary("E161255A37EC7A40AB1DDBD2A0D1FE3C7B3B0A2E55", blob));
    }

    // The History folder of XP: the day and week containers with their index files, which the
    // shell marks hidden and system, and the folder's desktop.ini.
    std::vector<std::string> SeedHistory()
    {
        const std::vector<std::string> files{
            History() + "\\History.IE5\\index.dat",
            History() + "\\History.IE5\\MSHist012009102620091102\\index.dat",
            History() + "\\History.IE5\\desktop.ini",
        };
        for (const std::string& file : files) {
            WriteFile(file, std::string(512, 'h'));
            machine().Files().SetFileAttributes(file, HiddenSystem);
        }
        EXPECT_TRUE(machine().UrlHistory().AddUrl("http://www.example.com/", "Example Domain"));
        EXPECT_TRUE(machine().UrlHistory().AddUrl("https://bank.example.org/login", "Online banking"));
        return files;
    }

    std::vector<std::string> SeedFavorites()
    {
        const std::string favorites = Folder(Csidl::Favorites);
        const std::vector<std::string> files{
            favorites + "\\MSN.com.url",
            favorites + "\\Links\\Free Hotmail.url",
        };
        for (const std::string& file : files)
            WriteFile(file, "[InternetShortcut]\r\nURL=http://www.msn.com/\r\n");
        return files;
    }

    // Downloaded ActiveX controls: the folder named by "ActiveXCache", with an .inf and an .ocx.
    std::vector<std::string> SeedDownloadedProgramFiles()
    {
        const std::string folder = Windows() + "\\Downloaded Program Files";
        auto key = machine().Registry().Create(HKEY_LOCAL_MACHINE, InternetSettings);
        EXPECT_TRUE(key && key->SetString("ActiveXCache", folder));
        const std::vector<std::string> files{folder + "\\swflash.inf", folder + "\\CONFLICT.1\\xmsconfig.ocx"};
        for (const std::string& file : files)
            WriteFile(file, "control");
        return files;
    }

    // index.dat of the Cookies folder and of the cache (hidden and system, as the shell keeps
    // them), with a cached page beside one of them.
    std::vector<std::string> SeedIndexDat()
    {
        const std::vector<std::string> files{
            Cookies() + "\\index.dat",
            Content() + "\\index.dat",
            Folder(Csidl::InternetCache) + "\\Content.IE5\\K3J9Q2ZX\\INDEX.DAT",
        };
        for (const std::string& file : files) {
            WriteFile(file, std::string(16384, 'i'));
            machine().Files().SetFileAttributes(file, HiddenSystem);
        }
        machine().Files().SetFileAttributes(Content(), HiddenSystem);
        return files;
    }

    // Every file and folder of drive C: with its attributes and size.
    std::map<std::string, std::pair<std::uint32_t, std::uint64_t>> Drive()
    {
        std::map<std::string, std::pair<std::uint32_t, std::uint64_t>> tree;
        Walk("C:", tree);
        return tree;
    }
    void Walk(const std::string& folder, std::map<std::string, std::pair<std::uint32_t, std::uint64_t>>& tree)
    {
        auto find = machine().Files().FindFirstFile(folder + "\\*.*");
        if (!find)
            return;
        do {
            const platform::FindData entry = find->Data();
            if (entry.name == "." || entry.name == "..")
                continue;
            const std::string path = folder + "\\" + entry.name;
            tree[path] = {entry.attributes, entry.size};
            if (entry.attributes & platform::FILE_ATTRIBUTE_DIRECTORY)
                Walk(path, tree);
        } while (find->Next());
    }

    std::vector<platform::UrlCacheEntry> CacheEntries()
    {
        std::vector<platform::UrlCacheEntry> entries;
        auto find = machine().UrlCache().FindFirstUrlCacheEntry();
        if (find)
            do
                entries.push_back(find->Data());
            while (find->Next());
        return entries;
    }

    std::vector<std::string> VisitedUrls()
    {
        std::vector<std::string> urls;
        for (const auto& entry : machine().UrlHistory().EnumUrls().value_or(std::vector<platform::UrlHistoryEntry>{}))
            urls.push_back(entry.url);
        return urls;
    }
};

// ---- the item loop

TEST_F(IECleanerTest, EachModeRunsItsOwnEnabledItemsInOrder)
{
    struct Case
    {
        const char* name;
        std::uint8_t mode;
        std::vector<std::uint8_t> enabled; // in the settings store
        std::vector<std::uint8_t> preset;  // the item set given before the start
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"IE from the settings",
         TIECleanerThread::ModeInternetExplorer,
         {59, 55, 64},
         {},
         {"started 55", "finished 55", "started 59", "finished 59"}},
        {"AOL from the settings",
         TIECleanerThread::ModeAol,
         {55, 66, 63},
         {},
         {"started 63", "finished 63", "started 66", "finished 66"}},
        {"a preset set is used as given",
         TIECleanerThread::ModeInternetExplorer,
         {55},
         {59},
         {"started 59", "finished 59"}},
        {"nothing enabled", TIECleanerThread::ModeAol, {}, {}, {}},
    };
    for (const Case& c : cases) {
        for (int item = 55; item <= 66; ++item)
            core::TSettingsManager::WriteBool(static_cast<std::uint8_t>(item), false);
        for (const std::uint8_t item : c.enabled)
            core::TSettingsManager::WriteBool(item, true);
        TIECleanerThread cleaner(c.mode, 0, true, 0);
        for (const std::uint8_t item : c.preset)
            cleaner.Items.set(item);
        cleaner.Options.Method = core::MethodAnalysis;
        const test::TCleanerRecord record = test::RunCleaner(cleaner);
        EXPECT_EQ(record.events, c.events) << "case: " << c.name;
        EXPECT_TRUE(cleaner.Terminated()) << "case: " << c.name;
    }
}

TEST_F(IECleanerTest, ACleanerDestroyedUnstartedDoesNothing)
{
    SeedIntelliForms();
    {
        TIECleanerThread cleaner(TIECleanerThread::ModeInternetExplorer, 0, true, 0);
        cleaner.Items.set(59);
        cleaner.Options.Method = core::MethodNone;
    }
    EXPECT_TRUE(machine().Registry().KeyExists(HKEY_CURRENT_USER, IntelliForms));
}

TEST_F(IECleanerTest, InstallCleanersFillsTheInternetExplorerAndAolSlots)
{
    InstallCleaners();
    core::TGeneralCleannerThread run(true, false);
    const auto* ie = dynamic_cast<TIECleanerThread*>(run.Cleaner(core::CleanerInternetExplorer));
    const auto* aol = dynamic_cast<TIECleanerThread*>(run.Cleaner(core::CleanerAol));
    ASSERT_NE(ie, nullptr);
    ASSERT_NE(aol, nullptr);
    EXPECT_EQ(ie->Mode(), TIECleanerThread::ModeInternetExplorer);
    EXPECT_EQ(aol->Mode(), TIECleanerThread::ModeAol);
}

// ---- typed URLs and autocomplete forms

TEST_F(IECleanerTest, TypedUrlsAreRewrittenFromTheSafeUrlsNumberedFromZero)
{
    for (const std::uint8_t item : {55, 63}) {
        SeedTypedUrls();
        ASSERT_TRUE(TKeepList::Save(SafeURLsFile,
                                    {"http://www.example.com/", "", "ftp://ftp.example.org/pub/", "news.example.net"}));
        const auto mode = item == 55 ? TIECleanerThread::ModeInternetExplorer : TIECleanerThread::ModeAol;

        const TIERecord record = Run(mode, {item}, core::MethodNone);

        // The blank line of the keep file takes no number.
        const std::vector<std::pair<std::string, std::string>> expected{
            {"url0", "http://www.example.com/"}, {"url1", "ftp://ftp.example.org/pub/"}, {"url2", "news.example.net"}};
        EXPECT_EQ(TypedUrlValues(), expected) << "item " << int(item);
        EXPECT_TRUE(record.run.erased.empty()) << "item " << int(item);
        EXPECT_TRUE(record.details.empty()) << "item " << int(item);
    }
}

TEST_F(IECleanerTest, WithoutSafeUrlsTheTypedUrlsKeyIsLeftEmpty)
{
    SeedTypedUrls();
    Run(TIECleanerThread::ModeInternetExplorer, {55}, core::MethodNone);
    EXPECT_TRUE(machine().Registry().KeyExists(HKEY_CURRENT_USER, TypedUrls));
    EXPECT_TRUE(TypedUrlValues().empty());
}

TEST_F(IECleanerTest, AutocompleteFormsDeleteTheIntelliFormsKey)
{
    for (const std::uint8_t item : {59, 66}) {
        SeedIntelliForms();
        const auto mode = item == 59 ? TIECleanerThread::ModeInternetExplorer : TIECleanerThread::ModeAol;
        Run(mode, {item}, core::MethodNone);
        EXPECT_FALSE(machine().Registry().KeyExists(HKEY_CURRENT_USER, IntelliForms)) << "item " << int(item);
        EXPECT_TRUE(machine().Registry().KeyExists(HKEY_CURRENT_USER, "Software\\Microsoft\\Internet Explorer"));
    }
}

// ---- the cache passes

TEST_F(IECleanerTest, TheCookiePassReportsEveryCookieAndKeepsTheSafeHosts)
{
    for (const std::uint8_t item : {56, 64}) {
        SeedCache();
        // Hosts compared ignoring case, after the "@" of the URL and before its "/".
        ASSERT_TRUE(TKeepList::Save(SafeCookiesFile, {"EXAMPLE.com", "bank.example.org"}));
        const auto mode = item == 56 ? TIECleanerThread::ModeInternetExplorer : TIECleanerThread::ModeAol;

        const TIERecord record = Run(mode, {item}, core::MethodNone);

        std::vector<TDetail> expected;
        for (const TCacheTrace& trace : CookieTraces())
            expected.push_back({trace.file, trace.url, item, static_cast<std::int64_t>(trace.contents.size())});
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(record.details, expected) << "item " << int(item);

        const std::vector<TCacheTrace> cookies = CookieTraces();
        EXPECT_TRUE(Exists(cookies[0].file));
        EXPECT_TRUE(Exists(cookies[1].file));
        EXPECT_FALSE(Exists(cookies[2].file)) << "item " << int(item);
        std::vector<std::string> left{cookies[0].url, cookies[1].url};
        for (const TCacheTrace& page : PageTraces()) {
            left.push_back(page.url); // the file pass's, untouched
            EXPECT_TRUE(Exists(page.file)) << page.file;
        }
        std::sort(left.begin(), left.end());
        EXPECT_EQ(CachedUrls(), left) << "item " << int(item);
    }
}

TEST_F(IECleanerTest, TheFilePassKeepsTheEntriesOfSafeUrlHosts)
{
    for (const std::uint8_t item : {57, 65}) {
        SeedCache();
        // A typed URL keeps the cached files of its host, whatever the case and the path.
        ASSERT_TRUE(TKeepList::Save(SafeURLsFile, {"HTTP://WWW.Example.com/news/today.html"}));
        const auto mode = item == 57 ? TIECleanerThread::ModeInternetExplorer : TIECleanerThread::ModeAol;

        const TIERecord record = Run(mode, {item}, core::MethodNone);

        std::vector<TDetail> expected;
        for (const TCacheTrace& trace : PageTraces())
            expected.push_back({trace.file, trace.url, item, static_cast<std::int64_t>(trace.contents.size())});
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(record.details, expected) << "item " << int(item);

        const std::vector<TCacheTrace> pages = PageTraces();
        EXPECT_TRUE(Exists(pages[0].file));
        EXPECT_TRUE(Exists(pages[1].file));
        EXPECT_FALSE(Exists(pages[2].file));
        EXPECT_FALSE(Exists(pages[3].file));
        std::vector<std::string> left{pages[0].url, pages[1].url};
        for (const TCacheTrace& cookie : CookieTraces())
            left.push_back(cookie.url);
        std::sort(left.begin(), left.end());
        EXPECT_EQ(CachedUrls(), left) << "item " << int(item);
    }
}

TEST_F(IECleanerTest, ACacheEntryWhoseFileIsGoneIsReportedWithSizeZeroAndDeleted)
{
    const TCacheTrace page = PageTraces()[2];
    Cache(page);
    ASSERT_TRUE(machine().Files().DeleteFile(page.file));

    const TIERecord record = Run(TIECleanerThread::ModeInternetExplorer, {57}, core::MethodNone);

    EXPECT_EQ(record.details, (std::vector<TDetail>{{page.file, page.url, 57, 0}}));
    EXPECT_TRUE(CachedUrls().empty());
}

TEST_F(IECleanerTest, ACacheEntryOfFiveGiBIsReportedWithItsWholeSize)
{
    const TCacheTrace page = PageTraces()[2];
    Cache(page);
    // A sparse host file: no disk space is used.
    std::filesystem::resize_file(HostPath(page.file), 5ull << 30);

    const TIERecord record = Run(TIECleanerThread::ModeInternetExplorer, {57}, core::MethodAnalysis);

    EXPECT_EQ(record.details, (std::vector<TDetail>{{page.file, page.url, 57, static_cast<std::int64_t>(5ull << 30)}}));
}

TEST_F(IECleanerTest, ACacheFileInUseStaysWithItsEntryAndThePassGoesOn)
{
    SeedCache();
    const std::vector<TCacheTrace> pages = PageTraces();
    auto held = machine().Files().CreateFile(
        pages[2].file, platform::GENERIC_READ, 0, platform::Disposition::OpenExisting); // no sharing

    const TIERecord record = Run(TIECleanerThread::ModeInternetExplorer, {57}, core::MethodNone);

    EXPECT_EQ(record.details.size(), pages.size());
    EXPECT_TRUE(Exists(pages[2].file));
    for (const std::size_t gone : {0u, 1u, 3u})
        EXPECT_FALSE(Exists(pages[gone].file)) << pages[gone].file;
    EXPECT_TRUE(machine().UrlCache().GetUrlCacheEntryInfo(pages[2].url));
}

TEST_F(IECleanerTest, HostsOfCacheAndCookieUrls)
{
    struct Case
    {
        const char* url;
        const char* host;
    };
    // URL forms of RFC 3986 and of the WinINet cache's own keys.
    const Case hosts[] = {
        {"http://www.example.com/logo.gif", "www.example.com"},
        {"HTTPS://Bank.Example.org:8443/login?next=/", "Bank.Example.org"},
        {"ftp://anonymous:guest@ftp.example.org/pub/", "ftp.example.org"},
        {"http://[2001:db8::1]:8080/", "[2001:db8::1]"},
        {"www.example.com/news", "www.example.com"},
        {"  news.example.net  ", "news.example.net"},
        {"http://example.com?q=1", "example.com"},
        {"", ""},
    };
    for (const Case& c : hosts)
        EXPECT_EQ(UrlHost(c.url), c.host) << "case: " << c.url;
    const Case cookies[] = {
        {"Cookie:user@example.com/", "example.com"},
        {"Cookie:user@bank.example.org/login", "bank.example.org"},
        {"Cookie:ann@mail@example.net/", "mail@example.net"}, // only the first "@" separates
        {"example.com/", "example.com"},
    };
    for (const Case& c : cookies)
        EXPECT_EQ(CookieUrlHost(c.url), c.host) << "case: " << c.url;
}

// ---- folders

TEST_F(IECleanerTest, BrowserHistorySweepsTheHistoryFolderAndClearsTheStore)
{
    const std::vector<std::string> files = SeedHistory();

    const TIERecord record = Run(TIECleanerThread::ModeInternetExplorer, {58}, core::MethodNone);

    for (const std::string& file : files)
        EXPECT_FALSE(Exists(file)) << file;
    EXPECT_EQ(record.run.erased.size(), files.size());
    for (const TErased& erased : record.run.erased)
        EXPECT_TRUE(erased.success && erased.item == 58) << erased;
    EXPECT_TRUE(VisitedUrls().empty());
}

TEST_F(IECleanerTest, AnUnusableHistoryFolderSweepsNothingButTheStoreIsStillCleared)
{
    // A file in each place a bad value would lead a sweep to: the drive's root, and the current
    // folder (the program folder) where a relative path would resolve.
    WriteFile("C:\\boot.ini", "[boot loader]");
    WriteFile(machine().ProgramFolder() + "History\\kept.txt", "kept");
    const std::vector<std::string> files = SeedHistory();
    const char* values[] = {"", "   ", "History", "\\", "C:", "C:\\", "C:\\\\"};
    for (const char* value : values) {
        auto key = machine().Registry().Create(HKEY_CURRENT_USER, ShellFolders);
        ASSERT_TRUE(key && key->SetString("History", value));
        ASSERT_TRUE(machine().UrlHistory().AddUrl("http://www.example.com/", "Example"));

        const TIERecord record = Run(TIECleanerThread::ModeInternetExplorer, {58}, core::MethodNone);

        EXPECT_TRUE(record.run.erased.empty())
            << "case: \"" << value << "\" " << ::testing::PrintToString(record.run.erased);
        EXPECT_TRUE(Exists("C:\\boot.ini")) << "case: \"" << value << "\"";
        EXPECT_TRUE(Exists(machine().ProgramFolder() + "History\\kept.txt")) << "case: \"" << value << "\"";
        for (const std::string& file : files)
            EXPECT_TRUE(Exists(file)) << "case: \"" << value << "\" " << file;
        EXPECT_TRUE(VisitedUrls().empty()) << "case: \"" << value << "\"";
    }
    // The value missing altogether.
    ASSERT_TRUE(machine().Registry().DeleteValue(HKEY_CURRENT_USER, ShellFolders, "History"));
    const TIERecord record = Run(TIECleanerThread::ModeInternetExplorer, {58}, core::MethodNone);
    EXPECT_TRUE(record.run.erased.empty());
    EXPECT_TRUE(Exists("C:\\boot.ini"));
}

TEST_F(IECleanerTest, PersonalFavoritesAreSwept)
{
    const std::vector<std::string> files = SeedFavorites();
    const TIERecord record = Run(TIECleanerThread::ModeInternetExplorer, {60}, core::MethodNone);
    for (const std::string& file : files)
        EXPECT_FALSE(Exists(file)) << file;
    EXPECT_EQ(record.run.erased.size(), files.size());
}

TEST_F(IECleanerTest, AnUnresolvableFavoritesFolderSweepsNothing)
{
    const std::vector<std::string> files = SeedFavorites();
    WriteFile("C:\\boot.ini", "[boot loader]");
    for (const char* value : {"", "Favorites", "C:\\"}) {
        TTestIECleaner cleaner(TIECleanerThread::ModeInternetExplorer, 0, true, 0);
        cleaner.folders[Csidl::Favorites] = value;
        const TIERecord record = Run(cleaner, {60}, core::MethodNone);
        EXPECT_TRUE(record.run.erased.empty())
            << "case: \"" << value << "\" " << ::testing::PrintToString(record.run.erased);
        EXPECT_EQ(record.run.events, (std::vector<std::string>{"started 60", "finished 60"}));
    }
    for (const std::string& file : files)
        EXPECT_TRUE(Exists(file)) << file;
    EXPECT_TRUE(Exists("C:\\boot.ini"));
}

TEST_F(IECleanerTest, DownloadedProgramFilesFollowTheActiveXCacheValue)
{
    const std::vector<std::string> files = SeedDownloadedProgramFiles();
    WriteFile("C:\\boot.ini", "[boot loader]");
    WriteFile(machine().ProgramFolder() + "Downloaded Program Files\\kept.txt", "kept");
    struct Case
    {
        const char* name;
        std::optional<std::string> value;
        platform::RegType type;
        bool swept;
    };
    const Case cases[] = {
        {"missing value", std::nullopt, platform::RegType::Sz, false},
        {"empty", "", platform::RegType::Sz, false},
        {"relative", "Downloaded Program Files", platform::RegType::Sz, false},
        {"drive root", "C:\\", platform::RegType::Sz, false},
        {"expandable", "%SystemRoot%\\Downloaded Program Files", platform::RegType::ExpandSz, true},
        {"plain", Windows() + "\\Downloaded Program Files", platform::RegType::Sz, true},
    };
    for (const Case& c : cases) {
        for (const std::string& file : files)
            WriteFile(file, "control");
        auto key = machine().Registry().Create(HKEY_LOCAL_MACHINE, InternetSettings);
        ASSERT_TRUE(key);
        key->DeleteValue("ActiveXCache");
        if (c.value) {
            ASSERT_TRUE(key->SetString("ActiveXCache", *c.value, c.type));
        }

        const TIERecord record = Run(TIECleanerThread::ModeInternetExplorer, {62}, core::MethodNone);

        EXPECT_EQ(record.run.erased.size(), c.swept ? files.size() : 0u) << "case: " << c.name;
        for (const std::string& file : files)
            EXPECT_EQ(Exists(file), !c.swept) << "case: " << c.name << " " << file;
        EXPECT_TRUE(Exists("C:\\boot.ini")) << "case: " << c.name;
        EXPECT_TRUE(Exists(machine().ProgramFolder() + "Downloaded Program Files\\kept.txt")) << "case: " << c.name;
    }
}

// ---- index.dat

TEST_F(IECleanerTest, IndexDatFilesOfXpAreScheduledAndGoAtTheRestart)
{
    const std::vector<std::string> files = SeedIndexDat();
    const TCacheTrace page = PageTraces()[0];
    WriteFile(page.file, page.contents);

    const TIERecord record = Run(TIECleanerThread::ModeInternetExplorer, {61}, core::MethodNone);

    std::vector<TErased> expected;
    for (const std::string& file : files)
        expected.push_back({file, 61, true, 16384});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(record.run.erased, expected);
    // Still there until Windows restarts; the cache's attributes are cleared on the way.
    for (const std::string& file : files)
        EXPECT_TRUE(Exists(file)) << file;
    EXPECT_EQ(machine().Files().GetFileAttributes(files[1]) & HiddenSystem, 0u);
    EXPECT_EQ(machine().Files().GetFileAttributes(Content()) & HiddenSystem, 0u);
    EXPECT_EQ(machine().Files().GetFileAttributes(files[0]) & HiddenSystem, HiddenSystem); // not in the walk

    machine().Reboot();
    for (const std::string& file : files)
        EXPECT_FALSE(Exists(file)) << file;
    EXPECT_TRUE(Exists(page.file));
}

TEST_F(IECleanerTest, IndexDatGoesToWininitOnSystemsWithoutRestartDeletion)
{
    struct Case
    {
        const char* name;
        platform::WindowsVersion version;
        bool modern;
    };
    const Case cases[] = {
        {"98", platform::WindowsVersion::Win98, false},
        {"2000", platform::WindowsVersion::Win2000, true},
        {"2003", platform::WindowsVersion::Win2003, true},
        {"Vista", platform::WindowsVersion::Vista, true},
        {"7", platform::WindowsVersion::Win7, false},
    };
    for (const Case& c : cases) {
        platform::CreateOptions options;
        options.version = c.version;
        options.driveCapacity = 64ull << 20;
        RecreateMachine(options);
        const std::vector<std::string> files = SeedIndexDat();
        const std::string wininit = Windows() + "\\WININIT.INI";
        // Another program's pending deletion must survive ours.
        WriteFile(Windows() + "\\setup.tmp", "x");
        WriteFile(wininit, "[rename]\r\nNUL=" + Windows() + "\\setup.tmp\r\n");

        const TIERecord record = Run(TIECleanerThread::ModeInternetExplorer, {61}, core::MethodNone);

        if (c.modern) {
            EXPECT_EQ(record.run.erased.size(), files.size()) << "case: " << c.name;
            EXPECT_EQ(ReadFile(wininit), "[rename]\r\nNUL=" + Windows() + "\\setup.tmp\r\n") << "case: " << c.name;
        } else {
            EXPECT_TRUE(record.run.erased.empty()) << "case: " << c.name;
            EXPECT_EQ(ReadFile(wininit),
                      "[rename]\r\nNUL=" + Windows() + "\\setup.tmp\r\nNUL=" + Cookies() + "\\index.dat\r\n")
                << "case: " << c.name;
        }
        machine().Reboot();
        EXPECT_FALSE(Exists(files[0])) << "case: " << c.name;
        EXPECT_FALSE(Exists(Windows() + "\\setup.tmp")) << "case: " << c.name;
        // Without restart deletion the cache's index files are left alone.
        EXPECT_EQ(Exists(files[1]), !c.modern) << "case: " << c.name;
    }
}

TEST_F(IECleanerTest, ASecondRunBeforeTheRestartDoesNotRepeatTheWininitLine)
{
    platform::CreateOptions options;
    options.version = platform::WindowsVersion::Win98;
    options.driveCapacity = 64ull << 20;
    RecreateMachine(options);
    SeedIndexDat();
    Run(TIECleanerThread::ModeInternetExplorer, {61}, core::MethodNone);
    Run(TIECleanerThread::ModeInternetExplorer, {61}, core::MethodNone);
    EXPECT_EQ(ReadFile(Windows() + "\\WININIT.INI"), "[rename]\r\nNUL=" + Cookies() + "\\index.dat\r\n");
}

// ---- analysis

TEST_F(IECleanerTest, AnAnalysisReportsWhatWouldGoAndChangesNothing)
{
    SeedTypedUrls();
    SeedIntelliForms();
    SeedCache();
    const std::vector<std::string> history = SeedHistory();
    const std::vector<std::string> favorites = SeedFavorites();
    const std::vector<std::string> programs = SeedDownloadedProgramFiles();
    const std::vector<std::string> indexDat = SeedIndexDat();
    ASSERT_TRUE(TKeepList::Save(SafeURLsFile, {"http://www.example.com/"}));
    const auto registry = machine().Registry().ExportReg();
    const auto drive = Drive();
    const auto cache = CacheEntries();
    const auto visited = VisitedUrls();

    const TIERecord record =
        Run(TIECleanerThread::ModeInternetExplorer, {55, 56, 57, 58, 59, 60, 61, 62}, core::MethodAnalysis);

    EXPECT_EQ(machine().Registry().ExportReg(), registry); // typed URLs, IntelliForms, no pending rename
    EXPECT_EQ(Drive(), drive);                             // files, folders and attributes
    EXPECT_EQ(CacheEntries(), cache);
    EXPECT_EQ(VisitedUrls(), visited);
    EXPECT_FALSE(Exists(Windows() + "\\WININIT.INI"));

    EXPECT_EQ(record.details.size(), CookieTraces().size() + PageTraces().size());
    std::vector<std::string> reported;
    for (const TErased& erased : record.run.erased) {
        EXPECT_TRUE(erased.success) << erased;
        reported.push_back(erased.name);
    }
    std::vector<std::string> expected = history;
    expected.insert(expected.end(), favorites.begin(), favorites.end());
    expected.insert(expected.end(), programs.begin(), programs.end());
    expected.insert(expected.end(), indexDat.begin(), indexDat.end());
    std::sort(expected.begin(), expected.end());
    std::sort(reported.begin(), reported.end());
    EXPECT_EQ(reported, expected);
}

TEST_F(IECleanerTest, AnAnalysisRunListsTheCookiesInTheWindowCopy)
{
    InstallCleaners();
    SeedCache();
    ASSERT_TRUE(core::TSettingsManager::WriteBool(56, true));

    core::TGeneralCleannerThread run(true, true);
    run.CleanerSet.reset();
    run.CleanerSet.set(core::CleanerInternetExplorer);
    run.Resume();
    run.WaitFor();

    std::string expected;
    for (const TCacheTrace& cookie : CookieTraces())
        expected += "56%" + cookie.file + "%" + std::to_string(cookie.contents.size()) + "\r\n";
    EXPECT_EQ(ReadFile(run.WindowCopyPath()), expected);
    EXPECT_EQ(CachedUrls().size(), CookieTraces().size() + PageTraces().size());
}

} // namespace
} // namespace lumexa::cleaners
