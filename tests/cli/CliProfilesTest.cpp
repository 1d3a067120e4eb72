/*
 * Runs the profiles subcommands. find searches folders for browser profile lists and prints the
 * profiles they name; select and unselect record which profiles the cleaners erase; list shows
 * what is stored. Each kind has its own key under the local machine root. Its values map a profile
 * name to "path,1" when selected and "path,0" when listed but not cleaned; for chrome the name is
 * the folder's full path. The fixture reads these values raw with StoredData and as the cleaners
 * see them with Saved. Folders are made on drive C: or on the host side reached through Z:, and
 * paths may be given in either form.
 */
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "CliFixture.h"
#include "cleaners/ProfilesFinder.h"
#include "platform/Machine.h"
#include "platform/Registry.h"
#include "support/MachineTest.h"
#include "support/TempDir.h"

namespace lumexa::app {
namespace {

using cleaners::TSavedProfile;
using cleaners::TSavedProfiles;
using platform::Machine;

// A profiles.ini as Firefox 120 on Linux writes it in ~/.mozilla/firefox: relative paths
// without a "Profiles/" level, an [Install...] section before the profiles.
constexpr const char* kLinuxFirefoxIni = "[Install4F96D1932A9F858E]\n"
                                         "Default=k3x9ab12.default-release\n"
                                         "Locked=1\n"
                                         "\n"
                                         "[Profile1]\n"
                                         "Name=default\n"
                                         "IsRelative=1\n"
                                         "Path=q7w2er90.default\n"
                                         "Default=1\n"
                                         "\n"
                                         "[Profile0]\n"
                                         "Name=default-release\n"
                                         "IsRelative=1\n"
                                         "Path=k3x9ab12.default-release\n"
                                         "\n"
                                         "[General]\n"
                                         "StartWithLastProfile=1\n"
                                         "Version=2\n";

// Firefox 3.5 on Windows XP: "Application Data\Mozilla\Firefox\profiles.ini", CRLF lines.
constexpr const char* kXpFirefoxIni = "[General]\r\n"
                                      "StartWithLastProfile=1\r\n"
                                      "\r\n"
                                      "[Profile0]\r\n"
                                      "Name=default\r\n"
                                      "IsRelative=1\r\n"
                                      "Path=Profiles/abc12def.default\r\n";

// Thunderbird 115 on Linux: ~/.thunderbird/profiles.ini.
constexpr const char* kThunderbirdIni = "[Profile0]\n"
                                        "Name=default-release\n"
                                        "IsRelative=1\n"
                                        "Path=m4il0001.default-release\n";

class CliProfilesTest : public CliFixture
{
protected:
    // Saved installs a current machine for each read; resetting here leaves none installed however
    // a test ends.
    void TearDown() override { Machine::SetCurrent(nullptr); }

    // A host file below the test's folder (reached through Z:).
    std::string HostFile(const std::string& relative, const std::string& contents)
    {
        test::WriteHostFile(m_host + "/" + relative, contents);
        return m_host + "/" + relative;
    }
    std::string HostFolder(const std::string& relative)
    {
        std::filesystem::create_directories(m_host + "/" + relative);
        return m_host + "/" + relative;
    }
    // A folder of drive C:, by its Windows path below "C:\".
    std::string MakeDriveCFolder(const std::string& relative)
    {
        // Drive C: is the drive_c folder under the machine root. Backslashes become slashes so the
        // Windows-style relative path works as a host path, for example "Data\Firefox" becomes
        // drive_c/Data/Firefox.
        std::string host = m_root + "/drive_c/" + relative;
        for (char& c : host)
            if (c == '\\')
                c = '/';
        std::filesystem::create_directories(host);
        // Returns the Windows form, which is what the CLI prints and stores.
        return "C:\\" + relative;
    }

    // What the Firefox or Netscape cleaners will erase: the selected profiles of the registry.
    TSavedProfiles Saved(std::string_view key)
    {
        auto machine = test::OpenMachine(m_root);
        EXPECT_TRUE(machine);
        // LoadSavedProfiles reads through the current machine, so one is installed for the call
        // and removed right after.
        Machine::SetCurrent(machine);
        // Only selected profiles come back: values marked ",0" and values the cleaners ignore are
        // left out, as the later tests show.
        TSavedProfiles saved = cleaners::LoadSavedProfiles(key);
        Machine::SetCurrent(nullptr);
        return saved;
    }
    // The raw data of one stored value; empty when missing.
    std::string StoredData(std::string_view key, const std::string& name)
    {
        auto machine = test::OpenMachine(m_root);
        EXPECT_TRUE(machine);
        std::string data;
        // Every profile key lives under the local machine root, so that is where the raw value is
        // read.
        if (const auto opened = machine->Registry().Open(platform::HKEY_LOCAL_MACHINE, key))
            opened->GetString(name, data);
        return data;
    }

