/*
 * Builds and reads the remover's backup artefacts: dated backup names that never reuse an existing
 * one, the fixed 292-byte record header of a ".bcf" file and the index read back from it, and the
 * mapping between drive paths and zip entry names. Integers go through the little-endian helpers
 * in both directions, so BcfHeader writes each field at the offset ReadBackupIndex reads it from.
 * ReadBackupIndex reaches the file only through the caller's read callback and checks every count
 * and size against fileSize before using it.
 */
#include "disktools/BackupFile.h"

#include <cstdio>
#include <cstring>

#include "core/SecureDeleteHelpers.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/Machine.h"
#include "platform/Text.h"
#include "platform/WindowsPath.h"

namespace lumexa::disktools {

namespace {

// Writes the low byte first, so 0x01020304 is stored as 04 03 02 01 whatever the host's byte
// order.
void PutU32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void PutU64(std::uint8_t* p, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The reverse of PutU32: byte 0 is the least significant.
std::uint32_t U32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The lower four bytes come first, then the upper four are shifted into the high half.
std::uint64_t U64(const std::uint8_t* p)
{
    return U32(p) | (static_cast<std::uint64_t>(U32(p + 4)) << 32);
}

// TDateTime counts days, so adding this fraction (1/86400) moves a time forward by one second.
constexpr double SecondInDays = 1.0 / (24.0 * 60 * 60);

} // namespace

std::string BackupFolder()
{
    return platform::Machine::Current().ProgramFolder() + BackupFolderName;
}

std::string BackupName(int kind, platform::TDateTime local)
{
    const platform::DateTimeParts t = platform::DecodeDateTime(local);
    // The prefix, six decimal ints, five underscores and the extension take at most 80 bytes with
    // the terminator, well inside 96.
    char name[96];
    // Any kind other than 0 gets ".zip".
    std::snprintf(name,
                  sizeof name,
                  "LXB_%d_%d_%d_%d_%d_%d.%s",
                  t.year,
                  t.month,
                  t.day,
                  t.hour,
                  t.minute,
                  t.second,
                  kind == 0 ? "bcf" : "zip");
    return name;
}

std::string MakeBackupName(int kind)
{
    platform::Machine& machine = platform::Machine::Current();
    platform::TDateTime when = machine.Clock().Now();
    // A file and a folder of the candidate name both count as taken.
    const std::string folder = BackupFolder() + "\\";
    // A day of names at most: the clock would have to stand still for that long.
    for (int step = 0; step < 24 * 60 * 60; ++step, when += SecondInDays) {
        const std::string name = BackupName(kind, when);
        if (!machine.Files().FileExists(folder + name) && !machine.Files().DirectoryExists(folder + name))
            return name;
    }
    return BackupName(kind, when);
}

std::array<std::uint8_t, BcfHeaderSize> BcfHeader(const TBackupRecord& record)
{
    std::array<std::uint8_t, BcfHeaderSize> header{};
    // At most BcfMaxPath (259) bytes go into the zero-filled array, so byte 259 at least stays
    // zero and the reader finds its terminator; the numeric fields follow at 260, 264, 268, 276
    // and 284, the last ending at 292.
    std::memcpy(header.data(), record.path.data(), std::min(record.path.size(), BcfMaxPath));
    PutU32(header.data() + 260, record.size);
    PutU32(header.data() + 264, record.attributes);
    PutU64(header.data() + 268, record.creationTime.ticks);
    PutU64(header.data() + 276, record.lastAccessTime.ticks);
    PutU64(header.data() + 284, record.lastWriteTime.ticks);
    return header;
}

platform::Result<std::vector<TBackupRecord>> ReadBackupIndex(const platform::TReadAt& read, std::uint64_t fileSize)
{
    std::uint8_t countBytes[4];
    if (fileSize < 4 || !read(0, countBytes, 4))
        return platform::Fail("the backup file is too short to hold its record count");
    // With fileSize 600, (600 - 4) / 292 = 2, so a count of 3 is refused by the next check.
    const std::uint32_t count = U32(countBytes);
    // Every record needs its header: a count the file cannot hold is refused before anything
    // is reserved for it.
    if (count > (fileSize - 4) / BcfHeaderSize)
        return platform::Fail("the backup file names " + std::to_string(count) + " files but cannot hold them");
    std::vector<TBackupRecord> records;
    records.reserve(count);
    // Records follow the count back to back; `at` is the offset of the next header.
    std::uint64_t at = 4;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::array<std::uint8_t, BcfHeaderSize> header{};
        // The bound is tested first so the read callback is never asked for bytes past the end.
        if (at + BcfHeaderSize > fileSize || !read(at, header.data(), header.size()))
            return platform::Fail("record " + std::to_string(i + 1) + " of the backup file is cut short");
        // Only the 260-byte path field is searched: no zero there means the path runs into the
        // size field, and a zero at byte 0 means an empty path.
        const auto* end = static_cast<const std::uint8_t*>(std::memchr(header.data(), 0, BcfPathField));
        if (!end || end == header.data())
            return platform::Fail("record " + std::to_string(i + 1) + " of the backup file has no valid path");
        TBackupRecord record;
        record.path.assign(reinterpret_cast<const char*>(header.data()), end - header.data());
        record.size = U32(header.data() + 260);
        record.attributes = U32(header.data() + 264);
        record.creationTime.ticks = U64(header.data() + 268);
        record.lastAccessTime.ticks = U64(header.data() + 276);
        record.lastWriteTime.ticks = U64(header.data() + 284);
        record.dataOffset = at + BcfHeaderSize;
        // Written as a subtraction, which the header check keeps from going below zero, so a large
        // size cannot overflow a sum.
        if (record.size > fileSize - record.dataOffset)
            return platform::Fail("the data of " + record.path + " runs past the end of the backup file");
        at = record.dataOffset + record.size;
        records.push_back(std::move(record));
    }
    // Every byte of the file must belong to some record.
    if (at != fileSize)
        return platform::Fail("the backup file holds bytes after its last record");
    return records;
}

std::string ZipEntryName(std::string_view path)
{
    // A path without a drive letter has no entry name, and the caller gets an empty string.
    if (!platform::IsAbsoluteDrivePath(path))
        return {};
    // The drive letter is upper-cased and substr(2) drops "c:"; empty parts from doubled or
    // trailing backslashes vanish, so "c:\dir\\file\" becomes "C/dir/file".
    std::string name(1, static_cast<char>(std::toupper(static_cast<unsigned char>(path[0]))));
    for (const std::string& part : platform::SplitAt(path.substr(2), '\\')) {
        if (part.empty())
            continue;
        name += '/';
        name += part;
    }
    return name;
}

std::optional<std::string> PathOfZipEntry(std::string_view name)
{
    const std::vector<std::string> parts = platform::SplitAt(name, '/');
    // The first part must be one letter and at least one part must follow, so "C" alone or "CD/x"
    // give nothing.
    if (parts.size() < 2 || parts[0].size() != 1 || !std::isalpha(static_cast<unsigned char>(parts[0][0])))
        return std::nullopt;
    std::string path = parts[0] + ":";
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        // A trailing slash leaves an empty last part and is refused too; refusing "." and ".."
        // keeps relative steps out of the built path.
        if (part.empty() || part == "." || part == "..")
            return std::nullopt;
        for (char c : part)
            if (static_cast<unsigned char>(c) < 0x20 || c == '\\' || c == ':')
                return std::nullopt;
        path += "\\" + part;
    }
    return path;
}

bool IsStoredUncompressed(std::string_view path)
{
    // Built once on the first call; only the extension of the path is compared against it.
    static const std::vector<std::string> kinds = {".ace", ".arc", ".arj", ".bh",  ".cab", ".enc", ".gz",  ".ha",
                                                   ".jar", ".lha", ".lzh", ".pak", ".pk3", ".pk_", ".rar", ".tar",
                                                   ".tgz", ".uue", ".uu",  ".war", ".xxe", ".z",   ".zip", ".zoo"};
    return core::ExtensionInList(core::ExtractFileExt(path), kinds);
}

} // namespace lumexa::disktools
