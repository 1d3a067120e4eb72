/*
 * Backs up a list of files into one new zip archive, streaming each file in and the archive out
 * through the machine's file system rather than libzip's own file access. CreateAt opens a libzip
 * archive over a TArchiveSink and adds one TEntrySource per file. libzip then drives both through
 * Dispatch during zip_close: it reads the entries piece by piece and writes, seeks and commits the
 * archive. The first failure text from either callback goes into one shared TFailure, which the
 * final error message prefers over libzip's generic one.
 */
#include "filesecurity/FileLocker/LockerBackup.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include <zip.h>

#include "filesecurity/FileLocker/LockTargets.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Machine.h"
#include "platform/Text.h"
#include "platform/Types.h"
#include "platform/WindowsPath.h"

namespace lumexa::filesecurity {

namespace {

using platform::FileHandle;
using platform::FileSystem;

std::string LastErrorText()
{
    // Used right after a failed platform call, before anything else can replace the last error.
    return platform::SystemMessage(platform::GetLastError());
}

// A zip entry's date and time are the local wall-clock time (MS-DOS format); the machine's
// clock, not the host's time zone, says what local time is.
std::pair<std::uint16_t, std::uint16_t> DosDateTime(platform::FileTime written)
{
    // The clock's UTC offset as a fraction of a day, since the date-time value counts days: an
    // offset of 3600 s adds 1/24.
    const double offsetDays =
        static_cast<double>(platform::Machine::Current().Clock().UtcOffsetSeconds()) / (24.0 * 60 * 60);
    platform::DateTimeParts t = platform::DecodeDateTime(platform::FileTimeToDateTime(written) + offsetDays);
    // Out-of-range times are pinned to the ends of the format's range instead of being wrapped by
    // the bit packing below.
    if (t.year < 1980) // the earliest date the format holds
        t = {1980, 1, 1, 0, 0, 0, 0, 0};
    if (t.year > 2107)
        t = {2107, 12, 31, 23, 59, 58, 0, 0};
    // Bits are year-1980 (7), month (4), day (5) for the date, and hour (5), minute (6), second/2
    // (5) for the time. For example, 2024-03-15 14:30:47 packs to date (44<<9)|(3<<5)|15 = 22639
    // and time (14<<11)|(30<<5)|23 = 29655, so odd seconds round down.
    const auto date = static_cast<std::uint16_t>(((t.year - 1980) << 9) | (t.month << 5) | t.day);
    const auto time = static_cast<std::uint16_t>((t.hour << 11) | (t.minute << 5) | (t.second / 2));
    return {date, time};
}

// The first failure of a backup, in words; libzip's own code is the fallback.
struct TFailure
{
    std::string reason;
    void Set(std::string text)
    {
        // Only the first reason is kept, so a later callback failure, such as the cleanup after a
        // failed write, cannot hide the original cause.
        if (reason.empty())
            reason = std::move(text);
    }
};

// The archive itself, written through the machine: libzip asks to begin, write, seek and
// commit; the bytes go to a temporary file beside the archive, which the commit renames.
struct TArchiveSink
{
    FileSystem& files;
    std::string archive;
    TFailure& failure;
    std::string temporary;
    std::unique_ptr<FileHandle> handle;
    // The libzip error of the last failed command, handed back to libzip when it sends
    // ZIP_SOURCE_ERROR.
    zip_error_t error{};

    // Returning -1 tells libzip the command failed; it then asks for the details through
    // ZIP_SOURCE_ERROR.
    zip_int64_t Fail(int code, std::string reason)
    {
        zip_error_set(&error, code, 0);
        failure.Set(std::move(reason));
        return -1;
    }

    void Discard()
    {
        // The handle is closed before the temporary file is deleted. The file was opened with no
        // sharing.
        handle.reset();
        if (!temporary.empty())
            files.DeleteFile(temporary);
        // Clearing the name makes a second Discard do nothing.
        temporary.clear();
    }

