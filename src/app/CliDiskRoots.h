#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/CliSupport.h"

// Where the disk tools' scan commands (`scan obsolete`, `scan duplicates`) look: the folders
// named on the command line, else what the wizard stored, else the machine's fixed drives.
namespace lumexa::app {

// The folders or drives named on the command line, as full Windows paths of the machine; nullopt,
// after "<path> is not a folder or drive" on err, when one is not.
std::optional<std::vector<std::string>> GivenScanRoots(TCliContext& context, const std::vector<std::string>& given);
// The comma text a disk wizard stored in HKEY_LOCAL_MACHINE `key` "Disk"; empty when there is
// none.
std::vector<std::string> StoredDiskSelection(const char* key);
// The machine's own fixed drives ("C:"); Z: is the host's whole file system and is scanned only
// when named.
std::vector<std::string> FixedDrives();

} // namespace lumexa::app
