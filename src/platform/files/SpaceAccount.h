#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

// The used bytes of a drive with a virtual capacity (drive C:): the sum of the cluster-rounded
// sizes of the files under its host folder. The folder is walked once when first needed and
// again when a figure older than a second is asked for (to see changes made behind the
// layer); in between the layer's own writes, truncations and deletions keep it current, so a
// write costs no walk. The first walk may start early on a thread of its own (Prepare, when a
// file on the drive is opened for writing), so that it runs beside the caller's work until the
// first write needs its figure; whatever changes sizes waits for it first (AwaitWalk), so the
// figure is the same as a walk made at that moment.
namespace lumexa::platform::files {

class SpaceAccount
{
public:
    SpaceAccount(std::string hostRoot, std::uint64_t capacity, std::uint64_t clusterSize);
    // Stops a walk under way.
    ~SpaceAccount();
    SpaceAccount(const SpaceAccount&) = delete;
    SpaceAccount& operator=(const SpaceAccount&) = delete;

    // Starts the first walk on a thread of its own, unless a figure is known or being made.
    void Prepare();
    // Waits for a walk under way, before something on the drive changes size or place.
    void AwaitWalk();

    std::uint64_t Capacity() const { return m_capacity; }
    std::uint64_t Rounded(std::uint64_t size) const;

    // The used bytes; `fresh` re-walks a figure older than a second.
    std::uint64_t Used(bool fresh);
    // Reserves room for a file growing from `oldSize` to `newSize` and returns the largest size
    // up to `newSize` that fits (at least `oldSize`); the reservation covers that size.
    std::uint64_t Grow(std::uint64_t oldSize, std::uint64_t newSize);
    // A file shrank (truncation, deletion with size 0 as `newSize`, an unused reservation).
    void Shrink(std::uint64_t oldSize, std::uint64_t newSize);

    // For an append whose starting size is learnt only after it: reserves `bytes` when they
    // are free and returns the figure's generation (0 when they are not). Settle replaces the
    // reservation by what the append used, unless the figure was walked again meanwhile (the
    // walk counted the file as it then was, and no reservation).
    std::uint64_t Reserve(std::uint64_t bytes);
    void Settle(std::uint64_t generation, std::uint64_t reserved, std::uint64_t used);

private:
    struct Walk;

    void WalkIfNeeded(bool fresh);
    // Takes the figure of a walk under way once it is done (m_mutex held).
    void AdoptWalk();

    std::string m_hostRoot;
    std::uint64_t m_capacity;
    std::uint64_t m_clusterSize;
    std::mutex m_mutex;
    bool m_walked = false;
    std::uint64_t m_used = 0;
    std::uint64_t m_generation = 0; // counts the walks
    std::chrono::steady_clock::time_point m_walkedAt;
    std::shared_ptr<Walk> m_walk; // the walk under way on its own thread, if any
};

// The bytes the regular files under a host folder occupy, each rounded up to whole clusters.
// Symbolic links are not followed and other file systems mounted below are not entered. A set
// `stop` ends the walk early (its figure is then worthless).
std::uint64_t
UsedBytesUnder(const std::string& hostRoot, std::uint64_t clusterSize, const std::atomic<bool>* stop = nullptr);

} // namespace lumexa::platform::files
