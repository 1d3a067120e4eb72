/*
 * Decides whether a folder or file may join a lock or unlock list. CheckFolder gives a verdict,
 * FolderRefusal turns a refusal into the user's message, and AcceptsFile and FolderRow build the
 * row to add. Everything works on the given rows alone, except the final tree walk in
 * HasLockTarget.
 */
#include "filesecurity/FileLocker/FolderRule.h"

#include "core/MessageTable.h"
#include "platform/Text.h"
#include "platform/WindowsPath.h"

namespace lumexa::filesecurity {

TFolderCheck CheckFolder(const std::string& folder, const std::vector<TLockRow>& rows, TLockMode mode)
{
    const std::string name = platform::FileNameOf(folder);
    // All rows get the caption test before any prefix test. So "C:\X\Reports" is refused as
    // SameName beside a row captioned "Reports" in any folder, even where a prefix rule would also
    // apply.
    for (const TLockRow& row : rows)
        if (platform::EqualsNoCase(row.caption, name))
            return {TFolderVerdict::SameName, RowPath(row)};
    for (const TLockRow& row : rows)
        if (platform::StartsWithNoCase(folder, RowPath(row)))
            return {TFolderVerdict::InsideRow, RowPath(row)};
    for (const TLockRow& row : rows)
        if (platform::StartsWithNoCase(RowPath(row), folder))
            return {TFolderVerdict::ContainsRow, RowPath(row)};
    // This runs last, so the tree is walked only when no row has refused the folder.
    if (!HasLockTarget(folder, mode))
        return {TFolderVerdict::NothingToFind, {}};
    return {TFolderVerdict::Add, {}};
}

std::string FolderRefusal(const TFolderCheck& check, const std::string& folder, TLockMode mode)
{
    const bool lock = mode == TLockMode::Lock;
    switch (check.verdict) {
    case TFolderVerdict::SameName:
        return core::Msg(lock ? "strFL_MESSAGE004" : "strFL_MESSAGE005");
    case TFolderVerdict::InsideRow:
        return core::Msg("strFL_MESSAGE006") + folder + core::Msg("strFL_MESSAGE007") + check.row +
               core::Msg("strFL_MESSAGE008");
    case TFolderVerdict::ContainsRow:
        return core::Msg("strFL_MESSAGE009") + folder + core::Msg("strFL_MESSAGE010") + check.row +
               core::Msg("strFL_MESSAGE011");
    case TFolderVerdict::NothingToFind:
        return core::Msg(lock ? "strFL_MESSAGE012" : "strFL_MESSAGE013");
    case TFolderVerdict::Add:
        break;
    }
    return {};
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
    // Only the caption is compared, so a file of the same name in another folder is refused too.
    for (const TLockRow& listed : rows)
        if (platform::EqualsNoCase(listed.caption, name))
            return false;
    row = {name, path.substr(0, slash + 1), TLockRowType::File, true};
    return true;
}

TLockRow FolderRow(const std::string& folder)
{
    const std::size_t slash = folder.find_last_of('\\');
    // "C:\Docs\Sub" gives caption "Sub" and folder column "C:\Docs", with no trailing backslash,
    // unlike a file row.
    return {folder.substr(slash + 1), folder.substr(0, slash), TLockRowType::Folder, true};
}

} // namespace lumexa::filesecurity
