#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "identity/TcpSocket.h"
#include "platform/Result.h"

// The HTTP proxy server behind the local proxy: one thread per browser connection, one request
// per connection, forwarded straight to the web server or through the remote proxy chosen in
// the settings, with the premium login, the blacklist redirect and the byte count.
//
// Every local program can reach it, so it is bounded against a hostile one: a request head must
// be whole within the time limit of its first byte, a write that makes no progress for the time
// limit ends the connection, at most MaxConnections are served at once (the next ones get 503),
// and it refuses to forward to itself, directly (502) or through other proxies (508, by its
// own Via entry).
namespace lumexa::identity {

class TSettings;

enum class TIdHTTPProxyTransferMode
{
    Streaming, // bodies are copied block by block as they arrive
    Memory,    // a whole body is read, given to OnHTTPDocument, then sent on
};

// One exchange, as its events see it.
struct TIdHTTPProxyServerContext
{
    std::string Command; // "GET", "POST", "HEAD" or "CONNECT"
    std::string Target;  // as the browser sent it
    // The request's header lines; once the response has arrived, its status line followed by
    // its header lines.
    std::vector<std::string> Headers;
    TIdHTTPProxyTransferMode TransferMode = TIdHTTPProxyTransferMode::Streaming;
    int TransferSource = 0; // 0 while the request is forwarded, 1 while the response is
};

class TIdHTTPProxyServer
{
public:
    // Connections served at once. Each holds a thread; beyond this many, a new connection gets
    // "503 Service Unavailable" and is closed at once, so a flood of connections cannot exhaust
    // the process's threads or descriptors (about four per connection: the browser's, the
    // outbound one and a relay pipe). A browser opens 6 to 8 per server and rarely more than a
    // few dozen in all.
    static constexpr std::size_t MaxConnections = 512;

    // Where an outbound connection goes; tests replace it to see and redirect the addresses.
    using TDialer =
        std::function<platform::Result<std::unique_ptr<TTcpSocket>>(const std::string& host, std::uint16_t port)>;

    explicit TIdHTTPProxyServer(TSettings& settings);
    // Stops: a server never outlives its settings with connections still running.
    ~TIdHTTPProxyServer();
    TIdHTTPProxyServer(const TIdHTTPProxyServer&) = delete;
    TIdHTTPProxyServer& operator=(const TIdHTTPProxyServer&) = delete;

    // The port Start listens on; 0 takes a free one (see BoundPort).
    void SetDefaultPort(std::uint16_t port) { m_defaultPort = port; }
    std::uint16_t DefaultPort() const { return m_defaultPort; }
    // Read and write time limit of every connection (15 seconds): no read waits longer, a write
    // that makes no progress for this long ends the connection, and a request head must be
    // whole this long after its first byte.
    void SetReadTimeout(TMilliseconds timeout) { m_readTimeout = timeout; }
    // Lowers the connection cap (MaxConnections); set it before Start.
    void SetMaxConnections(std::size_t limit) { m_maxConnections = limit; }
    void SetDialer(TDialer dialer) { m_dialer = std::move(dialer); }

    // Starts listening on the loopback addresses; fails with the system's text.
    platform::Status Start();
    // Closes the listener, wakes every connection blocked on a peer, and waits for them all.
    void Stop();
    bool Active() const { return m_listener != nullptr; }
    std::uint16_t BoundPort() const;
    std::vector<std::string> Addresses() const;
    // This server's Via entry, "1.0 lumexa-" and 16 random hexadecimal digits, added to every
    // request it forwards; a request arriving with it has come round a loop of proxies.
    std::string Via() const { return "1.0 " + m_viaName; }

    // Raised on connection threads; set them before Start. The program sets none.
    std::function<void(TIdHTTPProxyServerContext&)> OnBeforeCommand;
    std::function<void(TIdHTTPProxyServerContext&, std::string& document)> OnHTTPDocument;
    std::function<void(TIdHTTPProxyServerContext&)> OnHTTPResponse;

private:
    class TListenerThread;
    class TConnectionThread;
    friend class TProxyExchange;

    void Accepted(std::unique_ptr<TTcpSocket> client);
    // The next accepted connection for a connection thread; nullptr when it is to end.
    std::unique_ptr<TTcpSocket> NextConnection();
    // A connection thread has finished with its connection.
    void ConnectionEnded();
    // `loop` is set when the address is this server's own.
    platform::Result<std::unique_ptr<TTcpSocket>> Dial(const std::string& host, std::uint16_t port, bool* loop) const;

    TSettings& m_settings;
    std::uint16_t m_defaultPort = 0;
    TMilliseconds m_readTimeout{15000};
    TDialer m_dialer;
    std::size_t m_maxConnections = MaxConnections;
    const std::string m_viaName; // "lumexa-" and the instance's random token

    std::unique_ptr<TTcpListener> m_listener;
    std::unique_ptr<TListenerThread> m_listenerThread;
    // Each connection is served by a thread of its own; a thread that has finished with one
    // waits for the next (up to MaxIdleThreads of them wait).
    static constexpr std::size_t MaxIdleThreads = 64;
    std::mutex m_connectionsLock;
    std::condition_variable m_connectionWake;
    std::deque<std::unique_ptr<TTcpSocket>> m_pending;
    std::list<std::unique_ptr<TConnectionThread>> m_threads;
    std::size_t m_idleThreads = 0;
    std::size_t m_connections = 0; // accepted and not yet finished: pending or being served
    bool m_stopping = false;
};

} // namespace lumexa::identity
