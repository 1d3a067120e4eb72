/*
 * Helpers for tests that need real peers. Programs run as child processes in their own process
 * groups, with output captured through pipes or a log file. nginx, tinyproxy and an openssl TLS
 * server each start on a free loopback port, and an in-process fake TCP server runs a handler
 * thread for each accepted connection. Each server constructor writes its files into m_dir, starts
 * the child, then waits until the port accepts connections, throwing with the log text if it never
 * does. Socket helpers read a head, read until close, or do a whole exchange, each read bounded by
 * PeerTimeout.
 */
#include "identity/Peers.h"

#include <array>
#include <stdexcept>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lumexa::test {

namespace {

using identity::TMilliseconds;
using identity::TReadStatus;
using identity::TTcpSocket;

// Each read and connect in these helpers waits at most 10000 ms, so a silent peer fails a test
// instead of hanging it.
constexpr TMilliseconds PeerTimeout{10000};

// Forks and runs args[0] through a PATH search. stdin goes to /dev/null, and stdout and stderr go
// to the given descriptors, or to /dev/null where one is negative. A failed exec ends the child
// with 127. args must not be empty, since argv[0] and args.front() are read.
pid_t Spawn(const std::vector<std::string>& args, int outFd, int errFd)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        // The child leads its own group, so a later kill with a negative pid reaches it and
        // everything it starts.
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(outFd >= 0 ? outFd : null, 1);
        ::dup2(errFd >= 0 ? errFd : null, 2);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    if (pid < 0)
        throw std::runtime_error("cannot start " + args.front());
    ::setpgid(pid, pid); // also here, so that the group exists before any kill
    return pid;
}

// A child ended by a signal gives -1, which no exit status in 0..255 can be.
int ExitCode(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Drains the pipes of one child until both close.
void Collect(int outFd, int errFd, std::string& out, std::string& err)
{
    std::array<pollfd, 2> polls{pollfd{outFd, POLLIN, 0}, pollfd{errFd, POLLIN, 0}};
    std::array<std::string*, 2> sinks{&out, &err};
    int open = 2;
    std::array<char, 65536> block;
    while (open > 0) {
        // A failed poll, such as one interrupted by a signal, is simply tried again.
        if (::poll(polls.data(), polls.size(), -1) < 0)
            continue;
        for (std::size_t i = 0; i < polls.size(); ++i) {
            // A closed pipe has fd -1 and is skipped; poll itself ignores negative descriptors.
            if (polls[i].fd < 0 || !polls[i].revents)
                continue;
            // A zero read at end of file, or a failed read, closes that pipe and counts it down. A
            // hang-up with no data left ends up here too.
            const ssize_t n = ::read(polls[i].fd, block.data(), block.size());
            if (n > 0) {
                sinks[i]->append(block.data(), static_cast<std::size_t>(n));
            } else {
                ::close(polls[i].fd);
                polls[i].fd = -1;
                --open;
            }
        }
    }
}

} // namespace

// Binds port 0 so the system picks a free port, reads its number, and releases it when the
// listener goes out of scope.
std::uint16_t FreePort()
{
    identity::TTcpListener listener;
    if (auto listening = listener.Listen(0); !listening)
        throw std::runtime_error("no free port: " + listening.ErrorMessage());
    return listener.Port();
}

// The condition is tested before the clock, so one that already holds returns true even with a
// zero deadline. Otherwise it is tried every 10 ms until the deadline passes.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::seconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10)); // polling interval
    }
    return true;
}

bool WaitForPort(std::uint16_t port, std::chrono::seconds deadline)
{
    // Each try connects with a 1-second timeout, and the opened socket is dropped at once.
    return WaitUntil([port] { return TTcpSocket::Connect("127.0.0.1", port, TMilliseconds(1000)).Ok(); }, deadline);
}

TChildProcess::TChildProcess(const std::vector<std::string>& args, const std::string& logPath)
{
    // With an empty logPath both streams go to /dev/null. Otherwise the log is truncated and
    // shared by stdout and stderr. The parent's copy is closed after Spawn, because the child
    // already has its duplicates.
    const int log = logPath.empty() ? -1 : ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    m_pid = Spawn(args, log, log);
    if (log >= 0)
        ::close(log);
}

