/*
 * Moves the duplicate scan's settings between this structure and its registry key, and reduces
 * them to the text and tests the scan uses. Defaults seeds every field. Load starts from those
 * defaults and overwrites only what the key holds in good form. Save writes the whole set back
 * after putting the size bounds in order. The Get... methods turn each list into comma text of its
 * checked entries, and IsCandidate applies the pre-tests to each found file before the duplicate
 * test sees it.
 */
#include "disktools/DuplicateOption.h"

#include <memory>
#include <utility>

#include "core/Helpers.h"
#include "disktools/OptionValues.h"
#include "platform/Machine.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/Types.h"

namespace lumexa::disktools {

using platform::RegKey;
using platform::RegRead;
using namespace options;

const std::vector<std::string>& DefaultDuplicateSearchMasks()
{
    // Built on the first call only; a function-local static is initialised once even with several
    // threads, and every caller shares the one list.
    static const std::vector<std::string> masks =
        core::SplitList("*.exe,*.dll,*.ocx,*.txt,*.doc,*.htm,*.html,*.bmp,*.jpg,*.jpeg,*.gif", ',');
    return masks;
}

const std::vector<std::string>& DefaultDuplicateExcludedFiles()
{
    // The two adjacent string literals join into one text before splitting, giving the 12 names.
    static const std::vector<std::string> names = core::SplitList(
        "command.com,io.sys,drvspace.bin,system.dat,user.dat,msdos.sys,protocol.ini,system.ini,win.ini,autoexec.bat,"
        "win.com,config.sys",
        ',');
    return names;
}

TDuplicateOption TDuplicateOption::Defaults(platform::TDateTime today)
{
    TDuplicateOption options;
    options.FileTypes = DefaultDuplicateSearchMasks();
    // The check marks run parallel to FileTypes, index for index, and every default mask starts
    // checked; Checked treats an entry with no mark as unchecked.
    options.FileTypesChecked.assign(options.FileTypes.size(), true);
    options.ExcludedFiles = DefaultDuplicateExcludedFiles();
    options.ExcludedFilesChecked.assign(options.ExcludedFiles.size(), true);
    // Both pickers start on the given day, but they only take effect once BeforeDate or AfterDate
    // is set, and both default to off.
    options.DatePickerBefore = today;
    options.DatePickerAfter = today;
    return options;
}

TDuplicateOption TDuplicateOption::Load()
{
    // Defaults come first, so any value missing from the key or rejected by a Read helper keeps
    // its default; with no key at all the defaults come back unchanged.
    TDuplicateOption options = Defaults(Today());
    const std::unique_ptr<RegKey> key =
        platform::Machine::Current().Registry().Open(platform::HKEY_LOCAL_MACHINE, DuplicateOptionKey);
    if (!key)
        return options;
    ReadBool(*key, "SameName", options.Rules.SameName);
    ReadBool(*key, "SameDateTime", options.Rules.SameDateTime);
    ReadBool(*key, "SameSize", options.Rules.SameSize);
    ReadBool(*key, "SameCRC", options.Rules.SameCRC);
    ReadBool(*key, "ZeroLength", options.ZeroLength);
    ReadBool(*key, "SYSBCKUP", options.SYSBCKUP);
    ReadBool(*key, "Desktopini", options.Desktopini);
    ReadBool(*key, "Floppy", options.Floppy);
    ReadBool(*key, "SkipFirst", options.SkipFirst);
    // Each radio group: the last stored true value wins, in the group's order, so a key that
    // says both picks the first button.
    bool allFiles = false, filesNamed = false;
    ReadBool(*key, "AllFiles", allFiles);
    ReadBool(*key, "FilesNamed", filesNamed);
    // Example: AllFiles 0 with FilesNamed 1 gives false; AllFiles 1 with FilesNamed 1 gives true;
    // neither stored keeps the default true.
    if (filesNamed)
        options.AllFiles = false;
    if (allFiles)
        options.AllFiles = true;
    // ReadList resets the marks to unchecked whenever it replaces the list, so each list and its
    // marks are read together as one pair.
    ReadList(*key, "FileTypes", "cklFilesSearch", options.FileTypes, options.FileTypesChecked);
    ReadList(*key, "exclFiles", "cklExcludedFiles", options.ExcludedFiles, options.ExcludedFilesChecked);
    ReadList(*key, "skipFolder", "cklExcludedFolders", options.ExcludedFolders, options.ExcludedFoldersChecked);
    bool allFolders = false, foldersNamed = false;
    ReadBool(*key, "AllFolders", allFolders);
    ReadBool(*key, "FoldersNamed", foldersNamed);
    if (foldersNamed)
        options.AllFolders = false;
    if (allFolders)
        options.AllFolders = true;
    ReadList(*key, "inclFolder", "cklFoldersSearch", options.SearchFolders, options.SearchFoldersChecked);
    // ReadDateKind resolves the three stored flags, with Created winning over Modified and
    // Modified over Accessed.
    ReadDateKind(*key, options.DateKind);
    ReadBool(*key, "BeforeDate", options.BeforeDate);
    ReadDate(*key, "DatePickerBefore", options.DatePickerBefore);
    ReadBool(*key, "AfterDate", options.AfterDate);
    ReadDate(*key, "DatePickerAfter", options.DatePickerAfter);
    ReadBool(*key, "FileSize", options.FileSize);
    // ReadBound ignores a stored bound above SizeBoundLimit, so that bound keeps its default.
    ReadBound(*key, "AtLeast", options.AtLeast);
    ReadBound(*key, "AtMost", options.AtMost);
    ReadBool(*key, "Archive", options.Archive);
    ReadBool(*key, "ReadOnly", options.ReadOnly);
    ReadBool(*key, "Hidden", options.Hidden);
    ReadBool(*key, "System", options.System);
    ReadBool(*key, "ckbText", options.ckbText);
    std::string text;
    // TextEdit is replaced only on a successful string read; otherwise it keeps its default.
    if (key->GetString("TextEdit", text) == RegRead::Ok)
        options.TextEdit = text;
    return options;
}

bool TDuplicateOption::Save()
{
    // The bounds are ordered in this object itself before writing, so the stored pair always has
    // AtLeast no greater than AtMost.
    OrderSizeBounds();
    const std::unique_ptr<RegKey> key =
        platform::Machine::Current().Registry().Create(platform::HKEY_LOCAL_MACHINE, DuplicateOptionKey);
    if (!key)
        return false;
    bool ok = true;
    // The write is called before `ok` is tested, so one failed value does not stop the rest from
    // being written, yet Save still returns false.
    auto dword = [&](const char* name, std::uint32_t value) { ok = key->SetDword(name, value) && ok; };
    auto string = [&](const char* name, std::string_view value) { ok = key->SetString(name, value) && ok; };
    // Booleans are stored as DWORD 0 or 1; ReadBool reads any nonzero value back as true.
    dword("SameName", Rules.SameName);
    dword("SameDateTime", Rules.SameDateTime);
    dword("SameSize", Rules.SameSize);
    dword("SameCRC", Rules.SameCRC);
    dword("ZeroLength", ZeroLength);
    dword("SYSBCKUP", SYSBCKUP);
    dword("Desktopini", Desktopini);
    dword("Floppy", Floppy);
    dword("SkipFirst", SkipFirst);
    dword("AllFiles", AllFiles);
    // Both buttons of the radio group are written, FilesNamed as the inverse, so the key always
    // holds exactly one of the pair as 1.
    dword("FilesNamed", !AllFiles);
    string("FileTypes", core::JoinList(FileTypes, ','));
    string("cklFilesSearch", CheckMarksText(FileTypesChecked));
    string("exclFiles", core::JoinList(ExcludedFiles, ','));
    string("cklExcludedFiles", CheckMarksText(ExcludedFilesChecked));
    string("skipFolder", core::JoinList(ExcludedFolders, ','));
    string("cklExcludedFolders", CheckMarksText(ExcludedFoldersChecked));
    dword("AllFolders", AllFolders);
    dword("FoldersNamed", !AllFolders);
    string("inclFolder", core::JoinList(SearchFolders, ','));
    string("cklFoldersSearch", CheckMarksText(SearchFoldersChecked));
    WriteDateKind(*key, DateKind, ok);
    dword("BeforeDate", BeforeDate);
    WriteDate(*key, "DatePickerBefore", DatePickerBefore, ok);
    dword("AfterDate", AfterDate);
    WriteDate(*key, "DatePickerAfter", DatePickerAfter, ok);
    dword("FileSize", FileSize);
    // The bounds go out as unsigned DWORDs; Load accepts them back only up to SizeBoundLimit.
    dword("AtLeast", static_cast<std::uint32_t>(AtLeast));
    dword("AtMost", static_cast<std::uint32_t>(AtMost));
    dword("Archive", Archive);
    dword("ReadOnly", ReadOnly);
    dword("Hidden", Hidden);
    dword("System", System);
    dword("ckbText", ckbText);
    string("TextEdit", TextEdit);
    return ok;
}

void TDuplicateOption::OrderSizeBounds()
{
    // Example: Min 500 and Max 100 become Min 100 and Max 500; equal bounds stay as they are.
    if (AtLeast > AtMost)
        std::swap(AtLeast, AtMost);
}

std::string TDuplicateOption::GetSearchMasks() const
{
    // While All Files is selected the stored masks and their marks are ignored, and the single
    // mask *.* is returned.
    return AllFiles ? "*.*" : core::JoinList(Checked(FileTypes, FileTypesChecked), ',');
}

std::string TDuplicateOption::GetExcludedMasks() const
{
    return core::JoinList(Checked(ExcludedFiles, ExcludedFilesChecked), ',');
}

std::string TDuplicateOption::GetExcludedFolders() const
{
    return core::JoinList(Checked(ExcludedFolders, ExcludedFoldersChecked), ',');
}

std::string TDuplicateOption::GetSearchFolders() const
{
    return AllFolders ? "*.*" : core::JoinList(CheckedSearchFolders(), ',');
}

std::vector<std::string> TDuplicateOption::CheckedSearchFolders() const
{
    // While All Folders is selected the stored folder list and its marks are ignored, and the
    // result is empty.
    return AllFolders ? std::vector<std::string>{} : Checked(SearchFolders, SearchFoldersChecked);
}

bool TDuplicateOption::IsCandidate(const platform::FindData& file) const
{
    // Tests return at the first failure, so a file passes only if every enabled test accepts it.
    if (file.size == 0 && ZeroLength)
        return false;
    // The name is compared without regard to case, so desktop.ini and Desktop.INI are both
    // dropped.
    if (Desktopini && platform::CompareNoCase(file.name, "DESKTOP.INI") == 0)
        return false;
    // The date, attribute and size test of the obsolete-files scan with this page's controls.
    if (BeforeDate || AfterDate) {
        // The file time chosen by DateKind is converted once and serves both bounds. Both bounds
        // are inclusive, since only > and < reject; with Before on the 10th and After on the 1st,
        // a file dated the 1st through the 10th passes.
        const platform::TDateTime date = platform::FileTimeToDateTime(TimeOf(file, DateKind));
        if (BeforeDate && date > DatePickerBefore)
            return false;
        if (AfterDate && date < DatePickerAfter)
            return false;
    }
    // HasAttributes requires every checked attribute bit to be set; with none checked, every file
    // passes.
    if (!HasAttributes(file, Archive, ReadOnly, Hidden, System))
        return false;
    // The size bounds are in whole KB and inclusive, and they are checked only while FileSize is
    // on.
    if (FileSize && !SizeWithin(file, AtLeast, AtMost))
        return false;
    return true;
}

} // namespace lumexa::disktools
