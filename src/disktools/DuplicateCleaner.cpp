#include "disktools/DuplicateCleaner.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>

#include "core/FileVersion.h"
#include "core/Helpers.h"
#include "disktools/Crc32.h"
#include "disktools/FolderWalk.h"
#include "platform/Machine.h"
#include "platform/Text.h"
#include "platform/Types.h"

namespace lumexa::disktools {

namespace {

// Large enough that a read costs little beside the checksum, small enough to stay in the
// processor's second-level cache while the checksum runs over it.
constexpr std::size_t ReadBlock = 128 * 1024;

// Creation times compare to the millisecond: FILETIME ticks are 100 ns.
constexpr std::uint64_t TicksPerMillisecond = 10000;

template <typename T> int Descending(const T& a, const T& b)
{
    return a > b ? -1 : (b > a ? 1 : 0);
}

int DescendingText(std::string_view a, std::string_view b)
{
    const int c = a.compare(b);
    return c > 0 ? -1 : (c < 0 ? 1 : 0);
}

// What the comparison looks at, computed once per file.
struct TKey
{
    std::string foldedName; // SameName only
    std::uint64_t milliseconds = 0;
    std::uint64_t size = 0;
    TFileCrc crc;
};

// Unreadable files under the CRC rule: apart from each other by full path, folded first so that
// the order does not hang on letter case, then as written so that two paths are never equal.
int CompareUnreadable(const TFileInfo& a, const TFileInfo& b)
{
    const std::string pathA = a.FullPath();
    const std::string pathB = b.FullPath();
    const int c = DescendingText(platform::FoldCase(pathA), platform::FoldCase(pathB));
    return c != 0 ? c : DescendingText(pathA, pathB);
}

int CompareKeys(
    const TKey& a, const TKey& b, const TDuplicateRules& rules, const TFileInfo& fileA, const TFileInfo& fileB)
{
    if (rules.SameName) {
        if (const int c = DescendingText(a.foldedName, b.foldedName))
            return c;
    }
    if (rules.SameDateTime) {
        if (const int c = Descending(a.milliseconds, b.milliseconds))
            return c;
    }
    if (rules.SameSize || rules.SameCRC) {
        if (const int c = Descending(a.size, b.size))
            return c;
    }
    if (rules.SameCRC) {
        if (a.crc && b.crc)
            return Descending(*a.crc, *b.crc);
        if (a.crc)
            return -1;
        if (b.crc)
            return 1;
        return CompareUnreadable(fileA, fileB);
    }
    return 0;
}

TKey KeyOf(const TFileInfo& info, const TDuplicateRules& rules, TFileCrc crc)
{
    TKey key;
    if (rules.SameName)
        key.foldedName = platform::FoldCase(info.data.name);
    key.milliseconds = info.data.creationTime.ticks / TicksPerMillisecond;
    key.size = info.data.size;
    key.crc = crc;
    return key;
}

// The keys before the CRC (as enabled, the size always) as one text: files whose texts differ
// can never be duplicates, so only files sharing one with another file are read.
std::string PrefixOf(const TKey& key, const TDuplicateRules& rules)
{
    std::string text(16, '\0');
    const std::uint64_t ms = rules.SameDateTime ? key.milliseconds : 0;
    std::memcpy(text.data(), &key.size, 8);
    std::memcpy(text.data() + 8, &ms, 8);
    text += key.foldedName;
    return text;
}

} // namespace

TFileCrc FileCrc32(const std::string& path)
{
    const std::unique_ptr<platform::FileHandle> handle = platform::Machine::Current().Files().CreateFile(
        path,
        platform::GENERIC_READ,
        platform::FILE_SHARE_READ | platform::FILE_SHARE_WRITE | platform::FILE_SHARE_DELETE,
        platform::Disposition::OpenExisting,
        platform::FILE_ATTRIBUTE_NORMAL,
        platform::FILE_FLAG_SEQUENTIAL_SCAN);
    if (!handle)
        return std::nullopt;
    thread_local std::unique_ptr<char[]> buffer(new char[ReadBlock]);
    std::uint32_t crc = 0;
    for (;;) {
        std::size_t got = 0;
        if (!handle->Read(buffer.get(), ReadBlock, got))
            return std::nullopt;
        if (got == 0)
            break;
        crc = Crc32(crc, buffer.get(), got);
        if (got < ReadBlock)
            break;
    }
    return crc;
}

int CompareDuplicates(
    const TFileInfo& a, const TFileCrc& crcA, const TFileInfo& b, const TFileCrc& crcB, const TDuplicateRules& rules)
{
    return CompareKeys(KeyOf(a, rules, crcA), KeyOf(b, rules, crcB), rules, a, b);
}

int CompareDuplicateFiles(const TFileInfo& a, const TFileInfo& b, const TDuplicateRules& rules)
{
    TKey keyA = KeyOf(a, rules, std::nullopt);
    TKey keyB = KeyOf(b, rules, std::nullopt);
    if (rules.SameCRC) {
        // The CRC decides only when every earlier key ties.
        const TDuplicateRules before{rules.SameName, rules.SameDateTime, true, false};
        if (const int c = CompareKeys(keyA, keyB, before, a, b))
            return c;
        keyA.crc = FileCrc32(a.FullPath());
        keyB.crc = FileCrc32(b.FullPath());
    }
    return CompareKeys(keyA, keyB, rules, a, b);
}

std::vector<TFileInfo> ListedResults(const std::vector<TDuplicateSet>& sets, bool skipFirst)
{
    std::vector<TFileInfo> listed;
    for (const TDuplicateSet& set : sets) {
        std::size_t count = set.files.size();
        if (skipFirst && count > 0)
            --count; // the first file found stands last
        listed.insert(listed.end(), set.files.begin(), set.files.begin() + static_cast<std::ptrdiff_t>(count));
    }
    return listed;
}

// The found files and the reading of their checksums, shared by the walk and the reader.
struct TDuplicateCleaner::TState
{
    struct TEntry
    {
        TFileInfo info;
        TKey key;
    };
    struct TJob
    {
        std::size_t index;
        std::string path;
    };

