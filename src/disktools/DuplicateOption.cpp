#include "disktools/DuplicateOption.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#include "core/Helpers.h"
#include "platform/Machine.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/Types.h"

namespace lumexa::disktools {

namespace {

using platform::RegKey;
using platform::RegRead;

void ReadBool(const RegKey& key, const char* name, bool& value)
{
    std::uint32_t stored = 0;
    if (key.GetDword(name, stored) == RegRead::Ok)
        value = stored != 0;
}

void ReadBound(const RegKey& key, const char* name, std::int32_t& value)
{
    std::uint32_t stored = 0;
    if (key.GetDword(name, stored) == RegRead::Ok && stored <= static_cast<std::uint32_t>(SizeBoundLimit))
        value = static_cast<std::int32_t>(stored);
}

void ReadDate(const RegKey& key, const char* name, platform::TDateTime& value)
{
    std::vector<std::uint8_t> bytes;
    if (key.GetBinary(name, bytes) != RegRead::Ok || bytes.size() != sizeof(double))
        return;
    double stored = 0;
    std::memcpy(&stored, bytes.data(), sizeof stored); // little-endian host, as the registry
    if (std::isfinite(stored))
        value = stored;
}

// A list and its check marks, as the obsolete-files settings keep theirs: a stored list replaces
// the entries and clears every mark, then stored marks add to whatever marks there are.
void ReadList(const RegKey& key,
              const char* listName,
              const char* marksName,
              std::vector<std::string>& list,
              std::vector<bool>& checked)
{
    std::string text;
    if (key.GetString(listName, text) == RegRead::Ok) {
        list = core::SplitList(text, ',');
        checked.assign(list.size(), false);
    }
    if (key.GetString(marksName, text) == RegRead::Ok)
        ApplyCheckMarks(text, checked);
}

std::vector<std::string> Checked(const std::vector<std::string>& list, const std::vector<bool>& checked)
{
    std::vector<std::string> chosen;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (i < checked.size() && checked[i])
            chosen.push_back(list[i]);
    return chosen;
}

platform::TDateTime Today()
{
    return std::floor(platform::Machine::Current().Clock().Now());
}

} // namespace

const std::vector<std::string>& DefaultDuplicateSearchMasks()
{
    static const std::vector<std::string> masks =
        core::SplitList("*.exe,*.dll,*.ocx,*.txt,*.doc,*.htm,*.html,*.bmp,*.jpg,*.jpeg,*.gif", ',');
    return masks;
}

const std::vector<std::string>& DefaultDuplicateExcludedFiles()
{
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
    options.FileTypesChecked.assign(options.FileTypes.size(), true);
    options.ExcludedFiles = DefaultDuplicateExcludedFiles();
    options.ExcludedFilesChecked.assign(options.ExcludedFiles.size(), true);
    options.DatePickerBefore = today;
    options.DatePickerAfter = today;
    return options;
}

TDuplicateOption TDuplicateOption::Load()
{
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
    if (filesNamed)
        options.AllFiles = false;
    if (allFiles)
        options.AllFiles = true;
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
    bool created = false, modified = false, accessed = false;
    ReadBool(*key, "Created", created);
    ReadBool(*key, "Modified", modified);
    ReadBool(*key, "Accessed", accessed);
    if (accessed)
        options.DateKind = TDateKind::Accessed;
    if (modified)
        options.DateKind = TDateKind::Modified;
    if (created)
        options.DateKind = TDateKind::Created;
    ReadBool(*key, "BeforeDate", options.BeforeDate);
    ReadDate(*key, "DatePickerBefore", options.DatePickerBefore);
    ReadBool(*key, "AfterDate", options.AfterDate);
    ReadDate(*key, "DatePickerAfter", options.DatePickerAfter);
    ReadBool(*key, "FileSize", options.FileSize);
    ReadBound(*key, "AtLeast", options.AtLeast);
    ReadBound(*key, "AtMost", options.AtMost);
    ReadBool(*key, "Archive", options.Archive);
    ReadBool(*key, "ReadOnly", options.ReadOnly);
    ReadBool(*key, "Hidden", options.Hidden);
    ReadBool(*key, "System", options.System);
    ReadBool(*key, "ckbText", options.ckbText);
    std::string text;
    if (key->GetString("TextEdit", text) == RegRead::Ok)
        options.TextEdit = text;
    return options;
}

bool TDuplicateOption::Save()
{
    OrderSizeBounds();
    const std::unique_ptr<RegKey> key =
        platform::Machine::Current().Registry().Create(platform::HKEY_LOCAL_MACHINE, DuplicateOptionKey);
    if (!key)
        return false;
    bool ok = true;
    auto dword = [&](const char* name, std::uint32_t value) { ok = key->SetDword(name, value) && ok; };
    auto string = [&](const char* name, std::string_view value) { ok = key->SetString(name, value) && ok; };
    auto date = [&](const char* name, platform::TDateTime value) {
        std::uint8_t bytes[sizeof(double)];
        std::memcpy(bytes, &value, sizeof bytes);
        ok = key->SetBinary(name, bytes) && ok;
    };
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
    dword("Created", DateKind == TDateKind::Created);
    dword("Modified", DateKind == TDateKind::Modified);
    dword("Accessed", DateKind == TDateKind::Accessed);
    dword("BeforeDate", BeforeDate);
    date("DatePickerBefore", DatePickerBefore);
    dword("AfterDate", AfterDate);
    date("DatePickerAfter", DatePickerAfter);
    dword("FileSize", FileSize);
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
    if (AtLeast > AtMost)
        std::swap(AtLeast, AtMost);
}

std::string TDuplicateOption::GetSearchMasks() const
{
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
    return AllFolders ? std::vector<std::string>{} : Checked(SearchFolders, SearchFoldersChecked);
}

bool TDuplicateOption::IsCandidate(const platform::FindData& file) const
{
    if (file.size == 0 && ZeroLength)
        return false;
    if (Desktopini && platform::CompareNoCase(file.name, "DESKTOP.INI") == 0)
        return false;
    // The date, attribute and size test of the obsolete-files scan with this page's controls.
    const platform::FileTime time = DateKind == TDateKind::Created    ? file.creationTime
                                    : DateKind == TDateKind::Modified ? file.lastWriteTime
                                                                      : file.lastAccessTime;
    if (BeforeDate || AfterDate) {
        const platform::TDateTime date = platform::FileTimeToDateTime(time);
        if (BeforeDate && date > DatePickerBefore)
            return false;
        if (AfterDate && date < DatePickerAfter)
            return false;
    }
    const std::pair<bool, std::uint32_t> attributes[] = {
        {Archive, platform::FILE_ATTRIBUTE_ARCHIVE},
        {ReadOnly, platform::FILE_ATTRIBUTE_READONLY},
        {Hidden, platform::FILE_ATTRIBUTE_HIDDEN},
        {System, platform::FILE_ATTRIBUTE_SYSTEM},
    };
    for (const auto& [required, bit] : attributes)
        if (required && !(file.attributes & bit))
            return false;
    if (FileSize) {
        const std::uint64_t kb = file.size / 1024; // 64-bit: a 4 GiB file is 4194304 KB
        if (kb < static_cast<std::uint64_t>(AtLeast) || kb > static_cast<std::uint64_t>(AtMost))
            return false;
    }
    return true;
}

} // namespace lumexa::disktools
