// libFuzzer target for the PE version reader behind GetFileVersionInfo: any bytes, read as a
// whole file or as a bare VS_VERSIONINFO block, are either refused or give texts that are valid
// UTF-8; nothing is read outside the input (AddressSanitizer watches the copies).
#include <cstdint>
#include <span>
#include <string_view>

#include "DiskToolsFuzz.h"
#include "core/FileVersion.h"
#include "platform/VersionResource.h"

namespace {

bool ValidUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2)
                return false;
        i += length;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const lumexa::core::TFileVersion version = lumexa::core::FileVersionOfImage(input);
    for (const std::string* text : {&version.CompanyName, &version.FileDescription, &version.FileVersion})
        if (!ValidUtf8(*text))
            lumexa::fuzz::Crash("version_info_fuzz", "a text that is not UTF-8", input, *text);
    const auto resource = lumexa::platform::ParseVersionBlock(std::span(data, size));
    if (resource) {
        for (const auto& table : resource->tables)
            for (const auto& [name, value] : table.strings)
                if (!ValidUtf8(name) || !ValidUtf8(value))
                    lumexa::fuzz::Crash("version_info_fuzz", "a string that is not UTF-8", input, value);
    } else if (resource.ErrorMessage().empty()) {
        lumexa::fuzz::Crash("version_info_fuzz", "a refusal without a reason", input);
    }
    return 0;
}
