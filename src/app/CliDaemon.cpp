#include <memory>
#include <mutex>
#include <ostream>
#include <string>

#include <unistd.h>

#include "app/CliSupport.h"
#include "app/StopSignals.h"
#include "core/BackgroundRuns.h"
#include "core/IEProtector.h"
#include "core/ProcessHookThread.h"
#include "core/Schedule.h"
#include "core/SettingsManager.h"
#include "platform/Clock.h"
#include "platform/Host.h"
#include "platform/NamedMutex.h"

// `lumexa-cli daemon`: the schedule checker, the browser-exit watcher and the IE protector
// without windows, one line per event with its time, until SIGTERM or SIGINT.
namespace lumexa::app {

namespace {

using core::TSettingsManager;

// One process per machine runs the background threads.
constexpr std::string_view BackgroundMutex = "LumexaBackground";
// The boot in which "On Windows Startup" last ran, so that a restarted daemon does not run again.
constexpr std::string_view StartupRunRecord = "startup-run-boot";

struct TDaemonArgs
{
    bool once = false;
    bool printAutostart = false;
};

// Lines come from several threads; each is written whole.
class TEventLog
{
public:
    explicit TEventLog(std::ostream& out)
        : m_out(out)
    {}
    void Line(const std::string& text)
    {
        const std::string when =
            platform::FormatDateTime("yyyy-mm-dd hh:nn:ss", platform::Machine::Current().Clock().Now(), {});
        std::lock_guard lock(m_mutex);
        m_out << when << " " << text << std::endl;
    }

private:
    std::mutex m_mutex;
    std::ostream& m_out;
};

std::string OwnExecutable()
{
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string("lumexa-cli");
}

int PrintAutostart(TCliContext& context)
{
    context.out << "# Save as ~/.config/systemd/user/lumexa-daemon.service, then:\n"
                << "#   systemctl --user enable --now lumexa-daemon.service\n"
                << "[Unit]\n"
                << "Description=Lumexa background cleaning (schedule, browser exits, IE protector)\n\n"
                << "[Service]\n"
                << "ExecStart=" << OwnExecutable() << " --machine " << context.machine->Root() << " daemon\n"
                << "Restart=on-failure\n\n"
                << "[Install]\n"
                << "WantedBy=default.target\n";
    return 0;
}

// "On Windows Startup" (item 23): the hook's run once per start of the host.
void QueueStartupRun(core::TBackgroundRuns& runs, TEventLog& log)
{
    if (!TSettingsManager::ReadBool(23))
        return;
    platform::Machine& machine = platform::Machine::Current();
    const std::string boot = platform::HostBootId();
    if (boot.empty() || machine.ReadStateRecord(StartupRunRecord).value_or("") == boot)
        return;
    if (!machine.WriteStateRecord(StartupRunRecord, boot))
        log.Line("cannot record the start-up run; it runs once now");
    log.Line("start-up: erasing");
    runs.QueueHookRun();
}

int Daemon(TCliContext& context, const TDaemonArgs& args)
{
    if (args.printAutostart)
        return PrintAutostart(context);
    bool taken = false;
    const auto lock = platform::NamedMutex::Create(*context.machine, BackgroundMutex, taken);
    if (!lock)
        return context.Fail("cannot create the background lock in " + context.machine->StateFolder());
    if (taken)
        return context.Fail("another Lumexa process already runs the schedule, the browser-exit watcher and the IE "
                            "protector of this machine");

    TEventLog log(context.out);
    core::TBackgroundRuns runs;
    runs.OnEvent = [&log](const std::string& line) { log.Line(line); };
    core::TScheduleChecker checker;
    checker.OnDue = [&runs, &log] {
        if (runs.QueueHookRun())
            log.Line("schedule due: erasing");
    };
    core::TProcessHookThread watcher;
    watcher.OnImageEnded = [&runs, &log](const std::string& image) {
        if (core::QueueRunForClosedBrowser(runs, image))
            log.Line("browser closed: " + image);
    };
    core::TIEProtector protector;
    protector.OnRestored = [&log](const core::TProtectedField& field, const std::string&) {
        log.Line("value restored: " + std::string(field.name));
    };

    QueueStartupRun(runs, log);
    if (args.once) {
        checker.CheckOnce();
        watcher.CheckOnce();
        protector.ProtectOnce();
        runs.WaitIdle();
        return 0;
    }

    const TStopSignals signals; // before the threads start: a stop request is never lost
    if (!signals.Ok())
        return context.Fail("cannot wait for signals");
    checker.Resume();
    watcher.Resume();
    protector.Resume();
    log.Line("watching (SIGTERM or SIGINT stops)");
    signals.Wait();
    checker.Terminate();
    watcher.Terminate();
    protector.Terminate();
    // "On Windows Shutdown" (item 24): the session's end erases before the daemon goes.
    if (TSettingsManager::ReadBool(24)) {
        log.Line("stopping: erasing first");
        runs.QueueHookRun();
        runs.WaitIdle();
    } else {
        runs.Stop();
    }
    checker.WaitFor();
    watcher.WaitFor();
    protector.WaitFor();
    log.Line("stopped");
    return 0;
}

} // namespace

void AddDaemonCommands(CLI::App& app, TCliContext& context, TCliDispatch& dispatch)
{
    auto args = std::make_shared<TDaemonArgs>();
    CLI::App* daemon = app.add_subcommand(
        "daemon", "Run the schedule, the browser-exit watcher and the IE protector without windows until stopped");
    daemon->add_flag("--once", args->once, "One check of each, wait for the runs they start, and exit");
    daemon->add_flag("--print-autostart", args->printAutostart, "Print a systemd user unit that starts the daemon");
    dispatch.On(daemon, [&context, args] { return context.OpenMachine() ? Daemon(context, *args) : 1; });
}

} // namespace lumexa::app
