/*
 * Starts and stops the local proxy through SetActive and checks each result. The tests cover the
 * message for port 0 and for a port already bound, and binding to the IPv4 and IPv6 loopback
 * addresses only. They also check that asking for the current state succeeds and changes nothing,
 * and that stopping closes the listener and every open connection. The fixture gives each test
 * fresh settings with no remote proxy and builds the proxy only on first use, so a test sets the
 * port before it.
 */
#include "identity/LocalProxy.h"

#include <cstring>

#include <gtest/gtest.h>

#include "identity/IdHTTPProxyServer.h"
#include "identity/Peers.h"
#include "identity/Settings.h"
#include "support/MachineTest.h"

namespace lumexa::identity {
namespace {

class LocalProxyTest : public test::MachineTest
{
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        m_settings = std::make_unique<TSettings>();
        m_settings->SetRemoteProxyType(RemoteProxyNone);
    }
    void TearDown() override
    {
        // The proxy goes first, so the settings it was constructed from outlive it, and the base
        // teardown runs last.
        m_proxy.reset();
        m_settings.reset();
        MachineTest::TearDown();
    }
    TSettings& settings() { return *m_settings; }
    TLocalProxy& proxy()
    {
        // Built lazily, so each test can change the settings before the proxy exists.
        if (!m_proxy)
            m_proxy = std::make_unique<TLocalProxy>(*m_settings);
        return *m_proxy;
    }

private:
    std::unique_ptr<TSettings> m_settings;
    std::unique_ptr<TLocalProxy> m_proxy;
};

TEST_F(LocalProxyTest, PortZeroIsRefusedWithItsMessage)
{
    settings().SetLocalProxyPort(0);
    const auto started = proxy().SetActive(true);
    ASSERT_FALSE(started);
    EXPECT_EQ(started.ErrorMessage(), "Local proxy port not set");
    EXPECT_FALSE(proxy().Active());
}

TEST_F(LocalProxyTest, APortInUseIsReportedWithTheSystemsText)
{
    // Another listener holds a port the system picked, so binding there must fail with EADDRINUSE.
    // The message must end with the system's text for that error.
    TTcpListener other;
    ASSERT_TRUE(other.Listen(0));
    settings().SetLocalProxyPort(other.Port());
    const auto started = proxy().SetActive(true);
    ASSERT_FALSE(started);
    EXPECT_EQ(started.ErrorMessage(),
              "Could not bind socket on port " + std::to_string(other.Port()) + ". " + std::strerror(EADDRINUSE));
    EXPECT_FALSE(proxy().Active());
}

TEST_F(LocalProxyTest, ItListensOnTheLoopbackAddressesOnly)
{
    const std::uint16_t port = test::FreePort();
    settings().SetLocalProxyPort(port);
    ASSERT_TRUE(proxy().SetActive(true));
    const std::string p = std::to_string(port);
    EXPECT_EQ(proxy().Addresses(), (std::vector<std::string>{"127.0.0.1:" + p, "[::1]:" + p}));
    EXPECT_TRUE(TTcpSocket::Connect("127.0.0.1", port, TMilliseconds(5000)));
    EXPECT_TRUE(TTcpSocket::Connect("::1", port, TMilliseconds(5000)));

    // A connection to the port through a non-loopback address of this machine must be refused,
    // which shows the proxy is not bound to every address.
    const std::string outside = test::NonLoopbackAddress();
    if (outside.empty())
        GTEST_SKIP() << "this machine has no address but the loopback ones to try from";
    const auto connected = TTcpSocket::Connect(outside, port, TMilliseconds(5000));
    EXPECT_FALSE(connected) << outside;
    EXPECT_EQ(connected.ErrorMessage(), "cannot connect to " + outside + ":" + p + ": " + std::strerror(ECONNREFUSED));
}

TEST_F(LocalProxyTest, SettingTheStateItHasDoesNothing)
{
    settings().SetLocalProxyPort(test::FreePort());
    // Stopping a proxy that never started still reports success.
    EXPECT_TRUE(proxy().SetActive(false));
    ASSERT_TRUE(proxy().SetActive(true));
    const auto addresses = proxy().Addresses();
    EXPECT_TRUE(proxy().SetActive(true)) << "a second start does not try to bind again";
    EXPECT_EQ(proxy().Addresses(), addresses);
    EXPECT_TRUE(proxy().SetActive(false));
    EXPECT_FALSE(proxy().Active());
    EXPECT_TRUE(proxy().SetActive(false));
}

TEST_F(LocalProxyTest, StoppingClosesTheListenerAndEveryConnection)
{
    // A tunnel to a server that never speaks, and a request whose server never answers: both
    // connections are blocked on their peers when the proxy stops.
    test::TFakeServer silent([](TTcpSocket& connection) { test::ReadToClose(connection); });
    const std::uint16_t port = test::FreePort();
    settings().SetLocalProxyPort(port);
    ASSERT_TRUE(proxy().SetActive(true));
    auto tunnelConnected = TTcpSocket::Connect("127.0.0.1", port, TMilliseconds(5000));
    auto requestConnected = TTcpSocket::Connect("127.0.0.1", port, TMilliseconds(5000));
    ASSERT_TRUE(tunnelConnected && requestConnected);
    // The sockets stay owned by the connect results; these are only references for the calls
    // below.
    const std::unique_ptr<TTcpSocket>& tunnel = *tunnelConnected;
    const std::unique_ptr<TTcpSocket>& request = *requestConnected;
    const std::string target = "127.0.0.1:" + std::to_string(silent.Port());
    // The CONNECT gets its fixed 200 reply, which shows the tunnel is open before the proxy stops.
    ASSERT_TRUE(tunnel->WriteAll("CONNECT " + target + " HTTP/1.1\r\n\r\n", TMilliseconds(5000)));
    EXPECT_EQ(test::ReadHead(*tunnel), "HTTP/1.0 200 Connection established\r\nProxy-agent: Proxifier/1.1\r\n\r\n");
    ASSERT_TRUE(request->WriteAll("GET http://" + target + "/ HTTP/1.1\r\n\r\n", TMilliseconds(5000)));
    // Two connections on the silent server mean both exchanges have passed the proxy and are
    // blocked on that server when the stop begins.
    ASSERT_TRUE(test::WaitUntil([&] { return silent.Connections() == 2; })) << "both exchanges reach the server";

    ASSERT_TRUE(proxy().SetActive(false)); // returns only when every connection thread has ended
    bool closed = false;
    // An empty read with a Closed status shows the proxy closed the client socket, rather than the
    // read timing out.
    EXPECT_EQ(test::ReadToClose(*tunnel, &closed), "");
    EXPECT_TRUE(closed);
    EXPECT_EQ(test::ReadToClose(*request, &closed), "");
    EXPECT_TRUE(closed);
    // A refused connect shows the listener was closed as well.
    EXPECT_FALSE(TTcpSocket::Connect("127.0.0.1", port, TMilliseconds(5000)));
}

} // namespace
} // namespace lumexa::identity
