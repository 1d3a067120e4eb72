/*
 * Resolves where a disk scan starts: the paths given on the command line, a disk wizard's stored
 * selection in the registry, or the machine's fixed drives.
 */
#include "app/CliDiskRoots.h"

#include <memory>

#include "core/Helpers.h"
#include "platform/FileSystem.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/Types.h"

namespace lumexa::app {

using platform::Machine;

std::optional<std::vector<std::string>> GivenScanRoots(TCliContext& context, const std::vector<std::string>& given)
{
    platform::FileSystem& files = Machine::Current().Files();
    std::vector<std::string> roots;
    // An empty list gives an empty vector, not nullopt, so callers can fall back to other sources.
    for (const std::string& path : given) {
        const std::string root = files.FullPath(files.FromUserPath(path));
        // The slash is stripped and one backslash added, so a drive such as "D:" is tested as a
        // folder; the first failing path ends the whole list.
        if (!files.DirectoryExists(core::ExcludeTrailingSlash(root) + "\\")) {
            context.Fail(root + " is not a folder or drive");
            return std::nullopt;
        }
        roots.push_back(root);
    }
    return roots;
}

std::vector<std::string> StoredDiskSelection(const char* key)
{
    const std::unique_ptr<platform::RegKey> opened =
        Machine::Current().Registry().Open(platform::HKEY_LOCAL_MACHINE, key);
    std::string text;
    // A missing key, a missing value or any other read result gives an empty list.
    if (!opened || opened->GetString("Disk", text) != platform::RegRead::Ok)
        return {};
    return core::SplitList(text, ',');
}

std::vector<std::string> FixedDrives()
{
    platform::FileSystem& files = Machine::Current().Files();
    std::vector<std::string> roots;
    for (const std::string& root : files.GetLogicalDriveStrings()) {
        if (platform::StartsWithNoCase(root, "Z:") || files.GetDriveType(root) != platform::DriveType::Fixed)
            continue;
        // Drive strings such as "C:\" are cut to "C:"; Z: was already skipped by name, whatever
        // its type.
        roots.push_back(root.substr(0, 2));
    }
    return roots;
}

} // namespace lumexa::app
