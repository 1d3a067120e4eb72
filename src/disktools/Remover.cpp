/*
 * Runs one removal method over the files a host selected, on the thread's own worker. TRemover
 * first asks the host about each file it cannot open for writing. When the method's tag calls for
 * it, it then copies every remaining file into a new ".bcf" backup or zip archive. Only if that
 * copy succeeds does it remove each file by recycling it, deleting it, or overwriting and then
 * deleting it. Every host call goes through Synchronize, and RemovalEnded is always the last one.
 * The overwrite methods share the pattern buffers and the random generator held in the remover, so
 * files are handled one at a time.
 */
#include "disktools/Remover.h"

#include <algorithm>
#include <memory>
#include <span>

#include "core/Gost.h"
#include "core/Helpers.h"
#include "core/MessageTable.h"
#include "core/SecureCleaner.h"
#include "core/SecureDeleteHelpers.h"
#include "disktools/BackupFile.h"
#include "filesecurity/FileLocker/LockerBackup.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Machine.h"
#include "platform/RecycleBin.h"
#include "platform/Types.h"
#include "platform/WindowsPath.h"

namespace lumexa::disktools {

namespace {

using platform::FileHandle;
using platform::FileSystem;

// Size of each pattern buffer, and so the most bytes one OverwriteRegion call may write; files are
// overwritten in blocks of this size.
constexpr std::size_t PatternBlock = 65536;
// Backed-up files are read and written in pieces of at most this many bytes, so one buffer serves
// a file of any size the format allows.
constexpr std::size_t BackupPiece = 1000000;
// One rename per letter, 'A' through 'Z', in ScrambleAndRemove.
constexpr int ScrambleRounds = 26;

// Every file operation in this file goes through the current machine's file system object.
FileSystem& Fs()
{
    return platform::Machine::Current().Files();
}

// Logs the message text of `key` followed by the path; `box` is passed straight to core::LogError.
void Log(const char* key, const std::string& path, bool box = false)
{
    core::LogError(core::Msg(key) + path, box);
}

// A short write counts as failure: true only when the call succeeds and all `count` bytes were
// written.
bool WriteAll(FileHandle& file, const void* data, std::size_t count)
{
    std::size_t done = 0;
    return file.Write(data, count, done) && done == count;
}

// The name scrambled once more: every character but dots and the last becomes `letter`.
std::string ScrambledName(const std::string& name, char letter)
{
    // Code points, not bytes: the last character of a UTF-8 name may be several bytes long.
    std::vector<std::pair<std::size_t, std::size_t>> characters;
    // Splits the name into UTF-8 characters by their lead byte: 0xF0 and up starts four bytes,
    // 0xE0 three, 0xC0 two, anything else one.
    for (std::size_t at = 0; at < name.size();) {
        std::size_t length = 1;
        const auto lead = static_cast<unsigned char>(name[at]);
        if (lead >= 0xF0)
            length = 4;
        else if (lead >= 0xE0)
            length = 3;
        else if (lead >= 0xC0)
            length = 2;
        // A sequence cut short by the end of the string is clipped to the bytes that remain, so
        // the walk never passes the end.
        length = std::min(length, name.size() - at);
        characters.emplace_back(at, length);
        at += length;
    }
    std::string out;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const auto [at, length] = characters[i];
        const std::string_view c(name.data() + at, length);
        // For "report.txt" and 'A' this gives "AAAAAA.AAt": every character becomes A except the
        // dot and the final t.
        if (c == "." || i + 1 == characters.size())
            out += c;
        else
            out += letter;
    }
    return out;
}

} // namespace

