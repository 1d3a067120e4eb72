/*
 * Turns a Windows filter string into pairs of description and masks, and lists a folder of the
 * machine's file system through those masks. ParseFileFilter reads the parts split at '|' two at a
 * time. MatchesAnyMask checks a name against the file system's find-mask rules. ListFolder applies
 * it to files only and puts folders first.
 */
#include "core/ui/FileFilter.h"

#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "platform/WindowsPath.h"

namespace lumexa::core::ui {

std::vector<TFileFilter> ParseFileFilter(std::string_view filter)
{
    std::vector<TFileFilter> result;
    const std::vector<std::string> parts = platform::SplitAt(filter, '|');
    // Parts are read in pairs. For example, "Text|*.txt;*.log|All|*.*" splits into four parts and
    // gives two entries, the first with two masks.
    for (std::size_t i = 0; i < parts.size(); i += 2) {
        TFileFilter entry;
        entry.description = platform::Trim(parts[i]);
        if (i + 1 < parts.size())
            for (const std::string& mask : platform::SplitAt(parts[i + 1], ';'))
                if (std::string trimmed = platform::Trim(mask); !trimmed.empty())
                    entry.masks.push_back(std::move(trimmed));
        if (entry.masks.empty())
            entry.masks.emplace_back("*.*");
        // For "Text|*.txt|", the third part gives an entry with no description and no masks. It is
        // skipped because an earlier entry exists.
        if (entry.description.empty() && i + 1 >= parts.size() && !result.empty())
            continue; // a trailing "|" adds nothing
        result.push_back(std::move(entry));
    }
    // Makes sure a dialog always has at least one "*.*" filter to offer.
    if (result.empty())
        result.push_back({"", {"*.*"}});
    return result;
}

bool MatchesAnyMask(std::string_view name, const std::vector<std::string>& masks)
{
    for (const std::string& mask : masks)
        if (platform::FileSystem::MatchesFindMask(name, mask))
            return true;
    return false;
}

std::vector<TFolderEntry>
ListFolder(platform::FileSystem& files, std::string_view folder, const std::vector<std::string>& masks, bool withFiles)
{
    std::vector<TFolderEntry> folders;
    std::vector<TFolderEntry> found;
    // Searches with "*.*" so that every sub-folder is found. The masks are applied afterwards, and
    // only to files.
    auto find = files.FindFirstFile(platform::JoinPath(folder, "*.*"));
    if (!find)
        return {};
    do {
        const platform::FindData& data = find->Data();
        if (data.name == "." || data.name == "..")
            continue;
        TFolderEntry entry{
            data.name, (data.attributes & platform::FILE_ATTRIBUTE_DIRECTORY) != 0, data.size, data.attributes};
        if (entry.folder)
            folders.push_back(std::move(entry));
        else if (withFiles && MatchesAnyMask(entry.name, masks))
            found.push_back(std::move(entry));
    } while (find->Next());
    // Folders come first, then files, each in the order the search returned them.
    folders.insert(folders.end(), found.begin(), found.end());
    return folders;
}

} // namespace lumexa::core::ui
