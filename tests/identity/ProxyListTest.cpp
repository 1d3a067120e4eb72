/*
 * Tests the proxy database and its updater against an update server on loopback that serves
 * proxylist.xml and blacklist.txt from an in-memory map. SetUp opens the database for the test
 * machine, points the settings at that server and publishes a blacklist. Each Update call then
 * publishes a list and runs one synchronous updater pass, returning its final status and keeping
 * its error text for LastError. The tests cover how ids and names are merged, the parser's rules,
 * failures that keep the old list, premium logins, the chosen proxy, menu grouping, update URLs
 * and the download size format.
 */
#include "identity/ProxyList.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProxyTestSupport.h"
#include "identity/ProxyUpdater.h"
#include "identity/Settings.h"
#include "identity/TcpSocket.h"
#include "platform/Machine.h"
#include "support/MachineTest.h"

namespace lumexa::test {

using identity::TDMProxy;
using identity::TProxyInfo;
using identity::TProxyInfoArr;
using identity::TSettings;

namespace {

// The vendor's update server on loopback: each path answers with its status and body; every
// other path is "404 Not Found".
class TUpdateServer
{
public:
    // Replaces any earlier answer for the same path. The lock is shared with Answer, which the
    // fake server's connection handler calls, so a test can change the files between runs.
    void Serve(const std::string& path, std::string body, int status = 200)
    {
        std::lock_guard lock(m_lock);
        m_files[path] = {status, std::move(body)};
    }
    // The server as machine.ini would name it: host, port and path, without a scheme.
    std::string Address() const { return "127.0.0.1:" + std::to_string(m_server.Port()) + "/downloads/vcs"; }

private:
    // Returns a copy taken under the lock, so the handler writes its reply without holding it.
    std::pair<int, std::string> Answer(const std::string& path)
    {
        std::lock_guard lock(m_lock);
        const auto found = m_files.find(path);
        return found == m_files.end() ? std::pair<int, std::string>{404, "missing"} : found->second;
    }

    std::mutex m_lock;
    std::map<std::string, std::pair<int, std::string>> m_files;
    // Declared after the lock and the map: they exist before the server can call Answer, and the
    // server is destroyed before them. The path is the text between the first two spaces of the
    // request line, e.g. "/downloads/vcs/proxylist.xml" from "GET /downloads/vcs/proxylist.xml
    // HTTP/1.0".
    TFakeServer m_server{[this](identity::TTcpSocket& connection) {
        const std::string request = ReadRequest(connection);
        const std::size_t start = request.find(' ') + 1;
        const std::string path = request.substr(start, request.find(' ', start) - start);
        const auto [status, body] = Answer(path);
        // Content-Length and "Connection: close" both mark where the body ends. The reason phrase
        // is a fixed "X" whatever the status.
        connection.WriteAll("HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body,
                            identity::TMilliseconds(10000));
    }};
};

// The port is always 80, and fields not set here keep their defaults.
TProxyInfo Entry(const std::string& name,
                 const std::string& host,
                 const std::string& country,
                 bool free,
                 const std::string& username = {},
                 const std::string& password = {})
{
    TProxyInfo proxy;
    proxy.Name = name;
    proxy.Host = host;
    proxy.Port = 80;
    proxy.Country = country;
    proxy.Free = free;
    proxy.Username = username;
    proxy.Password = password;
    return proxy;
}

std::string Proxy(const std::string& fields)
{
    return "<PROXY>" + fields + "</PROXY>";
}

// The root element can be renamed, so tests can check both a wrong root and the case of the
// expected one.
std::string List(const std::vector<std::string>& proxies, const std::string& root = "PROXYLIST")
{
    std::string xml = "<?xml version=\"1.0\"?>\n<" + root + ">\n";
    for (const std::string& proxy : proxies)
        xml += "  " + proxy + "\n";
    return xml + "</" + root + ">\n";
}

} // namespace

class ProxyListTest : public MachineTest
{
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        // A failed ASSERT here ends SetUp, and with it the test.
        auto opened = TDMProxy::Open(machine());
        ASSERT_TRUE(opened) << opened.ErrorMessage();
        m_proxies = std::move(*opened);
        m_settings = std::make_unique<TSettings>();
        m_settings->SetUpdateServer(m_server.Address());
        // Published before every update, so each run that fetches it sets the settings' blacklist
        // to "casino" and "ads".
        m_server.Serve("/downloads/vcs/blacklist.txt", "casino\r\nads\n");
    }
    void TearDown() override
    {
        m_settings.reset();
        m_proxies.reset();
        MachineTest::TearDown();
    }
    TDMProxy& proxies() { return *m_proxies; }
    TSettings& settings() { return *m_settings; }
    TUpdateServer& server() { return m_server; }
    // One update run with this list; the updater's final status.
    std::string Update(const std::string& xml, int status = 200)
    {
        // RunOnce completes the whole pass before returning, which is why Percent and Running can
        // be checked right after it.
        m_server.Serve("/downloads/vcs/proxylist.xml", xml, status);
        identity::TProxyUpdater updater(*m_settings, *m_proxies);
        updater.RunOnce();
        EXPECT_EQ(updater.Percent(), 100);
        EXPECT_FALSE(updater.Running());
        m_lastError = updater.Error();
        return updater.Status();
    }
    std::vector<std::string> Rows()
    {
        // One string per stored row, so a whole list can be compared before and after a failed
        // update.
        std::vector<std::string> rows;
        for (const TProxyInfo& proxy : proxies().LoadAll())
            rows.push_back(std::to_string(proxy.Id) + " " + proxy.Name + " " + proxy.Host + ":" +
                           std::to_string(proxy.Port) + " " + proxy.Country + (proxy.Free ? " public" : " premium"));
        return rows;
    }
    const std::string& LastError() const { return m_lastError; }

private:
    TUpdateServer m_server;
    std::unique_ptr<TDMProxy> m_proxies;
    std::unique_ptr<TSettings> m_settings;
    std::string m_lastError;
};

