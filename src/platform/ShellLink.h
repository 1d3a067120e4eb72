#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Result.h"

// Shell links (".lnk" files) in Microsoft's published binary format: what the shell's link
// object tells of a link without resolving it, and writing new links. Reading trusts nothing of
// the file: every size, offset and count is checked against the bytes that are there.
namespace lumexa::platform {

class FileSystem;

// The parts of a link the program looks at. Texts are UTF-8.
struct ShellLinkInfo
{
    std::uint32_t linkFlags = 0;
    std::string localBasePath;    // LinkInfo's LocalBasePath with CommonPathSuffix
    std::string networkPath;      // CommonNetworkRelativeLink's NetName with CommonPathSuffix
    std::string description;      // NAME_STRING
    std::string relativePath;     // RELATIVE_PATH
    std::string workingDirectory; // WORKING_DIR
    std::string arguments;        // COMMAND_LINE_ARGUMENTS
    std::string iconLocation;     // ICON_LOCATION
    bool hasTargetIdList = false; // a shell namespace item list
    bool advertised = false;      // HasDarwinID: an installer's advertised shortcut

    // IShellLink::GetPath with SLGP_UNCPRIORITY: the network form first, else the local path;
    // empty for a link that names no file-system object (a URL, a shell item, an advertised
    // shortcut).
    std::string TargetPath() const { return networkPath.empty() ? localBasePath : networkPath; }
};

// What a new link holds. The target is an absolute drive path ("C:\a\b.txt") or a UNC path
// ("\\server\share\b.txt").
struct ShellLinkFields
{
    std::string target;
    std::string arguments;
    std::string workingDirectory;
    std::string description;
};

inline constexpr std::uint32_t SLF_HAS_LINK_TARGET_ID_LIST = 0x1;
inline constexpr std::uint32_t SLF_HAS_LINK_INFO = 0x2;
inline constexpr std::uint32_t SLF_HAS_NAME = 0x4;
inline constexpr std::uint32_t SLF_HAS_RELATIVE_PATH = 0x8;
inline constexpr std::uint32_t SLF_HAS_WORKING_DIR = 0x10;
inline constexpr std::uint32_t SLF_HAS_ARGUMENTS = 0x20;
inline constexpr std::uint32_t SLF_HAS_ICON_LOCATION = 0x40;
inline constexpr std::uint32_t SLF_IS_UNICODE = 0x80;
inline constexpr std::uint32_t SLF_FORCE_NO_LINK_INFO = 0x100;
inline constexpr std::uint32_t SLF_HAS_DARWIN_ID = 0x1000;

// Links larger than this are refused unread: a real one is a few kilobytes.
inline constexpr std::size_t ShellLinkMaxSize = 1024 * 1024;

// Parses the bytes of a ".lnk" file; a failure says what is damaged.
Result<ShellLinkInfo> ParseShellLink(std::string_view bytes);
// The bytes of a link to `fields.target`; a failure for a target that is neither an absolute
// drive path nor a UNC path, or a text too long for the format's 16-bit counts.
Result<std::string> BuildShellLink(const ShellLinkFields& fields);

// The same through the machine's files (Windows paths).
Result<ShellLinkInfo> ReadShellLink(FileSystem& files, std::string_view path);
Result<void> WriteShellLink(FileSystem& files, std::string_view path, const ShellLinkFields& fields);

} // namespace lumexa::platform
