// libFuzzer target for the reader of Chrome's "Local State" (ParseLocalStateProfiles), JSON from
// outside the program. Checked properties:
// - every name listed could be a folder of "User Data": not empty, not "." or "..", no separator
//   or character Windows forbids;
// - no name is listed twice (ignoring ASCII case);
// - the same text gives the same answer twice.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cleaners/ChromeProfiles.h"
#include "platform/Text.h"

namespace {

[[noreturn]] void Crash(const char* what, std::string_view detail)
{
    std::fprintf(stderr, "%s: [%.*s]\n", what, static_cast<int>(detail.size()), detail.data());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto names = lumexa::cleaners::ParseLocalStateProfiles(text);
    const auto again = lumexa::cleaners::ParseLocalStateProfiles(text);
    if (names.Ok() != again.Ok() || (names && *names != *again))
        Crash("two answers for one text", text);
    if (!names)
        return 0;
    for (std::size_t i = 0; i < names->size(); ++i) {
        const std::string& name = (*names)[i];
        if (name.empty() || name == "." || name == ".." ||
            name.find_first_of(std::string_view("\\/:*?\"<>|\0", 10)) != std::string::npos)
            Crash("a name that is no folder name", name);
        for (std::size_t j = 0; j < i; ++j)
            if (lumexa::platform::EqualsNoCase((*names)[j], name))
                Crash("a name listed twice", name);
    }
    return 0;
}
