/*
 * Registers the secure-delete, sweep, drives and recyclebin commands. Erasing runs through
 * TCliCleaner, a TSecureCleaner whose Execute calls a supplied function. RunEraseJob builds the
 * erase options, hooks ReportErased to print a line per object, starts the cleaner, waits for it
 * and turns the failures into the exit code. secure-delete and sweep resolve their paths first,
 * and recyclebin empty goes through the same job with the DoD method. drives, recyclebin show and
 * restore query the machine directly.
 */
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/CliSupport.h"
#include "core/DriveInfo.h"
#include "core/SecureCleaner.h"
#include "core/SecureDeleteHelpers.h"
#include "core/SecureDeleteOptions.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/RecycleBin.h"
#include "platform/Text.h"

namespace lumexa::app {

namespace {

using nlohmann::ordered_json;
using platform::Machine;

// The erase options a command line gives.
struct TEraseArgs : TMethodArgs
{
    // Passed straight to SecureDeleteFile for every file; it lets a file whose method fails or is
    // 0 be deleted plainly.
    bool plain = false;
    // secure-delete reads only paths. folder, mask and recursive are read only by sweep.
    std::vector<std::string> paths;
    std::string folder;
    std::string mask = "*.*";
    bool recursive = false;
};

// The command's job on a cleaner thread of its own, as the program runs every erase. Its
// events print on that thread while the command waits for it.
class TCliCleaner : public core::TSecureCleaner
{
public:
    // work is moved in and called once from Execute with the cleaner itself, so it can call the
    // cleaner's erase methods and poll Terminated.
    TCliCleaner(const core::TSecureDeleteOptions& options, std::function<void(TCliCleaner&)> work)
        : core::TSecureCleaner(options)
        , m_work(std::move(work))
    {}
    // StopAndWait runs first in destruction, before m_work and the base cleaner are torn down.
    ~TCliCleaner() override { StopAndWait(); }

protected:
    // Skips the work if termination was requested before the thread got here. The terminated flag
    // is set afterwards in both cases.
    void Execute() override
    {
        if (!Terminated())
            m_work(*this);
        SetTerminatedFlag();
    }

private:
    std::function<void(TCliCleaner&)> m_work;
};

constexpr const char* EraseMethodHelp = "0 none, 1 DoD 3 passes, 2 Gutmann, 3 NSA 7 passes, 4 GOST, 5 custom, 6 "
                                        "analysis (default: the tracks eraser's settings)";

// Without --method the tracks eraser's settings (items 33..37) decide; --passes and --pattern
// override the custom method's figures either way.
core::TSecureDeleteOptions EraseOptions(const TEraseArgs& args)
{
    // Which source the options are built from depends only on whether --method was given. Load
    // must run before ApplyMethodArgs, or the loaded settings would overwrite the command-line
    // figures.
    core::TSecureDeleteOptions options(args.method ? std::uint8_t{2} : core::SecureDeleteSourceItems);
    options.Load();
    ApplyMethodArgs(options, args);
    return options;
}

// Runs `work` on a cleaner and prints one line per reported object; the exit code.
int RunEraseJob(TCliContext& context, const TEraseArgs& args, const std::function<int(TCliCleaner&)>& work)
{
    // problems comes from work's return value and failed comes from the ReportErased callback.
    // Both are written on the cleaner thread and read only after WaitFor.
    int problems = 0;
    int failed = 0;
    TCliCleaner cleaner(EraseOptions(args), [&](TCliCleaner& self) { problems = work(self); });
    // Assigned before Resume so the handler is in place for the first reported object. The verb is
    // "failed" for any unsuccessful object, "found" while analysing, and "erased" otherwise. Each
    // line is flushed so progress shows as it happens.
    cleaner.ReportErased = [&](const std::string& name, std::uint8_t, bool success, std::uint64_t size) {
        const char* verb = !success ? "failed" : cleaner.Analysing() ? "found" : "erased";
        failed += success ? 0 : 1;
        context.out << verb << " " << size << " " << name << "\n" << std::flush;
    };
    cleaner.Resume();
    cleaner.WaitFor();
    // For example, two missing paths and one failed erase give 3, so the message says "3 object(s)
    // could not be erased".
    if (failed + problems == 0)
        return 0;
    return context.Fail(std::to_string(failed + problems) + " object(s) could not be erased");
}

int SecureDelete(TCliContext& context, const TEraseArgs& args)
{
    platform::FileSystem& files = Machine::Current().Files();
    // Each argument becomes a full machine path first. A folder or a missing file counts as a
    // problem and is skipped, and the rest are erased.
    return RunEraseJob(context, args, [&](TCliCleaner& cleaner) {
        int problems = 0;
        for (const std::string& given : args.paths) {
            const std::string path = files.FullPath(files.FromUserPath(given));
            if (files.DirectoryExists(path)) {
                context.err << "lumexa-cli: " << path << " is a folder (erase it with: lumexa-cli sweep)\n";
                ++problems;
            } else if (!files.FileExists(path)) {
                context.err << "lumexa-cli: " << path << ": " << platform::SystemMessage(platform::GetLastError())
                            << "\n";
                ++problems;
            } else {
                cleaner.SecureDeleteFile(path, args.plain);
            }
            // Stops early once the cleaner is terminated. Later paths are neither erased nor
            // counted.
            if (cleaner.Terminated())
                break;
        }
        return problems;
    });
}

// The folder is checked on the calling thread before any cleaner starts, so a bad path fails
// without running a job.
int Sweep(TCliContext& context, const TEraseArgs& args)
{
    platform::FileSystem& files = Machine::Current().Files();
    const std::string folder = files.FullPath(files.FromUserPath(args.folder));
    if (!files.DirectoryExists(folder))
        return context.Fail(folder + " is not a folder");
    return RunEraseJob(context, args, [&](TCliCleaner& cleaner) {
        // The two empty braced arguments pass default-constructed values. Only failures reported
        // through ReportErased count, because this work returns 0.
        cleaner.SweepFolder(folder, args.mask, {}, {}, args.recursive);
        return 0;
    });
}

// A row is built for every drive in both modes. Text mode prints a line as it goes, while JSON
// mode prints the whole array once at the end, so no drives gives [].
int Drives(TCliContext& context, bool json)
{
    ordered_json list = ordered_json::array();
    for (const std::string& root : Machine::Current().Files().GetLogicalDriveStrings()) {
        const core::TDriveInfo info(root);
        ordered_json row;
        row["root"] = root;
        row["name"] = info.GetDisplayName();
        row["type"] = platform::DriveTypeName(info.GetDriveType());
        row["bytes_per_sector"] = info.GetBytesPerSector();
        row["sectors_per_cluster"] = info.GetSectorsPerCluster();
        row["free"] = info.GetFreeBytes();
        row["total_free"] = info.GetTotalFreeBytes();
        row["total"] = info.GetTotalBytes();
        row["free_text"] = info.GetFreeBytesText();
        row["total_text"] = info.GetTotalBytesText();
        if (!json)
            context.out << root << "  " << row["name"].get<std::string>() << "  " << row["type"].get<std::string>()
                        << "  " << info.GetFreeBytesText() << " free of " << info.GetTotalBytesText() << "  ("
                        << info.GetBytesPerSector() << " bytes per sector, " << info.GetSectorsPerCluster()
                        << " sectors per cluster)\n";
        list.push_back(std::move(row));
    }
    if (json)
        context.out << list.dump(2) << "\n";
    return 0;
}

// The local time of a FILETIME, as "yyyy-mm-dd hh:nn:ss".
std::string LocalTimeText(platform::FileTime time)
{
    platform::Clock& clock = Machine::Current().Clock();
    // The UTC offset in seconds is added as a fraction of a day. For example, an offset of 7200
    // adds 7200/86400 ≈ 0.083.
    const double local = platform::FileTimeToDateTime(time) + static_cast<double>(clock.UtcOffsetSeconds()) / 86400.0;
    return platform::FormatDateTime("yyyy-mm-dd hh:nn:ss", local, clock.UserLocale());
}

// Query returns the bin's totals or nothing, and nothing is reported before any item is listed.
// Text mode prints tab-separated id, deletion time, size and original path, then a total line.
// JSON mode puts the totals and the items in one document.
int RecycleBinShow(TCliContext& context, const std::string& root, bool json)
{
    platform::RecycleBin& bin = Machine::Current().RecycleBin();
    const auto total = bin.Query(root);
    if (!total)
        return context.Fail("\"" + root + "\" is on no drive of the machine");
    ordered_json items = ordered_json::array();
    for (const platform::RecycledItem& item : bin.Items(root)) {
        if (json)
            items.push_back({{"id", item.id},
                             {"original", item.originalPath},
                             {"deleted", LocalTimeText(item.deletionTime)},
                             {"size", item.size}});
        else
            context.out << item.id << "\t" << LocalTimeText(item.deletionTime) << "\t" << item.size << "\t"
                        << item.originalPath << "\n";
    }
    if (json) {
        const ordered_json doc{{"count", total->count}, {"size", total->size}, {"items", items}};
        context.out << doc.dump(2) << "\n";
    } else {
        context.out << total->count << " item(s), " << core::FormatSize(total->size) << "\n";
    }
    return 0;
}

int RecycleBinEmpty(TCliContext& context, const std::string& root)
{
    // Setting a method makes EraseOptions take its --method branch instead of the tracks eraser's
    // settings.
    TEraseArgs args;
    args.method = core::MethodDoD;
    std::int32_t result = core::HResultOk;
    const int code = RunEraseJob(context, args, [&](TCliCleaner& cleaner) {
        // result is written on the cleaner thread and checked only after RunEraseJob has waited.
        // The 0 and the no-confirmation flag go to EmptyRecycleBin unchanged.
        result = cleaner.EmptyRecycleBin(0, root, platform::SHERB_NOCONFIRMATION);
        return 0;
    });
    // A failed empty takes precedence over the job's exit code, and its text comes from the last
    // error.
    if (result != core::HResultOk)
        return context.Fail("cannot empty the recycle bin of \"" + root +
                            "\": " + platform::SystemMessage(platform::GetLastError()));
    return code;
}

int RecycleBinRestore(TCliContext& context, const std::string& id)
{
    // On failure the last error's message is printed; on success the id is echoed back.
    if (!Machine::Current().RecycleBin().Restore(id))
        return context.Fail("cannot restore " + id + ": " + platform::SystemMessage(platform::GetLastError()));
    context.out << "restored " << id << "\n";
    return 0;
}

} // namespace

void AddSecureDeleteCommands(CLI::App& app, TCliContext& context, TCliDispatch& dispatch)
{
    // These three values are each bound by several subcommands. args is shared by secure-delete
    // and sweep, json by drives and recyclebin show, and root by show, empty and restore, where it
    // holds the item id. Only one subcommand is parsed per run, so they do not clash.
    auto args = std::make_shared<TEraseArgs>();
    auto json = std::make_shared<bool>(false);
    auto root = std::make_shared<std::string>();

    CLI::App* erase = app.add_subcommand("secure-delete", "Overwrite, rename and delete files");
    AddMethodOptions(erase, *args, 6, EraseMethodHelp);
    erase->add_flag("--plain",
                    args->plain,
                    "When the method fails or is 0 (none), delete the file plainly (a file in use is never deleted)");
    erase->add_option("PATH", args->paths, "Files: Windows paths or host paths")->required();
    // Like every handler here, this returns 1 without running the command when the context cannot
    // open the machine.
    dispatch.On(erase, [&context, args] { return context.OpenMachine() ? SecureDelete(context, *args) : 1; });

    CLI::App* sweep = app.add_subcommand("sweep", "Securely erase what a mask matches in a folder, then the folder");
    AddMethodOptions(sweep, *args, 6, EraseMethodHelp);
    sweep->add_option("FOLDER", args->folder, "The folder: a Windows path or a host path")->required();
    sweep->add_option("--mask", args->mask, "Which names to erase (default *.*)");
    sweep->add_flag("--recursive", args->recursive, "Sweep the subfolders too");
    dispatch.On(sweep, [&context, args] { return context.OpenMachine() ? Sweep(context, *args) : 1; });

    CLI::App* drives = app.add_subcommand("drives", "List the drives with their names, sizes and free space");
    drives->add_flag("--json", *json, "Print one JSON document");
    dispatch.On(drives, [&context, json] { return context.OpenMachine() ? Drives(context, *json) : 1; });

    CLI::App* bin = app.add_subcommand("recyclebin", "Show, empty or restore from the recycle bin");
    bin->require_subcommand(1);
    CLI::App* show = bin->add_subcommand("show", "List what the bin holds");
    // When --drive is absent, root stays empty and is passed on empty to Query, Items or
    // EmptyRecycleBin.
    show->add_option("--drive", *root, "Only this drive's bin (e.g. C:\\)");
    show->add_flag("--json", *json, "Print one JSON document");
    dispatch.On(show,
                [&context, root, json] { return context.OpenMachine() ? RecycleBinShow(context, *root, *json) : 1; });
    CLI::App* empty = bin->add_subcommand("empty", "Delete everything in the bin for good");
    empty->add_option("--drive", *root, "Only this drive's bin (e.g. C:\\)");
    dispatch.On(empty, [&context, root] { return context.OpenMachine() ? RecycleBinEmpty(context, *root) : 1; });
    CLI::App* restore = bin->add_subcommand("restore", "Put an item back where it was deleted");
    restore->add_option("ID", *root, "The item's id, as show lists it (e.g. DC1.txt)")->required();
    dispatch.On(restore, [&context, root] { return context.OpenMachine() ? RecycleBinRestore(context, *root) : 1; });
}

} // namespace lumexa::app
