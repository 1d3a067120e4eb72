/*
 * Keeps a recycle bin for each of the machine's drives under its state folder. Each drive letter
 * has a folder holding copies of recycled files, named by ids "D<letter><number><ext>", and a
 * tab-separated records file with one line per copy: its original path, deletion time, size,
 * attributes and file times. Recycle copies a file in, writes the records, then deletes the
 * original. Restore copies a file back, then drops its record and its copy. Every change that
 * reads and rewrites records runs under a StoreLock, while Items and Query read without it;
 * failures are reported as Win32 codes through the last error.
 */
#include "platform/RecycleBin.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Machine.h"
#include "platform/Text.h"
#include "platform/WindowsPath.h"

namespace lumexa::platform {

namespace {

namespace fs = std::filesystem;

// The standard DELETE access right, requested in CopyOut so the file's share modes are checked
// against deleting it.
constexpr std::uint32_t DELETE_ACCESS = 0x00010000;
// The records file inside each drive folder; WriteRecords writes a sibling with ".tmp" appended
// and renames it over this one.
constexpr const char* RecordsFile = "INFO";
// Buffer size for copies in and out of the bin, 1 MiB.
constexpr std::size_t CopyBlock = 1 << 20;

// Accepts only a whole, non-empty run of decimal digits that fits in 64 bits: "12" gives 12, while
// "12a", "-1" and "" give nullopt.
std::optional<std::uint64_t> ParseNumber(std::string_view text)
{
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// The extension of the file name of a Windows path, with its dot.
std::string ExtensionOf(std::string_view path)
{
    // Stops at the last dot or backslash, whichever comes later: "C:\dir\x.txt" gives ".txt", but
    // "C:\a.b\file" hits the backslash first and gives "".
    const std::size_t at = path.find_last_of(".\\");
    return at == std::string_view::npos || path[at] != '.' ? std::string() : std::string(path.substr(at));
}

// The number in an id "D<letter><number><ext>"; 0 when it has none.
std::uint64_t NumberOf(const std::string& id)
{
    // Reads digits from the third character up to the first non-digit: "DC12.txt" gives 12, and
    // "DC.txt" gives 0.
    std::uint64_t value = 0;
    for (std::size_t i = 2; i < id.size() && id[i] >= '0' && id[i] <= '9'; ++i)
        value = value * 10 + static_cast<std::uint64_t>(id[i] - '0');
    return value;
}

// Loops over short writes and retries on EINTR; any other failure returns false with errno left
// from the failing write.
bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

} // namespace

// Serialises changes to the bin between threads (the mutex) and processes (an exclusive flock
// on a file of the store) that act on the same machine.
class RecycleBin::StoreLock
{
public:
    // The mutex is taken before the flock, so threads of this process queue on the mutex and only
    // one of them waits on the file lock. When the lock file cannot be opened, only the mutex is
    // held.
    StoreLock(const RecycleBin& bin)
        : m_lock(bin.m_mutex)
    {
        const std::string folder = bin.m_machine.StateFolder() + "/recycle";
        std::error_code ignored;
        fs::create_directories(folder, ignored);
        m_fd = ::open((folder + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (m_fd >= 0) {
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~StoreLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // releases the flock
    }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

private:
    // Declared before m_fd, so the destructor's close drops the flock before this member releases
    // the mutex.
    std::unique_lock<std::mutex> m_lock;
    int m_fd = -1;
};

RecycleBin::RecycleBin(Machine& machine)
    : m_machine(machine)
{}

// A blank rootPath means every configured drive. Otherwise the full path's first character,
// upper-cased, must be a configured drive letter: "c:\x" gives {'C'}, and a path without ":" in
// its second place gives nullopt.
std::optional<std::vector<char>> RecycleBin::Letters(std::string_view rootPath) const
{
    std::vector<char> letters;
    const std::vector<DriveConfig>& drives = m_machine.Files().Drives();
    if (Trim(rootPath).empty()) {
        for (const DriveConfig& drive : drives)
            letters.push_back(drive.letter);
        return letters;
    }
    const std::string full = m_machine.Files().FullPath(rootPath);
    if (full.size() < 2 || full[1] != ':')
        return std::nullopt;
    const char letter = UpperCase(full.substr(0, 1))[0];
    const bool known =
        std::any_of(drives.begin(), drives.end(), [&](const DriveConfig& d) { return d.letter == letter; });
    if (!known)
        return std::nullopt;
    letters.push_back(letter);
    return letters;
}

std::string RecycleBin::DriveFolder(char letter) const
{
    return m_machine.StateFolder() + "/recycle/" + std::string(1, letter);
}

// A missing records file yields an empty list. Fields are id, path, deletion ticks, size,
// attributes, creation ticks and write ticks; a line needs a non-empty id and five valid numbers.
std::vector<RecycledItem> RecycleBin::ReadRecords(char letter) const
{
    std::vector<RecycledItem> items;
    std::ifstream in(DriveFolder(letter) + "/" + RecordsFile, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> fields = SplitAt(line, '\t');
        if (fields.size() != 7)
            continue; // a damaged line is skipped, the rest of the bin stays usable
        const auto deleted = ParseNumber(fields[2]);
        const auto size = ParseNumber(fields[3]);
        const auto attributes = ParseNumber(fields[4]);
        const auto created = ParseNumber(fields[5]);
        const auto written = ParseNumber(fields[6]);
        if (fields[0].empty() || !deleted || !size || !attributes || !created || !written)
            continue;
        items.push_back(RecycledItem{fields[0],
                                     fields[1],
                                     FileTime{*deleted},
                                     *size,
                                     static_cast<std::uint32_t>(*attributes),
                                     FileTime{*created},
                                     FileTime{*written}});
    }
    return items;
}

// Writes fields in the order ReadRecords parses them; returns false with the last error set when
// the temporary file cannot be written, synced or renamed.
bool RecycleBin::WriteRecords(char letter, const std::vector<RecycledItem>& items) const
{
    const std::string folder = DriveFolder(letter);
    std::string text;
    for (const RecycledItem& item : items) {
        text += item.id + "\t" + item.originalPath + "\t" + std::to_string(item.deletionTime.ticks) + "\t" +
                std::to_string(item.size) + "\t" + std::to_string(item.attributes) + "\t" +
                std::to_string(item.creationTime.ticks) + "\t" + std::to_string(item.lastWriteTime.ticks) + "\n";
    }
    // A temporary file renamed over the records: a failure leaves the old records whole.
    const std::string temp = folder + "/" + RecordsFile + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return FailErrno();
    const bool ok = WriteAll(fd, text.data(), text.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || ::rename(temp.c_str(), (folder + "/" + RecordsFile).c_str()) != 0) {
        // The error is taken from errno before unlink can overwrite it.
        const bool failed = FailErrno();
        ::unlink(temp.c_str());
        return failed;
    }
    return true;
}

// Copies a machine file to a new host file. O_EXCL means an existing copy is never overwritten.
// `size` ends as the number of bytes copied. On any failure the partial host file is removed and
// the copy's error is reported.
bool RecycleBin::CopyOut(std::string_view path, const std::string& hostTarget, std::uint64_t& size)
{
    // Delete access checks the share modes up front: a file that some handle holds without
    // delete sharing is refused before anything is copied.
    auto source = m_machine.Files().CreateFile(path,
                                               GENERIC_READ | DELETE_ACCESS,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                               Disposition::OpenExisting,
                                               FILE_ATTRIBUTE_NORMAL,
                                               FILE_FLAG_SEQUENTIAL_SCAN);
    if (!source)
        return false;
    const int fd = ::open(hostTarget.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return FailErrno();
    std::vector<char> buffer(CopyBlock);
    size = 0;
    bool ok = true;
    for (;;) {
        std::size_t got = 0;
        if (!source->Read(buffer.data(), buffer.size(), got)) {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        if (!WriteAll(fd, buffer.data(), got)) {
            ok = FailErrno();
            break;
        }
        size += got;
    }
    if (ok && ::fsync(fd) != 0)
        ok = FailErrno();
    ::close(fd);
    if (!ok) {
        // Saved before unlink, so the reported error is the copy's and not the cleanup's.
        const std::uint32_t error = GetLastError();
        ::unlink(hostTarget.c_str());
        return Fail(error);
    }
    return true;
}

bool RecycleBin::Recycle(std::string_view path)
{
    FileSystem& files = m_machine.Files();
    // The record keeps the path as the folders store it, whatever case the caller wrote.
    const std::string written = files.FullPath(path);
    const auto host = files.HostPath(written);
    // A path that maps to no host file keeps the caller's full path as written.
    const std::string full = host ? files.WindowsPath(*host).value_or(written) : written;
    const std::uint32_t attributes = files.GetFileAttributes(full);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    // As DeleteFile: folders, links and read-only files are refused.
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY))
        return Fail(ERROR_ACCESS_DENIED);
    const auto letters = Letters(full);
    const auto times = files.GetFileTimes(full);
    if (!letters || !times)
        return Fail(ERROR_PATH_NOT_FOUND);
    // A full path names one drive, so Letters returned exactly one letter here.
    const char letter = letters->front();

    // The lock is taken only after the checks. Numbering, copying and rewriting the records happen
    // under it, so two callers cannot pick the same id or lose each other's records.
    StoreLock lock(*this);
    std::error_code ec;
    fs::create_directories(DriveFolder(letter), ec);
    std::vector<RecycledItem> items = ReadRecords(letter);
    // The next id is one above the highest number in the records. With "DC3.txt" and "DC7"
    // recorded, a ".log" file becomes "DC8.log", or "DC9.log" if a file "DC8.log" already lies in
    // the folder.
    std::uint64_t number = 0;
    for (const RecycledItem& item : items)
        number = std::max(number, NumberOf(item.id));
    RecycledItem item;
    std::string stored;
    do {
        item.id = "D" + std::string(1, letter) + std::to_string(++number) + ExtensionOf(full);
        stored = DriveFolder(letter) + "/" + item.id;
    } while (::access(stored.c_str(), F_OK) == 0); // a copy left without its record by a crash

    // CopyOut fills item.size with the bytes actually copied.
    if (!CopyOut(full, stored, item.size))
        return false;
    item.originalPath = full;
    item.deletionTime = m_machine.Clock().NowUtc();
    item.attributes = attributes;
    item.creationTime = times->creationTime;
    item.lastWriteTime = times->lastWriteTime;
    items.push_back(item);
    // The record is written before the file goes, and taken back if it cannot go: a file is
    // never lost between the drive and the bin.
    if (!WriteRecords(letter, items)) {
        const std::uint32_t error = GetLastError();
        ::unlink(stored.c_str());
        return Fail(error);
    }
    // If the original cannot be deleted, the new record is dropped and the copy removed. The
    // result of that rewrite is not checked.
    if (!files.DeleteFile(full)) {
        const std::uint32_t error = GetLastError();
        items.pop_back();
        WriteRecords(letter, items);
        ::unlink(stored.c_str());
        return Fail(error);
    }
    SetLastError(ERROR_SUCCESS);
    return true;
}

// Unknown roots give an empty list. Items come drive by drive, each in its records' order.
std::vector<RecycledItem> RecycleBin::Items(std::string_view rootPath) const
{
    std::vector<RecycledItem> all;
    const auto letters = Letters(rootPath);
    if (!letters)
        return all;
    for (const char letter : *letters) {
        std::vector<RecycledItem> items = ReadRecords(letter);
        all.insert(all.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    }
    return all;
}

// Unknown roots set ERROR_INVALID_PARAMETER. An empty bin gives a zero count and size with
// success.
std::optional<RecycleBinInfo> RecycleBin::Query(std::string_view rootPath) const
{
    if (!Letters(rootPath)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    RecycleBinInfo info;
    for (const RecycledItem& item : Items(rootPath)) {
        info.size += item.size;
        ++info.count;
    }
    SetLastError(ERROR_SUCCESS);
    return info;
}

// Flags are ignored. Each drive folder is removed whole, records included, and a missing folder is
// no error. The first failure stops the loop, so drives before it are already emptied.
bool RecycleBin::Empty(std::string_view rootPath, std::uint32_t /*flags*/)
{
    const auto letters = Letters(rootPath);
    if (!letters)
        return Fail(ERROR_INVALID_PARAMETER);
    StoreLock lock(*this);
    for (const char letter : *letters) {
        std::error_code ec;
        fs::remove_all(DriveFolder(letter), ec);
        if (ec)
            return Fail(Win32ErrorFromErrno(ec.value()));
    }
    SetLastError(ERROR_SUCCESS);
    return true;
}

// Restores with CreateNew, so an existing file at the original path makes the restore fail and
// keeps the bin entry. Missing parent folders are created first. Creation and write times are put
// back, while access time is left as it is.
bool RecycleBin::CopyIn(const std::string& hostSource, const RecycledItem& item)
{
    FileSystem& files = m_machine.Files();
    const std::string folder = ParentFolder(item.originalPath);
    if (!folder.empty() && !files.ForceDirectories(folder))
        return false;
    const int fd = ::open(hostSource.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return FailErrno();
    auto target = files.CreateFile(item.originalPath, GENERIC_WRITE, FILE_SHARE_NONE, Disposition::CreateNew);
    if (!target) {
        ::close(fd);
        return false;
    }
    std::vector<char> buffer(CopyBlock);
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0 || FailErrno();
            break;
        }
        std::size_t put = 0;
        if (!target->Write(buffer.data(), static_cast<std::size_t>(got), put)) {
            ok = false;
            break;
        }
    }
    ::close(fd);
    if (ok)
        ok = target->Flush() && target->SetTimes(&item.creationTime, nullptr, &item.lastWriteTime);
    // The handle is closed before the file is deleted on failure or its attributes are set. A
    // read-only attribute is thus applied only after writing.
    target.reset();
    if (!ok) {
        // No half-restored file stays behind.
        const std::uint32_t error = GetLastError();
        files.DeleteFile(item.originalPath);
        return Fail(error);
    }
    // The result of setting attributes is not checked; the restore counts as done once the content
    // and times are in place.
    files.SetFileAttributes(item.originalPath, item.attributes);
    return true;
}

bool RecycleBin::Restore(std::string_view id)
{
    // A valid id needs "D", an upper-case drive letter and at least one more character. The letter
    // picks the drive folder to search.
    if (id.size() < 3 || id[0] != 'D' || id[1] < 'A' || id[1] > 'Z')
        return Fail(ERROR_FILE_NOT_FOUND);
    const char letter = id[1];
    StoreLock lock(*this);
    std::vector<RecycledItem> items = ReadRecords(letter);
    const auto found = std::find_if(items.begin(), items.end(), [&](const RecycledItem& i) { return i.id == id; });
    if (found == items.end())
        return Fail(ERROR_FILE_NOT_FOUND);
    const std::string host = DriveFolder(letter) + "/" + found->id;
    if (!CopyIn(host, *found))
        return false;
    // The record and the bin copy go only after CopyIn succeeded, so a failed restore leaves the
    // item in the bin. The records rewrite's result is not checked.
    items.erase(found);
    WriteRecords(letter, items);
    ::unlink(host.c_str());
    SetLastError(ERROR_SUCCESS);
    return true;
}

} // namespace lumexa::platform