TEST_F(ProxyListTest, TheDatabaseLivesInTheProgramFolderWithItsCountries)
{
    EXPECT_TRUE(Exists(machine().ProgramFolder() + "db\\proxies.db"));
    // "--" has id 1, and unknown or lower-case codes fall back to it.
    EXPECT_EQ(proxies().CountryId("--"), 1);
    EXPECT_GT(proxies().CountryId("FR"), 1);
    EXPECT_EQ(proxies().CountryId("XX"), 1);
    EXPECT_EQ(proxies().CountryId("fr"), 1); // the server's codes are upper case
    EXPECT_EQ(proxies().MaxProxyId(), 0);
    EXPECT_TRUE(proxies().LoadAll().empty());
    // Opening again keeps what is there.
    ASSERT_TRUE(proxies().ReplaceProxies({Entry("One", "10.0.0.1", "FR", true)}));
    auto again = TDMProxy::Open(machine());
    ASSERT_TRUE(again);
    EXPECT_EQ((*again)->LoadAll().size(), 1u);
    EXPECT_EQ((*again)->CountryId("FR"), proxies().CountryId("FR"));
}

TEST_F(ProxyListTest, AFullUpdateNumbersByFirstOccurrenceAndMergesNames)
{
    const std::string xml = List({
        Proxy("<NAME>Paris</NAME><HOST>10.0.0.1</HOST><PORT>8080</PORT><COUNTRY>FR</COUNTRY><FREE>1</FREE>"
              "<LOAD>x</LOAD><PING>12</PING>"),
        Proxy("<NAME>O'Hare</NAME><HOST>10.0.0.2</HOST><PORT>abc</PORT><COUNTRY>US</COUNTRY><FREE>0</FREE>"
              "<USERNAME>u</USERNAME><PASSWORD>p&amp;w</PASSWORD>"),
        Proxy("<NAME>Paris</NAME><HOST>10.0.0.3</HOST><PORT>3129</PORT><COUNTRY>FR</COUNTRY><FREE>1</FREE>"),
        Proxy("<NAME>Nowhere</NAME><HOST>10.0.0.4</HOST><PORT>70000</PORT>"),
        "<PROXY/>",
    });
    EXPECT_EQ(Update(xml), "Updated successfully");
    // Ids in document order of each name's first entry; the second "Paris" gave the values; a
    // quote in a name is stored as it is; port "abc" is 3128; port 70000 drops that entry.
    std::map<int, TProxyInfo> byId;
    for (const TProxyInfo& proxy : proxies().LoadAll())
        byId[proxy.Id] = proxy;
    ASSERT_EQ(byId.size(), 2u);
    EXPECT_EQ(byId[1].Name, "Paris");
    EXPECT_EQ(byId[1].Host, "10.0.0.3");
    EXPECT_EQ(byId[1].Port, 3129);
    EXPECT_EQ(byId[1].Load, 0); // the last entry had no LOAD
    EXPECT_EQ(byId[1].CountryName, "France");
    EXPECT_TRUE(byId[1].Free);
    EXPECT_EQ(byId[2].Name, "O'Hare");
    EXPECT_EQ(byId[2].Port, 3128);
    EXPECT_EQ(byId[2].Password, "p&w");
    EXPECT_FALSE(byId[2].Free);
    EXPECT_EQ(settings().BlackList(), (std::vector<std::string>{"casino", "ads"}));

    // The shown name is "Country [Name]", and the image index is the country id minus one.
    const auto shown = proxies().GetProxy(2);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->Name, "United States [O'Hare]");
    EXPECT_EQ(shown->ImageIndex, proxies().CountryId("US") - 1);
    EXPECT_FALSE(proxies().GetProxy(3));
}

