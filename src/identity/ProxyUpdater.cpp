/*
 * Downloads the vendor's proxy list and blacklist with libcurl, parses the list with pugixml, and
 * applies both to the proxy database and the settings. HttpGet streams the body into a TTransfer
 * through Receive, which enforces the size cap, while Progress reports bytes and polls the stop
 * flag. TProxyUpdater::SetActive runs RunOnce on one worker thread, which publishes its progress
 * through atomics (percent, success, running) and through status and error strings behind m_mutex,
 * so the interface can poll it. A run fetches the list first and the blacklist only once the list
 * has arrived, then saves the settings and raises OnFinished.
 */
#include "identity/ProxyUpdater.h"

#include <algorithm>
#include <charconv>
#include <mutex>
#include <vector>

#include <curl/curl.h>
#include <pugixml.hpp>

#include "core/MessageTable.h"
#include "identity/Settings.h"
#include "platform/Text.h"

namespace lumexa::identity {

using platform::Fail;

namespace {

constexpr long ConnectTimeoutSeconds = 15;
constexpr long TransferTimeoutSeconds = 120;
constexpr int DefaultPort = 3128;

void InitialiseCurl()
{
    // call_once makes sure curl_global_init runs only once per process, whichever thread starts
    // the first download.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Shared by the two curl callbacks of one transfer; progress and stop point at HttpGet's
// arguments, which stay alive until curl_easy_perform returns.
struct TTransfer
{
    std::string body;
    bool tooLarge = false;
    const std::function<void(std::uint64_t, std::uint64_t)>* progress = nullptr;
    const std::atomic<bool>* stop = nullptr;
};

// curl's write callback. Returning anything but the byte count makes curl abort, and tooLarge lets
// HttpGet tell this refusal apart from other write errors.
std::size_t Receive(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& transfer = *static_cast<TTransfer*>(user);
    const std::size_t bytes = size * count;
    if (transfer.body.size() + bytes > MaxDownloadBytes) {
        transfer.tooLarge = true;
        return 0; // ends the transfer with CURLE_WRITE_ERROR
    }
    transfer.body.append(data, bytes);
    return bytes;
}

// curl's transfer-info callback. A non-zero return aborts the transfer with
// CURLE_ABORTED_BY_CALLBACK, which is how a set stop flag interrupts a download already under way.
int Progress(void* user, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t)
{
    auto& transfer = *static_cast<TTransfer*>(user);
    if (transfer.stop && transfer.stop->load())
        return 1;
    // progress always points at HttpGet's parameter, which may be an empty std::function (its
    // default), so it is tested before the call.
    if (transfer.progress && *transfer.progress)
        (*transfer.progress)(static_cast<std::uint64_t>(received), static_cast<std::uint64_t>(total));
    return 0;
}

std::string ChildText(const pugi::xml_node& node)
{
    return node.child_value();
}

bool NameIs(const pugi::xml_node& node, std::string_view name)
{
    return platform::EqualsNoCase(node.name(), name);
}

// Accepts only a whole decimal int: "80" gives 80, while "", " 80", "80x" or a number beyond int
// give nullopt.
std::optional<int> Decimal(std::string_view text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// Any non-empty text other than "0" sets the flag, so "1" and "yes" both count as true.
bool FlagText(const std::string& text)
{
    return !text.empty() && text != "0";
}

} // namespace

std::string UpdateUrl(std::string_view server, std::string_view file)
{
    std::string url(server);
    if (!platform::StartsWithNoCase(url, "http://") && !platform::StartsWithNoCase(url, "https://"))
        url = "http://" + url;
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    return url + "/" + std::string(file);
}

platform::Result<std::string> HttpGet(const std::string& url,
                                      const std::function<void(std::uint64_t, std::uint64_t)>& progress,
                                      const std::atomic<bool>* stop)
{
    InitialiseCurl();
    CURL* curl = curl_easy_init();
    if (!curl)
        return Fail("cannot start a download");
    TTransfer transfer;
    transfer.progress = &progress;
    transfer.stop = stop;
    // curl writes its readable reason here on failure; it must outlive curl_easy_perform.
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Only http and https are allowed, and redirects are not followed, so a 3xx answer reaches the
    // status check and fails there. NOSIGNAL keeps curl's timeouts from using signals, which a
    // worker thread needs.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, ConnectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, TransferTimeoutSeconds);
    // Lets curl refuse a transfer whose announced size is over the cap; Receive applies the same
    // cap to the bytes that actually arrive.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(MaxDownloadBytes));
    // The proxy list comes straight from the vendor, never through a proxy of the environment.
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Receive);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    // Without this, curl never calls Progress, so neither the progress reports nor the stop flag
    // would work.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    const CURLcode result = curl_easy_perform(curl);
    long code = 0;
    // Read before cleanup frees the handle; code stays 0 when no answer arrived.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    curl_easy_cleanup(curl);
    // Checked first because Receive's refusal surfaces as a write error. With the 16 MiB cap,
    // MaxDownloadBytes >> 20 gives 16.
    if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED)
        return Fail(url + ": more than " + std::to_string(MaxDownloadBytes >> 20) + " MiB");
    if (result == CURLE_ABORTED_BY_CALLBACK)
        return Fail(url + ": stopped");
    if (result != CURLE_OK)
        return Fail(url + ": " + (error[0] ? std::string(error) : std::string(curl_easy_strerror(result))));
    // curl succeeds for any HTTP answer, so a 204 or a 301 is turned into a failure here.
    if (code != 200)
        return Fail(url + ": the server answered " + std::to_string(code));
    return std::move(transfer.body);
}

platform::Result<TProxyInfoArr> ParseProxyList(std::string_view xml)
{
    pugi::xml_document document;
    // parse_default processes no document type declaration (it is skipped) and knows only XML's
    // own entities, so a list cannot make the parser read files or expand without bound.
    const pugi::xml_parse_result parsed = document.load_buffer(xml.data(), xml.size(), pugi::parse_default);
    if (!parsed)
        return Fail(std::string(parsed.description()) + " at byte " + std::to_string(parsed.offset));
    const pugi::xml_node root = document.document_element();
    // An empty or non-XML-element document has a null root with an empty name and fails here too;
    // "ProxyList" in any case passes.
    if (!NameIs(root, "PROXYLIST"))
        return Fail("Invalid file");
    TProxyInfoArr list;
    for (const pugi::xml_node& element : root.children()) {
        // Comments, text, elements of other names and empty <PROXY/> elements are skipped, not
        // treated as errors.
        if (element.type() != pugi::node_element || !NameIs(element, "PROXY") || !element.first_child())
            continue;
        TProxyInfo proxy;
        // Stays true when no PORT field is present, so such an entry is kept with Port 0.
        bool portValid = true;
        for (const pugi::xml_node& field : element.children()) {
            if (field.type() != pugi::node_element)
                continue;
            // The field's first text child; an empty field gives "", and a field that appears
            // twice keeps its last value.
            const std::string text = ChildText(field);
            if (NameIs(field, "NAME"))
                proxy.Name = text;
            else if (NameIs(field, "HOST"))
                proxy.Host = text;
            else if (NameIs(field, "PORT")) {
                // "abc" or "" gives 3128 and keeps the entry, while "0" or "70000" parse and then
                // drop it.
                proxy.Port = Decimal(text).value_or(DefaultPort);
                portValid = proxy.Port >= 1 && proxy.Port <= 65535;
            } else if (NameIs(field, "COUNTRY"))
                proxy.Country = text;
            else if (NameIs(field, "FREE"))
                proxy.Free = FlagText(text);
            else if (NameIs(field, "ANON"))
                proxy.Anon = FlagText(text);
            else if (NameIs(field, "PING"))
                proxy.Ping = Decimal(text).value_or(0);
            else if (NameIs(field, "LOAD"))
                proxy.Load = Decimal(text).value_or(-1);
            else if (NameIs(field, "USERNAME"))
                proxy.Username = text;
            else if (NameIs(field, "PASSWORD"))
                proxy.Password = text;
        }
        if (portValid)
            list.push_back(std::move(proxy));
    }
    return list;
}

// Both references must outlive the updater, since the worker thread uses them until it is joined.
TProxyUpdater::TProxyUpdater(TSettings& settings, TDMProxy& proxies)
    : m_settings(settings)
    , m_proxies(proxies)
{}

TProxyUpdater::~TProxyUpdater()
{
    // Joins the worker before the settings, the proxies and the atomics it uses go away.
    SetActive(false);
}

std::string TProxyUpdater::Status() const
{
    std::lock_guard lock(m_mutex);
    return m_status;
}

std::string TProxyUpdater::Error() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

void TProxyUpdater::SetStatus(const std::string& status)
{
    std::lock_guard lock(m_mutex);
    m_status = status;
}

void TProxyUpdater::SetActive(bool active)
{
    if (active) {
        // A second start while a run is going is ignored.
        if (m_running.load())
            return;
        // A finished earlier worker must be joined, because assigning to a joinable std::thread
        // calls std::terminate.
        if (m_worker.joinable())
            m_worker.join();
        m_stop.store(false);
        // Set here as well as in RunOnce, so that Running() is already true right after
        // SetActive(true), before the thread has started.
        m_running.store(true);
        m_worker = std::thread([this] { RunOnce(); });
        return;
    }
    // HttpGet's progress callback turns this flag into an aborted transfer, and RunOnce checks it
    // before the blacklist. The join waits for the whole run, its Save and OnFinished included.
    m_stop.store(true);
    if (m_worker.joinable())
        m_worker.join();
}

std::string TProxyUpdater::Download(std::string_view file, std::string& error)
{
    auto body = HttpGet(
        UpdateUrl(m_settings.UpdateServer(), file),
        [this](std::uint64_t received, std::uint64_t total) {
            // Maps each download onto 0..80 percent: 150 KiB of 300 KiB stores 40. A total of 0
            // (size unknown) leaves the percentage as it was.
            if (total > 0)
                m_percent.store(static_cast<int>(received * 80 / total));
        },
        &m_stop);
    // On failure the result is empty and error holds the reason; callers test error, not the body.
    if (!body) {
        error = body.ErrorMessage();
        return {};
    }
    return std::move(*body);
}

void TProxyUpdater::RunOnce()
{
    // Set again here so that a direct call, as from the CLI, also reports a run in progress.
    m_running.store(true);
    m_percent.store(0);
    m_success.store(true);
    {
        std::lock_guard lock(m_mutex);
        m_error.clear();
    }
    SetStatus(core::Msg("strVCS_CAPTION529"));
    std::string error;
    // An empty server fails the run without any download.
    if (m_settings.UpdateServer().empty())
        error = "no update server is set (machine.ini [vendor] update_server)";
    std::string list = error.empty() ? Download("proxylist.xml", error) : std::string();
    // Without the list the blacklist is not fetched either.
    const bool listDownloaded = error.empty();
    if (listDownloaded) {
        m_percent.store(80);
        SetStatus(core::Msg("strVCS_CAPTION530"));
        auto parsed = ParseProxyList(list);
        if (!parsed) {
            error = parsed.ErrorMessage();
        } else if (std::any_of(parsed->begin(), parsed->end(), [](const TProxyInfo& p) { return !p.Name.empty(); })) {
            // The ids start again from 1: the chosen proxy is found again by its address.
            const std::optional<TProxyInfo> chosen = m_proxies.GetProxy(m_settings.RemoteProxyID());
            if (platform::Status replaced = m_proxies.ReplaceProxies(*parsed); !replaced) {
                error = replaced.ErrorMessage();
            } else if (m_settings.RemoteProxyID() > 0) {
                const std::optional<int> again =
                    chosen ? m_proxies.FindProxy(chosen->Host, chosen->Port) : std::nullopt;
                (void)SelectProxy(m_settings, m_proxies, again.value_or(0));
            }
        }
    }
    // A stop request skips the blacklist, but the run still finishes, saves and reports. A failed
    // blacklist download keeps the old blacklist and does not make the run fail.
    if (listDownloaded && !m_stop.load()) {
        std::string blacklistError;
        const std::string blacklist = Download("blacklist.txt", blacklistError);
        if (blacklistError.empty()) {
            std::vector<std::string> lines;
            // Splits on LF and drops one CR before it: "a\r\nb\r\n" gives "a" and "b" with no
            // empty last line, while "a\n\nb" keeps an empty middle entry, which IsBlacklisted
            // ignores.
            for (std::string_view rest = blacklist; !rest.empty();) {
                const std::size_t end = rest.find('\n');
                std::string line(rest.substr(0, end));
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                lines.push_back(std::move(line));
                rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            }
            m_settings.SetBlackList(std::move(lines));
        }
    }
    m_percent.store(100);
    // Only errors from the list phase (no server, download, parse, replace) make the run
    // unsuccessful.
    m_success.store(error.empty());
    {
        std::lock_guard lock(m_mutex);
        m_error = error;
    }
    SetStatus(core::Msg(error.empty() ? "strVCS_CAPTION532" : "strVCS_CAPTION531"));
    (void)m_settings.Save();
    // Cleared before OnFinished, so a handler that checks Running() sees the run as over.
    m_running.store(false);
    if (OnFinished)
        OnFinished();
}

} // namespace lumexa::identity
