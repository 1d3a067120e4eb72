/*
 * Reads the confirm flag from the registry and keeps it in an atomic, so any thread can read the
 * last value through ConfirmFlag without touching the registry.
 */
#include "core/ConfirmFlag.h"

#include <atomic>
#include <cstdint>

#include "platform/Machine.h"
#include "platform/Registry.h"

namespace lumexa::core {

namespace {
std::atomic<bool> g_confirm{false};
}

bool ReadConfirmFlag()
{
    bool confirm = false;
    if (auto key = platform::Machine::Current().Registry().Open(platform::HKEY_LOCAL_MACHINE, "Software\\POptions")) {
        std::uint32_t value = 0;
        confirm = key->GetDword("confirm", value) == platform::RegRead::Ok && value != 0;
    }
    g_confirm.store(confirm);
    return confirm;
}

bool ConfirmFlag()
{
    return g_confirm.load();
}

} // namespace lumexa::core
