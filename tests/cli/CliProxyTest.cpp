/*
 * Tests `proxy settings`, `proxy set` and `proxy serve` against a temporary machine. Settings are
 * shown as text or JSON, set validates each key and its value, and a blacklist is read from a
 * file. Serve runs the CLI on a second thread of this same process. It waits until the port
 * accepts connections, runs the test's client work, then sends SIGTERM to its own process to stop
 * the server. TOneShotServer plays the origin or the upstream proxy, answering a single connection
 * and keeping the request head for inspection.
 */
#include <array>
#include <chrono>
#include <cstring>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <unistd.h>

#include "CliFixture.h"
#include "app/Cli.h"
#include "identity/TcpSocket.h"
#include "support/TempDir.h"

namespace lumexa::app {
namespace {

using identity::TMilliseconds;
using identity::TReadStatus;
using identity::TTcpListener;
using identity::TTcpSocket;

// Listening on port 0 lets the system pick a port; it is free again once the listener is destroyed
// on return.
std::uint16_t FreePort()
{
    TTcpListener listener;
    EXPECT_TRUE(listener.Listen(0));
    return listener.Port();
}

bool WaitForPort(std::uint16_t port)
{
    // Gives up after 20 seconds; each attempt may wait up to 1000 ms before the next try 10 ms
    // later.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The probe socket is dropped at once; only whether the connect succeeded matters.
    while (!TTcpSocket::Connect("127.0.0.1", port, TMilliseconds(1000))) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10)); // polling interval
    }
    return true;
}

std::string ReadAll(TTcpSocket& socket)
{
    std::string data;
    std::array<char, 4096> block;
    for (;;) {
        const auto read = socket.ReadSome(block.data(), block.size(), TMilliseconds(10000));
        // Stops on anything but Data, such as the peer closing or a 10-second read timeout, and
        // returns what arrived so far.
        if (read.Status != TReadStatus::Data)
            return data;
        data.append(block.data(), read.Count);
    }
}

// A server on 127.0.0.1 that answers one connection with `reply` and keeps the request head.
class TOneShotServer
{
public:
    explicit TOneShotServer(std::string reply)
    {
        EXPECT_TRUE(m_listener.Listen(0));
        // The thread accepts one client and reads until the blank line that ends the head, so any
        // request body is left unread. It then writes the whole reply, and it returns early if
        // Accept or a read fails.
        m_thread = std::thread([this, reply = std::move(reply)] {
            const auto connection = m_listener.Accept();
            if (!connection)
                return;
            std::array<char, 4096> block;
            while (m_request.find("\r\n\r\n") == std::string::npos) {
                const auto read = connection->ReadSome(block.data(), block.size(), TMilliseconds(10000));
                if (read.Status != TReadStatus::Data)
                    return;
                m_request.append(block.data(), read.Count);
            }
            connection->WriteAll(reply, TMilliseconds(10000));
        });
    }
    ~TOneShotServer()
    {
        // Wake comes before join so the thread can finish even when no client ever connected.
        m_listener.Wake();
        m_thread.join();
    }
    std::uint16_t Port() const { return m_listener.Port(); }
    // Read after the reply has been received.
    const std::string& Request() const { return m_request; }

private:
    TTcpListener m_listener;
    // Written only by the server thread, with no lock around it.
    std::string m_request;
    std::thread m_thread;
};

class CliProxyTest : public CliFixture
{
protected:
    nlohmann::json Settings()
    {
        const CliRun run = Cli({"proxy", "settings", "--json"});
        EXPECT_EQ(run.code, 0) << run.err;
        return nlohmann::json::parse(run.out);
    }

    // Runs `proxy serve` on a thread until `work` is done, then stops it with SIGTERM.
    CliRun Serve(std::vector<std::string> args, std::uint16_t port, const std::function<void()>& work)
    {
        CliRun result;
        // The fixed words are inserted in front, so extra arguments such as --username follow
        // `--port N`.
        args.insert(args.begin(), {"proxy", "serve", "--port", std::to_string(port)});
        // `result` is captured by reference, and join below finishes before it is returned.
        std::thread serving([&] { result = Cli(args); });
        // Listening means the SIGTERM handler is in place.
        if (WaitForPort(port)) {
            work();
            ::kill(::getpid(), SIGTERM);
        } else {
            // The thread is still joined here, so this waits for Cli to return by itself.
            ADD_FAILURE() << "proxy serve did not listen";
        }
        serving.join();
        return result;
    }
};

