/*
 * Tests how Mozilla-family profiles are found and remembered. ReadProfilesIni turns profiles.ini
 * text into name and path entries, resolved against the folder that holds the file.
 * ParseStoredProfile and FormatStoredProfile convert the "path,flag" registry data in both
 * directions. TProfilesFinder walks its roots on a thread of its own and reports each folder it
 * enters and each profile through callbacks. LoadSavedProfiles and ReadStoredProfiles read a
 * registry key. The fixture tests run on the simulated machine of test::MachineTest, whose files
 * and registry WriteFile and machine() reach.
 */
#include "cleaners/ProfilesFinder.h"

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/FileSystem.h"
#include "platform/Machine.h"
#include "platform/Registry.h"
#include "support/MachineTest.h"
#include "support/TempDir.h"

namespace lumexa::cleaners {
namespace {

using platform::HKEY_LOCAL_MACHINE;

// profiles.ini as Firefox 3 wrote it on Windows (keys in this order, "/" in relative paths).
constexpr const char* FireFox3ProfilesIni = "[General]\r\n"
                                            "StartWithLastProfile=1\r\n"
                                            "\r\n"
                                            "[Profile0]\r\n"
                                            "Name=default\r\n"
                                            "IsRelative=1\r\n"
                                            "Path=Profiles/abc.default\r\n"
                                            "Default=1\r\n"
                                            "\r\n"
                                            "[Profile1]\r\n"
                                            "Name=work\r\n"
                                            "IsRelative=0\r\n"
                                            "Path=D:\\Mozilla Work\\xyz.work\r\n";

// profiles.ini as a current Firefox writes it on Linux (~/.mozilla/firefox/profiles.ini): an
// [Install...] section first, profiles relative to the folder itself, [General] last.
constexpr const char* CurrentLinuxProfilesIni = "[Install4F96D1932A9F858E]\n"
                                                "Default=k2l8vs0q.default-release\n"
                                                "Locked=1\n"
                                                "\n"
                                                "[Profile1]\n"
                                                "Name=default\n"
                                                "IsRelative=1\n"
                                                "Path=qz41w1bd.default\n"
                                                "Default=1\n"
                                                "\n"
                                                "[Profile0]\n"
                                                "Name=default-release\n"
                                                "IsRelative=1\n"
                                                "Path=k2l8vs0q.default-release\n"
                                                "\n"
                                                "[General]\n"
                                                "StartWithLastProfile=1\n"
                                                "Version=2\n";

using test::WindowsPathOf;

// Each case pairs profiles.ini text with the folder it lies in, which always ends in a backslash.
// Profiles come out in file order, not by section number: in the Linux text [Profile1] comes
// first, so "default" is listed before "default-release". A relative Path is joined to the folder
// with "/" turned into "\", so "Profiles/abc.default" under "C:\Data\Mozilla\Firefox\" gives
// "C:\Data\Mozilla\Firefox\Profiles\abc.default".
TEST(ProfilesIniTest, ReadsTheProfilesOfEachSection)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::string folder;
        // Each expected entry is name, path and a third string, which is empty in every case here.
        TFoundProfiles expected;
    };
    // An absolute host path such as "/srv/ff/p1" borrows the drive of the folder, giving
    // "Z:\srv\ff\p1", while a UNC path is kept as written. A section only counts when Name,
    // IsRelative and Path come in that order and all three are non-empty. Any other order, an
    // empty value, or a profile cut off by the next section drops that profile.
    const std::vector<Case> cases = {
        {"Firefox 3 on Windows",
         FireFox3ProfilesIni,
         "C:\\Data\\Mozilla\\Firefox\\",
         {{"default", "C:\\Data\\Mozilla\\Firefox\\Profiles\\abc.default", ""},
          {"work", "D:\\Mozilla Work\\xyz.work", ""}}},
        {"current Firefox on Linux",
         CurrentLinuxProfilesIni,
         "Z:\\home\\ann\\.mozilla\\firefox\\",
         {{"default", "Z:\\home\\ann\\.mozilla\\firefox\\qz41w1bd.default", ""},
          {"default-release", "Z:\\home\\ann\\.mozilla\\firefox\\k2l8vs0q.default-release", ""}}},
        {"an absolute host path takes the drive of the file",
         "[Profile0]\nName=elsewhere\nIsRelative=0\nPath=/srv/ff/p1\n",
         "Z:\\home\\ann\\.mozilla\\firefox\\",
         {{"elsewhere", "Z:\\srv\\ff\\p1", ""}}},
        {"a network path stays",
         "[Profile0]\nName=net\nIsRelative=0\nPath=\\\\server\\share\\p\n",
         "C:\\Mozilla\\Firefox\\",
         {{"net", "\\\\server\\share\\p", ""}}},
        {"keys ignore case",
         "[PROFILE0]\nname=Lower\nisrelative=1\npath=Profiles/l.default\n",
         "C:\\Mozilla\\Firefox\\",
         {{"Lower", "C:\\Mozilla\\Firefox\\Profiles\\l.default", ""}}},
        // Firefox itself skips a profile without IsRelative; the next one keeps its own name.
        {"a section without IsRelative is skipped and the next is whole",
         "[Profile0]\nName=broken\nPath=Profiles/broken\n[Profile1]\nName=good\nIsRelative=0\nPath=E:\\good\n",
         "C:\\Mozilla\\Firefox\\",
         {{"good", "E:\\good", ""}}},
        {"a relative flag never carries into the next section",
         "[Profile0]\nName=first\nIsRelative=0\n[Profile1]\nName=second\nIsRelative=1\nPath=p2\n",
         "C:\\Mozilla\\Firefox\\",
         {{"second", "C:\\Mozilla\\Firefox\\p2", ""}}},
        {"a profile cut short by another section is dropped",
         "[Profile0]\nName=cut\nIsRelative=1\n[General]\nPath=general\n",
         "C:\\Mozilla\\Firefox\\",
         {}},
        {"a UTF-8 byte-order mark before the first section",
         "\xEF\xBB\xBF[Profile0]\r\nName=bom\r\nIsRelative=1\r\nPath=Profiles/b.default\r\n",
         "C:\\Mozilla\\Firefox\\",
         {{"bom", "C:\\Mozilla\\Firefox\\Profiles\\b.default", ""}}},
        {"keys out of order", "[Profile0]\nPath=p\nIsRelative=1\nName=n\n", "C:\\Mozilla\\Firefox\\", {}},
        {"empty values do not count", "[Profile0]\nName=\nIsRelative=1\nPath=p\n", "C:\\Mozilla\\Firefox\\", {}},
        {"no profile section", "Name=n\nIsRelative=1\nPath=p\n", "C:\\Mozilla\\Firefox\\", {}},
        {"empty file", "", "C:\\Mozilla\\Firefox\\", {}},
    };
    // The case name is streamed into each failure, so a failing row can be told apart inside the
    // single test.
    for (const Case& c : cases)
        EXPECT_EQ(ReadProfilesIni(c.text, c.folder), c.expected) << "case: " << c.name;
}

