/*
 * Points installed browsers at a local proxy (localhost and the port from TSettings) and puts the
 * user's own proxy settings back afterwards. TBrowserImpl holds the shared logic: SetActive calls
 * the subclass's Apply or Restore and records the active state only on success, and each Apply
 * saves the user's values into TSettings custom entries before overwriting them. Internet
 * Explorer, Safari and Chrome all write the system proxy in the current user's Internet Settings
 * key and share one counter, so that key is restored only once. Firefox and Netscape rewrite proxy
 * lines in each profile's prefs.js, while Opera edits the [Proxy] section of its ini file.
 * CreateBrowsers builds and detects them all, and TBrowserTracker switches the enabled ones
 * together and finds one by name or alias.
 */
#include "identity/Browsers.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "cleaners/ProfilesFinder.h"
#include "identity/Settings.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/Machine.h"
#include "platform/Processes.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "platform/Text.h"
#include "platform/WindowsPath.h"

namespace lumexa::identity {

using platform::Fail;
using platform::HKEY_CURRENT_USER;
using platform::HKEY_LOCAL_MACHINE;
using platform::Machine;
using platform::RegRead;

namespace {

constexpr std::string_view InternetSettingsKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
// Which system-proxy browser saved the user's own values, so that they are restored from it.
constexpr std::string_view SystemProxySavedBy = "SystemProxySavedBy";
// The prefixes match the start of whole prefs.js lines. no_proxies_on also starts with the general
// prefix, so it is tested separately and kept. The http prefix includes the closing quote, so
// http_port lines do not match it.
constexpr std::string_view ProxyPrefix = "user_pref(\"network.proxy";
constexpr std::string_view NoProxiesPrefix = "user_pref(\"network.proxy.no_proxies_on";
constexpr std::string_view HttpPrefix = "user_pref(\"network.proxy.http\"";
constexpr std::string_view HttpPortPrefix = "user_pref(\"network.proxy.http_port\"";

// Empty when the key cannot be opened or the value is not read successfully as a string.
std::optional<std::string> RegistryString(platform::HKEY root, std::string_view path, std::string_view name)
{
    const auto key = Machine::Current().Registry().Open(root, path);
    std::string value;
    if (!key || key->GetString(name, value) != RegRead::Ok)
        return std::nullopt;
    return value;
}

// The quoted value of a `user_pref("name", "value");` line.
std::string QuotedValue(std::string_view line)
{
    // The first quote after the first comma opens the value; for example,
    // user_pref("network.proxy.http", "localhost"); gives localhost. No comma or no closing quote
    // gives an empty string.
    const std::size_t comma = line.find(',');
    if (comma == std::string_view::npos)
        return {};
    const std::size_t open = line.find('"', comma);
    const std::size_t close = open == std::string_view::npos ? open : line.find('"', open + 1);
    if (close == std::string_view::npos)
        return {};
    return std::string(line.substr(open + 1, close - open - 1));
}

// The number between the comma and the closing parenthesis, trimmed.
std::string NumberValue(std::string_view line)
{
    // Uses the last closing parenthesis; user_pref("network.proxy.http_port", 8080); gives 8080
    // once the space is trimmed.
    const std::size_t comma = line.find(',');
    const std::size_t close = line.rfind(')');
    if (comma == std::string_view::npos || close == std::string_view::npos || close < comma)
        return {};
    return platform::Trim(line.substr(comma + 1, close - comma - 1));
}

// ---- Internet Explorer, Safari and Chrome: the system's proxy, which the three share.

class TSystemProxyBrowser : public TBrowserImpl
{
public:
    // `applied` counts the three's applications: the last to be restored writes the values back.
    TSystemProxyBrowser(TSettings& settings,
                        std::string name,
                        std::string entry,
                        std::vector<std::string> images,
                        std::string suffix,
                        std::shared_ptr<int> applied)
        : TBrowserImpl(settings, std::move(name), std::move(entry), std::move(images))
        , m_suffix(std::move(suffix))
        , m_applied(std::move(applied))
    {}

    // Only an enabled proxy whose server string equals localhost and the port counts; a missing
    // key reads as disabled.
    bool PointsAtLocalProxy() const override
    {
        const auto values = Read();
        return values && values->first == 1 && values->second == LocalProxy();
    }

