#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Thread.h"

// The Internet Explorer protector: keeps the browser's home page, window title and system folders
// (the live items 39..46) at the copies the user saved (items 47..54) while item 38 is set, by
// writing the copies back every two seconds.
namespace lumexa::core {

inline constexpr std::uint8_t ProtectorEnabledItem = 38;
inline constexpr std::uint8_t FirstLiveItem = 39;
inline constexpr std::uint8_t FirstProtectedItem = 47;

struct TProtectedField
{
    std::string_view name; // the page's field: "Cache", ..., "Start Page", "Title", "Download"
    std::uint8_t liveItem;
    std::uint8_t protectedItem;
};
extern const std::array<TProtectedField, 8> ProtectedFields;

// The field of that name, ignoring case; nullopt for none.
std::optional<TProtectedField> ProtectedFieldNamed(std::string_view name);

// What leaving the protector page stores: the live values, item 38, and the same values as the
// protected copies. False when a value could not be stored.
bool SaveProtectorPage(bool enabled, const std::array<std::string, 8>& values);

class TIEProtector : public platform::TThread
{
public:
    // Raised on the protector's thread for every live value it put back because it differed from
    // the protected copy (the design writes all of them; the others were already right).
    std::function<void(const TProtectedField& field, const std::string& value)> OnRestored;

    // Created suspended.
    TIEProtector();
    ~TIEProtector() override;

    // One pass, as the thread makes one every two seconds: with item 38 set, every protected copy
    // that is not blank (trimmed) is written to its live item. Returns the fields that differed.
    std::vector<TProtectedField> ProtectOnce();

protected:
    void Execute() override;
};

} // namespace lumexa::core
