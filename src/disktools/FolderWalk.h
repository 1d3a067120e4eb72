#pragma once

#include <functional>
#include <string>

#include "platform/FileSystem.h"

// The disk tools' walk of a chosen folder: what the obsolete-files scan and the broken-shortcuts
// scan share.
namespace lumexa::disktools {

class TMatcher;

struct TWalkHooks
{
    // Asked before each folder and each entry: true ends the walk.
    std::function<bool()> stopped;
    // A folder the walk enters, the starting one included.
    std::function<void(const std::string& folder)> folderEntered;
    // An entry the walk passes by because it is a symbolic link or a mount point.
    std::function<void()> linkSkipped;
    // A file whose name the matcher accepts.
    std::function<void(const std::string& folder, const platform::FindData& entry)> file;
};

// Walks `folder` and, depth first in listing order, every folder below it that the matcher
// accepts. A link or a mount point leads out of the tree the user chose: it is never followed
// and, since a link to a file is not the file, never handed over either. A folder that cannot be
// listed is skipped.
void WalkFolder(const std::string& folder, const TMatcher& matcher, const TWalkHooks& hooks);

} // namespace lumexa::disktools
