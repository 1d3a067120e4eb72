// libFuzzer target for the REGEDIT4 importer (Registry::ImportReg).
//
// Any input must either be rejected with "line N: reason", N inside the text, or be accepted; an
// accepted file is exported, the export imported into a second registry and exported again:
// both exports must be identical (the .reg round trip is exact).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/Registry.h"

using lumexa::platform::Registry;
using lumexa::platform::Status;

namespace {

[[noreturn]] void Crash(const char* what, const std::string& detail = {})
{
    std::fprintf(stderr, "reg_import_fuzz: %s\n%s\n", what, detail.c_str());
    std::abort();
}

std::unique_ptr<Registry> Fresh()
{
    auto registry = Registry::OpenDatabase(":memory:");
    if (!registry)
        Crash("cannot open an in-memory registry", registry.ErrorMessage());
    return std::move(registry).Value();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto registry = Fresh();
    const Status result = registry->ImportReg(text);
    if (!result) {
        // "line N: reason". A UTF-16 text has at most size / 2 lines; UTF-8 at most size + 1.
        const std::string& message = result.ErrorMessage();
        const std::size_t colon = message.find(": ");
        const std::string number =
            message.rfind("line ", 0) == 0 && colon != std::string::npos ? message.substr(5, colon - 5) : "";
        if (number.empty() || number.size() > 10 || number.find_first_not_of("0123456789") != std::string::npos ||
            std::stoull(number) < 1 || std::stoull(number) > size + 1 || colon + 2 == message.size())
            Crash("bad error report", message);
        return 0;
    }
    const std::optional<std::string> first = registry->ExportReg();
    if (!first)
        Crash("export of an imported registry failed");
    auto copy = Fresh();
    const Status again = copy->ImportReg(*first);
    if (!again)
        Crash("our own export does not import", again.ErrorMessage() + "\n" + *first);
    const std::optional<std::string> second = copy->ExportReg();
    if (!second || *second != *first)
        Crash("the round trip is not exact", *first + "\n----\n" + second.value_or("(none)"));
    return 0;
}