    zip_int64_t BeginWrite()
    {
        // The temporary file is placed in the archive's own folder, so the final move in Commit
        // stays within one folder.
        const std::optional<std::string> name = files.GetTempFileName(platform::ParentFolder(archive), "lxb", 0);
        if (name)
            temporary = *name;
        if (name)
            handle = files.CreateFile(temporary,
                                      platform::GENERIC_READ | platform::GENERIC_WRITE,
                                      platform::FILE_SHARE_NONE,
                                      platform::Disposition::TruncateExisting);
        // Both a missing temporary name and a failed open end up here. The error text is taken
        // before Discard, whose delete could change the last error.
        if (!handle) {
            const std::string cause = LastErrorText();
            Discard();
            return Fail(ZIP_ER_TMPOPEN, "cannot create a temporary file beside " + archive + " (" + cause + ")");
        }
        return 0;
    }

    zip_int64_t Write(const void* data, zip_uint64_t length)
    {
        std::size_t done = 0;
        // A short write counts as a failure, just like a failed call.
        if (!handle->Write(data, static_cast<std::size_t>(length), done) || done != length)
            return Fail(ZIP_ER_WRITE, "cannot write " + archive + " (" + LastErrorText() + ")");
        return static_cast<zip_int64_t>(done);
    }

    zip_int64_t SeekWrite(void* data, zip_uint64_t length)
    {
        // ZIP_SOURCE_GET_ARGS checks that the buffer is a whole seek argument block and sets the
        // error itself when it is not.
        auto* args = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, length, &error);
        if (!args)
            return -1;
        // Any whence other than SEEK_SET or SEEK_CUR is treated as seeking from the end.
        const auto origin = args->whence == SEEK_SET   ? platform::SeekOrigin::Begin
                            : args->whence == SEEK_CUR ? platform::SeekOrigin::Current
                                                       : platform::SeekOrigin::End;
        if (!handle->Seek(args->offset, origin))
            return Fail(ZIP_ER_SEEK, "cannot write " + archive + " (" + LastErrorText() + ")");
        return 0;
    }

    zip_int64_t TellWrite()
    {
        std::uint64_t position = 0;
        // Seeking by zero from the current position yields the position without moving.
        if (!handle->Seek(0, platform::SeekOrigin::Current, &position))
            return Fail(ZIP_ER_TELL, "cannot write " + archive + " (" + LastErrorText() + ")");
        return static_cast<zip_int64_t>(position);
    }

    zip_int64_t Commit()
    {
        // The flush result is checked only after the handle is closed, so every path below starts
        // with the file closed.
        const bool flushed = handle->Flush();
        handle.reset();
        if (!flushed) {
            const std::string cause = LastErrorText();
            Discard();
            return Fail(ZIP_ER_WRITE, "cannot write " + archive + " (" + cause + ")");
        }
        // The rename happens only after a complete flush. Until then the archive's own name never
        // holds a partial file.
        if (!files.MoveFile(temporary, archive)) {
            const std::string cause = LastErrorText();
            Discard();
            return Fail(ZIP_ER_RENAME, "cannot name the archive " + archive + " (" + cause + ")");
        }
        // After the move the temporary name refers to nothing of ours, so a later Discard must not
        // try to delete it.
        temporary.clear();
        return 0;
    }

