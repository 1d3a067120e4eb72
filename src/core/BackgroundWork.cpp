/*
 * Ties the schedule checker, the process watcher and the IE protector to one TBackgroundRuns. The
 * constructor wires their callbacks so that a due schedule queues a hook run, an ended image may
 * queue a browser's cleaner run, and a restored value is reported. Acquire takes a named mutex so
 * that only one process does this work. Start resumes the threads once. Stop terminates them,
 * drops queued runs, waits for idle and then waits for the threads Start resumed. Once stopped,
 * the object never starts or runs the shutdown hook again.
 */
#include "core/BackgroundWork.h"

#include <optional>
#include <string_view>

#include "core/Items.h"
#include "core/SettingsManager.h"
#include "platform/Host.h"
#include "platform/Machine.h"
#include "platform/NamedMutex.h"

namespace lumexa::core {

namespace {
constexpr std::string_view BackgroundMutex = "LumexaBackground";
// The boot in which "On Windows Startup" last ran, so that a restarted program does not run again.
constexpr std::string_view StartupRunRecord = "startup-run-boot";
constexpr std::uint8_t OnStartupItem = 23;
constexpr std::uint8_t OnShutdownItem = 24;
} // namespace

TBackgroundWork::TBackgroundWork()
{
    m_runs.OnEvent = [this](const std::string& line) { Event(line); };
    m_runs.OnRunEnded = [this] {
        if (OnRunEnded)
            OnRunEnded();
    };
    // False only means a hook run is already pending, so the result can be dropped.
    m_checker.OnDue = [this] { (void)m_runs.QueueHookRun("schedule due: erasing"); };
    m_watcher.OnImageEnded = [this](const std::string& image) { (void)QueueRunForClosedBrowser(m_runs, image); };
    m_protector.OnRestored = [this](const TProtectedField& field, const std::string&) {
        Event("value restored: " + std::string(field.name));
    };
}

TBackgroundWork::~TBackgroundWork()
{
    Stop();
}

void TBackgroundWork::Event(const std::string& line) const
{
    if (OnEvent)
        OnEvent(line);
}

TBackgroundOwner TBackgroundWork::Acquire(platform::Machine& machine)
{
    // A second call, with the mutex already held, keeps the same result.
    if (m_lock)
        return TBackgroundOwner::ThisProcess;
    bool taken = false;
    auto lock = platform::NamedMutex::Create(machine, BackgroundMutex, taken);
    if (!lock)
        return TBackgroundOwner::NoLock;
    // When the mutex already existed, the new handle is dropped here and another process keeps the
    // work.
    if (taken)
        return TBackgroundOwner::OtherProcess;
    m_lock = std::move(lock);
    return TBackgroundOwner::ThisProcess;
}

bool TBackgroundWork::QueueStartupRun()
{
    if (!TSettingsManager::ReadBool(OnStartupItem))
        return false;
    platform::Machine& machine = platform::Machine::Current();
    const std::string boot = platform::HostBootId();
    // Skipped when the host gives no boot id or this boot is already recorded, so each boot gets
    // at most one start-up run.
    if (boot.empty() || machine.ReadStateRecord(StartupRunRecord).value_or("") == boot)
        return false;
    // The record is written before queueing; if the write fails the run still goes, but a restart
    // in the same boot would run it again.
    if (!machine.WriteStateRecord(StartupRunRecord, boot))
        Event("cannot record the start-up run; it runs once now");
    return m_runs.QueueHookRun("start-up: erasing");
}

bool TBackgroundWork::QueueHookRun()
{
    return m_runs.QueueHookRun();
}

void TBackgroundWork::CheckOnce()
{
    // Runs each check once on the calling thread; nothing is resumed.
    m_checker.CheckOnce();
    m_watcher.CheckOnce();
    m_protector.ProtectOnce();
}

void TBackgroundWork::Start()
{
    // Start is a no-op after Stop, so stopped threads are never resumed.
    if (m_started || m_stopped)
        return;
    m_started = true;
    m_checker.Resume();
    m_watcher.Resume();
    m_protector.Resume();
}

bool TBackgroundWork::RunShutdownHook()
{
    if (m_stopped || !TSettingsManager::ReadBool(OnShutdownItem))
        return false;
    // A hook run already queued or running is the one the session waits for.
    if (!m_runs.QueueHookRun("session ending: erasing first"))
        Event("session ending: waiting for the run in progress");
    // Also waits for cleaner runs queued ahead of the hook run.
    m_runs.WaitIdle();
    return true;
}

void TBackgroundWork::WaitIdle()
{
    m_runs.WaitIdle();
}

void TBackgroundWork::Stop()
{
    if (m_stopped)
        return;
    m_stopped = true;
    // The threads are terminated before the queue is cleared, so a late check has less chance to
    // queue a run after the clear.
    m_checker.Terminate();
    m_watcher.Terminate();
    m_protector.Terminate();
    m_runs.Stop();
    m_runs.WaitIdle();
    // Threads that Start never resumed are not waited for.
    if (m_started) {
        m_checker.WaitFor();
        m_watcher.WaitFor();
        m_protector.WaitFor();
    }
}

} // namespace lumexa::core
