#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"
#include "platform/FileSystem.h"

// The criteria of the obsolete-files scan, kept in HKEY_LOCAL_MACHINE "Software\TempOption":
// the junk-file masks and the folders to skip with their check marks, and the advanced test
// (text contained, attributes, size, dates). The settings page fills one from its controls;
// the scanner and the CLI use one without a window.
namespace lumexa::disktools {

inline constexpr const char* TempOptionKey = "Software\\TempOption";
// The text test reads no file above this size, into a buffer one byte larger.
inline constexpr std::size_t TextTestLimit = 5242880;
// The size bounds are kilobytes in 0..this.
inline constexpr std::int32_t SizeBoundLimit = 1048576;

// The 27 default junk-file masks, in order.
const std::vector<std::string>& DefaultFileTypes();

// The buffer of the text test, owned by the scanning thread and allocated once with it.
class TTextBuffer
{
public:
    TTextBuffer()
        : m_data(TextTestLimit + 1)
    {}
    std::vector<char>& Data() { return m_data; }

private:
    std::vector<char> m_data;
};

enum class TDateKind
{
    Created,
    Modified,
    Accessed,
};

struct TTempOption
{
    std::vector<std::string> FileTypes;
    std::vector<bool> FileTypesChecked;
    std::vector<std::string> Folders;
    std::vector<bool> FoldersChecked;
    bool ckbText = false;
    std::string TextEdit;
    bool Archive = false;
    bool ReadOnly = false;
    bool Hidden = false;
    bool System = false;
    bool FileSize = false;
    std::int32_t AtLeast = 0; // KB
    std::int32_t AtMost = 0;  // KB
    TDateKind DateKind = TDateKind::Created;
    bool ckbBeforeDate = false;
    platform::TDateTime DatePickerBefore = 0;
    bool ckbAfterDate = false;
    platform::TDateTime DatePickerAfter = 0;

    // The 27 masks all checked, no folders, both dates `today`, every test off.
    static TTempOption Defaults(platform::TDateTime today);
    // Defaults (today from the machine's clock), then every stored value that exists and is
    // well formed; bad values (a wrong type, a size bound out of range, a date that is not a
    // finite number) are ignored.
    static TTempOption Load();
    // Writes every value (after putting the size bounds in order). False when the key cannot
    // be written.
    bool Save();

    // A "Min" above "Max" swaps the two.
    void OrderSizeBounds();
    // The checked masks and folders as comma text (JoinList).
    std::string GetCheckedMasks() const;
    std::string GetCheckedFolders() const;

    // Resets the masks to the 27 defaults, all checked, and both dates to `today`.
    void ResetFileTypes(platform::TDateTime today);

    // The advanced test of a found file (`folder` without trailing backslash).
    bool IsObsoleteCandidate(std::string_view folder, const platform::FindData& file, TTextBuffer& buffer) const;
};

// Check marks as stored: each checked index in decimal followed by ",".
std::string CheckMarksText(const std::vector<bool>& checked);
// Adds the check marks of a stored text to `checked`; indexes beyond the list and pieces that
// are not decimal numbers are ignored.
void ApplyCheckMarks(std::string_view text, std::vector<bool>& checked);

} // namespace lumexa::disktools
