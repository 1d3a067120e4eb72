#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Pure text rules of Windows paths and names, with no access to the host.
namespace lumexa::platform::files {

// GetFullPathName over a virtual current directory ("C:\dir", absolute): '/' counts as '\',
// repeated separators collapse, "." and ".." are resolved textually, "\x" is on the current
// drive, "C:" alone is the root of C: ("C:name" is relative to the current directory when that
// is on C:), and the drive letter is upper-cased. A trailing separator is kept, as Windows keeps it.
std::string FullWindowsPath(std::string_view path, std::string_view currentDirectory);

// A full path as drive letter (upper case) and its components.
struct DrivePath
{
    char letter = 'C';
    std::vector<std::string> components;
};

// nullopt when the path does not begin with "X:" (a UNC path, for example).
std::optional<DrivePath> SplitDrivePath(std::string_view fullPath);
std::string JoinDrivePath(char letter, const std::vector<std::string>& components, std::size_t count);

// Characters no Windows name may hold: `< > : " / \ | ? *` and control characters.
bool HasInvalidNameCharacters(std::string_view name);
// CON, PRN, AUX, NUL, COM1..COM9, LPT1..LPT9, with or without extension, in any case.
bool IsReservedDeviceName(std::string_view name);
// A name Windows lets a program create: no invalid character, no trailing dot or blank,
// not a device name.
bool IsValidNewName(std::string_view name);
bool IsValidUtf8(std::string_view text);

// Host names may hold characters no Windows name can: `* ? " < > | :` and `\`. As Wine does, the
// program sees each of them as the private-use character U+F000 plus the character's code
// (host "a*b.txt" is "a\uF02Ab.txt" to the program), so such files can be listed, opened and
// erased; the layer turns the private-use characters back whenever it goes to the host. Program
// code never meets a literal `*` or `?` for them, so a mapped name is never a wildcard mask.
//
// The name a directory search shows for a host name, or nullopt when no Windows name stands for
// it: invalid UTF-8, control characters, a trailing dot or blank, a device name, or one of the
// private-use characters the mapping produces (that name could not be told from the mapped one,
// and a look-up would reach the other file).
std::optional<std::string> WindowsNameOfHost(std::string_view hostName);
// The host name a Windows name stands for: each mapped private-use character becomes its
// character again; everything else stays as written.
std::string HostNameOfWindows(std::string_view windowsName);
// The Windows form of one component of a host path given by the user: the characters Windows
// forbids become their private-use characters. nullopt when the component holds one of those
// private-use characters itself (see WindowsNameOfHost).
std::optional<std::string> MapHostComponent(std::string_view hostName);

// "/a//b/./../c" -> "/a/c"; nullopt for a relative path.
std::optional<std::string> NormaliseHostPath(std::string_view path);

} // namespace lumexa::platform::files
