#pragma once

#include <optional>

#include "core/MessageTable.h"

// The user's choice of language for every shown text, kept in the registry
// (HKEY_LOCAL_MACHINE "SOFTWARE\Orvanta\Lumexa", value "Language", the language code as REG_SZ)
// and applied at start.
namespace lumexa::core {

// The stored choice; nullopt when none (or an unknown code) is stored, or there is no machine.
std::optional<TLanguage> StoredLanguage();
// False when there is no machine or the registry refuses the write (a user without rights to
// HKEY_LOCAL_MACHINE).
bool StoreLanguage(TLanguage language);
// Makes the stored choice the message table's language; English when none is stored.
void ApplyStoredLanguage();

} // namespace lumexa::core