// Tags 0..5 pair each copy kind with recycling or plain deletion, 6..14 with the three overwrite
// methods, and 15..17 with GOST. An out-of-range tag is clamped, so -3 reads as tag 0 and 40 as
// tag 17.
TRemoverMethod MethodOfTag(int tag)
{
    static const TRemoverMethod methods[RemoverTagCount] = {
        {TCopyKind::None, TRemoval::RecycleBin},
        {TCopyKind::None, TRemoval::Plain},
        {TCopyKind::Backup, TRemoval::RecycleBin},
        {TCopyKind::Backup, TRemoval::Plain},
        {TCopyKind::Zip, TRemoval::RecycleBin},
        {TCopyKind::Zip, TRemoval::Plain},
        {TCopyKind::None, TRemoval::Overwrite3},
        {TCopyKind::None, TRemoval::Gutmann},
        {TCopyKind::None, TRemoval::Overwrite7},
        {TCopyKind::Backup, TRemoval::Overwrite3},
        {TCopyKind::Backup, TRemoval::Gutmann},
        {TCopyKind::Backup, TRemoval::Overwrite7},
        {TCopyKind::Zip, TRemoval::Overwrite3},
        {TCopyKind::Zip, TRemoval::Gutmann},
        {TCopyKind::Zip, TRemoval::Overwrite7},
        {TCopyKind::None, TRemoval::Gost},
        {TCopyKind::Backup, TRemoval::Gost},
        {TCopyKind::Zip, TRemoval::Gost},
    };
    return methods[std::clamp(tag, 0, RemoverTagCount - 1)];
}

// Any copy step leads as its own submenu, and each secure method adds the overwrite submenu before
// its own name. Tag 13, for example, is Zip then Gutmann, and yields messages 613, 615 and 546
// joined by " > ".
std::string MethodCaption(int tag)
{
    const TRemoverMethod method = MethodOfTag(tag);
    std::string caption;
    if (method.copy == TCopyKind::Backup)
        caption = core::Msg("strQRZ_CAPTION612") + " > ";
    if (method.copy == TCopyKind::Zip)
        caption = core::Msg("strQRZ_CAPTION613") + " > ";
    switch (method.removal) {
    case TRemoval::RecycleBin:
        // The top-level item and the submenu items are spelled differently.
        return caption + core::Msg(method.copy == TCopyKind::None ? "strQRZ_CAPTION610" : "strQRZ_CAPTION614");
    case TRemoval::Plain:
        return caption + core::Msg("strQRZ_CAPTION611");
    case TRemoval::Overwrite3:
        return caption + core::Msg("strQRZ_CAPTION615") + " > " + core::Msg("strQRZ_CAPTION545");
    case TRemoval::Gutmann:
        return caption + core::Msg("strQRZ_CAPTION615") + " > " + core::Msg("strQRZ_CAPTION546");
    case TRemoval::Overwrite7:
        return caption + core::Msg("strQRZ_CAPTION615") + " > " + core::Msg("strQRZ_CAPTION547");
    case TRemoval::Gost:
        return caption + core::Msg("strQRZ_CAPTION615") + " > " + core::Msg("strQRZ_CAPTION616");
    }
    // Reached only for a removal value outside the enumeration; the copy prefix alone is returned
    // then.
    return caption;
}

// The path appears twice, once leading the warning and once inside its second part, with a CR LF
// between the first two messages.
std::string InUseText(const std::string& path)
{
    return path + core::Msg("strQRZ_MESSAGE536") + "\r\n" + core::Msg("strQRZ_MESSAGE537") + path +
           core::Msg("strQRZ_MESSAGE538") + core::Msg("strQRZ_MESSAGE539");
}

// The tag is clamped as in MethodOfTag. The comma list is split here, on the constructing thread,
// so the worker never asks the host for its selection. The generator gets a single seed from
// std::random_device.
TRemover::TRemover(IRemoverHost& host, int tag)
    : TThread(true)
    , m_host(host)
    , m_tag(std::clamp(tag, 0, RemoverTagCount - 1))
    , m_files(core::SplitList(host.GetSelectedFiles(), ','))
    , m_generator(std::random_device{}())
{}

TRemover::~TRemover()
{
    StopAndWait();
}

