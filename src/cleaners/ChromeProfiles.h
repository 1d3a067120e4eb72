#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"

// The profiles of a Chrome-family "User Data" folder (Google Chrome, Chromium): "Default" and
// the "Profile N" folders beside it, as "Local State" lists them or as their "Preferences" file
// shows them.
namespace lumexa::cleaners {

// "Local State" is some tens of kilobytes; anything far larger is not one.
inline constexpr std::size_t MaxLocalStateSize = 8u << 20;

// The folder names of the profiles "Local State" lists (the member names of
// "profile"."info_cache"), in the file's order, each once (ignoring case). Fails for text that is
// not JSON, is larger than MaxLocalStateSize or nests deeper than any "Local State" does. A name
// that could not be a folder of "User Data" (empty, "." or "..", holding a separator or a
// character Windows forbids in names) is left out: it would name a folder outside the profile.
platform::Result<std::vector<std::string>> ParseLocalStateProfiles(std::string_view json);

// The profile folders of the "User Data" folder `userData` (a Windows path, no trailing "\"), as
// full paths: "<userData>\Default" first, whether it exists or not, then each folder that
// "Local State" lists (in its order; nothing when it is missing or damaged), then each other
// "Profile N" folder that holds "Preferences" (in number order). Only folders that exist are
// added after "Default"; links and mount points are never taken.
std::vector<std::string> ChromeProfileFolders(const std::string& userData);

// A Chrome-family "User Data" folder: a "Local State" file beside a "Default" or "Profile N"
// folder that holds "Preferences".
bool IsChromeUserData(const std::string& folder);

} // namespace lumexa::cleaners
