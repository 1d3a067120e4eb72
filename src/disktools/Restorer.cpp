/*
 * Reads back the backups the remover makes, ".bcf" files and zip archives, to list them, list
 * their entries, or restore chosen entries to their stored paths. TRestorer runs one of three
 * modes on its thread and reports each found or restored entry, and each error, to the host
 * through Synchronize. TZipBackup and TBcfBackup open a backup and check every stored path before
 * anything is listed or written. WriteBack writes each entry to a temporary file beside its target
 * and renames it over the target only when it is whole.
 */
#include "disktools/Restorer.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <utility>

#include <zip.h>

#include "core/MessageTable.h"
#include "core/SecureDeleteHelpers.h"
#include "filesecurity/FileLocker/LockIo.h"
#include "filesecurity/FileLocker/ZipReader.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Machine.h"
#include "platform/Text.h"
#include "platform/WindowsPath.h"

namespace lumexa::disktools {

namespace {

using platform::FileHandle;

// Pieces of at most a million bytes, as the backups are written.
constexpr std::size_t RestorePiece = 1000000;
// Seconds from 1601-01-01 (FILETIME) to 1970-01-01 (time_t).
constexpr std::uint64_t UnixEpochSeconds = 11644473600ull;

// Every file operation here goes through the current machine's file system object, as in the
// remover.
platform::FileSystem& Fs()
{
    return platform::Machine::Current().Files();
}

// The comparison is case-insensitive, so "OLD.BCF" matches; `extension` must be given in lower
// case, with its dot.
bool HasExtension(const std::string& path, const char* extension)
{
    return platform::LowerCase(core::ExtractFileExt(path)) == extension;
}

// A path whose attributes cannot be read counts as having none, so a missing target passes the
// link and folder tests.
bool HasAttribute(const std::string& path, std::uint32_t mask)
{
    const std::uint32_t attributes = Fs().GetFileAttributes(path);
    return attributes != platform::INVALID_FILE_ATTRIBUTES && (attributes & mask);
}

// An archive open for reading, with every entry's name checked and mapped back to its path.
struct TZipBackup
{
    // Owns the open archive; `zip` is borrowed from it and is valid only while `reader` lives.
    std::unique_ptr<filesecurity::TZipReader> reader;
    zip_t* zip = nullptr;
    std::vector<TRestoreEntry> entries; // one per entry, in the archive's order

    // Every name is read and mapped to a path as one batch before any entry is kept. One
    // unreadable or unmappable name fails the whole archive, and `entries` then stays empty.
    platform::Status Open(const std::string& archive)
    {
        auto file = Fs().CreateFile(
            archive, platform::GENERIC_READ, platform::FILE_SHARE_READ, platform::Disposition::OpenExisting);
        if (!file)
            return platform::Fail(core::Msg("strQRZ_MESSAGE542") + archive);
        auto opened = filesecurity::TZipReader::Open(std::move(file));
        if (!opened)
            return platform::Fail(core::Msg("strLX_MESSAGE1200") + archive);
        reader = std::move(*opened);
        zip = reader->Zip();
        std::vector<std::string> names;
        const zip_int64_t count = zip_get_num_entries(zip, 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            const char* name = zip_get_name(zip, static_cast<zip_uint64_t>(i), 0);
            if (!name)
                return platform::Fail(core::Msg("strLX_MESSAGE1200") + archive);
            names.emplace_back(name);
        }
        platform::Result<std::vector<std::string>> paths = PathsOfZipEntries(names);
        if (!paths)
            return platform::Fail(core::Msg("strLX_MESSAGE1201") + archive + " (" + paths.ErrorMessage() + ")");
        for (zip_int64_t i = 0; i < count; ++i) {
            zip_stat_t st;
            zip_stat_init(&st);
            TRestoreEntry entry;
            entry.path = (*paths)[static_cast<std::size_t>(i)];
            // An entry whose stat fails is still kept, with default size and times, so list
            // positions stay equal to archive indexes.
            if (zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &st) == 0) {
                entry.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
                // A zip entry holds one modification time, used for all three file times, and a
                // zero or negative one is left unset. It converts Unix seconds to FILETIME's
                // 100-nanosecond ticks: mtime 1 gives (1 + 11,644,473,600) × 10,000,000.
                if ((st.valid & ZIP_STAT_MTIME) && st.mtime > 0) {
                    entry.lastWriteTime.ticks = (static_cast<std::uint64_t>(st.mtime) + UnixEpochSeconds) * 10000000ull;
                    entry.creationTime = entry.lastAccessTime = entry.lastWriteTime;
                }
            }
            entries.push_back(std::move(entry));
        }
        return {};
    }
};

struct TBcfBackup
{
    std::unique_ptr<FileHandle> handle;
    std::vector<TBackupRecord> records;