void TRemover::Execute()
{
    // Its destructor reports RemovalEnded on every way out of Execute. That includes the early
    // return when the backup folder cannot be made, and comes after RemovalFinished on the normal
    // path.
    struct TEnded
    {
        TRemover& self;
        ~TEnded()
        {
            Synchronize([this] { self.m_host.RemovalEnded(); });
        }
    } ended{*this};

    // The in-use check comes first, so files the host drops are neither copied nor removed.
    InUseTest();
    const TRemoverMethod method = MethodOfTag(m_tag);
    bool copied = true;
    // No copy is attempted for an empty list, so an empty selection never creates the backup
    // folder.
    if (method.copy != TCopyKind::None && !m_files.empty()) {
        const std::string folder = BackupFolder();
        if (!Fs().ForceDirectories(folder)) {
            const std::string message = core::Msg("strQRZ_MESSAGE545") + folder;
            core::LogError(message, false);
            Synchronize([&] { m_host.RemovalError(message); });
            return; // the host only learns that the run ended
        }
        std::string result;
        if (method.copy == TCopyKind::Backup) {
            copied = BackupFiles(m_files, folder, result);
        } else {
            // The zip step runs on the host's thread, as designed.
            Synchronize([&] { copied = ZipFiles(m_files, folder, result); });
        }
        // A failed copy skips the removal entirely, but RemovalFinished is still sent below, with
        // a total of zero.
        if (!copied) {
            core::LogError(result, false);
            Synchronize([&] { m_host.RemovalError(result); });
        }
    }
    if (copied)
        Remove(method.removal);
    // m_total holds only the bytes of files actually removed; failed or skipped files add nothing.
    Synchronize([this] { m_host.RemovalFinished(m_total, m_tag); });
}

// Builds a new list instead of erasing in place, so kept files keep their order. If the thread is
// terminated mid-walk, the files not yet tested are appended unchanged.
void TRemover::InUseTest()
{
    std::vector<std::string> kept;
    std::size_t i = 0;
    for (; i < m_files.size() && !Terminated(); ++i) {
        const std::string& path = m_files[i];
        const std::uint32_t attributes = Fs().GetFileAttributes(path);
        if (attributes == platform::INVALID_FILE_ATTRIBUTES) {
            // Nothing to close for a file that is not there: the method reports it.
            kept.push_back(path);
            continue;
        }
        // A read-only file would fail the write-open probe below, so the bit is cleared first; it
        // is not set back here.
        if (attributes & platform::FILE_ATTRIBUTE_READONLY)
            Fs().SetFileAttributes(path, attributes & ~platform::FILE_ATTRIBUTE_READONLY);
        // The handle is only a probe and closes at the end of this statement; failing to open for
        // writing is what counts as in use.
        const bool free = Fs().CreateFile(path,
                                          platform::GENERIC_WRITE,
                                          platform::FILE_SHARE_WRITE,
                                          platform::Disposition::OpenExisting) != nullptr;
        bool keep = true;
        // Only files that failed the probe reach the host; true keeps the file, false drops it.
        if (!free)
            Synchronize([&] { keep = m_host.FileInUse(path); });
        if (keep)
            kept.push_back(path);
    }
    // `i` stops at the first untested file, so this appends everything past the point where
    // termination was seen.
    kept.insert(kept.end(), m_files.begin() + static_cast<std::ptrdiff_t>(i), m_files.end());
    m_files = std::move(kept);
}

