/*
 * Keeps a running figure of the bytes used on a drive with a virtual capacity. A walk of the host
 * folder sets the figure, and Grow, Reserve, Settle and Shrink then adjust it under m_mutex. The
 * first walk may run on a detached thread that shares a Walk object with the account; AdoptWalk
 * folds its result in before any adjustment, so no change lands on a figure that is about to be
 * overwritten. Each walk raises m_generation, which lets Settle ignore reservations taken against
 * an older figure.
 */
#include "platform/files/SpaceAccount.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumexa::platform::files {

namespace {

// Example: size 5000 with cluster 4096 gives 8192; a size of 0 stays 0, and a cluster of 0 leaves
// the size as it is.
std::uint64_t RoundUp(std::uint64_t size, std::uint64_t cluster)
{
    return cluster == 0 ? size : (size + cluster - 1) / cluster * cluster;
}

} // namespace

std::uint64_t UsedBytesUnder(const std::string& hostRoot, std::uint64_t clusterSize, const std::atomic<bool>* stop)
{
    const int rootFd = ::open(hostRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0)
        return 0;
    struct stat rootStat = {};
    ::fstat(rootFd, &rootStat);
    std::uint64_t used = 0;
    // Directories go on a stack of open descriptors rather than being visited by recursion;
    // fdopendir takes ownership of each one, so closedir closes it.
    std::vector<int> pending{rootFd};
    while (!pending.empty()) {
        const int dirFd = pending.back();
        pending.pop_back();
        DIR* dir = ::fdopendir(dirFd);
        if (!dir) {
            ::close(dirFd);
            continue;
        }
        while (const dirent* entry = ::readdir(dir)) {
            // Once stopped, every directory still pending is opened and then left at its first
            // entry, so all the descriptors are still closed.
            if (stop && stop->load(std::memory_order_relaxed))
                break;
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            struct stat st = {};
            if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (S_ISREG(st.st_mode)) {
                used += RoundUp(static_cast<std::uint64_t>(st.st_size), clusterSize);
            } else if (S_ISDIR(st.st_mode) && st.st_dev == rootStat.st_dev) {
                const int child = ::openat(dirFd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (child >= 0)
                    pending.push_back(child);
            }
        }
        ::closedir(dir);
    }
    return used;
}

// A walk on its own thread. The thread holds it too, so neither outlives what it uses.
struct SpaceAccount::Walk
{
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::uint64_t used = 0;
    std::atomic<bool> stop{false};
    std::chrono::steady_clock::time_point startedAt = std::chrono::steady_clock::now();
    // A forked child has the object but not the thread: it walks for itself.
    pid_t process = ::getpid();

    void WaitUntilDone()
    {
        std::unique_lock lock(mutex);
        finished.wait(lock, [this] { return done; });
    }
};

SpaceAccount::SpaceAccount(std::string hostRoot, std::uint64_t capacity, std::uint64_t clusterSize)
    : m_hostRoot(std::move(hostRoot))
    , m_capacity(capacity)
    , m_clusterSize(clusterSize == 0 ? 4096 : clusterSize)
{}

SpaceAccount::~SpaceAccount()
{
    // Only the process that started the thread waits for it; a forked child has no such thread and
    // would wait forever.
    if (m_walk && m_walk->process == ::getpid()) {
        m_walk->stop.store(true);
        m_walk->WaitUntilDone();
    }
}

void SpaceAccount::Prepare()
{
    std::lock_guard lock(m_mutex);
    if (m_walked || m_walk)
        return;
    auto walk = std::make_shared<Walk>();
    try {
        // The thread captures copies and a shared pointer, never `this`.
        std::thread([walk, root = m_hostRoot, cluster = m_clusterSize] {
            const std::uint64_t used = UsedBytesUnder(root, cluster, &walk->stop);
            std::lock_guard done(walk->mutex);
            walk->used = used;
            walk->done = true;
            walk->finished.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        // m_walk stays empty, so the next WalkIfNeeded walks on the caller's thread.
        return; // no thread to be had: the first need walks, as without Prepare
    }
    m_walk = std::move(walk);
}

void SpaceAccount::AwaitWalk()
{
    std::lock_guard lock(m_mutex);
    AdoptWalk();
}

void SpaceAccount::AdoptWalk()
{
    if (!m_walk)
        return;
    // m_walk is cleared before the process check, so a forked child drops the parent's walk; with
    // m_walked still false, it walks for itself at its next need.
    const std::shared_ptr<Walk> walk = std::move(m_walk);
    if (walk->process != ::getpid())
        return;
    walk->WaitUntilDone();
    m_used = walk->used;
    // Raising the generation voids every reservation taken before this figure.
    ++m_generation;
    m_walked = true;
    m_walkedAt = walk->startedAt;
}

std::uint64_t SpaceAccount::Rounded(std::uint64_t size) const
{
    return RoundUp(size, m_clusterSize);
}

std::uint64_t SpaceAccount::Used(bool fresh)
{
    std::lock_guard lock(m_mutex);
    WalkIfNeeded(fresh);
    return m_used;
}

std::uint64_t SpaceAccount::Grow(std::uint64_t oldSize, std::uint64_t newSize)
{
    if (newSize <= oldSize)
        return newSize;
    std::lock_guard lock(m_mutex);
    WalkIfNeeded(false);
    const std::uint64_t oldRounded = Rounded(oldSize);
    const std::uint64_t free = m_capacity > m_used ? m_capacity - m_used : 0;
    // Whole clusters only: the last one a file touches is taken entirely.
    const std::uint64_t limit = oldRounded + free / m_clusterSize * m_clusterSize;
    const std::uint64_t fits = std::max(oldSize, std::min(newSize, limit));
    m_used += Rounded(fits) - oldRounded;
    return fits;
}

void SpaceAccount::Shrink(std::uint64_t oldSize, std::uint64_t newSize)
{
    if (newSize >= oldSize)
        return;
    std::lock_guard lock(m_mutex);
    AdoptWalk();
    // Before any walk there is no figure to subtract from.
    if (!m_walked)
        return; // the first walk will see the file as it is
    const std::uint64_t released = Rounded(oldSize) - Rounded(newSize);
    m_used = m_used > released ? m_used - released : 0;
}

std::uint64_t SpaceAccount::Reserve(std::uint64_t bytes)
{
    std::lock_guard lock(m_mutex);
    WalkIfNeeded(false);
    // The first comparison keeps the subtraction from wrapping. Once WalkIfNeeded has run, the
    // generation is at least 1, so 0 can only mean refusal.
    if (m_used > m_capacity || m_capacity - m_used < bytes)
        return 0;
    m_used += bytes;
    return m_generation;
}

void SpaceAccount::Settle(std::uint64_t generation, std::uint64_t reserved, std::uint64_t used)
{
    std::lock_guard lock(m_mutex);
    // A walk since Reserve counted the file as it was and no reservation, so subtracting here
    // would count it twice.
    if (generation != m_generation)
        return;
    // Example: reserved 8192, used 4096, so the figure falls by 4096.
    m_used = (m_used > reserved ? m_used - reserved : 0) + used;
}

void SpaceAccount::WalkIfNeeded(bool fresh)
{
    AdoptWalk();
    const auto now = std::chrono::steady_clock::now();
    // Re-walks only when there is no figure yet, or when `fresh` asks and the figure is over a
    // second old.
    if (m_walked && !(fresh && now - m_walkedAt > std::chrono::seconds(1)))
        return;
    // This walk runs with m_mutex held, so every other caller on the drive waits for it.
    m_used = UsedBytesUnder(m_hostRoot, m_clusterSize);
    ++m_generation;
    m_walked = true;
    m_walkedAt = now;
}

} // namespace lumexa::platform::files