// Stored data is a path, a comma, then the flag, where "1" marks the profile as selected. Trailing
// separators are stripped from the path, so "C:\Profiles\p\,1" gives "C:\Profiles\p". Data is
// refused when the path is relative, rooted without a drive, only a drive or drive root, an empty
// UNC prefix, or joined to the flag by a semicolon.
TEST(ProfilesIniTest, StoredDataSelectsOnlyAbsoluteProfileFolders)
{
    struct Case
    {
        const char* data;
        bool valid;
        std::string path;
        bool selected;
    };
    const std::vector<Case> cases = {
        {"C:\\Data\\Mozilla\\Firefox\\Profiles\\abc.default,1",
         true,
         "C:\\Data\\Mozilla\\Firefox\\Profiles\\abc.default",
         true},
        {"C:\\Data\\Mozilla\\Firefox\\Profiles\\abc.default,0",
         true,
         "C:\\Data\\Mozilla\\Firefox\\Profiles\\abc.default",
         false},
        {"Z:\\home\\ann\\.mozilla\\firefox\\qz41w1bd.default,1",
         true,
         "Z:\\home\\ann\\.mozilla\\firefox\\qz41w1bd.default",
         true},
        {"C:\\Profiles\\p\\,1", true, "C:\\Profiles\\p", true},
        {"\\\\server\\share\\p,1", true, "\\\\server\\share\\p", true},
        // Found by stored_profile_fuzz: a second trailing separator stayed and did not read back.
        {"C:\\Profiles\\p\\\\,1", true, "C:\\Profiles\\p", true},
        {"\\\\server\\share\\p\\/,0", true, "\\\\server\\share\\p", false},
        // Each of these would make the cleaners sweep a drive's root or the current folder.
        {"x,1", false, "", false},
        {",1", false, "", false},
        {"1", false, "", false},
        {"", false, "", false},
        {"C:,1", false, "", false},
        {"C:\\,1", false, "", false},
        {"C:\\\\,1", false, "", false},
        {"Profiles\\abc.default,1", false, "", false},
        {"\\Profiles\\abc.default,1", false, "", false},
        {"\\\\,1", false, "", false},
        {"C:\\Profiles\\p;1", false, "", false},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseStoredProfile(c.data);
        // ASSERT ends the whole test at the first row whose validity differs, so the later rows
        // are not checked after such a failure.
        ASSERT_EQ(parsed.has_value(), c.valid) << "case: " << c.data;
        if (parsed) {
            EXPECT_EQ(parsed->path, c.path) << "case: " << c.data;
            EXPECT_EQ(parsed->selected, c.selected) << "case: " << c.data;
            // What the window and the CLI write reads back as the same profile.
            const auto again = ParseStoredProfile(FormatStoredProfile(*parsed));
            ASSERT_TRUE(again.has_value()) << "case: " << c.data;
            EXPECT_EQ(again->path, parsed->path) << "case: " << c.data;
            EXPECT_EQ(again->selected, parsed->selected) << "case: " << c.data;
        }
    }
}

