/*
 * Text handling of Windows paths, where both '\' and '/' separate components and a letter followed
 * by ':' names a drive. Most functions first pass the path through WithoutTrailingSeparators, so
 * trailing separators do not change a result, and the drive-root checks keep "C:" and "C:\" from
 * being trimmed away or split into folder and name.
 */
#include "platform/WindowsPath.h"

#include "platform/Text.h"
#include "platform/files/WindowsPaths.h"

namespace lumexa::platform {

namespace {

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

bool IsDriveLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// "X:" at the start.
bool HasDrive(std::string_view path)
{
    return path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':';
}

} // namespace

bool IsAbsoluteDrivePath(std::string_view path)
{
    return path.size() >= 3 && HasDrive(path) && IsSeparator(path[2]);
}

bool IsDriveRoot(std::string_view path)
{
    // After the drive only separators may follow: "C:", "C:\" and "C:\//" are roots, "C:a" is not.
    return HasDrive(path) && path.find_first_not_of("\\/", 2) == std::string_view::npos;
}

std::string WithoutTrailingSeparators(std::string_view path)
{
    if (IsDriveRoot(path))
        return std::string(path.substr(0, 2)) + (path.size() > 2 ? std::string(1, path[2]) : std::string());
    while (!path.empty() && IsSeparator(path.back()))
        path.remove_suffix(1);
    return std::string(path);
}

std::string WithTrailingSeparator(std::string_view path)
{
    if (path.empty())
        return {};
    std::string result = WithoutTrailingSeparators(path);
    // A trimmed drive root already ends in its separator, except "C:", which becomes "C:\".
    if (!IsSeparator(result.back()))
        result += '\\';
    return result;
}

std::string ParentFolder(std::string_view path)
{
    const std::string bare = WithoutTrailingSeparators(path);
    if (IsDriveRoot(bare))
        return WithTrailingSeparator(bare);
    // Example: "C:\a\b" has its last separator at 4, so the folder is "C:\a".
    const std::size_t slash = bare.find_last_of("\\/");
    if (slash == std::string::npos)
        return {};
    const std::string folder = bare.substr(0, slash);
    // "C:\a" -> "C:\", and "C:" alone is the root too.
    if (IsDriveRoot(folder) || (slash == 2 && HasDrive(bare)))
        return bare.substr(0, 3);
    return WithoutTrailingSeparators(folder);
}

std::string FileNameOf(std::string_view path)
{
    const std::string bare = WithoutTrailingSeparators(path);
    if (IsDriveRoot(bare))
        return {};
    const std::size_t slash = bare.find_last_of("\\/");
    return slash == std::string::npos ? bare : bare.substr(slash + 1);
}

std::string JoinPath(std::string_view folder, std::string_view name)
{
    std::string path = WithoutTrailingSeparators(folder);
    // A trimmed root such as "C:\" keeps its separator and gets none added; "C:" gets one, so "C:"
    // + "b" gives "C:\b".
    if (path.empty() || !IsSeparator(path.back()))
        path += '\\';
    path += name;
    return path;
}

bool IsFolderBelowDriveRoot(std::string_view folder)
{
    const std::string trimmed = Trim(folder);
    // A component of blanks alone is no folder Windows can name: "C:\ \" is the root.
    return IsAbsoluteDrivePath(trimmed) && trimmed.find_first_not_of("\\/ ", 3) != std::string::npos;
}

bool IsValidNewName(std::string_view name)
{
    return files::IsValidNewName(name);
}

} // namespace lumexa::platform
