#pragma once

#include <cstdint>
#include <string_view>

// The machine's small shell icons: a fixed system image list with one icon per kind of file,
// chosen from a path's extension the way the shell's file associations would. Windows draw the
// icon of an index; the engines only carry the index.
namespace lumexa::platform {

enum class ShellIconKind : int
{
    Folder = 0,
    Executable,
    Link,
    Document,
    Image,
    Audio,
    Video,
    Archive,
    Text,
    Generic,
};
inline constexpr int ShellIconCount = 10;

// The kind of a path: a folder by its attributes, a file by its extension (letter case
// ignored); a name without an extension, or with one no association knows, is generic.
ShellIconKind ShellIconKindOf(std::string_view path, std::uint32_t attributes = 0);
// Its index in the system image list (0 .. ShellIconCount - 1).
int ShellIconIndex(std::string_view path, std::uint32_t attributes = 0);

} // namespace lumexa::platform
