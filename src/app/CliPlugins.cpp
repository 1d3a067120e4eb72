/*
 * Implements the "plugins" command group: list, select, unselect, show, check and import-winapp2.
 * AddPluginsCommands builds the parser tree and gives each subcommand its own TPluginsArgs, which
 * the parser fills and the registered action later reads. Each action first opens the machine and
 * returns 1 if that fails. Commands that take plug-in names resolve every name through FindAll
 * before doing anything else. The import parses the whole file, checks every --only name against
 * it, and only then writes one .lxp file per accepted section.
 */
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/CliSupport.h"
#include "cleaners/Pluggin.h"
#include "cleaners/Plugins.h"
#include "cleaners/Winapp2Import.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Text.h"

// The plug-ins of "Plugins" without their windows: list them, tick and untick them as the
// "Plug-ins Settings" page does, show one, check a definition file, and import plug-ins from a
// winapp2.ini the user brings. NAME is a file's base name as the page lists it.
namespace lumexa::app {

namespace {

using cleaners::TPluggin;
using cleaners::TPluginFile;
using nlohmann::ordered_json;

// Holds the parsed options of one subcommand. It is shared through a shared_ptr between the option
// bindings and the action, so the values the parser stores are still there when dispatch runs the
// action. names serves select, unselect and show, file serves check and import, and only and force
// serve the import.
struct TPluginsArgs
{
    bool json = false;
    bool force = false;
    std::vector<std::string> names;
    std::vector<std::string> only;
    std::string file;
};

// Filter positions start at 1, so entry 0 of the filter list is never returned. The first position
// under which the plug-in is listed wins: if positions 2 and 4 both match, filters[2] is returned.
// When none matches, the raw Category field is shown instead.
std::string CategoryText(const TPluggin& plugin)
{
    const std::vector<std::string>& filters = cleaners::PluginCategoryFilters();
    for (int position = 1; position < static_cast<int>(filters.size()); ++position)
        if (cleaners::ListedUnderCategory(plugin, position))
            return filters[static_cast<std::size_t>(position)];
    return plugin.Category;
}

std::string LoadErrorText(const TPluggin& plugin)
{
    const cleaners::TPlugginError& error = plugin.LoadError();
    return (error.line > 0 ? "line " + std::to_string(error.line) + ": " : std::string()) + error.reason;
}

// Loads every plug-in file and reports it either as one JSON array or as one text line per file.
// Files that load only partly are still listed, with their error, and the exit code stays 0.
int List(TCliContext& context, const TPluginsArgs& args)
{
    ordered_json json = ordered_json::array();
    for (const TPluginFile& file : cleaners::PluginFiles()) {
        TPluggin plugin;
        // When the load stops at an error, the fields read before it are still used below.
        const bool complete = plugin.LoadFromFile(file.path);
        if (args.json) {
            ordered_json entry = {{"name", file.baseName},
                                  {"title", plugin.Name},
                                  {"selected", plugin.Selected},
                                  {"category", CategoryText(plugin)},
                                  {"complete", complete},
                                  {"host", cleaners::ActsOnHost(plugin)}};
            // The "error" key is present only for incomplete loads, so consumers must treat it as
            // optional.
            if (!complete)
                entry["error"] = LoadErrorText(plugin);
            json.push_back(std::move(entry));
            // In JSON mode the text line is skipped; the array is printed once after the loop.
            continue;
        }
        context.out << (plugin.Selected ? "[x] " : "[ ] ") << file.baseName;
        if (!complete)
            context.out << "  (did not load completely: " << LoadErrorText(plugin) << ")";
        else if (const std::string category = CategoryText(plugin); !category.empty())
            context.out << "  (" << category << ")";
        context.out << "\n";
    }
    // Prints "[]" when the folder holds no plug-in files.
    if (args.json)
        context.out << json.dump(2) << "\n";
    return 0;
}

// Every name must name a plug-in before any file is touched.
std::optional<std::vector<TPluginFile>> FindAll(TCliContext& context, const std::vector<std::string>& names)
{
    // Files keep the order of the names, and a repeated name yields the same file twice. The first
    // unknown name is reported and stops the search.
    std::vector<TPluginFile> files;
    for (const std::string& name : names) {
        auto file = cleaners::FindPluginFile(name);
        if (!file) {
            context.Fail("no plug-in named \"" + name + "\" in " + cleaners::PluginsFolder() +
                         " (see 'lumexa-cli plugins list')");
            return std::nullopt;
        }
        files.push_back(std::move(*file));
    }
    return files;
}

// Shared by select and unselect, with the flag saying which state to store. An unknown name
// returns 1 before any selection is saved.
int Select(TCliContext& context, const TPluginsArgs& args, bool selected)
{
    const auto files = FindAll(context, args.names);
    if (!files)
        return 1;
    int code = 0;
    for (const TPluginFile& file : *files) {
        // A failed save does not stop the loop, so the remaining plug-ins are still updated. The
        // exit code is the result of the last Fail call, or 0 if every save succeeded.
        if (const platform::Status saved = cleaners::SetPluginSelected(file, selected); !saved) {
            code = context.Fail("the selection of " + file.baseName + " could not be saved: " + saved.ErrorMessage());
            continue;
        }
        context.out << (selected ? "selected " : "unselected ") << file.baseName << "\n";
    }
    return code;
}

// Prints the entries in a fixed order: files, INI entries, folders, then registry keys. A file's
// folder and name are joined with a backslash. A mask is printed only for the folder action
// DeleteFilesMask and the registry action DeleteSpecialValues.
void ShowEntries(std::ostream& out, const TPluggin& plugin)
{
    for (const auto& file : plugin.Files)
        out << "File: " << file.Path << "\\" << file.Name << "\n";
    for (const auto& ini : plugin.Inis)
        out << "INI: " << ini.Name << " [" << ini.Section << "] " << ini.Key << "\n";
    for (const auto& folder : plugin.Folders) {
        out << "Folder: " << folder.Name << " (" << cleaners::FolderActionName(folder.Action);
        if (folder.Action == cleaners::DeleteFilesMask)
            out << " " << folder.Mask;
        out << ")\n";
    }
    for (const auto& registry : plugin.RegistryEntries) {
        out << "Registry: " << registry.Key << " (" << cleaners::RegistryActionName(registry.Action);
        if (registry.Action == cleaners::DeleteSpecialValues)
            out << " " << registry.Mask;
        out << ")\n";
    }
}

int Show(TCliContext& context, const TPluginsArgs& args)
{
    // The parser requires exactly one NAME for show, so the list found here holds one file.
    const auto files = FindAll(context, args.names);
    if (!files)
        return 1;
    const TPluginFile& file = files->front();
    TPluggin plugin;
    const bool complete = plugin.LoadFromFile(file.path);
    std::ostream& out = context.out;
    out << "Definition: " << file.path << "\n";
    out << "Name: " << plugin.Name << "\n";
    out << "Version: " << plugin.Version << "\n";
    out << "Provider: " << plugin.Provider << "\n";
    out << "Category: " << CategoryText(plugin) << "\n";
    out << "Description: " << plugin.Description << "\n";
    out << "Selected: " << (plugin.Selected ? "yes" : "no") << "\n";
    // Entries are printed even for a partial load; the failure is reported afterwards so the
    // output still shows what was read.
    ShowEntries(out, plugin);
    if (!complete)
        return context.Fail(file.path + " did not load completely (" + LoadErrorText(plugin) +
                            "); the entries after the error are not shown");
    return 0;
}

// Takes a file path rather than a plug-in name, converted with FromUserPath. A load error goes
// straight to err as "FILE:LINE: reason", or "FILE: reason" when the line is 0, and returns 1.
// Warnings are printed but leave the exit code at 0.
int Check(TCliContext& context, const TPluginsArgs& args)
{
    const std::string path = context.machine->Files().FromUserPath(args.file);
    TPluggin plugin;
    if (!plugin.LoadFromFile(path)) {
        const cleaners::TPlugginError& error = plugin.LoadError();
        context.err << "lumexa-cli: " << args.file << (error.line > 0 ? ":" + std::to_string(error.line) : "") << ": "
                    << error.reason << "\n";
        return 1;
    }
    for (const std::string& warning : cleaners::PluginWarnings(plugin))
        context.out << args.file << ": warning: " << warning << "\n";
    context.out << args.file << ": ok: \"" << plugin.Name << "\", " << plugin.Files.size() << " files, "
                << plugin.Inis.size() << " INI entries, " << plugin.Folders.size() << " folders, "
                << plugin.RegistryEntries.size() << " registry entries\n";
    return 0;
}

std::size_t EntryCount(const TPluggin& plugin)
{
    // A section whose count is 0 has nothing to write and is skipped by the import.
    return plugin.Files.size() + plugin.Inis.size() + plugin.Folders.size() + plugin.RegistryEntries.size();
}

// An empty --only list accepts every section. Otherwise each given name is trimmed and compared,
// ignoring case, with both the section heading and the plug-in name, so " Foo " matches [FOO].
bool Wanted(const cleaners::TWinapp2Section& section, const std::vector<std::string>& only)
{
    if (only.empty())
        return true;
    for (const std::string& name : only)
        if (platform::EqualsNoCase(platform::Trim(name), section.section) ||
            platform::EqualsNoCase(platform::Trim(name), section.plugin.Name))
            return true;
    return false;
}

void PrintSkipped(std::ostream& out, const cleaners::TWinapp2Section& section)
{
    for (const cleaners::TWinapp2Note& note : section.skipped)
        out << "  skipped line " << note.line << ": " << note.text << ": " << note.reason << "\n";
}

// Works in two phases. Nothing is written unless the file fits the size limit, parses without
// errors, and every --only name matches some section.
int ImportWinapp2(TCliContext& context, const TPluginsArgs& args)
{
    platform::FileSystem& files = context.machine->Files();
    const std::string path = files.FromUserPath(args.file);
    const auto size = files.GetFileSize(path);
    if (size && *size > cleaners::MaxWinapp2Size)
        return context.Fail(args.file + ": larger than " + std::to_string(cleaners::MaxWinapp2Size) + " bytes");
    // When the size could not be read, the file is not read either, and the message comes from the
    // last error the size query left.
    const auto text = size ? files.ReadWholeFile(path) : std::nullopt;
    if (!text)
        return context.Fail(args.file + ": " + platform::SystemMessage(platform::GetLastError()));

    const cleaners::TWinapp2Import import = cleaners::ParseWinapp2(*text, cleaners::MachineWinapp2Variables());
    if (!import.errors.empty()) {
        for (const cleaners::TWinapp2Note& error : import.errors)
            context.err << "lumexa-cli: " << args.file << ":" << error.line << ": " << error.reason << ": "
                        << error.text << "\n";
        return context.Fail(args.file + " is not a winapp2.ini file as read here; nothing was written");
    }
    // Keys are upper-cased and trimmed so they compare like Wanted does. Each accepted section
    // erases both its heading and its plug-in name, so --only "Foo" is satisfied by [foo].
    std::map<std::string, std::string> unmatched; // upper-cased -> as given
    for (const std::string& name : args.only)
        unmatched.emplace(platform::UpperCase(platform::Trim(name)), name);
    for (const cleaners::TWinapp2Section& section : import.sections)
        if (Wanted(section, args.only)) {
            unmatched.erase(platform::UpperCase(section.section));
            unmatched.erase(platform::UpperCase(section.plugin.Name));
        }
    // Only the leftover name that comes first in key order is reported.
    if (!unmatched.empty())
        return context.Fail("no section named \"" + unmatched.begin()->second + "\" in " + args.file +
                            "; nothing was written");

    // Each section is checked in turn for a valid name, at least one entry, a name not yet written
    // in this run, and no existing file unless --force is given. Only then is it saved.
    int code = 0;
    std::map<std::string, int> written; // upper-cased file name -> the section line that wrote it
    for (const cleaners::TWinapp2Section& section : import.sections) {
        if (!Wanted(section, args.only))
            continue;
        const TPluggin& plugin = section.plugin;
        const std::string heading = "[" + section.section + "] (line " + std::to_string(section.line) + ")";
        if (const platform::Status name = cleaners::CheckPluginName(plugin.Name); !name) {
            context.out << "skipped " << heading << ": " << name.ErrorMessage() << "\n";
            continue;
        }
        if (EntryCount(plugin) == 0) {
            context.out << "skipped " << heading << ": no entry maps exactly\n";
            PrintSkipped(context.out, section);
            continue;
        }
        const std::string target = cleaners::PluginsFolder() + plugin.Name + ".lxp";
        const std::string key = platform::UpperCase(plugin.Name);
        // Keyed by the upper-cased name, because "Foo" and "FOO" lead to the same target file.
        // Only successful saves are recorded, so a section kept or failed here does not block a
        // later one with the same name.
        if (const auto earlier = written.find(key); earlier != written.end()) {
            context.out << "skipped " << heading << ": the section on line " << earlier->second << " wrote " << target
                        << "\n";
            continue;
        }
        // An existing file is detected by its attributes. Without --force it is left untouched,
        // and this counts as a skip rather than a failure.
        if (files.GetFileAttributes(target) != platform::INVALID_FILE_ATTRIBUTES && !args.force) {
            context.out << "kept " << target << ": it exists (--force replaces it)\n";
            continue;
        }
        // A failed save is recorded in the exit code and the loop moves on to the next section.
        if (const platform::Status saved = plugin.SaveToFile(target); !saved) {
            code = context.Fail(saved.ErrorMessage());
            continue;
        }
        written[key] = section.line;
        context.out << "imported " << heading << " as " << target << ": " << EntryCount(plugin) << " entries\n";
        PrintSkipped(context.out, section);
    }
    return code;
}

} // namespace

void AddPluginsCommands(CLI::App& app, TCliContext& context, TCliDispatch& dispatch)
{
    // require_subcommand(1) makes the parser demand exactly one of the subcommands below.
    CLI::App* plugins =
        app.add_subcommand("plugins", "The plug-ins of \"Plugins\": list, select, show, check, import winapp2.ini");
    plugins->require_subcommand(1);
    // Turns a command into the action dispatch stores. It captures context by reference, so the
    // context must outlive the dispatch, and it keeps args alive by sharing it.
    const auto run = [&context](int (*command)(TCliContext&, const TPluginsArgs&),
                                std::shared_ptr<TPluginsArgs> args) -> TCliAction {
        return [&context, command, args] { return context.OpenMachine() ? command(context, *args) : 1; };
    };

    auto listArgs = std::make_shared<TPluginsArgs>();
    CLI::App* list = plugins->add_subcommand("list", "Every plug-in file, ticked when it runs during cleaning");
    list->add_flag("--json", listArgs->json, "Print one JSON document");
    dispatch.On(list, run(List, listArgs));

    auto selectArgs = std::make_shared<TPluginsArgs>();
    CLI::App* select = plugins->add_subcommand("select", "Tick plug-ins; the others stay as they are");
    select->add_option("NAME", selectArgs->names, "Plug-in names as 'plugins list' shows them")->required();
    // Select takes an extra argument, so it cannot go through run; this inline lambda does the
    // same open-then-call.
    dispatch.On(select,
                [&context, selectArgs] { return context.OpenMachine() ? Select(context, *selectArgs, true) : 1; });

    auto unselectArgs = std::make_shared<TPluginsArgs>();
    CLI::App* unselect = plugins->add_subcommand("unselect", "Untick plug-ins; the others stay as they are");
    unselect->add_option("NAME", unselectArgs->names, "Plug-in names as 'plugins list' shows them")->required();
    dispatch.On(unselect,
                [&context, unselectArgs] { return context.OpenMachine() ? Select(context, *unselectArgs, false) : 1; });

    auto showArgs = std::make_shared<TPluginsArgs>();
    CLI::App* show = plugins->add_subcommand("show", "One plug-in's fields and entries, paths as written");
    // expected(1) limits show to a single name, which Show relies on when it takes the first file.
    show->add_option("NAME", showArgs->names, "A plug-in name as 'plugins list' shows it")->required()->expected(1);
    dispatch.On(show, run(Show, showArgs));

    auto checkArgs = std::make_shared<TPluginsArgs>();
    CLI::App* check = plugins->add_subcommand("check", "Read a plug-in definition file and report its errors");
    check->add_option("FILE", checkArgs->file, "The .lxp file (Windows or host path)")->required();
    dispatch.On(check, run(Check, checkArgs));

    auto importArgs = std::make_shared<TPluginsArgs>();
    CLI::App* import = plugins->add_subcommand(
        "import-winapp2", "Write one unselected plug-in per winapp2.ini section, with the entries that map exactly");
    import->add_option("FILE", importArgs->file, "The winapp2.ini file (Windows or host path)")->required();
    import->add_option("--only", importArgs->only, "Only these sections (names as in the file)");
    import->add_flag("--force", importArgs->force, "Replace plug-in files that exist");
    // Sections are written as unselected plug-ins; --only and --force are read from importArgs
    // when the action runs.
    dispatch.On(import, run(ImportWinapp2, importArgs));
}

} // namespace lumexa::app
