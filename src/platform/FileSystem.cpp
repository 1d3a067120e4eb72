/*
 * Implements the FileSystem calls on top of Impl. Most methods first call Impl::Resolve to turn a
 * Windows path into a target: its host path, whether it and its parent exist, its stat, its drive
 * and whether it is a drive root. They then act with POSIX calls and report the result through the
 * thread's last error. DOS attributes and creation times are read and written through Impl's
 * attribute store, and created or removed folders are reported to Impl's folder-name list. A move
 * between drives is a copy followed by a delete. An atomic write fills a uniquely named temporary
 * file in the target's folder, flushes it, gives it the old file's record, renames it over the
 * target and then fsyncs the folder.
 */
#include "platform/FileSystem.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/LastError.h"
#include "platform/Text.h"
#include "platform/WindowsPath.h"
#include "platform/files/FileSystemImpl.h"
#include "platform/files/WindowsPaths.h"

namespace lumexa::platform {

using files::DosRecord;
using files::HostTarget;

namespace {

// stat follows links, so a link to a folder counts as a folder. A dangling link or any other stat
// failure gives false.
bool IsHostDirectory(const std::string& host)
{
    struct stat st = {};
    return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The first `count` characters (not bytes) of UTF-8 text.
std::string FirstCharacters(std::string_view text, std::size_t count)
{
    std::size_t end = 0;
    // Each step moves past one lead byte and then every continuation byte (bit pattern 10xxxxxx).
    // For "Äbcd" with count 3, the end moves from 0 to 2 ('Ä' is two bytes), then to 3, then to 4,
    // giving "Äbc".
    for (std::size_t seen = 0; end < text.size() && seen < count; ++seen) {
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            ++end;
    }
    return std::string(text.substr(0, end));
}

std::string TempName(const std::string& folder, const std::string& prefix, unsigned number)
{
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", number);
    // A folder that already ends in '\\', such as the drive root "C:\", gets no second separator.
    // Folder "C:\Temp", prefix "lmx" and number 0x1A2B give "C:\Temp\lmx1A2B.tmp". An unsigned
    // value needs at most 8 hex digits, so the 16-byte buffer always fits.
    return folder + (folder.ends_with('\\') ? "" : "\\") + prefix + hex + ".tmp";
}

unsigned RandomTempNumber()
{
    // Each thread seeds its own generator once from random_device, so threads never share
    // generator state.
    thread_local std::mt19937 generator{std::random_device{}()};
    // The range is 1..0xFFFF. It never yields 0, which GetTempFileName treats as "find a free
    // name".
    return std::uniform_int_distribution<unsigned>(1, 0xFFFF)(generator);
}

// GetTempFileName with unique 0: tries numbers from a random start until CREATE_NEW succeeds.
std::unique_ptr<FileHandle>
CreateUniqueFile(FileSystem::Impl& impl, const std::string& folder, const std::string& prefix, std::string& name)
{
    const unsigned start = RandomTempNumber();
    for (unsigned i = 0; i < 0xFFFF; ++i) {
        // This walks every number from 1 to 0xFFFF exactly once, starting at `start` and wrapping.
        // With start 0xFFFF, i=0 gives 0xFFFE%0xFFFF+1 = 0xFFFF and i=1 gives 0xFFFF%0xFFFF+1 = 1.
        name = TempName(folder, prefix, (start - 1 + i) % 0xFFFF + 1);
        auto handle =
            impl.OpenFile(name, GENERIC_WRITE, FILE_SHARE_NONE, Disposition::CreateNew, FILE_ATTRIBUTE_NORMAL, 0);
        // Only an existing name moves on to the next number. Any other failure, such as a missing
        // folder or denied access, ends the search at once with that error.
        if (handle || GetLastError() != ERROR_FILE_EXISTS)
            return handle;
    }
    // All 65535 names were taken.
    SetLastError(ERROR_FILE_EXISTS);
    return nullptr;
}

void SyncFolder(const std::string& host)
{
    // The folder itself is opened and fsynced so that a rename just done inside it reaches the
    // disk. A folder that cannot be opened is skipped without an error.
    const int fd = ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

FileSystem::FileSystem(FileSystemConfig config, Registry* registry)
    : m_impl(std::make_unique<Impl>(std::move(config), registry))
{}

FileSystem::~FileSystem() = default;

// ---- paths

std::string FileSystem::FullPath(std::string_view path) const
{
    return m_impl->FullPath(path);
}

std::optional<std::string> FileSystem::HostPath(std::string_view path) const
{
    // The target need not exist. Only a path on no drive fails here.
    const auto target = m_impl->Resolve(path);
    if (!target)
        return std::nullopt;
    return target->host;
}

std::optional<std::string> FileSystem::WindowsPath(std::string_view hostPath) const
{
    const auto host = files::NormaliseHostPath(hostPath);
    if (!host)
        return std::nullopt;
    const DriveConfig* best = nullptr;
    for (const DriveConfig& drive : m_impl->Drives()) {
        const std::string& root = drive.hostPath;
        // Root "/" is tested apart because root + "/" would be "//". Among the drives that contain
        // the path, the longest root wins. For example, with C: at "/home/u/c" and Z: at "/", the
        // path "/home/u/c/x" maps to C:.
        const bool contains = root == "/" || *host == root || host->starts_with(root + "/");
        if (contains && (!best || root.size() > best->hostPath.size()))
            best = &drive;
    }
    if (!best)
        return std::nullopt;
    // When the host path is the root itself, min() makes `rest` empty and the result is just
    // "C:\". The path "/home/u/c/a/b" gives the rest "a/b".
    const std::string rest =
        best->hostPath == "/" ? host->substr(1) : host->substr(std::min(host->size(), best->hostPath.size() + 1));
    // Each host name in its Windows form: a '\\' or '*' in it is a character of the name.
    std::string path = std::string(1, best->letter) + ":\\";
    for (const std::string& component : SplitAt(rest, '/')) {
        if (component.empty())
            continue;
        const auto name = files::MapHostComponent(component);
        if (!name) {
            SetLastError(ERROR_INVALID_NAME);
            return std::nullopt;
        }
        // The root "C:\" already ends in a separator, so only later components add one. "a/b"
        // under C: becomes "C:\a\b", and empty components from repeated '/' are skipped.
        if (!path.ends_with('\\'))
            path += '\\';
        path += *name;
    }
    return path;
}

std::string FileSystem::FromUserPath(std::string_view path) const
{
    // A host path that maps to no drive, or holds an unmappable name, comes back unchanged.
    if (path.starts_with('/'))
        return WindowsPath(path).value_or(std::string(path));
    return std::string(path);
}

const std::string& FileSystem::CurrentDirectory() const
{
    return m_impl->CurrentDirectory();
}

bool FileSystem::SetCurrentDirectory(std::string_view path)
{
    const auto target = m_impl->Resolve(path);
    if (!target)
        return false;
    if (!target->exists)
        return Impl::FailMissing(*target);
    if (!IsHostDirectory(target->host))
        return Fail(ERROR_DIRECTORY);
    std::string full = target->fullPath;
    // A trailing separator is dropped except on a bare root. "C:\a\" is stored as "C:\a", while
    // "C:\" (size 3) stays as it is.
    if (full.size() > 3 && full.back() == '\\')
        full.pop_back();
    m_impl->SetCurrentDirectory(std::move(full));
    SetLastError(ERROR_SUCCESS);
    return true;
}

// ---- files

std::unique_ptr<FileHandle> FileSystem::CreateFile(std::string_view path,
                                                   std::uint32_t desiredAccess,
                                                   std::uint32_t shareMode,
                                                   Disposition disposition,
                                                   std::uint32_t attributes,
                                                   std::uint32_t flags)
{
    return m_impl->OpenFile(path, desiredAccess, shareMode, disposition, attributes, flags);
}

std::uint32_t FileSystem::GetFileAttributes(std::string_view path) const
{
    const auto target = m_impl->Resolve(path);
    if (!target)
        return INVALID_FILE_ATTRIBUTES;
    if (!target->exists) {
        Impl::FailMissing(*target);
        return INVALID_FILE_ATTRIBUTES;
    }
    // Describe also receives whether the target is a mount point.
    return m_impl->Describe(target->host, target->st, Impl::IsMountPoint(*target)).attributes;
}

bool FileSystem::SetFileAttributes(std::string_view path, std::uint32_t attributes)
{
    const auto target = m_impl->Resolve(path);
    if (!target)
        return false;
    if (!target->exists)
        return Impl::FailMissing(*target);
    struct stat st = {};
    // stat follows a link, so the record belongs to the object the link points to.
    if (::stat(target->host.c_str(), &st) != 0)
        return FailErrno();
    // FILE_ATTRIBUTE_NORMAL and the derived bits (DIRECTORY, REPARSE_POINT) store nothing.
    DosRecord record = m_impl->Attributes().Effective(target->host, st);
    record.attributes = attributes & files::kSettableAttributes;
    m_impl->Attributes().Write(target->host, st, record);
    SetLastError(ERROR_SUCCESS);
    return true;
}

std::optional<FileTimes> FileSystem::GetFileTimes(std::string_view path) const
{
    const auto target = m_impl->Resolve(path);
    if (!target)
        return std::nullopt;
    if (!target->exists) {
        Impl::FailMissing(*target);
        return std::nullopt;
    }
    struct stat st = target->st;
    ::stat(target->host.c_str(), &st); // the object behind a link; the link itself when dangling
    FileTimes times;
    times.creationTime = m_impl->Attributes().Effective(target->host, st).creationTime;
    times.lastAccessTime = files::FileTimeFromTimespec(st.st_atim);
    times.lastWriteTime = files::FileTimeFromTimespec(st.st_mtim);
    return times;
}

bool FileSystem::SetFileTimes(std::string_view path,
                              const FileTime* creation,
                              const FileTime* lastAccess,
                              const FileTime* lastWrite)
{
    const auto target = m_impl->Resolve(path);
    if (!target)
        return false;
    if (!target->exists)
        return Impl::FailMissing(*target);
    // As SetFileTime: a missing or zero time is left as it is. Times are attributes, so a
    // read-only file takes them too.
    timespec host[2];
    // UTIME_OMIT tells utimensat to leave that time alone. Flag 0 follows links, as the stat calls
    // here do.
    host[0].tv_nsec = UTIME_OMIT;
    host[1].tv_nsec = UTIME_OMIT;
    if (lastAccess && lastAccess->ticks != 0)
        host[0] = files::TimespecFromFileTime(*lastAccess);
    if (lastWrite && lastWrite->ticks != 0)
        host[1] = files::TimespecFromFileTime(*lastWrite);
    if (::utimensat(AT_FDCWD, target->host.c_str(), host, 0) != 0)
        return FailErrno();
    // The creation time lives only in the layer's record, so it is written after the host times. A
    // fresh stat is taken because utimensat has just changed the object, and Write receives that
    // current state.
    if (creation && creation->ticks != 0) {
        struct stat st = {};
        if (::stat(target->host.c_str(), &st) != 0)
            return FailErrno();
        DosRecord record = m_impl->Attributes().Effective(target->host, st);
        record.creationTime = *creation;
        m_impl->Attributes().Write(target->host, st, record);
    }
    SetLastError(ERROR_SUCCESS);
    return true;
}

std::optional<std::uint64_t> FileSystem::GetFileSize(std::string_view path) const
{
    const auto target = m_impl->Resolve(path);
    if (!target)
        return std::nullopt;
    struct stat st = {};
    if (!target->exists || ::stat(target->host.c_str(), &st) != 0) {
        Impl::FailMissing(*target);
        return std::nullopt;
    }
    // Only a regular file has a size here. Folders, devices and other objects report 0.
    return S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
}

bool FileSystem::FileExists(std::string_view path) const
{
    const auto target = m_impl->Resolve(path);
    if (!target)
        return false;
    struct stat st = {};
    if (!target->exists || ::stat(target->host.c_str(), &st) != 0)
        return Impl::FailMissing(*target);
    // Anything that is not a folder counts, including devices and sockets.
    return !S_ISDIR(st.st_mode);
}

std::optional<std::string> FileSystem::GetLinkTarget(std::string_view path) const
{
    const auto target = m_impl->Resolve(path);
    if (!target)
        return std::nullopt;
    if (!target->exists) {
        Impl::FailMissing(*target);
        return std::nullopt;
    }
    if (!S_ISLNK(target->st.st_mode)) {
        Fail(ERROR_NOT_A_REPARSE_POINT);
        return std::nullopt;
    }
    // readlink writes no terminating NUL, so the string is cut to the returned length afterwards.
    std::string text(PATH_MAX, '\0');
    const ssize_t length = ::readlink(target->host.c_str(), text.data(), text.size());
    if (length < 0) {
        FailErrno(true);
        return std::nullopt;
    }
    text.resize(static_cast<std::size_t>(length));
    // A relative target is taken from the link's own folder. With a link in "/home/u/c/a" and the
    // target "b/x.txt", the path becomes "/home/u/c/a/b/x.txt", which is "C:\a\b\x.txt" when C: is
    // at "/home/u/c".
    const std::string absolute = text.starts_with('/') ? text : target->parentHost + "/" + text;
    const auto host = files::NormaliseHostPath(absolute);
    // Success is reported even when the raw link text or a host path is returned.
    SetLastError(ERROR_SUCCESS);
    if (!host)
        return text;
    return WindowsPath(*host).value_or(*host);
}

bool FileSystem::DirectoryExists(std::string_view path) const
{
    const auto target = m_impl->Resolve(path);
    if (!target)
        return false;
    if (!target->exists)
        return Impl::FailMissing(*target);
    // A link to a folder counts as a folder, because IsHostDirectory follows it.
    return IsHostDirectory(target->host);
}

bool FileSystem::DeleteFile(std::string_view path)
{
    return m_impl->DeleteFile(path, false);
}

bool FileSystem::DeleteFileIfUnused(std::string_view path)
{
    return m_impl->DeleteFileIfUnused(path);
}

bool FileSystem::MoveFile(std::string_view from, std::string_view to)
{
    const auto source = m_impl->Resolve(from);
    if (!source)
        return false;
    if (!source->exists)
        return Impl::FailMissing(*source);
    if (source->isRoot)
        return Fail(ERROR_ACCESS_DENIED);
    const auto target = m_impl->Resolve(to);
    if (!target)
        return false;
    if (target->isRoot)
        return Fail(ERROR_ALREADY_EXISTS);
    if (!target->parentExists)
        return Fail(ERROR_PATH_NOT_FOUND);
    if (!files::IsValidNewName(target->name))
        return Fail(ERROR_INVALID_NAME);
    std::string targetHost = target->host;
    if (target->exists) {
        // MoveFile never replaces; only a new spelling of the same name renames the file itself.
        const bool sameFile = target->st.st_dev == source->st.st_dev && target->st.st_ino == source->st.st_ino &&
                              EqualsNoCase(target->fullPath, source->fullPath);
        if (!sameFile)
            return Fail(ERROR_ALREADY_EXISTS);
        // The new host name is built from the parent and the name as written, because target->host
        // names the entry already on disk. For example, "/c" and "A.TXT" give "/c/A.TXT". If that
        // equals the source's host path, the spelling does not change and nothing needs doing.
        targetHost = target->parentHost == "/" ? "/" + target->hostName : target->parentHost + "/" + target->hostName;
        if (targetHost == source->host) {
            SetLastError(ERROR_SUCCESS);
            return true;
        }
    }
    const bool folder = S_ISDIR(source->st.st_mode);
    if (source->drive == target->drive) {
        if (m_impl->RenameHost(*source, targetHost, nullptr))
            return true;
        // On one drive, a rename that fails with ERROR_NOT_SAME_DEVICE means the drive's folder
        // spans host mounts. A file then falls through to copy-and-delete, while a folder fails.
        if (GetLastError() != ERROR_NOT_SAME_DEVICE || folder)
            return false; // a folder moves within one volume only
    } else if (folder) {
        return Fail(ERROR_NOT_SAME_DEVICE);
    }
    // Another volume: the file is copied with its attributes and times, then deleted.
    if (!m_impl->CopyFile(source->fullPath, target->fullPath, true, true))
        return false;
    if (!m_impl->DeleteFile(source->fullPath, true)) {
        // The error is saved before cleanup overwrites it. Removing the copy leaves only the
        // source, and the caller sees why the delete failed.
        const std::uint32_t error = GetLastError();
        m_impl->DeleteFile(target->fullPath, true);
        return Fail(error);
    }
    return true;
}

bool FileSystem::MoveFileEx(std::string_view from, std::string_view to, std::uint32_t flags)
{
    // Any flag other than MOVEFILE_REPLACE_EXISTING is refused before either path is looked at.
    if (flags & ~MOVEFILE_REPLACE_EXISTING)
        return Fail(ERROR_INVALID_PARAMETER);
    const auto source = m_impl->Resolve(from);
    const auto target = source ? m_impl->Resolve(to) : std::nullopt;
    if (!source || !target)
        return false;
    // Every case where no replacement happens goes to MoveFile, which reports the missing source,
    // the root or the existing target itself.
    if (!(flags & MOVEFILE_REPLACE_EXISTING) || !target->exists || !source->exists || source->isRoot || target->isRoot)
        return MoveFile(from, to);
    // The same object under another spelling is a rename of itself, which MoveFile does.
    if (target->st.st_dev == source->st.st_dev && target->st.st_ino == source->st.st_ino)
        return MoveFile(from, to);
    // Only a regular file target can be replaced, and only by something that is not a folder.
    if (S_ISDIR(source->st.st_mode) || S_ISDIR(target->st.st_mode) || !S_ISREG(target->st.st_mode))
        return Fail(ERROR_ACCESS_DENIED);
    if (m_impl->Attributes().Effective(target->host, target->st).attributes & FILE_ATTRIBUTE_READONLY)
        return Fail(ERROR_ACCESS_DENIED);
    if (source->drive != target->drive)
        return Fail(ERROR_NOT_SAME_DEVICE);
    if (!m_impl->RenameHost(*source, target->host, &*target))
        return false;
    // The containing folder is fsynced so that the replacing rename is durable.
    SyncFolder(target->parentHost);
    return true;
}

bool FileSystem::CopyFile(std::string_view from, std::string_view to, bool failIfExists)
{
    return m_impl->CopyFile(from, to, failIfExists, false);
}

bool FileSystem::CreateDirectory(std::string_view path)
{
    const auto target = m_impl->Resolve(path);
    if (!target)
        return false;
    if (target->isRoot || target->exists)
        return Fail(ERROR_ALREADY_EXISTS);
    if (!target->parentExists)
        return Fail(ERROR_PATH_NOT_FOUND);
    if (!files::IsValidNewName(target->name))
        return Fail(ERROR_INVALID_NAME);
    // EEXIST can still occur here if another process created the name after Resolve, so it is
    // reported as ERROR_ALREADY_EXISTS.
    if (::mkdir(target->host.c_str(), 0777) != 0)
        return errno == EEXIST ? Fail(ERROR_ALREADY_EXISTS) : FailErrno(true);
    // The new folder is reported to Impl's folder-name list under its parent.
    m_impl->FolderNames().Added(target->parentHost, target->hostName);
    // A folder's creation time would otherwise follow its modification time.
    struct stat st = {};
    if (::lstat(target->host.c_str(), &st) == 0)
        m_impl->Attributes().Write(target->host, st, DosRecord{0, files::FileTimeNow()});
    SetLastError(ERROR_SUCCESS);
    return true;
}

bool FileSystem::ForceDirectories(std::string_view path)
{
    const std::string full = m_impl->FullPath(path);
    const auto split = files::SplitDrivePath(full);
    // An empty path, or a full path whose drive letter is not configured, gives
    // ERROR_PATH_NOT_FOUND.
    if (path.empty() || !split || !m_impl->DriveIndex(split->letter))
        return Fail(ERROR_PATH_NOT_FOUND);
    if (DirectoryExists(full)) {
        SetLastError(ERROR_SUCCESS);
        return true;
    }
    // Each prefix is tried from the top down. "C:\a\b\c" gives "C:\a", then "C:\a\b", then
    // "C:\a\b\c".
    for (std::size_t depth = 1; depth <= split->components.size(); ++depth) {
        const std::string level = files::JoinDrivePath(split->letter, split->components, depth);
        const auto target = m_impl->Resolve(level);
        if (!target)
            return false;
        if (target->exists) {
            if (!IsHostDirectory(target->host))
                return Fail(ERROR_ALREADY_EXISTS); // a file stands in the way
            continue;
        }
        // ERROR_ALREADY_EXISTS is accepted, so a level that appears between Resolve and mkdir does
        // not fail the walk.
        if (!CreateDirectory(level) && GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
    }
    SetLastError(ERROR_SUCCESS);
    return true;
}

bool FileSystem::RemoveDirectory(std::string_view path)
{
    const auto target = m_impl->Resolve(path);
    if (!target)
        return false;
    if (target->isRoot)
        return Fail(ERROR_ACCESS_DENIED);
    if (!target->exists)
        return Impl::FailMissing(*target);
    // The existence check and the mode come from the target's stat, not from following the link.
    if (S_ISLNK(target->st.st_mode)) {
        // The link goes; what it points to is never touched.
        if (!IsHostDirectory(target->host))
            return Fail(ERROR_DIRECTORY);
        if (::unlink(target->host.c_str()) != 0)
            return FailErrno(true);
        // The entry's name is the last component of its host path.
        m_impl->FolderNames().Removed(target->parentHost, target->host.substr(target->host.rfind('/') + 1));
        SetLastError(ERROR_SUCCESS);
        return true;
    }
    if (!S_ISDIR(target->st.st_mode))
        return Fail(ERROR_DIRECTORY);
    if (m_impl->Attributes().Effective(target->host, target->st).attributes & FILE_ATTRIBUTE_READONLY)
        return Fail(ERROR_ACCESS_DENIED);
    // POSIX lets rmdir report a non-empty folder as either ENOTEMPTY or EEXIST.
    if (::rmdir(target->host.c_str()) != 0)
        return (errno == ENOTEMPTY || errno == EEXIST) ? Fail(ERROR_DIR_NOT_EMPTY) : FailErrno(true);
    m_impl->FolderNames().Removed(target->parentHost, target->host.substr(target->host.rfind('/') + 1));
    // The folder's attribute record is dropped only for a real folder, never for a link.
    m_impl->Attributes().Forget(target->host);
    SetLastError(ERROR_SUCCESS);
    return true;
}

const std::vector<DriveConfig>& FileSystem::Drives() const
{
    return m_impl->Drives();
}

std::optional<std::string>
FileSystem::GetTempFileName(std::string_view folder, std::string_view prefix, unsigned unique)
{
    const auto target = m_impl->Resolve(folder);
    if (!target)
        return std::nullopt;
    if (!target->exists || !IsHostDirectory(target->host)) {
        SetLastError(ERROR_DIRECTORY);
        return std::nullopt;
    }
    // The prefix is cut to three UTF-8 characters, not three bytes.
    const std::string shortPrefix = FirstCharacters(prefix, 3);
    // As Windows: only the low 16 bits of `unique` make the name.
    if (unique != 0)
        return TempName(target->fullPath, shortPrefix, unique & 0xFFFF);
    std::string name;
    // The handle is dropped at once, which closes it. The created file stays on disk and reserves
    // the name.
    if (!CreateUniqueFile(*m_impl, target->fullPath, shortPrefix, name))
        return std::nullopt;
    SetLastError(ERROR_SUCCESS);
    return name;
}

// ---- whole files

std::optional<std::string> FileSystem::ReadWholeFile(std::string_view path) const
{
    // Sharing read, write and delete keeps this read from blocking other holders of the file.
    auto file = m_impl->OpenFile(path,
                                 GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 Disposition::OpenExisting,
                                 FILE_ATTRIBUTE_NORMAL,
                                 FILE_FLAG_SEQUENTIAL_SCAN);
    if (!file)
        return std::nullopt;
    std::string contents;
    char buffer[65536];
    for (;;) {
        std::size_t got = 0;
        // A failed read discards whatever was read so far.
        if (!file->Read(buffer, sizeof buffer, got))
            return std::nullopt;
        if (got == 0)
            break;
        contents.append(buffer, got);
    }
    SetLastError(ERROR_SUCCESS);
    return contents;
}

bool FileSystem::WriteWholeFileAtomic(std::string_view path, std::string_view data)
{
    const auto target = m_impl->Resolve(path);
    if (!target)
        return false;
    if (target->isRoot)
        return Fail(ERROR_ACCESS_DENIED);
    if (!target->parentExists)
        return Fail(ERROR_PATH_NOT_FOUND);
    // A name is checked for validity only when it is new. An existing file keeps its name.
    if (!target->exists && !files::IsValidNewName(target->name))
        return Fail(ERROR_INVALID_NAME);
    std::optional<DosRecord> previous;
    if (target->exists) {
        struct stat st = {};
        // An existing target must be a regular file, with links followed.
        if (::stat(target->host.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return Fail(ERROR_ACCESS_DENIED);
        previous = m_impl->Attributes().Effective(target->host, st);
        if (previous->attributes & FILE_ATTRIBUTE_READONLY)
            return Fail(ERROR_ACCESS_DENIED);
    }

    std::string tempPath;
    // The temporary file lives in the target's own folder, so the final step is a rename within
    // one drive.
    auto temp = CreateUniqueFile(*m_impl, ParentFolder(target->fullPath), "lmx", tempPath);
    if (!temp)
        return false;
    std::size_t written = 0;
    const bool ok = temp->Write(data.data(), data.size(), written) && temp->Flush();
    // The handle was opened without sharing, so it is closed before the rename. An open file
    // cannot be renamed unless every handle shares delete.
    temp.reset();
    if (ok) {
        // The temporary file is resolved again to get the host path and stat that Write and
        // RenameHost take.
        const auto tempTarget = m_impl->Resolve(tempPath);
        if (tempTarget && tempTarget->exists) {
            // The new contents keep the attributes and the creation time of the file they replace.
            if (previous) {
                // The replacement counts as changed content, so ARCHIVE is set on top of the old
                // attributes.
                previous->attributes |= FILE_ATTRIBUTE_ARCHIVE;
                m_impl->Attributes().Write(tempTarget->host, tempTarget->st, *previous);
            }
            // The existing target is passed only when there is one to replace.
            if (m_impl->RenameHost(*tempTarget, target->host, target->exists ? &*target : nullptr)) {
                SyncFolder(target->parentHost);
                return true;
            }
        }
    }
    // The old contents stay; the temporary file goes.
    const std::uint32_t error = GetLastError();
    m_impl->DeleteFile(tempPath, true);
    return Fail(error);
}

bool FileSystem::AppendToFile(std::string_view path, std::string_view data)
{
    // The handle closes when the function returns, releasing its share mode.
    auto file = OpenForAppend(path);
    if (!file)
        return false;
    std::size_t written = 0;
    if (!file->Write(data.data(), data.size(), written))
        return false;
    SetLastError(ERROR_SUCCESS);
    return true;
}

std::unique_ptr<FileHandle> FileSystem::OpenForAppend(std::string_view path)
{
    // Other appenders may hold the file at the same moment: every write lands at the end.
    return m_impl->OpenFile(path,
                            GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE,
                            Disposition::OpenAlways,
                            FILE_ATTRIBUTE_NORMAL,
                            0,
                            files::kOpenAppend);
}

} // namespace lumexa::platform