TChildProcess::~TChildProcess()
{
    // After a successful Wait the pid is -1, so there is nothing left to stop.
    if (m_pid <= 0)
        return;
    // SIGTERM goes to the whole group first, and to the process alone only if the group cannot be
    // signalled.
    if (::kill(-m_pid, SIGTERM) != 0)
        ::kill(m_pid, SIGTERM);
    // Checks up to 200 times at 10 ms intervals, about 2 seconds, for the leader to exit.
    for (int i = 0; i < 200; ++i) {
        if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            ::kill(-m_pid, SIGKILL); // workers of a master that left first
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Still running after about 2 seconds, so the group gets SIGKILL and the leader is reaped with
    // a blocking wait.
    if (::kill(-m_pid, SIGKILL) != 0)
        ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
}

int TChildProcess::Wait()
{
    int status = 0;
    // Blocks until the child exits. On success the pid is cleared, so the destructor leaves the
    // process alone.
    if (m_pid <= 0 || ::waitpid(m_pid, &status, 0) != m_pid)
        return -1;
    m_pid = -1;
    return ExitCode(status);
}

TRunResult RunProgram(const std::vector<std::string>& args)
{
    return RunTogether({args}).front();
}

// Starts every command before reading any output, so they run at the same time. Each child's pipes
// are drained on their own thread, so a full pipe never stalls a child. Results line up with
// commands by index.
std::vector<TRunResult> RunTogether(const std::vector<std::vector<std::string>>& commands)
{
    struct Child
    {
        pid_t pid;
        int out;
        int err;
    };
    std::vector<Child> children;
    for (const auto& args : commands) {
        int out[2], err[2];
        // Close-on-exec keeps one child from inheriting another's pipe ends. An inherited end
        // would keep that pipe from ever reaching end of file.
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        // The parent closes its write ends at once, so each pipe reaches end of file when the
        // child side closes.
        const pid_t pid = Spawn(args, out[1], err[1]);
        ::close(out[1]);
        ::close(err[1]);
        children.push_back({pid, out[0], err[0]});
    }
    std::vector<TRunResult> results(children.size());
    std::vector<std::thread> readers;
    for (std::size_t i = 0; i < children.size(); ++i)
        readers.emplace_back([&, i] { Collect(children[i].out, children[i].err, results[i].out, results[i].err); });
    for (std::size_t i = 0; i < children.size(); ++i) {
        // Joining the reader before waitpid means all output is captured before the exit code is
        // taken.
        readers[i].join();
        int status = 0;
        ::waitpid(children[i].pid, &status, 0);
        results[i].exitCode = ExitCode(status);
    }
    return results;
}

TNginx::TNginx(std::initializer_list<std::pair<std::string, std::string>> files)
    : m_port(FreePort())
{
    for (const auto& [name, contents] : files)
        WriteHostFile(m_dir / ("www/" + name), contents);
    // nginx runs in the foreground with its prefix in m_dir, so the relative pid, temp and root
    // paths all land there. The location /echo answers with the request line nginx received.
    const std::string conf = "user root;\n"
                             "worker_processes 1;\n"
                             "error_log stderr error;\n"
                             "pid nginx.pid;\n"
                             "events { worker_connections 512; }\n"
                             "http {\n"
                             "  access_log off;\n"
                             "  client_body_temp_path t_body; proxy_temp_path t_proxy; fastcgi_temp_path t_fcgi;\n"
                             "  uwsgi_temp_path t_uwsgi; scgi_temp_path t_scgi;\n"
                             "  default_type application/octet-stream;\n"
                             "  server {\n"
                             "    listen 127.0.0.1:" +
                             std::to_string(m_port) +
                             ";\n"
                             "    root www;\n"
                             "    location = /echo { return 200 \"$request\"; }\n"
                             "  }\n"
                             "}\n";
    WriteHostFile(m_dir / "nginx.conf", conf);
    m_process = std::make_unique<TChildProcess>(
        std::vector<std::string>{"nginx", "-p", m_dir.Path(), "-c", "nginx.conf", "-g", "daemon off;"},
        m_dir / "nginx.log");
    if (!WaitForPort(m_port))
        throw std::runtime_error("nginx did not start: " + ReadHostFile(m_dir / "nginx.log"));
}

std::string TNginx::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

TTinyproxy::TTinyproxy(const std::string& user, const std::string& password)
    : m_port(FreePort())
{
    // DisableViaHeader stops tinyproxy adding its own Via header. BasicAuth is written only when a
    // user is given, and -d keeps it in the foreground.
    std::string conf = "Port " + std::to_string(m_port) +
                       "\nListen 127.0.0.1\nTimeout 60\nMaxClients 100\nLogLevel Critical\n"
                       "DisableViaHeader Yes\n";
    if (!user.empty())
        conf += "BasicAuth " + user + " " + password + "\n";
    WriteHostFile(m_dir / "tinyproxy.conf", conf);
    m_process = std::make_unique<TChildProcess>(
        std::vector<std::string>{"tinyproxy", "-d", "-c", m_dir / "tinyproxy.conf"}, m_dir / "tinyproxy.log");
    if (!WaitForPort(m_port))
        throw std::runtime_error("tinyproxy did not start: " + ReadHostFile(m_dir / "tinyproxy.log"));
}

TTlsServer::TTlsServer()
    : m_port(FreePort())
{
    // Makes a self-signed certificate for CN=localhost, valid for one day, with an unencrypted
    // key, before the server starts.
    const TRunResult made = RunProgram({"openssl",
                                        "req",
                                        "-x509",
                                        "-newkey",
                                        "rsa:2048",
                                        "-nodes",
                                        "-subj",
                                        "/CN=localhost",
                                        "-days",
                                        "1",
                                        "-keyout",
                                        m_dir / "key.pem",
                                        "-out",
                                        m_dir / "cert.pem"});
    if (made.exitCode != 0)
        throw std::runtime_error("cannot make a certificate: " + made.err);
    // -www makes s_server answer each request over TLS with a status page.
    m_process = std::make_unique<TChildProcess>(std::vector<std::string>{"openssl",
                                                                         "s_server",
                                                                         "-accept",
                                                                         "127.0.0.1:" + std::to_string(m_port),
                                                                         "-cert",
                                                                         m_dir / "cert.pem",
                                                                         "-key",
                                                                         m_dir / "key.pem",
                                                                         "-www",
                                                                         "-quiet"},
                                                m_dir / "s_server.log");
    if (!WaitForPort(m_port))
        throw std::runtime_error("openssl s_server did not start: " + ReadHostFile(m_dir / "s_server.log"));
}

TFakeServer::TFakeServer(THandler handler)
    : m_handler(std::move(handler))
{
    if (auto listening = m_listener.Listen(0); !listening)
        throw std::runtime_error("fake server: " + listening.ErrorMessage());
    // The acceptor loops until Accept fails, which the destructor brings about through Wake. Each
    // connection gets its own handler thread.
    m_acceptor = std::thread([this] {
        while (auto accepted = m_listener.Accept()) {
            // Shared ownership lets both the socket list and the handler thread hold the
            // connection.
            std::shared_ptr<TTcpSocket> connection(std::move(accepted));
            ++m_connections;
            std::lock_guard lock(m_lock);
            m_sockets.push_back(connection);
            m_threads.emplace_back([this, connection] {
                m_handler(*connection);
                connection->Shutdown(); // the handler's return is the server's close
            });
        }
    });
}

// Waking and joining the acceptor first stops new handler threads from starting. Shutting down
// every socket then lets handlers blocked on reads return, so the joins end.
TFakeServer::~TFakeServer()
{
    m_listener.Wake();
    m_acceptor.join();
    std::lock_guard lock(m_lock);
    for (auto& socket : m_sockets)
        socket->Shutdown();
    for (auto& thread : m_threads)
        thread.join();
}

// Reads until the first CRLF CRLF and returns the head including it, with any extra bytes read
// placed in rest. Bare LF ends are not recognised. On close, timeout or error before the end it
// returns empty and leaves rest untouched.
std::string ReadHead(TTcpSocket& socket, std::string* rest)
{
    std::string data;
    std::array<char, 4096> block;
    for (;;) {
        std::size_t end = data.find("\r\n\r\n");
        if (end != std::string::npos) {
            if (rest)
                *rest = data.substr(end + 4);
            return data.substr(0, end + 4);
        }
        const auto read = socket.ReadSome(block.data(), block.size(), PeerTimeout);
        if (read.Status != TReadStatus::Data)
            return {};
        data.append(block.data(), read.Count);
    }
}

// Collects data until a read gives none. closed is true only for an orderly close, which tells a
// closing peer apart from a silent one that hit the timeout.
std::string ReadToClose(TTcpSocket& socket, bool* closed)
{
    std::string data;
    std::array<char, 65536> block;
    for (;;) {
        const auto read = socket.ReadSome(block.data(), block.size(), PeerTimeout);
        if (read.Status != TReadStatus::Data) {
            if (closed)
                *closed = read.Status == TReadStatus::Closed;
            return data;
        }
        data.append(block.data(), read.Count);
    }
}

// Connects, sends the bytes and returns everything until close. A failed connect comes back as
// text in parentheses, so it shows up in a failed comparison.
std::string Exchange(std::uint16_t port, const std::string& bytes, bool* closed)
{
    auto connected = TTcpSocket::Connect("127.0.0.1", port, PeerTimeout);
    if (!connected)
        return "(cannot connect: " + connected.ErrorMessage() + ")";
    (*connected)->WriteAll(bytes, PeerTimeout);
    return ReadToClose(**connected, closed);
}

// An address of this machine that is not a loopback one, or empty.
std::string NonLoopbackAddress()
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return {};
    std::string found;
    // Stops at the first address that qualifies.
    for (const ifaddrs* i = list; i && found.empty(); i = i->ifa_next) {
        if (!i->ifa_addr)
            continue;
        char text[INET6_ADDRSTRLEN] = {};
        if (i->ifa_addr->sa_family == AF_INET) {
            const auto* a = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
            if ((ntohl(a->sin_addr.s_addr) >> 24) != 127)
                found = ::inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
        } else if (i->ifa_addr->sa_family == AF_INET6) {
            const auto* a = reinterpret_cast<const sockaddr_in6*>(i->ifa_addr);
            // Link-local IPv6 addresses are skipped as well: reaching one needs an interface scope
            // that the returned text does not carry.
            if (!IN6_IS_ADDR_LOOPBACK(&a->sin6_addr) && !IN6_IS_ADDR_LINKLOCAL(&a->sin6_addr))
                found = ::inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
        }
    }
    ::freeifaddrs(list);
    return found;
}

} // namespace lumexa::test
