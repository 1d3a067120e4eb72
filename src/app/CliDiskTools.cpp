/*
 * Runs `scan obsolete`, which finds files by the obsolete files cleaner's saved criteria and
 * prints them as text or JSON. It also runs `remove`, which hands a list of files to the disk
 * tools' remover with a chosen method. The scan takes its roots from the command line, then from
 * the wizard's stored selection, then from the fixed drives, and runs its cleaner thread to the
 * end before printing. Remove connects the remover's callbacks to the console through a host
 * object. It reads that object's counters only after the remover is gone, then saves the freed
 * bytes to the chosen statistics counter.
 */
#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "app/CliDiskRoots.h"
#include "app/CliSupport.h"
#include "core/EraseSummary.h"
#include "core/Helpers.h"
#include "core/MessageTable.h"
#include "core/SecureDeleteHelpers.h"
#include "disktools/AbsoluteCleaner.h"
#include "disktools/Remover.h"
#include "disktools/TempOption.h"
#include "platform/FileSystem.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/Types.h"

// lumexa-cli scan obsolete and remove: the obsolete files cleaner's scan and the disk tools'
// remover without windows.
namespace lumexa::app {

namespace {

using nlohmann::ordered_json;
using platform::Machine;

// Host paths and Windows paths typed by the user both become full Windows paths of the machine.
std::string WindowsPathOfArgument(const std::string& given)
{
    platform::FileSystem& files = Machine::Current().Files();
    return files.FullPath(files.FromUserPath(given));
}

int ScanObsolete(TCliContext& context, const std::vector<std::string>& given, bool json)
{
    std::optional<std::vector<std::string>> roots = GivenScanRoots(context, given);
    if (!roots)
        return 1; // the reason is on err
    // A stored folder that is gone since is skipped, as the wizard's scan skips it.
    if (roots->empty())
        roots = StoredDiskSelection("Software\\Drives\\Absolute");
    // Reached only when nothing was given and the stored selection was empty.
    if (roots->empty())
        roots = FixedDrives();
    std::vector<disktools::TFileInfo> found;
    disktools::TAbsoluteCleaner scan(*roots, disktools::TTempOption::Load());
    // The callback only appends; Resume followed by WaitFor runs the scan to its end here, so
    // found is complete before anything is printed.
    scan.OnFile = [&](disktools::TFileInfo info) { found.push_back(std::move(info)); };
    scan.Resume();
    scan.WaitFor();

    // The sum of all found sizes, used as the total in both output forms.
    std::uint64_t total = 0;
    for (const auto& info : found)
        total += info.data.size;
    // ordered_json keeps keys in insertion order, so the document reads roots, count, size, files.
    if (json) {
        ordered_json items = ordered_json::array();
        for (const auto& info : found) {
            items.push_back({{"path", info.FullPath()},
                             {"size", info.data.size},
                             {"attributes", disktools::ColumnText(info, disktools::TFileColumn::Attributes)},
                             {"modified", disktools::ColumnText(info, disktools::TFileColumn::Modified)},
                             {"version", info.version.FileVersion},
                             {"company", info.version.CompanyName},
                             {"description", info.version.FileDescription}});
        }
        ordered_json scanned = ordered_json::array();
        // The roots listed are those ScanRoots returns for the chosen list, not the raw
        // command-line text.
        for (const std::string& root : disktools::ScanRoots(*roots))
            scanned.push_back(root);
        const ordered_json doc{{"roots", scanned}, {"count", found.size()}, {"size", total}, {"files", items}};
        context.out << doc.dump(2) << "\n";
    } else {
        // One "size path" line per file, followed by the count and the formatted total.
        for (const auto& info : found)
            context.out << info.data.size << " " << info.FullPath() << "\n";
        context.out << found.size() << " file(s), " << core::FormatSize(total) << "\n";
    }
    return 0;
}

struct TRemoveArgs
{
    // Starts out of range, but --tag is required and range-checked, so a parsed run replaces it.
    int tag = -1;
    // Chooses the statistics counter; any value other than duplicates or shortcuts counts as
    // obsolete.
    std::string kind = "obsolete";
    std::string inUse = "skip";
    bool yes = false;
    std::vector<std::string> paths;
};

// Console side of the remover: it prints a line for each removal, in-use file and error, and keeps
// counters that Remove reads after the remover is gone.
class TCliRemoverHost : public disktools::IRemoverHost
{
public:
    TCliRemoverHost(TCliContext& context, std::vector<std::string> files, bool tryInUse)
        : m_context(context)
        , m_files(std::move(files))
        , m_tryInUse(tryInUse)
    {}

    std::size_t removed = 0;
    std::int64_t bytes = 0;
    bool finished = false;
    bool failed = false;

