/*
 * Adds the list, update, use, on, off, status, browsers and browser subcommands under `proxy`.
 * Most of them read the proxy list through OpenList and the chosen proxy through RemoteProxyID,
 * where zero or below means that no proxy is selected. The commands that only look (list, status,
 * browsers) open the settings read-only. The commands that change things open them writable and
 * call Save explicitly, so a storage failure sets the exit code. The on command keeps the
 * concealer active, reloading the remote proxy between waits, until SIGINT or SIGTERM, and then
 * switches it off again.
 */
#include <iomanip>
#include <memory>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/CliSupport.h"
#include "app/StopSignals.h"
#include "identity/Browsers.h"
#include "identity/Proxifier.h"
#include "identity/ProxyList.h"
#include "identity/ProxyUpdater.h"
#include "identity/Settings.h"

// `lumexa-cli proxy list|update|use`: the IP concealer's proxy list and the proxy it uses.
namespace lumexa::app {

namespace {

using identity::TDMProxy;
using identity::TProxyInfo;
using identity::TSettings;
using nlohmann::ordered_json;

// Reports the open error itself and returns null, so each caller only checks for null and returns
// 1.
std::unique_ptr<TDMProxy> OpenList(TCliContext& context)
{
    auto proxies = TDMProxy::Open(*context.machine);
    if (!proxies) {
        context.Fail(proxies.ErrorMessage());
        return nullptr;
    }
    return std::move(*proxies);
}

int List(TCliContext& context, bool json)
{
    const auto proxies = OpenList(context);
    if (!proxies)
        return 1;
    const TSettings settings(identity::TSettingsAccess::ReadOnly);
    const int chosen = settings.RemoteProxyID();
    const identity::TProxyInfoArr list = proxies->LoadAll();
    if (json) {
        ordered_json doc = ordered_json::array();
        // "login" reports only whether a password is stored, never the password itself. "selected"
        // marks each entry whose id equals RemoteProxyID.
        for (const TProxyInfo& proxy : list)
            doc.push_back({{"id", proxy.Id},
                           {"name", proxy.Name},
                           {"host", proxy.Host},
                           {"port", proxy.Port},
                           {"country", proxy.Country},
                           {"country_name", proxy.CountryName},
                           {"public", proxy.Free},
                           {"anonymous", proxy.Anon},
                           {"ping", proxy.Ping},
                           {"load", proxy.Load},
                           {"login", !proxy.Password.empty()},
                           {"selected", proxy.Id == chosen}});
        context.out << doc.dump(2) << "\n";
        return 0;
    }
    if (list.empty()) {
        context.out << "The proxy list is empty (lumexa-cli proxy update fetches it).\n";
        return 0;
    }
    // A star marks the chosen proxy, and ids are right-aligned in four columns. A premium entry
    // with no stored password is flagged, since `proxy use` refuses it.
    for (const TProxyInfo& proxy : list)
        context.out << (proxy.Id == chosen ? "* " : "  ") << std::setw(4) << proxy.Id << "  "
                    << (proxy.Free ? "public " : "premium") << "  " << proxy.CountryName << " [" << proxy.Name << "]  "
                    << proxy.Host << ":" << proxy.Port << (proxy.Anon ? "  anonymous" : "")
                    << (!proxy.Free && proxy.Password.empty() ? "  (no login)" : "") << "\n";
    // Printed only for a non-positive id. A positive id that matches no listed entry prints no
    // star and no notice.
    if (chosen <= 0)
        context.out << "No IP Selected\n";
    return 0;
}

int Update(TCliContext& context, const std::string& server)
{
    const auto proxies = OpenList(context);
    if (!proxies)
        return 1;
    // Writable because the updater gets these settings. The blacklist count and RemoteProxyID are
    // read back from them after the run.
    TSettings settings;
    // --server overrides the update server through the settings before the run.
    if (!server.empty())
        settings.SetUpdateServer(server);
    // Kept to tell after the run whether the chosen proxy survived the new list. Before 12 and
    // after 12 reports it still listed, before 12 and after 0 reports it gone, and a before of 0
    // reports nothing.
    const int before = settings.RemoteProxyID();
    identity::TProxyUpdater updater(settings, *proxies);
    updater.RunOnce();
    // On failure the status line still goes to standard output before the error is reported.
    if (!updater.Success()) {
        context.out << updater.Status() << "\n";
        return context.Fail(updater.Error());
    }
    context.out << updater.Status() << ": " << proxies->LoadAll().size() << " proxies, " << settings.BlackList().size()
                << " blacklist lines\n";
    const int after = settings.RemoteProxyID();
    if (before > 0 && after > 0)
        context.out << "The chosen proxy is still listed (id " << after << ").\n";
    else if (before > 0)
        context.out << "The chosen proxy is no longer listed: No IP Selected.\n";
    return 0;
}

int Use(TCliContext& context, const std::string& what)
{
    const auto proxies = OpenList(context);
    if (!proxies)
        return 1;
    int id = 0;
    // "none" leaves id at 0, which is passed on to SelectProxy to clear the choice.
    if (what != "none") {
        try {
            std::size_t used = 0;
            // std::stoi throws on text with no number and on values beyond int, and both are
            // caught below. "12abc" parses 12 with used 2, so the size check rejects it, and "0"
            // or "-3" are rejected as non-positive.
            id = std::stoi(what, &used);
            if (used != what.size() || id <= 0)
                throw std::invalid_argument(what);
        } catch (const std::exception&) {
            return context.Usage("ID must be a proxy's id (see: lumexa-cli proxy list) or \"none\", not \"" + what +
                                 "\"");
        }
        // The id must exist in the list before anything is stored.
        const auto proxy = proxies->GetProxy(id);
        if (!proxy)
            return context.Fail("no proxy has the id " + what + " (see: lumexa-cli proxy list)");
        // A premium proxy needs a stored login, while public ones are accepted as they are.
        if (!proxy->Free && proxy->Password.empty())
            return context.Fail("the premium proxy " + proxy->Name + " has no login stored, so it cannot be used");
    }
    TSettings settings;
    // chosen is empty for id 0, which prints "No IP Selected" below.
    const auto chosen = identity::SelectProxy(settings, *proxies, id);
    // Saved explicitly so that a storage failure gives exit code 1.
    if (!settings.Save())
        return context.Fail("cannot store the IP concealer's settings");
    context.out << (chosen ? "Using " + chosen->Name + " (" + chosen->Host + ":" + std::to_string(chosen->Port) + ")"
                           : std::string("No IP Selected"))
                << "\n";
    return 0;
}

int Browsers(TCliContext& context, bool json)
{
    TSettings settings(identity::TSettingsAccess::ReadOnly);
    const identity::TBrowserTracker tracker(settings);
    ordered_json doc = ordered_json::array();
    // One pass serves both forms. In JSON mode each browser becomes an object and the text line is
    // skipped, and the document is printed after the loop.
    for (const auto& browser : tracker.Browsers()) {
        if (json) {
            doc.push_back({{"name", browser->Name()},
                           {"switch", browser->EnabledEntry()},
                           {"version", browser->Version()},
                           {"installed", browser->Installed()},
                           {"enabled", browser->Enabled()},
                           {"points_at_local_proxy", browser->PointsAtLocalProxy()},
                           {"running", browser->IsRunning()}});
            continue;
        }
        context.out << (browser->Enabled() ? "on   " : "off  ") << browser->Name()
                    << (browser->Version().empty() ? "" : " " + browser->Version())
                    << (browser->Installed() ? "" : " (not installed)")
                    << (browser->PointsAtLocalProxy() ? ", set to the local proxy" : "")
                    << (browser->IsRunning() ? ", running" : "") << "\n";
    }
    if (json)
        context.out << doc.dump(2) << "\n";
    return 0;
}

int Browser(TCliContext& context, const std::string& name, const std::string& state)
{
    // The state is checked before the settings are opened, so a wrong word changes nothing.
    if (state != "on" && state != "off")
        return context.Usage("the state is on or off, not \"" + state + "\"");
    TSettings settings;
    identity::TBrowserTracker tracker(settings);
    // Find returns null for an unknown name, and the usage message then lists the accepted names.
    identity::TBrowserImpl* browser = tracker.Find(name);
    if (!browser)
        return context.Usage("no browser named \"" + name +
                             "\" (ie, firefox, opera, safari, netscape, chrome, or a name from `proxy browsers`)");
    const bool on = state == "on";
    (void)browser->SetEnabled(on);
    // A browser switched off while the concealer has it pointed at the local proxy gets its own
    // settings back at once.
    platform::Status restored;
    // Only switching off restores, and only when the browser still points at the local proxy.
    if (!on && browser->PointsAtLocalProxy())
        restored = browser->Restore();
    // The switch is saved before any restore failure is reported, so the new state is kept even
    // then.
    if (!settings.Save())
        return context.Fail("cannot store the IP concealer's settings");
    if (!restored)
        return context.Fail(restored.ErrorMessage());
    context.out << browser->Name() << ": " << state << "\n";
    return 0;
}

// "host:port" of the remote proxy in use; empty when none is (no type, no host).
std::string RemoteAddress(const identity::TRemoteProxy& remote)
{
    // Example: type 1, host h and port 3128 give "h:3128", while type -1 or an empty host give the
    // empty string that callers show as No IP Selected.
    return remote.Type < 0 || remote.Host.empty() ? std::string() : remote.Host + ":" + std::to_string(remote.Port);
}

std::string Join(const std::vector<std::string>& names)
{
    // {"ie", "opera"} gives "ie, opera", and an empty list gives "".
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

int On(TCliContext& context, bool closeBrowsers)
{
    const TStopSignals signals; // before switching on: a stop request is never lost
    if (!signals.Ok())
        return context.Fail("cannot wait for signals");
    TSettings settings;
    identity::TProxifier concealer(settings);
    // A failed switch-on ends the command with its message before anything is printed.
    if (const auto started = concealer.SetActive(true); !started)
        return context.Fail(started.ErrorMessage());
    context.out << "IP concealer on: listening on";
    for (const std::string& address : concealer.LocalProxy().Addresses())
        context.out << " " << address;
    context.out << "\n";
    const std::string remote = RemoteAddress(settings.RemoteProxy());
    context.out << (remote.empty() ? std::string("No IP Selected: straight to the web servers") : "Through " + remote)
                << "\n";
    // Names only the browsers that are both active and pointing at the local proxy after the
    // switch.
    for (const auto& browser : concealer.Tracker().Browsers())
        if (browser->Active() && browser->PointsAtLocalProxy())
            context.out << "Pointed at the local proxy: " << browser->Name() << "\n";
    // Browser failures do not stop the concealer. They go to the error stream and the command goes
    // on.
    if (!concealer.BrowserFailures().empty())
        context.err << "lumexa-cli: " << concealer.BrowserFailures() << "\n";
    // Browsers that are already running keep their old proxy settings. They are either closed with
    // --close-browsers or named to the user.
    if (const auto running = concealer.RunningBrowsers(); !running.empty()) {
        if (closeBrowsers) {
            concealer.CloseBrowsers();
            context.out << "Closed: " << Join(running) << "\n";
        } else {
            context.out << "Still running with their old settings until they start again: " << Join(running)
                        << " (--close-browsers closes them)\n";
        }
    }
    // Flushed so the user sees the state while the command blocks. Between waits the remote proxy
    // is reloaded, until a stop signal makes WaitFor return true.
    context.out.flush();
    // A `proxy use` made meanwhile is taken at the next connection.
    while (!signals.WaitFor(1000))
        concealer.ReloadRemoteProxy();
    (void)concealer.SetActive(false);
    (void)settings.SaveDownloaded();
    // The results of switching off and of saving the counter above are not checked, so the command
    // exits 0 once a stop signal has arrived.
    context.out << "IP concealer off: browsers restored. Downloaded: " << settings.Downloaded() << " bytes\n";
    return 0;
}

int Off(TCliContext& context)
{
    // When another process holds the concealer on, this command changes nothing, and the message
    // tells the user to stop that process instead.
    if (identity::TProxifier::OnInAnotherProcess())
        return context.Fail("the IP concealer is on in another Lumexa process of this machine: stop that one "
                            "(Ctrl-C or SIGTERM)");
    TSettings settings;
    identity::TBrowserTracker tracker(settings);
    // The status is cleared and saved before the restore result is checked, so a restore failure
    // still leaves the concealer marked off.
    const auto restored = tracker.RestoreLeftovers();
    settings.SetIPConcealStatus(false);
    if (!settings.Save())
        return context.Fail("cannot store the IP concealer's settings");
    if (!restored)
        return context.Fail(restored.ErrorMessage());
    context.out << "IP concealer off\n";
    return 0;
}

int Status(TCliContext& context, bool json)
{
    TSettings settings(identity::TSettingsAccess::ReadOnly); // looking writes nothing
    const identity::TBrowserTracker tracker(settings);
    std::vector<std::string> pointed;
    // Collects the browsers that currently point at the local proxy, whatever their switch.
    for (const auto& browser : tracker.Browsers())
        if (browser->PointsAtLocalProxy())
            pointed.push_back(browser->Name());
    const std::string remote = RemoteAddress(settings.RemoteProxy());
    if (json) {
        // "proxy" is the empty string when no remote proxy is in use.
        ordered_json doc = {{"on", settings.IPConcealStatus()},
                            {"local_proxy_port", settings.LocalProxyPort()},
                            {"proxy_id", settings.RemoteProxyID()},
                            {"proxy", remote},
                            {"browsers", pointed}};
        context.out << doc.dump(2) << "\n";
        return 0;
    }
    context.out << "IP concealer: " << (settings.IPConcealStatus() ? "on" : "off") << "\n"
                << "Proxy: "
                << (remote.empty() ? std::string("No IP Selected")
                                   : remote + " (id " + std::to_string(settings.RemoteProxyID()) + ")")
                << "\n"
                << "Browsers pointed at the local proxy: " << (pointed.empty() ? "none" : Join(pointed)) << "\n";
    return 0;
}

} // namespace

void AddProxyListCommands(CLI::App& proxy, TCliContext& context, TCliDispatch& dispatch)
{
    // Each subcommand gets its own shared storage, kept alive by the dispatch callback that reads
    // it after parsing.
    auto json = std::make_shared<bool>(false);
    CLI::App* list = proxy.add_subcommand("list", "Print the proxy list (* marks the proxy in use)");
    list->add_flag("--json", *json, "Print one JSON document");
    dispatch.On(list, [&context, json] { return context.OpenMachine() ? List(context, *json) : 1; });

    auto server = std::make_shared<std::string>();
    CLI::App* update = proxy.add_subcommand("update", "Fetch the proxy list and the blacklist from the update server");
    update->add_option("--server", *server, "The server instead of machine.ini's update_server (host/path or URL)");
    dispatch.On(update, [&context, server] { return context.OpenMachine() ? Update(context, *server) : 1; });

    auto which = std::make_shared<std::string>();
    CLI::App* use = proxy.add_subcommand("use", "Route the local proxy through a listed proxy, or none");
    use->add_option("ID", *which, "A proxy's id from `proxy list`, or none")->required();
    dispatch.On(use, [&context, which] { return context.OpenMachine() ? Use(context, *which) : 1; });

    auto closeBrowsers = std::make_shared<bool>(false);
    CLI::App* on = proxy.add_subcommand(
        "on", "Switch the IP concealer on: serve the local proxy and point the browsers at it until SIGINT/SIGTERM");
    on->add_flag("--close-browsers", *closeBrowsers, "Close the running browsers so that they take the change");
    dispatch.On(on, [&context, closeBrowsers] { return context.OpenMachine() ? On(context, *closeBrowsers) : 1; });

    CLI::App* off = proxy.add_subcommand("off", "Give back the browsers' own settings where they still point here");
    dispatch.On(off, [&context] { return context.OpenMachine() ? Off(context) : 1; });

    auto statusJson = std::make_shared<bool>(false);
    CLI::App* status = proxy.add_subcommand("status", "Print whether the IP concealer is on, its proxy and browsers");
    status->add_flag("--json", *statusJson, "Print one JSON document");
    dispatch.On(status, [&context, statusJson] { return context.OpenMachine() ? Status(context, *statusJson) : 1; });

    auto browsersJson = std::make_shared<bool>(false);
    CLI::App* browsers =
        proxy.add_subcommand("browsers", "Print the browsers the IP concealer points at the local proxy");
    browsers->add_flag("--json", *browsersJson, "Print one JSON document");
    dispatch.On(browsers,
                [&context, browsersJson] { return context.OpenMachine() ? Browsers(context, *browsersJson) : 1; });

    // first holds NAME and second holds STATE. Both are required, so Browser always receives two
    // words.
    auto browserArgs = std::make_shared<std::pair<std::string, std::string>>();
    CLI::App* browser = proxy.add_subcommand("browser", "Switch one browser's redirection on or off (UseProxyFF...)");
    browser->add_option("NAME", browserArgs->first, "ie, firefox, opera, safari, netscape or chrome")->required();
    browser->add_option("STATE", browserArgs->second, "on or off")->required();
    dispatch.On(browser, [&context, browserArgs] {
        return context.OpenMachine() ? Browser(context, browserArgs->first, browserArgs->second) : 1;
    });
}

} // namespace lumexa::app
