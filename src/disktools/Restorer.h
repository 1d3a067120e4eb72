#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "disktools/BackupFile.h"
#include "platform/Result.h"
#include "platform/Thread.h"
#include "platform/Types.h"

// The restorer: lists the remover's backups in "Backup" of the program folder, the files one
// of them holds, and writes chosen files back where they came from with their attributes and
// times. A backup is checked whole before anything is written: a damaged ".bcf" or an archive
// with one entry name that is not "C/dir/file" restores nothing.
namespace lumexa::disktools {

// A backup file or one file inside a backup.
struct TRestoreEntry
{
    std::string path; // full path: of the backup, or where the entry goes back to
    std::uint64_t size = 0;
    std::uint32_t attributes = 0;
    platform::FileTime creationTime;
    platform::FileTime lastAccessTime;
    platform::FileTime lastWriteTime;
    std::uint32_t count = 0; // a backup's file count
    bool damaged = false;    // a backup that cannot be read whole
};

// What the restorer tells the window (or the CLI) that started it, on the host's thread.
class IRestorerHost
{
public:
    virtual ~IRestorerHost() = default;
    virtual void BackupFound(const TRestoreEntry& backup) = 0;
    virtual void EntryFound(const TRestoreEntry& entry) = 0;
    virtual void EntryRestored(const TRestoreEntry& entry) = 0;
    // Why a backup or a file could not be read or written (the error log's and box's text).
    virtual void RestoreError(const std::string& message) = 0;
};

// The ".bcf" records of a file of `fileSize` bytes, each checked (count, size, path field with
// its zero byte, an absolute drive path) before any is used; a failure carries the damaged
// backup message. Pure, for the fuzzer.
platform::Result<std::vector<TBackupRecord>> ValidateBackupRecords(const platform::TReadAt& read,
                                                                   std::uint64_t fileSize);

// The full paths the entry names of an archive stand for, in order; a failure, naming the
// first bad name, when any one is not "C/dir/file" (every name is checked first).
platform::Result<std::vector<std::string>> PathsOfZipEntries(const std::vector<std::string>& names);

enum class TRestoreMode
{
    ListBackups,
    ListEntries,
    Restore,
};

class TRestorer : public platform::TThread
{
public:
    // Created suspended. `backup` is the backup's full path (modes ListEntries and Restore);
    // `selection` the entries to restore (full paths, any case), empty for all of them.
    TRestorer(IRestorerHost& host, TRestoreMode mode, std::string backup = {}, std::vector<std::string> selection = {});

    // The same steps without a thread, for the CLI and the tests.
    void ListBackups();
    bool ListEntries();
    bool Restore();

protected:
    void Execute() override;

private:
    bool Selected(const std::string& path) const;
    // Writes `size` bytes from `fill` to a temporary file beside `target`, checks its size and
    // then puts it in place of any existing file, with the given attributes and times.
    template <typename Fill> bool WriteBack(const TRestoreEntry& entry, Fill fill);
    void Report(void (IRestorerHost::*call)(const TRestoreEntry&), const TRestoreEntry& entry);
    void Error(const std::string& message);

    IRestorerHost& m_host;
    TRestoreMode m_mode;
    std::string m_backup;
    std::vector<std::string> m_selection;
};

} // namespace lumexa::disktools
