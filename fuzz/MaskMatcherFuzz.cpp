// libFuzzer target for the disk cleaner's mask matcher (MatchesMask, TMatcher). The input is
// split at its first NUL byte into a file name and a mask list (comma text). Checked
// properties:
// - "*" matches every name; a mask without "*", "?" and "[" matches exactly the names equal to
//   it without regard to case;
// - matching ignores case: the name and the mask in either case give the same answer;
// - TMatcher with the list as include masks accepts the name exactly when some listed mask
//   matches it, and with the list as exclude masks exactly when none does.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "DiskToolsFuzz.h"
#include "core/Helpers.h"
#include "disktools/Matcher.h"
#include "platform/Text.h"

using lumexa::disktools::MatchesMask;
using lumexa::disktools::TMatcher;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    const std::string_view name = input.substr(0, split);
    const std::string_view list = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
    const char* target = "mask_matcher_fuzz";

    if (!MatchesMask(name, "*"))
        lumexa::fuzz::Crash(target, "\"*\" does not match", name);
    const std::vector<std::string> masks = lumexa::core::SplitList(list, ',');
    bool any = false;
    for (const std::string& mask : masks) {
        const bool matches = MatchesMask(name, mask);
        any = any || matches;
        if (mask.find_first_of("*?[") == std::string::npos && matches != lumexa::platform::EqualsNoCase(name, mask))
            lumexa::fuzz::Crash(target, "a plain mask does not match exactly itself", name, mask);
        if (matches != MatchesMask(lumexa::platform::FoldCase(name), mask) ||
            matches != MatchesMask(name, lumexa::platform::FoldCase(mask)))
            lumexa::fuzz::Crash(target, "letter case changed the answer", name, mask);
    }
    if (!list.empty()) {
        if (TMatcher(list, "", "", "").AcceptsFile(name) != any)
            lumexa::fuzz::Crash(target, "the include list disagrees with its masks", name, list);
        if (TMatcher("", list, "", "").AcceptsFile(name) == any)
            lumexa::fuzz::Crash(target, "the exclude list disagrees with its masks", name, list);
    }
    if (!list.empty() && TMatcher("", "", list, list).AcceptsFolder(name))
        lumexa::fuzz::Crash(target, "a folder both included and excluded was accepted", name, list);
    return 0;
}
