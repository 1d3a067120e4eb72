#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "identity/ProxyList.h"
#include "platform/Result.h"

// The proxy-list update: the vendor's server lists its proxies as XML ("/proxylist.xml") and the
// host words the local proxy refuses as text ("/blacklist.txt"). A run downloads both, replaces
// the proxy list and the blacklist, and keeps the user's chosen proxy if it is still listed.
namespace lumexa::identity {

class TSettings;

// What one download may bring; a proxy list is a few hundred KiB.
inline constexpr std::uint64_t MaxDownloadBytes = 16u << 20;

// The address of a file of the update server: the server as the settings hold it ("host/path",
// or a full http:// or https:// address) followed by "/" and the file.
std::string UpdateUrl(std::string_view server, std::string_view file);

// An HTTP(S) GET of at most MaxDownloadBytes, with connection and transfer time limits; an answer
// other than 200 is a failure. `progress` gets the bytes received and the total (0 while unknown);
// a set `stop` ends the transfer.
platform::Result<std::string> HttpGet(const std::string& url,
                                      const std::function<void(std::uint64_t, std::uint64_t)>& progress = {},
                                      const std::atomic<bool>* stop = nullptr);

// The PROXY entries of a proxy-list document, in document order. Fails with "Invalid file" when
// the document element is not PROXYLIST (any case), and with the parser's reason when the text is
// not XML. Document type declarations are skipped, never processed; entities are not expanded
// beyond XML's own. A PORT that is not a number gives 3128, one outside 1..65535 drops the entry.
platform::Result<TProxyInfoArr> ParseProxyList(std::string_view xml);

class TProxyUpdater
{
public:
    TProxyUpdater(TSettings& settings, TDMProxy& proxies);
    // Stops a run in progress and waits for it.
    ~TProxyUpdater();
    TProxyUpdater(const TProxyUpdater&) = delete;
    TProxyUpdater& operator=(const TProxyUpdater&) = delete;

    // True starts a run on a worker thread unless one runs; false stops it and waits.
    void SetActive(bool active);
    // One run on the calling thread (the worker's whole work; the CLI calls it directly).
    void RunOnce();

    bool Running() const { return m_running.load(); }
    int Percent() const { return m_percent.load(); }
    bool Success() const { return m_success.load(); }
    std::string Status() const;
    // Why the last run failed; empty after a success.
    std::string Error() const;

    // Raised on the worker's thread when a run has ended (the settings are saved by then).
    std::function<void()> OnFinished;

private:
    void SetStatus(const std::string& status);
    std::string Download(std::string_view file, std::string& error);

    TSettings& m_settings;
    TDMProxy& m_proxies;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_percent{0};
    std::atomic<bool> m_success{true};
    mutable std::mutex m_mutex;
    std::string m_status;
    std::string m_error;
    std::thread m_worker;
};

} // namespace lumexa::identity
