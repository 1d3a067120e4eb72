/*
 * Erases Safari's trace files one item at a time. Execute passes each item from FirstItem to
 * LastItem to CleanItem. CleanItem builds each path from the roaming or local application data
 * folder plus "\Apple Computer\Safari" and hands every file that exists to SecureDeleteFile. When
 * a folder is unresolved or is not an absolute drive path, SafariFolder returns an empty text, and
 * EraseFile then does nothing, so no path is ever built from "\Apple Computer\Safari" alone.
 */
#include "cleaners/SafariCleaner.h"

#include <string>

#include "core/Helpers.h"
#include "platform/FileSystem.h"
#include "platform/Machine.h"
#include "platform/Shell.h"
#include "platform/WindowsPath.h"

namespace lumexa::cleaners {

namespace {

using platform::Machine;

constexpr const char* Safari = "\\Apple Computer\\Safari";

} // namespace

TSafariCleanerThread::TSafariCleanerThread(std::uint8_t source, bool, std::uintptr_t)
    : TSecureCleaner(source)
{}

TSafariCleanerThread::~TSafariCleanerThread()
{
    StopAndWait();
}

void TSafariCleanerThread::Execute()
{
    RunItems(FirstItem, LastItem, [this](std::uint8_t item) { CleanItem(item); });
    SetTerminatedFlag();
}

std::optional<std::string> TSafariCleanerThread::SpecialFolder(platform::Csidl csidl) const
{
    return Machine::Current().Shell().SpecialFolder(csidl);
}

std::string TSafariCleanerThread::SafariFolder(platform::Csidl csidl) const
{
    const auto folder = SpecialFolder(csidl);
    if (!folder)
        return {};
    // Dropping the trailing separator makes "C:\Users\ann\AppData\Roaming\" and the same path
    // without its "\" both give exactly one "\" before "Apple Computer".
    const std::string path = core::ExcludeTrailingSlash(*folder);
    return platform::IsAbsoluteDrivePath(path) ? path + Safari : std::string();
}

void TSafariCleanerThread::CleanItem(std::uint8_t item)
{
    switch (item) {
    case 86: {
        const std::string roaming = SafariFolder(platform::Csidl::AppData);
        EraseFile(roaming, "\\History.plist");
        EraseFile(roaming, "\\Downloads.plist");
        // The sweep runs only when the local folder resolved, so it never starts from "\History"
        // alone.
        if (const std::string local = SafariFolder(platform::Csidl::LocalAppData); !local.empty())
            SweepFolder(local + "\\History", "*.*", {}, {}, true);
        break;
    }
    case 87:
        EraseFile(SafariFolder(platform::Csidl::AppData), "\\Cookies\\Cookies.plist");
        break;
    case 88:
        EraseFile(SafariFolder(platform::Csidl::LocalAppData), "\\Cache.db");
        break;
    case 89:
        EraseFile(SafariFolder(platform::Csidl::AppData), "\\Form Values.plist");
        break;
    default:
        break;
    }
}

void TSafariCleanerThread::EraseFile(const std::string& safariFolder, const char* name)
{
    if (safariFolder.empty())
        return;
    const std::string path = safariFolder + name;
    if (Machine::Current().Files().FileExists(path))
        SecureDeleteFile(path, true);
}

} // namespace lumexa::cleaners
