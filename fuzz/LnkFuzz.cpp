// libFuzzer target for the shell link reader (ParseShellLink): any bytes are either refused with
// a reason or read without touching a byte past the input (AddressSanitizer watches that), and
// a link whose target is a drive or UNC path writes back to a link with the same target (a
// trailing separator aside: a share with one and no path suffix has nowhere to keep it).
#include <cstdint>
#include <string_view>

#include "DiskToolsFuzz.h"
#include "platform/ShellLink.h"
#include "platform/WindowsPath.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace lumexa::platform;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto link = ParseShellLink(input);
    if (!link) {
        if (link.ErrorMessage().empty())
            lumexa::fuzz::Crash("lnk_fuzz", "a refusal without a reason", input);
        return 0;
    }
    const auto rebuilt =
        BuildShellLink({link->TargetPath(), link->arguments, link->workingDirectory, link->description});
    if (!rebuilt)
        return 0; // not a path the writer takes (empty, relative, a zero character)
    const auto again = ParseShellLink(*rebuilt);
    if (!again)
        lumexa::fuzz::Crash("lnk_fuzz", "a written link does not read back", input, again.ErrorMessage());
    if (WithoutTrailingSeparators(again->TargetPath()) != WithoutTrailingSeparators(link->TargetPath()) ||
        again->arguments != link->arguments)
        lumexa::fuzz::Crash("lnk_fuzz", "a written link reads back otherwise", input, again->TargetPath());
    return 0;
}
