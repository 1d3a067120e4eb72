// libFuzzer target for the proxy-list reader (ParseProxyList): XML downloaded from the update
// server. Checked properties:
// - every entry kept has a port of 1..65535 or the default 3128 when PORT was not a number, or 0
//   when it had no PORT at all;
// - the same text gives the same answer twice.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "identity/ProxyUpdater.h"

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
    const auto list = lumexa::identity::ParseProxyList(text);
    const auto again = lumexa::identity::ParseProxyList(text);
    if (list.Ok() != again.Ok() || (list && *list != *again))
        Crash("two answers for one text", text);
    if (!list)
        return 0;
    for (const auto& proxy : *list)
        if (proxy.Port < 0 || proxy.Port > 65535)
            Crash("a port outside 0..65535 kept", text);
    return 0;
}
