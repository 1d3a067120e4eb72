#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/Result.h"

// Unpacks the archive a carrier held. The archive comes from a carrier anyone may have made, so
// nothing in it may reach outside the chosen folder: every entry name is checked before anything
// is written, one bad name refuses the whole archive, and entries marked as symbolic links are
// not created. Reading and writing go through the machine.
namespace lumexa::filesecurity::hider {

// The Windows path, relative to the target folder, that a zip entry name stands for ("Docs/a.txt"
// gives "Docs\a.txt", a folder entry "Docs/" gives "Docs\"); a failure for a name that is empty,
// starts with "/" or "\" (a root or a UNC name), holds a drive or stream (":"), an empty, "." or
// ".." component, or a control character.
platform::Result<std::string> SafeEntryPath(std::string_view name);

// What an unpack did.
struct TUnpackResult
{
    std::size_t files = 0;        // files written
    std::size_t linksSkipped = 0; // entries marked as symbolic links, left out
};

class TArchiveUnpacker
{
public:
    // Percent of the entries done, on the caller's thread.
    std::function<void(int percent)> OnProgress;

    // Unpacks every entry of `archive` (a Windows path) into `folder`, which must exist,
    // overwriting files of the same names; a name that is a folder or a link there, or a folder
    // on the way that is a link, fails the unpack. Each file is written under a temporary name
    // beside it and renamed into place when complete.
    platform::Result<TUnpackResult> Unpack(const std::string& archive, const std::string& folder);
};

} // namespace lumexa::filesecurity::hider