    // The handle stays open after Open so that Restore can seek to each record's data. The index
    // is read through a callback that seeks and reads the full count, failing on a short read, and
    // `*size` bounds it.
    platform::Status Open(const std::string& path)
    {
        handle = Fs().CreateFile(
            path, platform::GENERIC_READ, platform::FILE_SHARE_READ, platform::Disposition::OpenExisting);
        if (!handle)
            return platform::Fail(core::Msg("strQRZ_MESSAGE542") + path);
        const std::optional<std::uint64_t> size = handle->Size();
        if (!size)
            return platform::Fail(core::Msg("strQRZ_MESSAGE546") + path + core::Msg("strQRZ_MESSAGE547"));
        platform::Result<std::vector<TBackupRecord>> read = ValidateBackupRecords(
            [this](std::uint64_t offset, void* buffer, std::size_t count) {
                std::size_t got = 0;
                return handle->Seek(static_cast<std::int64_t>(offset), platform::SeekOrigin::Begin) &&
                       filesecurity::ReadFull(*handle, static_cast<std::uint8_t*>(buffer), count, got) && got == count;
            },
            *size);
        if (!read)
            return platform::Fail(core::Msg("strLX_MESSAGE1200") + path + " (" + read.ErrorMessage() + ")");
        // Records are assigned only on success, so a backup that fails to open has none.
        records = std::move(*read);
        return {};
    }
};

// Copies the record's path, size, attributes and times; `damaged` and `count` keep a fresh entry's
// values.
TRestoreEntry EntryOf(const TBackupRecord& record)
{
    TRestoreEntry entry;
    entry.path = record.path;
    entry.size = record.size;
    entry.attributes = record.attributes;
    entry.creationTime = record.creationTime;
    entry.lastAccessTime = record.lastAccessTime;
    entry.lastWriteTime = record.lastWriteTime;
    return entry;
}

} // namespace

// After the index is read, every record must hold an absolute drive path with no NUL or other byte
// below 0x20; the first bad record fails the whole backup. Records are numbered from 1, so a bad
// third record reports "record 3".
platform::Result<std::vector<TBackupRecord>> ValidateBackupRecords(const platform::TReadAt& read,
                                                                   std::uint64_t fileSize)
{
    platform::Result<std::vector<TBackupRecord>> records = ReadBackupIndex(read, fileSize);
    if (!records)
        return platform::Fail(records.ErrorMessage());
    std::size_t number = 0;
    for (const TBackupRecord& record : *records) {
        ++number;
        // Only a full drive path goes back where it came from; anything else would land
        // wherever the current folder happens to be.
        if (!platform::IsAbsoluteDrivePath(record.path) || record.path.find('\0') != std::string::npos)
            return platform::Fail("record " + std::to_string(number) + " of the backup file has no full path");
        for (char c : record.path)
            if (static_cast<unsigned char>(c) < 0x20)
                return platform::Fail("record " + std::to_string(number) + " of the backup file has no full path");
    }
    return records;
}

// All or nothing: the paths keep the names' order, and the first name that does not map to a drive
// path fails the whole list.
platform::Result<std::vector<std::string>> PathsOfZipEntries(const std::vector<std::string>& names)
{
    std::vector<std::string> paths;
    paths.reserve(names.size());
    for (const std::string& name : names) {
        std::optional<std::string> path = PathOfZipEntry(name);
        if (!path)
            return platform::Fail("the entry \"" + name + "\" is not a drive and a path below it");
        paths.push_back(std::move(*path));
    }
    return paths;
}

// The selection is lowered once here, so Selected needs only one LowerCase, of the entry's path.
TRestorer::TRestorer(IRestorerHost& host, TRestoreMode mode, std::string backup, std::vector<std::string> selection)
    : TThread(true)
    , m_host(host)
    , m_mode(mode)
    , m_backup(std::move(backup))
    , m_selection(std::move(selection))
{
    for (std::string& path : m_selection)
        path = platform::LowerCase(path);
}

void TRestorer::Execute()
{
    switch (m_mode) {
    case TRestoreMode::ListBackups:
        ListBackups();
        break;
    case TRestoreMode::ListEntries:
        ListEntries();
        break;
    case TRestoreMode::Restore:
        Restore();
        break;
    }
}

// One helper serves BackupFound, EntryFound and EntryRestored by taking the host method as a
// member pointer.
void TRestorer::Report(void (IRestorerHost::*call)(const TRestoreEntry&), const TRestoreEntry& entry)
{
    Synchronize([&] { (m_host.*call)(entry); });
}

