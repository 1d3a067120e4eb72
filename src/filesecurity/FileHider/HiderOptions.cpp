/*
 * Stores the hider's options in an INI file beside the executable and gives the carriers and
 * windows a few shared helpers. The helpers format sizes with units from the message table, pick a
 * random free temporary name, create a folder, and map an unset catalogue choice to 0. Loading and
 * saving both open the file through OptionsFile, which builds the path again on each call.
 */
#include "filesecurity/FileHider/HiderOptions.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "core/MessageTable.h"
#include "filesecurity/FileLocker/LockIo.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/LastError.h"
#include "platform/Machine.h"
#include "platform/Shell.h"
#include "platform/Text.h"

namespace lumexa::filesecurity::hider {

namespace {

constexpr std::string_view kCryptoSection = "CRYPTO_OPTIONS";
constexpr std::string_view kUnhideSection = "UNHIDE_OPTIONS";

platform::IniFile OptionsFile()
{
    return platform::IniFile(platform::Machine::Current().Files(), HiderOptionsPath());
}

// Delphi's FloatToStrF(value, ffGeneral, 3, 0): fixed point while the integer part has at most
// three digits, else "1.02E3" (no sign, no leading zeros in the exponent).
std::string General3(double value)
{
    char text[32];
    // "%.3g" keeps three significant digits and switches to exponent form from 1000 on. For
    // example, 1,048,575 bytes is 1023.999 KB, which prints as "1.02e+03"; atoi then reads "+03"
    // as 3, giving "1.02E3".
    std::snprintf(text, sizeof text, "%.3g", value);
    std::string result = text;
    const std::size_t e = result.find('e');
    if (e == std::string::npos)
        return result;
    const int exponent = std::atoi(result.c_str() + e + 1);
    return result.substr(0, e) + "E" + std::to_string(exponent);
}

} // namespace

std::string HiderOptionsPath()
{
    std::string path = platform::UpperCase(platform::Machine::Current().ExecutablePath());
    // The test runs on the upper-cased path, so an extension in any case matches. A path without
    // it is returned upper-cased and otherwise unchanged.
    if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".EXE") == 0)
        path.replace(path.size() - 4, 4, ".INI");
    return path;
}

TParams LoadHiderOptions()
{
    const platform::IniFile ini = OptionsFile();
    TParams params;
    // Each default applies when the key or section is missing.
    params.Hiding.Encrypt = ini.ReadBool(kCryptoSection, "DO_ENCODING", false);
    params.Crypto.CipherIndex = static_cast<int>(ini.ReadInteger(kCryptoSection, "CIP_INDEX", 0));
    params.Crypto.HashIndex = static_cast<int>(ini.ReadInteger(kCryptoSection, "HASH_INDEX", 0));
    params.UnHiding.ExtractPath = ini.ReadString(kUnhideSection, "EXTRACT_PATH", "c:\\");
    params.UnHiding.AddContainerName = ini.ReadBool(kUnhideSection, "ADD_CONTAINER_NAME", true);
    return params;
}

bool SaveHiderOptions(const TParams& params, bool withEncrypt)
{
    platform::IniFile ini = OptionsFile();
    bool ok = true;
    // Writing `ok` after the call means every key is still written after an earlier write fails,
    // and the result is false if any failed.
    if (withEncrypt)
        ok = ini.WriteBool(kCryptoSection, "DO_ENCODING", params.Hiding.Encrypt) && ok;
    ok = ini.WriteInteger(kCryptoSection, "CIP_INDEX", params.Crypto.CipherIndex) && ok;
    ok = ini.WriteInteger(kCryptoSection, "HASH_INDEX", params.Crypto.HashIndex) && ok;
    ok = ini.WriteString(kUnhideSection, "EXTRACT_PATH", params.UnHiding.ExtractPath) && ok;
    ok = ini.WriteBool(kUnhideSection, "ADD_CONTAINER_NAME", params.UnHiding.AddContainerName) && ok;
    return ok;
}

std::string FormatHiderSize(std::uint64_t size)
{
    // Checked first, since otherwise this value would be formatted as GB.
    if (size == kAnySize)
        return core::Msg("strFH_CAPTION525");
    if (size < 1024)
        return std::to_string(size) + core::Msg("strFH_CAPTION541");
    const double value = static_cast<double>(size);
    // Exactly 1024 bytes prints "1" with the KB caption, and 1536 prints "1.5".
    if (size < 1024ull * 1024)
        return General3(value / 1024) + core::Msg("strFH_CAPTION542");
    if (size < 1024ull * 1024 * 1024)
        return General3(value / (1024.0 * 1024)) + core::Msg("strFH_CAPTION543");
    return General3(value / (1024.0 * 1024 * 1024)) + core::Msg("strFH_CAPTION544");
}

platform::Result<std::string> MakeTempName()
{
    platform::Machine& machine = platform::Machine::Current();
    const std::string folder = machine.Shell().TempPath();
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::array<std::uint8_t, 2> random{};
        if (!RandomBytes(random))
            return platform::Fail("no random bytes for a temporary name");
        // GetTempFileName takes 0 as "find a free name and create it": draw again.
        const unsigned unique = random[0] | (random[1] << 8);
        if (unique == 0)
            continue;
        // With a nonzero number this only forms the name; the existence test below decides whether
        // it is free.
        const std::optional<std::string> name = machine.Files().GetTempFileName(folder, "arc", unique);
        if (!name)
            return platform::Fail("cannot form a temporary name in " + folder + " (" +
                                  platform::SystemMessage(platform::GetLastError()) + ")");
        if (!machine.Files().FileExists(*name) && !machine.Files().DirectoryExists(*name))
            return *name;
    }
    return platform::Fail("no free temporary name in " + folder);
}

platform::Status EnsureFolder(const std::string& path)
{
    platform::FileSystem& files = platform::Machine::Current().Files();
    // An existing folder succeeds without calling ForceDirectories.
    if (files.DirectoryExists(path) || files.ForceDirectories(path))
        return {};
    return platform::Fail(core::Msg("strFH_MESSAGE506") + ": " + path + " (" +
                          platform::SystemMessage(platform::GetLastError()) + ")");
}

std::size_t CatalogueIndex(int index)
{
    // Any negative value, not only -1, maps to position 0.
    return index < 0 ? 0 : static_cast<std::size_t>(index);
}

} // namespace lumexa::filesecurity::hider