TEST_F(ProxyListTest, ParserRulesOfTheEntries)
{
    // Lower-case tags and a "proxyList" root are accepted. A load of "x" becomes -1, a ping of "p"
    // 0, an empty FREE false, and unknown elements are ignored.
    const auto parsed = identity::ParseProxyList(
        List({"<proxy><name>a</name><load>x</load><free></free><anon>1</anon><ping>p</ping><extra>1</extra></proxy>",
              "<PROXY><NAME>b</NAME><FREE>0</FREE><ANON>0</ANON><LOAD>-7</LOAD></PROXY>"},
             "proxyList"));
    ASSERT_TRUE(parsed) << parsed.ErrorMessage();
    ASSERT_EQ(parsed->size(), 2u);
    EXPECT_EQ((*parsed)[0].Load, -1);
    EXPECT_EQ((*parsed)[0].Ping, 0);
    EXPECT_FALSE((*parsed)[0].Free);
    EXPECT_TRUE((*parsed)[0].Anon);
    EXPECT_EQ((*parsed)[0].Port, 0); // no PORT element at all
    EXPECT_EQ((*parsed)[1].Load, -7);

    // A root other than the proxy list gives "Invalid file"; a document cut short fails as well.
    EXPECT_EQ(identity::ParseProxyList("<LIST/>").ErrorMessage(), "Invalid file");
    EXPECT_FALSE(identity::ParseProxyList("<PROXYLIST><PROXY>"));
    // A document type that declares entities is skipped: nothing is read from outside.
    const auto external = identity::ParseProxyList(
        "<!DOCTYPE PROXYLIST [<!ENTITY e SYSTEM \"file:///etc/hostname\">]><PROXYLIST><PROXY><NAME>&e;</NAME>"
        "</PROXY></PROXYLIST>");
    // Either outcome passes: the parser refuses the document, or it keeps the entity unexpanded so
    // that no line of the file's contents lands in a name.
    if (external) {
        for (const TProxyInfo& proxy : *external)
            EXPECT_EQ(proxy.Name.find('\n'), std::string::npos);
    }
}

