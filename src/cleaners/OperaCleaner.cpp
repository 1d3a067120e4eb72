/*
 * Erases the browser's trace files and sweeps its cache folders for items 72 to 75. Execute hands
 * each selected item to CleanItem and sets the terminated flag once all are done. CleanItem reads
 * the registry folder and the application data folders again for each item, lists candidate paths
 * below the registry folder and the three profile folders, and passes files to EraseFiles and
 * cache folders to SweepFolder. Case-folded lists keep a path that appears twice from being
 * handled twice. SpecialFolder is virtual so tests can replace it, and Folder drops any result
 * that is not an absolute drive path.
 */
#include "cleaners/OperaCleaner.h"

#include <algorithm>
#include <array>
#include <string>

#include "core/Helpers.h"
#include "platform/FileSystem.h"
#include "platform/Machine.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "platform/Text.h"
#include "platform/WindowsPath.h"

namespace lumexa::cleaners {

namespace {

using platform::Machine;

constexpr const char* OperaKey = "Software\\Opera Software";
// The order matters: OperaDirectory stops at the first of these values that exists.
constexpr std::array<const char*, 3> LastDirectoryValues{"Last Directory", "Last Directory2", "Last Directory3"};
// The profile folders of Opera 7, 7.5 and later versions below the application data folders.
constexpr std::array<const char*, 3> Profiles{
    "\\Opera\\Opera7\\profile", "\\Opera\\Opera75\\profile", "\\Opera\\Opera\\profile"};

// Each application data folder that resolved, followed by each profile and then `name`.
std::vector<std::string> InProfiles(const std::string& folder, const char* name)
{
    // For "C:\Users\a\AppData\Roaming" and "\cookies4.dat" this gives three paths, one per
    // profile, such as "C:\Users\a\AppData\Roaming\Opera\Opera7\profile\cookies4.dat".
    std::vector<std::string> paths;
    // An unresolved folder yields no paths, so no path like "\Opera\Opera7\profile" rooted at the
    // current drive is ever built.
    if (!folder.empty())
        for (const char* profile : Profiles)
            paths.push_back(folder + profile + name);
    return paths;
}

void Append(std::vector<std::string>& to, const std::vector<std::string>& paths)
{
    to.insert(to.end(), paths.begin(), paths.end());
}

} // namespace

TOperaCleaner::TOperaCleaner(std::uint8_t source, bool, std::uintptr_t)
    : TSecureCleaner(source)
{}

TOperaCleaner::~TOperaCleaner()
{
    // The run is stopped and waited for before the object goes away.
    StopAndWait();
}

std::optional<std::string> TOperaCleaner::OperaDirectory()
{
    const auto key = Machine::Current().Registry().Open(platform::HKEY_CURRENT_USER, OperaKey);
    if (!key)
        return std::nullopt;
    for (const char* name : LastDirectoryValues) {
        std::string directory;
        const platform::RegRead read = key->GetString(name, directory);
        // Only a missing value moves on to the next name.
        if (read == platform::RegRead::Missing)
            continue;
        // The first value that exists decides, even when it is unusable: the later ones are
        // older records of other Opera versions.
        directory = core::ExcludeTrailingSlash(directory);
        // A value that exists but cannot be read as a string also ends the search with nullopt.
        if (read != platform::RegRead::Ok || !platform::IsAbsoluteDrivePath(directory))
            return std::nullopt;
        return directory;
    }
    return std::nullopt;
}

void TOperaCleaner::Execute()
{
    RunItems(FirstItem, LastItem, [this](std::uint8_t item) { CleanItem(item); });
    // This is set only after every selected item has been handled.
    SetTerminatedFlag();
}

std::optional<std::string> TOperaCleaner::SpecialFolder(platform::Csidl csidl) const
{
    return Machine::Current().Shell().SpecialFolder(csidl);
}

std::string TOperaCleaner::Folder(platform::Csidl csidl) const
{
    const auto folder = SpecialFolder(csidl);
    if (!folder)
        return {};
    std::string path = core::ExcludeTrailingSlash(*folder);
    // A relative or drive-less result becomes empty, and InProfiles then lists nothing for it.
    return platform::IsAbsoluteDrivePath(path) ? path : std::string();
}

void TOperaCleaner::CleanItem(std::uint8_t item)
{
    // These are read again for each item, so each item uses the registry and folders as they are
    // at that moment.
    const std::optional<std::string> opera = OperaDirectory();
    const std::string appData = Folder(platform::Csidl::AppData);
    std::vector<std::string> paths;
    switch (item) {
    // The registry folder is searched for "global.dat" and the profiles for "Global.dat".
    // EraseFiles compares case-folded paths, so when the registry folder is also a profile folder
    // the two collapse into one.
    case 72:
        if (opera) {
            paths.push_back(*opera + "\\Opera.dir");
            paths.push_back(*opera + "\\global.dat");
        }
        for (const std::string& profile : InProfiles(appData, "")) {
            paths.push_back(profile + "\\Opera.dir");
            paths.push_back(profile + "\\Global.dat");
        }
        EraseFiles(paths);
        break;
    case 73:
        if (opera)
            paths.push_back(*opera + "\\cookies4.dat");
        Append(paths, InProfiles(appData, "\\cookies4.dat"));
        EraseFiles(paths);
        break;
    // The cache is looked for in both the roaming and the local application data profiles.
    case 74: {
        if (opera)
            paths.push_back(*opera + "\\cache4");
        Append(paths, InProfiles(appData, "\\cache4"));
        Append(paths, InProfiles(Folder(platform::Csidl::LocalAppData), "\\cache4"));
        std::vector<std::string> swept;
        for (const std::string& folder : paths) {
            // On systems whose two application data folders are one, each cache is swept once.
            if (std::find(swept.begin(), swept.end(), platform::FoldCase(folder)) != swept.end())
                continue;
            swept.push_back(platform::FoldCase(folder));
            SweepFolder(folder, "*.*", {}, {}, true);
        }
        break;
    }
    // Autocomplete data is looked for only in the profile folders, never below the registry
    // folder.
    case 75:
        for (const std::string& profile : InProfiles(appData, "")) {
            paths.push_back(profile + "\\sessions\\autosave.win");
            paths.push_back(profile + "\\wand.dat");
        }
        EraseFiles(paths);
        break;
    // Item numbers outside 72..75 do nothing.
    default:
        break;
    }
}

void TOperaCleaner::EraseFiles(const std::vector<std::string>& files)
{
    // This holds case-folded paths, so "C:\X\Global.dat" and "c:\x\global.dat" count as one file.
    std::vector<std::string> erased;
    for (const std::string& file : files) {
        // A file listed twice (Opera's folder is also a profile folder) is reported once, in
        // analysis as when erasing.
        if (std::find(erased.begin(), erased.end(), platform::FoldCase(file)) != erased.end())
            continue;
        erased.push_back(platform::FoldCase(file));
        // Files that do not exist are skipped silently.
        if (Machine::Current().Files().FileExists(file))
            SecureDeleteFile(file, true);
    }
}

} // namespace lumexa::cleaners
