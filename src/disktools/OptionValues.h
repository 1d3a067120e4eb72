#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "disktools/TempOption.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"

namespace lumexa::platform {
class RegKey;
}

// The registry values and file tests that the disk tools' option objects (TTempOption,
// TDuplicateOption) keep alike, so the two pages read, store and test the same way. Internal to
// lumexa_disktools. Every reader leaves `value` as it was when the stored value is missing or not
// well formed.
namespace lumexa::disktools::options {

void ReadBool(const platform::RegKey& key, const char* name, bool& value);
// A size bound in 0..SizeBoundLimit.
void ReadBound(const platform::RegKey& key, const char* name, std::int32_t& value);
// A date as its 8 bytes of double; not finite is not well formed.
void ReadDate(const platform::RegKey& key, const char* name, platform::TDateTime& value);
// Clears `ok` when the value cannot be written, and keeps it cleared.
void WriteDate(platform::RegKey& key, const char* name, platform::TDateTime value, bool& ok);

// A list and its check marks: a stored list replaces the entries and clears every mark, then
// stored marks add to whatever marks there are.
void ReadList(const platform::RegKey& key,
              const char* listName,
              const char* marksName,
              std::vector<std::string>& list,
              std::vector<bool>& checked);
// The radio group "Created", "Modified", "Accessed": the last stored true value wins, in the
// group's order, so a key that says more than one picks the first button.
void ReadDateKind(const platform::RegKey& key, TDateKind& kind);
void WriteDateKind(platform::RegKey& key, TDateKind kind, bool& ok);

// The entries whose mark is set; marks beyond the list count as unset.
std::vector<std::string> Checked(const std::vector<std::string>& list, const std::vector<bool>& checked);

// Midnight of the machine's clock, the dates' default.
platform::TDateTime Today();

// The file time the date test looks at.
platform::FileTime TimeOf(const platform::FindData& file, TDateKind kind);
// Every required attribute is set.
bool HasAttributes(const platform::FindData& file, bool archive, bool readOnly, bool hidden, bool system);
// The size in whole kilobytes lies in atLeast..atMost.
bool SizeWithin(const platform::FindData& file, std::int32_t atLeast, std::int32_t atMost);

} // namespace lumexa::disktools::options