TEST_F(ProxyListTest, FailuresKeepTheListAndSayWhy)
{
    ASSERT_EQ(Update(List({Proxy("<NAME>Keep</NAME><HOST>10.0.0.9</HOST><PORT>80</PORT><FREE>1</FREE>")})),
              "Updated successfully");
    const std::vector<std::string> before = Rows();
    settings().SetBlackList({"old"});

    struct TCase
    {
        std::string body;
        int status;
        const char* reason;
    };
    // One case each for an HTTP error, a wrong root and a truncated document; the reasons are
    // substrings of the updater's error.
    const TCase cases[] = {
        {"gone", 404, "the server answered 404"},
        {"<LIST/>", 200, "Invalid file"},
        {"<PROXYLIST><PROXY>", 200, "at byte"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(Update(c.body, c.status), "Can't update proxylist");
        EXPECT_NE(LastError().find(c.reason), std::string::npos) << LastError();
        // Each failure leaves the stored rows exactly as they were.
        EXPECT_EQ(Rows(), before);
    }
    // A list fetched but unusable still replaces the blacklist; a list not fetched does not.
    EXPECT_EQ(settings().BlackList(), (std::vector<std::string>{"casino", "ads"}));

    // Names all missing: nothing changes, yet the run succeeded.
    EXPECT_EQ(Update(List({Proxy("<HOST>10.0.0.8</HOST>")})), "Updated successfully");
    EXPECT_EQ(Rows(), before);

    // Nobody listening.
    settings().SetUpdateServer("127.0.0.1:1/none");
    // Port 1 on loopback: the connection itself fails, so nothing is fetched.
    EXPECT_EQ(Update(List({})), "Can't update proxylist");
    EXPECT_EQ(Rows(), before);
}

TEST_F(ProxyListTest, PremiumLoginsStoredForAnAddressSurviveAnUpdate)
{
    ASSERT_TRUE(proxies().ReplaceProxies({
        Entry("Mine", "10.0.0.5", "DE", false, "me", "secret"),
        Entry("Open", "10.0.0.6", "DE", true),
    }));
    ASSERT_EQ(Update(List({
                  Proxy("<NAME>Renamed</NAME><HOST>10.0.0.5</HOST><PORT>80</PORT><FREE>0</FREE>"
                        "<USERNAME>server</USERNAME><PASSWORD>given</PASSWORD>"),
                  Proxy("<NAME>Other</NAME><HOST>10.0.0.7</HOST><PORT>8080</PORT><FREE>0</FREE>"),
              })),
              "Updated successfully");
    const auto kept = proxies().GetProxy(1);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->Username, "me");
    EXPECT_EQ(kept->Password, "secret");
    EXPECT_EQ(proxies().GetProxy(2)->Password, "");
}

TEST_F(ProxyListTest, TheChosenProxyIsFoundAgainByAddressOrDropped)
{
    ASSERT_EQ(Update(List({
                  Proxy("<NAME>A</NAME><HOST>10.0.0.1</HOST><PORT>80</PORT><FREE>1</FREE>"),
                  Proxy("<NAME>B</NAME><HOST>10.0.0.2</HOST><PORT>81</PORT><FREE>1</FREE>"),
              })),
              "Updated successfully");
    // Selecting id 2 sets the remote proxy type from its Free flag, here public, and copies its
    // host.
    ASSERT_TRUE(identity::SelectProxy(settings(), proxies(), 2));
    EXPECT_EQ(settings().RemoteProxyType(), identity::RemoteProxyPublic);
    EXPECT_EQ(settings().RemoteProxyHost(), "10.0.0.2");

    // B comes first now: its id changes, the choice follows it.
    ASSERT_EQ(Update(List({
                  Proxy("<NAME>B2</NAME><HOST>10.0.0.2</HOST><PORT>81</PORT><FREE>1</FREE>"),
                  Proxy("<NAME>A</NAME><HOST>10.0.0.1</HOST><PORT>80</PORT><FREE>1</FREE>"),
              })),
              "Updated successfully");
    // The choice is found again by host and port, not by name or id: "B2" now has id 1.
    EXPECT_EQ(settings().RemoteProxyID(), 1);
    EXPECT_EQ(settings().RemoteProxyHost(), "10.0.0.2");
    EXPECT_EQ(settings().RemoteProxyPort(), 81);

    // Gone: "No proxy", never another one.
    ASSERT_EQ(Update(List({Proxy("<NAME>A</NAME><HOST>10.0.0.1</HOST><PORT>80</PORT><FREE>1</FREE>")})),
              "Updated successfully");
    // With the address gone from the list, the choice is cleared completely rather than moved to
    // the remaining proxy.
    EXPECT_EQ(settings().RemoteProxyID(), 0);
    EXPECT_EQ(settings().RemoteProxyType(), identity::RemoteProxyNone);
    EXPECT_EQ(settings().RemoteProxyHost(), "");
    EXPECT_EQ(settings().RemoteProxyPort(), 0);
}

