#pragma once

#include <cstdint>
#include <string>

#include "platform/Result.h"

// The hider's option records and the helpers its carriers, windows and command line share.
namespace lumexa::filesecurity::hider {

// What a carrier without a limit reports as its capacity or data area ("Any size").
inline constexpr std::uint64_t kAnySize = UINT64_MAX;

struct THidingOptions
{
    bool Encrypt = false;
    bool AddPrefix = false;     // never offered to the user
    std::string Prefix = "000"; // unused
};

struct TUnHidingOptions
{
    std::string ExtractPath = "c:\\";
    bool AddContainerName = true;
};

// The cipher and hash are their positions in the catalogues; -1 (the windows' state before the
// options file is read) means none chosen, which the cipher step takes as position 0.
struct TCryptoOptions
{
    std::string Password;
    int CipherIndex = -1;
    int HashIndex = -1;
};

struct TParams
{
    THidingOptions Hiding;
    TUnHidingOptions UnHiding;
    TCryptoOptions Crypto;
};

// The options file: the executable's full path upper-cased with ".EXE" replaced by ".INI"
// ("C:\PROGRAM FILES\LUMEXA\LUMEXA.INI").
std::string HiderOptionsPath();
// The file's values over the defaults; the password is never stored.
TParams LoadHiderOptions();
// Writes the keys, "DO_ENCODING" only when `withEncrypt`.
bool SaveHiderOptions(const TParams& params, bool withEncrypt);

// "Any size" for kAnySize; below 1024 "N bytes"; then KB, MB or GB with three significant
// digits in general format ("1.5 KB", "3.66 KB", "12 MB").
std::string FormatHiderSize(std::uint64_t size);

// A name in the machine's temporary folder formed as GetTempFileName does from the prefix "arc"
// and a random number below 65536, drawn again while such a file exists. Nothing is created.
platform::Result<std::string> MakeTempName();

// Creates `path` with its missing parents; fails with "Can't create a directory" and the cause.
platform::Status EnsureFolder(const std::string& path);

// The position a crypto option names, 0 when none is chosen.
std::size_t CatalogueIndex(int index);

} // namespace lumexa::filesecurity::hider
