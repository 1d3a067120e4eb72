#include "core/IEProtector.h"

#include <algorithm>

#include "core/SettingsManager.h"
#include "platform/Text.h"

namespace lumexa::core {

namespace {
constexpr int PassIntervalMs = 2'000;
} // namespace

const std::array<TProtectedField, 8> ProtectedFields{{
    {"Cache", 39, 47},
    {"Cookies", 40, 48},
    {"Favorites", 41, 49},
    {"History", 42, 50},
    {"Save", 43, 51},
    {"Start Page", 44, 52},
    {"Title", 45, 53},
    {"Download", 46, 54},
}};

std::optional<TProtectedField> ProtectedFieldNamed(std::string_view name)
{
    const auto found = std::find_if(ProtectedFields.begin(), ProtectedFields.end(), [&](const TProtectedField& field) {
        return platform::EqualsNoCase(field.name, platform::Trim(name));
    });
    if (found == ProtectedFields.end())
        return std::nullopt;
    return *found;
}

bool SaveProtectorPage(bool enabled, const std::array<std::string, 8>& values)
{
    bool saved = true;
    for (std::size_t i = 0; i < ProtectedFields.size(); ++i)
        saved = TSettingsManager::WriteString(ProtectedFields[i].liveItem, values[i]) && saved;
    saved = TSettingsManager::WriteBool(ProtectorEnabledItem, enabled) && saved;
    // The copies after the live values: the protector never puts an older copy back over a value
    // just saved for longer than one pass.
    for (std::size_t i = 0; i < ProtectedFields.size(); ++i)
        saved = TSettingsManager::WriteString(ProtectedFields[i].protectedItem, values[i]) && saved;
    return saved;
}

TIEProtector::TIEProtector()
    : TThread(true)
{}

TIEProtector::~TIEProtector()
{
    StopAndWait();
}

std::vector<TProtectedField> TIEProtector::ProtectOnce()
{
    std::vector<TProtectedField> restored;
    if (!TSettingsManager::ReadBool(ProtectorEnabledItem))
        return restored;
    for (const TProtectedField& field : ProtectedFields) {
        const std::string copy = platform::Trim(TSettingsManager::ReadString(field.protectedItem));
        if (copy.empty())
            continue;
        const bool differed = TSettingsManager::ReadString(field.liveItem) != copy;
        // Written every time, as designed: a value another program holds open in a cache of its
        // own is overruled again at the next pass.
        if (TSettingsManager::WriteString(field.liveItem, copy) && differed) {
            restored.push_back(field);
            if (OnRestored)
                OnRestored(field, copy);
        }
    }
    return restored;
}

void TIEProtector::Execute()
{
    while (SleepUnlessTerminated(PassIntervalMs))
        ProtectOnce();
    SetTerminatedFlag();
}

} // namespace lumexa::core