TEST_F(CliProxyTest, SettingsShowTheDefaults)
{
    const nlohmann::json doc = Settings();
    EXPECT_EQ(doc["LocalProxyPort"], 5287);
    EXPECT_EQ(doc["RemoteProxyHost"], "");
    EXPECT_EQ(doc["RemoteProxyPort"], 8080);
    EXPECT_EQ(doc["RemoteProxyType"], 0);
    EXPECT_EQ(doc["RemoteProxyID"], 0);
    EXPECT_EQ(doc["Downloaded"], 0);
    EXPECT_EQ(doc["BlackList"], nlohmann::json::array());
    EXPECT_EQ(doc["IPConcealStatus"], false);
    // Custom defaults to an empty object, not null.
    EXPECT_EQ(doc["Custom"], nlohmann::json::object());

    const CliRun text = Cli({"proxy", "settings"});
    EXPECT_NE(text.out.find("LocalProxyPort:  5287\n"), std::string::npos) << text.out;
    // Type 0 is labelled premium in the text form.
    EXPECT_NE(text.out.find("RemoteProxyType: 0 (premium)\n"), std::string::npos) << text.out;
}

TEST_F(CliProxyTest, ShowingTheSettingsWritesNothing)
{
    const std::vector<std::string> query{"reg", "query", "HKLM\\Software\\Orvanta\\LumexaIPC"};
    const std::vector<std::vector<std::string>> shows{{"proxy", "settings"}, {"proxy", "settings", "--json"}};
    // A machine where the concealer never ran: the key stays missing, not filled with defaults.
    ASSERT_NE(Cli(query).code, 0) << "a new machine has no settings key";
    for (const auto& show : shows) {
        ASSERT_EQ(Cli(show).code, 0);
        const CliRun after = Cli(query);
        EXPECT_NE(after.code, 0) << show.back() << ": " << after.out;
    }
    // A key holding one value keeps exactly that value.
    ASSERT_EQ(Cli({"reg", "set", "HKLM\\Software\\Orvanta\\LumexaIPC", "LocalProxyPort", "REG_SZ", "6001"}).code, 0);
    const CliRun before = Cli(query);
    ASSERT_EQ(before.code, 0) << before.err;
    for (const auto& show : shows) {
        const CliRun run = Cli(show);
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_NE(run.out.find("6001"), std::string::npos) << run.out;
        EXPECT_EQ(Cli(query).out, before.out) << show.back();
    }
}

TEST_F(CliProxyTest, SetStoresEachSettingInTheRegistry)
{
    ASSERT_EQ(Cli({"proxy", "set", "LocalProxyPort", "6001"}).code, 0);
    ASSERT_EQ(Cli({"proxy", "set", "RemoteProxyHost", "proxy.example"}).code, 0);
    // Key names match regardless of case.
    ASSERT_EQ(Cli({"proxy", "set", "remoteproxyport", "3128"}).code, 0);
    ASSERT_EQ(Cli({"proxy", "set", "RemoteProxyType", "-1"}).code, 0);
    const nlohmann::json doc = Settings();
    EXPECT_EQ(doc["LocalProxyPort"], 6001);
    EXPECT_EQ(doc["RemoteProxyHost"], "proxy.example");
    EXPECT_EQ(doc["RemoteProxyPort"], 3128);
    EXPECT_EQ(doc["RemoteProxyType"], -1);
    const CliRun stored = Cli({"reg", "query", "HKLM\\Software\\Orvanta\\LumexaIPC", "--value", "LocalProxyPort"});
    EXPECT_NE(stored.out.find("REG_SZ    6001"), std::string::npos) << stored.out;
}