// Lays the backup out as a four-byte little-endian file count at offset 0, then, for each file,
// its BcfHeader followed by its bytes. The count is written first as the number of files and
// rewritten at the end as the number actually written. Any failure after creation deletes the
// partial backup.
bool TRemover::BackupFiles(const std::vector<std::string>& files, const std::string& folder, std::string& result)
{
    // What the format cannot hold is refused before a byte is written.
    for (const std::string& path : files) {
        if (path.size() > BcfMaxPath) {
            result = "Cannot back up " + path + ": its path is longer than " + std::to_string(BcfMaxPath) +
                     " bytes, which a backup file cannot hold; nothing was removed";
            return false;
        }
        // A file whose size cannot be read passes this check. It fails later, when it cannot be
        // opened, and that fails the whole backup; ZipFiles instead skips missing files.
        const std::optional<std::uint64_t> size = Fs().GetFileSize(path);
        if (size && *size > BcfMaxSize) {
            result = "Cannot back up " + path +
                     ": it is 4 GiB or larger, which a backup file cannot hold; nothing was removed";
            return false;
        }
    }
    const std::string backup = platform::JoinPath(folder, MakeBackupName(0));
    // A new name only: an existing backup may be the only copy of files already removed.
    std::unique_ptr<FileHandle> out = Fs().CreateFile(backup,
                                                      platform::GENERIC_READ | platform::GENERIC_WRITE,
                                                      platform::FILE_SHARE_NONE,
                                                      platform::Disposition::CreateNew);
    if (!out) {
        result = "Cannot create the backup " + backup + " (" + platform::SystemMessage(platform::GetLastError()) + ")";
        return false;
    }
    // Closes the handle before deleting, so no partial ".bcf" is left behind, and appends the
    // "nothing was removed" note to every reason.
    auto fail = [&](std::string reason) {
        out.reset();
        Fs().DeleteFile(backup);
        result = std::move(reason) + "; nothing was removed";
        return false;
    };
    std::uint8_t count[4];
    // Writes n as four little-endian bytes at offset 0; 3 files give 03 00 00 00. Because this
    // seeks to the start, each header write below must seek back to the end.
    auto putCount = [&](std::uint32_t n) {
        for (int i = 0; i < 4; ++i)
            count[i] = static_cast<std::uint8_t>(n >> (8 * i));
        return out->Seek(0, platform::SeekOrigin::Begin) && WriteAll(*out, count, 4);
    };
    if (!putCount(static_cast<std::uint32_t>(files.size())))
        return fail("Cannot write the backup " + backup);
    std::vector<std::uint8_t> buffer(BackupPiece);
    std::uint32_t written = 0;
    for (const std::string& path : files) {
        if (Terminated())
            return fail("The backup " + backup + " was stopped");
        std::unique_ptr<FileHandle> in = Fs().CreateFile(
            path, platform::GENERIC_READ, platform::FILE_SHARE_READ, platform::Disposition::OpenExisting);
        platform::FileTimes times;
        const std::optional<std::uint64_t> size = in ? in->Size() : std::nullopt;
        if (!in || !size || !in->GetTimes(times))
            return fail(core::Msg("strQRZ_MESSAGE542") + path);
        // Checked again on the open file, since the size can change between the first check and
        // the open.
        if (*size > BcfMaxSize)
            return fail("Cannot back up " + path + ": it has grown to 4 GiB or more");
        TBackupRecord record;
        record.path = path;
        record.size = static_cast<std::uint32_t>(*size);
        record.attributes = Fs().GetFileAttributes(path);
        record.creationTime = times.creationTime;
        record.lastAccessTime = times.lastAccessTime;
        record.lastWriteTime = times.lastWriteTime;
        const auto header = BcfHeader(record);
        if (!out->Seek(0, platform::SeekOrigin::End) || !WriteAll(*out, header.data(), header.size()))
            return fail("Cannot write the backup " + backup);
        // Copies exactly record.size bytes. A read shorter than asked, as when the file shrank,
        // fails the backup instead of storing data that does not match its header. A
        // 2,500,000-byte file goes in pieces of 1,000,000, 1,000,000 and 500,000.
        for (std::uint64_t done = 0; done < record.size;) {
            const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(BackupPiece, record.size - done));
            std::size_t got = 0;
            if (!in->Read(buffer.data(), piece, got) || got != piece)
                return fail("Cannot read " + path + " whole for the backup");
            if (!WriteAll(*out, buffer.data(), got))
                return fail("Cannot write the backup " + backup);
            done += got;
        }
        ++written;
    }
    // Every file was written if the loop got here, so `written` equals files.size(); the count is
    // rewritten before the final flush.
    if (!putCount(written) || !out->Flush())
        return fail("Cannot write the backup " + backup);
    result = backup;
    return true;
}

