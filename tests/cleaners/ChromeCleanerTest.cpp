#include "cleaners/ChromeCleaner.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cleaners/ChromeProfiles.h"
#include "cleaners/CleanerRun.h"
#include "cleaners/ProfilesFinder.h"
#include "core/SecureDeleteOptions.h"
#include "platform/FileSystem.h"
#include "platform/Host.h"
#include "platform/Machine.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "support/MachineTest.h"
#include "support/TempDir.h"

namespace lumexa::cleaners {
namespace {

namespace fs = std::filesystem;
using platform::HKEY_LOCAL_MACHINE;
using test::RunCleaner;
using test::TCleanerRecord;
using test::WindowsPathOf;

// Written by Chromium 156 (scripts/make-browser-fixtures; tests/cleaners/fixtures/browsers/
// NOTES.md): "Default" visited pages whose addresses hold "ocelot", "Profile 1" pages with
// "narwhal".
const std::string Fixture = std::string(LUMEXA_BROWSER_FIXTURES) + "/chromium-156.0.8078.129";
constexpr std::string_view Words[] = {"ocelot", "narwhal"};

// The word as Chromium writes it in UTF-8 or UTF-16 (session files hold both).
bool Names(const std::string& bytes, std::string_view word)
{
    std::string wide;
    for (const char c : word)
        wide.append({c, '\0'});
    return bytes.find(word) != std::string::npos || bytes.find(wide) != std::string::npos;
}

// Every file below a host folder, by its path relative to the folder, with its bytes.
std::map<std::string, std::string> HostFiles(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (!entry.is_symlink() && entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = test::ReadHostFile(entry.path().string());
    return files;
}

std::vector<std::string> FilesNamingAWord(const std::string& folder)
{
    std::vector<std::string> naming;
    for (const auto& [path, bytes] : HostFiles(folder))
        for (const std::string_view word : Words)
            if (Names(bytes, word))
                naming.push_back(path + " (" + std::string(word) + ")");
    return naming;
}

void CopyFixture(const std::string& to)
{
    fs::create_directories(to);
    fs::copy(Fixture, to, fs::copy_options::recursive);
}

TEST(LocalStateTest, ListsTheProfilesOfTheInfoCache)
{
    struct Case
    {
        const char* json;
        bool ok;
        std::vector<std::string> names;
    };
    const std::string deep = std::string(100, '[') + std::string(100, ']');
    const Case cases[] = {
        {R"({"profile":{"info_cache":{"Default":{"name":"Ann"},"Profile 1":{"name":"Bob"}},"last_used":"Profile 1"}})",
         true,
         {"Default", "Profile 1"}},
        // Only the members of info_cache name profiles, not what they hold nor other lists.
        {R"({"profile":{"last_active_profiles":["Profile 9"],"info_cache":{"Profile 2":{"Default":{}}}},
            "info_cache":{"Profile 8":{}}})",
         true,
         {"Profile 2"}},
        // A name that would reach outside "User Data" or is not a folder name is left out.
        {R"({"profile":{"info_cache":{"..":{},"a\\b":{},"c/d":{},"":{},"e:f":{},"Profile 3":{},"profile 3":{}}}})",
         true,
         {"Profile 3"}},
        {R"({"profile":{"info_cache":[]}})", true, {}},
        {R"({"browser":{}})", true, {}},
        {"", false, {}},
        {R"({"profile":{"info_cache":{"Default":{})", false, {}},
        {"not json", false, {}},
    };
    for (const Case& c : cases) {
        const auto names = ParseLocalStateProfiles(c.json);
        ASSERT_EQ(names.Ok(), c.ok) << c.json << ": " << names.ErrorMessage();
        if (names) {
            EXPECT_EQ(*names, c.names) << c.json;
        }
    }
    EXPECT_FALSE(ParseLocalStateProfiles(deep).Ok());
    EXPECT_NE(ParseLocalStateProfiles(deep).ErrorMessage().find("nests deeper"), std::string::npos);
    EXPECT_FALSE(ParseLocalStateProfiles(std::string(MaxLocalStateSize + 1, ' ')).Ok());

    const auto real = ParseLocalStateProfiles(test::ReadHostFile(Fixture + "/Local State"));
    ASSERT_TRUE(real) << real.ErrorMessage();
    EXPECT_EQ(*real, (std::vector<std::string>{"Default", "Profile 1"}));
}

class ChromeCleanerTest : public test::MachineTest
{
protected:
    std::string UserData()
    {
        return machine().Shell().SpecialFolder(platform::Csidl::LocalAppData).value_or("") +
               "\\Google\\Chrome\\User Data";
    }
    std::string HostOf(const std::string& windowsPath) { return machine().Files().HostPath(windowsPath).value_or(""); }