// Fixture whose files and registry belong to the simulated machine, so seeded profiles never touch
// real disks.
class ProfilesFinderTest : public test::MachineTest
{
protected:
    // Gathers what the two callbacks report during one search, in the order they fire.
    struct TResult
    {
        std::vector<std::string> folders;
        TFoundProfiles profiles;
    };

    // Builds a finder for one profile kind, adds the roots in the given order, and runs it to the
    // end.
    static TResult Find(std::uint8_t kind, const std::vector<std::string>& roots)
    {
        TProfilesFinder finder(kind);
        for (const std::string& root : roots)
            finder.AddRoot(root);
        return Run(finder);
    }

    // Events run on the finder's thread; the result is read once it has ended.
    static TResult Run(TProfilesFinder& finder)
    {
        // The lambdas capture result by reference. They must not outlive this call, which holds
        // because WaitFor returns only after the search has ended.
        TResult result;
        finder.OnSearchFolder = [&](const std::string& folder) { result.folders.push_back(folder); };
        finder.OnProfileFound = [&](const std::string& name, const std::string& path, const std::string& third) {
            result.profiles.push_back({name, path, third});
        };
        finder.Resume();
        finder.WaitFor();
        // A search that ran out of folders on its own still reports Terminated afterwards.
        EXPECT_TRUE(finder.Terminated());
        return result;
    }

    // Writes a one-profile file whose relative path is "Profiles/<name>", so the expected path is
    // always the folder plus "\Profiles\" plus the name.
    void SeedProfilesIni(const std::string& folder, const std::string& name)
    {
        WriteFile(folder + "\\profiles.ini",
                  "[Profile0]\r\nName=" + name + "\r\nIsRelative=1\r\nPath=Profiles/" + name + "\r\n");
    }
};