bool TRemover::ZipFiles(const std::vector<std::string>& files, const std::string& folder, std::string& result)
{
    // Collects the files that exist, in order, and refuses the whole archive if any of them has no
    // entry name.
    std::vector<std::string> existing;
    for (const std::string& path : files) {
        if (!Fs().FileExists(path))
            continue; // nothing to keep; the removal reports it missing
        if (ZipEntryName(path).empty()) {
            result = "Cannot archive " + path + ": not a full path with a drive; nothing was removed";
            return false;
        }
        existing.push_back(path);
    }
    // With nothing to archive, no archive is made; success with an empty result lets the removal
    // go on and report the missing files.
    if (existing.empty()) {
        result.clear();
        return true;
    }
    filesecurity::TLockerBackup writer;
    writer.EntryName = [](const std::string& path) { return ZipEntryName(path); };
    writer.StoreUncompressed = [](const std::string& path) { return IsStoredUncompressed(path); };
    // One archive per run, under a name no earlier archive holds.
    platform::Result<filesecurity::TBackup> made =
        writer.CreateAt(platform::JoinPath(folder, MakeBackupName(1)), existing);
    if (!made) {
        result = made.ErrorMessage() + "; nothing was removed";
        return false;
    }
    // A short count would leave some file removed with no copy, so it counts as failure.
    if (made->files != existing.size()) {
        result = "The archive " + made->archive + " does not hold every file; nothing was removed";
        return false;
    }
    result = made->archive;
    return true;
}

// `RemoveOne(...) && ok` calls RemoveOne first, so one failure never skips later files; ok only
// records that some file failed. Termination, or endMethod from Gutmann, ends the run early and
// returns false.
bool TRemover::Remove(TRemoval removal)
{
    bool ok = true;
    for (const std::string& path : m_files) {
        if (Terminated())
            return false;
        bool endMethod = false;
        ok = RemoveOne(removal, path, endMethod) && ok;
        if (endMethod)
            return false;
    }
    return ok;
}

void TRemover::Removed(const std::string& path, std::uint64_t size)
{
    // Sizes add up as signed 64-bit; this is the total later passed to RemovalFinished.
    m_total += static_cast<std::int64_t>(size);
    Synchronize([&] { m_host.FileRemoved(path); });
}

bool TRemover::RemoveOne(TRemoval removal, const std::string& path, bool& endMethod)
{
    // Measured before removal, since afterwards the file is gone; a missing or unreadable size
    // counts as 0.
    const std::uint64_t size = Fs().GetFileSize(path).value_or(0);
    bool removed = false;
    switch (removal) {
    case TRemoval::RecycleBin:
        removed = RecycleFile(path);
        break;
    case TRemoval::Plain:
        removed = PlainDelete(path);
        break;
    case TRemoval::Overwrite3:
        removed = OverwriteFile(path, 3);
        break;
    case TRemoval::Overwrite7:
        removed = OverwriteFile(path, 7);
        break;
    case TRemoval::Gutmann:
        removed = GutmannFile(path, endMethod);
        break;
    case TRemoval::Gost:
        removed = GostFile(path);
        break;
    }
    if (removed)
        Removed(path, size);
    return removed;
}

bool TRemover::RecycleFile(const std::string& path)
{
    // The existence check lets a missing file be logged with its own message (540), apart from a
    // failed recycle (541).
    if (!Fs().FileExists(path)) {
        Log("strQRZ_MESSAGE540", path);
        return false;
    }
    if (!platform::Machine::Current().RecycleBin().Recycle(path)) {
        Log("strQRZ_MESSAGE541", path);
        return false;
    }
    return true;
}

bool TRemover::PlainDelete(const std::string& path)
{
    if (!core::RemoveFile(path)) {
        Log("strQRZ_MESSAGE541", path);
        return false;
    }
    return true;
}

void TRemover::Progress(const std::string& path, int percent)
{
    const std::string text = path + "  -  " + std::to_string(percent) + "%";
    Synchronize([&] { m_host.ShowProgress(text); });
}

// Each pass writes the region three times from `offset`: zeros, then 0xFF bytes, then fresh random
// bytes, so 3 passes mean 9 writes. `length` must not exceed PatternBlock, the size of the three
// buffers. Random bytes are drawn again on every pass, and only `length` of them.
bool TRemover::OverwriteRegion(FileHandle& file, std::uint64_t offset, std::size_t length, int passes)
{
    for (int pass = 0; pass < passes; ++pass) {
        for (int write = 0; write < 3; ++write) {
            if (Terminated())
                return false;
            if (write == 2)
                for (std::size_t i = 0; i < length; ++i)
                    m_random[i] = static_cast<std::uint8_t>(m_generator() % 255);
            const std::vector<std::uint8_t>& pattern = write == 0 ? m_zeros : write == 1 ? m_ones : m_random;
            if (!file.Seek(static_cast<std::int64_t>(offset), platform::SeekOrigin::Begin) ||
                !WriteAll(file, pattern.data(), length))
                return false;
        }
    }
    return true;
}

