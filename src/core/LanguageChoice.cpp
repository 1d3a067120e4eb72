/*
 * Reads and writes the language choice through the current machine's registry, and
 * ApplyStoredLanguage passes the result to the program's message table, with English as the
 * fallback. Both registry functions check HasCurrent first, because Machine::Current is called
 * right after.
 */
#include "core/LanguageChoice.h"

#include <string>
#include <string_view>

#include "platform/Machine.h"
#include "platform/Registry.h"

namespace lumexa::core {

namespace {
constexpr std::string_view ProgramKeyPath = "SOFTWARE\\Orvanta\\Lumexa";
constexpr std::string_view LanguageValue = "Language";
} // namespace

std::optional<TLanguage> StoredLanguage()
{
    if (!platform::Machine::HasCurrent())
        return std::nullopt;
    const auto key = platform::Machine::Current().Registry().Open(platform::HKEY_LOCAL_MACHINE, ProgramKeyPath, false);
    std::string code;
    // A missing key and any read result other than Ok both count as "no choice"; LanguageFromCode
    // then also turns an unknown code into nullopt.
    if (!key || key->GetString(LanguageValue, code) != platform::RegRead::Ok)
        return std::nullopt;
    return LanguageFromCode(code);
}

bool StoreLanguage(TLanguage language)
{
    if (!platform::Machine::HasCurrent())
        return false;
    const auto key = platform::Machine::Current().Registry().Create(platform::HKEY_LOCAL_MACHINE, ProgramKeyPath);
    return key && key->SetString(LanguageValue, LanguageCode(language));
}

void ApplyStoredLanguage()
{
    TMessageTable::Instance().SetLanguage(StoredLanguage().value_or(TLanguage::English));
}

} // namespace lumexa::core
