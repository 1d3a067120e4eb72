#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"

// Pointing browsers at the local proxy: each configurator changes its browser's own proxy
// settings (registry values, "prefs.js" lines, "opera*.ini" entries) after saving them among the
// IP concealer's Custom entries, and writes them back when the concealer is switched off.
namespace lumexa::identity {

class TSettings;

class TBrowserImpl
{
public:
    virtual ~TBrowserImpl() = default;
    TBrowserImpl(const TBrowserImpl&) = delete;
    TBrowserImpl& operator=(const TBrowserImpl&) = delete;

    const std::string& Name() const { return m_name; }
    const std::string& Version() const { return m_version; }
    bool Installed() const { return m_installed; }
    bool Enabled() const { return m_enabled; }
    bool Active() const { return m_active; }
    // "UseProxyFF"...: the Custom entry that says whether the user wants this browser redirected.
    const std::string& EnabledEntry() const { return m_enabledEntry; }

    // Stores the choice ("1"/"0" in Custom); switching it off restores the browser at once.
    platform::Status SetEnabled(bool value);
    // Applies or restores when the state changes; a failure leaves the state as it was.
    platform::Status SetActive(bool value);
    // Whether the browser's settings point at the local proxy now (after a crash, `proxy off`
    // restores exactly these).
    virtual bool PointsAtLocalProxy() const = 0;

    // The ids of the running processes of this browser: executables named exactly as it (any
    // case), Windows' name or the host's.
    std::vector<std::int64_t> GetProcessIds() const;
    bool IsRunning() const { return !GetProcessIds().empty(); }

    virtual void Detect() = 0;
    virtual platform::Status Apply() = 0;
    virtual platform::Status Restore() = 0;

protected:
    TBrowserImpl(TSettings& settings, std::string name, std::string enabledEntry, std::vector<std::string> images);
    // "localhost:" followed by the local proxy's port.
    std::string LocalProxy() const;
    void ReadEnabled();

    TSettings& m_settings;
    std::string m_name;
    std::string m_version;
    bool m_installed = false;

private:
    std::string m_enabledEntry;
    std::vector<std::string> m_images;
    bool m_enabled = true;
    bool m_active = false;
};

// The version as the list shows it: the text before its second ".".
std::string ShortVersion(std::string_view version);
// %APPDATA% falls back to "%WINDIR%\Application Data" where it is not defined; then every variable
// is expanded.
std::string ExpandProfilePath(std::string_view path);

// The strip step of the Mozilla-family configurators: `text` without its `network.proxy` lines
// (the "no_proxies_on" line stays), the removed lines (each followed by the file's line end), and
// the HTTP proxy they named ("host:port").
struct TStrippedPrefs
{
    std::string kept;
    std::string removed;
    std::string httpProxy;
    std::string lineEnd; // the file's own: "\r\n" or "\n"
};
TStrippedPrefs StripProxyPrefs(std::string_view text);

// The browsers in the tracker's order: Internet Explorer, Firefox, Opera, Safari, Netscape,
// Chrome; each detected.
std::vector<std::unique_ptr<TBrowserImpl>> CreateBrowsers(TSettings& settings);

class TBrowserTracker
{
public:
    explicit TBrowserTracker(TSettings& settings);
    // Applies to every enabled browser, or restores every active one. The failures, one line per
    // browser; the others are switched all the same.
    platform::Status SetActive(bool value);
    bool Active() const { return m_active; }
    // After a crash: restores the browsers whose settings still point at the local proxy.
    platform::Status RestoreLeftovers();
    const std::vector<std::unique_ptr<TBrowserImpl>>& Browsers() const { return m_browsers; }
    // The browser of that name (display name or entry, "Mozilla Firefox", "firefox", "ff": any case).
    TBrowserImpl* Find(std::string_view name) const;

private:
    std::vector<std::unique_ptr<TBrowserImpl>> m_browsers;
    bool m_active = false;
};

} // namespace lumexa::identity
