/*
 * Runs the `shred` and `wipe` commands: shred gathers files and folders into a shredder list and
 * erases them with a job, and wipe overwrites the free space of whole drives in a wipe thread.
 * Each command reads the secure-delete profile of its own source, lets command-line method options
 * override it, and prints the resulting method before any work starts. Per-item outcomes arrive
 * through callbacks set before the job or thread starts, and are printed and flushed as they come.
 * Failures are counted and become a non-zero exit status at the end.
 */
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/CliSupport.h"
#include "app/StopSignals.h"
#include "core/DriveInfo.h"
#include "core/MessageTable.h"
#include "core/SecureDeleteHelpers.h"
#include "core/SecureDeleteOptions.h"
#include "diskclean/ShredderJob.h"
#include "diskclean/ShredderList.h"
#include "diskclean/WipeThread.h"
#include "platform/FileSystem.h"
#include "platform/Machine.h"
#include "platform/Text.h"

namespace lumexa::app {

namespace {

using platform::Machine;

// Arguments of both subcommands; one shared object is filled by whichever subcommand runs, so
// targets holds the paths for shred or the drive names for wipe.
struct TDiskCleanArgs : TMethodArgs
{
    std::vector<std::string> targets;
    // Only wipe reads this; it skips the confirmation prompt.
    bool yes = false;
};

// The profile of `source`, with what the command line overrides for this run.
core::TSecureDeleteOptions OptionsOf(std::uint8_t source, const TDiskCleanArgs& args)
{
    core::TSecureDeleteOptions options(source);
    // Stored values come first and the command-line overrides second, so a method given on the
    // command line wins over the saved profile; nothing here saves the result back.
    options.Load();
    ApplyMethodArgs(options, args);
    return options;
}

std::string MethodLine(const core::TSecureDeleteOptions& options)
{
    std::string line = "Method: " + options.GetMethodName();
    // Only the custom method shows a pass count and fill; for example, 3 passes of the ones
    // pattern give " (3 pass(es) of ones)".
    if (options.Method == core::MethodCustom) {
        const char* fills[] = {"random", "zeros", "ones"};
        line += " (" + std::to_string(options.OverwriteTimes) + " pass(es) of " +
                fills[options.OverwritePattern <= core::PatternOnes ? options.OverwritePattern : 0] + ")";
    }
    return line;
}

int Shred(TCliContext& context, const TDiskCleanArgs& args)
{
    diskclean::TShredderList list;
    int problems = 0;
    for (const std::string& target : args.targets) {
        // Missing and link targets are reported and counted but do not stop the loop; a duplicate
        // is accepted without a message.
        switch (list.AddDropped(target)) {
        case diskclean::TAddResult::Added:
        case diskclean::TAddResult::Duplicate:
            break;
        case diskclean::TAddResult::Missing:
            context.err << "lumexa-cli: " << target << ": no such file or folder\n";
            ++problems;
            break;
        case diskclean::TAddResult::Link:
            context.err << "lumexa-cli: " << target
                        << " is a symbolic link: shred what it points to by its own name, if that is meant\n";
            ++problems;
            break;
        }
    }
    // Fails only when no target could be added; otherwise the rejected ones are carried in
    // problems to the exit status.
    if (list.Empty())
        return context.Fail(core::Msg("strQRZ_MESSAGE503"));
    // Folder warnings are only printed and never stop the shred.
    for (const diskclean::TShredderRow& row : list.Rows())
        if (row.folder)
            if (const std::string warning = diskclean::FolderWarning(row.FullPath()); !warning.empty())
                context.err << "lumexa-cli: warning: " << core::Msg(warning) << " (" << row.FullPath() << ")\n";

    const core::TSecureDeleteOptions options = OptionsOf(core::SecureDeleteSourceItems, args);
    context.out << MethodLine(options) << "\n" << std::flush;
    diskclean::TShredderJob job(list.Files(), list.Folders(), options);
    // Called for each item while the job runs; each line is flushed so the output keeps pace with
    // the erasure.
    job.Erased = [&](const std::string& path, bool success, std::uint64_t size) {
        context.out << (success ? "erased " : "failed ") << size << " " << path << "\n" << std::flush;
    };
    job.Start();
    // Finish returns the bytes erased, which feed both the size text and the exact byte count.
    const std::uint64_t total = job.Finish();
    context.out << "Shredded " << core::FormatSize(total) << " (" << total << " bytes)\n";
    if (job.Logging())
        context.out << "Report: " << job.ReportPath() << "\n";
    // The exit status counts both the items the job failed on and the targets rejected before it
    // started; for example, 1 job failure plus 2 missing paths reports 3.
    const std::uint64_t failed = job.Failed() + static_cast<std::uint64_t>(problems);
    if (failed > 0)
        return context.Fail(std::to_string(failed) + " file(s) or folder(s) could not be shredded");
    return 0;
}

bool Confirmed(TCliContext& context, const std::vector<std::string>& roots)
{
    context.err << core::Msg("strLX_CAPTION970") << "\n";
    for (const std::string& root : roots)
        context.err << "  " << diskclean::FillConfirmationLine(root) << "\n";
    // The default is no: only "y" or "yes" confirms, with case and surrounding blanks ignored.
    context.err << core::Msg("strQRZ_MESSAGE506") << "\n" << core::Msg("strQRZ_MESSAGE507") << " [y/N] " << std::flush;
    std::string answer;
    // At end of input the answer stays empty, which refuses, and a newline ends the prompt line.
    if (!std::getline(context.in, answer))
        context.err << "\n";
    answer = platform::LowerCase(platform::Trim(answer));
    return answer == "y" || answer == "yes";
}

// Prints a line when the state changes and at every tenth of a phase.
class TWipePrinter
{
public:
    explicit TWipePrinter(std::ostream& out)
        : m_out(out)
    {}

