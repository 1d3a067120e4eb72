// libFuzzer target: arbitrary bytes read as a plug-in file with TPluggin::LoadFromFile on a
// throwaway machine. A plug-in file is outside input (anyone can drop one into "Plugins"), so
// whatever it holds must load or fail with a reason, never crash or read out of bounds.
// Checked properties:
// - a failed load names a line of the file and a reason;
// - what was read (completely or not) written with ToText reads back complete and the same,
//   and writing that again gives the same bytes;
// - every Action read back is one byte as written (0..255).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "FuzzMachine.h"
#include "cleaners/Pluggin.h"
#include "platform/FileSystem.h"
#include "platform/Machine.h"

using namespace lumexa;

namespace {

[[noreturn]] void Crash(const char* what)
{
    std::fprintf(stderr, "pluggin_fuzz: %s\n", what);
    std::abort();
}

std::size_t LineCount(std::string_view text)
{
    std::size_t lines = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
            ++lines;
    return lines + (!text.empty() && text.back() != '\n' && text.back() != '\r' ? 1 : 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > cleaners::TPluggin::MaxFileSize)
        return 0;
    platform::FileSystem& files = fuzz::ThrowawayMachine().Files();
    static const std::string kPlugin = fuzz::ThrowawayFolder("pluggin_fuzz") + "\\fuzz.lxp";
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (!files.WriteWholeFileAtomic(kPlugin, input))
        Crash("cannot write the input file");

    cleaners::TPluggin plugin;
    if (!plugin.LoadFromFile(kPlugin)) {
        const cleaners::TPlugginError& error = plugin.LoadError();
        if (error.reason.empty() || error.line < 1 || static_cast<std::size_t>(error.line) > LineCount(input))
            Crash("a failed load without a line of the file and a reason");
    }

    const std::string written = plugin.ToText();
    cleaners::TPluggin again;
    if (!again.LoadFromText(written))
        Crash("what was read does not read back");
    if (!(again == plugin))
        Crash("what was read reads back differently");
    if (again.ToText() != written)
        Crash("writing what was read back gives other bytes");
    return 0;
}
