#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cleaners/Pluggin.h"
#include "platform/Result.h"

// The plug-in files of the machine's "Plugins" folder and the rules every front end shares: the
// listing, the selection written back, the categories and the names a plug-in file may take.
// The settings page, the wizard, lumexa-cli and the cleaning run's list all go through here.
namespace lumexa::cleaners {

// "C:\Program Files\Lumexa\Plugins\", with its trailing separator.
std::string PluginsFolder();

// One "Plugins\*.lxp" file: its base name (as the page lists it) and its path.
struct TPluginFile
{
    std::string baseName;
    std::string path;
};

// Every "Plugins\*.lxp" file, in the order the directory search finds them; folders are left out.
std::vector<TPluginFile> PluginFiles();
// The file of the plug-in listed as `baseName` (case-insensitive), if there is one.
std::optional<TPluginFile> FindPluginFile(std::string_view baseName);

// One row of the settings page's list: a plug-in file listed under the chosen category.
struct TPluginListEntry
{
    TPluginFile file;
    bool selected = false;
    bool complete = true; // false: the file did not load completely
};
// The plug-in files listed under the category filter at `position` (0 "ALL"), in file order.
std::vector<TPluginListEntry> ListPlugins(int position);

// The Names of the plug-ins whose Selected flag is set, in file order: the cleaning run's rows.
// A file that fails part-way still counts when it read Selected as "1" before the error, as
// the cleaner still runs it.
std::vector<std::string> ReadSelectedPluginNames();

// Ticks or unticks one plug-in file. The file is read and written back only when its flag
// changes, and never when it did not load completely: writing the part that was read would drop
// every entry after the error. Fails with the reason.
platform::Status SetPluginSelected(const TPluginFile& file, bool selected);

// The settings page's "Category" entries: "ALL" then the ten categories, at positions 0..10.
const std::vector<std::string>& PluginCategoryFilters();
// The wizard's category list: the ten categories without "ALL".
std::vector<std::string> PluginCategories();
// Whether a plug-in is listed under the filter at `position`: every one under "ALL" (0);
// otherwise only when its Category is the decimal number of that position.
bool ListedUnderCategory(const TPluggin& plugin, int position);

// Whether a plug-in acts on the host user's files: a file, INI or folder path of it names a
// %LUMEXA_HOST_*% variable or lies on the host drive Z:.
bool ActsOnHost(const TPluggin& plugin);

// What a plug-in's author should know about entries that load but do not do what they seem to
// (an unknown action, a key without a root name, a folder or key the cleaner skips), one line
// each, naming the entry. Paths are expanded with the current machine's environment.
std::vector<std::string> PluginWarnings(const TPluggin& plugin);

// The wizard's rule for a plug-in's name, which is also its file's base name: at most this many
// characters, not blank, and a name Windows lets a new file take (IsValidNewName), so a saved
// plug-in can never land outside "Plugins".
inline constexpr std::size_t MaxPluginNameLength = 30;
platform::Status CheckPluginName(std::string_view name);
// The characters the wizard refuses as they are typed.
bool IsRefusedNameCharacter(char c);
// `text` without the characters the wizard refuses, trimmed and cut to the name's length.
std::string PluginNameFrom(std::string_view text);

} // namespace lumexa::cleaners
