#include "disktools/TempOption.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#include "core/Helpers.h"
#include "platform/Machine.h"
#include "platform/Registry.h"
#include "platform/Types.h"
#include "platform/WindowsPath.h"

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

void WriteDate(RegKey& key, const char* name, platform::TDateTime value, bool& ok)
{
    std::uint8_t bytes[sizeof(double)];
    std::memcpy(bytes, &value, sizeof bytes);
    ok = key.SetBinary(name, bytes) && ok;
}

// A list and its check marks: a stored list replaces the entries and clears every mark, then
// stored marks add to whatever marks there are.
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

std::string CheckedEntries(const std::vector<std::string>& list, const std::vector<bool>& checked)
{
    std::vector<std::string> chosen;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (i < checked.size() && checked[i])
            chosen.push_back(list[i]);
    return core::JoinList(chosen, ',');
}

platform::TDateTime Today()
{
    return std::floor(platform::Machine::Current().Clock().Now());
}

} // namespace

const std::vector<std::string>& DefaultFileTypes()
{
    static const std::vector<std::string> masks = core::SplitList(
        "*.tmp,*.temp,*.~*,*.*~,*.?\?~,*.^*,*.??$,*.?~?,*._mp,*.~mp,*.---,*.bak,*.old,mscreate.dir,*.chk,chklist.*,"
        "file????._dd,*.gid,*.fts,*.ftg,0???????.nch,*.$$$,*log.txt,*.dmp,*.prv,*.$db,*.db$",
        ',');
    return masks;
}

std::string CheckMarksText(const std::vector<bool>& checked)
{
    std::string text;
    for (std::size_t i = 0; i < checked.size(); ++i)
        if (checked[i])
            text += std::to_string(i) + ",";
    return text;
}

void ApplyCheckMarks(std::string_view text, std::vector<bool>& checked)
{
    for (const std::string& piece : core::SplitList(text, ',')) {
        std::size_t index = 0;
        const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), index);
        if (error == std::errc() && end == piece.data() + piece.size() && !piece.empty() && index < checked.size())
            checked[index] = true;
    }
}

TTempOption TTempOption::Defaults(platform::TDateTime today)
{
    TTempOption options;
    options.ResetFileTypes(today);
    return options;
}

void TTempOption::ResetFileTypes(platform::TDateTime today)
{
    FileTypes = DefaultFileTypes();
    FileTypesChecked.assign(FileTypes.size(), true);
    DatePickerBefore = today;
    DatePickerAfter = today;
}

TTempOption TTempOption::Load()
{
    TTempOption options = Defaults(Today());
    const std::unique_ptr<RegKey> key =
        platform::Machine::Current().Registry().Open(platform::HKEY_LOCAL_MACHINE, TempOptionKey);
    if (!key)
        return options;
    ReadList(*key, "FileTypes", "CklFileTypes", options.FileTypes, options.FileTypesChecked);
    ReadList(*key, "Folders", "CklFolders", options.Folders, options.FoldersChecked);
    ReadBool(*key, "ckbText", options.ckbText);
    std::string text;
    if (key->GetString("TextEdit", text) == RegRead::Ok)
        options.TextEdit = text;
    ReadBool(*key, "Archive", options.Archive);
    ReadBool(*key, "ReadOnly", options.ReadOnly);
    ReadBool(*key, "Hidden", options.Hidden);
    ReadBool(*key, "System", options.System);
    ReadBool(*key, "FileSize", options.FileSize);
    ReadBound(*key, "AtLeast", options.AtLeast);
    ReadBound(*key, "AtMost", options.AtMost);
    // The radio group: the last stored true value wins, in the group's order.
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
    ReadBool(*key, "ckbBeforeDate", options.ckbBeforeDate);
    ReadDate(*key, "DatePickerBefore", options.DatePickerBefore);
    ReadBool(*key, "ckbAfterDate", options.ckbAfterDate);
    ReadDate(*key, "DatePickerAfter", options.DatePickerAfter);
    return options;
}

bool TTempOption::Save()
{
    OrderSizeBounds();
    const std::unique_ptr<RegKey> key =
        platform::Machine::Current().Registry().Create(platform::HKEY_LOCAL_MACHINE, TempOptionKey);
    if (!key)
        return false;
    bool ok = true;
    auto dword = [&](const char* name, std::uint32_t value) { ok = key->SetDword(name, value) && ok; };
    auto string = [&](const char* name, std::string_view value) { ok = key->SetString(name, value) && ok; };
    string("CklFileTypes", CheckMarksText(FileTypesChecked));
    string("CklFolders", CheckMarksText(FoldersChecked));
    string("FileTypes", core::JoinList(FileTypes, ','));
    string("Folders", core::JoinList(Folders, ','));
    dword("ckbText", ckbText);
    string("TextEdit", TextEdit);
    dword("Archive", Archive);
    dword("ReadOnly", ReadOnly);
    dword("Hidden", Hidden);
    dword("System", System);
    dword("FileSize", FileSize);
    dword("AtLeast", static_cast<std::uint32_t>(AtLeast));
    dword("AtMost", static_cast<std::uint32_t>(AtMost));
    dword("Created", DateKind == TDateKind::Created);
    dword("Modified", DateKind == TDateKind::Modified);
    dword("Accessed", DateKind == TDateKind::Accessed);
    dword("ckbBeforeDate", ckbBeforeDate);
    WriteDate(*key, "DatePickerBefore", DatePickerBefore, ok);
    dword("ckbAfterDate", ckbAfterDate);
    WriteDate(*key, "DatePickerAfter", DatePickerAfter, ok);
    dword("AfterDate", ckbAfterDate);
    dword("BeforeDate", ckbBeforeDate);
    return ok;
}

void TTempOption::OrderSizeBounds()
{
    if (AtLeast > AtMost)
        std::swap(AtLeast, AtMost);
}

std::string TTempOption::GetCheckedMasks() const
{
    return CheckedEntries(FileTypes, FileTypesChecked);
}

std::string TTempOption::GetCheckedFolders() const
{
    return CheckedEntries(Folders, FoldersChecked);
}

bool TTempOption::IsObsoleteCandidate(std::string_view folder,
                                      const platform::FindData& file,
                                      TTextBuffer& buffer) const
{
    const platform::FileTime time = DateKind == TDateKind::Created    ? file.creationTime
                                    : DateKind == TDateKind::Modified ? file.lastWriteTime
                                                                      : file.lastAccessTime;
    const platform::TDateTime date = platform::FileTimeToDateTime(time);
    if (ckbBeforeDate && date > DatePickerBefore)
        return false;
    if (ckbAfterDate && date < DatePickerAfter)
        return false;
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
    if (ckbText) {
        if (file.size == 0 || file.size > TextTestLimit)
            return false;
        const std::string path = std::string(folder) + "\\" + file.name;
        const std::unique_ptr<platform::FileHandle> handle = platform::Machine::Current().Files().CreateFile(
            path, platform::GENERIC_READ, platform::FILE_SHARE_NONE, platform::Disposition::OpenExisting);
        if (!handle)
            return false;
        std::vector<char>& data = buffer.Data();
        std::size_t got = 0;
        // Never more than the limit, even if the file has grown since it was found.
        if (!handle->Read(data.data(), TextTestLimit, got) || got == 0)
            return false;
        const std::string_view content(data.data(), got);
        const std::string_view text = content.substr(0, content.find('\0'));
        if (TextEdit.empty() || text.find(TextEdit) == std::string_view::npos)
            return false;
    }
    return true;
}

} // namespace lumexa::disktools
