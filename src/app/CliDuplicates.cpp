/*
 * Registers the "scan duplicates" subcommand and runs the duplicate files cleaner's scan with no
 * wizard. AddDuplicateCommands binds the parsed values into a shared TDuplicateArgs, which the
 * dispatch lambda captures. ScanDuplicates loads the stored TDuplicateOption and replaces its
 * rules when --rules was given. It then picks the roots: the given ones, else the stored
 * selection, else the fixed drives. It runs a TDuplicateCleaner to completion and prints either
 * the JSON groups or a per-file size listing with a total.
 */
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/CliDiskRoots.h"
#include "app/CliSupport.h"
#include "core/Helpers.h"
#include "core/SecureDeleteHelpers.h"
#include "disktools/AbsoluteCleaner.h"
#include "disktools/DuplicateCleaner.h"
#include "disktools/DuplicateOption.h"
#include "platform/FileSystem.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/Types.h"

// lumexa-cli scan duplicates: the duplicate files cleaner's scan without its wizard.
namespace lumexa::app {

namespace {

using nlohmann::ordered_json;
using platform::Machine;

// The values the option bindings in AddDuplicateCommands write into.
struct TDuplicateArgs
{
    // Positional ROOT values; left empty when none are given, which is what lets ScanDuplicates
    // fall back to the stored choice.
    std::vector<std::string> roots;
    // Raw --rules text, parsed only when the option was counted, so an empty string here does not
    // by itself mean "use the settings".
    std::string rules;
    bool json = false;
};

// The wizard's stored tree selection, then the checked folders to search while "Folders
// Named..." is chosen: both are what the user picked to scan.
std::vector<std::string> StoredRoots(const disktools::TDuplicateOption& options)
{
    // The stored drive selection comes first and the checked search folders are appended after it,
    // in that order.
    std::vector<std::string> roots = StoredDiskSelection(disktools::DuplicateDrivesKey);
    for (const std::string& folder : options.CheckedSearchFolders())
        roots.push_back(folder);
    return roots;
}

// The rule names of --rules; nullopt (after a usage message) for an empty list or an unknown
// name.
std::optional<disktools::TDuplicateRules> ParseRules(TCliContext& context, const std::string& text, int& code)
{
    // Every rule starts off, so only the named ones end up on: the stored rules are replaced as a
    // whole, never merged.
    disktools::TDuplicateRules rules{false, false, false, false};
    std::vector<std::string> names;
    // Blank pieces are dropped and the rest trimmed and lower-cased, e.g. "Size, ,CRC" gives size
    // and crc.
    for (const std::string& piece : platform::SplitAt(text, ','))
        if (!platform::Trim(piece).empty())
            names.push_back(platform::LowerCase(platform::Trim(piece)));
    if (names.empty()) {
        code = context.Usage("--rules needs at least one of name, datetime, size, crc: with no rule every file "
                             "would be a duplicate of every other");
        return std::nullopt;
    }
    // A repeated name just sets the same flag again; the first unknown name stops the loop, so no
    // partial rule set is returned.
    for (const std::string& name : names) {
        if (name == "name")
            rules.SameName = true;
        else if (name == "datetime")
            rules.SameDateTime = true;
        else if (name == "size")
            rules.SameSize = true;
        else if (name == "crc")
            rules.SameCRC = true;
        else {
            code = context.Usage("unknown rule \"" + name + "\" (the rules are name, datetime, size, crc)");
            return std::nullopt;
        }
    }
    return rules;
}

int ScanDuplicates(TCliContext& context, const TDuplicateArgs& args, bool rulesGiven)
{
    disktools::TDuplicateOption options = disktools::TDuplicateOption::Load();
    if (rulesGiven) {
        // Only a fallback: each failing path of ParseRules stores the usage result in code.
        int code = 2;
        const auto rules = ParseRules(context, args.rules, code);
        if (!rules)
            return code;
        // Changes the loaded options in memory only; nothing here saves them.
        options.Rules = *rules;
    } else if (!options.Rules.Any()) {
        return context.Fail("the stored settings check no matching rule, which would make every file a duplicate; "
                            "give --rules");
    }

    // nullopt means a given root was rejected; an empty list means none was given.
    std::optional<std::vector<std::string>> roots = GivenScanRoots(context, args.roots);
    if (!roots)
        return 1; // the reason is on err
    // A stored folder that is gone since is skipped, as the wizard's scan skips it.
    if (roots->empty())
        roots = StoredRoots(options);
    if (roots->empty())
        roots = FixedDrives();

    // ReadVersions is turned off before Resume starts the scan, and WaitFor blocks until it ends,
    // so Sets and Results below are read after the scan is finished.
    disktools::TDuplicateCleaner scan(*roots, options);
    scan.ReadVersions = false;
    scan.Resume();
    scan.WaitFor();
    const std::vector<disktools::TDuplicateSet>& sets = scan.Sets();

    if (args.json) {
        // Every member of every set, whatever "First file from dublicates" says: a script
        // decides itself which file of a set to keep.
        ordered_json groups = ordered_json::array();
        for (const disktools::TDuplicateSet& set : sets) {
            ordered_json paths = ordered_json::array();
            for (const disktools::TFileInfo& info : set.files)
                paths.push_back(info.FullPath());
            groups.push_back({{"files", paths}});
        }
        context.out << ordered_json{{"groups", groups}}.dump(2) << "\n";
        return 0;
    }
    // The plain listing uses the cleaner's Results, which can hold fewer files than the sets whose
    // members the JSON output prints.
    const std::vector<disktools::TFileInfo> listed = scan.Results();
    // Byte sizes are summed in 64 bits before formatting, e.g. files of 1000 and 2500 bytes give
    // 3500.
    std::uint64_t total = 0;
    for (const disktools::TFileInfo& info : listed) {
        total += info.data.size;
        context.out << info.data.size << " " << info.FullPath() << "\n";
    }
    context.out << listed.size() << " file(s) in " << sets.size() << " duplicate set(s), " << core::FormatSize(total)
                << "\n";
    return 0;
}

} // namespace

void AddDuplicateCommands(CLI::App& app, TCliContext& context, TCliDispatch& dispatch)
{
    // Shared so the bound values outlive this function; the dispatch lambda holds its own copy of
    // the pointer.
    auto args = std::make_shared<TDuplicateArgs>();
    CLI::App* scan = app.get_subcommand("scan");
    CLI::App* duplicates = scan->add_subcommand(
        "duplicates", "Find duplicate files (the rules, masks and criteria of the duplicate files cleaner's settings)");
    CLI::Option* rules = duplicates->add_option(
        "--rules", args->rules, "Matching rules, comma separated: name, datetime, size, crc (default: the settings)");
    duplicates->add_option("ROOT",
                           args->roots,
                           "Drives or folders to scan (default: the wizard's stored choice and the folders to "
                           "search, else the machine's fixed drives; Z: only when named)");
    duplicates->add_flag("--json", args->json, "Print one JSON document: every duplicate set with all its files");
    // context is captured by reference and must outlive the dispatch. rules->count() tells whether
    // --rules appeared at all, so "--rules ''" counts as given and fails in ParseRules with the
    // empty-list message.
    dispatch.On(duplicates, [&context, args, rules] {
        return context.OpenMachine() ? ScanDuplicates(context, *args, rules->count() > 0) : 1;
    });
}

} // namespace lumexa::app
