/*
 * Holds the obsolete-files scan criteria: defaults with every built-in mask checked, a registry
 * load that starts from those defaults, and a save. Check marks are stored as text of indexes into
 * their lists, written by CheckMarksText and read back by ApplyCheckMarks, so a list and its marks
 * must keep the same order. The scanner calls IsObsoleteCandidate once per found file. The tests
 * run from cheapest to dearest (dates, attributes, size, then reading the file for the text test),
 * so a file is opened only when every earlier test passed.
 */
#include "disktools/TempOption.h"

#include <charconv>
#include <memory>
#include <utility>

#include "core/Helpers.h"
#include "disktools/OptionValues.h"
#include "platform/Machine.h"
#include "platform/Registry.h"
#include "platform/Types.h"
#include "platform/WindowsPath.h"

namespace lumexa::disktools {

using platform::RegKey;
using platform::RegRead;
using namespace options;

const std::vector<std::string>& DefaultFileTypes()
{
    // Built once on first call and shared by every caller; splitting on ',' keeps the masks in the
    // order written.
    static const std::vector<std::string> masks = core::SplitList(
        "*.tmp,*.temp,*.~*,*.*~,*.?\?~,*.^*,*.??$,*.?~?,*._mp,*.~mp,*.---,*.bak,*.old,mscreate.dir,*.chk,chklist.*,"
        "file????._dd,*.gid,*.fts,*.ftg,0???????.nch,*.$$$,*log.txt,*.dmp,*.prv,*.$db,*.db$",
        ',');
    return masks;
}

// Every checked index is followed by a comma, including the last, so {true, false, true} gives
// "0,2," and all unchecked gives an empty text.
std::string CheckMarksText(const std::vector<bool>& checked)
{
    std::string text;
    for (std::size_t i = 0; i < checked.size(); ++i)
        if (checked[i])
            text += std::to_string(i) + ",";
    return text;
}

// Marks are only set, never cleared, so the caller must start from the state it wants unchecked
// items to have.
void ApplyCheckMarks(std::string_view text, std::vector<bool>& checked)
{
    for (const std::string& piece : core::SplitList(text, ',')) {
        std::size_t index = 0;
        const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), index);
        // from_chars must consume the whole piece, so "2" sets index 2 while "2a", "-1", an empty
        // piece or "9" on a three-item list change nothing.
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
    // The marks are resized to the new mask count, so index i of FileTypesChecked always belongs
    // to FileTypes[i].
    FileTypes = DefaultFileTypes();
    FileTypesChecked.assign(FileTypes.size(), true);
    DatePickerBefore = today;
    DatePickerAfter = today;
}

TTempOption TTempOption::Load()
{
    // Starting from Defaults means any value missing from the registry, or a key that cannot be
    // opened, keeps its default.
    TTempOption options = Defaults(Today());
    const std::unique_ptr<RegKey> key =
        platform::Machine::Current().Registry().Open(platform::HKEY_LOCAL_MACHINE, TempOptionKey);
    if (!key)
        return options;
    ReadList(*key, "FileTypes", "CklFileTypes", options.FileTypes, options.FileTypesChecked);
    ReadList(*key, "Folders", "CklFolders", options.Folders, options.FoldersChecked);
    ReadBool(*key, "ckbText", options.ckbText);
    std::string text;
    // TextEdit changes only on a successful read, so a value of another type leaves the default
    // text.
    if (key->GetString("TextEdit", text) == RegRead::Ok)
        options.TextEdit = text;
    ReadBool(*key, "Archive", options.Archive);
    ReadBool(*key, "ReadOnly", options.ReadOnly);
    ReadBool(*key, "Hidden", options.Hidden);
    ReadBool(*key, "System", options.System);
    ReadBool(*key, "FileSize", options.FileSize);
    ReadBound(*key, "AtLeast", options.AtLeast);
    ReadBound(*key, "AtMost", options.AtMost);
    ReadDateKind(*key, options.DateKind);
    ReadBool(*key, "ckbBeforeDate", options.ckbBeforeDate);
    ReadDate(*key, "DatePickerBefore", options.DatePickerBefore);
    ReadBool(*key, "ckbAfterDate", options.ckbAfterDate);
    ReadDate(*key, "DatePickerAfter", options.DatePickerAfter);
    return options;
}

bool TTempOption::Save()
{
    // Ordering first means the stored AtLeast is never above the stored AtMost.
    OrderSizeBounds();
    const std::unique_ptr<RegKey> key =
        platform::Machine::Current().Registry().Create(platform::HKEY_LOCAL_MACHINE, TempOptionKey);
    if (!key)
        return false;
    bool ok = true;
    // The write is called before "&& ok" is tested, so every value is still attempted after an
    // earlier failure, and ok ends false if any single write failed.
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
    // The KB bounds are signed in memory and stored as unsigned registry numbers.
    dword("AtLeast", static_cast<std::uint32_t>(AtLeast));
    dword("AtMost", static_cast<std::uint32_t>(AtMost));
    WriteDateKind(*key, DateKind, ok);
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
    // For example AtLeast 500 and AtMost 100 become 100 and 500; equal bounds stay as they are.
    if (AtLeast > AtMost)
        std::swap(AtLeast, AtMost);
}

std::string TTempOption::GetCheckedMasks() const
{
    return core::JoinList(Checked(FileTypes, FileTypesChecked), ',');
}

std::string TTempOption::GetCheckedFolders() const
{
    return core::JoinList(Checked(Folders, FoldersChecked), ',');
}

bool TTempOption::IsObsoleteCandidate(std::string_view folder,
                                      const platform::FindData& file,
                                      TTextBuffer& buffer) const
{
    const platform::TDateTime date = platform::FileTimeToDateTime(TimeOf(file, DateKind));
    // A date equal to DatePickerBefore passes; only a later one is rejected. The after-date test
    // mirrors this.
    if (ckbBeforeDate && date > DatePickerBefore)
        return false;
    if (ckbAfterDate && date < DatePickerAfter)
        return false;
    if (!HasAttributes(file, Archive, ReadOnly, Hidden, System))
        return false;
    if (FileSize && !SizeWithin(file, AtLeast, AtMost))
        return false;
    if (ckbText) {
        // Empty files and files larger than TextTestLimit are never text candidates, so a read
        // into the buffer cannot exceed it.
        if (file.size == 0 || file.size > TextTestLimit)
            return false;
        const std::string path = std::string(folder) + "\\" + file.name;
        const std::unique_ptr<platform::FileHandle> handle = platform::Machine::Current().Files().CreateFile(
            path, platform::GENERIC_READ, platform::FILE_SHARE_NONE, platform::Disposition::OpenExisting);
        // A file that cannot be opened is not a candidate.
        if (!handle)
            return false;
        // The shared buffer is reused for every file; only the first `got` bytes belong to this
        // one.
        std::vector<char>& data = buffer.Data();
        std::size_t got = 0;
        // Never more than the limit, even if the file has grown since it was found.
        if (!handle->Read(data.data(), TextTestLimit, got) || got == 0)
            return false;
        const std::string_view content(data.data(), got);
        // Only the part before the first zero byte is searched: for "abc\0needle", a search for
        // "needle" fails.
        const std::string_view text = content.substr(0, content.find('\0'));
        // With the text test on, an empty search text never matches.
        if (TextEdit.empty() || text.find(TextEdit) == std::string_view::npos)
            return false;
    }
    return true;
}

} // namespace lumexa::disktools
