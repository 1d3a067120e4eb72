#include "cleaners/ChromeCleaner.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <string_view>

#include "cleaners/ChromeProfiles.h"
#include "cleaners/ProfilesFinder.h"
#include "core/Helpers.h"
#include "platform/FileSystem.h"
#include "platform/Host.h"
#include "platform/Machine.h"
#include "platform/Processes.h"
#include "platform/Shell.h"
#include "platform/Text.h"
#include "platform/WindowsPath.h"

namespace lumexa::cleaners {

namespace {

using platform::Machine;

// Chrome's "User Data" folder, below the local application data folder.
constexpr const char* ChromeUserData = "\\Google\\Chrome\\User Data";

// The Chrome family on Linux keeps "~/.config/<browser>" and its cache in
// "~/.cache/<browser>/<profile>" (the XDG cache folder). Z: is case-sensitive, so the names are
// matched exactly.
constexpr std::array<std::string_view, 2> HostBrowsers{"chromium", "google-chrome"};

// A running Chrome or Chromium of the host marks its "User Data" with a link "SingletonLock" to
// "<host name>-<process id>", which it removes when it ends. The browser keeps its databases open
// and writing while it runs, and Linux would let them be deleted under it, so they are left alone
// then. A mark of another host (a shared home folder) cannot be checked and counts as in use; a
// mark whose process is gone is a crash's left-over.
bool InUseByHostBrowser(const std::string& userData)
{
    const auto target = Machine::Current().Files().GetLinkTarget(userData + "\\SingletonLock");
    if (!target)
        return false;
    const std::string mark = platform::FileNameOf(*target);
    const std::size_t dash = mark.rfind('-');
    if (dash == std::string::npos || mark.substr(0, dash) != platform::HostName())
        return true;
    std::int64_t pid = 0;
    const char* digits = mark.data() + dash + 1;
    const auto [end, error] = std::from_chars(digits, mark.data() + mark.size(), pid);
    if (error != std::errc() || end != mark.data() + mark.size() || end == digits)
        return true;
    return Machine::Current().Processes().IsRunning(pid);
}

std::string HostCacheOf(const std::string& userData)
{
    for (const std::string_view browser : HostBrowsers) {
        const std::string config = "\\.config\\" + std::string(browser);
        if (userData.size() > config.size() && userData.ends_with(config))
            return userData.substr(0, userData.size() - config.size()) + "\\.cache\\" + std::string(browser);
    }
    return {};
}

} // namespace

TChromeCleanerThread::TChromeCleanerThread(std::uint8_t source, bool, std::uintptr_t)
    : TSecureCleaner(source)
{}

TChromeCleanerThread::~TChromeCleanerThread()
{
    StopAndWait();
}

void TChromeCleanerThread::Execute()
{
    // The profiles are looked up once: a profile a browser adds during the run waits for the next.
    const std::vector<TProfile> profiles = Profiles();
    RunItems(FirstItem, LastItem, [this, &profiles](std::uint8_t item) {
        for (const TProfile& profile : profiles) {
            if (Terminated())
                break;
            CleanItem(item, profile);
        }
    });
    SetTerminatedFlag();
}

std::optional<std::string> TChromeCleanerThread::SpecialFolder(platform::Csidl csidl) const
{
    return Machine::Current().Shell().SpecialFolder(csidl);
}

std::vector<TChromeCleanerThread::TProfile> TChromeCleanerThread::Profiles() const
{
    std::vector<std::pair<std::string, std::string>> userDataFolders; // folder, host cache
    const auto localAppData = SpecialFolder(platform::Csidl::LocalAppData);
    const std::string local = localAppData ? core::ExcludeTrailingSlash(*localAppData) : std::string();
    // An unresolved or relative application data folder has no Chrome folder: the items still
    // start and finish.
    if (platform::IsAbsoluteDrivePath(local))
        userDataFolders.emplace_back(local + ChromeUserData, std::string());
    // Only what the user selected of the host: nothing else of it is read.
    for (const TSavedProfile& selected : LoadSavedProfiles(ChromeProfilesKey)) {
        const bool known = std::any_of(userDataFolders.begin(), userDataFolders.end(), [&](const auto& folder) {
            return platform::EqualsNoCase(folder.first, selected.path);
        });
        if (!known)
            userDataFolders.emplace_back(selected.path, HostCacheOf(selected.path));
    }
    std::vector<TProfile> profiles;
    for (const auto& [userData, hostCache] : userDataFolders) {
        const bool inUse = InUseByHostBrowser(userData);
        for (std::string& folder : ChromeProfileFolders(userData)) {
            std::string cache = hostCache.empty() ? std::string() : hostCache + "\\" + platform::FileNameOf(folder);
            profiles.push_back({std::move(folder), std::move(cache), inUse});
        }
    }
    return profiles;
}

void TChromeCleanerThread::CleanItem(std::uint8_t item, const TProfile& profile)
{
    const std::string& d = profile.folder;
    switch (item) {
    case 82:
        // Only the matching files go: the profile folder itself, which holds Chrome's other
        // data, stays even when the sweep leaves it empty.
        SweepFolder(d, "History Index*.*", {}, {}, false, false);
        EraseFiles(profile,
                   {"Archived History",
                    "History",
                    "Current Tabs",
                    "Last Tabs",
                    "Last Session",
                    "Visited Links",
                    "Thumbnails-journal",
                    "Web Data-journal",
                    "Thumbnails",
                    "Web Data"});
        // What current versions write for the same trace: the databases' journals, the most
        // visited and shortcut lists, the icons of visited pages, the address predictions, and
        // the open and recently closed tabs (Chromium 156 also keeps an encrypted copy of them).
        EraseFiles(profile,
                   {"Archived History-journal",
                    "History-journal",
                    "Top Sites",
                    "Top Sites-journal",
                    "Favicons",
                    "Favicons-journal",
                    "Shortcuts",
                    "Shortcuts-journal",
                    "Network Action Predictor",
                    "Network Action Predictor-journal"});
        for (const char* sessions : {"\\Sessions", "\\Sessions_Encrypted"}) {
            SweepFolder(d + sessions, "Session_*", {}, {}, false);
            SweepFolder(d + sessions, "Tabs_*", {}, {}, false);
        }
        break;
    case 83:
        // Chrome 96 and later keep the cookies in "Network".
        EraseFiles(profile, {"Cookies", "Cookies-journal", "Network\\Cookies", "Network\\Cookies-journal"});
        break;
    case 84:
        for (const char* cache : {"\\Cache", "\\Code Cache", "\\GPUCache"})
            SweepFolder(d + cache, "*.*", {}, {}, true);
        if (!profile.hostCache.empty())
            SweepFolder(profile.hostCache, "*.*", {}, {}, true);
        break;
    case 85:
        // Also item 82's files: with both selected, this one finds them gone.
        EraseFiles(profile, {"History", "History-journal"});
        break;
    default:
        break;
    }
}

void TChromeCleanerThread::EraseFiles(const TProfile& profile, std::initializer_list<const char*> names)
{
    platform::FileSystem& files = Machine::Current().Files();
    for (const char* name : names) {
        if (Terminated())
            return;
        const std::string path = profile.folder + "\\" + name;
        if (!files.FileExists(path))
            continue;
        if (!profile.inUse || Analysing()) {
            SecureDeleteFile(path, true);
            continue;
        }
        const std::uint64_t size = FileSize(path);
        DoReportErasing(path, size);
        DoReportErased(path, false, size);
    }
}

} // namespace lumexa::cleaners