bool TRemover::OverwriteFile(const std::string& path, int passes)
{
    if (!Fs().FileExists(path)) {
        Log("strQRZ_MESSAGE540", path, true);
        return false;
    }
    {
        std::unique_ptr<FileHandle> file = Fs().CreateFile(path,
                                                           platform::GENERIC_WRITE,
                                                           platform::FILE_SHARE_READ | platform::FILE_SHARE_WRITE,
                                                           platform::Disposition::OpenExisting);
        const std::optional<std::uint64_t> size = file ? file->Size() : std::nullopt;
        if (!size) {
            Log("strQRZ_MESSAGE542", path);
            return false;
        }
        // The buffers are sized per call and released after the overwrite, so an idle remover
        // holds no pattern memory.
        m_zeros.assign(PatternBlock, 0);
        m_ones.assign(PatternBlock, 0xFF);
        m_random.assign(PatternBlock, 0);
        const std::uint64_t s = *size;
        // An empty file has nothing to overwrite and goes straight to renaming and deletion.
        if (s > 0) {
            // The last byte is overwritten on its own first, then the rest in blocks up to it. For
            // 100,000 bytes: byte 99,999 first, then 0..65,535 and 65,536..99,998 (34,463 bytes),
            // with progress shown as 0% and then 65%.
            if (!OverwriteRegion(*file, s - 1, 1, passes))
                return false;
            for (std::uint64_t at = 0; at < s - 1;) {
                Progress(path, static_cast<int>(at * 100 / s));
                const auto chunk = static_cast<std::size_t>(std::min<std::uint64_t>(PatternBlock, s - 1 - at));
                if (!OverwriteRegion(*file, at, chunk, passes))
                    return false;
                at += chunk;
            }
            if (!file->Flush())
                return false;
        }
    }
    m_zeros.clear();
    m_ones.clear();
    m_random.clear();
    return ScrambleAndRemove(path);
}

// Renames the file 26 times within its folder, each name built from the current one with the next
// letter, then deletes it. A failed rename is logged, and the next round starts from the name the
// file still has. A round whose name would not change, such as for a one-character name, is
// skipped.
bool TRemover::ScrambleAndRemove(const std::string& path)
{
    const std::string folder = platform::ParentFolder(path);
    std::string current = path;
    for (int round = 0; round < ScrambleRounds; ++round) {
        const std::string next =
            platform::JoinPath(folder, ScrambledName(platform::FileNameOf(current), static_cast<char>('A' + round)));
        if (next == current)
            continue;
        if (Fs().MoveFile(current, next))
            current = next;
        else
            Log("strQRZ_MESSAGE543", current);
    }
    // The existence test makes a deletion that reported success but left the file behind count as
    // failure.
    if (core::RemoveFile(current) && !Fs().FileExists(current))
        return true;
    // Still there: it gets its name back and counts as a failure, not as removed.
    if (current != path)
        Fs().MoveFile(current, path);
    Log("strQRZ_MESSAGE541", path);
    return false;
}

