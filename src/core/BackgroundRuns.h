#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "core/GeneralCleanerThread.h"

// The cleaning runs nobody pressed a button for: the cleaning hook (a due schedule, the end of the
// session, the start with "On Windows Startup") and a browser that closed. They run one at a time,
// in the order asked for, on a thread of their own: two runs at once would lose statistics and
// collide on report names.
namespace lumexa::core {

struct TRunRequest
{
    // The cleaning hook: an erase of every enabled item, then the last run is saved. Otherwise an
    // erase of the enabled items of `cleaners` only, and the last run stays.
    bool hook = false;
    TCleanerSet cleaners;
};

class TBackgroundRuns
{
public:
    // Carries out one request; returns when it is over. `stop` turns true when the run should end
    // at its next object.
    using TRunner = std::function<void(const TRunRequest& request, const std::atomic<bool>& stop)>;

    // "run started: ...", "run finished: ...", on the runs' thread.
    std::function<void(const std::string& line)> OnEvent;
    // After each run, on the runs' thread.
    std::function<void()> OnRunEnded;

    // The runner is the real cleaning run unless a test gives its own.
    explicit TBackgroundRuns(TRunner runner = {});
    // Stops: what is queued is dropped, the running run ends at its next object.
    ~TBackgroundRuns();
    TBackgroundRuns(const TBackgroundRuns&) = delete;
    TBackgroundRuns& operator=(const TBackgroundRuns&) = delete;

    // False, adding nothing, while a hook run is queued or running: a schedule that stays due
    // for minutes starts one run, not one per check.
    // `why`, when given, goes to OnEvent before the run can start ("schedule due: erasing").
    bool QueueHookRun(const std::string& why = {});
    // False, adding nothing, when a run of this cleaner is already queued (not yet started): the
    // two would erase the same traces.
    bool QueueCleanerRun(int cleaner, const std::string& why = {});
    // Drops what is queued and asks the running run to end at its next object.
    void Stop();
    // Returns once nothing runs and nothing is queued.
    void WaitIdle();

private:
    void Work();
    // Under the lock, so the line precedes the run's own.
    void Announce(const std::string& why) const;
    void Run(const TRunRequest& request);

    TRunner m_runner;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<TRunRequest> m_queue;
    bool m_running = false;
    bool m_runningHook = false;
    bool m_ending = false;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// What a browser's closing asks for (the watcher's OnImageEnded): a run of its cleaner, when the
// browser is watched and its "Erase Tracks on Closing" is set. True when a run was queued.
// The line "browser closed: <image>" announces it.
bool QueueRunForClosedBrowser(TBackgroundRuns& runs, const std::string& image);

// The real runner: an erase run of the enabled items (of the request's cleaners only, unless it
// is the hook's), which logs and counts as any run does; the hook's saves the last run after.
void RunInBackground(const TRunRequest& request, const std::atomic<bool>& stop);

} // namespace lumexa::core