TEST_F(ProxyListTest, MenuAndListsGroupByLocationAndNeedAPremiumLogin)
{
    ASSERT_TRUE(proxies().ReplaceProxies({
        Entry("P1", "10.0.0.1", "FR", true),
        Entry("P2", "10.0.0.2", "US", true),
        Entry("K1", "10.0.0.3", "DE", false, "u", "p"),
        Entry("K2", "10.0.0.4", "JP", false),
    }));
    // Locations are region names with their counts, in alphabetical order. A premium entry is
    // enabled only when it has a username, so K2 is disabled.
    const identity::TProxyMenu menu = proxies().Menu();
    EXPECT_EQ(menu.Public.Locations, (std::vector<std::pair<std::string, int>>{{"Europe", 1}, {"North America", 1}}));
    EXPECT_EQ(menu.Premium.Locations, (std::vector<std::pair<std::string, int>>{{"Asia", 1}, {"Europe", 1}}));
    ASSERT_EQ(menu.Premium.Proxies.size(), 2u);
    // Countries by descending id: Japan before Germany.
    EXPECT_EQ(menu.Premium.Proxies[0].Caption, "Japan [K2]");
    EXPECT_FALSE(menu.Premium.Proxies[0].Enabled);
    EXPECT_EQ(menu.Premium.Proxies[1].Caption, "Germany [K1]");
    EXPECT_TRUE(menu.Premium.Proxies[1].Enabled);
    const auto publicList = proxies().ComboEntries(true);
    ASSERT_EQ(publicList.size(), 2u);
    // The public combo list is also ordered by descending country id: United States before France.
    EXPECT_EQ(publicList[0].Caption, "United States [P2]");
    EXPECT_EQ(publicList[1].Caption, "France [P1]");

    // FindProxy needs both host and port to match: the same host on port 81 is not found.
    ASSERT_EQ(proxies().FindProxy("10.0.0.3", 80), 3);
    EXPECT_FALSE(proxies().FindProxy("10.0.0.3", 81));
}

TEST(ProxyUpdateUrlTest, TheServerTakesTheFileWithOrWithoutScheme)
{
    EXPECT_EQ(identity::UpdateUrl("host.example/downloads/vcs", "proxylist.xml"),
              "http://host.example/downloads/vcs/proxylist.xml");
    EXPECT_EQ(identity::UpdateUrl("https://host.example/vcs/", "blacklist.txt"),
              "https://host.example/vcs/blacklist.txt");
    // Only the web's protocols are fetched.
    EXPECT_FALSE(identity::HttpGet("file:///etc/hostname"));
}

} // namespace lumexa::test

namespace lumexa::test {

class DownloadedFormatTest : public MachineTest
{
};

TEST_F(DownloadedFormatTest, TheUnitFollowsTheDivisionsAndTheDecimalsTheSize)
{
    struct TCase
    {
        std::uint64_t bytes;
        const char* shown;
    };
    // Bytes are shown as they are up to 500, and above that divided by 1024 per unit step. For
    // example, 501/1024 gives 0.49 K, 2000000/1048576 gives 1.91 M, and 2^60/2^40 gives 1048576 T.
    // The decimals shrink as the number grows: 20480 is 20.0 K, with one decimal.
    const TCase cases[] = {
        {0, "0.00"},
        {500, "500"},
        {501, "0.49 K"},
        {1536, "1.50 K"},
        {20480, "20.0 K"},
        {2000000, "1.91 M"},
        {5ull << 40, "5.00 T"},
        {1ull << 60, "1048576 T"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(identity::FormatDownloaded(c.bytes), c.shown) << c.bytes;
}

} // namespace lumexa::test
