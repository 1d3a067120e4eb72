/*
 * Holds the shredder window's list of files and folders to erase. Each add resolves the name to a
 * full drive path and refuses missing entries, links and entries already listed, checked in that
 * order. Rows keep the folder part and the name apart. Files and Folders split the rows, in list
 * order, into the two lists the shredding worker takes. FolderWarning names the message key for a
 * choice that is the system, Windows or Program Files folder.
 */
#include "diskclean/ShredderList.h"

#include <algorithm>

#include "core/SecureCleaner.h"
#include "core/SecureDeleteHelpers.h"
#include "platform/FileSystem.h"
#include "platform/Machine.h"
#include "platform/Shell.h"
#include "platform/Text.h"
#include "platform/WindowsPath.h"

namespace lumexa::diskclean {

namespace {

platform::FileSystem& MachineFiles()
{
    return platform::Machine::Current().Files();
}

std::string WithoutTrailingSlash(std::string path)
{
    // The size limit keeps a drive root whole: "C:\Temp\" becomes "C:\Temp", but "C:\" stays
    // "C:\".
    while (path.size() > 3 && (path.back() == '\\' || path.back() == '/'))
        path.pop_back();
    return path;
}

// The full Windows path of what the caller named, or empty when it names no drive's path.
std::string FullPathOf(std::string_view path)
{
    if (path.empty())
        return {};
    std::string full = MachineFiles().FullPath(MachineFiles().FromUserPath(path));
    // A result that is not an absolute drive path gives an empty string, which every add treats as
    // Missing.
    return platform::IsAbsoluteDrivePath(full) ? WithoutTrailingSlash(std::move(full)) : std::string();
}

bool IsLink(const std::string& path)
{
    const std::uint32_t attributes = MachineFiles().GetFileAttributes(path);
    return attributes != platform::INVALID_FILE_ATTRIBUTES && (attributes & platform::FILE_ATTRIBUTE_REPARSE_POINT);
}

} // namespace

bool TShredderList::Has(std::string_view fullPath) const
{
    return std::any_of(m_rows.begin(), m_rows.end(), [&](const TShredderRow& row) {
        // Case-insensitive, so "C:\Temp\A.txt" and "c:\temp\a.txt" count as the same entry.
        return platform::EqualsNoCase(row.FullPath(), fullPath);
    });
}

TAddResult TShredderList::AddFile(std::string_view path)
{
    const std::string full = FullPathOf(path);
    if (full.empty() || !MachineFiles().FileExists(full))
        return TAddResult::Missing;
    if (IsLink(full))
        return TAddResult::Link;
    if (Has(full))
        return TAddResult::Duplicate;
    TShredderRow row;
    row.name = platform::FileNameOf(full);
    // The folder part keeps its trailing backslash: "C:\Temp\a.txt" gives name "a.txt" and path
    // "C:\Temp\".
    row.path = full.substr(0, full.size() - row.name.size());
    row.size = core::TSecureCleaner::FileSize(full);
    row.sizeText = core::FormatSize(row.size);
    m_rows.push_back(std::move(row));
    return TAddResult::Added;
}

TAddResult TShredderList::AddFolder(std::string_view path)
{
    const std::string full = FullPathOf(path);
    // A drive root is refused as Missing, so a whole drive can never be listed.
    if (full.empty() || platform::IsDriveRoot(full) || !MachineFiles().DirectoryExists(full))
        return TAddResult::Missing;
    if (IsLink(full))
        return TAddResult::Link;
    if (Has(full))
        return TAddResult::Duplicate;
    TShredderRow row;
    row.folder = true;
    row.name = platform::FileNameOf(full);
    row.path = full.substr(0, full.size() - row.name.size());
    // A folder's size is not measured when it is added; "..." stands in the size column.
    row.sizeText = "...";
    m_rows.push_back(std::move(row));
    return TAddResult::Added;
}

TAddResult TShredderList::AddDropped(std::string_view path)
{
    const std::string full = FullPathOf(path);
    if (full.empty())
        return TAddResult::Missing;
    // A dropped path becomes a folder row when it is a directory and a file row otherwise.
    if (MachineFiles().DirectoryExists(full))
        return AddFolder(full);
    return AddFile(full);
}

void TShredderList::RemoveAt(std::vector<std::size_t> indices)
{
    // Erasing from the highest index down keeps the lower indices valid; duplicates are removed
    // and out-of-range ones ignored, so {1, 3, 1} erases rows 3 then 1.
    std::sort(indices.begin(), indices.end(), std::greater<>());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    for (const std::size_t index : indices)
        if (index < m_rows.size())
            m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(index));
}

std::vector<std::string> TShredderList::Files() const
{
    std::vector<std::string> paths;
    for (const TShredderRow& row : m_rows)
        if (!row.folder)
            paths.push_back(row.FullPath());
    return paths;
}

std::vector<std::string> TShredderList::Folders() const
{
    std::vector<std::string> paths;
    for (const TShredderRow& row : m_rows)
        if (row.folder)
            paths.push_back(row.FullPath());
    return paths;
}

std::string FolderWarning(std::string_view folder)
{
    const platform::Shell& shell = platform::Machine::Current().Shell();
    const std::string chosen = WithoutTrailingSlash(std::string(folder));
    const std::pair<std::string, const char*> checks[] = {
        {shell.SystemDirectory(), "strQRZ_MESSAGE500"},
        {shell.WindowsDirectory(), "strQRZ_MESSAGE501"},
        {shell.SpecialFolder(platform::Csidl::ProgramFiles).value_or(""), "strQRZ_MESSAGE502"},
    };
    // An empty shell folder, such as a Program Files folder that cannot be found, never matches.
    // The first match gives its message key, and no match gives an empty string.
    for (const auto& [shellFolder, key] : checks)
        if (!shellFolder.empty() && platform::EqualsNoCase(WithoutTrailingSlash(shellFolder), chosen))
            return key;
    return {};
}

} // namespace lumexa::diskclean