    platform::Status Apply() override
    {
        const auto values = Read();
        if (!values)
            return Fail(m_name + ": ProxyEnable in HKEY_CURRENT_USER\\" + std::string(InternetSettingsKey) +
                        " is not a number");
        // Values that point at the local proxy already are ours, not the user's: nothing to save.
        if (!(values->first == 1 && values->second == LocalProxy())) {
            m_settings.SetCustomValue("ProxyEnable" + m_suffix, values->first == 1 ? "1" : "0");
            m_settings.SetCustomValue("ProxyServer" + m_suffix, values->second);
            // The suffix recorded here names the browser whose copy Restore reads. A second
            // system-proxy browser applied later sees the local values, skips this block and
            // leaves the first browser's record.
            m_settings.SetCustomValue(SystemProxySavedBy, m_suffix);
        }
        if (platform::Status written = Write(true, LocalProxy()); !written)
            return written;
        // Counted only after a successful write, so a failed Apply is never matched by a Restore.
        ++*m_applied;
        return {};
    }

    platform::Status Restore() override
    {
        // The three share one setting: it goes back once, when the last of them is restored, and
        // from the copy of the one that saved the user's own values.
        if (*m_applied > 1) {
            --*m_applied;
            return {};
        }
        *m_applied = 0;
        std::string from = m_settings.CustomValue(SystemProxySavedBy);
        // Without a record, this browser's own saved entries are used.
        if (from.empty())
            from = m_suffix;
        return Write(m_settings.CustomValue("ProxyEnable" + from) == "1", m_settings.CustomValue("ProxyServer" + from));
    }

protected:
    // ProxyEnable and ProxyServer; a missing ProxyEnable is 0 (no proxy), a value of another
    // type fails.
    std::optional<std::pair<std::uint32_t, std::string>> Read() const
    {
        auto& registry = Machine::Current().Registry();
        const auto key = registry.Open(HKEY_CURRENT_USER, InternetSettingsKey);
        std::uint32_t enable = 0;
        std::string server;
        if (key) {
            // The ProxyServer result is ignored, so a missing server stays empty.
            if (key->GetDword("ProxyEnable", enable) == RegRead::WrongType)
                return std::nullopt;
            (void)key->GetString("ProxyServer", server);
        }
        return std::make_pair(enable, server);
    }

