#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Which files a lock or unlock run takes from the folders it was given. Every walk here stays
// inside the chosen tree: it never enters a symbolic link or a mount point, and links to files
// are not taken either, so nothing outside the tree is ever read, archived, locked or deleted.
namespace lumexa::filesecurity {

enum class TLockMode
{
    Unlock = 0,
    Lock = 1,
};

enum class TLockRowType
{
    File,
    Folder,
};

// One row of the lock and unlock lists: a file (folder column ends with a backslash) or a
// folder (it does not).
struct TLockRow
{
    std::string caption;
    std::string folder;
    TLockRowType type = TLockRowType::File;
    bool ticked = true;
};

// The full path of a row: folder column + "\" + caption, without a doubled backslash (a file
// row's folder column ends with one).
std::string RowPath(const TLockRow& row);

// Whether a run of `mode` takes a file of this name: lock takes names not ending in ".lxe",
// unlock those ending in it (compared case-sensitively, so "a.LXE" is not a locked file).
bool IsLockTarget(const std::string& name, TLockMode mode);

// Where `path` points when it is a symbolic link (see FileSystem::GetLinkTarget); nullopt for
// anything else, a mount point included.
std::optional<std::string> SymbolicLinkTarget(const std::string& path);

// Appends to `list` the full paths of the files under `folder` (a Windows path) that a run
// would process. The files of a folder come in the order of its directory listing, before its
// subfolders, which are visited depth first; a subfolder whose name begins with "." is not
// entered. Symbolic links (to files or folders) and mount points below `folder` are neither
// taken nor entered: their paths go to `skipped` when given. `stop` is asked before each
// folder; when it says true the walk ends where it is.
void CollectLockTargets(const std::string& folder,
                        TLockMode mode,
                        std::vector<std::string>& list,
                        std::vector<std::string>* skipped = nullptr,
                        const std::function<bool()>& stop = {});

// Whether the tree of `folder` holds a file a run of `mode` would process. The same walk as
// CollectLockTargets, ending at the first such file.
bool HasLockTarget(const std::string& folder, TLockMode mode);

// What a run of these rows will process, found before it starts.
struct TRunTargets
{
    // Every file row's path, then the files of every folder row in walking order.
    std::vector<std::string> files;
    // How many of those each row holds, by row (1 for a file row).
    std::vector<int> perRow;
    // Links and mount points the folder walks left alone.
    std::vector<std::string> skipped;
    bool stopped = false; // `stop` ended the walk early
};
TRunTargets
CollectRunTargets(const std::vector<TLockRow>& rows, TLockMode mode, const std::function<bool()>& stop = {});

} // namespace lumexa::filesecurity
