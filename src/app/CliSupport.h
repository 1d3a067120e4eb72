#pragma once

#include <cstddef>
#include <cstdlib>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "platform/Machine.h"
#include "platform/Text.h"

namespace lumexa::core {
class TSecureDeleteOptions;
}

// What the command groups of lumexa-cli share: the streams, the chosen machine, and failure
// reporting. Each group registers its subcommands on the root app and runs them when chosen.
namespace lumexa::app {

struct TCliContext
{
    std::ostream& out;
    std::ostream& err;
    std::istream& in;
    std::string machineRoot;   // --machine, or empty for the default machine
    bool machineGiven = false; // --machine was on the command line
    std::shared_ptr<platform::Machine> machine;

    // Opens the chosen machine and makes it current. The default machine is created on first
    // use; a folder named with --machine must hold one. Writes the reason to `err` on failure.
    bool OpenMachine();
    // "lumexa-cli: <message>" on err; returns 1 for `return Fail(...)`.
    int Fail(const std::string& message) const;
    // The same for bad usage that CLI11 cannot see (an option's value out of its rule); returns 2.
    // Nothing is to be written before it.
    int Usage(const std::string& message) const;
};

// A subcommand's action: returns the exit code.
using TCliAction = std::function<int()>;

// Stores the action of the subcommand that CLI11 selected.
struct TCliDispatch
{
    TCliAction action;
    void On(CLI::App* command, TCliAction run)
    {
        command->callback([this, run = std::move(run)] { action = run; });
    }
};

// A catalogue position (the locker's and the hider's ciphers and hashes) from a display name
// (exact, then ignoring case) or an index.
template <class TCatalogue>
std::optional<std::size_t> FindInCatalogue(const TCatalogue& catalogue, const std::string& name)
{
    for (std::size_t i = 0; i < catalogue.size(); ++i)
        if (catalogue[i].name == name)
            return i;
    for (std::size_t i = 0; i < catalogue.size(); ++i)
        if (platform::LowerCase(std::string(catalogue[i].name)) == platform::LowerCase(name))
            return i;
    if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos && name.size() < 4) {
        const std::size_t index = static_cast<std::size_t>(std::atoi(name.c_str()));
        if (index < catalogue.size())
            return index;
    }
    return std::nullopt;
}

// A password from a file of the machine (a Windows or host path) or from standard input, without
// one trailing line break; nullopt when the file cannot be read.
std::optional<std::string> ReadPassword(TCliContext& context, const std::string& passwordFile, bool fromStdin);

// --method, --passes and --pattern: the secure-deletion method a command line chooses for one run.
struct TMethodArgs
{
    std::optional<int> method;
    std::optional<int> passes;
    std::string pattern;
};
// Adds the three options to `command`: methods 0..`maxMethod`, `methodHelp` naming them and what
// decides without --method.
void AddMethodOptions(CLI::App* command, TMethodArgs& args, int maxMethod, const std::string& methodHelp);
// Lays the command line over options already loaded: a method given runs one pass unless --passes
// says otherwise; --passes and --pattern set the custom method's figures either way.
void ApplyMethodArgs(core::TSecureDeleteOptions& options, const TMethodArgs& args);

void AddMachineCommands(CLI::App& app, TCliContext& context, TCliDispatch& dispatch);
void AddRegistryCommands(CLI::App& app, TCliContext& context, TCliDispatch& dispatch);
void AddSettingsCommands(CLI::App& app, TCliContext& context, TCliDispatch& dispatch);
void AddProxyCommands(CLI::App&, TCliContext&, TCliDispatch&);
// `proxy list|update|use`, under the `proxy` command.
void AddProxyListCommands(CLI::App& proxy, TCliContext&, TCliDispatch&);
void AddSecureDeleteCommands(CLI::App& app, TCliContext& context, TCliDispatch& dispatch);
void AddLockerCommands(CLI::App&, TCliContext&, TCliDispatch&);
void AddTracksCommands(CLI::App& app, TCliContext& context, TCliDispatch& dispatch);
void AddProfilesCommands(CLI::App& app, TCliContext& context, TCliDispatch& dispatch);
void AddBrowserCommands(CLI::App& app, TCliContext& context, TCliDispatch& dispatch);
void AddScheduleCommands(CLI::App& app, TCliContext& context, TCliDispatch& dispatch);
void AddProtectorCommands(CLI::App& app, TCliContext& context, TCliDispatch& dispatch);
void AddDaemonCommands(CLI::App& app, TCliContext& context, TCliDispatch& dispatch);
void AddPluginsCommands(CLI::App& app, TCliContext& context, TCliDispatch& dispatch);
void AddDiskToolsCommands(CLI::App& app, TCliContext& context, TCliDispatch& dispatch);
void AddHiderCommands(CLI::App& app, TCliContext& context, TCliDispatch& dispatch);
void AddDiskCleanCommands(CLI::App& app, TCliContext& context, TCliDispatch& dispatch);
void AddBackupsCommands(CLI::App& app, TCliContext& context, TCliDispatch& dispatch);
// `scan shortcuts` joins the `scan` command of AddDiskToolsCommands, which must come first.
void AddShortcutCommands(CLI::App& app, TCliContext& context, TCliDispatch& dispatch);
void AddMailCommands(CLI::App& app, TCliContext& context, TCliDispatch& dispatch);
// `scan duplicates` joins the `scan` command of AddDiskToolsCommands, which must come first.
void AddDuplicateCommands(CLI::App& app, TCliContext& context, TCliDispatch& dispatch);

} // namespace lumexa::app
