/*
 * Adds "scan shortcuts" under an existing scan command, plus a shortcut command with make and
 * read. The scan loads the broken shortcuts settings and runs a TBrokenShortcut to completion. Its
 * OnFile callback reads each reported link, and the collected results are printed at the end. make
 * and read resolve user paths to machine paths and call WriteShellLink or ReadShellLink.
 */
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/CliSupport.h"
#include "disktools/AbsoluteCleaner.h"
#include "disktools/BrokenShortcut.h"
#include "platform/FileSystem.h"
#include "platform/Machine.h"
#include "platform/ShellLink.h"
#include "platform/WindowsPath.h"

// lumexa-cli scan shortcuts, shortcut make and shortcut read: the broken shortcuts cleaner's
// scan and the machine's shell links without windows.
namespace lumexa::app {

namespace {

using nlohmann::ordered_json;
using platform::Machine;

// Only a leading double backslash followed by more text counts, so a bare "\\\\" is not treated as
// UNC.
bool IsUnc(const std::string& path)
{
    return path.size() > 2 && path[0] == '\\' && path[1] == '\\';
}

// FromUserPath turns a Windows or host path into a machine path, and FullPath makes it absolute.
// Used for every path argument except a UNC target.
std::string WindowsPathOfArgument(const std::string& given)
{
    platform::FileSystem& files = Machine::Current().Files();
    return files.FullPath(files.FromUserPath(given));
}

// Every state other than Damaged prints as "broken".
const char* StateName(disktools::TShortcutState state)
{
    return state == disktools::TShortcutState::Damaged ? "damaged" : "broken";
}

int ScanShortcuts(TCliContext& context, bool json)
{
    // With no location checked the scan would search nothing, so it fails up front and names the
    // settings key in the message.
    const disktools::TShortcutOption options = disktools::TShortcutOption::Load();
    if (!options.AnyLocation())
        return context.Fail("no location is checked in the broken shortcuts settings (Software\\ShortcutOption)");
    struct TFound
    {
        std::string path;
        disktools::TShortcutState state;
        std::string target;
    };
    std::vector<TFound> found;
    disktools::TBrokenShortcut scan(options);
    // Each reported file is read as a shell link. A readable one is recorded as broken with its
    // target, and an unreadable one as damaged with an empty target. found is read only after
    // WaitFor returns.
    scan.OnFile = [&](disktools::TFileInfo info) {
        const std::string path = info.FullPath();
        const auto link = platform::ReadShellLink(Machine::Current().Files(), path);
        found.push_back({path,
                         link ? disktools::TShortcutState::Broken : disktools::TShortcutState::Damaged,
                         link ? link->TargetPath() : std::string()});
    };
    // The folder list is taken before Resume and printed only in the JSON form.
    const std::vector<std::string> folders = scan.Folders();
    scan.Resume();
    scan.WaitFor();

    if (json) {
        ordered_json items = ordered_json::array();
        for (const auto& item : found)
            items.push_back({{"path", item.path}, {"state", StateName(item.state)}, {"target", item.target}});
        const ordered_json doc{{"folders", folders}, {"count", found.size()}, {"shortcuts", items}};
        context.out << doc.dump(2) << "\n";
    } else {
        // Shows each target, or "(damaged link)" when the link could not be read, then the count.
        // An empty result prints only "0 broken shortcut(s)".
        for (const auto& item : found) {
            context.out << item.path << " -> "
                        << (item.state == disktools::TShortcutState::Damaged ? "(damaged link)" : item.target) << "\n";
        }
        context.out << found.size() << " broken shortcut(s)\n";
    }
    return 0;
}

struct TMakeArgs
{
    std::string link;
    std::string target;
    std::string arguments;
    std::string workingDirectory;
    std::string description;
};

// Nothing is written unless the link path is not a folder and its parent folder exists.
int MakeShortcut(TCliContext& context, const TMakeArgs& args)
{
    platform::FileSystem& files = Machine::Current().Files();
    const std::string link = WindowsPathOfArgument(args.link);
    if (files.DirectoryExists(link))
        return context.Fail(link + " is a folder");
    if (!files.DirectoryExists(platform::ParentFolder(link)))
        return context.Fail("the folder of " + link + " does not exist");
    // A UNC target stays as written (the machine has no network); anything else is a path of
    // the machine, which need not exist.
    const std::string target = IsUnc(args.target) ? args.target : WindowsPathOfArgument(args.target);
    // The result is truthy on success and carries an error message that is printed when the write
    // fails.
    const auto written =
        platform::WriteShellLink(files, link, {target, args.arguments, args.workingDirectory, args.description});
    if (!written)
        return context.Fail(written.ErrorMessage());
    context.out << link << " -> " << target << "\n";
    return 0;
}

// JSON lists every field, including empty ones. Text always prints the target and prints the other
// fields only when they are non-empty or set.
int ReadShortcut(TCliContext& context, const std::string& given, bool json)
{
    const std::string path = WindowsPathOfArgument(given);
    const auto link = platform::ReadShellLink(Machine::Current().Files(), path);
    if (!link)
        return context.Fail(link.ErrorMessage());
    if (json) {
        const ordered_json doc{{"path", path},
                               {"target", link->TargetPath()},
                               {"localPath", link->localBasePath},
                               {"networkPath", link->networkPath},
                               {"arguments", link->arguments},
                               {"workingDirectory", link->workingDirectory},
                               {"description", link->description},
                               {"relativePath", link->relativePath},
                               {"iconLocation", link->iconLocation},
                               {"itemList", link->hasTargetIdList},
                               {"advertised", link->advertised}};
        context.out << doc.dump(2) << "\n";
        return 0;
    }
    context.out << "Target: " << link->TargetPath() << "\n";
    if (!link->arguments.empty())
        context.out << "Arguments: " << link->arguments << "\n";
    if (!link->workingDirectory.empty())
        context.out << "Working directory: " << link->workingDirectory << "\n";
    if (!link->description.empty())
        context.out << "Description: " << link->description << "\n";
    if (link->advertised)
        context.out << "Advertised shortcut\n";
    return 0;
}

} // namespace

void AddShortcutCommands(CLI::App& app, TCliContext& context, TCliDispatch& dispatch)
{
    auto json = std::make_shared<bool>(false);
    // The scan command must already be registered, because CLI11's get_subcommand throws when the
    // name is not found.
    CLI::App* scan = app.get_subcommand("scan");
    CLI::App* shortcuts = scan->add_subcommand(
        "shortcuts", "Find broken shortcuts (the locations and ignored drives of the broken shortcuts settings)");
    shortcuts->add_flag("--json", *json, "Print one JSON document");
    dispatch.On(shortcuts, [&context, json] { return context.OpenMachine() ? ScanShortcuts(context, *json) : 1; });

    CLI::App* shortcut = app.add_subcommand("shortcut", "Make or read the machine's shell links (.lnk)");
    shortcut->require_subcommand(1);
    // make and read keep their values in separate shared objects that the handler lambdas hold
    // after parsing.
    auto make = std::make_shared<TMakeArgs>();
    CLI::App* makeCommand = shortcut->add_subcommand("make", "Write a shell link");
    makeCommand->add_option("LINK", make->link, "The link file: a Windows or host path")->required();
    makeCommand->add_option("TARGET", make->target, "What it points to: a path of the machine or a UNC path")
        ->required();
    makeCommand->add_option("--args", make->arguments, "Command-line arguments");
    makeCommand->add_option("--workdir", make->workingDirectory, "Working directory");
    makeCommand->add_option("--description", make->description, "Comment");
    dispatch.On(makeCommand, [&context, make] { return context.OpenMachine() ? MakeShortcut(context, *make) : 1; });

    auto readPath = std::make_shared<std::string>();
    auto readJson = std::make_shared<bool>(false);
    CLI::App* readCommand = shortcut->add_subcommand("read", "Show what a shell link holds");
    readCommand->add_option("LINK", *readPath, "The link file: a Windows or host path")->required();
    readCommand->add_flag("--json", *readJson, "Print one JSON document");
    dispatch.On(readCommand, [&context, readPath, readJson] {
        return context.OpenMachine() ? ReadShortcut(context, *readPath, *readJson) : 1;
    });
}

} // namespace lumexa::app