    platform::Status Write(bool enable, const std::string& server) const
    {
        // Create opens or creates the key; both values are written, and either failure fails the
        // whole write.
        const auto key = Machine::Current().Registry().Create(HKEY_CURRENT_USER, InternetSettingsKey);
        if (!key || !key->SetDword("ProxyEnable", enable ? 1 : 0) || !key->SetString("ProxyServer", server))
            return Fail(m_name + ": cannot write HKEY_CURRENT_USER\\" + std::string(InternetSettingsKey));
        return {};
    }

private:
    std::string m_suffix;
    std::shared_ptr<int> m_applied;
};

class TBrowserIE : public TSystemProxyBrowser
{
public:
    TBrowserIE(TSettings& settings, std::shared_ptr<int> applied)
        : TSystemProxyBrowser(settings, "Microsoft IE", "UseProxyIE", {"iexplore.exe"}, "IE", std::move(applied))
    {}
    void Detect() override
    {
        // Installed exactly when the registry holds a version for it; ShortVersion cuts that
        // version to two parts.
        ReadEnabled();
        m_version = ShortVersion(
            RegistryString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Internet Explorer", "Version").value_or(""));
        m_installed = !m_version.empty();
    }
};

class TBrowserSafari : public TSystemProxyBrowser
{
public:
    TBrowserSafari(TSettings& settings, std::shared_ptr<int> applied)
        : TSystemProxyBrowser(settings, "Apple Safari", "UseProxySafari", {"safari.exe"}, "Safari", std::move(applied))
    {}
    void Detect() override
    {
        ReadEnabled();
        m_version = ShortVersion(
            RegistryString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Apple Computer, Inc.\\Safari", "Version").value_or(""));
        m_installed = !m_version.empty();
    }
};

class TBrowserChrome : public TSystemProxyBrowser
{
public:
    TBrowserChrome(TSettings& settings, std::shared_ptr<int> applied)
        : TSystemProxyBrowser(settings,
                              "Google Chrome",
                              "UseProxyChrome",
                              {"chrome.exe", "chrome", "chromium"},
                              "Chrome",
                              std::move(applied))
    {}
    void Detect() override
    {
        ReadEnabled();
        m_version.clear();
        const std::string folder =
            ExpandProfilePath("%HOMEDRIVE%%HOMEPATH%\\Local Settings\\Application Data\\Google\\Chrome\\User Data");
        // A missing Local State file reads as empty, so the loop never runs and Chrome counts as
        // not installed.
        const auto text = Machine::Current().Files().ReadWholeFile(folder + "\\Local State");
        constexpr std::string_view Marker = "\"stats_version\":";
        // Walks the file line by line, dropping a trailing carriage return; the first line holding
        // the marker decides.
        for (std::string_view rest = text.value_or(""); !rest.empty();) {
            const std::size_t end = rest.find('\n');
            std::string_view line = rest.substr(0, end);
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            const std::size_t at = line.find(Marker);
            if (at == std::string_view::npos)
                continue;
            // From 18 characters after the marker's start to the line's end less the closing quote
            // and comma.
            const std::size_t from = at + 18;
            // Example: "stats_version": "1.2.3", has at 0, from 18 and size 25, so the 5
            // characters taken are 1.2.3, shortened to 1.2. A line too short for this still marks
            // Chrome installed, without a version.
            if (line.size() >= from + 2)
                m_version = ShortVersion(line.substr(from, line.size() - 2 - from));
            m_installed = true;
            return;
        }
        m_installed = false;
    }
};

// ---- Firefox and Netscape: lines of a profile's prefs.js.

class TMozillaBrowser : public TBrowserImpl
{
public:
    TMozillaBrowser(TSettings& settings,
                    std::string name,
                    std::string entry,
                    std::vector<std::string> images,
                    std::string root,
                    std::string versionKey,
                    std::string savedEntry,
                    std::string_view selectedProfilesKey)
        : TBrowserImpl(settings, std::move(name), std::move(entry), std::move(images))
        , m_root(std::move(root))
        , m_versionKey(std::move(versionKey))
        , m_savedEntry(std::move(savedEntry))
        , m_selectedProfilesKey(selectedProfilesKey)
    {}

    void Detect() override
    {
        ReadEnabled();
        // The registry version decides installation first; selected profiles below can also mark
        // the browser installed.
        m_version = ShortVersion(RegistryString(HKEY_LOCAL_MACHINE, m_versionKey, "CurrentVersion").value_or(""));
        m_installed = !m_version.empty();
        m_profiles.clear();
        // The profile Windows' browser uses first, with the designed Custom entry...
        auto& files = Machine::Current().Files();
        const std::string root = ExpandProfilePath(m_root);
        const platform::IniFile ini(files, root + "\\profiles.ini");
        // Only Profile0 of profiles.ini is read. Its relative path, with forward slashes turned
        // into backslashes, is joined to the root and saved under the browser's plain entry.
        std::string path = ini.ReadString("Profile0", "Path", "");
        std::replace(path.begin(), path.end(), '/', '\\');
        if (!path.empty())
            m_profiles.push_back({platform::JoinPath(root, path), m_savedEntry});
        // ...then every profile the user selected for cleaning (the host's own under Z: too), each
        // with an entry of its own: one profile's lines never go back into another.
        if (!m_selectedProfilesKey.empty()) {
            for (const auto& selected : cleaners::LoadSavedProfiles(m_selectedProfilesKey)) {
                std::string folder = selected.path;
                while (folder.size() > 3 && folder.back() == '\\')
                    folder.pop_back();
                // Folders are compared without regard to case, so a selected profile equal to
                // Profile0 or to another selected one is listed once.
                const bool listed = std::any_of(m_profiles.begin(), m_profiles.end(), [&](const TProfile& profile) {
                    return platform::EqualsNoCase(profile.folder, folder);
                });
                if (!listed)
                    m_profiles.push_back({folder, m_savedEntry + ":" + folder});
            }
            // Selected profiles beyond Profile0 mark the browser installed even when the registry
            // has no version.
            if (m_profiles.size() > (path.empty() ? 0u : 1u))
                m_installed = true;
        }
    }

