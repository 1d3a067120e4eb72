// The local proxy against hostile local clients: deadlines, the connection cap, descriptors
// running out, loops of proxies and requests that name no server.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "identity/HttpHead.h"
#include "identity/ProxyTestSupport.h"

namespace lumexa::identity {
namespace {

using std::chrono::steady_clock;
using test::ReadRequest;
using test::StatusLine;
using test::TFakeServer;
using test::TRecordingServer;

constexpr TMilliseconds Patience{10000};
const std::string OkReply = "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok";

std::unique_ptr<TTcpSocket> ConnectTo(std::uint16_t port)
{
    auto connected = TTcpSocket::Connect("127.0.0.1", port, Patience);
    EXPECT_TRUE(connected) << connected.ErrorMessage();
    return connected ? std::move(connected).Value() : nullptr;
}

// Whether the proxy has closed the connection: its end arrives at once, after any bytes sent.
bool ClosedByPeer(TTcpSocket& socket)
{
    std::array<char, 4096> block;
    for (;;) {
        const TReadResult read = socket.ReadSome(block.data(), block.size(), TMilliseconds(0));
        if (read.Status != TReadStatus::Data)
            return read.Status == TReadStatus::Closed;
    }
}

class ProxyLimitsTest : public test::ProxyTest
{
};

TEST_F(ProxyLimitsTest, AClientThatStopsReadingIsDroppedAtTheWriteLimit)
{
    // More than every buffer on the way can hold (the client's may grow to 32 MiB here): the
    // proxy's writes to the client stall long before the end.
    const std::string body(64 << 20, 'z');
    std::atomic<int> gaveUp{0}; // origin writes that failed: the proxy closed its side
    TFakeServer origin([&](TTcpSocket& connection) {
        std::array<char, 4096> block;
        const auto first = connection.ReadSome(block.data(), block.size(), Patience);
        if (first.Status != TReadStatus::Data)
            return;
        const std::string_view request(block.data(), first.Count);
        // A GET is answered with a head; a tunnel's target speaks as soon as it hears from it.
        const std::string head = request.starts_with("GET ")
                                     ? "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n"
                                     : "";
        // Patient enough that only the proxy closing ends the write early.
        if (!connection.WriteAll(head + body, TMilliseconds(60000)))
            ++gaveUp;
    });
    server().SetReadTimeout(TMilliseconds(300));
    Start();
    const std::string target = "127.0.0.1:" + std::to_string(origin.Port());
    struct Case
    {
        const char* name;
        std::string request;
    };
    const Case cases[] = {
        {"GET body", "GET http://" + target + "/big HTTP/1.1\r\nHost: " + target + "\r\n\r\n"},
        {"CONNECT tunnel", "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n\r\nhello"},
    };
    for (const Case& c : cases) {
        const int before = gaveUp.load();
        auto client = ConnectTo(ProxyPort());
        ASSERT_TRUE(client);
        ASSERT_TRUE(client->WriteAll(c.request, Patience));
        std::string early;
        ASSERT_NE(test::ReadHead(*client, &early), "") << c.name;
        // The client reads nothing more: the proxy gives up on it and drops the origin too.
        // Patient: under a heavily loaded machine 64 MiB through two sanitized copies takes a while
        // to fill every buffer; the write limit itself is still 300 ms.
        EXPECT_TRUE(test::WaitUntil([&] { return gaveUp.load() > before; }, std::chrono::seconds(40))) << c.name;
        bool closed = false;
        const std::string rest = test::ReadToClose(*client, &closed);
        EXPECT_TRUE(closed) << c.name;
        EXPECT_LT(early.size() + rest.size(), body.size()) << c.name;
    }
}

TEST_F(ProxyLimitsTest, ARequestHeadMustBeWholeWithinTheLimitOfItsFirstByte)
{
    TRecordingServer origin(OkReply);
    server().SetReadTimeout(TMilliseconds(500));
    Start();
    auto client = ConnectTo(ProxyPort());
    ASSERT_TRUE(client);
    // One byte every 100 ms: each read is well within the limit, the head as a whole is not.
    ASSERT_TRUE(client->WriteAll("GET " + origin.Url("/") + " HTTP/1.1\r\nX-Slow: ", Patience));
    const auto firstByte = steady_clock::now();
    bool closed = false;
    for (int i = 0; i < 60 && !closed; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        closed = ClosedByPeer(*client) || !client->WriteAll("s", Patience);
    }
    EXPECT_TRUE(closed) << "a head trickled over 6 s was still being read";
    EXPECT_LT(steady_clock::now() - firstByte, std::chrono::seconds(5));
    EXPECT_TRUE(origin.Requests().empty());
}

TEST_F(ProxyLimitsTest, TheHeadLimitCountsFromTheFirstByteNotFromTheConnection)
{
    TRecordingServer origin(OkReply);
    server().SetReadTimeout(TMilliseconds(2000));
    Start();
    auto client = ConnectTo(ProxyPort());
    ASSERT_TRUE(client);
    // Silent for 1.2 s, then the head in two parts 1.2 s apart: 2.4 s after the connection,
    // 1.2 s after the first byte.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    ASSERT_TRUE(client->WriteAll("GET " + origin.Url("/") + " HTTP/1.1\r\n", Patience));
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    ASSERT_TRUE(client->WriteAll("Host: 127.0.0.1\r\n\r\n", Patience));
    EXPECT_EQ(test::ReadToClose(*client), OkReply);
}

TEST_F(ProxyLimitsTest, ConnectionsBeyondTheCapGet503AndAFreedPlaceIsServedAgain)
{
    TRecordingServer origin(OkReply);
    server().SetMaxConnections(3);
    Start();
    const std::string request = "GET " + origin.Url("/") + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    // Three clients hold every place with half a head each (they are accepted in order).
    std::vector<std::unique_ptr<TTcpSocket>> holders;
    for (int i = 0; i < 3; ++i) {
        holders.push_back(ConnectTo(ProxyPort()));
        ASSERT_TRUE(holders.back());
        ASSERT_TRUE(holders.back()->WriteAll(request.substr(0, 20), Patience));
    }
    bool closed = false;
    const std::string refused = test::Exchange(ProxyPort(), request, &closed);
    EXPECT_EQ(refused, "HTTP/1.0 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(closed);
    EXPECT_TRUE(origin.Requests().empty());

    holders.pop_back(); // one place is free once the proxy has seen this client go
    std::string reply;
    EXPECT_TRUE(test::WaitUntil([&] { return (reply = test::Exchange(ProxyPort(), request)) == OkReply; },
                                std::chrono::seconds(10)))
        << reply;
    EXPECT_EQ(origin.Requests().size(), 1u);
}

TEST_F(ProxyLimitsTest, TwoHundredSlowClientsLeaveAnOrdinaryRequestServedWithinASecond)
{
    TRecordingServer origin(OkReply);
    Start();
    const std::string request = "GET " + origin.Url("/") + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    std::vector<std::unique_ptr<TTcpSocket>> slow;
    for (int i = 0; i < 200; ++i) {
        slow.push_back(ConnectTo(ProxyPort()));
        ASSERT_TRUE(slow.back());
        ASSERT_TRUE(slow.back()->WriteAll(request.substr(0, request.size() / 2), Patience));
    }
    // Connections are taken in order: once this one is answered, all 200 have their threads
    // and the timing below covers one request alone.
    ASSERT_EQ(test::Exchange(ProxyPort(), request), OkReply);

    const auto start = steady_clock::now();
    const std::string reply = test::Exchange(ProxyPort(), request);
    const auto took = steady_clock::now() - start;
    EXPECT_EQ(reply, OkReply);
    EXPECT_LT(took, std::chrono::seconds(1))
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    for (const auto& client : slow)
        EXPECT_FALSE(ClosedByPeer(*client)) << "a slow client is still within its time limit";
}

TEST_F(ProxyLimitsTest, ATargetWithoutAServerGets400InEveryModeAndNothingIsForwarded)
{
    TRecordingServer remote(OkReply);
    Start();
    const std::string requests[] = {
        "GET / HTTP/1.1\r\nHost: example.org\r\n\r\n",
        "POST /form HTTP/1.1\r\nHost: example.org\r\nContent-Length: 2\r\n\r\nab",
        "HEAD /index.html HTTP/1.1\r\nHost: example.org\r\n\r\n",
        "GET example.org/page HTTP/1.1\r\n\r\n",
        "GET http:///page HTTP/1.1\r\n\r\n",
    };
    for (const int type : {RemoteProxyNone, RemoteProxyPremium, RemoteProxyPublic}) {
        settings().SetRemoteProxy({type, "127.0.0.1", remote.Port(), "user", "secret"});
        for (const std::string& request : requests) {
            bool closed = false;
            const std::string reply = Send(request, &closed);
            EXPECT_EQ(StatusLine(reply), "HTTP/1.0 400 Bad Request") << "type " << type << ": " << request;
            EXPECT_TRUE(closed) << "type " << type << ": " << request;
        }
    }
    EXPECT_TRUE(remote.Requests().empty()) << remote.Requests().front();

    // An absolute address of another scheme still goes to the remote proxy, as sent.
    settings().SetRemoteProxy({RemoteProxyPublic, "127.0.0.1", remote.Port(), "", ""});
    EXPECT_EQ(Send("GET ftp://files.example/pub/ HTTP/1.1\r\n\r\n"), OkReply);
    ASSERT_EQ(remote.Requests().size(), 1u);
    EXPECT_TRUE(remote.Requests()[0].starts_with("GET ftp://files.example/pub/ HTTP/1.0\r\n")) << remote.Requests()[0];
}

// Were the proxy to connect to itself, the second hop would see its own Via entry and answer
// 508: a 502 shows that it refused before connecting.
TEST_F(ProxyLimitsTest, ForwardingToItselfIsRefusedWith502BeforeConnecting)
{
    Start();
    const std::string port = std::to_string(ProxyPort());
    struct Case
    {
        int type;
        std::string host; // the remote proxy; the target when direct
        std::string request;
    };
    const std::vector<Case> cases = {
        {RemoteProxyPublic, "127.0.0.1", "GET http://example.org/ HTTP/1.1\r\n\r\n"},
        {RemoteProxyPremium, "localhost", "GET http://example.org/ HTTP/1.1\r\n\r\n"},
        {RemoteProxyPublic, "::1", "HEAD http://example.org/ HTTP/1.1\r\n\r\n"},
        {RemoteProxyPublic, "0.0.0.0", "POST http://example.org/ HTTP/1.1\r\nContent-Length: 1\r\n\r\nx"},
        {RemoteProxyPublic, "::ffff:127.0.0.1", "GET http://example.org/ HTTP/1.1\r\n\r\n"},
        {RemoteProxyPremium, "127.0.0.1", "CONNECT example.org:443 HTTP/1.1\r\n\r\n"},
        {RemoteProxyNone, "", "GET http://127.0.0.1:" + port + "/ HTTP/1.1\r\n\r\n"},
        {RemoteProxyNone, "", "GET http://localhost:" + port + "/ HTTP/1.1\r\n\r\n"},
        {RemoteProxyNone, "", "CONNECT 127.0.0.1:" + port + " HTTP/1.1\r\n\r\n"},
        {RemoteProxyNone, "", "CONNECT [::1]:" + port + " HTTP/1.1\r\n\r\n"},
    };
    for (const Case& c : cases) {
        settings().SetRemoteProxy({c.type, c.host, ProxyPort(), "user", "secret"});
        bool closed = false;
        const std::string reply = Send(c.request, &closed);
        EXPECT_EQ(StatusLine(reply), "HTTP/1.0 502 Bad Gateway") << "case: " << c.host << " " << StatusLine(c.request);
        EXPECT_TRUE(closed) << "case: " << c.host << " " << StatusLine(c.request);
    }
}

TEST_F(ProxyLimitsTest, ARequestCarryingThisProxysViaEntryGets508)
{
    TRecordingServer origin(OkReply);
    Start();
    const std::string own = server().Via();
    ASSERT_TRUE(own.starts_with("1.0 lumexa-")) << own;
    struct Case
    {
        std::string headers;
        bool loop;
    };
    const Case cases[] = {
        {"Via: " + own + "\r\n", true},
        {"Via: 1.1 squid, " + own + " (Lumexa)\r\n", true},
        {"Via: 1.1 squid\r\nAccept: */*\r\nvia: " + own + "\r\n", true},
        {"Via: 1.0 lumexa-0000000000000000\r\n", false}, // another instance of the proxy
        {"X-Forwarded-Via: " + own + "\r\n", false},
    };
    for (const std::string command : {"GET", "CONNECT"}) {
        for (const Case& c : cases) {
            if (!c.loop && command == "CONNECT")
                continue; // a tunnel that is let through waits for its client to speak
            const std::string target = command == "GET" ? origin.Url("/") : origin.Url("").substr(7);
            const std::size_t before = origin.Requests().size();
            const std::string reply = Send(command + " " + target + " HTTP/1.1\r\n" + c.headers + "\r\n");
            if (c.loop) {
                EXPECT_EQ(reply, "HTTP/1.0 508 Loop Detected\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
                    << command << " " << c.headers;
                EXPECT_EQ(origin.Requests().size(), before) << command << " " << c.headers;
            } else {
                EXPECT_EQ(reply, OkReply) << c.headers;
                ASSERT_EQ(origin.Requests().size(), before + 1) << c.headers;
                // The request goes on with the entries it had and this proxy's own after them.
                EXPECT_TRUE(origin.Requests().back().ends_with(c.headers + "Via: " + own + "\r\n\r\n"))
                    << origin.Requests().back();
            }
        }
    }
}

// A relay standing for another proxy on this machine that sends everything back to the local
// proxy: the request comes round once, is recognised by its Via entry and refused.
TEST_F(ProxyLimitsTest, ALoopThroughAnotherProxyEndsAfterOneRound)
{
    std::atomic<std::uint16_t> proxyPort{0};
    TFakeServer relay([&](TTcpSocket& connection) {
        const std::string request = ReadRequest(connection);
        auto onward = TTcpSocket::Connect("127.0.0.1", proxyPort.load(), Patience);
        if (!onward || !(*onward)->WriteAll(request, Patience))
            return;
        connection.WriteAll(test::ReadToClose(**onward), Patience);
    });
    Start();
    proxyPort = ProxyPort();
    struct Case
    {
        int type;
        std::string request;
    };
    const Case cases[] = {
        {RemoteProxyPublic, "GET http://example.org/ HTTP/1.1\r\nHost: example.org\r\n\r\n"},
        {RemoteProxyPremium, "POST http://example.org/ HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc"},
        {RemoteProxyPremium, "CONNECT example.org:443 HTTP/1.1\r\nHost: example.org:443\r\n\r\n"},
    };
    for (const Case& c : cases) {
        settings().SetRemoteProxy({c.type, "127.0.0.1", relay.Port(), "user", "secret"});
        const int before = relay.Connections();
        bool closed = false;
        const std::string reply = Send(c.request, &closed);
        EXPECT_EQ(StatusLine(reply), "HTTP/1.0 508 Loop Detected") << StatusLine(c.request);
        EXPECT_TRUE(closed) << StatusLine(c.request);
        EXPECT_EQ(relay.Connections(), before + 1) << StatusLine(c.request);
    }
}

// Run in a child process, whose descriptors can run out without disturbing this one. Reports
// the CPU time the accepting thread used while none was free, and whether the waiting
// connection was accepted once some were.
struct TOutOfDescriptorsRun
{
    double cpuSeconds = -1;
    bool accepted = false;
};

double CpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct TAcceptJob
{
    TTcpListener& listener;
    std::atomic<bool> go{false};
    std::atomic<bool> accepted{false};
};

void* RunAcceptJob(void* argument)
{
    auto& job = *static_cast<TAcceptJob*>(argument);
    for (int i = 0; i < 1000 && !job.go; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    job.accepted = job.listener.Accept() != nullptr;
    return nullptr;
}

[[noreturn]] void OutOfDescriptorsChild(TTcpListener& listener, int report)
{
    // A plain pthread: std::thread's start is checked by the undefined-behaviour sanitizer,
    // which opens a pipe to do so and fails without descriptors.
    TAcceptJob job{listener};
    pthread_t acceptor;
    if (::pthread_create(&acceptor, nullptr, RunAcceptJob, &job) != 0)
        ::_exit(2);
    // Every descriptor below a low limit taken: accept4 fails with EMFILE.
    const rlimit low{64, 64};
    if (::setrlimit(RLIMIT_NOFILE, &low) != 0)
        ::_exit(2);
    std::vector<int> fillers;
    for (int fd = ::dup(report); fd >= 0 && fillers.size() < 64; fd = ::dup(report))
        fillers.push_back(fd);
    if (fillers.size() < 2)
        ::_exit(3);
    job.go = true;
    const double before = CpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double used = CpuSeconds() - before;
    ::close(fillers.back()); // a descriptor is free again: the connection gets it
    for (int i = 0; i < 100 && !job.accepted; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const TOutOfDescriptorsRun run{used, job.accepted.load()};
    [[maybe_unused]] const ssize_t n = ::write(report, &run, sizeof run);
    if (!job.accepted)
        ::_exit(4); // the accepting thread is still waiting: no join
    ::pthread_join(acceptor, nullptr);
    ::_exit(0);
}

TEST(TcpListenerTest, OutOfDescriptorsAcceptWaitsInsteadOfSpinning)
{
    TTcpListener listener;
    const auto listening = listener.Listen(0);
    ASSERT_TRUE(listening) << listening.ErrorMessage();
    // Queued before the descriptors run out, so it waits in the listener's backlog.
    auto client = ConnectTo(listener.Port());
    ASSERT_TRUE(client);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        OutOfDescriptorsChild(listener, fds[1]);
    }
    ::close(fds[1]);
    TOutOfDescriptorsRun run;
    pollfd p{fds[0], POLLIN, 0};
    const bool reported = ::poll(&p, 1, 20000) > 0 && ::read(fds[0], &run, sizeof run) == sizeof run;
    ::close(fds[0]);
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 100 && !ended; ++i) {
        ended = ::waitpid(child, &status, WNOHANG) == child;
        if (!ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    ASSERT_TRUE(reported) << "the child reported nothing; exit status " << status;
    EXPECT_LT(run.cpuSeconds, 1.0) << "CPU seconds used in 2 s with no descriptor free";
    EXPECT_TRUE(run.accepted);
    EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

} // namespace
} // namespace lumexa::identity