    zip_int64_t Handle(void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        switch (command) {
        case ZIP_SOURCE_SUPPORTS:
            // Advertising the writable command set is what makes libzip send the BEGIN_WRITE,
            // WRITE, SEEK_WRITE, TELL_WRITE and COMMIT_WRITE commands handled here.
            return ZIP_SOURCE_SUPPORTS_WRITABLE;
        case ZIP_SOURCE_BEGIN_WRITE:
            return BeginWrite();
        case ZIP_SOURCE_WRITE:
            return Write(data, length);
        case ZIP_SOURCE_SEEK_WRITE:
            return SeekWrite(data, length);
        case ZIP_SOURCE_TELL_WRITE:
            return TellWrite();
        case ZIP_SOURCE_COMMIT_WRITE:
            return Commit();
        case ZIP_SOURCE_ROLLBACK_WRITE:
            Discard();
            return 0;
        case ZIP_SOURCE_STAT: // a new archive: there is nothing to read
            zip_error_set(&error, ZIP_ER_READ, ENOENT);
            return -1;
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&error, data, length);
        // The sink lives on CreateAt's stack, so libzip's free has nothing to release.
        case ZIP_SOURCE_REMOVE:
        case ZIP_SOURCE_FREE:
            return 0;
        default:
            zip_error_set(&error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }
};

// One file of the list, read through the machine in the pieces libzip asks for, only while
// libzip writes its entry.
struct TEntrySource
{
    const TLockerBackup& owner;
    // This is the entry's position among the files actually archived (entries.size() when it was
    // created). A skipped duplicate or link is not counted, so this can be lower than the file's
    // place in `files`.
    std::size_t index;
    std::string path;
    std::uint64_t size;
    TFailure& failure;
    std::unique_ptr<FileHandle> handle;
    std::uint64_t done = 0;
    // Starting at -1 guarantees that the first Report(0) always reaches OnProgress. After that, a
    // repeated percentage is sent only once.
    int reported = -1;
    zip_error_t error{};

    zip_int64_t Fail(int code, std::string reason)
    {
        zip_error_set(&error, code, 0);
        failure.Set(std::move(reason));
        return -1;
    }

    void Report(int percent)
    {
        if (percent == reported)
            return;
        reported = percent;
        if (owner.OnProgress)
            owner.OnProgress(index, percent);
    }

    zip_int64_t Open()
    {
        // Read sharing only: a file another program is writing is not half copied.
        handle = platform::Machine::Current().Files().CreateFile(
            path, platform::GENERIC_READ, platform::FILE_SHARE_READ, platform::Disposition::OpenExisting);
        if (!handle)
            return Fail(ZIP_ER_OPEN, "cannot read " + path + " (" + LastErrorText() + ")");
        // Each open starts the count from zero, so a reopened source reports 0 again.
        done = 0;
        reported = -1;
        Report(0);
        return 0;
    }

    zip_int64_t Read(void* data, zip_uint64_t length)
    {
        std::size_t got = 0;
        if (!handle->Read(data, static_cast<std::size_t>(length), got))
            return Fail(ZIP_ER_READ, "cannot read " + path + " (" + LastErrorText() + ")");
        done += got;
        // The percentage is the bytes read so far over the size recorded before writing, capped at
        // the size. For example, 150 of 400 bytes gives 37. A file of size zero reports 100.
        Report(size > 0 ? static_cast<int>(std::min<std::uint64_t>(done, size) * 100 / size) : 100);
        // A zero-byte read is end of file, so 100 is reported even if the file turned out shorter
        // than the recorded size.
        if (got == 0)
            Report(100);
        return static_cast<zip_int64_t>(got);
    }

    zip_int64_t Seek(void* data, zip_uint64_t length)
    {
        // libzip resolves the requested origin and offset against the current position and the
        // recorded size. It rejects out-of-range targets with a negative result and sets the error
        // itself.
        const std::int64_t target = zip_source_seek_compute_offset(done, size, data, length, &error);
        if (target < 0)
            return -1;
        if (!handle->Seek(target, platform::SeekOrigin::Begin))
            return Fail(ZIP_ER_SEEK, "cannot read " + path + " (" + LastErrorText() + ")");
        done = static_cast<std::uint64_t>(target);
        return 0;
    }

    zip_int64_t Stat(void* data, zip_uint64_t length)
    {
        auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &error);
        if (!st)
            return -1;
        zip_stat_init(st);
        // The size comes from CreateAt's GetFileSize call, not from the open handle.
        st->size = size;
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }

