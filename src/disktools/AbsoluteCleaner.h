#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/FileVersion.h"
#include "disktools/Matcher.h"
#include "disktools/TempOption.h"
#include "platform/FileSystem.h"
#include "platform/Thread.h"

// The obsolete and junk files scan: the worker thread that walks the chosen roots and keeps
// the files that match the junk masks and the criteria of Software\TempOption, and the found
// file with its columns and sort order.
namespace lumexa::disktools {

// One file a disk-cleaner scan found.
struct TFileInfo
{
    std::string folder; // without trailing backslash
    platform::FindData data;
    int iconIndex = -1; // the small shell icon (platform/ShellIcons.h); -1 while unknown
    core::TFileVersion version;

    std::string FullPath() const { return folder + "\\" + data.name; }
};

enum class TFileColumn
{
    Name,
    Folder,
    Type,
    Size,
    Modified,
    Attributes,
    Version,
    FileInfo,
    Creation,
    LastWrite,
    LastAccess,
};
inline constexpr int FileColumnCount = 11;

// The text of a column, as the result lists show it (times as stored, UTC).
std::string ColumnText(const TFileInfo& info, TFileColumn column);
// Sorts by the value a column shows: texts without regard to case, sizes as numbers, times
// as times ("Last Write" by its date alone). Stable, O(n log n); descending keeps equal
// entries in their order too.
void SortFileInfos(std::vector<TFileInfo>& files, TFileColumn column, bool ascending);
// The same over the first `count` entries only (the visible ones).
void SortFileInfos(std::vector<TFileInfo>& files, std::size_t count, TFileColumn column, bool ascending);

// Roots as the scan takes them: trailing backslash removed, empty ones and those inside
// another root (IsUnderFolder) dropped, whichever comes first.
std::vector<std::string> ScanRoots(const std::vector<std::string>& roots);

class TAbsoluteCleaner : public platform::TThread
{
public:
    // Events, each run on the user-interface thread (Synchronize) while the scanner waits.
    std::function<void(const std::string& folder)> OnFolder;
    std::function<void(TFileInfo info)> OnFile;
    std::function<void()> OnDone;

    // Created suspended, with its matcher built from the checked masks and folders to skip.
    TAbsoluteCleaner(std::vector<std::string> roots, TTempOption options);
    ~TAbsoluteCleaner() override;

    // Folders left alone because they are symbolic links or mount points, and folders that
    // could not be listed (counted for the CLI's summary).
    std::size_t SkippedLinks() const { return m_skippedLinks.load(); }

protected:
    void Execute() override;

private:
    void ScanFolder(const std::string& folder);

    std::vector<std::string> m_roots;
    TTempOption m_options;
    TMatcher m_matcher;
    TTextBuffer m_buffer;
    std::atomic<std::size_t> m_skippedLinks{0};
};

} // namespace lumexa::disktools