    bool PointsAtLocalProxy() const override
    {
        auto& files = Machine::Current().Files();
        // True when any listed profile's prefs.js has an http host and port equal to the local
        // proxy; an unreadable file counts as not pointing at it.
        return std::any_of(m_profiles.begin(), m_profiles.end(), [&](const TProfile& profile) {
            const auto text = files.ReadWholeFile(profile.folder + "\\prefs.js");
            return text && StripProxyPrefs(*text).httpProxy == LocalProxy();
        });
    }

    platform::Status Apply() override
    {
        std::string failures;
        // Every profile is tried even after a failure, and the errors are joined one per line.
        for (const TProfile& profile : m_profiles)
            Note(failures, ApplyTo(profile));
        return failures.empty() ? platform::Status() : Fail(failures);
    }

    platform::Status Restore() override
    {
        std::string failures;
        for (const TProfile& profile : m_profiles)
            Note(failures, RestoreTo(profile));
        return failures.empty() ? platform::Status() : Fail(failures);
    }

private:
    struct TProfile
    {
        std::string folder;
        std::string savedEntry;
    };

    static void Note(std::string& failures, const platform::Status& status)
    {
        if (!status)
            failures += (failures.empty() ? "" : "\n") + status.ErrorMessage();
    }

    platform::Status ApplyTo(const TProfile& profile)
    {
        auto& files = Machine::Current().Files();
        // A profile folder that no longer exists is skipped as a success.
        if (!files.DirectoryExists(profile.folder))
            return {};
        const std::string path = profile.folder + "\\prefs.js";
        // An unreadable prefs.js is treated as empty, so only the local proxy lines get written.
        const TStrippedPrefs stripped = StripProxyPrefs(files.ReadWholeFile(path).value_or(""));
        // Lines that already point at the local proxy are ours, from an earlier run: the user's
        // saved ones stay. No proxy lines at all: nothing of the user's is to come back.
        if (stripped.removed.empty())
            m_settings.SetCustomValue(profile.savedEntry, "");
        else if (stripped.httpProxy != LocalProxy())
            m_settings.SetCustomValue(profile.savedEntry,
                                      stripped.removed.substr(0, stripped.removed.size() - stripped.lineEnd.size()));
        const std::string port = std::to_string(m_settings.LocalProxyPort());
        std::string text = stripped.kept;
        // The ftp pass first adds proxy type 1 and shared settings. Each scheme then gets a host
        // line with localhost and a port line with the configured port, all with the file's own
        // line end.
        for (const char* scheme : {"ftp", "gopher", "http", "socks", "ssl"}) {
            if (std::string_view(scheme) == "ftp") {
                text += "user_pref(\"network.proxy.type\", 1);" + stripped.lineEnd;
                text += "user_pref(\"network.proxy.share_proxy_settings\", true);" + stripped.lineEnd;
            }
            text += "user_pref(\"network.proxy." + std::string(scheme) + "\", \"localhost\");" + stripped.lineEnd;
            text += "user_pref(\"network.proxy." + std::string(scheme) + "_port\", " + port + ");" + stripped.lineEnd;
        }
        // The whole file is replaced by the kept lines followed by the new ones.
        if (!files.WriteWholeFileAtomic(path, text))
            return Fail(m_name + ": cannot write " + path);
        return {};
    }

    platform::Status RestoreTo(const TProfile& profile)
    {
        auto& files = Machine::Current().Files();
        if (!files.DirectoryExists(profile.folder))
            return {};
        const std::string path = profile.folder + "\\prefs.js";
        // Strips whatever proxy lines are present now, local or not, and appends the saved block;
        // an empty saved entry leaves the file with no proxy lines.
        const TStrippedPrefs stripped = StripProxyPrefs(files.ReadWholeFile(path).value_or(""));
        const std::string saved = m_settings.CustomValue(profile.savedEntry);
        if (!files.WriteWholeFileAtomic(path, stripped.kept + (saved.empty() ? "" : saved + stripped.lineEnd)))
            return Fail(m_name + ": cannot write " + path);
        return {};
    }