    // Initialised after m_dir, a member of the base fixture, so m_dir.Path() is ready here.
    std::string m_host = m_dir.Path() + "/home";
};

TEST_F(CliProfilesTest, FindReportsTheProfilesOfAHostFolderThroughZ)
{
    HostFile(".mozilla/firefox/profiles.ini", kLinuxFirefoxIni);
    HostFile(".thunderbird/profiles.ini", kThunderbirdIni);
    // A copy in a folder whose name is not the marker word is not a browser's list.
    HostFile("backup/profiles.ini", kLinuxFirefoxIni);
    // The expected paths end in a backslash, so each profile path is that folder plus the Path
    // value from profiles.ini.
    const std::string firefox = WindowsPathOf(m_host + "/.mozilla/firefox") + "\\";
    const std::string thunderbird = WindowsPathOf(m_host + "/.thunderbird") + "\\";

    struct Case
    {
        const char* name;
        std::vector<std::string> options;
        std::string out;
    };
    // Profiles print in the order of their sections in the file, so Profile1 (default) comes
    // before Profile0. Firefox is the kind when none is given. Netscape finds nothing here, which
    // is not an error: code 0 with "No profile found." on stderr.
    const Case cases[] = {
        {"default kind is firefox",
         {},
         "default\t" + firefox + "q7w2er90.default\ndefault-release\t" + firefox + "k3x9ab12.default-release\n"},
        {"--firefox",
         {"--firefox"},
         "default\t" + firefox + "q7w2er90.default\ndefault-release\t" + firefox + "k3x9ab12.default-release\n"},
        {"--kind thunderbird",
         {"--kind", "thunderbird"},
         "default-release\t" + thunderbird + "m4il0001.default-release\n"},
        {"--netscape finds nothing", {"--netscape"}, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"profiles", "find"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(m_host); // a host path
        const CliRun run = Cli(args);
        EXPECT_EQ(run.code, 0) << "case: " << c.name << "\n" << run.err;
        EXPECT_EQ(run.out, c.out) << "case: " << c.name;
        EXPECT_EQ(run.err, c.out.empty() ? "No profile found.\n" : "") << "case: " << c.name;
    }
}

TEST_F(CliProfilesTest, FindListsAProfileReachedFromTwoRootsOnce)
{
    // The ini's content is thunderbird's, but its place under .mozilla/firefox is what the firefox
    // search goes by.
    HostFile(".mozilla/firefox/profiles.ini", kThunderbirdIni);
    const std::string firefox = WindowsPathOf(m_host + "/.mozilla/firefox");
    // The folder by its Windows path and its parent by its host path.
    const CliRun run = Cli({"profiles", "find", "--json", firefox, m_host + "/.mozilla"});
    ASSERT_EQ(run.code, 0) << run.err;
    const auto doc = nlohmann::json::parse(run.out);
    // Both roots reach the same profile, once through the Windows path and once inside the host
    // parent, and it is listed once.
    ASSERT_EQ(doc.size(), 1u) << run.out;
    EXPECT_EQ(doc[0]["name"], "default-release");
    EXPECT_EQ(doc[0]["path"], firefox + "\\m4il0001.default-release");
}

TEST_F(CliProfilesTest, FindWithoutRootSearchesEveryFixedDriveOnly)
{
    // Z: made a network drive, so that the search covers C: alone (a fixed Z: is the host's
    // whole file system).
    const std::string ini = m_root + "/machine.ini";
    std::string config = test::ReadHostFile(ini);
    // Only the first "type=fixed" after the [drive.Z] header is changed; 10 is the length of
    // "type=fixed".
    const std::size_t z = config.find("type=fixed", config.find("[drive.Z]"));
    ASSERT_NE(z, std::string::npos) << config;
    config.replace(z, 10, "type=remote");
    test::WriteHostFile(ini, config);
    // This host profile would be found if Z: were still searched, but the expected output holds
    // only the C: profile.
    HostFile(".mozilla/firefox/profiles.ini", kLinuxFirefoxIni);
    const std::string mozilla = MakeDriveCFolder("Documents and Settings\\ann\\Application Data\\Mozilla\\Firefox");
    test::WriteHostFile(m_root + "/drive_c/Documents and Settings/ann/Application Data/Mozilla/Firefox/profiles.ini",
                        kXpFirefoxIni);

    const CliRun run = Cli({"profiles", "find"});
    EXPECT_EQ(run.code, 0) << run.err;
    // The XP ini's relative path "Profiles/abc12def.default" is joined to the folder, with its
    // slash turned into a backslash.
    EXPECT_EQ(run.out, "default\t" + mozilla + "\\Profiles\\abc12def.default\n");
}

// Chrome and Chromium keep a "User Data" folder, which is found, stored and selected whole under
// its full path: two browsers' folders of one name do not collide.
TEST_F(CliProfilesTest, ChromeUserDataFoldersAreFoundAndSelectedByTheirPath)
{
    // A folder counts when its Local State names profiles under info_cache and such a profile
    // folder exists beside it. The backup copy has "{}" and no profile folder.
    HostFile(".config/chromium/Local State", R"({"profile":{"info_cache":{"Default":{}}}})");
    HostFile(".config/chromium/Default/Preferences", "{}");
    HostFile(".config/chromium/Default/History", "history");
    HostFile("other/chromium/Local State", R"({"profile":{"info_cache":{"Profile 1":{}}}})");
    HostFile("other/chromium/Profile 1/Preferences", "{}");
    // A "Local State" without any profile beside it is not a browser's folder.
    HostFile("backup/chromium/Local State", "{}");
    const std::string first = WindowsPathOf(m_host + "/.config/chromium");
    const std::string second = WindowsPathOf(m_host + "/other/chromium");

    const CliRun found = Cli({"profiles", "find", "--kind", "chrome", "--json", m_host});
    ASSERT_EQ(found.code, 0) << found.err;
    const auto doc = nlohmann::json::parse(found.out);
    ASSERT_EQ(doc.size(), 2u) << found.out;
    // Sorted because the two folders may be found in either order; the name is each folder's own
    // name, chromium for both.
    std::vector<std::string> paths{doc[0]["path"], doc[1]["path"]};
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{first, second}));
    EXPECT_EQ(doc[0]["name"], "chromium");

