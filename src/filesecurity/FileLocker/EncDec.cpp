/*
 * Runs TFileLocker over the rows of the lock and unlock lists on a worker thread. ProcessFile
 * locks or unlocks one file, counts it towards the percent, and reports through callbacks run via
 * Synchronize. Its false return ends the run. TFilesEncDec handles the file rows and TFolderEncDec
 * each folder row's gathered files. Both reset the locker's state first and, when unlocking, tick
 * a row before its files so that a failure can untick it. TTargetCounter only gathers what a run
 * would process.
 */
#include "filesecurity/FileLocker/EncDec.h"

#include <utility>

namespace lumexa::filesecurity {

TEncDec::TEncDec(std::vector<TLockRow> rows,
                 int total,
                 int startCount,
                 std::size_t cipherIndex,
                 std::size_t hashIndex,
                 TLockMode mode,
                 std::string password)
    : m_rows(std::move(rows))
    , m_locker(cipherIndex, hashIndex, std::move(password))
    , m_total(total)
    , m_count(startCount)
    , m_mode(mode)
{}

TEncDec::~TEncDec() = default;

void TEncDec::Tick(std::size_t row, bool ticked)
{
    // `row` must index m_rows; it is not checked here.
    m_rows[row].ticked = ticked;
    Synchronize([&] {
        if (OnRowTicked)
            OnRowTicked(row, ticked);
    });
}

bool TEncDec::ProcessFile(const std::string& path, std::size_t row)
{
    // m_mode decides the direction; the file's name is not consulted here.
    const TLockResult result = m_mode == TLockMode::Lock ? m_locker.LockFile(path) : m_locker.UnlockFile(path);
    // Unlock: a row any of whose files is still locked afterwards (rejected, kept, failed)
    // stays in the list, unticked.
    if (m_mode == TLockMode::Unlock && result.outcome != TLockOutcome::Done)
        Tick(row, false);
    ++m_count;
    // Truncated, not rounded.
    const int percent = m_total > 0 ? static_cast<int>(static_cast<long long>(m_count) * 100 / m_total) : 100;
    Synchronize([&] {
        if (OnProgress)
            OnProgress(percent);
        if (OnFileDone)
            OnFileDone(path, result);
    });
    // Only RunEnded stops the run; a failed or refused file lets it go on to the next.
    return result.outcome != TLockOutcome::RunEnded;
}

TTargetCounter::TTargetCounter(std::vector<TLockRow> rows, TLockMode mode)
    : m_rows(std::move(rows))
    , m_mode(mode)
{}

TTargetCounter::~TTargetCounter()
{
    StopAndWait();
}

void TTargetCounter::Execute()
{
    // The stop test lets Terminate cut a long walk short.
    m_targets = CollectRunTargets(m_rows, m_mode, [this] { return Terminated(); });
}

void TFilesEncDec::Execute()
{
    // Counters start afresh for each run.
    m_locker.ResetState();
    for (std::size_t row = 0; row < m_rows.size() && !Terminated(); ++row) {
        if (m_rows[row].type != TLockRowType::File)
            continue;
        if (Mode() == TLockMode::Unlock)
            Tick(row, true);
        // A file row's path is its folder column joined to its caption.
        if (!ProcessFile(m_rows[row].folder + m_rows[row].caption, row))
            return;
    }
}

void TFolderEncDec::Execute()
{
    m_locker.ResetState();
    for (std::size_t row = 0; row < m_rows.size() && !Terminated(); ++row) {
        if (m_rows[row].type != TLockRowType::Folder)
            continue;
        if (Mode() == TLockMode::Unlock)
            Tick(row, true);
        std::vector<std::string> targets;
        // The walk checks Terminated too, so stopping does not wait for a large tree to be listed.
        CollectLockTargets(RowPath(m_rows[row]), Mode(), targets, nullptr, [this] { return Terminated(); });
        for (const std::string& target : targets) {
            // Termination is checked before each file, not only between rows.
            if (Terminated() || !ProcessFile(target, row))
                return;
        }
    }
}

} // namespace lumexa::filesecurity