    std::string m_root;
    std::string m_versionKey;
    std::string m_savedEntry;
    // Holds only the view the caller passes; an empty view means no selected profiles are added in
    // Detect.
    std::string_view m_selectedProfilesKey;
    std::vector<TProfile> m_profiles;
};

// ---- Opera: the [Proxy] section of its "opera*.ini".

struct TOperaEntry
{
    // key is the [Proxy] key, custom is the settings entry its user value is saved in, and
    // defaultValue is what gets saved when the key is absent.
    const char* key;
    const char* custom;
    const char* defaultValue;
};
// Each key Apply overwrites appears here, so Restore writes every one of them back.
constexpr TOperaEntry OperaEntries[] = {
    {"Use HTTP", "UseHTTPOpera", ""},
    {"HTTP server", "HTTPServerOpera", ""},
    {"Use HTTPS", "UseHTTPSOpera", "0"},
    {"HTTPS server", "HTTPSServerOpera", ""},
    {"Use FTP", "UseFTPOpera", "0"},
    {"FTP server", "FTPServerOpera", ""},
    {"Use GOPHER", "UseGOPHEROpera", "0"},
    {"GOPHER server", "GOPHERServerOpera", ""},
    {"Use WAIS", "UseWAISOpera", "0"},
    {"WAIS server", "WAISServerOpera", ""},
    {"Use Automatic Proxy Configuration", "AutoProxyConfigOpera", "0"},
};

class TBrowserOpera : public TBrowserImpl
{
public:
    explicit TBrowserOpera(TSettings& settings)
        : TBrowserImpl(settings, "Opera", "UseProxyOpera", {"opera.exe", "opera"})
    {}

    void Detect() override
    {
        ReadEnabled();
        m_version.clear();
        m_installed = false;
        m_profileFile.clear();
        auto& files = Machine::Current().Files();
        const std::string folder = ExpandProfilePath("%APPDATA%\\Opera\\Opera\\profile");
        if (!files.DirectoryExists(folder))
            return;
        // Only the first file matching opera*.ini is used.
        const auto found = files.FindFirstFile(folder + "\\opera*.ini");
        if (!found)
            return;
        const std::string file = folder + "\\" + found->Data().name;
        const std::string newest = platform::IniFile(files, file).ReadString("Install", "Newest Used Version", "");
        if (newest.empty())
            return;
        // Example: 1050 becomes 10.50, 12 becomes .12 and 5 becomes .5.
        m_version = newest.size() > 2 ? newest.substr(0, newest.size() - 2) + "." + newest.substr(newest.size() - 2)
                                      : "." + newest;
        m_profileFile = file;
        m_installed = true;
    }

    bool PointsAtLocalProxy() const override
    {
        if (m_profileFile.empty())
            return false;
        const platform::IniFile ini(Machine::Current().Files(), m_profileFile);
        return ini.ReadString("Proxy", "Use HTTP", "") == "1" &&
               ini.ReadString("Proxy", "HTTP server", "") == LocalProxy();
    }

    platform::Status Apply() override
    {
        if (m_profileFile.empty())
            return {};
        platform::IniFile ini(Machine::Current().Files(), m_profileFile);
        // The user's values are saved only when the file does not already point at the local
        // proxy, so a leftover from an earlier run does not overwrite them.
        if (!PointsAtLocalProxy())
            for (const TOperaEntry& entry : OperaEntries)
                m_settings.SetCustomValue(entry.custom, ini.ReadString("Proxy", entry.key, entry.defaultValue));
        const std::string local = LocalProxy();
        const std::pair<const char*, std::string> values[] = {
            {"Use HTTP", "1"},
            {"HTTP server", local},
            {"Use HTTPS", "1"},
            {"HTTPS server", local},
            {"Use FTP", "1"},
            {"FTP server", local},
            {"Use GOPHER", "0"},
            {"GOPHER server", ""},
            {"Use WAIS", "0"},
            {"WAIS server", ""},
            {"Use Automatic Proxy Configuration", "0"},
        };
        // Writing stops at the first key that fails, leaving the earlier keys written.
        for (const auto& [key, value] : values)
            if (!ini.WriteString("Proxy", key, value))
                return Fail(m_name + ": cannot write " + m_profileFile);
        return {};
    }

