/*
 * Walks one folder tree recursively through the platform file system, passing each entered folder
 * and each matching file to the caller's hooks. A hook that is not set is simply not called. The
 * stop hook is polled before each folder and each entry, so once it returns true each level
 * returns at its next check.
 */
#include "disktools/FolderWalk.h"

#include <memory>

#include "disktools/Matcher.h"
#include "platform/Machine.h"

namespace lumexa::disktools {

void WalkFolder(const std::string& folder, const TMatcher& matcher, const TWalkHooks& hooks)
{
    const auto stopped = [&hooks] { return hooks.stopped && hooks.stopped(); };
    if (stopped())
        return;
    if (hooks.folderEntered)
        hooks.folderEntered(folder);
    platform::FileSystem& files = platform::Machine::Current().Files();
    std::unique_ptr<platform::FindHandle> find = files.FindFirstFile(folder + "\\*.*");
    if (!find)
        return;
    do {
        if (stopped())
            return;
        const platform::FindData& entry = find->Data();
        if (entry.name == "." || entry.name == "..")
            continue;
        // This is tested before the directory bit, so a linked folder is counted as a skipped link
        // rather than entered.
        if (entry.attributes & platform::FILE_ATTRIBUTE_REPARSE_POINT) {
            if (hooks.linkSkipped)
                hooks.linkSkipped();
            continue;
        }
        if (entry.attributes & platform::FILE_ATTRIBUTE_DIRECTORY) {
            const std::string sub = folder + "\\" + entry.name;
            if (matcher.AcceptsFolder(sub))
                WalkFolder(sub, matcher, hooks);
            continue;
        }
        if (matcher.AcceptsFile(entry.name) && hooks.file)
            hooks.file(folder, entry);
    } while (find->Next());
}

} // namespace lumexa::disktools
