// lumexa-cli backups list|show|restore|delete: the remover's ".bcf" and zip backups in "Backup"
// of the program folder, read and written back by the restorer.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "CliSupport.h"
#include "core/Helpers.h"
#include "core/SecureDeleteHelpers.h"
#include "disktools/BackupFile.h"
#include "disktools/Remover.h"
#include "disktools/Restorer.h"
#include "platform/FileSystem.h"
#include "platform/Machine.h"
#include "platform/Text.h"
#include "platform/Types.h"
#include "platform/WindowsPath.h"

namespace lumexa::app {

namespace {

using nlohmann::ordered_json;
using platform::Machine;

// Everything the restorer reports, kept for printing once it has ended.
class TCliRestorerHost : public disktools::IRestorerHost
{
public:
    // Filled by the restorer's callbacks. ListBackups fills backups, ListEntries fills entries,
    // and Restore fills restored; errors can come from any mode.
    std::vector<disktools::TRestoreEntry> backups, entries, restored;
    std::vector<std::string> errors;

    void BackupFound(const disktools::TRestoreEntry& backup) override { backups.push_back(backup); }
    void EntryFound(const disktools::TRestoreEntry& entry) override { entries.push_back(entry); }
    void EntryRestored(const disktools::TRestoreEntry& entry) override { restored.push_back(entry); }
    void RestoreError(const std::string& message) override { errors.push_back(message); }
};

// Resume starts the restorer and WaitFor blocks until it ends, so every callback has landed in
// host when Run returns.
void Run(TCliRestorerHost& host,
         disktools::TRestoreMode mode,
         const std::string& backup = {},
         std::vector<std::string> selection = {})
{
    disktools::TRestorer restorer(host, mode, backup, std::move(selection));
    restorer.Resume();
    restorer.WaitFor();
}

// Case-insensitive, and anything but ".zip" counts as bcf: "LXB_1.ZIP" gives zip, "LXB_1.tmp"
// gives bcf.
std::string KindOf(const std::string& path)
{
    return platform::LowerCase(core::ExtractFileExt(path)) == ".zip" ? "zip" : "bcf";
}

// A bare name is one of "Backup"; anything else is a path, Windows or host. Nullopt (with the
// reason given) for what is not an ordinary file: a folder or a link is never read or deleted.
std::optional<std::string> BackupPath(TCliContext& context, const std::string& given)
{
    platform::FileSystem& files = Machine::Current().Files();
    // Bare means no "\", "/" or ":": "LXB_3.bcf" is joined to the backup folder, while
    // "C:LXB_3.bcf" or "./x.bcf" is resolved as a user path.
    const bool bare = given.find_first_of("\\/:") == std::string::npos;
    const std::string path =
        bare ? platform::JoinPath(disktools::BackupFolder(), given) : files.FullPath(files.FromUserPath(given));
    const std::uint32_t attributes = files.GetFileAttributes(path);
    // Invalid attributes are taken as a missing file; Fail prints the reason, and callers return 1
    // on nullopt.
    if (attributes == platform::INVALID_FILE_ATTRIBUTES) {
        context.Fail(path + " does not exist");
        return std::nullopt;
    }
    if (attributes & (platform::FILE_ATTRIBUTE_DIRECTORY | platform::FILE_ATTRIBUTE_REPARSE_POINT)) {
        context.Fail(path + " is a folder or a link, not a backup");
        return std::nullopt;
    }
    return path;
}

int PrintErrors(TCliContext& context, const TCliRestorerHost& host)
{
    // Each collected error goes to the error stream; the exit code is 1 if there was any, else 0.
    for (const std::string& message : host.errors)
        context.err << "lumexa-cli: " << message << "\n";
    return host.errors.empty() ? 0 : 1;
}

ordered_json EntryJson(const disktools::TRestoreEntry& entry)
{
    // Times are written as raw tick counts, not formatted dates.
    return {{"path", entry.path},
            {"size", entry.size},
            {"attributes", entry.attributes},
            {"creation", entry.creationTime.ticks},
            {"lastAccess", entry.lastAccessTime.ticks},
            {"lastWrite", entry.lastWriteTime.ticks}};
}

int List(TCliContext& context, bool json)
{
    TCliRestorerHost host;
    Run(host, disktools::TRestoreMode::ListBackups);
    // Damaged backups still appear in both forms; in text their file count is replaced by
    // "damaged".
    if (json) {
        ordered_json items = ordered_json::array();
        for (const auto& backup : host.backups)
            items.push_back({{"name", platform::FileNameOf(backup.path)},
                             {"path", backup.path},
                             {"type", KindOf(backup.path)},
                             {"files", backup.count},
                             {"size", backup.size},
                             {"damaged", backup.damaged},
                             {"lastWrite", backup.lastWriteTime.ticks}});
        context.out << ordered_json{{"backups", items}}.dump(2) << "\n";
    } else {
        for (const auto& backup : host.backups) {
            context.out << platform::FileNameOf(backup.path) << "  " << KindOf(backup.path) << "  ";
            if (backup.damaged)
                context.out << "damaged";
            else
                context.out << backup.count << " file(s)";
            context.out << "  " << backup.size << " bytes\n";
        }
        context.out << host.backups.size() << " backup(s)\n";
    }
    return PrintErrors(context, host);
}

int Show(TCliContext& context, const std::string& given, bool json)
{
    const std::optional<std::string> backup = BackupPath(context, given);
    if (!backup)
        return 1;
    TCliRestorerHost host;
    Run(host, disktools::TRestoreMode::ListEntries, *backup);
    // Any restorer error stops before a single entry is printed, and the command exits 1.
    if (!host.errors.empty())
        return PrintErrors(context, host);
    if (json) {
        ordered_json items = ordered_json::array();
        for (const auto& entry : host.entries)
            items.push_back(EntryJson(entry));
        context.out << ordered_json{{"backup", *backup}, {"entries", items}}.dump(2) << "\n";
    } else {
        for (const auto& entry : host.entries)
            context.out << entry.size << " " << entry.path << "\n";
        context.out << "Total " << host.entries.size() << " files\n";
    }
    return 0;
}

int Restore(TCliContext& context, const std::string& given, const std::vector<std::string>& entries)
{
    const std::optional<std::string> backup = BackupPath(context, given);
    if (!backup)
        return 1;
    // Every named entry must be in the backup before anything is written.
    TCliRestorerHost listing;
    Run(listing, disktools::TRestoreMode::ListEntries, *backup);
    if (!listing.errors.empty())
        return PrintErrors(context, listing);
    platform::FileSystem& files = Machine::Current().Files();
    std::vector<std::string> selection;
    for (const std::string& entry : entries) {
        // Each ENTRY is made full, then matched case-insensitively against the listed paths with a
        // linear scan; a name given twice is selected twice.
        const std::string path = files.FullPath(entry);
        bool found = false;
        for (const auto& held : listing.entries)
            found = found || platform::LowerCase(held.path) == platform::LowerCase(path);
        if (!found)
            return context.Fail(path + " is not in " + *backup + "; nothing was restored");
        selection.push_back(path);
    }
    TCliRestorerHost host;
    Run(host, disktools::TRestoreMode::Restore, *backup, selection);
    for (const auto& entry : host.restored)
        context.out << "restored " << entry.path << "\n";
    // An empty selection restores everything: with 5 listed entries and no ENTRY, the line reads
    // "k of 5".
    const std::size_t wanted = selection.empty() ? listing.entries.size() : selection.size();
    context.out << host.restored.size() << " of " << wanted << " file(s) restored\n";
    // Returns 1 if any error was reported, even when some files were restored.
    return PrintErrors(context, host);
}

// The remover's plain deletion of the one backup.
class TDeleteHost : public disktools::IRemoverHost
{
public:
    // Hands the remover exactly one file, the backup, and keeps only whether a removal was
    // reported and the errors; progress and end notices are dropped.
    explicit TDeleteHost(std::string path)
        : m_path(std::move(path))
    {}
    bool removed = false;
    std::vector<std::string> errors;