    // Walk side (the scanner's thread only).
    std::vector<TEntry> entries;
    std::vector<bool> queued;
    // The first file of each prefix, or npos once the prefix has been queued.
    std::unordered_map<std::string, std::size_t> prefixes;

    // Shared, under `mutex`.
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<TJob> jobs;
    std::vector<TFileCrc> crcs;
    std::vector<bool> crcDone;
    bool walkOver = false;
};

TDuplicateCleaner::TDuplicateCleaner(std::vector<std::string> roots, TDuplicateOption options)
    : TThread(true)
    , m_roots(ScanRoots(roots))
    , m_options(std::move(options))
    , m_matcher(m_options.GetSearchMasks(),
                m_options.GetExcludedMasks(),
                core::JoinList(m_roots, ','),
                m_options.GetExcludedFolders())
{}

TDuplicateCleaner::~TDuplicateCleaner()
{
    StopAndWait();
}

void TDuplicateCleaner::Execute()
{
    const TDuplicateRules rules = m_options.Rules;
    TState state;

    // Reads queued files until the walk is over and the queue is empty, or a stop is asked.
    auto drain = [this, &state] {
        std::unique_lock lock(state.mutex);
        for (;;) {
            state.wake.wait(lock, [&] { return !state.jobs.empty() || state.walkOver || Terminated(); });
            if (Terminated())
                return;
            if (state.jobs.empty()) {
                if (state.walkOver)
                    return;
                continue;
            }
            TState::TJob job = std::move(state.jobs.front());
            state.jobs.pop_front();
            lock.unlock();
            const TFileCrc crc = FileCrc32(job.path);
            ++m_filesRead;
            if (!crc)
                ++m_filesUnreadable;
            lock.lock();
            state.crcs[job.index] = crc;
            state.crcDone[job.index] = true;
        }
    };
    std::thread reader;
    if (rules.SameCRC)
        reader = std::thread(drain);

    auto enqueue = [&state](std::size_t index, std::string path) {
        std::lock_guard lock(state.mutex);
        state.jobs.push_back({index, std::move(path)});
        state.wake.notify_one();
    };

    TWalkHooks hooks;
    hooks.stopped = [this] { return Terminated(); };
    if (OnFolder)
        hooks.folderEntered = [this](const std::string& entered) { Synchronize([&] { OnFolder(entered); }); };
    hooks.linkSkipped = [this] { ++m_skippedLinks; };
    hooks.file = [&](const std::string& parent, const platform::FindData& entry) {
        if (!m_options.IsCandidate(entry))
            return;
        ++m_filesCompared;
        const std::size_t index = state.entries.size();
        TState::TEntry found{TFileInfo{parent, entry, -1, {}}, {}};
        found.key = KeyOf(found.info, rules, std::nullopt);
        if (rules.SameCRC) {
            {
                std::lock_guard lock(state.mutex);
                state.crcs.emplace_back();
                state.crcDone.push_back(false);
            }
            auto [it, first] = state.prefixes.try_emplace(PrefixOf(found.key, rules), index);
            if (!first) {
                // A second file with these keys: both need their checksum, the first only once.
                if (it->second != std::string::npos) {
                    state.queued[it->second] = true;
                    enqueue(it->second, state.entries[it->second].info.FullPath());
                    it->second = std::string::npos;
                }
                state.queued.push_back(true);
                enqueue(index, found.info.FullPath());
            } else {
                state.queued.push_back(false);
            }
        }
        state.entries.push_back(std::move(found));
    };
    for (const std::string& root : m_roots) {
        if (Terminated())
            break;
        WalkFolder(root, m_matcher, hooks);
    }
    {
        std::lock_guard lock(state.mutex);
        state.walkOver = true;
    }
    state.wake.notify_all();
    if (rules.SameCRC) {
        drain(); // this thread reads too once its walk is done
        reader.join();
        state.prefixes.clear();
    }

    // The duplicate test in the order the files were found, against representatives kept sorted
    // (the design's linear search, whose first representative that the new file does not sort
    // after is the lower bound). A file whose checksum a stop left unread takes no part: it
    // cannot be told apart.
    auto less = [&](std::size_t a, std::size_t b) {
        const TState::TEntry& x = state.entries[a];
        const TState::TEntry& y = state.entries[b];
        return CompareKeys(x.key, y.key, rules, x.info, y.info) < 0;
    };
    // Each representative with the files found equal to it, itself first.
    std::map<std::size_t, std::vector<std::size_t>, decltype(less)> representatives(less);
    for (std::size_t i = 0; i < state.entries.size(); ++i) {
        if (rules.SameCRC && state.queued[i]) {
            if (!state.crcDone[i])
                continue;
            state.entries[i].key.crc = state.crcs[i];
        }
        const auto [it, added] = representatives.try_emplace(i);
        it->second.push_back(i);
    }

    // Sets in the representatives' order; within a set each file was inserted before the
    // equal ones already listed, so the file found last stands first.
    m_sets.clear();
    for (auto& [representative, members] : representatives) {
        if (members.size() < 2)
            continue;
        TDuplicateSet set;
        set.files.reserve(members.size());
        for (auto it = members.rbegin(); it != members.rend(); ++it)
            set.files.push_back(std::move(state.entries[*it].info));
        m_sets.push_back(std::move(set));
    }
    representatives.clear();

    if (ReadVersions) {
        for (TDuplicateSet& set : m_sets)
            for (TFileInfo& info : set.files)
                info.version = core::GetFileVersionInfo(info.FullPath());
    }
    if (OnSets)
        Synchronize([this] { OnSets(m_sets); });
    if (OnFile) {
        for (TFileInfo& info : Results())
            Synchronize([&] { OnFile(std::move(info)); });
    }
    if (OnDone)
        Synchronize([this] { OnDone(); });
}

} // namespace lumexa::disktools
