/*
 * Builds the command-line front end with CLI11. One shared TCliContext (output, error and input
 * streams, the optional --machine folder) and one TCliDispatch go to every Add*Commands registrar,
 * which attaches its subcommands and, through the dispatch, the action each one runs. RunCli
 * parses first and only then calls the chosen action, so every option is filled before a command
 * body reads it. Afterwards it clears the current machine. Help exits 0 and usage errors exit 2;
 * otherwise the action's own code is returned.
 */
#include "app/Cli.h"

#include <ostream>

#include "app/CliSupport.h"
#include "platform/Machine.h"

namespace lumexa::app {

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, std::istream& in)
{
    CLI::App app{"Lumexa privacy and disk-hygiene suite, command-line front end", "lumexa-cli"};
    app.require_subcommand(1);
    app.set_help_all_flag("--help-all", "Show every command");

    TCliContext context{out, err, in, {}, false, nullptr};
    app.add_option("--machine",
                   context.machineRoot,
                   "Machine folder to act on (default: $LUMEXA_MACHINE or ~/.local/share/lumexa/machine)");

    TCliDispatch dispatch;
    AddMachineCommands(app, context, dispatch);
    AddRegistryCommands(app, context, dispatch);
    AddSettingsCommands(app, context, dispatch);
    AddProxyCommands(app, context, dispatch);
    AddSecureDeleteCommands(app, context, dispatch);
    AddLockerCommands(app, context, dispatch);
    AddTracksCommands(app, context, dispatch);
    AddProfilesCommands(app, context, dispatch);
    AddBrowserCommands(app, context, dispatch);
    AddScheduleCommands(app, context, dispatch);
    AddProtectorCommands(app, context, dispatch);
    AddDaemonCommands(app, context, dispatch);
    AddPluginsCommands(app, context, dispatch);
    AddDiskToolsCommands(app, context, dispatch);
    AddHiderCommands(app, context, dispatch);
    AddDiskCleanCommands(app, context, dispatch);
    AddBackupsCommands(app, context, dispatch);
    AddShortcutCommands(app, context, dispatch);
    AddMailCommands(app, context, dispatch);
    AddDuplicateCommands(app, context, dispatch);

    // CLI11's parse taking a vector reads the arguments from its back, so they are handed over in
    // reverse to be read in their given order.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return 0;
    } catch (const CLI::CallForAllHelp&) {
        out << app.help("", CLI::AppFormatMode::All);
        return 0;
    } catch (const CLI::ParseError& e) {
        err << "lumexa-cli: " << e.what() << "\n";
        err << "Run 'lumexa-cli --help' for the commands.\n";
        return 2;
    }
    // Set only after parsing, because --machine is filled during parse.
    context.machineGiven = !context.machineRoot.empty();
    // No command with an action was chosen, for example a group given without one of its
    // subcommands; this counts as a usage error.
    if (!dispatch.action) {
        err << app.help();
        return 2;
    }
    try {
        const int code = dispatch.action();
        // The current machine is cleared only when the action opened one into the context.
        if (context.machine)
            platform::Machine::SetCurrent(nullptr);
        return code;
    } catch (const std::exception& e) {
        // On an escaping exception it is cleared unconditionally before the failure is reported.
        platform::Machine::SetCurrent(nullptr);
        return context.Fail(std::string("unexpected error: ") + e.what());
    }
}

} // namespace lumexa::app
