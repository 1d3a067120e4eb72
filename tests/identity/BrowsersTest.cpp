/*
 * Tests the browser tracker and the IP concealer against the scripted machine of MachineTest. The
 * fixture gives each test fresh settings and reads and writes the system proxy values in the
 * registry. The tests check three things: each browser saves the user's proxy values into the
 * settings' custom values once, puts them back when switched off, and leaves other settings and
 * line ends alone. Firefox is driven through prefs.js, Opera through opera6.ini, and Internet
 * Explorer and the other system-proxy browsers through the registry. ProxifierTest reuses the same
 * fixture for the concealer, which switches the tracker and keeps the stored concealment status.
 */
#include "identity/Browsers.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Peers.h"
#include "cleaners/ProfilesFinder.h"
#include "identity/Proxifier.h"
#include "identity/Settings.h"
#include "platform/FileSystem.h"
#include "platform/Processes.h"
#include "platform/Registry.h"
#include "support/MachineTest.h"

namespace lumexa::test {

using identity::TBrowserTracker;
using identity::TSettings;
using platform::HKEY_CURRENT_USER;
using platform::HKEY_LOCAL_MACHINE;

namespace {
// The current user's key whose ProxyEnable and ProxyServer values the system-proxy browsers share.
constexpr const char* InternetSettings = R"(Software\Microsoft\Windows\CurrentVersion\Internet Settings)";
// The prefs.js block a Firefox profile is expected to hold while it points at the local proxy, in
// the order the tracker writes it.
constexpr const char* LocalLines[] = {
    "user_pref(\"network.proxy.type\", 1);",
    "user_pref(\"network.proxy.share_proxy_settings\", true);",
    "user_pref(\"network.proxy.ftp\", \"localhost\");",
    "user_pref(\"network.proxy.ftp_port\", 5287);",
    "user_pref(\"network.proxy.gopher\", \"localhost\");",
    "user_pref(\"network.proxy.gopher_port\", 5287);",
    "user_pref(\"network.proxy.http\", \"localhost\");",
    "user_pref(\"network.proxy.http_port\", 5287);",
    "user_pref(\"network.proxy.socks\", \"localhost\");",
    "user_pref(\"network.proxy.socks_port\", 5287);",
    "user_pref(\"network.proxy.ssl\", \"localhost\");",
    "user_pref(\"network.proxy.ssl_port\", 5287);",
};

// Puts `end` after every line, the last included, so {"a", "b"} with "\n" gives "a\nb\n"; the CRLF
// default matches the files FirefoxProfile writes.
std::string Lines(std::initializer_list<std::string> lines, const std::string& end = "\r\n")
{
    std::string text;
    for (const std::string& line : lines)
        text += line + end;
    return text;
}

// Lets a test compare whole prefs.js contents, in the same line end the profile already used.
std::string LocalBlock(const std::string& end = "\r\n")
{
    std::string text;
    for (const char* line : LocalLines)
        text += std::string(line) + end;
    return text;
}
} // namespace

// Each test gets a new TSettings in SetUp, so custom values saved by one test are never seen by
// the next.
class BrowsersTest : public MachineTest
{
protected:
    // The machine is set up before the settings are made, and TearDown drops the settings before
    // the machine goes, the reverse order.
    void SetUp() override
    {
        MachineTest::SetUp();
        m_settings = std::make_unique<TSettings>();
    }
    void TearDown() override
    {
        m_settings.reset();
        MachineTest::TearDown();
    }
    TSettings& settings() { return *m_settings; }