TEST_F(CliProxyTest, SetRefusesBadValuesAndChangesNothing)
{
    struct Case
    {
        std::vector<std::string> args;
        int code;
        const char* message;
    };
    // Ports must lie in 1 to 65535, so 0 and 70000 fail. Downloaded cannot be set, and BlackList
    // can only be set with --blacklist. With no arguments the command asks for a key and a value.
    const Case cases[] = {
        {{"LocalProxyPort", "0"}, 1, "not a port number"},
        {{"LocalProxyPort", "70000"}, 1, "not a port number"},
        {{"RemoteProxyPort", "http"}, 1, "not a port number"},
        {{"RemoteProxyType", "2"}, 1, "not a proxy type"},
        {{"BlackList", "ads"}, 1, "--blacklist FILE"},
        {{"Downloaded", "0"}, 1, "unknown setting"},
        {{}, 1, "give KEY VALUE"},
        {{"--blacklist", "/nonexistent/list.txt"}, 1, "cannot read"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"proxy", "set"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliRun run = Cli(args);
        EXPECT_EQ(run.code, c.code) << "case: " << (c.args.empty() ? "" : c.args[0]);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // After every refused case the defaults are still in place.
    const nlohmann::json doc = Settings();
    EXPECT_EQ(doc["LocalProxyPort"], 5287);
    EXPECT_EQ(doc["RemoteProxyType"], 0);
}

TEST_F(CliProxyTest, SetReadsTheBlacklistFromAFile)
{
    const std::string file = m_dir / "blacklist.txt";
    // The CRLF line ending and the empty middle line give three entries, and the empty line is
    // kept as "".
    test::WriteHostFile(file, "ads.example\r\n\r\ntracker\n");
    const CliRun run = Cli({"proxy", "set", "--blacklist", file});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "BlackList = 3 lines from " + file + "\n");
    EXPECT_EQ(Settings()["BlackList"], nlohmann::json::array({"ads.example", "", "tracker"}));
}

TEST_F(CliProxyTest, ServeRelaysUntilSigtermAndSavesTheCounter)
{
    // With type -1, serve forwards directly to the web servers instead of through a remote proxy.
    ASSERT_EQ(Cli({"proxy", "set", "RemoteProxyType", "-1"}).code, 0);
    const std::string reply = "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello";
    TOneShotServer origin(reply);
    const std::uint16_t port = FreePort();
    std::string received;
    const CliRun run = Serve({}, port, [&] {
        auto connected = TTcpSocket::Connect("127.0.0.1", port, TMilliseconds(5000));
        ASSERT_TRUE(connected) << connected.ErrorMessage();
        const std::unique_ptr<TTcpSocket>& client = *connected;
        // An absolute URL naming the origin's port, so the proxy connects to TOneShotServer
        // itself.
        client->WriteAll("GET http://127.0.0.1:" + std::to_string(origin.Port()) + "/ HTTP/1.1\r\n\r\n",
                         TMilliseconds(5000));
        received = ReadAll(*client);
    });
    EXPECT_EQ(run.code, 0) << run.err;
    // The 43-byte reply (17 bytes of status line, 19 of header, 2 of blank line, 5 of body)
    // arrives unchanged, and the same 43 is saved as Downloaded.
    EXPECT_EQ(received, reply);
    const std::string p = std::to_string(port);
    EXPECT_EQ(run.out,
              "Listening on 127.0.0.1:" + p + " [::1]:" + p +
                  "\nForwarding directly to the web servers\nStopped. Downloaded: " + std::to_string(reply.size()) +
                  " bytes\n");
    const nlohmann::json doc = Settings();
    EXPECT_EQ(doc["Downloaded"], reply.size());
    EXPECT_EQ(doc["LocalProxyPort"], 5287) << "--port is for this run only";
}

TEST_F(CliProxyTest, ServeSendsTheLoginGivenOnTheCommandLine)
{
    TOneShotServer remote("HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n");
    ASSERT_EQ(Cli({"proxy", "set", "RemoteProxyHost", "127.0.0.1"}).code, 0);
    ASSERT_EQ(Cli({"proxy", "set", "RemoteProxyPort", std::to_string(remote.Port())}).code, 0);
    // Type 0 sends traffic through RemoteProxyHost:RemoteProxyPort, which here is the one-shot
    // server.
    ASSERT_EQ(Cli({"proxy", "set", "RemoteProxyType", "0"}).code, 0);
    const std::string passwordFile = m_dir / "password";
    // The trailing CRLF must not end up in the password, or the Basic credential checked below
    // would differ.
    test::WriteHostFile(passwordFile, "pass\r\n");
    const std::uint16_t port = FreePort();
    const CliRun run = Serve({"--username", "user", "--password-file", passwordFile}, port, [&] {
        auto connected = TTcpSocket::Connect("127.0.0.1", port, TMilliseconds(5000));
        ASSERT_TRUE(connected) << connected.ErrorMessage();
        const std::unique_ptr<TTcpSocket>& client = *connected;
        client->WriteAll("GET http://example.org/ HTTP/1.1\r\nHost: example.org\r\n\r\n", TMilliseconds(5000));
        ReadAll(*client);
    });
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("Forwarding through the premium proxy 127.0.0.1:" + std::to_string(remote.Port())),
              std::string::npos)
        << run.out;
    // "user:pass" in Base64 (RFC 7617), and the proxy's Via entry, whose token is random.
    const std::string request = remote.Request();
    const std::string via = "Via: 1.0 lumexa-";
    const std::size_t viaAt = request.find(via);
    ASSERT_NE(viaAt, std::string::npos) << request;
    const std::size_t viaEnd = request.find("\r\n", viaAt);
    // The token sits between the "lumexa-" prefix and the end of the line, and must be 16
    // lowercase hex digits.
    const std::string token = request.substr(viaAt + via.size(), viaEnd - viaAt - via.size());
    EXPECT_EQ(token.size(), 16u) << token;
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
    // With the Via line cut out, the rest shows that HTTP/1.1 was rewritten to HTTP/1.0 and
    // Proxy-Authorization was added after Host.
    EXPECT_EQ(request.substr(0, viaAt) + request.substr(viaEnd + 2),
              "GET http://example.org/ HTTP/1.0\r\nHost: example.org\r\n"
              "Proxy-Authorization: Basic dXNlcjpwYXNz\r\n\r\n");
}

TEST_F(CliProxyTest, ServeReportsAPortInUse)
{
    TTcpListener other;
    ASSERT_TRUE(other.Listen(0));
    // `other` still holds the port, so serve fails to bind, exits with 1 and prints the system's
    // text for EADDRINUSE.
    const CliRun run = Cli({"proxy", "serve", "--port", std::to_string(other.Port())});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find(std::strerror(EADDRINUSE)), std::string::npos) << run.err;
}

} // namespace
} // namespace lumexa::app
