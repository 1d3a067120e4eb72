#include <memory>
#include <mutex>
#include <ostream>
#include <string>

#include <unistd.h>

#include "app/CliSupport.h"
#include "app/StopSignals.h"
#include "core/BackgroundWork.h"
#include "identity/Proxifier.h"
#include "identity/Settings.h"
#include "platform/Clock.h"
#include "platform/Machine.h"

// `lumexa-cli daemon`: the schedule checker, the browser-exit watcher and the IE protector
// without windows, one line per event with its time, until SIGTERM or SIGINT.
namespace lumexa::app {

namespace {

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

int Daemon(TCliContext& context, const TDaemonArgs& args)
{
    if (args.printAutostart)
        return PrintAutostart(context);
    TEventLog log(context.out);
    core::TBackgroundWork work;
    work.OnEvent = [&log](const std::string& line) { log.Line(line); };
    switch (work.Acquire(*context.machine)) {
    case core::TBackgroundOwner::ThisProcess:
        break;
    case core::TBackgroundOwner::OtherProcess:
        return context.Fail("another Lumexa process already runs the schedule, the browser-exit watcher and the IE "
                            "protector of this machine");
    case core::TBackgroundOwner::NoLock:
        return context.Fail("cannot create the background lock in " + context.machine->StateFolder());
    }

    work.QueueStartupRun();
    if (args.once) {
        work.CheckOnce();
        work.WaitIdle();
        return 0;
    }

    const TStopSignals signals; // before the threads start: a stop request is never lost
    if (!signals.Ok())
        return context.Fail("cannot wait for signals");
    work.Start();
    // The IP concealer the user left on comes on with the daemon, without asking about an
    // update; its stored status stays as the user set it.
    identity::TSettings concealerSettings;
    identity::TProxifier concealer(concealerSettings);
    if (concealerSettings.IPConcealStatus()) {
        if (const auto started = concealer.SetActive(true, false); !started)
            log.Line("IP concealer not started: " + started.ErrorMessage());
        else
            log.Line("IP concealer on");
    }
    log.Line("watching (SIGTERM or SIGINT stops)");
    while (!signals.WaitFor(1000))
        if (concealer.Active())
            concealer.ReloadRemoteProxy();
    // "On Windows Shutdown" (item 24): the session's end erases before the daemon goes.
    work.RunShutdownHook();
    work.Stop();
    if (concealer.Active()) {
        (void)concealer.SetActive(false, false);
        (void)concealerSettings.SaveDownloaded();
        log.Line("IP concealer off: browsers restored");
    }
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
