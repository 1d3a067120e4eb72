// libFuzzer target for the data of the stored browser profiles (ParseStoredProfile): registry
// values under the cleaners' profile keys, which a .reg import or any program may have written.
// Checked properties:
// - data taken names a full drive path below a drive root or a network path, never a relative
//   one or a root (the cleaners would work there);
// - what is taken writes back (FormatStoredProfile) to data that reads the same.
#include <cstdint>
#include <string_view>

#include "FuzzMachine.h"
#include "cleaners/ProfilesFinder.h"
#include "platform/WindowsPath.h"

using namespace lumexa;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* target = "stored_profile_fuzz";
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto profile = cleaners::ParseStoredProfile(input);
    if (!profile)
        return 0;
    const std::string& path = profile->path;
    const bool drivePath = platform::IsAbsoluteDrivePath(path) && !platform::IsDriveRoot(path);
    const bool networkPath = path.size() > 2 && path.starts_with("\\\\") && path[2] != '\\';
    if (!drivePath && !networkPath)
        fuzz::Abort(target, "a path that is no profile folder was taken", input);
    const auto again = cleaners::ParseStoredProfile(cleaners::FormatStoredProfile(*profile));
    if (!again || again->path != profile->path || again->selected != profile->selected)
        fuzz::Abort(target, "written data reads back otherwise", input);
    return 0;
}
