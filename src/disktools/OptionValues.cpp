/*
 * Holds the registry and file-test helpers shared by the scans' option structures. Each Read
 * helper changes its target only when the value exists, has the expected type and passes its
 * check, so callers preload defaults and read over them. Each Write helper folds its result into
 * the caller's ok flag without stopping at a failure.
 */
#include "disktools/OptionValues.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "core/Helpers.h"
#include "platform/Machine.h"
#include "platform/Registry.h"
#include "platform/Types.h"

namespace lumexa::disktools::options {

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
    // A value above the limit is ignored, so the cast to int32 only ever sees values from 0 up to
    // SizeBoundLimit.
    if (key.GetDword(name, stored) == RegRead::Ok && stored <= static_cast<std::uint32_t>(SizeBoundLimit))
        value = static_cast<std::int32_t>(stored);
}

void ReadDate(const RegKey& key, const char* name, platform::TDateTime& value)
{
    std::vector<std::uint8_t> bytes;
    // A date must be exactly the 8 bytes of a double; any other size leaves the value as it was.
    if (key.GetBinary(name, bytes) != RegRead::Ok || bytes.size() != sizeof(double))
        return;
    double stored = 0;
    std::memcpy(&stored, bytes.data(), sizeof stored); // little-endian host, as the registry
    // NaN and infinities are rejected, so the date comparisons made on this value stay ordered.
    if (std::isfinite(stored))
        value = stored;
}

void WriteDate(RegKey& key, const char* name, platform::TDateTime value, bool& ok)
{
    std::uint8_t bytes[sizeof(double)];
    std::memcpy(bytes, &value, sizeof bytes);
    ok = key.SetBinary(name, bytes) && ok;
}

void ReadList(const RegKey& key,
              const char* listName,
              const char* marksName,
              std::vector<std::string>& list,
              std::vector<bool>& checked)
{
    std::string text;
    if (key.GetString(listName, text) == RegRead::Ok) {
        list = core::SplitList(text, ',');
        // Replacing the list resets every mark to unchecked at the new length; marks stored
        // without a list are applied to the list already held.
        checked.assign(list.size(), false);
    }
    if (key.GetString(marksName, text) == RegRead::Ok)
        ApplyCheckMarks(text, checked);
}

void ReadDateKind(const RegKey& key, TDateKind& kind)
{
    bool created = false, modified = false, accessed = false;
    ReadBool(key, "Created", created);
    ReadBool(key, "Modified", modified);
    ReadBool(key, "Accessed", accessed);
    // The flags are applied in reverse priority, so Created overrides the others when it is stored
    // true; with none true the kind is left unchanged.
    if (accessed)
        kind = TDateKind::Accessed;
    if (modified)
        kind = TDateKind::Modified;
    if (created)
        kind = TDateKind::Created;
}

void WriteDateKind(RegKey& key, TDateKind kind, bool& ok)
{
    ok = key.SetDword("Created", kind == TDateKind::Created) && ok;
    ok = key.SetDword("Modified", kind == TDateKind::Modified) && ok;
    ok = key.SetDword("Accessed", kind == TDateKind::Accessed) && ok;
}

std::vector<std::string> Checked(const std::vector<std::string>& list, const std::vector<bool>& checked)
{
    std::vector<std::string> chosen;
    // A mark missing at the end of `checked` counts as unchecked, so a shorter marks vector drops
    // the trailing entries.
    for (std::size_t i = 0; i < list.size(); ++i)
        if (i < checked.size() && checked[i])
            chosen.push_back(list[i]);
    return chosen;
}

platform::TDateTime Today()
{
    // The floor keeps only the whole-number part of the clock's value.
    return std::floor(platform::Machine::Current().Clock().Now());
}

platform::FileTime TimeOf(const platform::FindData& file, TDateKind kind)
{
    // Any kind other than Created or Modified reads the last-access time.
    return kind == TDateKind::Created    ? file.creationTime
           : kind == TDateKind::Modified ? file.lastWriteTime
                                         : file.lastAccessTime;
}

bool HasAttributes(const platform::FindData& file, bool archive, bool readOnly, bool hidden, bool system)
{
    const std::pair<bool, std::uint32_t> attributes[] = {
        {archive, platform::FILE_ATTRIBUTE_ARCHIVE},
        {readOnly, platform::FILE_ATTRIBUTE_READONLY},
        {hidden, platform::FILE_ATTRIBUTE_HIDDEN},
        {system, platform::FILE_ATTRIBUTE_SYSTEM},
    };
    for (const auto& [required, bit] : attributes)
        if (required && !(file.attributes & bit))
            return false;
    return true;
}

bool SizeWithin(const platform::FindData& file, std::int32_t atLeast, std::int32_t atMost)
{
    // Integer division rounds down, so a 1535-byte file counts as 1 KB and the bounds compare
    // whole kilobytes.
    const std::uint64_t kb = file.size / 1024; // 64-bit: a 4 GiB file is 4194304 KB
    return kb >= static_cast<std::uint64_t>(atLeast) && kb <= static_cast<std::uint64_t>(atMost);
}

} // namespace lumexa::disktools::options