    platform::Status Restore() override
    {
        if (m_profileFile.empty())
            return {};
        platform::IniFile ini(Machine::Current().Files(), m_profileFile);
        // Writes each saved entry back under its key, stopping at the first failure.
        for (const TOperaEntry& entry : OperaEntries)
            if (!ini.WriteString("Proxy", entry.key, m_settings.CustomValue(entry.custom)))
                return Fail(m_name + ": cannot write " + m_profileFile);
        return {};
    }

private:
    std::string m_profileFile;
};

} // namespace

TBrowserImpl::TBrowserImpl(TSettings& settings,
                           std::string name,
                           std::string enabledEntry,
                           std::vector<std::string> images)
    : m_settings(settings)
    , m_name(std::move(name))
    , m_enabledEntry(std::move(enabledEntry))
    , m_images(std::move(images))
{}

std::string TBrowserImpl::LocalProxy() const
{
    // For example, port 8080 gives localhost:8080.
    return "localhost:" + std::to_string(m_settings.LocalProxyPort());
}

void TBrowserImpl::ReadEnabled()
{
    // Enabled unless the entry is exactly "0"; any other value counts as enabled.
    m_enabled = m_settings.CustomValue(m_enabledEntry) != "0";
}

// Disabling also restores the browser if it is active; enabling only records the choice.
platform::Status TBrowserImpl::SetEnabled(bool value)
{
    m_enabled = value;
    m_settings.SetCustomValue(m_enabledEntry, value ? "1" : "0");
    return value ? platform::Status() : SetActive(false);
}

// A repeated value does nothing, and m_active changes only when Apply or Restore succeeds, so a
// failed switch can be tried again.
platform::Status TBrowserImpl::SetActive(bool value)
{
    if (value == m_active)
        return {};
    platform::Status status = value ? Apply() : Restore();
    if (status)
        m_active = value;
    return status;
}

std::vector<std::int64_t> TBrowserImpl::GetProcessIds() const
{
    // Collects processes whose image name matches any of this browser's names, ignoring case.
    std::vector<std::int64_t> ids;
    for (const platform::ProcessEntry& process : Machine::Current().Processes().Snapshot())
        if (std::any_of(m_images.begin(), m_images.end(), [&](const std::string& image) {
                return platform::EqualsNoCase(process.image, image);
            }))
            ids.push_back(process.pid);
    return ids;
}

std::string ShortVersion(std::string_view version)
{
    // Keeps the first two dot-separated parts: 1.2.3 gives 1.2, and a string with fewer than two
    // dots is kept whole.
    const std::size_t first = version.find('.');
    const std::size_t second = first == std::string_view::npos ? first : version.find('.', first + 1);
    return std::string(version.substr(0, second));
}

std::string ExpandProfilePath(std::string_view path)
{
    platform::Shell& shell = Machine::Current().Shell();
    std::string text(path);
    constexpr std::string_view AppData = "%APPDATA%";
    // When APPDATA is not defined, the variable stays unexpanded, so %APPDATA% is replaced by
    // %WINDIR%\Application Data before expansion. The search runs on an upper-cased copy, so any
    // letter case matches.
    if (const std::size_t at = platform::UpperCase(text).find(AppData);
        at != std::string::npos && shell.ExpandEnvironmentStrings(AppData) == AppData)
        text.replace(at, AppData.size(), "%WINDIR%\\Application Data");
    return shell.ExpandEnvironmentStrings(text);
}

TStrippedPrefs StripProxyPrefs(std::string_view text)
{
    TStrippedPrefs result;
    // CRLF is used when the text has any CRLF or no line feed at all, an empty file included;
    // otherwise LF is used.
    result.lineEnd =
        text.find("\r\n") != std::string_view::npos || text.find('\n') == std::string_view::npos ? "\r\n" : "\n";
    std::string host;
    std::string port;
    for (std::string_view rest = text; !rest.empty();) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        const bool ended = end != std::string_view::npos;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Every network.proxy line except no_proxies_on moves to removed with the chosen line end,
        // and the http host and port are remembered for httpProxy.
        if (line.starts_with(ProxyPrefix) && !line.starts_with(NoProxiesPrefix)) {
            result.removed += std::string(line) + result.lineEnd;
            if (line.starts_with(HttpPrefix))
                host = QuotedValue(line);
            else if (line.starts_with(HttpPortPrefix))
                port = NumberValue(line);
            continue;
        }
        // Other lines keep their text, but their line end becomes the chosen one.
        result.kept += std::string(line);
        if (ended)
            result.kept += result.lineEnd;
    }
    // A last line without its line end gets one, so that the appended lines start on their own.
    if (!result.kept.empty() && !result.kept.ends_with('\n'))
        result.kept += result.lineEnd;
    // Either part alone still gives a value; a host with no port gives localhost followed by a
    // bare colon.
    if (!host.empty() || !port.empty())
        result.httpProxy = host + ":" + port;
    return result;
}

std::vector<std::unique_ptr<TBrowserImpl>> CreateBrowsers(TSettings& settings)
{
    // One counter for the three system-proxy browsers, which share the system setting.
    auto applied = std::make_shared<int>(0);
    std::vector<std::unique_ptr<TBrowserImpl>> browsers;
    browsers.push_back(std::make_unique<TBrowserIE>(settings, applied));
    browsers.push_back(
        std::make_unique<TMozillaBrowser>(settings,
                                          "Mozilla Firefox",
                                          "UseProxyFF",
                                          std::vector<std::string>{"firefox.exe", "firefox", "firefox-esr"},
                                          "%APPDATA%\\Mozilla\\Firefox",
                                          "SOFTWARE\\Mozilla\\Mozilla Firefox",
                                          "ProxyStringFF",
                                          cleaners::FireFoxProfilesKey));
    browsers.push_back(std::make_unique<TBrowserOpera>(settings));
    browsers.push_back(std::make_unique<TBrowserSafari>(settings, applied));
    browsers.push_back(std::make_unique<TMozillaBrowser>(settings,
                                                         "Netscape Navigator",
                                                         "UseProxyNetscape",
                                                         std::vector<std::string>{"navigator.exe"},
                                                         "%APPDATA%\\Netscape\\Navigator",
                                                         "SOFTWARE\\Mozilla\\Netscape Navigator",
                                                         "ProxyStringNetscape",
                                                         std::string_view()));
    browsers.push_back(std::make_unique<TBrowserChrome>(settings, applied));
    // Detection runs once here, before the tracker uses the list.
    for (const auto& browser : browsers)
        browser->Detect();
    return browsers;
}

TBrowserTracker::TBrowserTracker(TSettings& settings)
    : m_browsers(CreateBrowsers(settings))
{}

// Only enabled browsers are switched on. Switching off reaches all of them, and each does nothing
// unless it is active. The tracker counts as switched even when some browser failed.
platform::Status TBrowserTracker::SetActive(bool value)
{
    if (value == m_active)
        return {};
    std::string failures;
    for (const auto& browser : m_browsers) {
        if (value && !browser->Enabled())
            continue;
        if (platform::Status status = browser->SetActive(value); !status)
            failures += (failures.empty() ? "" : "\n") + status.ErrorMessage();
    }
    m_active = value;
    return failures.empty() ? platform::Status() : Fail(failures);
}

platform::Status TBrowserTracker::RestoreLeftovers()
{
    std::string failures;
    for (const auto& browser : m_browsers) {
        // Handles browsers still active and those an earlier run left pointing at the local proxy;
        // the latter are not marked active, so they get Restore directly.
        if (!browser->Active() && !browser->PointsAtLocalProxy())
            continue;
        platform::Status status = browser->Active() ? browser->SetActive(false) : browser->Restore();
        if (!status)
            failures += (failures.empty() ? "" : "\n") + status.ErrorMessage();
    }
    m_active = false;
    return failures.empty() ? platform::Status() : Fail(failures);
}

TBrowserImpl* TBrowserTracker::Find(std::string_view name) const
{
    const std::pair<std::string_view, std::string_view> aliases[] = {
        {"ie", "UseProxyIE"},
        {"firefox", "UseProxyFF"},
        {"ff", "UseProxyFF"},
        {"opera", "UseProxyOpera"},
        {"safari", "UseProxySafari"},
        {"netscape", "UseProxyNetscape"},
        {"chrome", "UseProxyChrome"},
    };
    // Without an alias, the name is also tried as an entry, so UseProxyIE finds Internet Explorer
    // as well as ie; display names such as Opera match too.
    std::string_view entry = name;
    for (const auto& [alias, target] : aliases)
        if (platform::EqualsNoCase(alias, name))
            entry = target;
    for (const auto& browser : m_browsers)
        if (platform::EqualsNoCase(browser->Name(), name) || platform::EqualsNoCase(browser->EnabledEntry(), entry))
            return browser.get();
    return nullptr;
}

} // namespace lumexa::identity