    std::string GetSelectedFiles() override { return m_path; }
    void RemovalEnded() override {}
    void FileRemoved(const std::string&) override { removed = true; }
    void ShowProgress(const std::string&) override {}
    void RemovalFinished(std::int64_t, int) override {}
    bool FileInUse(const std::string&) override { return false; }
    void RemovalError(const std::string& message) override { errors.push_back(message); }

private:
    std::string m_path;
};

int Delete(TCliContext& context, const std::string& given)
{
    const std::optional<std::string> backup = BackupPath(context, given);
    if (!backup)
        return 1;
    // Only what the remover writes: the command deletes backups, not any file it is given.
    const std::string name = platform::FileNameOf(*backup);
    const std::string kind = platform::LowerCase(core::ExtractFileExt(name));
    // Only files the remover names are accepted: "LXB_7.zip" passes, while "notes.zip" or
    // "LXB_7.txt" is refused with nothing touched.
    if (!name.starts_with("LXB_") || (kind != ".bcf" && kind != ".zip"))
        return context.Fail(*backup + " is not a backup (LXB_*.bcf or LXB_*.zip); nothing was deleted");
    TDeleteHost host(*backup);
    {
        // The inner scope destroys the remover before the results are read below.
        disktools::TRemover remover(host, 1);
        remover.Resume();
        remover.WaitFor();
    }
    for (const std::string& message : host.errors)
        context.err << "lumexa-cli: " << message << "\n";
    // Success needs both the FileRemoved callback and the file really being gone.
    if (!host.removed || Machine::Current().Files().FileExists(*backup))
        return context.Fail(*backup + " was not deleted");
    context.out << "deleted " << *backup << "\n";
    return 0;
}

} // namespace

void AddBackupsCommands(CLI::App& app, TCliContext& context, TCliDispatch& dispatch)
{
    CLI::App* backups = app.add_subcommand("backups", "The remover's backups: list, show, restore or delete them");
    backups->require_subcommand(1);
    // Held in shared_ptr because the dispatch lambdas copy them and run after this function
    // returns; show, restore and delete share name and json, which works because one parse runs
    // one subcommand. context is captured by reference and must outlive the dispatch.
    auto json = std::make_shared<bool>(false);
    auto name = std::make_shared<std::string>();
    auto entries = std::make_shared<std::vector<std::string>>();

    CLI::App* list = backups->add_subcommand("list", "List the backups in \"Backup\" of the program folder");
    list->add_flag("--json", *json, "Print one JSON document");
    // Each command first opens the machine and exits 1 if that fails.
    dispatch.On(list, [&context, json] { return context.OpenMachine() ? List(context, *json) : 1; });

    const char* backupHelp = "A backup: a file name in \"Backup\" of the program folder, or a path";
    CLI::App* show = backups->add_subcommand("show", "List the files a backup holds");
    show->add_option("BACKUP", *name, backupHelp)->required();
    show->add_flag("--json", *json, "Print one JSON document");
    dispatch.On(show, [&context, name, json] { return context.OpenMachine() ? Show(context, *name, *json) : 1; });

    CLI::App* restore = backups->add_subcommand("restore", "Write files of a backup back where they came from");
    restore->add_option("BACKUP", *name, backupHelp)->required();
    restore->add_option("ENTRY", *entries, "Full paths of the files to restore (default: all of them)");
    dispatch.On(restore,
                [&context, name, entries] { return context.OpenMachine() ? Restore(context, *name, *entries) : 1; });

    CLI::App* remove = backups->add_subcommand("delete", "Delete a backup file");
    remove->add_option("BACKUP", *name, backupHelp)->required();
    dispatch.On(remove, [&context, name] { return context.OpenMachine() ? Delete(context, *name) : 1; });
}

} // namespace lumexa::app
