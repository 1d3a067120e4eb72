/*
 * Tests the proxy list commands and the IP concealer commands. SeedList writes three known proxies
 * straight into the machine's proxy store, so `list`, `use` and `none` can be checked against
 * fixed ids. Seed order gives ids 1 to 3: Open, Paid, Locked. Setting reads one key of `proxy
 * settings --json` back as JSON text. CliConcealerTest reuses that fixture and writes registry
 * values with `reg set` to build the state a crashed concealer leaves. It then checks that
 * `status` only reads, and that `off` restores the saved user values only while the system proxy
 * still points at the local one.
 */
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "CliFixture.h"
#include "identity/ProxyList.h"
#include "platform/Machine.h"
#include "platform/NamedMutex.h"
#include "support/MachineTest.h"

namespace lumexa::app {
namespace {

class CliProxyListTest : public CliFixture
{
protected:
    // The list as an update would leave it: a public proxy, a premium one with a login and one
    // without.
    void SeedList()
    {
        const auto machine = test::OpenMachine(Root());
        ASSERT_TRUE(machine);
        auto proxies = identity::TDMProxy::Open(*machine);
        ASSERT_TRUE(proxies) << proxies.ErrorMessage();
        struct TSeed
        {
            const char* name;
            const char* host;
            int port;
            const char* country;
            bool free;
            const char* password;
        };
        // Locked is premium with an empty password, which is what makes `use 3` fail with "has no
        // login stored" and makes `list` mark it "(no login)".
        const TSeed seeds[] = {
            {"Open", "10.0.0.1", 8080, "FR", true, ""},
            {"Paid", "10.0.0.2", 3128, "US", false, "p"},
            {"Locked", "10.0.0.3", 3128, "DE", false, ""},
        };
        identity::TProxyInfoArr list;
        for (const TSeed& seed : seeds) {
            identity::TProxyInfo proxy;
            proxy.Name = seed.name;
            proxy.Host = seed.host;
            proxy.Port = seed.port;
            proxy.Country = seed.country;
            proxy.Free = seed.free;
            proxy.Password = seed.password;
            list.push_back(proxy);
        }
        // An ASSERT failing inside this void helper only returns from the helper, so the calling
        // test continues with whatever list the store holds.
        ASSERT_TRUE((*proxies)->ReplaceProxies(list));
    }
    std::string Setting(const char* key)
    {
        return nlohmann::json::parse(Cli({"proxy", "settings", "--json"}).out)[key].dump();
    }
};

TEST_F(CliProxyListTest, ListUseAndNone)
{
    // Before seeding, the store holds nothing and the command prints a hint instead of an empty
    // table.
    EXPECT_EQ(Cli({"proxy", "list"}).out, "The proxy list is empty (lumexa-cli proxy update fetches it).\n");
    SeedList();

    const CliRun use = Cli({"proxy", "use", "2"});
    ASSERT_EQ(use.code, 0) << use.err;
    // The stored country code US is shown as the country name, followed by the proxy name in
    // brackets.
    EXPECT_EQ(use.out, "Using United States [Paid] (10.0.0.2:3128)\n");
    EXPECT_EQ(Setting("RemoteProxyHost"), "\"10.0.0.2\"");
    EXPECT_EQ(Setting("RemoteProxyID"), "2");

    const CliRun list = Cli({"proxy", "list"});
    // A leading "*" marks the selected proxy, and the exact column spacing is part of what is
    // compared.
    EXPECT_NE(list.out.find("*    2  premium  United States [Paid]  10.0.0.2:3128\n"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("     3  premium  Germany [Locked]  10.0.0.3:3128  (no login)\n"), std::string::npos);
    const auto doc = nlohmann::json::parse(Cli({"proxy", "list", "--json"}).out);
    ASSERT_EQ(doc.size(), 3u);
    EXPECT_EQ(doc[0]["name"], "Paid"); // countries by descending id
    EXPECT_EQ(doc[0]["selected"], true);
    EXPECT_EQ(doc[0]["login"], true);

    // "none" clears both the selected id, to 0, and the remote host, to an empty string.
    const CliRun none = Cli({"proxy", "use", "none"});
    ASSERT_EQ(none.code, 0);
    EXPECT_EQ(none.out, "No IP Selected\n");
    EXPECT_EQ(Setting("RemoteProxyID"), "0");
    EXPECT_EQ(Setting("RemoteProxyHost"), "\"\"");
}

TEST_F(CliProxyListTest, UseRefusesWhatCannotBeUsedAndChangesNothing)
{
    SeedList();
    // Proxy 1 is selected first, so each failing case below can show that the selection stays at
    // 1.
    ASSERT_EQ(Cli({"proxy", "use", "1"}).code, 0);
    struct TCase
    {
        const char* id;
        int code;
        const char* message;
    };
    // Errors about the list use exit code 1: an id that does not exist, or a premium proxy without
    // a password. Arguments that are not a positive id use usage code 2, which is why "0" is
    // refused like "two".
    const TCase cases[] = {
        {"9", 1, "no proxy has the id 9"},
        {"3", 1, "has no login stored"},
        {"two", 2, "ID must be a proxy's id"},
        {"0", 2, "ID must be a proxy's id"},
    };
    for (const TCase& c : cases) {
        const CliRun run = Cli({"proxy", "use", c.id});
        EXPECT_EQ(run.code, c.code) << c.id;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(Setting("RemoteProxyID"), "1") << c.id;
    }
}

TEST_F(CliProxyListTest, AnUpdateThatCannotConnectFailsAndKeepsTheList)
{
    SeedList();
    // Port 1 on loopback refuses the connection, and the error shows the URL built from the server
    // argument with "/proxylist.xml" appended.
    const CliRun run = Cli({"proxy", "update", "--server", "127.0.0.1:1/vcs"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, "Can't update proxylist\n");
    EXPECT_NE(run.err.find("http://127.0.0.1:1/vcs/proxylist.xml"), std::string::npos) << run.err;
    // All three seeded entries survive the failed update.
    EXPECT_EQ(nlohmann::json::parse(Cli({"proxy", "list", "--json"}).out).size(), 3u);
}

} // namespace
} // namespace lumexa::app

namespace lumexa::app {
namespace {

// Inherits the proxy list fixture so its settings helper and machine root are shared.
class CliConcealerTest : public CliProxyListTest
{
protected:
    void Reg(const std::string& key, const std::string& name, const std::string& type, const std::string& data)
    {
        const CliRun run = Cli({"reg", "set", key, name, type, data});
        ASSERT_EQ(run.code, 0) << run.err;
    }
    std::string Query(const std::string& key) { return Cli({"reg", "query", key}).out; }
};

TEST_F(CliConcealerTest, OffGivesBackWhatStillPointsHereAndStatusOnlyLooks)
{
    const std::string internet = R"(HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings)";
    const std::string custom = R"(HKLM\Software\Orvanta\LumexaIPC\Custom)";
    // What a concealer that crashed leaves: the system proxy at the local one, the user's values saved.
    Reg(internet, "ProxyEnable", "REG_DWORD", "1");
    Reg(internet, "ProxyServer", "REG_SZ", "localhost:5287");
    Reg(custom, "ProxyEnableIE", "REG_SZ", "1");
    Reg(custom, "ProxyServerIE", "REG_SZ", "corp.example:3128");
    Reg(custom, "SystemProxySavedBy", "REG_SZ", "IE");
    // This value set to True is what makes `status` report the concealer as on.
    Reg(R"(HKLM\Software\Orvanta\LumexaIPC)", "IPConcealStatus", "REG_SZ", "True");

    // A registry export taken before and after `status` proves that status writes nothing.
    const std::string before = Cli({"reg", "export"}).out;
    const CliRun status = Cli({"proxy", "status"});
    ASSERT_EQ(status.code, 0);
    EXPECT_EQ(status.out,
              "IP concealer: on\nProxy: No IP Selected\n"
              "Browsers pointed at the local proxy: Microsoft IE, Apple Safari, Google Chrome\n");
    const auto doc = nlohmann::json::parse(Cli({"proxy", "status", "--json"}).out);
    EXPECT_EQ(doc["on"], true);
    EXPECT_EQ(doc["browsers"].size(), 3u);
    EXPECT_EQ(Cli({"reg", "export"}).out, before) << "status writes nothing";

    const CliRun off = Cli({"proxy", "off"});
    ASSERT_EQ(off.code, 0) << off.err;
    // `off` puts the saved user value back into the system proxy setting, replacing
    // localhost:5287.
    EXPECT_NE(Query(internet).find("corp.example:3128"), std::string::npos) << Query(internet);
    EXPECT_EQ(Cli({"proxy", "status"}).out,
              "IP concealer: off\nProxy: No IP Selected\nBrowsers pointed at the local proxy: none\n");

    // Nothing points here any more: a second off changes nothing of the user's.
    Reg(internet, "ProxyServer", "REG_SZ", "mine.example:8080");
    ASSERT_EQ(Cli({"proxy", "off"}).code, 0);
    EXPECT_NE(Query(internet).find("mine.example:8080"), std::string::npos);
}

TEST_F(CliConcealerTest, OffRefusesWhileAnotherProcessHasTheConcealerOn)
{
    const auto machine = test::OpenMachine(Root());
    ASSERT_TRUE(machine);
    bool taken = false;
    // While this test holds the named mutex, `off` reports the concealer as on in another process
    // and exits with 1; the `taken` result is not checked.
    const auto held = platform::NamedMutex::Create(*machine, "LumexaConcealer", taken);
    ASSERT_TRUE(held);
    const CliRun off = Cli({"proxy", "off"});
    EXPECT_EQ(off.code, 1);
    EXPECT_NE(off.err.find("on in another Lumexa process"), std::string::npos) << off.err;
}

} // namespace
} // namespace lumexa::app
