// libFuzzer target for the zip entry names of the hider's unpacking (SafeEntryPath): a name is
// either refused with a reason or stands for a path relative to the unpack folder that cannot
// leave it: no root, drive, stream, empty, "." or ".." component, no control character, and
// its components are the name's own in order.
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzMachine.h"
#include "filesecurity/FileHider/ArchiveUnpacker.h"

using namespace lumexa;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* target = "unhide_entry_name_fuzz";
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    const auto path = filesecurity::hider::SafeEntryPath(name);
    if (!path) {
        if (path.ErrorMessage().empty())
            fuzz::Abort(target, "a refusal without a reason", name);
        return 0;
    }
    const std::string& relative = *path;
    if (relative.empty() || relative.front() == '\\' || relative.find(':') != std::string::npos ||
        relative.find('/') != std::string::npos)
        fuzz::Abort(target, "a path that is not relative", name);
    std::size_t start = 0;
    while (start < relative.size()) {
        std::size_t end = relative.find('\\', start);
        if (end == std::string::npos)
            end = relative.size();
        const std::string_view part = std::string_view(relative).substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            fuzz::Abort(target, "a component that climbs or is empty", name);
        for (const char c : part)
            if (static_cast<unsigned char>(c) < 0x20)
                fuzz::Abort(target, "a control character", name);
        start = end + 1;
    }
    // The same components, with "/" written as "\": a folder entry keeps its trailing separator.
    std::string expected(name);
    for (char& c : expected)
        if (c == '/')
            c = '\\';
    if (relative != expected)
        fuzz::Abort(target, "the path is not the name's own", name);
    return 0;
}