    void Show(std::uint8_t state, int percent, const std::string& root, std::uint64_t written, std::uint64_t free)
    {
        // With one drive and one state, 31% and 38% share tenth 3 and print once, and 40% prints
        // again.
        if (root == m_root && state == m_state && percent / 10 == m_tenth)
            return;
        m_root = root;
        m_state = state;
        m_tenth = percent / 10;
        m_out << root << "  " << diskclean::WipeStatusText(state) << "  " << core::Msg("strQRZ_CAPTION523") << percent
              << "%  " << core::Msg("strQRZ_CAPTION524") << diskclean::GroupDigits(written)
              << core::Msg("strQRZ_CAPTION525") << "  " << core::Msg("strQRZ_CAPTION526")
              << diskclean::GroupDigits(free) << core::Msg("strQRZ_CAPTION525") << "\n"
              << std::flush;
    }

private:
    std::ostream& m_out;
    std::string m_root;
    std::uint8_t m_state = 255;
    // Starts at -1, which no percent from 0 to 100 gives, so the first such call prints.
    int m_tenth = -1;
};

int Wipe(TCliContext& context, const TDiskCleanArgs& args)
{
    std::vector<std::string> roots;
    // A bad name is a usage error raised before the machine is opened, and targets that give the
    // same root are kept once.
    for (const std::string& target : args.targets) {
        const auto root = diskclean::DriveRootOf(target);
        if (!root)
            return context.Usage("\"" + target + "\" is no drive (D, D: or D:\\)");
        if (std::find(roots.begin(), roots.end(), *root) == roots.end())
            roots.push_back(*root);
    }
    if (!context.OpenMachine())
        return 1;
    // Every drive is checked before the prompt, so one unwipeable drive ends the run with nothing
    // written.
    for (const std::string& root : roots)
        if (const auto wipeable = diskclean::WipeableDrive(root); !wipeable)
            return context.Fail(wipeable.ErrorMessage());
    if (!args.yes && !Confirmed(context, roots))
        return context.Fail("cancelled; nothing was written");

    const core::TSecureDeleteOptions options = OptionsOf(core::SecureDeleteSourceDriveCleaner, args);
    context.out << MethodLine(options) << "\n" << std::flush;
    TWipePrinter printer(context.out);
    int failures = 0;
    diskclean::TWipeThread wipe(options);
    wipe.Drives = roots;
    wipe.Progress =
        [&](std::uint8_t state, int percent, const std::string& root, std::uint64_t written, std::uint64_t free) {
            printer.Show(state, percent, root, written, free);
        };
    // Each failed drive is counted for the exit status, and its message is printed with the
    // subject it names.
    wipe.DriveFailed = [&](int code, const std::string& subject) {
        ++failures;
        context.err << "lumexa-cli: " << diskclean::WipeResultMessage(code) << subject << "\n" << std::flush;
    };
    {
        // Ctrl-C stops the wipe at its next check; the fill files go before the command ends.
        const TStopSignals stop;
        wipe.Resume();
        // Polls every 100 ms; the first stop request terminates the wipe once, and the loop keeps
        // waiting until the thread reports it has finished.
        while (!wipe.Finished())
            if (stop.WaitFor(100) && !wipe.Terminated()) {
                context.err << "lumexa-cli: stopping; removing the fill files...\n" << std::flush;
                wipe.Terminate();
            }
        // Waits for the thread while the signal watcher of this block still exists.
        wipe.WaitFor();
    }
    context.out << core::Msg("strQRZ_CAPTION542") << " " << diskclean::GroupDigits(wipe.BytesWritten())
                << " bytes written over all phases\n";
    // This notice is printed whether or not a drive failed.
    context.err << core::Msg("strQRZ_MESSAGE508") << "\n"
                << "lumexa-cli does not restart Windows; restart the machine with: lumexa-cli machine reboot\n";
    if (failures > 0)
        return context.Fail(std::to_string(failures) + " drive(s) could not be wiped");
    return 0;
}

void AddOptions(CLI::App* command, TDiskCleanArgs& args, const char* profile)
{
    // Both subcommands add the same method options; the help text differs only in naming the
    // stored profile that supplies the default.
    AddMethodOptions(command,
                     args,
                     5,
                     std::string("0 none, 1 DoD 3 passes, 2 Gutmann, 3 NSA 7 passes, 4 GOST, 5 custom (default: ") +
                         profile + ")");
}

} // namespace

void AddDiskCleanCommands(CLI::App& app, TCliContext& context, TCliDispatch& dispatch)
{
    // Held by a shared pointer so that the handlers, which capture it by value, keep it alive
    // after this function returns.
    auto args = std::make_shared<TDiskCleanArgs>();

    CLI::App* shred = app.add_subcommand("shred", "Shred files and whole folders, with a report and the statistic");
    AddOptions(shred, *args, "the tracks eraser's settings");
    shred->add_option("PATH", args->targets, "Files and folders: Windows paths or host paths")->required();
    dispatch.On(shred, [&context, args] { return context.OpenMachine() ? Shred(context, *args) : 1; });

    CLI::App* wipe = app.add_subcommand("wipe", "Fill and overwrite the free space of drives");
    AddOptions(wipe, *args, "the disk wiper's settings");
    wipe->add_option("DRIVE", args->targets, "Drives: D, D: or D:\\")->required();
    wipe->add_flag("--yes", args->yes, "Do not ask before filling the drives");
    // Wipe opens the machine itself, after its drive names have been checked.
    dispatch.On(wipe, [&context, args] { return Wipe(context, *args); });
}

} // namespace lumexa::app
