/*
 * Gathers the host names that have cookies or typed addresses, for display and not for deletion.
 * Mozilla profiles are read from cookies.sqlite, or from Cookies.txt when there is no database to
 * use. Internet Explorer's typed addresses come from the registry, and its cookie hosts come from
 * an Internet Explorer cleaner set up to only report. Hosts are returned in the order found, and
 * duplicates stay.
 */
#include "cleaners/CookieHosts.h"

#include <mutex>
#include <utility>

#include "cleaners/IECleaner.h"
#include "core/Items.h"
#include "core/SecureDeleteOptions.h"
#include "platform/FileSystem.h"
#include "platform/Machine.h"
#include "platform/Registry.h"
#include "platform/SqliteDatabase.h"
#include "platform/Text.h"

namespace lumexa::cleaners {

namespace {

constexpr std::string_view TypedUrlsKey = "Software\\Microsoft\\Internet Explorer\\TypedURLs";

// Returns an empty list when the database cannot be opened, has no moz_cookies table, or that
// table has no host column; each host read is trimmed.
std::vector<std::string> DatabaseHosts(const platform::FileSystem& files, const std::string& path)
{
    std::vector<std::string> hosts;
    platform::SqliteStatus status;
    // Read-only: listing the sites must never change the browser's database.
    const auto db = platform::SqliteDatabase::OpenReadOnly(files, path, status);
    if (!db)
        return hosts;
    const auto rows = db->Prepare("select * from moz_cookies", status);
    if (!rows)
        return hosts;
    const int host = rows->ColumnIndex("host");
    if (host < 0)
        return hosts;
    // An error ends the reading; the hosts read so far stay.
    while (rows->Step() == platform::SqliteStep::Row)
        hosts.push_back(platform::Trim(rows->ColumnText(host)));
    return hosts;
}

} // namespace

// Reads the tab-separated cookie file format and keeps the text before the first tab of each line.
// For ".example.com\tTRUE\t/\t..." that is ".example.com". Lines are split at CR or LF, so a CRLF
// pair yields an empty line, which is skipped like '#' comments; a line with no tab is dropped.
std::vector<std::string> CookieFileHosts(std::string_view text)
{
    std::vector<std::string> hosts;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string line = platform::Trim(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == '#')
            continue;
        if (const std::size_t tab = line.find('\t'); tab != std::string::npos)
            hosts.push_back(line.substr(0, tab));
    }
    return hosts;
}

std::vector<std::string> ProfileCookieHosts(const TSavedProfiles& profiles, bool sqlite)
{
    const platform::FileSystem& files = platform::Machine::Current().Files();
    std::vector<std::string> hosts;
    for (const TSavedProfile& profile : profiles) {
        std::vector<std::string> found;
        // With `sqlite` set and the database present, it alone is read; otherwise Cookies.txt is
        // read if it exists. A profile with neither adds nothing.
        if (const std::string database = profile.path + "\\cookies.sqlite"; sqlite && files.FileExists(database)) {
            found = DatabaseHosts(files, database);
        } else if (const std::string cookies = profile.path + "\\Cookies.txt"; files.FileExists(cookies)) {
            if (const auto text = files.ReadWholeFile(cookies))
                found = CookieFileHosts(*text);
        }
        hosts.insert(hosts.end(), found.begin(), found.end());
    }
    return hosts;
}

std::vector<std::string> TypedWebUrls()
{
    std::vector<std::string> urls;
    const auto key = platform::Machine::Current().Registry().Open(platform::HKEY_CURRENT_USER, TypedUrlsKey);
    if (!key)
        return urls;
    for (const std::string& name : key->ValueNames()) {
        std::string url;
        if (key->GetString(name, url) != platform::RegRead::Ok)
            continue;
        // Only values starting with "http" or "www" (ignoring case) are kept, so a "file:" or
        // "ftp:" entry is left out.
        if (platform::StartsWithNoCase(url, "http") || platform::StartsWithNoCase(url, "www"))
            urls.push_back(url);
    }
    return urls;
}

// Only the IE cookies item is set and the method is analysis. Each URL the cleaner reports (the
// callback's second argument) is reduced to its host with CookieUrlHost before being handed to
// `onHost`.
std::unique_ptr<TIECleanerThread> NewIECookieLister(std::function<void(std::string host)> onHost)
{
    // The deletion settings source with the defaults: the analysis reads no deletion settings.
    constexpr std::uint8_t DefaultOptionsSource = 2;
    auto cleaner =
        std::make_unique<TIECleanerThread>(TIECleanerThread::ModeInternetExplorer, DefaultOptionsSource, true, 0);
    cleaner->Options.Method = core::MethodAnalysis;
    cleaner->Items.reset();
    cleaner->Items.set(core::ItemIECookies);
    cleaner->ReportDetail =
        [onHost = std::move(onHost)](
            const std::string&, const std::string& url, const std::string&, std::uint8_t, bool, std::int64_t) {
            onHost(CookieUrlHost(url));
        };
    return cleaner;
}

// The callback may run on the cleaner's thread, hence the mutex. Resume starts the lister and
// WaitFor blocks until it has finished, so the list is complete when returned.
std::vector<std::string> IECookieHosts()
{
    std::mutex lock;
    std::vector<std::string> hosts;
    const auto lister = NewIECookieLister([&](std::string host) {
        std::lock_guard guard(lock);
        hosts.push_back(std::move(host));
    });
    lister->Resume();
    lister->WaitFor();
    return hosts;
}

} // namespace lumexa::cleaners
