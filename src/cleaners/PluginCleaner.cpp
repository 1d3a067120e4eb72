#include "cleaners/PluginCleaner.h"

#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "cleaners/Plugins.h"
#include "core/Items.h"
#include "core/SecureDeleteHelpers.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/Machine.h"
#include "platform/Text.h"
#include "platform/WindowsPath.h"

namespace lumexa::cleaners {

namespace {

using platform::HKEY;

// Tested in this order against the beginning of the upper-cased key; a key that begins with
// none of them is taken under HKEY_CLASSES_ROOT.
constexpr std::array<std::pair<std::string_view, HKEY>, 7> RootKeys = {{
    {"HKEY_CLASSES_ROOT", platform::HKEY_CLASSES_ROOT},
    {"HKEY_CURRENT_USER", platform::HKEY_CURRENT_USER},
    {"HKEY_LOCAL_MACHINE", platform::HKEY_LOCAL_MACHINE},
    {"HKEY_USERS", platform::HKEY_USERS},
    {"HKEY_PERFORMANCE_DATA", platform::HKEY_PERFORMANCE_DATA},
    {"HKEY_CURRENT_CONFIG", platform::HKEY_CURRENT_CONFIG},
    {"HKEY_DYN_DATA", platform::HKEY_DYN_DATA},
}};

HKEY RootOf(std::string_view key)
{
    const std::string upper = platform::UpperCase(key);
    for (const auto& [name, root] : RootKeys)
        if (upper.starts_with(name))
            return root;
    return platform::HKEY_CLASSES_ROOT;
}

// A path of the entry as the machine reads it. Only a path that then names its drive is used:
// a variable this machine does not define stays as written, and the relative path it leaves
// would otherwise be taken from the program folder.
std::optional<std::string> ExpandedPath(std::string_view path)
{
    std::string expanded = core::ExpandEnvStrings(path);
    if (!platform::IsAbsoluteDrivePath(expanded))
        return std::nullopt;
    return expanded;
}

// A path on the host drive Z:, where the %LUMEXA_HOST_*% variables lead.
bool IsHostPath(std::string_view path)
{
    return path.size() >= 2 && (path[0] == 'Z' || path[0] == 'z') && path[1] == ':';
}

} // namespace

TPluginCleaner::TPluginCleaner(std::uint8_t source, bool, std::uintptr_t)
    : TSecureCleaner(source)
{}

TPluginCleaner::~TPluginCleaner()
{
    StopAndWait();
}

void TPluginCleaner::Execute()
{
    CurrentItem = core::ItemPlugins;
    // One object serves every file, as the run reads each plug-in afresh.
    TPluggin plugin;
    for (const TPluginFile& file : Terminated() ? std::vector<TPluginFile>{} : PluginFiles()) {
        if (Terminated())
            break;
        // A plug-in that fails part-way runs with what was read, if Selected was read by then.
        plugin.LoadFromFile(file.path);
        if (plugin.Selected)
            CleanPlugin(plugin);
    }
    SetTerminatedFlag();
}

void TPluginCleaner::CleanPlugin(const TPluggin& plugin)
{
    DoPluginStarted(plugin.Name);
    for (const TPluggin::TFileInfo& file : plugin.Files)
        EraseFile(file);
    for (const TPluggin::TIniInfo& ini : plugin.Inis)
        EraseIni(ini);
    std::string mask = "*.*";
    for (const TPluggin::TFolderInfo& folder : plugin.Folders)
        EraseFolder(folder, mask);
    for (const TPluggin::TRegistryInfo& registry : plugin.RegistryEntries)
        EraseRegistry(registry);
    DoPluginFinished(plugin.Name);
}

void TPluginCleaner::EraseFile(const TPluggin::TFileInfo& file)
{
    // One named file: a wildcard would make it the first file of a search instead.
    if (file.Name.find_first_of("*?") != std::string::npos)
        return;
    const auto folder = ExpandedPath(file.Path);
    if (!folder)
        return;
    SecureDeleteFile(platform::JoinPath(*folder, core::ExpandEnvStrings(file.Name)), true);
}

void TPluginCleaner::EraseIni(const TPluggin::TIniInfo& ini)
{
    const auto path = ExpandedPath(ini.Name);
    platform::FileSystem& files = platform::Machine::Current().Files();
    if (!path || !files.FileExists(*path))
        return;
    const std::uint64_t size = FileSize(*path);
    platform::IniFile file(files, *path);
    const bool existed = file.ValueExists(ini.Section, ini.Key);
    bool success = true;
    if (!Analysing())
        success = file.DeleteKey(ini.Section, ini.Key);
    if (existed && files.FileExists(*path))
        DoReportErased(*path, success, size);
}

void TPluginCleaner::EraseFolder(const TPluggin::TFolderInfo& folder, std::string& mask)
{
    if (folder.Action == DeleteEntireDirectory || folder.Action == DeleteFilesSubDirUnder)
        mask = "*.*";
    else if (folder.Action == DeleteFilesMask)
        mask = folder.Mask;
    const auto path = ExpandedPath(folder.Name);
    // A drive root (C:\, or %SystemDrive%\ expanded) would sweep the whole drive.
    if (!path || !platform::IsFolderBelowDriveRoot(*path))
        return;
    // On the host a leading dot only hides a name: a folder entry that erases a whole tree there
    // (the trash's files and info) takes its dot-named folders too, which the sweep passes over.
    if ((folder.Action == DeleteEntireDirectory || folder.Action == DeleteFilesSubDirUnder) && IsHostPath(*path)) {
        SweepWholeTree(*path);
        return;
    }
    SweepFolder(*path, mask, {}, {}, true);
}

void TPluginCleaner::SweepWholeTree(const std::string& folder)
{
    platform::FileSystem& files = platform::Machine::Current().Files();
    const std::uint32_t attributes = files.GetFileAttributes(folder);
    if (attributes == platform::INVALID_FILE_ATTRIBUTES || !(attributes & platform::FILE_ATTRIBUTE_DIRECTORY) ||
        (attributes & platform::FILE_ATTRIBUTE_REPARSE_POINT))
        return;
    std::vector<std::string> subfolders;
    if (auto found = files.FindFirstFileEx(platform::JoinPath(folder, "*"),
                                           platform::FindSearch::LimitToDirectories,
                                           platform::FIND_EX_HOST_ATTRIBUTES_ONLY)) {
        do {
            const platform::FindData& entry = found->Data();
            // Links and mount points lead out of the tree: neither entered nor erased through.
            if (entry.name == "." || entry.name == ".." || !(entry.attributes & platform::FILE_ATTRIBUTE_DIRECTORY) ||
                (entry.attributes & platform::FILE_ATTRIBUTE_REPARSE_POINT))
                continue;
            subfolders.push_back(platform::JoinPath(folder, entry.name));
        } while (found->Next());
    }
    for (const std::string& subfolder : subfolders) {
        if (Terminated())
            return;
        SweepWholeTree(subfolder);
    }
    // The subfolders are done (and gone, unless in analysis): the files here remain, and the
    // folder goes once it is empty.
    SweepFolder(folder, "*.*", {}, {}, false);
}

void TPluginCleaner::EraseRegistry(const TPluggin::TRegistryInfo& registry)
{
    const std::size_t slash = registry.Key.find('\\');
    const std::string subkey = slash == std::string::npos ? std::string() : registry.Key.substr(slash + 1);
    // "HKEY_CURRENT_USER" or "HKEY_CURRENT_USER\\" would name the whole root.
    if (subkey.find_first_not_of("\\ \t") == std::string::npos)
        return;
    const HKEY root = RootOf(registry.Key);
    switch (registry.Action) {
    case DeleteAll:
        DeleteRegistryKey(root, subkey);
        break;
    case DeleteSubKeysAndValues:
        DeleteAllSubkeys(root, subkey);
        DeleteAllValues(root, subkey);
        break;
    case DeleteOnlySubKeys:
        DeleteAllSubkeys(root, subkey);
        break;
    case DeleteOnlyValues:
        DeleteAllValues(root, subkey);
        break;
    case DeleteSpecialValues:
        DeleteValuesMatching(root, subkey, registry.Mask);
        break;
    default:
        break;
    }
}

} // namespace lumexa::cleaners