// Here a failure to open or write sets endMethod, which stops the whole run, while a missing file
// only skips this one. The file is reopened for every pass, so each pass writes from offset 0.
// Afterwards it is deleted under its own name, without ScrambleAndRemove.
bool TRemover::GutmannFile(const std::string& path, bool& endMethod)
{
    if (!Fs().FileExists(path)) {
        Log("strQRZ_MESSAGE540", path, true);
        return false; // skipped; the method goes on
    }
    std::vector<std::uint8_t> block;
    int percent = 0;
    for (int pass = 1; pass <= core::GutmannPasses; ++pass) {
        if (Terminated()) {
            endMethod = true;
            return false;
        }
        // Progress climbs 3 per pass and is capped at 100; pass 10 shows 30%.
        percent = std::min(percent + 3, 100);
        Progress(path, percent);
        std::unique_ptr<FileHandle> file = Fs().CreateFile(path,
                                                           platform::GENERIC_WRITE,
                                                           platform::FILE_SHARE_READ | platform::FILE_SHARE_WRITE,
                                                           platform::Disposition::OpenExisting);
        const std::optional<std::uint64_t> size = file ? file->Size() : std::nullopt;
        if (!size) {
            Log("strQRZ_MESSAGE542", path);
            endMethod = true;
            return false;
        }
        block.clear();
        // Passes 1 to 4, and 32 onward, use random bytes; the others use the pass's pattern. The
        // block is at most the cap, or the file size if smaller, and is written again and again
        // until the file is covered.
        if (pass <= 4 || pass >= 32) {
            block.resize(static_cast<std::size_t>(std::min<std::uint64_t>(*size, core::GutmannRandomCap)));
            for (std::uint8_t& b : block)
                b = static_cast<std::uint8_t>(m_generator());
        } else {
            const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(*size, core::GutmannPatternCap));
            const auto pattern = core::GutmannPattern(pass);
            // The pattern is appended whole, so the block can run past `wanted`; the writes below
            // still stop at the file's size.
            while (block.size() < wanted)
                block.insert(block.end(), pattern.begin(), pattern.end());
        }
        // A zero-size file gets no writes in any pass and is simply deleted after the passes.
        for (std::uint64_t at = 0; at < *size;) {
            const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), *size - at));
            if (!WriteAll(*file, block.data(), count)) {
                endMethod = true;
                return false;
            }
            at += count;
        }
    }
    if (!core::RemoveFile(path) || Fs().FileExists(path)) {
        Log("strQRZ_MESSAGE541", path);
        return false;
    }
    return true;
}

// Each pass encrypts the file's current bytes in place in CFB mode, chunk by chunk: read at `at`,
// encrypt, write back at `at`. The register restarts from GostStartRegister on each pass but
// carries from chunk to chunk within one, so later passes encrypt what earlier passes wrote.
bool TRemover::GostFile(const std::string& path)
{
    if (!Fs().FileExists(path)) {
        Log("strQRZ_MESSAGE540", path);
        return false;
    }
    // Built once, on first use, and shared by every later call.
    static const core::TGost28147 cipher(core::GostKey);
    std::vector<std::uint8_t> block(core::GostChunkSize);
    for (int pass = 0; pass < core::GostPasses; ++pass) {
        std::unique_ptr<FileHandle> file = Fs().CreateFile(path,
                                                           platform::GENERIC_READ | platform::GENERIC_WRITE,
                                                           platform::FILE_SHARE_READ | platform::FILE_SHARE_WRITE,
                                                           platform::Disposition::OpenExisting);
        if (!file) {
            Log("strQRZ_MESSAGE542", path);
            return false;
        }
        core::TGost28147::TBlock reg = core::GostStartRegister;
        for (std::uint64_t at = 0;;) {
            // Returns without endMethod; Remove sees the termination before the next file and
            // stops there.
            if (Terminated())
                return false;
            std::size_t got = 0;
            if (!file->Seek(static_cast<std::int64_t>(at), platform::SeekOrigin::Begin) ||
                !file->Read(block.data(), block.size(), got)) {
                core::LogError(core::Msg("strQRZ_MESSAGE544"), false);
                return false;
            }
            // A read of zero bytes, or one shorter than the chunk below, marks the end of the
            // file.
            if (got == 0)
                break;
            cipher.EncryptCfb(std::span(block.data(), got), reg);
            if (!file->Seek(static_cast<std::int64_t>(at), platform::SeekOrigin::Begin) ||
                !WriteAll(*file, block.data(), got))
                return false;
            at += got;
            if (got < block.size())
                break;
        }
        if (!file->Flush())
            return false;
    }
    if (!core::RemoveFile(path) || Fs().FileExists(path)) {
        Log("strQRZ_MESSAGE541", path);
        return false;
    }
    return true;
}

} // namespace lumexa::disktools
