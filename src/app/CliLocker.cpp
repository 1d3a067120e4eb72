/*
 * Registers the lock, unlock and ciphers commands. LockOrUnlock resolves the cipher and hash,
 * reads the password and turns each given path into a TLockRow through the file and folder rules.
 * If any path is refused, nothing runs. Otherwise it takes an optional backup for lock, then runs
 * TFilesEncDec over the file rows and TFolderEncDec over the folder rows through RunWorker. The
 * two runs share one set of outcome counters, which decide the summary and the result. Ciphers
 * lists both catalogues as text or JSON.
 */
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <istream>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/CliSupport.h"
#include "core/MessageTable.h"
#include "filesecurity/FileLocker/EncDec.h"
#include "filesecurity/FileLocker/FileLocker.h"
#include "filesecurity/FileLocker/FolderRule.h"
#include "filesecurity/FileLocker/LockTargets.h"
#include "filesecurity/FileLocker/LockerBackup.h"
#include "filesecurity/crypto/Catalogue.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "platform/WindowsPath.h"

namespace lumexa::app {

namespace {

using filesecurity::TLockMode;
using filesecurity::TLockOutcome;
using filesecurity::TLockResult;
using filesecurity::TLockRow;
using nlohmann::ordered_json;
using platform::Machine;

// Used for both lock and unlock; backup is bound to a flag only for lock.
struct TLockArgs
{
    std::string cipher;
    std::string hash;
    std::string passwordFile;
    bool passwordStdin = false;
    bool backup = false; // lock: archive the files into "LockerBackups" first
    std::vector<std::string> paths;
};

// Runs one worker over `rows` and waits for it; false when it ended the run early.
template <class TWorker>
bool RunWorker(TCliContext& context,
               const std::vector<TLockRow>& rows,
               int total,
               int start,
               std::size_t cipher,
               std::size_t hash,
               TLockMode mode,
               const std::string& password,
               int& done,
               int& failed,
               int& rejected,
               int& kept)
{
    // Every worker gets the whole row list; start is 0 for the file worker and the file-row count
    // for the folder worker.
    TWorker worker(rows, total, start, cipher, hash, mode, password);
    int percent = 0;
    bool ended = false;
    // Keeps the last reported percent, so each file line shows the progress reported before that
    // file's result.
    worker.OnProgress = [&](int value) { percent = value; };
    // The counters are references shared across both worker runs, so they add up over the whole
    // command.
    worker.OnFileDone = [&](const std::string& path, const TLockResult& result) {
        std::ostream& out = context.out;
        switch (result.outcome) {
        case TLockOutcome::Done:
            ++done;
            out << (mode == TLockMode::Lock ? "locked " : "unlocked ") << path;
            break;
        case TLockOutcome::KeptLocked:
            ++kept;
            out << "kept " << path << ": " << result.reason;
            break;
        case TLockOutcome::WrongParameters:
            ++rejected;
            out << "rejected " << path << ": " << result.reason;
            break;
        case TLockOutcome::Failed:
            ++failed;
            out << "failed " << path << ": " << result.reason;
            break;
        // Counted as a failure and marks the run as ended, which keeps LockOrUnlock from starting
        // the folder worker.
        case TLockOutcome::RunEnded:
            ++failed;
            ended = true;
            out << "stopped at " << path << ": " << result.reason;
            break;
        }
        out << " [" << percent << "%]\n" << std::flush;
    };
    worker.Resume();
    worker.WaitFor();
    // False only when some file reported RunEnded.
    return !ended;
}

int LockOrUnlock(TCliContext& context, const TLockArgs& args, TLockMode mode)
{
    // Both are looked up first; a bad cipher is reported before a bad hash.
    const auto cipher = FindInCatalogue(filesecurity::CipherCatalogue(), args.cipher);
    const auto hash = FindInCatalogue(filesecurity::HashCatalogue(), args.hash);
    if (!cipher)
        return context.Fail("no cipher named " + args.cipher + " (see: lumexa-cli ciphers)");
    if (!hash)
        return context.Fail("no hash named " + args.hash + " (see: lumexa-cli ciphers)");
    if (args.passwordFile.empty() && !args.passwordStdin)
        return context.Fail("give the password with --password-file FILE or --password-stdin");
    const std::optional<std::string> password = ReadPassword(context, args.passwordFile, args.passwordStdin);
    if (!password)
        return context.Fail("cannot read the password file " + args.passwordFile);
    if (password->empty())
        return context.Fail("the password is empty; give a password of one character or more");

    // Rows as the windows take them, through the same file and folder rules; the run takes the
    // file rows first, then the folders.
    platform::FileSystem& files = Machine::Current().Files();
    std::vector<TLockRow> rows;
    int problems = 0;
    const auto refuse = [&](const std::string& path, const std::string& why) {
        context.err << "lumexa-cli: " << path << ": " << why << "\n";
        ++problems;
    };
    for (const std::string& given : args.paths) {
        // User paths are resolved the same way as in the hider, Windows or host form.
        const std::string path = files.FullPath(files.FromUserPath(given));
        // A link would have the file it points to locked and only the link deleted.
        if (const std::optional<std::string> target = filesecurity::SymbolicLinkTarget(path)) {
            refuse(path,
                   "a symbolic link to " + *target + "; links are not followed: give the file or folder it points to");
        } else if (files.DirectoryExists(path)) {
            const std::string folder = platform::WithoutTrailingSeparators(path);
            // A drive root is refused before CheckFolder sees it.
            if (platform::IsDriveRoot(folder)) {
                refuse(path, "a whole drive cannot be listed: give its folders");
                continue;
            }
            // CheckFolder is given the rows built so far, so a folder's verdict can depend on
            // paths given before it; only an Add verdict adds a row.
            const filesecurity::TFolderCheck check = filesecurity::CheckFolder(folder, rows, mode);
            if (check.verdict == filesecurity::TFolderVerdict::Add)
                rows.push_back(filesecurity::FolderRow(folder));
            else
                refuse(path, filesecurity::FolderRefusal(check, folder, mode));
        } else if (files.FileExists(path)) {
            TLockRow row;
            // When AcceptsFile refuses a file, the reason is chosen here: a name of the wrong kind
            // for the mode, else a name given already.
            if (filesecurity::AcceptsFile(path, rows, mode, row))
                rows.push_back(row);
            else if (!filesecurity::IsLockTarget(platform::FileNameOf(path), mode))
                refuse(path,
                       mode == TLockMode::Lock ? "already ends in .lxe: it is not locked again"
                                               : "does not end in .lxe: it is not a locked file");
            else
                refuse(path, "a file of that name is given already: give them one at a time");
        } else {
            refuse(path, "no such file or folder");
        }
    }
    // Any path the run cannot take as given stops it before anything changes.
    if (problems > 0)
        return context.Fail(std::string("nothing was ") + (mode == TLockMode::Lock ? "locked" : "unlocked") +
                            ": correct the paths above and run the command again");
    // Both runs take every row and process their own kind, the file rows first, as the pages do.
    const auto fileRows = static_cast<int>(std::count_if(
        rows.begin(), rows.end(), [](const TLockRow& row) { return row.type == filesecurity::TLockRowType::File; }));
    // total counts the target files of the whole run; skipped links and mount points are reported
    // here and not counted.
    const filesecurity::TRunTargets targets = filesecurity::CollectRunTargets(rows, mode);
    const int total = static_cast<int>(targets.files.size());
    for (const std::string& skipped : targets.skipped)
        context.out << "skipped " << skipped << " (a link or mount point: not followed)\n";
    // The backup comes before anything is enciphered; without it the run does not start.
    if (mode == TLockMode::Lock && args.backup) {
        filesecurity::TLockerBackup archiver;
        const auto backup = archiver.Create(targets.files);
        if (!backup)
            return context.Fail(backup.ErrorMessage() + "; nothing was locked");
        if (backup->archive.empty())
            context.out << "backup: no files to archive\n";
        else
            context.out << "backup " << backup->archive << " (" << backup->files << " file(s))\n" << std::flush;
    }
    int done = 0, failed = 0, rejected = 0, kept = 0;
    bool goOn = true;
    // With 2 file rows and 1 folder row, fileRows is 2 of 3 rows, so both workers run unless the
    // file run ended early.
    if (fileRows > 0)
        goOn = RunWorker<filesecurity::TFilesEncDec>(
            context, rows, total, 0, *cipher, *hash, mode, *password, done, failed, rejected, kept);
    if (goOn && fileRows < static_cast<int>(rows.size()))
        RunWorker<filesecurity::TFolderEncDec>(
            context, rows, total, fileRows, *cipher, *hash, mode, *password, done, failed, rejected, kept);

    // Lock reports only done and failed; only a failure changes the result.
    if (mode == TLockMode::Lock) {
        context.out << done << " file(s) locked, " << failed << " failed\n";
        if (failed > 0)
            return context.Fail(core::Msg("strFL_MESSAGE001"));
        return 0;
    }
    context.out << done << " file(s) decrypted, " << rejected << " " << core::Msg("strFL_MESSAGE024") << ", " << failed
                << " failed";
    if (kept > 0)
        context.out << ", " << kept << " written but kept locked";
    context.out << "\n";
    // For unlock the first non-zero count in the order rejected, kept, failed picks the failure
    // message.
    if (rejected > 0)
        return context.Fail(core::Msg("strFL_MESSAGE022"));
    if (kept > 0)
        return context.Fail(std::to_string(kept) +
                            " file(s) were deciphered beside their .lxe, which was kept: check each output and "
                            "delete its .lxe yourself");
    if (failed > 0)
        return context.Fail(std::to_string(failed) + " file(s) could not be unlocked");
    return 0;
}

// Builds the JSON arrays first; the text output reads its values back from them.
int Ciphers(TCliContext& context, bool json)
{
    ordered_json ciphers = ordered_json::array();
    ordered_json hashes = ordered_json::array();
    const auto cipherCatalogue = filesecurity::CipherCatalogue();
    const auto hashCatalogue = filesecurity::HashCatalogue();
    for (std::size_t i = 0; i < cipherCatalogue.size(); ++i)
        ciphers.push_back({{"index", i},
                           {"name", cipherCatalogue[i].name},
                           {"blockBits", cipherCatalogue[i].blockBytes * 8},
                           {"largestKeyBits", cipherCatalogue[i].largestKeyBits}});
    for (std::size_t i = 0; i < hashCatalogue.size(); ++i)
        hashes.push_back({{"index", i}, {"name", hashCatalogue[i].name}, {"digestBits", hashCatalogue[i].digestBits}});
    // E.g. a cipher whose largest key is 256 bits with a 160-bit digest gives 160 effective key
    // bits.
    const std::string rule = "effective key bits = min(largest key of the cipher, digest of the hash)";
    if (json) {
        context.out << ordered_json{{"ciphers", ciphers}, {"hashes", hashes}, {"effectiveKeyRule", rule}}.dump(2)
                    << "\n";
        return 0;
    }
    context.out << "Ciphers (index, name, block bits, largest key bits):\n";
    for (const auto& c : ciphers)
        context.out << "  " << c["index"].get<int>() << "  " << c["name"].get<std::string>() << "  "
                    << c["blockBits"].get<int>() << "  " << c["largestKeyBits"].get<int>() << "\n";
    context.out << "Hashes (index, name, digest bits):\n";
    for (const auto& h : hashes)
        context.out << "  " << h["index"].get<int>() << "  " << h["name"].get<std::string>() << "  "
                    << h["digestBits"].get<int>() << "\n";
    context.out << rule << "\n";
    return 0;
}

// Unlike the hider, --cipher and --hash are required here: there is no options file to take them
// from.
void AddLockOptions(CLI::App* command, TLockArgs& args)
{
    command->add_option("--cipher", args.cipher, "Cipher: display name or index (see: lumexa-cli ciphers)")->required();
    command->add_option("--hash", args.hash, "Hash: display name or index")->required();
    auto* file = command->add_option(
        "--password-file", args.passwordFile, "File holding the password (one trailing line break is ignored)");
    auto* in = command->add_flag("--password-stdin", args.passwordStdin, "Read the password from standard input");
    file->excludes(in);
    command->add_option("PATH", args.paths, "Files and folders: Windows paths or host paths")->required();
}

} // namespace

void AddLockerCommands(CLI::App& app, TCliContext& context, TCliDispatch& dispatch)
{
    auto lockArgs = std::make_shared<TLockArgs>();
    CLI::App* lock = app.add_subcommand("lock", "Encrypt files and folders into .lxe files");
    AddLockOptions(lock, *lockArgs);
    lock->add_flag("--backup",
                   lockArgs->backup,
                   "First archive the files into a zip in LockerBackups of the program folder; if it cannot be "
                   "written, nothing is locked");
    dispatch.On(lock, [&context, lockArgs] {
        return context.OpenMachine() ? LockOrUnlock(context, *lockArgs, TLockMode::Lock) : 1;
    });

    auto unlockArgs = std::make_shared<TLockArgs>();
    CLI::App* unlock = app.add_subcommand("unlock", "Decrypt .lxe files, alone or in folders");
    AddLockOptions(unlock, *unlockArgs);
    dispatch.On(unlock, [&context, unlockArgs] {
        return context.OpenMachine() ? LockOrUnlock(context, *unlockArgs, TLockMode::Unlock) : 1;
    });

    // The flag has no argument struct, so a shared bool keeps it alive for the dispatch lambda.
    auto json = std::make_shared<bool>(false);
    CLI::App* ciphers = app.add_subcommand("ciphers", "List the ciphers and hashes of the locker and the hider");
    ciphers->add_flag("--json", *json, "Print one JSON document");
    dispatch.On(ciphers, [&context, json] { return Ciphers(context, *json); });
}

} // namespace lumexa::app