    // Creates the key if it is missing. A failed ASSERT here returns only from this helper; the
    // test goes on but is marked failed.
    void SetSystemProxy(std::uint32_t enable, const std::string& server)
    {
        const auto key = machine().Registry().Create(HKEY_CURRENT_USER, InternetSettings);
        ASSERT_TRUE(key);
        ASSERT_TRUE(key->SetDword("ProxyEnable", enable));
        ASSERT_TRUE(key->SetString("ProxyServer", server));
    }
    // Starts `enable` at 99, a value no test expects, so a missing key or a read that leaves it
    // unchanged cannot pass for 0 or 1.
    std::pair<std::uint32_t, std::string> SystemProxy()
    {
        const auto key = machine().Registry().Open(HKEY_CURRENT_USER, InternetSettings);
        std::uint32_t enable = 99;
        std::string server;
        if (key) {
            (void)key->GetDword("ProxyEnable", enable);
            (void)key->GetString("ProxyServer", server);
        }
        return {enable, server};
    }
    // Firefox's own profile of the machine, as profiles.ini names it.
    std::string FirefoxProfile()
    {
        // Writes a profiles.ini whose relative Path names the profile folder, then creates that
        // folder by writing times.json into it.
        const std::string root = identity::ExpandProfilePath("%APPDATA%\\Mozilla\\Firefox");
        WriteFile(root + "\\profiles.ini", "[Profile0]\r\nName=default\r\nPath=Profiles/abc.default\r\n");
        const std::string profile = root + "\\Profiles\\abc.default";
        WriteFile(profile + "\\times.json", "{}");
        return profile;
    }

private:
    std::unique_ptr<TSettings> m_settings;
};

// Trace: the user's proxy is corp.example:3128 with ProxyEnable 1. Switching on gives
// localhost:5287, and only the first browser stores the old values. Switching IE off keeps the
// local proxy while the others are still on, and switching the tracker off puts corp.example back.
TEST_F(BrowsersTest, TheThreeSystemProxyBrowsersSaveOnceAndRestoreOnce)
{
    SetSystemProxy(1, "corp.example:3128");
    {
        TBrowserTracker tracker(settings());
        ASSERT_TRUE(tracker.SetActive(true));
        EXPECT_EQ(SystemProxy(), std::make_pair(1u, std::string("localhost:5287")));
        // Internet Explorer, the first of the three, saved the user's values.
        EXPECT_EQ(settings().CustomValue("ProxyEnableIE"), "1");
        EXPECT_EQ(settings().CustomValue("ProxyServerIE"), "corp.example:3128");
        // The later system-proxy browsers find the values already saved and store nothing of their
        // own.
        EXPECT_EQ(settings().CustomValue("ProxyServerSafari"), "");

        // Switching one of them off leaves the setting to the others; the last one restores.
        ASSERT_TRUE(tracker.Find("ie")->SetActive(false));
        EXPECT_EQ(SystemProxy().second, "localhost:5287");
        ASSERT_TRUE(tracker.SetActive(false));
        EXPECT_EQ(SystemProxy(), std::make_pair(1u, std::string("corp.example:3128")));
    }
    // Applied twice (a second start after a crash): the saved values stay the user's.
    {
        // This tracker is destroyed while still on, so the registry keeps pointing at the local
        // proxy when the second one starts.
        TBrowserTracker first(settings());
        ASSERT_TRUE(first.SetActive(true));
    }
    TBrowserTracker second(settings());
    ASSERT_TRUE(second.SetActive(true));
    // The second apply found localhost values and did not overwrite the saved corp.example ones.
    EXPECT_EQ(settings().CustomValue("ProxyServerIE"), "corp.example:3128");
    // A tracker that applied nothing itself still puts back what points at the local proxy.
    TBrowserTracker afterCrash(settings());
    ASSERT_TRUE(afterCrash.RestoreLeftovers());
    EXPECT_EQ(SystemProxy(), std::make_pair(1u, std::string("corp.example:3128")));
}

// With no proxy values at all beforehand, switching on and off writes ProxyEnable 0 and an empty
// server.
TEST_F(BrowsersTest, ASystemProxyValueOfAnotherTypeFailsAndAMissingOneIsNoProxy)
{
    {
        TBrowserTracker tracker(settings());
        ASSERT_TRUE(tracker.SetActive(true));
        ASSERT_TRUE(tracker.SetActive(false));
        EXPECT_EQ(SystemProxy(), std::make_pair(0u, std::string()));
    }
    const auto key = machine().Registry().Create(HKEY_CURRENT_USER, InternetSettings);
    // A string where a DWORD is expected makes IE's apply fail with an error naming the value, and
    // IE stays inactive.
    ASSERT_TRUE(key->SetString("ProxyEnable", "yes"));
    TBrowserTracker tracker(settings());
    const platform::Status status = tracker.Find("ie")->SetActive(true);
    ASSERT_FALSE(status);
    EXPECT_NE(status.ErrorMessage().find("ProxyEnable"), std::string::npos);
    EXPECT_FALSE(tracker.Find("ie")->Active());
}

// Only the proxy lines other than no_proxies_on are moved out; they are saved joined by CRLF with
// no final line end, and the local block goes after the kept lines.
TEST_F(BrowsersTest, FirefoxPrefsKeepNoProxiesOnAndComeBackAsTheyWere)
{
    const std::string profile = FirefoxProfile();
    const std::string own = Lines({"user_pref(\"browser.startup.page\", 3);",
                                   "user_pref(\"network.proxy.http\", \"corp.example\");",
                                   "user_pref(\"network.proxy.http_port\", 3128);",
                                   "user_pref(\"network.proxy.no_proxies_on\", \"localhost, .lan\");",
                                   "user_pref(\"network.proxy.type\", 1);"});
    WriteFile(profile + "\\prefs.js", own);
    {
        TBrowserTracker tracker(settings());
        ASSERT_TRUE(tracker.Find("firefox")->SetActive(true));
    }
    const std::string kept = Lines({"user_pref(\"browser.startup.page\", 3);",
                                    "user_pref(\"network.proxy.no_proxies_on\", \"localhost, .lan\");"});
    EXPECT_EQ(ReadFile(profile + "\\prefs.js"), kept + LocalBlock());
    const std::string saved = "user_pref(\"network.proxy.http\", \"corp.example\");\r\n"
                              "user_pref(\"network.proxy.http_port\", 3128);\r\n"
                              "user_pref(\"network.proxy.type\", 1);";
    EXPECT_EQ(settings().CustomValue("ProxyStringFF"), saved);

    TBrowserTracker tracker(settings());
    EXPECT_TRUE(tracker.Find("firefox")->PointsAtLocalProxy());
    ASSERT_TRUE(tracker.Find("firefox")->SetActive(true)); // a second apply saves nothing
    EXPECT_EQ(settings().CustomValue("ProxyStringFF"), saved);
    ASSERT_TRUE(tracker.Find("firefox")->SetActive(false));
    // Restoring appends the saved lines after the kept ones, so no_proxies_on now comes before the
    // proxy lines instead of after them.
    EXPECT_EQ(ReadFile(profile + "\\prefs.js"), kept + saved + "\r\n");
}

// The stale value is stored before the tracker exists; because prefs.js has no proxy line,
// switching off must leave the file exactly as written.
TEST_F(BrowsersTest, APrefsFileWithoutProxyLinesGetsNoOldLinesBack)
{
    const std::string profile = FirefoxProfile();
    // An earlier run's saved lines must not come back into a profile that had none.
    settings().SetCustomValue("ProxyStringFF", "user_pref(\"network.proxy.http\", \"stale\");");
    WriteFile(profile + "\\prefs.js", Lines({"user_pref(\"a\", 1);"}));
    TBrowserTracker tracker(settings());
    ASSERT_TRUE(tracker.Find("firefox")->SetActive(true));
    ASSERT_TRUE(tracker.Find("firefox")->SetActive(false));
    EXPECT_EQ(ReadFile(profile + "\\prefs.js"), Lines({"user_pref(\"a\", 1);"}));
}

// Both prefs.js files use "\n" only, and each holds a different proxy, so restoring the wrong
// saved lines or ends would show.
TEST_F(BrowsersTest, EachSelectedHostProfileKeepsItsOwnLinesAndLineEnds)
{
    // Two host profiles under Z:, selected for cleaning; the machine has no Firefox of its own.
    const std::string base = "Z:" + tempDir().Path() + "/host/.mozilla/firefox";
    std::string a = base + "/a.default";
    std::string b = base + "/b.default";
    // The registry values and file paths use backslashes, like the other Z: paths in these tests.
    for (std::string* folder : {&a, &b})
        std::replace(folder->begin(), folder->end(), '/', '\\');
    WriteFile(a + "\\prefs.js", Lines({"user_pref(\"network.proxy.http\", \"a.example\");"}, "\n"));
    WriteFile(b + "\\prefs.js", Lines({"user_pref(\"network.proxy.http\", \"b.example\");"}, "\n"));
    const auto key = machine().Registry().Create(HKEY_LOCAL_MACHINE, cleaners::FireFoxProfilesKey);
    ASSERT_TRUE(key->SetString("a.default", a + ",1"));
    ASSERT_TRUE(key->SetString("b.default", b + ",1"));

    TBrowserTracker tracker(settings());
    // Find takes the display name as well as the short name used in the other tests.
    identity::TBrowserImpl* firefox = tracker.Find("Mozilla Firefox");
    // Counts as installed through the registered host profiles alone.
    EXPECT_TRUE(firefox->Installed());
    ASSERT_TRUE(firefox->SetActive(true));
    // The single proxy line was stripped, so the file holds only the local block, still in "\n"
    // ends.
    EXPECT_EQ(ReadFile(a + "\\prefs.js"), LocalBlock("\n"));
    ASSERT_TRUE(firefox->SetActive(false));
    EXPECT_EQ(ReadFile(a + "\\prefs.js"), Lines({"user_pref(\"network.proxy.http\", \"a.example\");"}, "\n"));
    EXPECT_EQ(ReadFile(b + "\\prefs.js"), Lines({"user_pref(\"network.proxy.http\", \"b.example\");"}, "\n"));
}

// Opera's ini: the apply rewrites the [Proxy] entries, adds switched-off ones such as Use
// GOPHER=0, and saves old values even when the ini had no such entry (UseHTTPSOpera becomes "0").
TEST_F(BrowsersTest, OperaIniEntriesAndTheSwitch)
{
    const std::string folder = identity::ExpandProfilePath("%APPDATA%\\Opera\\Opera\\profile");
    const std::string ini = folder + "\\opera6.ini";
    WriteFile(ini, "[Install]\r\nNewest Used Version=1000\r\n[Proxy]\r\nUse HTTP=0\r\nHTTP server=old:80\r\n");
    {
        TBrowserTracker tracker(settings());
        identity::TBrowserImpl* opera = tracker.Find("opera");
        // Newest Used Version 1000 is reported as "10.00".
        EXPECT_EQ(opera->Version(), "10.00");
        ASSERT_TRUE(tracker.SetActive(true));
        const std::string applied = ReadFile(ini);
        EXPECT_NE(applied.find("Use HTTP=1\r\nHTTP server=localhost:5287\r\n"), std::string::npos) << applied;
        EXPECT_NE(applied.find("Use GOPHER=0"), std::string::npos);
        EXPECT_EQ(settings().CustomValue("HTTPServerOpera"), "old:80");
        EXPECT_EQ(settings().CustomValue("UseHTTPSOpera"), "0");
        ASSERT_TRUE(tracker.SetActive(false));
        const std::string restored = ReadFile(ini);
        EXPECT_NE(restored.find("Use HTTP=0\r\nHTTP server=old:80\r\n"), std::string::npos) << restored;
    }
    // Switched off: left untouched when the concealer starts.
    settings().SetCustomValue("UseProxyOpera", "0");
    const std::string before = ReadFile(ini);
    TBrowserTracker tracker(settings());
    EXPECT_FALSE(tracker.Find("opera")->Enabled());
    ASSERT_TRUE(tracker.SetActive(true));
    EXPECT_EQ(ReadFile(ini), before);
}

// Names match case-insensitively with or without ".exe", but never as part of a longer name:
// firefox-esr (10) and FIREFOX.EXE (12) are Firefox, myfirefox.exe (11) and opera-helper (14) are
// not, and chromium (13) counts as Chrome.
TEST_F(BrowsersTest, ABrowsersProcessesAreItsExecutablesByExactName)
{
    machine().Processes().SetScripted(std::vector<platform::ProcessEntry>{
        {"firefox-esr", 10}, {"myfirefox.exe", 11}, {"FIREFOX.EXE", 12}, {"chromium", 13}, {"opera-helper", 14}});
    TBrowserTracker tracker(settings());
    EXPECT_EQ(tracker.Find("firefox")->GetProcessIds(), (std::vector<std::int64_t>{10, 12}));
    EXPECT_EQ(tracker.Find("chrome")->GetProcessIds(), (std::vector<std::int64_t>{13}));
    EXPECT_FALSE(tracker.Find("opera")->IsRunning());
    // Clears the scripted list again.
    machine().Processes().SetScripted(std::nullopt);
}

// The http host and port lines combine into "h:81", spaces around the port are allowed, and the
// unterminated "b" gets the detected "\n".
TEST(StripProxyPrefsTest, NotesTheHttpProxyAndKeepsEverythingElse)
{
    const auto stripped = identity::StripProxyPrefs("a\nuser_pref(\"network.proxy.http\", \"h\");\n"
                                                    "user_pref(\"network.proxy.http_port\",  81 );\nb");
    EXPECT_EQ(stripped.httpProxy, "h:81");
    EXPECT_EQ(stripped.kept, "a\nb\n");
    EXPECT_EQ(stripped.lineEnd, "\n");
    // ShortVersion keeps the first two dot-separated parts, and a version with no dot stays whole.
    EXPECT_EQ(identity::ShortVersion("8.0.6001.18702"), "8.0");
    EXPECT_EQ(identity::ShortVersion("115"), "115");
}

} // namespace lumexa::test

