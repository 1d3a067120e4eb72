#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "disktools/TempOption.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"

// The criteria of the duplicate files scan, kept in HKEY_LOCAL_MACHINE "Software\DoubleOption":
// the matching rules, what the walk skips, the masks and folders with their check marks, and the
// date, attribute and size test it shares with the obsolete-files scan. The settings page fills
// one from its controls; the scanner, the wizard and the CLI use one without a window.
namespace lumexa::disktools {

inline constexpr const char* DuplicateOptionKey = "Software\\DoubleOption";
// The wizard's stored tree selection (value "Disk", comma text of roots).
inline constexpr const char* DuplicateDrivesKey = "Software\\Drives\\Double";

// The 11 default masks of "Files to search..." and the 12 default excluded files, in order.
const std::vector<std::string>& DefaultDuplicateSearchMasks();
const std::vector<std::string>& DefaultDuplicateExcludedFiles();

// The matching rules; the comparison tries the checked ones in this order.
struct TDuplicateRules
{
    bool SameName = true;
    bool SameDateTime = true;
    bool SameSize = false;
    bool SameCRC = false;

    // With no rule checked every two files are equal: the CLI refuses that.
    bool Any() const { return SameName || SameDateTime || SameSize || SameCRC; }
    friend bool operator==(const TDuplicateRules&, const TDuplicateRules&) = default;
};

struct TDuplicateOption
{
    TDuplicateRules Rules;
    // "While Searching Skip"
    bool ZeroLength = false;
    bool SYSBCKUP = false; // stored only
    bool Desktopini = false;
    bool Floppy = false; // stored only
    // "First file from dublicates": the first file found of each set is not listed.
    bool SkipFirst = true;
    // "All Files" (true) or "Files Named..." (false).
    bool AllFiles = true;
    std::vector<std::string> FileTypes;
    std::vector<bool> FileTypesChecked;
    std::vector<std::string> ExcludedFiles;
    std::vector<bool> ExcludedFilesChecked;
    std::vector<std::string> ExcludedFolders;
    std::vector<bool> ExcludedFoldersChecked;
    // "All Folders" (true) or "Folders Named..." (false).
    bool AllFolders = true;
    std::vector<std::string> SearchFolders;
    std::vector<bool> SearchFoldersChecked;
    // "Advanced"
    TDateKind DateKind = TDateKind::Created;
    bool BeforeDate = false;
    platform::TDateTime DatePickerBefore = 0;
    bool AfterDate = false;
    platform::TDateTime DatePickerAfter = 0;
    bool FileSize = false;
    std::int32_t AtLeast = 0; // KB, 0..SizeBoundLimit
    std::int32_t AtMost = 0;  // KB
    bool Archive = false;
    bool ReadOnly = false;
    bool Hidden = false;
    bool System = false;
    bool ckbText = false; // stored only: the duplicate scan has no text test
    std::string TextEdit;

    // The defaults of the settings page, both dates `today`.
    static TDuplicateOption Defaults(platform::TDateTime today);
    // Defaults (today from the machine's clock), then every stored value that exists and is well
    // formed; bad values (a wrong type, a size bound out of range, a date that is not a finite
    // number) are ignored.
    static TDuplicateOption Load();
    // Writes every value (after putting the size bounds in order). False when the key cannot be
    // written.
    bool Save();

    // A "Min" above "Max" swaps the two.
    void OrderSizeBounds();

    // "*.*" while "All Files" is selected, otherwise the checked masks to search (comma text).
    std::string GetSearchMasks() const;
    // The checked excluded files and excluded folders (comma text).
    std::string GetExcludedMasks() const;
    std::string GetExcludedFolders() const;
    // "*.*" while "All Folders" is selected, otherwise the checked folders to search.
    std::string GetSearchFolders() const;
    // The checked folders to search as a list (empty while "All Folders" is selected).
    std::vector<std::string> CheckedSearchFolders() const;

    // The pre-tests of a found file before the duplicate test: zero length, desktop.ini, and the
    // date, attribute and size test of the obsolete-files scan (no text test).
    bool IsCandidate(const platform::FindData& file) const;
};

} // namespace lumexa::disktools
