#pragma once

#include <string>
#include <string_view>

// The text rules of Windows paths that program code needs on its own side of the machine: the
// folder of a path, joining a name to a folder, and telling a drive path, a drive root and
// trailing separators apart. '/' counts as a separator wherever Windows accepts it. Pure text:
// nothing here looks at a drive (FileSystem::FullPath resolves "." and ".." against one).
// Registry keys follow rules of their own and are joined by the registry.
namespace lumexa::platform {

// The folder that holds `path`: "C:\a\b" -> "C:\a", "C:\a" -> "C:\", a drive root is its own
// folder. Trailing separators of `path` are ignored ("C:\a\b\" -> "C:\a"); a name without a
// separator has no folder ("").
std::string ParentFolder(std::string_view path);

// The last component of `path`: "C:\a\b.txt" -> "b.txt", "C:\a\" -> "a", a drive root -> "".
std::string FileNameOf(std::string_view path);

// `folder` and `name` with exactly one separator between them ("C:\a" or "C:\a\" + "b" ->
// "C:\a\b", "C:\" + "b" -> "C:\b"). An empty folder gives "\name", the root of the current
// drive, as Windows reads it.
std::string JoinPath(std::string_view folder, std::string_view name);

// "X:\..." or "X:/...": a path that names its drive and starts at its root.
bool IsAbsoluteDrivePath(std::string_view path);

// "X:", "X:\" or "X:/" (trailing separators repeated or not): the root of a drive.
bool IsDriveRoot(std::string_view path);

// An absolute folder below a drive's root, surrounding blanks ignored: what a sweep may be
// given. An empty or relative folder would sweep the current folder, a root the whole drive.
bool IsFolderBelowDriveRoot(std::string_view folder);

// A name Windows lets a new file or folder take: not empty, "." or "..", none of
// \ / : * ? " < > | nor a control character, no trailing dot or blank, and no device name
// (CON, PRN, AUX, NUL, COM1..COM9, LPT1..LPT9, with or without an extension). A name that
// passes is one component: it cannot reach outside the folder it is joined to.
bool IsValidNewName(std::string_view name);

// `path` without its trailing separators; a drive root keeps one ("C:\\" -> "C:\").
std::string WithoutTrailingSeparators(std::string_view path);

// `path` with exactly one trailing separator; an empty path stays empty.
std::string WithTrailingSeparator(std::string_view path);

} // namespace lumexa::platform