// Five folders hold a profiles.ini, but each kind reads only the one folder whose path ends the
// way that kind needs. "Firefox Backup" and "Other" yield nothing for any kind. A file that is
// merely named like profiles.ini is not read. The kind value 7 yields no profiles at all.
TEST_F(ProfilesFinderTest, OnlyAFolderEndingWithTheMarkerWordHoldsProfiles)
{
    SeedProfilesIni("C:\\Data\\Mozilla\\Firefox", "fox");
    SeedProfilesIni("C:\\Data\\Netscape\\Navigator", "nav");
    SeedProfilesIni("C:\\Data\\Thunderbird", "bird");
    SeedProfilesIni("C:\\Data\\Firefox Backup", "backup");
    SeedProfilesIni("C:\\Data\\Other", "other");
    WriteFile("C:\\Data\\Mozilla\\Firefox\\notprofiles.ini", "[Profile0]\r\nName=n\r\nIsRelative=1\r\nPath=n\r\n");
    struct Case
    {
        std::uint8_t kind;
        TFoundProfiles expected;
    };
    const std::vector<Case> cases = {
        {ProfilesNetscape, {{"nav", "C:\\Data\\Netscape\\Navigator\\Profiles\\nav", ""}}},
        {ProfilesFireFox, {{"fox", "C:\\Data\\Mozilla\\Firefox\\Profiles\\fox", ""}}},
        {ProfilesThunderbird, {{"bird", "C:\\Data\\Thunderbird\\Profiles\\bird", ""}}},
        {7, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Find(c.kind, {"C:\\Data"}).profiles, c.expected) << "case: kind " << int(c.kind);
}

TEST_F(ProfilesFinderTest, ReportsEveryFolderItEntersEndingWithABackslash)
{
    // The file at the root must not appear among the folders; only directories are entered.
    machine().Files().ForceDirectories("C:\\Root\\B\\Deep");
    machine().Files().ForceDirectories("C:\\Root\\a");
    WriteFile("C:\\Root\\file.txt", "x");
    // Subfolders are listed right after their parent, and "a" comes before "B". That is a
    // case-insensitive order, since byte order would put "B" first.
    const std::vector<std::string> expected{"C:\\Root\\", "C:\\Root\\a\\", "C:\\Root\\B\\", "C:\\Root\\B\\Deep\\"};
    EXPECT_EQ(Find(ProfilesFireFox, {"C:\\Root"}).folders, expected);
}

// "c:\two\" and "C:\TWO" count as "C:\Two", so matching ignores case and a trailing backslash. The
// first spelling is kept exactly as given, including the backslash of "C:\One\". Roots are then
// searched in that order, so "two" is reported before "one".
TEST_F(ProfilesFinderTest, ARootIsAddedOnceAndSearchedInTheOrderAdded)
{
    SeedProfilesIni("C:\\One\\Mozilla\\Firefox", "one");
    SeedProfilesIni("C:\\Two\\Mozilla\\Firefox", "two");
    TProfilesFinder finder(ProfilesFireFox);
    for (const char* root : {"C:\\Two", "c:\\two\\", "C:\\One\\", "C:\\TWO"})
        finder.AddRoot(root);
    const std::vector<std::string> roots{"C:\\Two", "C:\\One\\"};
    EXPECT_EQ(finder.Roots(), roots);
    const TFoundProfiles expected{{"two", "C:\\Two\\Mozilla\\Firefox\\Profiles\\two", ""},
                                  {"one", "C:\\One\\Mozilla\\Firefox\\Profiles\\one", ""}};
    EXPECT_EQ(Run(finder).profiles, expected);
}

// The lower-case host folder ".mozilla/firefox" is still recognised once it is mapped to a drive
// path through WindowsPathOf. The relative Paths of the current Linux profiles.ini resolve to
// folders beside the file.
TEST_F(ProfilesFinderTest, FindsTheHostsFirefoxProfilesUnderDriveZ)
{
    // The layout a Firefox of this Linux host leaves in a home folder.
    const test::TempDir home;
    test::WriteHostFile(home / ".mozilla/firefox/profiles.ini", CurrentLinuxProfilesIni);
    std::filesystem::create_directories(home / ".mozilla/firefox/qz41w1bd.default");
    std::filesystem::create_directories(home / ".mozilla/firefox/k2l8vs0q.default-release");
    const std::string firefox = WindowsPathOf(home / ".mozilla/firefox");
    const TFoundProfiles expected{{"default", firefox + "\\qz41w1bd.default", ""},
                                  {"default-release", firefox + "\\k2l8vs0q.default-release", ""}};
    EXPECT_EQ(Find(ProfilesFireFox, {WindowsPathOf(home.Path())}).profiles, expected);
}

TEST_F(ProfilesFinderTest, NeverEntersSymbolicLinks)
{
    const test::TempDir home;
    test::WriteHostFile(home / "real/Mozilla/Firefox/profiles.ini", "[Profile0]\nName=p\nIsRelative=1\nPath=p\n");
    // A link back to the top would make the search go round for ever; a link to the profiles
    // folder would report it twice.
    std::filesystem::create_directory_symlink(home.Path(), home / "real/loop");
    std::filesystem::create_directory_symlink(home / "real/Mozilla", home / "linked");
    const std::string root = WindowsPathOf(home.Path());

    // Neither "loop" nor "linked" shows up among the entered folders, and the one profile is
    // reported once, under its real path.
    const auto result = Find(ProfilesFireFox, {root});
    const TFoundProfiles expected{{"p", root + "\\real\\Mozilla\\Firefox\\p", ""}};
    EXPECT_EQ(result.profiles, expected);
    const std::vector<std::string> folders{
        root + "\\", root + "\\real\\", root + "\\real\\Mozilla\\", root + "\\real\\Mozilla\\Firefox\\"};
    EXPECT_EQ(result.folders, folders);
}

// Terminate is called from inside OnSearchFolder, which runs on the finder's own thread. The
// search then stops before entering "C:\A\Mozilla\Firefox\", so the profiles.ini there is never
// read and root "C:\B" is never started.
TEST_F(ProfilesFinderTest, TerminateStopsTheSearchAtTheNextEntry)
{
    SeedProfilesIni("C:\\A\\Mozilla\\Firefox", "a");
    SeedProfilesIni("C:\\B\\Mozilla\\Firefox", "b");
    TProfilesFinder finder(ProfilesFireFox);
    finder.AddRoot("C:\\A");
    finder.AddRoot("C:\\B");
    TResult result;
    finder.OnSearchFolder = [&](const std::string& folder) {
        result.folders.push_back(folder);
        if (folder == "C:\\A\\Mozilla\\")
            finder.Terminate();
    };
    finder.OnProfileFound = [&](const std::string& name, const std::string& path, const std::string&) {
        result.profiles.push_back({name, path, ""});
    };
    finder.Resume();
    finder.WaitFor();
    const std::vector<std::string> folders{"C:\\A\\", "C:\\A\\Mozilla\\"};
    EXPECT_EQ(result.folders, folders);
    EXPECT_TRUE(result.profiles.empty());
}

// Five values are written, but only string data that parses and has flag 1 is loaded. That keeps
// "zz.default" and "aa.default" in the order they were created. The value name becomes the profile
// name, and the dword, the relative path and the flag-0 entry are left out.
TEST_F(ProfilesFinderTest, SavedProfilesAreTheSelectedValuesInRegistryOrder)
{
    auto key = machine().Registry().Create(HKEY_LOCAL_MACHINE, FireFoxProfilesKey);
    ASSERT_TRUE(key);
    key->SetString("zz.default", "C:\\P\\zz.default,1");
    key->SetString("off.default", "C:\\P\\off.default,0");
    key->SetDword("dword", 1);
    key->SetString("relative", "relative,1");
    key->SetString("aa.default", "Z:\\home\\ann\\.mozilla\\firefox\\aa.default,1");
    const TSavedProfiles expected{{"zz.default", "C:\\P\\zz.default"},
                                  {"aa.default", "Z:\\home\\ann\\.mozilla\\firefox\\aa.default"}};
    EXPECT_EQ(LoadSavedProfiles(FireFoxProfilesKey), expected);

    // Listing shows every value, with the data of those the cleaners ignore.
    const std::vector<TStoredProfileValue> listed = ReadStoredProfiles(FireFoxProfilesKey);
    // ReadStoredProfiles keeps all five values in creation order, which is what makes the indexes
    // 1, 2 and 3 below point at "off.default", "dword" and "relative".
    ASSERT_EQ(listed.size(), 5u);
    EXPECT_EQ(listed[1].name, "off.default");
    ASSERT_TRUE(listed[1].parsed.has_value());
    EXPECT_FALSE(listed[1].parsed->selected);
    EXPECT_EQ(listed[2].name, "dword");
    EXPECT_FALSE(listed[2].parsed.has_value());
    EXPECT_EQ(listed[3].data, "relative,1");
    EXPECT_FALSE(listed[3].parsed.has_value());

    // A missing key selects nothing and is not created by reading it.
    EXPECT_TRUE(LoadSavedProfiles(NetscapeProfilesKey).empty());
    EXPECT_FALSE(machine().Registry().KeyExists(HKEY_LOCAL_MACHINE, NetscapeProfilesKey));
}

} // namespace
} // namespace lumexa::cleaners