    // The remover receives the files as one comma-joined list.
    std::string GetSelectedFiles() override { return core::JoinList(m_files, ','); }
    void RemovalEnded() override {}
    void FileRemoved(const std::string& path) override
    {
        ++removed;
        m_context.out << "removed " << path << "\n" << std::flush;
    }
    void ShowProgress(const std::string&) override {}
    // The second argument is ignored; the total becomes bytes.
    void RemovalFinished(std::int64_t total, int) override
    {
        finished = true;
        bytes = total;
    }
    // The answer is the --in-use choice, true for try and false for skip, matching the note
    // printed.
    bool FileInUse(const std::string& path) override
    {
        m_context.err << "lumexa-cli: " << path << " is in use" << (m_tryInUse ? "; trying anyway" : "; skipped")
                      << "\n";
        return m_tryInUse;
    }
    void RemovalError(const std::string& message) override
    {
        // Marks the run as failed, so Remove exits with 1 after this message.
        failed = true;
        m_context.err << "lumexa-cli: " << message << "\n";
    }

private:
    TCliContext& m_context;
    std::vector<std::string> m_files;
    bool m_tryInUse;
};

bool ConfirmRemoval(TCliContext& context, const std::vector<std::string>& files, int tag)
{
    // Without a terminal to answer on, only --yes confirms.
    if (&context.in == &std::cin && !isatty(STDIN_FILENO))
        return false;
    // The prompt for the recycle-bin removal differs from the prompt for every other method.
    const bool recycle = disktools::MethodOfTag(tag).removal == disktools::TRemoval::RecycleBin;
    context.err << core::Msg(recycle ? "strQRZ_MESSAGE521" : "strQRZ_MESSAGE522") << " (" << files.size()
                << " file(s), " << disktools::MethodCaption(tag) << ") [y/N] " << std::flush;
    std::string answer;
    if (!std::getline(context.in, answer))
        context.err << "\n";
    answer = platform::LowerCase(platform::Trim(answer));
    return answer == "y" || answer == "yes";
}

int Remove(TCliContext& context, const TRemoveArgs& args)
{
    std::vector<std::string> files;
    for (const std::string& given : args.paths)
        files.push_back(WindowsPathOfArgument(given));
    platform::FileSystem& fs = Machine::Current().Files();
    // Folders are rejected before the prompt, so nothing is asked or removed when one is given.
    for (const std::string& path : files)
        if (fs.DirectoryExists(path))
            return context.Fail(path + " is a folder; the remover takes files");
    if (!args.yes && !ConfirmRemoval(context, files, args.tag))
        return context.Fail("not confirmed (give --yes); nothing was removed");

    TCliRemoverHost host(context, files, args.inUse == "try");
    {
        // The remover lives only in this block, so it is gone before host's counters are read.
        disktools::TRemover remover(host, args.tag);
        remover.Resume();
        remover.WaitFor();
    }
    const int kind = args.kind == "duplicates"  ? core::KindDuplicateCleaner
                     : args.kind == "shortcuts" ? core::KindBSCleaner
                                                : core::KindObsoleteCleaner;
    // Statistics are saved only when some bytes were freed, and a save failure is only a warning
    // that leaves the exit status unchanged.
    if (host.bytes > 0 && !core::TEraseSummary::SaveDiskCleanerCount(host.bytes, kind))
        context.err << "lumexa-cli: the statistics could not be saved\n";
    context.out << host.removed << " of " << files.size() << " file(s) removed, " << host.bytes
                << " bytes; method: " << disktools::MethodCaption(args.tag) << "\n";
    // The host has already printed the errors, so the exit is 1 with no further message; by
    // contrast, 5 files with 3 removed and no error fail with "2 file(s) were not removed".
    if (host.failed || !host.finished)
        return 1;
    if (host.removed != files.size())
        return context.Fail(std::to_string(files.size() - host.removed) + " file(s) were not removed");
    return 0;
}

} // namespace

void AddDiskToolsCommands(CLI::App& app, TCliContext& context, TCliDispatch& dispatch)
{
    // Shared pointers keep the parsed values alive for the handler, which captures them by value
    // after this function returns.
    auto roots = std::make_shared<std::vector<std::string>>();
    auto json = std::make_shared<bool>(false);
    CLI::App* scan = app.add_subcommand("scan", "Scan the disks with a disk cleaner's criteria");
    // `scan` alone is not a command; exactly one of its subcommands must follow.
    scan->require_subcommand(1);
    CLI::App* obsolete = scan->add_subcommand(
        "obsolete", "Find obsolete and junk files (the masks and criteria of the obsolete files cleaner's settings)");
    obsolete->add_option("ROOT",
                         *roots,
                         "Drives or folders to scan (default: the wizard's stored choice, else the machine's fixed "
                         "drives; Z: only when named)");
    obsolete->add_flag("--json", *json, "Print one JSON document");
    dispatch.On(obsolete,
                [&context, roots, json] { return context.OpenMachine() ? ScanObsolete(context, *roots, *json) : 1; });

    auto args = std::make_shared<TRemoveArgs>();
    CLI::App* remove = app.add_subcommand("remove", "Remove files as the disk cleaners' Erase Options do");
    // The range check ends at RemoverTagCount - 1, so --tag accepts 0 up to one below the count.
    remove
        ->add_option("--tag",
                     args->tag,
                     "The method, 0..17 (0 recycle bin, 1 erase permanently, 2..5 backup or zip "
                     "first, 6..8 and 15 secure erasure, 9..14, 16, 17 with a copy first)")
        ->required()
        ->check(CLI::Range(0, disktools::RemoverTagCount - 1));
    remove->add_option("--for", args->kind, "The statistics counter: obsolete (default), duplicates or shortcuts")
        ->check(CLI::IsMember({"obsolete", "duplicates", "shortcuts"}));
    remove->add_option("--in-use", args->inUse, "A file in use: skip it (default) or try it anyway")
        ->check(CLI::IsMember({"skip", "try"}));
    remove->add_flag("--yes", args->yes, "Remove without asking");
    remove->add_option("PATH", args->paths, "Files: Windows paths or host paths")->required();
    dispatch.On(remove, [&context, args] { return context.OpenMachine() ? Remove(context, *args) : 1; });
}

} // namespace lumexa::app
