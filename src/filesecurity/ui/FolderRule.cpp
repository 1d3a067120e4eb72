/*
 * Decides whether a path may join the lock list and builds its row; paths are Windows paths split
 * at their last backslash. A folder is tested against every listed row in a fixed order, so a name
 * clash wins over nesting. Only a folder clear of all rows is then asked, through HasLockTarget,
 * whether it holds anything for this mode.
 */
#include "filesecurity/ui/FolderRule.h"

#include "platform/Text.h"

namespace lumexa::filesecurity::ui {

namespace {

std::string LastComponent(const std::string& path)
{
    const std::size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

TFolderCheck CheckFolder(const std::string& folder, const std::vector<TLockRow>& rows, TLockMode mode)
{
    const std::string name = LastComponent(folder);
    for (const TLockRow& row : rows)
        if (platform::EqualsNoCase(row.caption, name))
            return {TFolderVerdict::SameName, RowPath(row)};
    for (const TLockRow& row : rows)
        if (platform::StartsWithNoCase(folder, RowPath(row)))
            return {TFolderVerdict::InsideRow, RowPath(row)};
    for (const TLockRow& row : rows)
        if (platform::StartsWithNoCase(RowPath(row), folder))
            return {TFolderVerdict::ContainsRow, RowPath(row)};
    if (!HasLockTarget(folder, mode))
        return {TFolderVerdict::NothingToFind, {}};
    return {TFolderVerdict::Add, {}};
}

bool AcceptsFile(const std::string& path, const std::vector<TLockRow>& rows, TLockMode mode, TLockRow& row)
{
    const std::size_t slash = path.find_last_of('\\');
    // A path with no backslash, or one ending in a backslash, has no file name to list.
    if (slash == std::string::npos || slash + 1 == path.size())
        return false;
    const std::string name = path.substr(slash + 1);
    if (!IsLockTarget(name, mode))
        return false;
    for (const TLockRow& listed : rows)
        if (platform::EqualsNoCase(listed.caption, name))
            return false;
    // The folder part keeps its trailing backslash: C:\a\b.txt gives caption b.txt and folder
    // C:\a\.
    row = {name, path.substr(0, slash + 1), "File", true};
    return true;
}

TLockRow FolderRow(const std::string& folder)
{
    const std::size_t slash = folder.find_last_of('\\');
    // Unlike a file row, the folder part drops the backslash: C:\a\b gives caption b and folder
    // C:\a.
    return {folder.substr(slash + 1), folder.substr(0, slash), "Folder", true};
}

} // namespace lumexa::filesecurity::ui
