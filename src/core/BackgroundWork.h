#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/BackgroundRuns.h"
#include "core/IEProtector.h"
#include "core/ProcessHookThread.h"
#include "core/Schedule.h"

namespace lumexa::platform {
class Machine;
class NamedMutex;
} // namespace lumexa::platform

// The work a machine needs done in the background: the schedule checker, the browser-exit watcher
// and the IE protector, with the unattended runs they start. The desktop program and
// `lumexa-cli daemon` both carry it out; one process per machine does, whichever came first.
namespace lumexa::core {

enum class TBackgroundOwner
{
    ThisProcess,  // the lock is ours: start the threads
    OtherProcess, // another process (the daemon, another desktop session) does the work
    NoLock,       // the lock file could not be made: the state folder is not writable
};

class TBackgroundWork
{
public:
    // Every event acted on, one line each ("schedule due: erasing", "browser closed: firefox",
    // "run finished: ...", "value restored: Start Page"), raised on the thread that saw it.
    // Set before Start; it must not touch windows.
    std::function<void(const std::string& line)> OnEvent;
    // An unattended run has ended (on the runs' thread): the statistics on show are out of date.
    std::function<void()> OnRunEnded;

    TBackgroundWork();
    // Stops as Stop does.
    ~TBackgroundWork();
    TBackgroundWork(const TBackgroundWork&) = delete;
    TBackgroundWork& operator=(const TBackgroundWork&) = delete;

    // Takes the machine's background lock ("LumexaBackground"), held until this object goes.
    TBackgroundOwner Acquire(platform::Machine& machine);

    // "On Windows Startup" (item 23): the cleaning hook's run, once per start of the host, the
    // boot recorded in the machine's state. True when a run was queued.
    bool QueueStartupRun();
    // The cleaning hook: an erase of every enabled item behind any run in progress, then the last
    // run is saved. False while one is already queued or running.
    bool QueueHookRun();
    // One check of each thread's, without starting them (`daemon --once`).
    void CheckOnce();
    // Starts the three threads.
    void Start();
    // The session is ending: with "On Windows Shutdown" (item 24) the hook's run goes (behind
    // what is queued) and is waited for. True when it ran.
    bool RunShutdownHook();
    // Waits until no unattended run is queued or running.
    void WaitIdle();
    // Stops the threads at once (a sleeping one wakes), drops what is queued and ends a running
    // run at its next object, keeping the statistics of what it erased; waits for all of it.
    void Stop();

private:
    void Event(const std::string& line) const;

    std::unique_ptr<platform::NamedMutex> m_lock;
    TBackgroundRuns m_runs;
    TScheduleChecker m_checker;
    TProcessHookThread m_watcher;
    TIEProtector m_protector;
    bool m_started = false;
    bool m_stopped = false;
};

} // namespace lumexa::core
