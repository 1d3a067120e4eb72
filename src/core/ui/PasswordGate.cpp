/*
 * Decides whether the password gate lets the user through. It is open once unlocked or while the
 * password setting is off. A typed password matches when it equals the stored one after both are
 * trimmed.
 */
#include "core/ui/PasswordGate.h"

#include "core/Items.h"
#include "core/SettingsManager.h"
#include "platform/Text.h"

namespace lumexa::core::ui {

namespace {
constexpr std::uint8_t PasswordEnabledItem = ItemPasswordEnabled;
constexpr std::uint8_t PasswordItem = ItemPassword;
} // namespace

bool TPasswordGate::Open() const
{
    return m_unlocked || !TSettingsManager::ReadBool(PasswordEnabledItem);
}

bool TPasswordGate::Matches(std::string_view typed)
{
    // Trimming both sides means "secret" and " secret " count as the same password.
    return platform::Trim(typed) == platform::Trim(TSettingsManager::ReadString(PasswordItem));
}

} // namespace lumexa::core::ui