void TRestorer::Error(const std::string& message)
{
    Synchronize([&] { m_host.RestoreError(message); });
}

// An empty selection selects every entry.
bool TRestorer::Selected(const std::string& path) const
{
    return m_selection.empty() ||
           std::find(m_selection.begin(), m_selection.end(), platform::LowerCase(path)) != m_selection.end();
}

// Reports every LXB_ file in the backup folder with its size and times, opening each one to count
// its entries. One that fails to open is still reported, with `damaged` set and a count of 0,
// since both Open methods fill their lists only on success.
void TRestorer::ListBackups()
{
    const std::string folder = BackupFolder();
    std::unique_ptr<platform::FindHandle> find = Fs().FindFirstFile(platform::JoinPath(folder, "LXB_*"));
    // `more` starts false when nothing matches, so a missing folder reports nothing.
    for (bool more = find != nullptr; more && !Terminated(); more = find->Next()) {
        const platform::FindData& data = find->Data();
        // The prefix with its letter case, as the remover writes it; links are not followed.
        if (!data.name.starts_with("LXB_") ||
            (data.attributes & (platform::FILE_ATTRIBUTE_DIRECTORY | platform::FILE_ATTRIBUTE_REPARSE_POINT)))
            continue;
        TRestoreEntry backup;
        backup.path = platform::JoinPath(folder, data.name);
        backup.size = data.size;
        backup.attributes = data.attributes;
        backup.creationTime = data.creationTime;
        backup.lastAccessTime = data.lastAccessTime;
        backup.lastWriteTime = data.lastWriteTime;
        if (HasExtension(backup.path, ".bcf")) {
            TBcfBackup bcf;
            backup.damaged = !bcf.Open(backup.path);
            backup.count = static_cast<std::uint32_t>(bcf.records.size());
        } else if (HasExtension(backup.path, ".zip")) {
            TZipBackup zip;
            backup.damaged = !zip.Open(backup.path);
            backup.count = static_cast<std::uint32_t>(zip.entries.size());
        } else {
            continue; // neither kind: nothing in it could be restored
        }
        Report(&IRestorerHost::BackupFound, backup);
    }
}

// Anything not ending in ".zip" is read as a ".bcf", so a file of any other kind fails in
// TBcfBackup::Open and is reported through Error.
bool TRestorer::ListEntries()
{
    if (HasExtension(m_backup, ".zip")) {
        TZipBackup zip;
        if (platform::Status opened = zip.Open(m_backup); !opened) {
            Error(opened.ErrorMessage());
            return false;
        }
        for (const TRestoreEntry& entry : zip.entries)
            Report(&IRestorerHost::EntryFound, entry);
        return true;
    }
    TBcfBackup bcf;
    if (platform::Status opened = bcf.Open(m_backup); !opened) {
        Error(opened.ErrorMessage());
        return false;
    }
    for (const TBackupRecord& record : bcf.records) {
        if (Terminated())
            return false;
        Report(&IRestorerHost::EntryFound, EntryOf(record));
    }
    return true;
}

// Writes one entry through `fill` into a temporary file and replaces the target only if fill
// succeeds, the written size equals entry.size, and the flush and time setting succeed. On any
// failure the temporary file is deleted, the host gets one error, and the target keeps its content
// and attributes.
template <typename Fill> bool TRestorer::WriteBack(const TRestoreEntry& entry, Fill fill)
{
    platform::FileSystem& fs = Fs();
    const std::string& target = entry.path;
    const std::string createFailed = core::Msg("strQRZ_MESSAGE548") + target;
    // Nothing is written through a link, nor over a folder; missing folders are not made.
    const std::string folder = platform::ParentFolder(target);
    if (HasAttribute(target, platform::FILE_ATTRIBUTE_REPARSE_POINT | platform::FILE_ATTRIBUTE_DIRECTORY) ||
        HasAttribute(folder, platform::FILE_ATTRIBUTE_REPARSE_POINT) || !fs.DirectoryExists(folder)) {
        Error(createFailed);
        return false;
    }
    std::string temporary;
    // Created in the target's own folder, so the final move is a rename within that folder.
    std::unique_ptr<FileHandle> out = filesecurity::CreateTemporary(fs, folder, temporary);
    if (!out) {
        Error(createFailed);
        return false;
    }
    bool ok = fill(*out);
    const std::optional<std::uint64_t> written = ok ? out->Size() : std::nullopt;
    ok = ok && written && *written == entry.size && out->Flush() &&
         out->SetTimes(&entry.creationTime, &entry.lastAccessTime, &entry.lastWriteTime);
    // The handle is closed before the rename, and before the temporary file may be deleted.
    out.reset();
    // The old file is replaced in one rename, and only by a whole copy; a read-only one is
    // cleared first as RemoveFile does, and marked again if the rename fails.
    const std::uint32_t old = fs.GetFileAttributes(target);
    const bool readOnly = old != platform::INVALID_FILE_ATTRIBUTES && (old & platform::FILE_ATTRIBUTE_READONLY);
    if (ok && readOnly)
        ok = fs.SetFileAttributes(target, old & ~platform::FILE_ATTRIBUTE_READONLY);
    // A failed rename after the read-only bit was cleared puts the old attributes back on the
    // target.
    if (ok && !fs.MoveFileEx(temporary, target, platform::MOVEFILE_REPLACE_EXISTING)) {
        ok = false;
        if (readOnly)
            fs.SetFileAttributes(target, old);
    }
    if (!ok) {
        fs.DeleteFile(temporary);
        Error(createFailed);
        return false;
    }
    // Only the attributes a file can be given: a stored folder or link bit means nothing here.
    const std::uint32_t settable =
        entry.attributes &
        (platform::FILE_ATTRIBUTE_READONLY | platform::FILE_ATTRIBUTE_HIDDEN | platform::FILE_ATTRIBUTE_SYSTEM |
         platform::FILE_ATTRIBUTE_ARCHIVE | platform::FILE_ATTRIBUTE_NORMAL | platform::FILE_ATTRIBUTE_TEMPORARY);
    // When nothing settable remains, the call is skipped and the file keeps the attributes it has
    // after the rename.
    if (settable != 0)
        fs.SetFileAttributes(target, settable);
    Report(&IRestorerHost::EntryRestored, entry);
    return true;
}

