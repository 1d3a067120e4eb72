#pragma once

#include <cstddef>
#include <cstdint>

// The item numbers the code names, and the ranges and groups of the trace items. An item's
// number is its value name in "SOFTWARE\Orvanta\Lumexa\Settings", so none of them ever changes;
// every user takes them from here instead of writing the number.
namespace lumexa::core {

struct TItemRange
{
    std::uint8_t first;
    std::uint8_t last;

    constexpr bool Contains(int item) const { return item >= first && item <= last; }
};

// The trace items of each cleaner, in the order a run takes the cleaners.
inline constexpr TItemRange WindowsItems{92, 109};
inline constexpr TItemRange OfficeItems{110, 114};
inline constexpr TItemRange InternetExplorerItems{55, 62};
inline constexpr TItemRange AolItems{63, 66};
inline constexpr TItemRange NetscapeItems{67, 71};
inline constexpr TItemRange OperaItems{72, 75};
inline constexpr TItemRange FireFoxItems{76, 81};
inline constexpr TItemRange ChromeItems{82, 85};
inline constexpr TItemRange SafariItems{86, 89};
inline constexpr TItemRange MailItems{115, 119};
// Every browser's items together.
inline constexpr TItemRange InternetItems{55, 89};

// The groups of the statistics and the run reports.
enum TItemGroup : int
{
    GroupInternet = 0, // 55..89
    GroupWindows = 1,  // 92..114 and any other number
    GroupPlugins = 2,  // 120
    GroupEMail = 3,    // 115..119
};
inline constexpr std::size_t GroupCount = 4;

enum TItem : std::uint8_t
{
    // Program settings read by number.
    ItemLastRun = 21,
    ItemStartInTray = 25,
    ItemSplashScreen = 26,
    ItemCloseAfterErase = 28,
    ItemShowTips = 29,
    ItemDisableLogging = 30,
    ItemPasswordEnabled = 31,
    ItemPassword = 32,
    ItemHistoryFolder = 42,
    ItemReinstall = 90,

    // Internet Explorer.
    ItemIECookies = 56,
    ItemIEFavorites = 60,
    ItemIEIndexDat = 61,

    // Windows.
    ItemTempFolder = 92,
    ItemRecentDocuments = 93,
    ItemRunHistory = 94,
    ItemFindFilesHistory = 95,
    ItemFindComputerHistory = 96,
    ItemRecycleBin = 97,
    ItemLastLogon = 98,
    ItemRasAutoDial = 99,
    ItemNetworkCache = 100,
    ItemTelnetHistory = 101,
    ItemClipboard = 102,
    ItemOpenSaveHistory = 103,
    ItemScandiskFiles = 104,
    ItemApplicationLogs = 105,
    ItemRegistryBackup = 106,
    ItemRegistryFragments = 107,
    ItemRegistryStreams = 108,
    ItemPagingFile = 109,

    // The row of the selected plug-ins' objects.
    ItemPlugins = 120,
};

} // namespace lumexa::core
