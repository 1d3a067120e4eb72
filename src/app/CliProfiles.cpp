/*
 * Implements the "profiles" command group: find, list, select and unselect. The --kind option, or
 * its shortcuts, is a string that KindOf turns into a profile kind and KeyOf into the registry key
 * that holds that kind's stored profiles. Each stored profile is a string value: its name comes
 * from StoredValueName, and its data is the path plus a selected flag, written by
 * FormatStoredProfile and read back by ParseStoredProfile. find runs a TProfilesFinder over chosen
 * folders or the fixed drives. select and unselect check every argument before they open the key
 * under HKEY_LOCAL_MACHINE for writing.
 */
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/CliSupport.h"
#include "cleaners/ChromeProfiles.h"
#include "cleaners/ProfilesFinder.h"
#include "core/Helpers.h"
#include "platform/FileSystem.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/Types.h"

// The profiles manager without its window: search folders or the fixed drives for the
// profiles of Netscape, Firefox, Thunderbird or the Chrome family (find), and review or change
// which stored Netscape and Firefox profiles and Chrome-family folders the cleaners erase (list,
// select, unselect).
namespace lumexa::app {

namespace {

using nlohmann::ordered_json;
using platform::Machine;

// kind defaults to "firefox". items holds ROOT folders for find, profile paths for select, and
// names or paths for unselect.
struct TProfilesArgs
{
    std::string kind = "firefox";
    bool json = false;
    bool add = false;
    bool all = false;
    std::vector<std::string> items;
};

// The comparison ignores case. Any text not listed here, "firefox" included, maps to the Firefox
// kind.
std::uint8_t KindOf(const std::string& kind)
{
    if (platform::EqualsNoCase(kind, "netscape"))
        return cleaners::ProfilesNetscape;
    if (platform::EqualsNoCase(kind, "thunderbird"))
        return cleaners::ProfilesThunderbird;
    if (platform::EqualsNoCase(kind, "chrome"))
        return cleaners::ProfilesChrome;
    return cleaners::ProfilesFireFox;
}

// Thunderbird has no case of its own and falls to the Firefox key. Only find offers thunderbird.
std::string_view KeyOf(const std::string& kind)
{
    switch (KindOf(kind)) {
    case cleaners::ProfilesNetscape:
        return cleaners::NetscapeProfilesKey;
    case cleaners::ProfilesChrome:
        return cleaners::ChromeProfilesKey;
    default:
        return cleaners::FireFoxProfilesKey;
    }
}

std::string ValueNameOf(const std::string& kind, const std::string& path)
{
    return cleaners::StoredValueName(KindOf(kind), path);
}

// A readable kind name for messages; as in KeyOf, thunderbird reads as "Firefox profile".
std::string KindName(const std::string& kind)
{
    switch (KindOf(kind)) {
    case cleaners::ProfilesNetscape:
        return "Netscape profile";
    case cleaners::ProfilesChrome:
        return "Chrome or Chromium folder";
    default:
        return "Firefox profile";
    }
}

// --kind, or one of its two shortcuts; the three exclude each other.
void AddKindOptions(CLI::App* command, const std::shared_ptr<TProfilesArgs>& args, bool withThunderbird)
{
    // These are the values --kind accepts; thunderbird is added only for find.
    std::vector<std::string> kinds{"netscape", "firefox", "chrome"};
    if (withThunderbird)
        kinds.emplace_back("thunderbird");
    CLI::Option* kind = command->add_option("--kind", args->kind, "Whose profiles (default: firefox)")
                            ->check(CLI::IsMember(kinds, CLI::ignore_case));
    // The shortcuts write kind directly. The exclusions stop --kind and a shortcut from both
    // setting it; there is no chrome shortcut.
    CLI::Option* firefox = command->add_flag_callback(
        "--firefox", [args] { args->kind = "firefox"; }, "Same as --kind firefox");
    CLI::Option* netscape = command->add_flag_callback(
        "--netscape", [args] { args->kind = "netscape"; }, "Same as --kind netscape");
    kind->excludes(firefox)->excludes(netscape);
    firefox->excludes(netscape);
}

// ---- find

int Find(TCliContext& context, const TProfilesArgs& args)
{
    platform::FileSystem& files = context.machine->Files();
    // The finder is built for one kind and only searches the roots added before Resume.
    cleaners::TProfilesFinder finder(KindOf(args.kind));
    // With no ROOT given, every fixed drive is searched; other drive types are left out.
    if (args.items.empty()) {
        // Every fixed drive, as the profiles manager offers them.
        for (const std::string& root : files.GetLogicalDriveStrings())
            if (files.GetDriveType(root) == platform::DriveType::Fixed)
                finder.AddRoot(root);
    }
    // Each ROOT must be an existing folder; the first missing one fails before any search starts.
    for (const std::string& item : args.items) {
        const std::string folder = files.FromUserPath(item);
        if (!files.DirectoryExists(folder))
            return context.Fail("no folder " + item);
        finder.AddRoot(folder);
    }
    // The events come from the finder's thread; the list is read only after WaitFor.
    cleaners::TFoundProfiles found;
    // The match is on name and path together, ignoring case. The third value is stored but never
    // printed.
    finder.OnProfileFound = [&found](const std::string& name, const std::string& path, const std::string& third) {
        // The same profile reached from two roots (a folder and its drive) is listed once.
        for (const cleaners::TFoundProfile& known : found)
            if (platform::EqualsNoCase(known.name, name) && platform::EqualsNoCase(known.path, path))
                return;
        found.push_back({name, path, third});
    };
    // Resume starts the search and WaitFor blocks until it ends. Only after that is found complete
    // and no longer written by the callback.
    finder.Resume();
    finder.WaitFor();

    // The JSON rows carry only name and path.
    if (args.json) {
        ordered_json doc = ordered_json::array();
        for (const cleaners::TFoundProfile& profile : found)
            doc.push_back({{"name", profile.name}, {"path", profile.path}});
        context.out << doc.dump(2) << "\n";
        return 0;
    }
    for (const cleaners::TFoundProfile& profile : found)
        context.out << profile.name << "\t" << profile.path << "\n";
    // "No profile found" goes to err while the exit code stays 0.
    if (found.empty())
        context.err << "No profile found.\n";
    return 0;
}

// ---- list

using TStoredValue = cleaners::TStoredProfileValue;

std::vector<TStoredValue> ReadStored(const std::string& kind)
{
    return cleaners::ReadStoredProfiles(KeyOf(kind));
}

// Lists every value stored under the kind's key. Values whose data does not parse are shown with
// their raw data and marked as ignored instead of being dropped.
int List(TCliContext& context, const TProfilesArgs& args)
{
    const std::vector<TStoredValue> stored = ReadStored(args.kind);
    if (args.json) {
        ordered_json doc = ordered_json::array();
        for (const TStoredValue& value : stored) {
            ordered_json row{{"name", value.name}};
            if (value.parsed) {
                row["path"] = value.parsed->path;
                row["selected"] = value.parsed->selected;
            } else {
                row["data"] = value.data;
                row["ignored"] = true;
            }
            doc.push_back(row);
        }
        context.out << doc.dump(2) << "\n";
        return 0;
    }
    for (const TStoredValue& value : stored) {
        if (value.parsed)
            context.out << value.name << "\t" << value.parsed->path << "\t"
                        << (value.parsed->selected ? "selected" : "not selected") << "\n";
        else
            context.out << value.name << "\t" << value.data
                        << "\tignored (not an absolute path with \",1\" or \",0\")\n";
    }
    if (stored.empty())
        context.err << "No " << KindName(args.kind) << " is stored.\n";
    return 0;
}

// ---- select, unselect

std::unique_ptr<platform::RegKey> CreateKey(TCliContext& context, const std::string& kind)
{
    // Create opens the key, creating it if needed. On failure it reports the error and returns
    // null, and callers then return 1.
    auto key = Machine::Current().Registry().Create(platform::HKEY_LOCAL_MACHINE, KeyOf(kind));
    if (!key)
        context.Fail("cannot open HKEY_LOCAL_MACHINE\\" + std::string(KeyOf(kind)));
    return key;
}

int Select(TCliContext& context, const TProfilesArgs& args)
{
    platform::FileSystem& files = context.machine->Files();
    // Every folder is checked before anything is written, so a mistyped path changes nothing.
    std::vector<std::string> paths;
    for (const std::string& item : args.items) {
        // The trailing slash is removed, so "C:\P\" and "C:\P" are stored under the same value
        // name.
        const std::string path = core::ExcludeTrailingSlash(files.FromUserPath(item));
        // Formatting the path and parsing it back rejects any path the stored format cannot hold,
        // before the folder's existence is checked.
        if (!cleaners::ParseStoredProfile(cleaners::FormatStoredProfile({path, true})) || !files.DirectoryExists(path))
            return context.Fail("no profile folder " + item);
        if (KindOf(args.kind) == cleaners::ProfilesChrome && !cleaners::IsChromeUserData(path))
            return context.Fail("no Chrome or Chromium \"User Data\" folder " + item +
                                " (a \"Local State\" file beside a profile folder that holds \"Preferences\")");
        // Two paths that map to the same value name would overwrite each other in the key, so the
        // command refuses them. For example, two folders whose names differ only in case both hit
        // this check.
        for (const std::string& other : paths)
            if (platform::EqualsNoCase(ValueNameOf(args.kind, other), ValueNameOf(args.kind, path)))
                return context.Fail("two profiles named " + ValueNameOf(args.kind, path) +
                                    ": select them one at a time");
        paths.push_back(path);
    }
    // The key is opened only after every path has passed the checks above.
    const auto key = CreateKey(context, args.kind);
    if (!key)
        return 1;
    if (!args.add) {
        // The window's "Save": every listed profile not given is stored as not selected.
        for (const TStoredValue& value : ReadStored(args.kind)) {
            // Only values that are parsed and currently selected are reset; unparsed values are
            // left as they are.
            if (!value.parsed || !value.parsed->selected)
                continue;
            bool given = false;
            for (const std::string& path : paths)
                given = given || platform::EqualsNoCase(ValueNameOf(args.kind, path), value.name);
            // The stored path is kept and only the flag changes. Only successful writes are
            // reported.
            if (!given && key->SetString(value.name, cleaners::FormatStoredProfile({value.parsed->path, false})))
                context.out << "unselected " << value.name << "\t" << value.parsed->path << "\n";
        }
    }
    // The first failed write stops the command; values written before it stay written.
    for (const std::string& path : paths) {
        if (!key->SetString(ValueNameOf(args.kind, path), cleaners::FormatStoredProfile({path, true})))
            return context.Fail("cannot store " + path);
        context.out << "selected " << ValueNameOf(args.kind, path) << "\t" << path << "\n";
    }
    return 0;
}

int Unselect(TCliContext& context, const TProfilesArgs& args)
{
    // Exactly one of --all and a profile list is accepted. Both given makes true equal true,
    // neither given makes false equal false, and either case fails.
    if (args.all == !args.items.empty())
        return context.Fail("give the profiles to unselect (name or path), or --all");
    platform::FileSystem& files = context.machine->Files();
    const std::vector<TStoredValue> stored = ReadStored(args.kind);
    // Points into stored, which lives until the function returns.
    std::vector<const TStoredValue*> chosen;
    for (const TStoredValue& value : stored)
        if (args.all && value.parsed)
            chosen.push_back(&value);
    // An item matches a parsed stored value by its value name, or by its path after the same
    // normalisation select uses. If several match, the last one wins.
    for (const std::string& item : args.items) {
        const std::string path = core::ExcludeTrailingSlash(files.FromUserPath(item));
        const TStoredValue* match = nullptr;
        for (const TStoredValue& value : stored)
            if (value.parsed &&
                (platform::EqualsNoCase(value.name, item) || platform::EqualsNoCase(value.parsed->path, path)))
                match = &value;
        if (!match)
            return context.Fail("no stored profile " + item + " (see: lumexa-cli profiles list)");
        // Naming a profile both by name and by path still writes it once.
        if (std::find(chosen.begin(), chosen.end(), match) == chosen.end())
            chosen.push_back(match);
    }
    const auto key = CreateKey(context, args.kind);
    if (!key)
        return 1;
    // Each chosen value keeps its path and is stored with the selected flag cleared; the first
    // failed write stops the command.
    for (const TStoredValue* value : chosen) {
        if (!key->SetString(value->name, cleaners::FormatStoredProfile({value->parsed->path, false})))
            return context.Fail("cannot store " + value->parsed->path);
        context.out << "unselected " << value->name << "\t" << value->parsed->path << "\n";
    }
    return 0;
}

} // namespace

void AddProfilesCommands(CLI::App& app, TCliContext& context, TCliDispatch& dispatch)
{
    CLI::App* profiles = app.add_subcommand(
        "profiles", "Find Netscape, Firefox, Thunderbird, Chrome and Chromium profiles; choose which are cleaned");
    // Exactly one subcommand must follow "profiles".
    profiles->require_subcommand(1);

    auto findArgs = std::make_shared<TProfilesArgs>();
    CLI::App* find = profiles->add_subcommand(
        "find", "Search folders (default: every fixed drive) for profiles.ini or Chrome's \"User Data\"");
    AddKindOptions(find, findArgs, true);
    find->add_option("ROOT", findArgs->items, "Folders to search (Windows or host paths)");
    find->add_flag("--json", findArgs->json, "Print one JSON document");
    dispatch.On(find, [&context, findArgs] { return context.OpenMachine() ? Find(context, *findArgs) : 1; });

    auto listArgs = std::make_shared<TProfilesArgs>();
    CLI::App* list = profiles->add_subcommand("list", "The stored profiles and whether the cleaners erase them");
    AddKindOptions(list, listArgs, false);
    list->add_flag("--json", listArgs->json, "Print one JSON document");
    dispatch.On(list, [&context, listArgs] { return context.OpenMachine() ? List(context, *listArgs) : 1; });

    auto selectArgs = std::make_shared<TProfilesArgs>();
    CLI::App* select =
        profiles->add_subcommand("select", "Store profiles as selected for cleaning; the other stored ones are not");
    AddKindOptions(select, selectArgs, false);
    select->add_option("PATH", selectArgs->items, "Profile folders (Windows or host paths)")->required();
    select->add_flag("--add", selectArgs->add, "Leave the other stored profiles as they are");
    dispatch.On(select, [&context, selectArgs] { return context.OpenMachine() ? Select(context, *selectArgs) : 1; });

    auto unselectArgs = std::make_shared<TProfilesArgs>();
    CLI::App* unselect = profiles->add_subcommand("unselect", "Keep stored profiles but no longer clean them");
    AddKindOptions(unselect, unselectArgs, false);
    // PROFILE is optional here because --all is the alternative, and Unselect checks that exactly
    // one of them is given.
    unselect->add_option("PROFILE", unselectArgs->items, "Stored profile names or folders");
    unselect->add_flag("--all", unselectArgs->all, "Every stored profile");
    dispatch.On(unselect,
                [&context, unselectArgs] { return context.OpenMachine() ? Unselect(context, *unselectArgs) : 1; });
}

} // namespace lumexa::app