namespace lumexa::test {

// Reuses the browser fixture's settings and registry helpers for the concealer.
class ProxifierTest : public BrowsersTest
{
};

TEST_F(ProxifierTest, OnPointsTheBrowsersAtTheLocalProxyAndOffGivesThemBack)
{
    SetSystemProxy(0, "corp.example:3128");
    settings().SetLocalProxyPort(0); // any free port: the test reads the one it got
    {
        identity::TProxifier concealer(settings());
        // Port 0 is "not set": nothing is switched on.
        const platform::Status refused = concealer.SetActive(true);
        // Port 0 is refused before anything changes: the concealer is off, the stored status stays
        // false and the registry keeps corp.example with ProxyEnable 0.
        ASSERT_FALSE(refused);
        EXPECT_FALSE(concealer.Active());
        EXPECT_FALSE(settings().IPConcealStatus());
        EXPECT_EQ(SystemProxy(), std::make_pair(0u, std::string("corp.example:3128")));
    }
    const std::uint16_t port = FreePort();
    settings().SetLocalProxyPort(port);
    {
        identity::TProxifier concealer(settings());
        ASSERT_TRUE(concealer.SetActive(true));
        EXPECT_TRUE(settings().IPConcealStatus());
        // The system proxy follows the port actually configured, not a fixed one.
        EXPECT_EQ(SystemProxy(), std::make_pair(1u, "localhost:" + std::to_string(port)));
        // While one concealer is on, the static check reports it, and a second concealer with its
        // own settings is refused with "already on".
        EXPECT_TRUE(identity::TProxifier::OnInAnotherProcess());

        // A second concealer of the machine is refused and changes nothing.
        TSettings other;
        identity::TProxifier second(other);
        const platform::Status twice = second.SetActive(true);
        ASSERT_FALSE(twice);
        EXPECT_NE(twice.ErrorMessage().find("already on"), std::string::npos);

        ASSERT_TRUE(concealer.SetActive(false));
        EXPECT_FALSE(settings().IPConcealStatus());
        EXPECT_EQ(SystemProxy(), std::make_pair(0u, std::string("corp.example:3128")));
    }
    // After the concealer is switched off and destroyed, the machine no longer reports it as on.
    EXPECT_FALSE(identity::TProxifier::OnInAnotherProcess());
}

// With the second argument false, switching on and off leaves the stored concealment status as it
// was set beforehand.
TEST_F(ProxifierTest, TheDaemonsWayKeepsTheStoredStatus)
{
    const std::uint16_t port = FreePort();
    settings().SetLocalProxyPort(port);
    settings().SetIPConcealStatus(true);
    identity::TProxifier concealer(settings());
    ASSERT_TRUE(concealer.SetActive(true, false));
    ASSERT_TRUE(concealer.SetActive(false, false));
    EXPECT_TRUE(settings().IPConcealStatus());
}

} // namespace lumexa::test
