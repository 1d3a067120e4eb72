/*
 * Keeps the queue of unattended runs. A worker thread started in the constructor waits on
 * m_changed, takes requests from the front of the deque and hands each to the runner, together
 * with the shared stop flag, outside the lock. The queueing functions refuse duplicates and
 * announce under the mutex. Stop clears the queue and raises the flag; the destructor also sets
 * m_ending and joins the worker. WaitIdle waits on the same condition variable that the worker
 * signals after each run.
 */
#include "core/BackgroundRuns.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>

#include "core/ProcessHookThread.h"
#include "core/Schedule.h"
#include "core/SettingsManager.h"
#include "platform/Machine.h"

namespace lumexa::core {

namespace {

// Lists the set cleaners in ascending order; for example, cleaners 2 and 5 give "cleaner 2,
// cleaner 5". An empty set gives an empty string.
std::string Describe(const TRunRequest& request)
{
    if (request.hook)
        return "every enabled item";
    std::string cleaners;
    for (int number = 0; number < CleanerCount; ++number)
        if (request.cleaners.test(static_cast<std::size_t>(number)))
            cleaners += (cleaners.empty() ? "cleaner " : ", cleaner ") + std::to_string(number);
    return cleaners;
}

} // namespace

bool QueueRunForClosedBrowser(TBackgroundRuns& runs, const std::string& image)
{
    const std::optional<TWatchedBrowser> browser = WatchedBrowser(image);
    // Short-circuits: the queue is only asked when the image is watched and its item is enabled.
    return browser && TSettingsManager::ReadBool(browser->item) &&
           runs.QueueCleanerRun(browser->cleaner, "browser closed: " + image);
}

void RunInBackground(const TRunRequest& request, const std::atomic<bool>& stop)
{
    TGeneralCleannerThread run(true, false);
    // A hook run keeps the thread's default set; only a cleaner request narrows it.
    if (!request.hook)
        run.CleanerSet = request.cleaners;
    run.Resume();
    // The run ends by itself; a stop asked for meanwhile reaches it within a few milliseconds.
    while (!run.Finished()) {
        // Asks the run to stop once, and not on every poll.
        if (stop.load() && !run.Stopped())
            run.StopKeepingStatistics();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.WaitFor();
    // The last run is saved only by a hook run that reached its end without a stop.
    if (request.hook && !run.Stopped())
        TSchedule::SaveLastRun(platform::Machine::Current().Clock().Now());
}

TBackgroundRuns::TBackgroundRuns(TRunner runner)
    : m_runner(runner ? std::move(runner) : TRunner(RunInBackground))
    , m_thread([this] { Work(); })
{}

TBackgroundRuns::~TBackgroundRuns()
{
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
        // Clearing the queue and raising the stop flag make join wait only for the run in
        // progress, which ends at its next object.
        m_queue.clear();
        m_stop.store(true);
    }
    m_changed.notify_all();
    m_thread.join();
}

void TBackgroundRuns::Announce(const std::string& why) const
{
    if (!why.empty() && OnEvent)
        OnEvent(why);
}

bool TBackgroundRuns::QueueHookRun(const std::string& why)
{
    {
        std::lock_guard lock(m_mutex);
        // A hook request is refused while ending, while a hook run is running, or when one is
        // already queued, so at most one hook run is pending at a time.
        if (m_ending || m_runningHook ||
            std::any_of(m_queue.begin(), m_queue.end(), [](const TRunRequest& queued) { return queued.hook; }))
            return false;
        m_queue.push_back({true, {}});
        Announce(why);
    }
    m_changed.notify_all();
    return true;
}

bool TBackgroundRuns::QueueCleanerRun(int cleaner, const std::string& why)
{
    // Out-of-range numbers are refused before the bit set is touched.
    if (cleaner < 0 || cleaner >= CleanerCount)
        return false;
    {
        std::lock_guard lock(m_mutex);
        const auto slot = static_cast<std::size_t>(cleaner);
        // Only queued cleaner requests count as duplicates; a running run of the same cleaner, or
        // a queued hook run, does not block a new one.
        if (m_ending || std::any_of(m_queue.begin(), m_queue.end(), [slot](const TRunRequest& queued) {
                return !queued.hook && queued.cleaners.test(slot);
            }))
            return false;
        TRunRequest request;
        request.cleaners.set(slot);
        m_queue.push_back(request);
        Announce(why);
    }
    m_changed.notify_all();
    return true;
}

void TBackgroundRuns::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.clear();
        // Without a running run the flag stays down; Work lowers it at the start of every run
        // anyway.
        if (m_running)
            m_stop.store(true);
    }
    m_changed.notify_all();
}

void TBackgroundRuns::WaitIdle()
{
    std::unique_lock lock(m_mutex);
    // Also returns once the object is ending, so a waiter is not stuck when the worker exits with
    // work left.
    m_changed.wait(lock, [this] { return m_ending || (!m_running && m_queue.empty()); });
}

void TBackgroundRuns::Work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        // Holds the lock except while a run is executing.
        m_changed.wait(lock, [this] { return m_ending || !m_queue.empty(); });
        if (m_ending)
            return;
        const TRunRequest request = m_queue.front();
        // The request is popped and m_running set before unlocking, so queueing functions and
        // WaitIdle never see a gap between queued and running.
        m_queue.pop_front();
        m_running = true;
        m_runningHook = request.hook;
        // Lowered per run, so a stop meant for the previous run does not end this one.
        m_stop.store(false);
        lock.unlock();
        Run(request);
        lock.lock();
        m_running = false;
        m_runningHook = false;
        // Wakes WaitIdle callers and lets them re-check the queue.
        m_changed.notify_all();
    }
}

void TBackgroundRuns::Run(const TRunRequest& request)
{
    const std::string what = Describe(request);
    if (OnEvent)
        OnEvent("run started: " + what);
    m_runner(request, m_stop);
    if (OnEvent)
        OnEvent(std::string(m_stop.load() ? "run stopped: " : "run finished: ") + what);
    if (OnRunEnded)
        OnRunEnded();
}

} // namespace lumexa::core