    TCleanerRecord Run(std::initializer_list<std::uint8_t> items, std::uint8_t method = core::MethodNone)
    {
        return test::RunCleanerItems<TChromeCleanerThread>(items, method);
    }

    void Select(const std::string& userData, bool selected = true)
    {
        auto key = machine().Registry().Create(HKEY_LOCAL_MACHINE, ChromeProfilesKey);
        ASSERT_TRUE(key && key->SetString(userData, FormatStoredProfile({userData, selected})));
    }
};

TEST_F(ChromeCleanerTest, ItemsLeaveNoTraceOfAVisitedPageInEveryProfile)
{
    const std::string host = HostOf(UserData());
    ASSERT_FALSE(host.empty());
    CopyFixture(host);
    ASSERT_FALSE(FilesNamingAWord(host).empty());

    const TCleanerRecord analysis = Run({82, 83, 84, 85}, core::MethodAnalysis);
    EXPECT_FALSE(analysis.erased.empty());
    EXPECT_EQ(HostFiles(host), HostFiles(Fixture)) << "an analysis changes nothing";

    const TCleanerRecord record = Run({82, 83, 84, 85});

    EXPECT_EQ(FilesNamingAWord(host), std::vector<std::string>{});
    for (const test::TErased& erased : record.erased)
        EXPECT_TRUE(erased.success) << erased.name;
    // What the items do not name stays: the profiles' settings and saved passwords, the list of
    // profiles.
    for (const char* kept :
         {"Local State", "Default/Preferences", "Default/Login Data", "Profile 1/Preferences", "Profile 1/Login Data"})
        EXPECT_TRUE(fs::exists(host + "/" + kept)) << kept;
    EXPECT_FALSE(fs::exists(host + "/Profile 1/History"));
    EXPECT_FALSE(fs::exists(host + "/Default/Sessions/Session_13441635535564224"));
}

// Each item takes the files current versions write for its trace, in every profile: the listed
// ones, and a "Profile N" with its "Preferences" that "Local State" does not list yet.
TEST_F(ChromeCleanerTest, EachItemTakesItsFilesInEveryProfile)
{
    const std::string u = UserData();
    WriteFile(u + "\\Local State", R"({"profile":{"info_cache":{"Default":{},"Work":{}}}})");
    const std::map<std::uint8_t, std::vector<std::string>> traces{
        {82,
         {"History Index 2026-11",
          "Archived History",
          "Visited Links",
          "Web Data",
          "Web Data-journal",
          "History-journal",
          "Top Sites",
          "Top Sites-journal",
          "Favicons",
          "Favicons-journal",
          "Shortcuts",
          "Network Action Predictor",
          "Network Action Predictor-journal",
          "Sessions\\Session_1334",
          "Sessions\\Tabs_1334",
          "Sessions_Encrypted\\Session_1335"}},
        {83, {"Cookies", "Cookies-journal", "Network\\Cookies", "Network\\Cookies-journal"}},
        {84, {"Cache\\Cache_Data\\f_000001", "Code Cache\\js\\index", "GPUCache\\data_0"}},
        {85, {"History"}},
    };
    const std::vector<std::string> bystanders{
        "Preferences", "Login Data", "Bookmarks", "Network\\TransportSecurity", "Sessions\\Other"};
    const std::vector<std::string> profiles{"Default", "Work", "Profile 7"};
    for (const auto& [item, names] : traces) {
        for (const std::string& profile : profiles) {
            for (const std::string& name : names)
                WriteFile(u + "\\" + profile + "\\" + name, "trace");
            for (const std::string& name : bystanders)
                WriteFile(u + "\\" + profile + "\\" + name, "kept");
        }
        // Neither listed nor holding "Preferences": not a profile.
        WriteFile(u + "\\Profile 9\\History", "not a profile's");
        WriteFile(u + "\\Guest Profile\\History", "not listed");

        const TCleanerRecord record = Run({item});

        for (const std::string& profile : profiles) {
            for (const std::string& name : names)
                EXPECT_FALSE(Exists(u + "\\" + profile + "\\" + name)) << int(item) << ": " << profile << "\\" << name;
            for (const std::string& name : bystanders)
                EXPECT_TRUE(Exists(u + "\\" + profile + "\\" + name)) << int(item) << ": " << profile << "\\" << name;
        }
        EXPECT_EQ(record.erased.size(), names.size() * profiles.size()) << int(item);
        EXPECT_TRUE(Exists(u + "\\Profile 9\\History"));
        EXPECT_TRUE(Exists(u + "\\Guest Profile\\History"));
    }
}

TEST_F(ChromeCleanerTest, ADamagedLocalStateStillFindsTheProfilesByTheirPreferences)
{
    const std::string u = UserData();
    WriteFile(u + "\\Local State", "{\"profile\":{\"info_cache\":{");
    for (const char* profile : {"Default", "Profile 2", "Profile 10"}) {
        WriteFile(u + "\\" + profile + "\\Preferences", "{}");
        WriteFile(u + "\\" + profile + "\\Cookies", "cookies");
    }
    EXPECT_EQ(ChromeProfileFolders(u),
              (std::vector<std::string>{u + "\\Default", u + "\\Profile 2", u + "\\Profile 10"}));

    Run({83});

    for (const char* profile : {"Default", "Profile 2", "Profile 10"})
        EXPECT_FALSE(Exists(u + "\\" + profile + "\\Cookies")) << profile;
}

// A Chromium of the host is cleaned only once the user selected its "User Data" folder; its
// cache lies in the XDG cache folder. Nothing of an unselected one, nor what a link in the
// selected one points at, is touched.
TEST_F(ChromeCleanerTest, AHostChromiumIsCleanedOnlyWhenSelected)
{
    const test::TempDir home;
    const std::string selected = home / ".config/chromium";
    const std::string other = home / "other/.config/chromium";
    const std::string outside = home / "outside";
    CopyFixture(selected);
    CopyFixture(other);
    test::WriteHostFile(home / ".cache/chromium/Default/Cache/Cache_Data/f_1", "ocelot's page");
    test::WriteHostFile(home / ".cache/chromium/Profile 1/Cache/Cache_Data/f_2", "narwhal's page");
    test::WriteHostFile(outside + "/Preferences", "{}");
    test::WriteHostFile(outside + "/History", "ocelot elsewhere");
    fs::create_directory_symlink(outside, selected + "/Profile 4");
    const auto otherBefore = HostFiles(other);
    EXPECT_TRUE(IsChromeUserData(WindowsPathOf(selected)));

    Run({82, 83, 84, 85});
    EXPECT_EQ(FilesNamingAWord(selected).size(), FilesNamingAWord(Fixture).size()) << "not selected yet";

    Select(WindowsPathOf(other), false);
    Select(WindowsPathOf(selected));
    Run({82, 83, 84, 85});

    EXPECT_EQ(FilesNamingAWord(selected), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(home / ".cache/chromium/Default")) << "the emptied cache folder goes";
    EXPECT_FALSE(fs::exists(home / ".cache/chromium/Profile 1"));
    EXPECT_EQ(HostFiles(other), otherBefore);
    EXPECT_EQ(test::ReadHostFile(outside + "/History"), "ocelot elsewhere");
}

// A browser of the host that runs keeps its databases open and writing: they are reported as not
// erased and stay, until the browser has ended (its mark left by a crash does not count).
TEST_F(ChromeCleanerTest, AHostBrowserThatRunsKeepsItsDatabases)
{
    const test::TempDir home;
    const std::string userData = home / ".config/chromium";
    CopyFixture(userData);
    Select(WindowsPathOf(userData));
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ASSERT_GT(ended, 0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);

    struct Case
    {
        std::string mark;
        bool inUse;
    };
    const Case cases[] = {
        {platform::HostName() + "-" + std::to_string(::getpid()), true},
        {"another-host-" + std::to_string(::getpid()), true},
        {platform::HostName() + "-" + std::to_string(ended), false},
    };
    for (const Case& c : cases) {
        fs::remove(userData + "/SingletonLock");
        fs::create_symlink(c.mark, userData + "/SingletonLock");

        const TCleanerRecord record = Run({83});

        ASSERT_FALSE(record.erased.empty()) << c.mark;
        for (const test::TErased& erased : record.erased)
            EXPECT_EQ(erased.success, !c.inUse) << c.mark << ": " << erased.name;
        EXPECT_EQ(fs::exists(userData + "/Default/Cookies"), c.inUse) << c.mark;
        EXPECT_EQ(fs::exists(userData + "/Profile 1/Cookies"), c.inUse) << c.mark;
    }
}

} // namespace
} // namespace lumexa::cleaners
