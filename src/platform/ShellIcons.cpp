/*
 * Chooses a shell icon kind for a path and its file attributes. The directory attribute is checked
 * first. Otherwise the lower-cased extension is looked up by binary search in a fixed table, and
 * the compile-time check keeps that table sorted. ShellIconIndex turns the chosen kind into its
 * enum value.
 */
#include "platform/ShellIcons.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "platform/Text.h"
#include "platform/Types.h"

namespace lumexa::platform {

namespace {

using Entry = std::pair<std::string_view, ShellIconKind>;

// Sorted by extension, for the binary search below.
constexpr std::array Associations = {
    Entry{"7z", ShellIconKind::Archive},     Entry{"aac", ShellIconKind::Audio},
    Entry{"arj", ShellIconKind::Archive},    Entry{"asf", ShellIconKind::Video},
    Entry{"avi", ShellIconKind::Video},      Entry{"bat", ShellIconKind::Executable},
    Entry{"bmp", ShellIconKind::Image},      Entry{"bz2", ShellIconKind::Archive},
    Entry{"cab", ShellIconKind::Archive},    Entry{"cmd", ShellIconKind::Executable},
    Entry{"com", ShellIconKind::Executable}, Entry{"csv", ShellIconKind::Text},
    Entry{"doc", ShellIconKind::Document},   Entry{"docx", ShellIconKind::Document},
    Entry{"exe", ShellIconKind::Executable}, Entry{"flac", ShellIconKind::Audio},
    Entry{"gif", ShellIconKind::Image},      Entry{"gz", ShellIconKind::Archive},
    Entry{"htm", ShellIconKind::Document},   Entry{"html", ShellIconKind::Document},
    Entry{"ico", ShellIconKind::Image},      Entry{"ini", ShellIconKind::Text},
    Entry{"jpeg", ShellIconKind::Image},     Entry{"jpg", ShellIconKind::Image},
    Entry{"lnk", ShellIconKind::Link},       Entry{"log", ShellIconKind::Text},
    Entry{"m4a", ShellIconKind::Audio},      Entry{"mid", ShellIconKind::Audio},
    Entry{"mkv", ShellIconKind::Video},      Entry{"mov", ShellIconKind::Video},
    Entry{"mp3", ShellIconKind::Audio},      Entry{"mp4", ShellIconKind::Video},
    Entry{"mpeg", ShellIconKind::Video},     Entry{"mpg", ShellIconKind::Video},
    Entry{"msi", ShellIconKind::Executable}, Entry{"odt", ShellIconKind::Document},
    Entry{"ogg", ShellIconKind::Audio},      Entry{"pdf", ShellIconKind::Document},
    Entry{"pif", ShellIconKind::Link},       Entry{"png", ShellIconKind::Image},
    Entry{"ppt", ShellIconKind::Document},   Entry{"pptx", ShellIconKind::Document},
    Entry{"rar", ShellIconKind::Archive},    Entry{"rtf", ShellIconKind::Document},
    Entry{"scr", ShellIconKind::Executable}, Entry{"tar", ShellIconKind::Archive},
    Entry{"tif", ShellIconKind::Image},      Entry{"tiff", ShellIconKind::Image},
    Entry{"txt", ShellIconKind::Text},       Entry{"url", ShellIconKind::Link},
    Entry{"wav", ShellIconKind::Audio},      Entry{"wma", ShellIconKind::Audio},
    Entry{"wmv", ShellIconKind::Video},      Entry{"xls", ShellIconKind::Document},
    Entry{"xlsx", ShellIconKind::Document},  Entry{"xml", ShellIconKind::Text},
    Entry{"zip", ShellIconKind::Archive},
};

// Requires each key to be strictly less than the next, so a duplicate extension also fails the
// check, at compile time.
constexpr bool Sorted()
{
    for (std::size_t i = 1; i < Associations.size(); ++i)
        if (!(Associations[i - 1].first < Associations[i].first))
            return false;
    return true;
}
static_assert(Sorted(), "the associations must stay sorted for the search");

} // namespace

// A folder gets Folder whatever its name. A name with no dot, or one ending in a dot ("README",
// "file."), gets Generic. "archive.tar.gz" uses only "gz", giving Archive.
ShellIconKind ShellIconKindOf(std::string_view path, std::uint32_t attributes)
{
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return ShellIconKind::Folder;
    // Both separators are accepted, so host-style and Windows-style paths split the same way.
    const std::size_t slash = path.find_last_of("\\/");
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == name.size())
        return ShellIconKind::Generic;
    // Lower-casing lets "PHOTO.JPG" match the "jpg" entry; every key in the table is lower-case.
    const std::string extension = LowerCase(name.substr(dot + 1));
    const auto* found =
        std::lower_bound(Associations.begin(), Associations.end(), extension, [](const Entry& e, const std::string& x) {
            return e.first < x;
        });
    // lower_bound gives the first key not less than the extension, so an exact-match test is
    // needed: "jp" lands on "jpeg" and gives Generic.
    return found != Associations.end() && found->first == extension ? found->second : ShellIconKind::Generic;
}

// The index is the enumerator's integer value, so the order of ShellIconKind's enumerators decides
// each index.
int ShellIconIndex(std::string_view path, std::uint32_t attributes)
{
    return static_cast<int>(ShellIconKindOf(path, attributes));
}

} // namespace lumexa::platform
