/*
 * Finds the ".lxp" files in the program's Plugins folder and builds on them: listing by category,
 * collecting the names of selected plug-ins, switching Selected, the category lists, warnings
 * about a plug-in's entries, and the rules for plug-in names. Each lookup searches the folder
 * afresh through PluginFiles. The listers reuse one TPluggin across files and take whatever
 * LoadFromFile leaves in it, even after a failed load.
 */
#include "cleaners/Plugins.h"

#include <algorithm>
#include <charconv>

#include "core/SecureDeleteHelpers.h"
#include "platform/FileSystem.h"
#include "platform/Machine.h"
#include "platform/Text.h"
#include "platform/WindowsPath.h"

namespace lumexa::cleaners {

namespace {

using platform::Fail;

constexpr std::string_view PluginExtension = ".lxp";

} // namespace

std::string PluginsFolder()
{
    return platform::Machine::Current().ProgramFolder() + "Plugins\\";
}

std::vector<TPluginFile> PluginFiles()
{
    std::vector<TPluginFile> files;
    const std::string folder = PluginsFolder();
    auto found = platform::Machine::Current().Files().FindFirstFile(folder + "*.lxp");
    if (!found)
        return files;
    do {
        const platform::FindData& data = found->Data();
        // Folders matching the pattern are skipped.
        if (data.attributes & platform::FILE_ATTRIBUTE_DIRECTORY)
            continue;
        // The base name is the file name without its last four characters, so only names
        // that really end in ".lxp" are taken.
        if (data.name.size() <= PluginExtension.size() ||
            !platform::EqualsNoCase(std::string_view(data.name).substr(data.name.size() - PluginExtension.size()),
                                    PluginExtension))
            continue;
        // "Firefox.lxp" gives the base name "Firefox" and the path of the Plugins folder plus the
        // file name; a file named just ".lxp" was passed over above, having no base name.
        files.push_back({data.name.substr(0, data.name.size() - PluginExtension.size()), folder + data.name});
    } while (found->Next());
    return files;
}

std::optional<TPluginFile> FindPluginFile(std::string_view baseName)
{
    // Base names are compared without case; the first match in search order wins.
    for (TPluginFile& file : PluginFiles())
        if (platform::EqualsNoCase(file.baseName, baseName))
            return std::move(file);
    return std::nullopt;
}

std::vector<TPluginListEntry> ListPlugins(int position)
{
    std::vector<TPluginListEntry> entries;
    TPluggin plugin;
    for (TPluginFile& file : PluginFiles()) {
        // A part-read plug-in is still listed, with `complete` false and whatever Selected and
        // Category the object holds after the load.
        const bool complete = plugin.LoadFromFile(file.path);
        if (ListedUnderCategory(plugin, position))
            entries.push_back({std::move(file), plugin.Selected, complete});
    }
    return entries;
}

std::vector<std::string> ReadSelectedPluginNames()
{
    std::vector<std::string> names;
    TPluggin plugin;
    for (const TPluginFile& file : PluginFiles()) {
        plugin.LoadFromFile(file.path); // a part-read plug-in runs too: see the header
        if (plugin.Selected)
            names.push_back(plugin.Name);
    }
    return names;
}

platform::Status SetPluginSelected(const TPluginFile& file, bool selected)
{
    TPluggin plugin;
    // A file that does not load completely is never rewritten, since saving would write only what
    // was read before the error. A line of 0 stands for the whole file, so no line is named then.
    if (!plugin.LoadFromFile(file.path)) {
        const TPlugginError& error = plugin.LoadError();
        return Fail(file.path + (error.line > 0 ? " (line " + std::to_string(error.line) + ")" : std::string()) + ": " +
                    error.reason + "; the file is left as it is");
    }
    // An unchanged selection returns success without touching the file.
    if (plugin.Selected == selected)
        return {};
    plugin.Selected = selected;
    return plugin.SaveToFile(file.path);
}

const std::vector<std::string>& PluginCategoryFilters()
{
    // Index 0 is the ALL filter; indices 1 to 10 are the numbers a plug-in's Category stores.
    static const std::vector<std::string> filters = {"ALL",
                                                     "Audio",
                                                     "Business",
                                                     "Development Tools",
                                                     "Education",
                                                     "Games",
                                                     "Graphics",
                                                     "Home/ Hobby",
                                                     "Internet",
                                                     "Miscellaneous",
                                                     "Utilities"};
    return filters;
}

std::vector<std::string> PluginCategories()
{
    // The same list without "ALL", so index 0 here is category 1.
    return {PluginCategoryFilters().begin() + 1, PluginCategoryFilters().end()};
}

bool ListedUnderCategory(const TPluggin& plugin, int position)
{
    // Position 0 is ALL and lists every plug-in, whatever its Category.
    if (position == 0)
        return true;
    // StrToInt: the whole text, blanks before it allowed; the stored Category is trimmed.
    const std::string& text = plugin.Category;
    int value = 0;
    // The whole text must be the number: "7" and "07" are listed under position 7, while "7 " and
    // "Games" are listed under no position.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size() && !text.empty() && value == position;
}

bool ActsOnHost(const TPluggin& plugin)
{
    // Trimmed and upper-cased, so "%lumexa_host_home%" and " z:\" both count; registry keys are
    // not looked at.
    auto host = [](const std::string& path) {
        const std::string upper = platform::UpperCase(platform::Trim(path));
        return upper.find("%LUMEXA_HOST_") != std::string::npos || upper.starts_with("Z:");
    };
    return std::any_of(plugin.Files.begin(),
                       plugin.Files.end(),
                       [&](const TPluggin::TFileInfo& file) { return host(file.Path) || host(file.Name); }) ||
           std::any_of(
               plugin.Inis.begin(), plugin.Inis.end(), [&](const TPluggin::TIniInfo& ini) { return host(ini.Name); }) ||
           std::any_of(plugin.Folders.begin(), plugin.Folders.end(), [&](const TPluggin::TFolderInfo& folder) {
               return host(folder.Name);
           });
}

std::vector<std::string> PluginWarnings(const TPluggin& plugin)
{
    std::vector<std::string> warnings;
    bool categorised = false;
    // A plug-in is categorised when its Category matches some position from 1 to the last filter
    // index, here 10.
    for (int position = 1; position < static_cast<int>(PluginCategoryFilters().size()); ++position)
        categorised = categorised || ListedUnderCategory(plugin, position);
    if (!categorised)
        warnings.push_back("the category \"" + plugin.Category +
                           "\" is not a category number 1..10: the page lists it under ALL only");
    for (std::size_t i = 0; i < plugin.Files.size(); ++i)
        if (plugin.Files[i].Name.find_first_of("*?") != std::string::npos)
            warnings.push_back("file " + std::to_string(i + 1) + " (" + plugin.Files[i].Name +
                               "): a wildcard in a file entry; the cleaner skips it");
    for (std::size_t i = 0; i < plugin.Folders.size(); ++i) {
        const TPluggin::TFolderInfo& folder = plugin.Folders[i];
        const std::string which = "folder " + std::to_string(i + 1) + " (" + folder.Name + "): ";
        // Action is unsigned, so only values of 3 and above are unknown.
        if (folder.Action >= FolderActionCount)
            warnings.push_back(which + "action " + std::to_string(folder.Action) +
                               " is not 0..2; it takes the previous folder entry's mask");
        const std::string expanded = core::ExpandEnvStrings(folder.Name);
        // A folder whose variables do not expand to a drive path gets no warning here; the cleaner
        // skips such entries too.
        if (platform::IsAbsoluteDrivePath(expanded) && !platform::IsFolderBelowDriveRoot(expanded))
            warnings.push_back(which + "a drive root; the cleaner skips it");
    }
    for (std::size_t i = 0; i < plugin.RegistryEntries.size(); ++i) {
        const TPluggin::TRegistryInfo& registry = plugin.RegistryEntries[i];
        const std::string which = "registry " + std::to_string(i + 1) + " (" + registry.Key + "): ";
        if (registry.Action >= RegistryActionCount)
            warnings.push_back(which + "action " + std::to_string(registry.Action) + " is not 0..4; it does nothing");
        const std::string upper = platform::UpperCase(registry.Key);
        // Compared upper-cased, so a lower-case "hkey_users" prefix passes.
        if (!upper.starts_with("HKEY_"))
            warnings.push_back(which + "no root key name; it is taken under HKEY_CLASSES_ROOT");
        const std::size_t slash = registry.Key.find('\\');
        if (slash == std::string::npos || registry.Key.find_first_not_of("\\ \t", slash) == std::string::npos)
            warnings.push_back(which + "names a whole root; the cleaner skips it");
    }
    return warnings;
}

bool IsRefusedNameCharacter(char c)
{
    // Control characters are the bytes below 0x20; bytes of 0x80 and above pass, so UTF-8 names
    // keep their letters.
    return std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos || static_cast<unsigned char>(c) < 0x20;
}

platform::Status CheckPluginName(std::string_view name)
{
    const std::string trimmed = platform::Trim(name);
    if (trimmed.empty())
        return Fail("the plug-in's name is empty");
    // The limit counts bytes of the untrimmed name, so a multi-byte UTF-8 character counts as more
    // than one.
    if (name.size() > MaxPluginNameLength)
        return Fail("the plug-in's name \"" + std::string(name) + "\" is longer than " +
                    std::to_string(MaxPluginNameLength) + " characters");
    if (!platform::IsValidNewName(name))
        return Fail("\"" + std::string(name) +
                    "\" cannot name a plug-in file: it holds one of \\ / : * ? \" < > | or a control character, "
                    "ends in a dot or a blank, or is a device name");
    return {};
}

std::string PluginNameFrom(std::string_view text)
{
    std::string name;
    for (const char c : text)
        if (!IsRefusedNameCharacter(c))
            name += c;
    // Trimmed before the cut, so the limit applies to the name without its outer blanks; blanks
    // the cut leaves at the end go in the final loop.
    name = platform::Trim(name);
    if (name.size() > MaxPluginNameLength)
        name.resize(MaxPluginNameLength);
    // Cutting may split a UTF-8 sequence: drop what is left of it.
    std::size_t lead = name.size();
    // Walks back over continuation bytes (10xxxxxx) to the lead byte of the last sequence.
    while (lead > 0 && (static_cast<unsigned char>(name[lead - 1]) & 0xC0) == 0x80)
        --lead;
    if (lead > 0) {
        const auto first = static_cast<unsigned char>(name[lead - 1]);
        // The length comes from the lead byte. If "é" (0xC3 0xA9) was cut after 0xC3, one byte is
        // left where two are needed, so 0xC3 is dropped; a complete "é" stays.
        const std::size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
        if (name.size() - (lead - 1) < length)
            name.resize(lead - 1);
    }
    // Trailing dots and blanks are removed after the cut, which can expose them; the result may be
    // empty, which CheckPluginName refuses.
    while (!name.empty() && (name.back() == '.' || name.back() == ' '))
        name.pop_back();
    return name;
}

} // namespace lumexa::cleaners