    zip_int64_t Handle(void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        switch (command) {
        case ZIP_SOURCE_SUPPORTS:
            return ZIP_SOURCE_SUPPORTS_SEEKABLE;
        case ZIP_SOURCE_OPEN:
            return Open();
        case ZIP_SOURCE_READ:
            return Read(data, length);
        case ZIP_SOURCE_CLOSE:
            handle.reset();
            // Closing always ends the file's progress at 100, including after an early end.
            Report(100);
            return 0;
        case ZIP_SOURCE_SEEK:
            return Seek(data, length);
        case ZIP_SOURCE_TELL:
            return static_cast<zip_int64_t>(done);
        case ZIP_SOURCE_STAT:
            return Stat(data, length);
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&error, data, length);
        case ZIP_SOURCE_FREE:
            // The sources belong to the entries vector in CreateAt, which frees them after
            // zip_close.
            return 0; // owned by CreateAt
        default:
            zip_error_set(&error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }
};

// libzip is C: nothing may be thrown through it, so an exception (from a progress handler)
// becomes a failed command.
template <class TState> zip_int64_t Dispatch(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    // Any TState used here needs Handle and Fail. Both TArchiveSink and TEntrySource provide them.
    auto* self = static_cast<TState*>(state);
    try {
        return self->Handle(data, length, command);
    } catch (const std::exception& e) {
        // The exception text becomes the failure reason, so a progress handler's message can show
        // up in the final error.
        return self->Fail(ZIP_ER_INTERNAL, e.what());
    } catch (...) {
        return self->Fail(ZIP_ER_INTERNAL, "unexpected error");
    }
}

} // namespace

std::vector<std::string> BackupFileList(const std::vector<TLockRow>& rows)
{
    // The backup holds exactly the file list of a lock run, taken from CollectRunTargets.
    return CollectRunTargets(rows, TLockMode::Lock).files;
}

std::string LockerBackupPath(platform::TDateTime now)
{
    const platform::DateTimeParts t = platform::DecodeDateTime(now);
    char name[64];
    // Numbers are written without padding: 2024-03-05 09:07:02 gives "2024_3_5_9_7_2.zip". Two
    // backups in the same second therefore get one name, and CreateAt refuses the second.
    std::snprintf(name, sizeof name, "%d_%d_%d_%d_%d_%d.zip", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return platform::Machine::Current().ProgramFolder() + kLockerBackupsFolder + "\\" + name;
}

std::string BackupEntryName(const std::string& path)
{
    std::string name = path;
    // Only a drive prefix such as "C:" is removed. A UNC path keeps its server and share, so
    // "\\srv\s\a.txt" becomes "srv/s/a.txt".
    if (name.size() >= 2 && name[1] == ':')
        name.erase(0, 2);
    for (char& c : name)
        if (c == '\\')
            c = '/';
    const std::size_t first = name.find_first_not_of('/');
    // A path made only of separators yields an empty name.
    return first == std::string::npos ? std::string() : name.substr(first);
}

platform::Result<TBackup> TLockerBackup::Create(const std::vector<std::string>& files)
{
    // An empty list returns an empty TBackup without creating the folder.
    if (files.empty())
        return TBackup{};
    platform::Machine& machine = platform::Machine::Current();
    const std::string archive = LockerBackupPath(machine.Clock().Now());
    const std::string folder = platform::ParentFolder(archive);
    // ForceDirectories creates the LockerBackups folder and any missing parent.
    if (!machine.Files().ForceDirectories(folder))
        return platform::Fail("cannot create the folder " + folder + " (" + LastErrorText() + ")");
    return CreateAt(archive, files);
}

platform::Result<TBackup> TLockerBackup::CreateAt(const std::string& archive, const std::vector<std::string>& files)
{
    if (files.empty())
        return TBackup{};
    FileSystem& fs = platform::Machine::Current().Files();
    // A folder under the archive's name is refused as well, so nothing at that path is ever
    // replaced.
    if (fs.FileExists(archive) || fs.DirectoryExists(archive))
        return platform::Fail("the archive " + archive + " already exists");

    TFailure failure;
    // The sink and the failure record live on this stack frame. libzip reaches them only until
    // zip_close or zip_discard below.
    TArchiveSink sink{fs, archive, failure, {}, {}, {}};
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_function_create(Dispatch<TArchiveSink>, &sink, &error);
    // ZIP_TRUNCATE together with the sink's STAT failure makes libzip start an empty archive
    // rather than read an old one.
    zip_t* zip = source ? zip_open_from_source(source, ZIP_CREATE | ZIP_TRUNCATE, &error) : nullptr;
    if (!zip) {
        // libzip does not take the source when opening fails, so it has to be freed here.
        if (source)
            zip_source_free(source);
        const std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        return platform::Fail("cannot create " + archive + " (" + text + ")");
    }
    zip_error_fini(&error);

    // The sources must outlive the archive handle: libzip reads them in zip_close.
    std::vector<std::unique_ptr<TEntrySource>> entries;
    std::set<std::string> paths, names;
    // abandon drops the archive without writing it and deletes any temporary file the sink began.
    auto abandon = [&](std::string reason) {
        zip_discard(zip);
        sink.Discard();
        return platform::Fail(std::move(reason));
    };
    for (const std::string& path : files) {
        // A file listed twice (a file row inside a folder row) is stored once.
        if (!paths.insert(platform::FoldCase(path)).second)
            continue;
        // What a link points to lies outside what the user chose, and the run will not lock it.
        if (const std::uint32_t attributes = fs.GetFileAttributes(path);
            attributes != platform::INVALID_FILE_ATTRIBUTES && (attributes & platform::FILE_ATTRIBUTE_REPARSE_POINT))
            continue;
        const std::optional<std::uint64_t> size = fs.GetFileSize(path);
        const std::optional<platform::FileTimes> times = fs.GetFileTimes(path);
        // One unreadable file abandons the whole backup rather than leaving it out.
        if (!size || !times)
            return abandon("cannot read " + path + " (" + LastErrorText() + ")");
        std::string name = EntryName ? EntryName(path) : BackupEntryName(path);
        // The same path on another drive keeps its drive letter as a first folder.
        if (!names.insert(platform::FoldCase(name)).second)
            name = path.substr(0, 1) + "/" + name;
        // The new name is recorded too, so a later file that maps to "D/a.txt" also collides.
        names.insert(platform::FoldCase(name));
        // Each source is held by a unique_ptr, so the pointer handed to libzip stays valid when
        // the vector grows.
        entries.push_back(
            std::make_unique<TEntrySource>(TEntrySource{*this, entries.size(), path, *size, failure, {}, 0, -1, {}}));
        zip_source_t* data = zip_source_function(zip, Dispatch<TEntrySource>, entries.back().get());
        const zip_int64_t index = data ? zip_file_add(zip, name.c_str(), data, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            // A source that zip_file_add did not take still belongs to this code and must be
            // freed.
            if (data)
                zip_source_free(data);
            return abandon("cannot add " + path + " to " + archive + " (" + zip_strerror(zip) + ")");
        }
        const auto [date, time] = DosDateTime(times->lastWriteTime);
        const auto entry = static_cast<zip_uint64_t>(index);
        // Without a StoreUncompressed handler, every entry is deflated.
        const bool store = StoreUncompressed && StoreUncompressed(path);
        if (zip_set_file_compression(zip, entry, store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0) != 0 ||
            zip_file_set_dostime(zip, entry, time, date, 0) != 0)
            return abandon("cannot add " + path + " to " + archive + " (" + zip_strerror(zip) + ")");
    }
    if (entries.empty()) {
        // Only links were given: there is nothing to keep, as for an empty list.
        zip_discard(zip);
        sink.Discard();
        return TBackup{};
    }
    // The files are actually read, deflated and written here, through the two callbacks, followed
    // by the commit and rename.
    if (zip_close(zip) != 0) {
        // A callback's own reason (file name and system message) is preferred over libzip's
        // generic text. zip_close leaves the handle open on failure, which abandon then discards.
        std::string reason = failure.reason.empty() ? std::string(zip_strerror(zip)) : failure.reason;
        return abandon("cannot write the backup " + archive + ": " + reason);
    }
    return TBackup{archive, entries.size()};
}

} // namespace lumexa::filesecurity