// Each selected entry is tried even after an earlier one failed, since WriteBack runs before `&&
// ok`; the result is false if any entry failed.
bool TRestorer::Restore()
{
    bool ok = true;
    if (HasExtension(m_backup, ".zip")) {
        TZipBackup zip;
        if (platform::Status opened = zip.Open(m_backup); !opened) {
            Error(opened.ErrorMessage());
            return false;
        }
        // One 64 KiB buffer is shared by every entry's copy.
        std::vector<std::uint8_t> buffer(64 * 1024);
        for (std::size_t i = 0; i < zip.entries.size(); ++i) {
            const TRestoreEntry& entry = zip.entries[i];
            if (!Selected(entry.path))
                continue;
            ok = WriteBack(entry,
                           [&](FileHandle& out) {
                               // Opened by index `i`, which matches the archive because TZipBackup
                               // keeps one entry per archive index, in order.
                               zip_file_t* data = zip_fopen_index(zip.zip, i, 0);
                               if (!data)
                                   return false;
                               bool whole = true;
                               for (;;) {
                                   // zip_fread gives 0 at the end and a negative value on error,
                                   // and only a clean end counts as whole. WriteBack's size check
                                   // then catches an entry that came out short.
                                   const zip_int64_t got = zip_fread(data, buffer.data(), buffer.size());
                                   if (got <= 0) {
                                       whole = got == 0;
                                       break;
                                   }
                                   if (!filesecurity::WriteAll(out, buffer.data(), static_cast<std::size_t>(got))) {
                                       whole = false;
                                       break;
                                   }
                               }
                               // Closed on every way out of the loop, before the result goes to
                               // WriteBack.
                               zip_fclose(data);
                               return whole;
                           }) &&
                 ok;
        }
        return ok;
    }
    TBcfBackup bcf;
    if (platform::Status opened = bcf.Open(m_backup); !opened) {
        Error(opened.ErrorMessage());
        return false;
    }
    std::vector<std::uint8_t> buffer(RestorePiece);
    for (const TBackupRecord& record : bcf.records) {
        if (Terminated())
            return false;
        if (!Selected(record.path))
            continue;
        ok = WriteBack(
                 EntryOf(record),
                 [&](FileHandle& out) {
                     // All records share one handle, so each copy seeks to its record's data
                     // first, then reads exactly record.size bytes in pieces of at most
                     // RestorePiece.
                     if (!bcf.handle->Seek(static_cast<std::int64_t>(record.dataOffset), platform::SeekOrigin::Begin))
                         return false;
                     for (std::uint64_t done = 0; done < record.size;) {
                         const auto piece =
                             static_cast<std::size_t>(std::min<std::uint64_t>(RestorePiece, record.size - done));
                         std::size_t got = 0;
                         if (!filesecurity::ReadFull(*bcf.handle, buffer.data(), piece, got) || got != piece ||
                             !filesecurity::WriteAll(out, buffer.data(), got))
                             return false;
                         done += got;
                     }
                     return true;
                 }) &&
             ok;
    }
    return ok;
}

} // namespace lumexa::disktools
