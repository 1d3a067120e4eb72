#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"
#include "platform/Result.h"
#include "platform/Types.h"
#include "platform/VersionResource.h"

// The remover's backup files and archive names, all in "Backup" of the program folder.
//
// A ".bcf" file, integers little-endian: the record count (4 bytes), then per file a 292-byte
// header (path in 260 bytes, zero-terminated and zero-filled; size, 4 bytes; attributes, 4
// bytes; creation, last-access and last-write FILETIMEs, 8 bytes each) and the file's bytes.
namespace lumexa::disktools {

inline constexpr std::size_t BcfPathField = 260;
inline constexpr std::size_t BcfHeaderSize = 292;
// A path the name field can hold: at most 259 bytes of UTF-8 and its zero byte.
inline constexpr std::size_t BcfMaxPath = BcfPathField - 1;
// The size field is 32 bits: files below 4 GiB.
inline constexpr std::uint64_t BcfMaxSize = 0xFFFFFFFFull;

inline constexpr const char* BackupFolderName = "Backup";

// "<program folder>Backup" (no trailing backslash).
std::string BackupFolder();

// "LXB_<year>_<month>_<day>_<hour>_<minute>_<second>.bcf" (kind 0) or ".zip" (kind 1) of
// `local`, numbers without leading zeros.
std::string BackupName(int kind, platform::TDateTime local);
// The name for a new backup of `kind` in BackupFolder(): the machine's local time now, stepped
// forward a second at a time until no file of that name exists, so an earlier backup (perhaps
// the only copy of files already removed) is never replaced.
std::string MakeBackupName(int kind);

// One record of a ".bcf" file as read back.
struct TBackupRecord
{
    std::string path;
    std::uint32_t size = 0;
    std::uint32_t attributes = 0;
    platform::FileTime creationTime;
    platform::FileTime lastAccessTime;
    platform::FileTime lastWriteTime;
    std::uint64_t dataOffset = 0; // where the file's bytes start in the backup file
};

// The 292-byte header of a record; the path must fit (BcfMaxPath bytes).
std::array<std::uint8_t, BcfHeaderSize> BcfHeader(const TBackupRecord& record);

// Lists the records of a ".bcf" file of `fileSize` bytes. Refuses a file whose count, paths
// or sizes do not fit what it holds: a path without its zero byte or empty, a record running
// past the end, bytes left over after the last record.
platform::Result<std::vector<TBackupRecord>> ReadBackupIndex(const platform::TReadAt& read, std::uint64_t fileSize);

// Zip entry names keep the drive: "C:\dir\file" is "C/dir/file", so a restore can put the file
// back where it came from. Empty for a path that is not an absolute drive path.
std::string ZipEntryName(std::string_view path);
// The path an entry name stands for ("C/dir/file" is "C:\dir\file"); nothing for a name that
// is not a drive letter and at least one further component, or holds an empty, "." or ".."
// component, a backslash, a colon or a control character.
std::optional<std::string> PathOfZipEntry(std::string_view name);
// Files stored in the archive without compression: already-compressed kinds (".ZIP", ".CAB",
// ".RAR", ...).
bool IsStoredUncompressed(std::string_view path);

} // namespace lumexa::disktools
