/*
 * Finds the files a lock or unlock run will process. Each folder search goes through the one Walk
 * and differs only in its `take` callback. CollectLockTargets appends every target, HasLockTarget
 * stops at the first, and CollectRunTargets joins the list's file rows with walks of its folder
 * rows, keeping a count per row. Each walk takes the file system from the current machine.
 */
#include "filesecurity/FileLocker/LockTargets.h"

#include <memory>
#include <utility>

#include "platform/FileSystem.h"
#include "platform/Machine.h"
#include "platform/Types.h"

namespace lumexa::filesecurity {

namespace {

enum class TVisit
{
    Continue,
    Stop,
};

// The one walk behind every folder a run is given. `take` sees each target file and may end
// the walk; the folders wait on an explicit stack, so a deep tree costs no call depth.
bool Walk(const std::string& folder,
          TLockMode mode,
          const std::function<TVisit(const std::string&)>& take,
          std::vector<std::string>* skipped,
          const std::function<bool()>& stop)
{
    platform::FileSystem& files = platform::Machine::Current().Files();
    // Every pending entry ends in a backslash so that names can be appended directly; "C:\Docs"
    // starts as "C:\Docs\".
    std::vector<std::string> pending{folder.ends_with('\\') ? folder : folder + "\\"};
    while (!pending.empty()) {
        // The stop check runs once per folder, not per file, so a stop takes effect only between
        // folders. Returning false tells the caller the walk did not finish.
        if (stop && stop())
            return false;
        const std::string base = std::move(pending.back());
        pending.pop_back();
        auto find = files.FindFirstFile(base + "*.*");
        // A folder that cannot be listed is passed over without an entry in `skipped`.
        if (!find)
            continue;
        std::vector<std::string> subfolders;
        do {
            const platform::FindData& data = find->Data();
            // `continue` inside a do-while jumps to the Next() condition, so these two entries are
            // skipped without ending the listing.
            if (data.name == "." || data.name == "..")
                continue;
            // A link or a mount point leads out of the tree the user chose.
            if (data.attributes & platform::FILE_ATTRIBUTE_REPARSE_POINT) {
                if (skipped)
                    skipped->push_back(base + data.name);
            } else if (data.attributes & platform::FILE_ATTRIBUTE_DIRECTORY) {
                // A folder whose name begins with "." is dropped and is not recorded in `skipped`
                // either.
                if (!data.name.starts_with('.'))
                    subfolders.push_back(base + data.name + "\\");
            } else if (IsLockTarget(data.name, mode) && take(base + data.name) == TVisit::Stop) {
                return true;
            }
        } while (find->Next());
        // The search handle is closed before any subfolder is listed, so only one listing is open
        // at a time.
        find.reset();
        // Reversed onto the stack, so the first subfolder is walked (entirely) first.
        pending.insert(pending.end(), subfolders.rbegin(), subfolders.rend());
    }
    return true;
}

} // namespace

std::string RowPath(const TLockRow& row)
{
    // A file row "C:\Docs\" with "a.txt" gives "C:\Docs\a.txt"; a folder row "C:\Docs" with "Sub"
    // gives "C:\Docs\Sub".
    return row.folder.ends_with('\\') ? row.folder + row.caption : row.folder + "\\" + row.caption;
}

bool IsLockTarget(const std::string& name, TLockMode mode)
{
    // The two truths must match: in lock mode a name must not end in ".lxe", and in unlock mode it
    // must.
    return name.ends_with(".lxe") == (mode == TLockMode::Unlock);
}

std::optional<std::string> SymbolicLinkTarget(const std::string& path)
{
    return platform::Machine::Current().Files().GetLinkTarget(path);
}

void CollectLockTargets(const std::string& folder,
                        TLockMode mode,
                        std::vector<std::string>& list,
                        std::vector<std::string>* skipped,
                        const std::function<bool()>& stop)
{
    Walk(
        folder,
        mode,
        [&](const std::string& path) {
            list.push_back(path);
            return TVisit::Continue;
        },
        skipped,
        stop);
}

bool HasLockTarget(const std::string& folder, TLockMode mode)
{
    bool found = false;
    Walk(folder,
         mode,
         [&](const std::string&) {
             found = true;
             return TVisit::Stop;
         },
         nullptr,
         {});
    return found;
}

TRunTargets CollectRunTargets(const std::vector<TLockRow>& rows, TLockMode mode, const std::function<bool()>& stop)
{
    TRunTargets targets;
    targets.perRow.assign(rows.size(), 0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].type == TLockRowType::File) {
            // A file row's folder column already ends in a backslash, so plain concatenation gives
            // the path. File rows are not checked here against the mode or the disk.
            targets.files.push_back(rows[i].folder + rows[i].caption);
            targets.perRow[i] = 1;
        }
    }
    for (std::size_t i = 0; i < rows.size() && !targets.stopped; ++i) {
        if (rows[i].type != TLockRowType::Folder)
            continue;
        const std::size_t before = targets.files.size();
        CollectLockTargets(RowPath(rows[i]), mode, targets.files, &targets.skipped, stop);
        // The row's count is what its walk appended: 12 files before and 20 after gives 8.
        targets.perRow[i] = static_cast<int>(targets.files.size() - before);
        // The check is repeated after each folder row, so an early stop also skips the remaining
        // rows, whose counts stay 0.
        targets.stopped = stop && stop();
    }
    return targets;
}

} // namespace lumexa::filesecurity