    // One folder is given by host path and the other by Windows path. Both are stored under the
    // Windows path, which serves as both value name and profile path.
    const CliRun selected = Cli({"profiles", "select", "--kind", "chrome", m_host + "/.config/chromium", second});
    ASSERT_EQ(selected.code, 0) << selected.err;
    EXPECT_EQ(StoredData(cleaners::ChromeProfilesKey, first), first + ",1");
    EXPECT_EQ(Saved(cleaners::ChromeProfilesKey), (TSavedProfiles{{first, first}, {second, second}}));

    const CliRun notChrome = Cli({"profiles", "select", "--kind", "chrome", m_host + "/backup/chromium"});
    EXPECT_EQ(notChrome.code, 1);
    EXPECT_NE(notChrome.err.find("no Chrome or Chromium \"User Data\" folder"), std::string::npos) << notChrome.err;

    // Unselecting keeps the folder in the key with ",0", so list still shows it as not selected.
    ASSERT_EQ(Cli({"profiles", "unselect", "--kind", "chrome", second}).code, 0);
    EXPECT_EQ(Saved(cleaners::ChromeProfilesKey), (TSavedProfiles{{first, first}}));
    const CliRun listed = Cli({"profiles", "list", "--kind", "chrome"});
    EXPECT_EQ(listed.out, first + "\t" + first + "\tselected\n" + second + "\t" + second + "\tnot selected\n");
    EXPECT_EQ(Saved(cleaners::FireFoxProfilesKey), TSavedProfiles{}) << "Firefox's list is another";
}

TEST_F(CliProfilesTest, FindRefusesAMissingFolderAndConflictingKinds)
{
    const CliRun missing = Cli({"profiles", "find", m_host + "/nowhere"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("no folder " + m_host + "/nowhere"), std::string::npos) << missing.err;

    HostFolder("x");
    // Two kind options at once, an unknown kind, and list for a kind with no stored key are all
    // refused with a nonzero code.
    EXPECT_NE(Cli({"profiles", "find", "--firefox", "--netscape", m_host}).code, 0);
    EXPECT_NE(Cli({"profiles", "find", "--kind", "opera", m_host}).code, 0);
    EXPECT_NE(Cli({"profiles", "list", "--kind", "thunderbird"}).code, 0) << "Thunderbird has no stored list";
}

TEST_F(CliProfilesTest, SelectStoresTheGivenProfilesAndUnselectsTheOthers)
{
    const std::string a = MakeDriveCFolder("Documents and Settings\\ann\\Application Data\\Mozilla\\Firefox\\"
                                           "Profiles\\abc12def.default");
    const std::string b = MakeDriveCFolder("Data\\Firefox\\Profiles\\zz9.work");
    const std::string host = HostFolder(".mozilla/firefox/k3x9ab12.default-release");
    const std::string hostWindows = WindowsPathOf(host);

    // The trailing backslash of b is dropped, and each profile's name is its folder's last
    // component.
    CliRun run = Cli({"profiles", "select", a, b + "\\"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "selected abc12def.default\t" + a + "\nselected zz9.work\t" + b + "\n");
    EXPECT_EQ(StoredData(cleaners::FireFoxProfilesKey, "abc12def.default"), a + ",1");
    EXPECT_EQ(Saved(cleaners::FireFoxProfilesKey),
              (TSavedProfiles{TSavedProfile{"abc12def.default", a}, TSavedProfile{"zz9.work", b}}));

    // A new selection: the profiles not given stay listed but are no longer cleaned.
    run = Cli({"profiles", "select", "--firefox", host});
    ASSERT_EQ(run.code, 0) << run.err;
    // Without --add a selection replaces the previous one: each profile not given is written back
    // with ",0" and reported as unselected before the new one is reported as selected.
    EXPECT_EQ(run.out,
              "unselected abc12def.default\t" + a + "\nunselected zz9.work\t" + b +
                  "\nselected k3x9ab12.default-release\t" + hostWindows + "\n");
    EXPECT_EQ(StoredData(cleaners::FireFoxProfilesKey, "zz9.work"), b + ",0");
    // The host path is stored in its Windows form.
    EXPECT_EQ(Saved(cleaners::FireFoxProfilesKey), (TSavedProfiles{{"k3x9ab12.default-release", hostWindows}}));

    // --add leaves the others as they are.
    run = Cli({"profiles", "select", "--add", a});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(Saved(cleaners::FireFoxProfilesKey),
              (TSavedProfiles{{"abc12def.default", a}, {"k3x9ab12.default-release", hostWindows}}));

    run = Cli({"profiles", "list"});
    EXPECT_EQ(run.code, 0) << run.err;
    // list shows each stored profile, ticked or not, with its state.
    EXPECT_EQ(run.out,
              "abc12def.default\t" + a + "\tselected\nzz9.work\t" + b + "\tnot selected\nk3x9ab12.default-release\t" +
                  hostWindows + "\tselected\n");
    EXPECT_TRUE(Saved(cleaners::NetscapeProfilesKey).empty()) << "the Netscape list is another key";
}

TEST_F(CliProfilesTest, SelectRefusesBadFoldersAndChangesNothing)
{
    const std::string a = MakeDriveCFolder("Data\\Firefox\\Profiles\\abc.default");
    const std::string other = MakeDriveCFolder("Other\\abc.default");
    ASSERT_EQ(Cli({"profiles", "select", a}).code, 0);

    struct Case
    {
        const char* name;
        std::vector<std::string> paths;
        const char* error;
    };
    // Each bad path, alone or beside a good one, fails with code 1, prints nothing and leaves the
    // stored selection of a as it was. Two folders ending in abc.default cannot both be stored,
    // since the name is the value's key.
    const Case cases[] = {
        {"missing folder", {"C:\\Data\\Firefox\\Profiles\\gone.default"}, "no profile folder"},
        {"relative path", {"abc.default"}, "no profile folder"},
        {"drive root", {"C:\\"}, "no profile folder"},
        {"a bad one among good ones", {a, "C:\\nothing"}, "no profile folder"},
        {"two profiles of one name", {a, other}, "two profiles named abc.default"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"profiles", "select"};
        args.insert(args.end(), c.paths.begin(), c.paths.end());
        const CliRun run = Cli(args);
        EXPECT_EQ(run.code, 1) << "case: " << c.name;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << "case: " << c.name << "\n" << run.err;
        EXPECT_EQ(run.out, "") << "case: " << c.name;
        EXPECT_EQ(StoredData(cleaners::FireFoxProfilesKey, "abc.default"), a + ",1") << "case: " << c.name;
    }
}

TEST_F(CliProfilesTest, UnselectByNameByPathOrAll)
{
    const std::string a = MakeDriveCFolder("Netscape\\Navigator\\Profiles\\one.default");
    const std::string b = MakeDriveCFolder("Netscape\\Navigator\\Profiles\\two.work");
    const std::string c = MakeDriveCFolder("Netscape\\Navigator\\Profiles\\three.old");
    // --netscape stores under the netscape key alone, leaving the firefox key empty.
    ASSERT_EQ(Cli({"profiles", "select", "--netscape", a, b, c}).code, 0);
    EXPECT_TRUE(Saved(cleaners::FireFoxProfilesKey).empty()) << "--netscape writes the Netscape key only";

    // A name is matched regardless of case, and a path selects the same profile as its name would;
    // each is reported with its stored name and path.
    CliRun run = Cli({"profiles", "unselect", "--kind", "netscape", "ONE.DEFAULT", b});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "unselected one.default\t" + a + "\nunselected two.work\t" + b + "\n");
    EXPECT_EQ(Saved(cleaners::NetscapeProfilesKey), (TSavedProfiles{{"three.old", c}}));
    // Unselected profiles stay in the key with ",0".
    EXPECT_EQ(StoredData(cleaners::NetscapeProfilesKey, "one.default"), a + ",0");

    run = Cli({"profiles", "unselect", "--netscape", "nosuch"});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("no stored profile nosuch"), std::string::npos) << run.err;
    EXPECT_EQ(Saved(cleaners::NetscapeProfilesKey), (TSavedProfiles{{"three.old", c}}));

    // Profile names and --all are exclusive: giving neither fails with code 1, and so does giving
    // both.
    EXPECT_EQ(Cli({"profiles", "unselect", "--netscape"}).code, 1) << "neither profiles nor --all";
    EXPECT_EQ(Cli({"profiles", "unselect", "--netscape", "--all", "three.old"}).code, 1) << "both";

    // Unselecting everything keeps every profile listed, so the cleaners erase none.
    run = Cli({"profiles", "unselect", "--netscape", "--all"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(Saved(cleaners::NetscapeProfilesKey).empty());
    EXPECT_EQ(StoredData(cleaners::NetscapeProfilesKey, "three.old"), c + ",0");
}

TEST_F(CliProfilesTest, ListShowsValuesTheCleanersIgnore)
{
    // Values written by hand or by an older version: the cleaners never use them.
    {
        // Writes three values straight into the firefox key, bypassing the CLI.
        auto machine = test::OpenMachine(m_root);
        ASSERT_TRUE(machine);
        auto key = machine->Registry().Create(platform::HKEY_LOCAL_MACHINE, cleaners::FireFoxProfilesKey);
        ASSERT_TRUE(key);
        ASSERT_TRUE(key->SetString("rel.default", "Profiles\\rel.default,1"));
        ASSERT_TRUE(key->SetString("short", "x,1"));
        ASSERT_TRUE(key->SetString("good.default", "C:\\FF\\good.default,0"));
    }
    CliRun run = Cli({"profiles", "list", "--json"});
    ASSERT_EQ(run.code, 0) << run.err;
    const auto doc = nlohmann::json::parse(run.out);
    // The first two are listed as ignored, with their raw data. Only the absolute C:\FF path is
    // read as a profile, and it is not selected.
    const auto expected = nlohmann::json::parse(R"([
        {"name": "rel.default", "data": "Profiles\\rel.default,1", "ignored": true},
        {"name": "short", "data": "x,1", "ignored": true},
        {"name": "good.default", "path": "C:\\FF\\good.default", "selected": false}])");
    EXPECT_EQ(doc, expected);

    // An empty netscape key prints nothing on stdout and a notice on stderr, and still exits with
    // code 0.
    run = Cli({"profiles", "list", "--netscape"});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "No Netscape profile is stored.\n");
}

} // namespace
} // namespace lumexa::app
