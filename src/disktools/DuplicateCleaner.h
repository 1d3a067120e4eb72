#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "disktools/AbsoluteCleaner.h"
#include "disktools/DuplicateOption.h"
#include "disktools/Matcher.h"
#include "platform/Thread.h"

// The duplicate files scan: the order that decides which files are duplicates, and the worker
// thread that walks the chosen roots and hands over the duplicate sets in that order.
namespace lumexa::disktools {

// A file's CRC-32 as the CRC rule sees it; nullopt for a file that cannot be read whole.
using TFileCrc = std::optional<std::uint32_t>;

// The CRC-32 (zip's, CRC-32/ISO-HDLC) of a file's whole contents, opened for reading with every
// sharing allowed; nullopt when it cannot be opened or a read fails.
TFileCrc FileCrc32(const std::string& path);

// The three-way order of the duplicate test: negative when `a` sorts before `b`, 0 when they are
// duplicates, positive when `a` sorts after `b`. The checked rules decide in the order name
// (without regard to case), creation time (to the millisecond), size, then size and CRC; the
// greater value sorts first. Under the CRC rule an unreadable file is never equal to another:
// it sorts after every readable file of its size, and unreadable files among themselves by full
// path. With no rule checked every two files are equal.
int CompareDuplicates(
    const TFileInfo& a, const TFileCrc& crcA, const TFileInfo& b, const TFileCrc& crcB, const TDuplicateRules& rules);
// The same, reading both files' CRC-32 when the CRC rule is reached (the wizard and tests).
int CompareDuplicateFiles(const TFileInfo& a, const TFileInfo& b, const TDuplicateRules& rules);

// One set of duplicates, every member in the results order: the file found last first, the
// first file found (the representative) last.
struct TDuplicateSet
{
    std::vector<TFileInfo> files;
};

// The wizard's results list: the members of every set in order, without each set's first file
// found while "First file from dublicates" (`skipFirst`) is checked.
std::vector<TFileInfo> ListedResults(const std::vector<TDuplicateSet>& sets, bool skipFirst);

class TDuplicateCleaner : public platform::TThread
{
public:
    // Events, each run on the user-interface thread (Synchronize) while the scanner waits.
    // A folder the walk enters (the progress label).
    std::function<void(const std::string& folder)> OnFolder;
    // Each listed result in the results order, once the walk is over and the sets are known.
    std::function<void(TFileInfo info)> OnFile;
    // Every duplicate set in the results order (before the OnFile calls).
    std::function<void(const std::vector<TDuplicateSet>& sets)> OnSets;
    std::function<void()> OnDone;
    // Off: results carry no version information (the CLI, which shows none).
    bool ReadVersions = true;

    // Created suspended, with its matcher built from the search masks, the excluded masks, the
    // roots and the excluded folders.
    TDuplicateCleaner(std::vector<std::string> roots, TDuplicateOption options);
    ~TDuplicateCleaner() override;

    const std::vector<std::string>& Roots() const { return m_roots; }
    const TDuplicateOption& Options() const { return m_options; }

    // After the thread has finished: the sets and the listed results.
    const std::vector<TDuplicateSet>& Sets() const { return m_sets; }
    std::vector<TFileInfo> Results() const { return ListedResults(m_sets, m_options.SkipFirst); }

    // Folders left alone because they are symbolic links or mount points.
    std::size_t SkippedLinks() const { return m_skippedLinks.load(); }
    // Files that passed the pre-tests and took part in the duplicate test.
    std::size_t FilesCompared() const { return m_filesCompared.load(); }
    // Files whose CRC-32 was computed (each at most once), and those that could not be read.
    std::size_t FilesRead() const { return m_filesRead.load(); }
    std::size_t FilesUnreadable() const { return m_filesUnreadable.load(); }

protected:
    void Execute() override;

private:
    struct TState;

    std::vector<std::string> m_roots;
    TDuplicateOption m_options;
    TMatcher m_matcher;
    std::vector<TDuplicateSet> m_sets;
    std::atomic<std::size_t> m_skippedLinks{0};
    std::atomic<std::size_t> m_filesCompared{0};
    std::atomic<std::size_t> m_filesRead{0};
    std::atomic<std::size_t> m_filesUnreadable{0};
};

} // namespace lumexa::disktools
