/*
 * Keeps the program's settings in the registry item by item and manages the programs Windows
 * starts from the run keys. Each item number maps to a root, a key path and a value name. Items
 * 39..46 are live Internet Explorer and shell values under HKEY_CURRENT_USER, and every other item
 * is a value named by its number under the settings key in HKEY_LOCAL_MACHINE. Reads go through
 * ReadItem, which gives the caller's fallback when the key or value is missing or anything throws;
 * writes go through WriteItem; failures are logged once per item and kind. Disabling a start-up
 * program moves its run value into a DWSUPD record and enabling moves it back; each move reads
 * back what it wrote and puts the previous state back when a later step fails.
 */
#include "core/SettingsManager.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "core/Helpers.h"
#include "core/Items.h"
#include "core/MessageTable.h"
#include "platform/LastError.h"
#include "platform/Machine.h"
#include "platform/Registry.h"
#include "platform/Text.h"

namespace lumexa::core {

namespace {

using platform::HKEY;
using platform::HKEY_CURRENT_USER;
using platform::HKEY_LOCAL_MACHINE;
using platform::Registry;
using platform::RegKey;
using platform::RegRead;
using platform::RegType;

// Every item that is not a live value is stored here as a value named by its decimal number, so
// item 34 (the erase method) is the value "34".
constexpr std::string_view SettingsKeyPath = "SOFTWARE\\Orvanta\\Lumexa\\Settings";
// Holds one subkey per disabled start-up program, named after its run value, with the values
// RootKey, KeyPath and CommandLine that say where the program came from and what it ran.
constexpr std::string_view DisabledKeyPath = "SOFTWARE\\Orvanta\\Lumexa\\Settings\\DWSUPD";

// The catalogue: every item's type and name, in item order.
constexpr std::array<TItemInfo, 128> MakeCatalogue()
{
    using enum TItemType;
    // Value-initialised, so the indices left unassigned below (6, 17..20 and 91) keep the default
    // TItemInfo, the same as UnusedItem.
    std::array<TItemInfo, 128> c{};
    c[0] = {Boolean, "Enable schedule"};
    c[1] = {Integer, "Schedule kind (0 Once, 1 Hourly, 2 Daily, 3 Weekly)"};
    c[2] = {Date, "Schedule once: start date"};
    c[3] = {Time, "Schedule once: start time"};
    c[4] = {Integer, "Schedule hourly: interval (0..22 for 1..23 hours)"};
    c[5] = {Integer, "Schedule daily: every N days"};
    c[7] = {Time, "Schedule daily: start time"};
    c[8] = {Integer, "Schedule weekly: every N weeks"};
    c[9] = {Time, "Schedule weekly: start time"};
    c[10] = {Boolean, "Schedule weekly: Mon."};
    c[11] = {Boolean, "Schedule weekly: Tue."};
    c[12] = {Boolean, "Schedule weekly: Wed."};
    c[13] = {Boolean, "Schedule weekly: Thu."};
    c[14] = {Boolean, "Schedule weekly: Fri."};
    c[15] = {Boolean, "Schedule weekly: Sat."};
    c[16] = {Boolean, "Schedule weekly: Sun."};
    // Items 21 and 22 are both stored in the 8-byte date format that GetDateTime reads, since
    // WriteTime is only WriteDate.
    c[21] = {Date, "Date and time of the last finished cleaning run"};
    c[22] = {Time, "Time of the last cleaning run (read with item 21)"};
    c[23] = {Boolean, "On Windows Startup"};
    c[24] = {Boolean, "On Windows Shutdown"};
    c[25] = {Boolean, "Start Lumexa in system tray"};
    c[26] = {Boolean, "Show splash screen on startup"};
    c[27] = {Boolean, "Show erase summary after erasing"};
    c[28] = {Boolean, "Close Lumexa after erasing"};
    c[29] = {Boolean, "Show Tips of The Day on program startup"};
    c[30] = {Boolean, "Disable Lumexa logging option"};
    c[31] = {Boolean, "Enable settings password"};
    c[32] = {Text, "Settings password"};
    c[33] = {Boolean, "Enable secure erasing"};
    c[34] = {Integer, "Erase method (0..5)"};
    c[35] = {Integer, "Custom overwrite pattern (0 random, 1 zero bytes, 2 one bytes)"};
    c[36] = {Boolean, "Scramble file/ folder name"};
    c[37] = {Integer, "Number of times to overwrite file"};
    c[38] = {Boolean, "Enable Internet Explorer Protector"};
    c[39] = {Text, "Temporary Internet Files folder (live value)"};
    c[40] = {Text, "Cookies folder (live value)"};
    c[41] = {Text, "Favorites folder (live value)"};
    c[42] = {Text, "History folder (live value)"};
    c[43] = {Text, "Internet Explorer save directory (live value)"};
    c[44] = {Text, "Internet Explorer start page (live value)"};
    c[45] = {Text, "Internet Explorer window title (live value)"};
    c[46] = {Text, "Internet Explorer download directory (live value)"};
    c[47] = {Text, "Protected copy of the Temporary Internet Files folder"};
    c[48] = {Text, "Protected copy of the Cookies folder"};
    c[49] = {Text, "Protected copy of the Favorites folder"};
    c[50] = {Text, "Protected copy of the History folder"};
    c[51] = {Text, "Protected copy of the save directory"};
    c[52] = {Text, "Protected copy of the start page"};
    c[53] = {Text, "Protected copy of the window title"};
    c[54] = {Text, "Protected copy of the download directory"};
    c[55] = {Boolean, "IE Location Bar History"};
    c[56] = {Boolean, "IE Cookies"};
    c[57] = {Boolean, "IE Cache (Temporary Internet Files)"};
    c[58] = {Boolean, "IE Browser History"};
    c[59] = {Boolean, "IE Autocomplete Forms"};
    c[60] = {Boolean, "IE Personal Favorites"};
    c[61] = {Boolean, "IE Index.dat Files"};
    c[62] = {Boolean, "IE Download Program Files"};
    c[63] = {Boolean, "AOL Location Bar History"};
    c[64] = {Boolean, "AOL Cookies"};
    c[65] = {Boolean, "AOL Cache (Temporary Internet Files)"};
    c[66] = {Boolean, "AOL Autocomplete Forms"};
    c[67] = {Boolean, "Netscape Location Bar History"};
    c[68] = {Boolean, "Netscape Cookies"};
    c[69] = {Boolean, "Netscape Cache (Temporary Internet Files)"};
    c[70] = {Boolean, "Netscape Autocomplete Forms"};
    c[71] = {Boolean, "Netscape History (Visited Sites)"};
    c[72] = {Boolean, "Opera Location Bar History"};
    c[73] = {Boolean, "Opera Cookies"};
    c[74] = {Boolean, "Opera Cache (Temporary Internet Files)"};
    c[75] = {Boolean, "Opera Autocomplete Forms"};
    c[76] = {Boolean, "FireFox Location Bar History"};
    c[77] = {Boolean, "FireFox Cookies"};
    c[78] = {Boolean, "FireFox Cache (Temporary Internet Files)"};
    c[79] = {Boolean, "FireFox Autocomplete Forms"};
    c[80] = {Boolean, "FireFox History (Visited Sites)"};
    c[81] = {Boolean, "FireFox Downloads History"};
    c[82] = {Boolean, "Chrome History"};
    c[83] = {Boolean, "Chrome Cookies"};
    c[84] = {Boolean, "Chrome Cache (Temporary Internet Files)"};
    c[85] = {Boolean, "Chrome Download History"};
    c[86] = {Boolean, "Safari History"};
    c[87] = {Boolean, "Safari Cookies"};
    c[88] = {Boolean, "Safari Cache (Temporary Internet Files)"};
    c[89] = {Boolean, "Safari Autocomplete Forms"};
    c[90] = {Date, "Date and time of the last start with \"reinstall\""};
    c[92] = {Boolean, "Temp Folder"};
    c[93] = {Boolean, "Recent Documents History"};
    c[94] = {Boolean, "Run History"};
    c[95] = {Boolean, "Find/ Search Files - Folders History"};
    c[96] = {Boolean, "Find/ Search Computer History"};
    c[97] = {Boolean, "Recycle Bin"};
    c[98] = {Boolean, "Last Logon History"};
    c[99] = {Boolean, "RAS Auto Dial History"};
    c[100] = {Boolean, "Network Cache"};
    c[101] = {Boolean, "Telnet History"};
    c[102] = {Boolean, "Clipboard"};
    c[103] = {Boolean, "Open/ Save History"};
    c[104] = {Boolean, "Scandisk (*.chk) files"};
    c[105] = {Boolean, "Application Logs"};
    c[106] = {Boolean, "Registry Backup"};
    c[107] = {Boolean, "Registry Fragmented Files"};
    c[108] = {Boolean, "Registry Streams"};
    c[109] = {Boolean, "Paging (SWAP) File"};
    c[110] = {Boolean, "Mirosoft Access"}; // sic: the name the program has always shown
    c[111] = {Boolean, "Microsoft Excel"};
    c[112] = {Boolean, "Microsoft PowerPoint"};
    c[113] = {Boolean, "Microsoft Word"};
    c[114] = {Boolean, "Microsoft FrontPage"};
    c[115] = {Boolean, "Outlook Express"};
    c[116] = {Boolean, "Outlook"};
    c[117] = {Boolean, "Eudora"};
    c[118] = {Boolean, "ThunderBird"};
    c[119] = {Boolean, "Windows Mail"};
    // Not a setting: it groups what plug-in definitions erase, and GetItemGroup gives it its own
    // group.
    c[120] = {PseudoItem, "Plug-ins (objects erased by plug-in definitions)"};
    c[121] = {Boolean, "Internet Explorer: Erase Tracks on Closing"};
    c[122] = {Boolean, "AOL: Erase Tracks on Closing"};
    c[123] = {Boolean, "Netscape: Erase Tracks on Closing"};
    c[124] = {Boolean, "Opera: Erase Tracks on Closing"};
    c[125] = {Boolean, "FireFox: Erase Tracks on Closing"};
    c[126] = {Boolean, "Chrome: Erase Tracks on Closing"};
    c[127] = {Boolean, "Safari: Erase Tracks on Closing"};
    return c;
}

// Built at compile time; ItemInfo indexes it only after checking the bound.
constexpr std::array<TItemInfo, 128> Catalogue = MakeCatalogue();
// A static default that ItemInfo can return by reference for out-of-range items.
constexpr TItemInfo UnusedItem{};

// Items 39..46 are the browser's and the shell's live values, so that reading or writing
// them reads or changes Internet Explorer itself.
struct TLiveValue
{
    // The key under HKEY_CURRENT_USER that holds the live value.
    std::string_view keyPath;
    std::string_view valueName;
};

// LiveValues is indexed from this item, so its eight entries stand for items 39..46 in order.
constexpr std::uint8_t FirstLiveItem = 39;
constexpr std::string_view ShellFoldersPath = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr std::string_view IeMainPath = "Software\\Microsoft\\Internet Explorer\\Main";
constexpr std::array<TLiveValue, 8> LiveValues{{
    {ShellFoldersPath, "Cache"},
    {ShellFoldersPath, "Cookies"},
    {ShellFoldersPath, "Favorites"},
    {ShellFoldersPath, "History"},
    {IeMainPath, "Save Directory"},
    {IeMainPath, "Start Page"},
    {IeMainPath, "Window Title"},
    {"Software\\Microsoft\\Internet Explorer", "Download Directory"},
}};

// Maps an item to its live value, or nullptr outside 39..46; item 44, for example, gives index 5,
// the "Start Page" value under the Internet Explorer Main key.
const TLiveValue* LiveValueOf(std::uint8_t item)
{
    // Item 47 is the first item past the range: 39 + 8 entries.
    if (item < FirstLiveItem || item >= FirstLiveItem + LiveValues.size())
        return nullptr;
    return &LiveValues[item - FirstLiveItem];
}

// One run key that ReadStartupPrograms enumerates: a root together with its path.
struct TRunKey
{
    HKEY root;
    std::string_view path;
};

// The run keys in the order the start-up manager lists them.
constexpr std::array<TRunKey, 6> RunKeys{{
    {HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Run"},
    {HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce"},
    {HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Run"},
    {HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce"},
    {HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\RunServices"},
    {HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\RunServicesOnce"},
}};

// Every settings and start-up operation goes through the registry of the current machine object.
Registry& CurrentRegistry()
{
    return platform::Machine::Current().Registry();
}

// What the exception being handled says, for the log.
std::string CurrentExceptionText() noexcept
{
    // Rethrows the exception currently being handled so that it can be inspected; it must only be
    // called from inside a catch block, since a bare throw with none active calls std::terminate.
    try {
        throw;
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "an unknown error";
    }
}

// Called from a catch block: logs "Could not <kind> <what>: <cause>". The settings are read and
// written on every pass of the protectors' timers, so each failure is logged once per source and
// kind, not once per pass.
void LogFailureOnce(std::string_view source, std::string_view kind, std::string_view what) noexcept
{
    // The string building can throw std::bad_alloc, and the function is noexcept, so such a
    // failure is swallowed and nothing is logged.
    try {
        LogErrorOnce(
            source, kind, "Could not " + std::string(kind) + " " + std::string(what) + ": " + CurrentExceptionText());
    } catch (...) {
    }
}

void LogSettingsFailure(std::uint8_t item, std::string_view kind) noexcept
{
    try {
        // The source, such as "setting 34", is what LogErrorOnce keys on, so each item logs at
        // most one read failure and one write failure.
        const std::string source = "setting " + std::to_string(item);
        LogFailureOnce(source, kind, source + " (\"" + TSettingsManager::GetItemValueName(item) + "\")");
    } catch (...) {
    }
}

// Opens the item's key read-only and hands it to `read`; `fallback` when anything fails.
template <typename T, typename Read> T ReadItem(std::uint8_t item, T fallback, Read read) noexcept
{
    // A missing key or a read that gives nullopt returns the fallback silently; only an exception
    // is logged.
    try {
        const auto key =
            CurrentRegistry().Open(TSettingsManager::GetItemRootKey(item), TSettingsManager::GetItemKeyPath(item));
        if (!key)
            return fallback;
        // The value name is taken from the item (its number, or the live value's name), so the
        // reader needs nothing beyond the key and that name.
        return read(*key, TSettingsManager::GetItemValueName(item)).value_or(fallback);
    } catch (...) {
        LogSettingsFailure(item, "read");
        return fallback;
    }
}

// Create opens the key or makes it, so the first write of an item also creates the settings key.
template <typename Write> bool WriteItem(std::uint8_t item, Write write) noexcept
{
    try {
        const auto key =
            CurrentRegistry().Create(TSettingsManager::GetItemRootKey(item), TSettingsManager::GetItemKeyPath(item));
        // False when the key cannot be made or the write lambda reports failure; nothing is logged
        // in either case.
        return key && write(*key, TSettingsManager::GetItemValueName(item));
    } catch (...) {
        LogSettingsFailure(item, "write");
        return false;
    }
}

// Any result other than RegRead::Ok, a missing value among them, becomes nullopt so that the
// caller's fallback applies.
std::optional<std::uint32_t> GetDword(const RegKey& key, const std::string& name)
{
    std::uint32_t value = 0;
    if (key.GetDword(name, value) != RegRead::Ok)
        return std::nullopt;
    return value;
}

std::optional<std::string> GetString(const RegKey& key, const std::string& name)
{
    std::string value;
    if (key.GetString(name, value) != RegRead::Ok)
        return std::nullopt;
    return value;
}

// Dates are Delphi TDateTime values stored as the 8 bytes of an IEEE 754 double, least
// significant byte first, whatever the host's byte order.
std::optional<platform::TDateTime> GetDateTime(const RegKey& key, const std::string& name)
{
    std::vector<std::uint8_t> data;
    // Only exactly 8 bytes are accepted; a shorter or longer binary value counts as absent.
    if (key.GetBinary(name, data) != RegRead::Ok || data.size() != 8)
        return std::nullopt;
    std::uint64_t bits = 0;
    // Assembles the bytes least significant first: bytes 00 00 00 00 00 00 F0 3F give
    // 0x3FF0000000000000, the double 1.0.
    for (std::size_t i = 0; i < 8; ++i)
        bits |= static_cast<std::uint64_t>(data[i]) << (8 * i);
    const auto value = std::bit_cast<double>(bits);
    // NaN and infinities are refused, so a corrupt value falls back to the default and not to an
    // unusable date.
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

bool SetDateTime(RegKey& key, const std::string& name, platform::TDateTime value)
{
    // The exact inverse of GetDateTime: the double's bits are written out least significant byte
    // first, whatever the host's byte order.
    const auto bits = std::bit_cast<std::uint64_t>(value);
    std::array<std::uint8_t, 8> data{};
    for (std::size_t i = 0; i < 8; ++i)
        data[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    return key.SetBinary(name, data);
}

// ---- start-up programs

TStartUpResult Failure(std::string message)
{
    return {false, std::move(message)};
}

// Removes every leading backslash, so "\\Software\\X" and "Software\\X" name the same place in
// SamePlace and PlaceName.
std::string_view WithoutLeadingSlash(std::string_view path)
{
    while (path.starts_with('\\'))
        path.remove_prefix(1);
    return path;
}

// "HKEY_LOCAL_MACHINE\Software\...\Run", the place a message names.
std::string PlaceName(HKEY root, std::string_view keyPath)
{
    std::string rootName = Registry::RootName(root);
    // A root with no known name is shown as "0x" followed by eight hex digits, so the message
    // still names a place.
    if (rootName.empty()) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08X", root);
        rootName = hex;
    }
    return rootName + "\\" + std::string(WithoutLeadingSlash(keyPath));
}

std::string LastErrorText()
{
    return platform::SystemMessage(platform::GetLastError());
}

// Roots must be equal; paths compare without case and without leading backslashes.
bool SamePlace(HKEY rootA, std::string_view pathA, HKEY rootB, std::string_view pathB)
{
    return rootA == rootB && platform::EqualsNoCase(WithoutLeadingSlash(pathA), WithoutLeadingSlash(pathB));
}

// A DWSUPD subkey is named after the program; a name with "\" would address a nested key
// and an empty one the DWSUPD key itself.
bool IsValidDisabledName(std::string_view name)
{
    // Both cases would make DisabledKeyOf address a key other than the program's own record.
    return !name.empty() && name.find('\\') == std::string_view::npos;
}

std::string DisabledKeyOf(std::string_view name)
{
    return std::string(DisabledKeyPath) + "\\" + std::string(name);
}

// The text a start-up value shows as its command line. Windows starts REG_SZ and REG_EXPAND_SZ
// values; other types are shown as what they hold, so the entry is not listed blank.
std::string CommandText(const platform::RegValue& value)
{
    // Reads bytes from `from` up to the first NUL or the end and sets `next` just past that NUL;
    // for data "a\0b\0\0", text(0) gives "a" with next 2.
    const auto text = [&](std::size_t from, std::size_t& next) {
        std::size_t end = from;
        while (end < value.data.size() && value.data[end] != 0)
            ++end;
        next = end + 1;
        return std::string(value.data.begin() + static_cast<std::ptrdiff_t>(from),
                           value.data.begin() + static_cast<std::ptrdiff_t>(end));
    };
    std::size_t next = 0;
    switch (value.type) {
    case RegType::Sz:
    case RegType::ExpandSz:
        return text(0, next);
    case RegType::MultiSz: {
        std::string joined;
        // Joins the strings with single spaces and stops at an empty string (the closing double
        // NUL) or the end: "a\0b\0\0" becomes "a b".
        for (std::size_t at = 0; at < value.data.size() && value.data[at] != 0; at = next)
            joined += (joined.empty() ? "" : " ") + text(at, next);
        return joined;
    }
    case RegType::Dword:
    case RegType::Qword:
        // A 4- or 8-byte number is read least significant byte first and shown in decimal; any
        // other size falls through to the hex form.
        if (value.data.size() == 4 || value.data.size() == 8) {
            std::uint64_t number = 0;
            for (std::size_t i = 0; i < value.data.size(); ++i)
                number |= static_cast<std::uint64_t>(value.data[i]) << (8 * i);
            return std::to_string(number);
        }
        [[fallthrough]];
    default: {
        // Bytes 01 and AB give "hex:01,ab"; an empty value gives plain "hex:".
        std::string hex;
        char byte[4];
        for (const std::uint8_t b : value.data) {
            std::snprintf(byte, sizeof byte, hex.empty() ? "%02x" : ",%02x", b);
            hex += byte;
        }
        return "hex:" + hex;
    }
    }
}

// What a DWSUPD subkey holds; root stays 0 and keyPath empty when those values are missing.
struct TDisabledRecord
{
    HKEY root = 0;
    std::string keyPath;
    std::string commandLine;
    // A run value that was not plain text (REG_EXPAND_SZ, REG_BINARY...), kept with its type
    // and bytes so that enabling puts it back as it was; `commandLine` is then its display text.
    std::optional<platform::RegValue> rawCommand;
};

// The DWSUPD record of `name`; nullopt when there is none. A subkey that exists but cannot
// be read counts as a record of an unknown place, so that nothing overwrites it.
std::optional<TDisabledRecord> ReadDisabledRecord(Registry& registry, std::string_view name)
{
    const std::string path = DisabledKeyOf(name);
    const auto key = registry.Open(HKEY_LOCAL_MACHINE, path);
    // A subkey that exists but cannot be opened yields an empty record (root 0, empty path), which
    // does not match a program from the run keys, so Disable refuses to overwrite it.
    if (!key) {
        if (registry.KeyExists(HKEY_LOCAL_MACHINE, path))
            return TDisabledRecord{};
        return std::nullopt;
    }
    TDisabledRecord record;
    record.root = GetDword(*key, "RootKey").value_or(0);
    record.keyPath = GetString(*key, "KeyPath").value_or("");
    if (std::optional<platform::RegValue> command = key->QueryValue("CommandLine")) {
        record.commandLine = CommandText(*command);
        // Only REG_SZ is rebuilt from commandLine; every other type is kept raw so that enabling
        // restores it byte for byte.
        if (command->type != RegType::Sz)
            record.rawCommand = std::move(command);
    }
    return record;
}

bool WriteDisabledRecord(Registry& registry, std::string_view name, const TDisabledRecord& record)
{
    const auto key = registry.Create(HKEY_LOCAL_MACHINE, DisabledKeyOf(name));
    // The writes stop at the first that fails, which can leave a partial record; every caller then
    // restores or deletes the record.
    return key && key->SetDword("RootKey", record.root) && key->SetString("KeyPath", record.keyPath) &&
           (record.rawCommand ? key->SetValue("CommandLine", record.rawCommand->type, record.rawCommand->data)
                              : key->SetString("CommandLine", record.commandLine));
}

// A record belongs to the program only when it points at the same root and run key path, compared
// as in SamePlace.
bool IsOwnRecord(const std::optional<TDisabledRecord>& record, const TStartUpProgram& program)
{
    return record && SamePlace(record->root, record->keyPath, program.RootKey, program.KeyPath);
}

// Puts a run-key value back as it was before a failed move: `previous` when it existed,
// else no value at all.
void RestoreRunValue(Registry& registry,
                     const TStartUpProgram& program,
                     const std::optional<platform::RegValue>& previous)
{
    // Best-effort rollback: an unopenable key or a failed write is ignored, because the caller is
    // already reporting a failure.
    const auto key = registry.Open(program.RootKey, program.KeyPath, true);
    if (!key)
        return;
    // The previous value goes back under its own name, type and bytes.
    if (previous)
        (void)key->SetValue(previous->name, previous->type, previous->data);
    else
        (void)key->DeleteValue(program.Name);
}

// With no earlier record, the rollback removes the record subkey altogether.
void RestoreDisabledRecord(Registry& registry, std::string_view name, const std::optional<TDisabledRecord>& previous)
{
    if (previous)
        (void)WriteDisabledRecord(registry, name, *previous);
    else
        (void)registry.DeleteKey(HKEY_LOCAL_MACHINE, DisabledKeyOf(name));
}

// Writes the run value, reads it back to check it, then removes the DWSUPD record; each step that
// fails undoes the earlier ones, so the program is not left both active and disabled.
TStartUpResult Enable(Registry& registry, const TStartUpProgram& program)
{
    const std::string place = PlaceName(program.RootKey, program.KeyPath);
    // The run value as it stood before the write, so a failed check or a failed record delete can
    // put it back.
    std::optional<platform::RegValue> previous;
    if (const auto runKey = registry.Open(program.RootKey, program.KeyPath))
        previous = runKey->QueryValue(program.Name);

    // A value Lumexa kept with its own type goes back with that type and its bytes.
    const std::optional<TDisabledRecord> record =
        IsValidDisabledName(program.Name) ? ReadDisabledRecord(registry, program.Name) : std::nullopt;
    // Raw bytes are used only when the record is this program's own; a record pointing at another
    // run key is ignored and the listed command line is written as text.
    const std::optional<platform::RegValue> raw =
        IsOwnRecord(record, program) && record->rawCommand ? record->rawCommand : std::nullopt;
    const auto runKey = registry.Create(program.RootKey, program.KeyPath);
    const bool written = runKey && (raw ? runKey->SetValue(program.Name, raw->type, raw->data)
                                        : runKey->SetString(program.Name, program.CommandLine));
    if (!written)
        return Failure(Msg("strLX_MESSAGE900", {program.Name, place, LastErrorText()}));
    // The read-back compares type and bytes for a raw value and the text for a plain one; a
    // mismatch undoes the write.
    const std::optional<platform::RegValue> stored = runKey->QueryValue(program.Name);
    const bool same = raw ? stored && stored->type == raw->type && stored->data == raw->data
                          : GetString(*runKey, program.Name) == program.CommandLine;
    if (!same) {
        RestoreRunValue(registry, program, previous);
        return Failure(Msg("strLX_MESSAGE904", {program.Name, place}));
    }

    // A record belonging to another place, or none at all, is left alone and the enable counts as
    // done.
    if (!IsOwnRecord(record, program))
        return {};
    if (!registry.DeleteKey(HKEY_LOCAL_MACHINE, DisabledKeyOf(program.Name))) {
        // The cause is captured before RestoreRunValue, whose registry calls could change the last
        // error.
        const std::string cause = LastErrorText();
        RestoreRunValue(registry, program, previous);
        return Failure(
            Msg("strLX_MESSAGE903", {program.Name, PlaceName(HKEY_LOCAL_MACHINE, DisabledKeyOf(program.Name)), cause}));
    }
    return {};
}

// Writes the DWSUPD record, reads it back, and only then deletes the run value, so the command is
// held in at least one place at every step.
TStartUpResult Disable(Registry& registry, const TStartUpProgram& program)
{
    if (!IsValidDisabledName(program.Name))
        return Failure(Msg("strLX_MESSAGE901", {program.Name}));
    const std::optional<TDisabledRecord> previous = ReadDisabledRecord(registry, program.Name);
    // A record already standing for another run key under this name would be overwritten, so the
    // disable is refused with a message naming that place.
    if (previous && !IsOwnRecord(previous, program))
        return Failure(Msg("strLX_MESSAGE902", {program.Name, PlaceName(previous->root, previous->keyPath)}));

    const std::string place = PlaceName(HKEY_LOCAL_MACHINE, DisabledKeyOf(program.Name));
    // Starts as a plain-text record of the listed command line; a non-REG_SZ run value replaces it
    // below.
    TDisabledRecord record{program.RootKey, program.KeyPath, program.CommandLine, std::nullopt};
    // Only plain text is rewritten from the listed command line; any other value moves as it is.
    if (const auto runKey = registry.Open(program.RootKey, program.KeyPath))
        if (std::optional<platform::RegValue> value = runKey->QueryValue(program.Name);
            value && value->type != RegType::Sz) {
            record.commandLine = CommandText(*value);
            // Gives the kept value the name the record uses, so that it compares equal to the
            // rawCommand read back from the record.
            value->name = "CommandLine"; // as the record holds it
            record.rawCommand = std::move(value);
        }
    if (!WriteDisabledRecord(registry, program.Name, record)) {
        const std::string cause = LastErrorText();
        RestoreDisabledRecord(registry, program.Name, previous);
        return Failure(Msg("strLX_MESSAGE900", {program.Name, place, cause}));
    }
    // Every field is compared with what was meant to be written; any difference restores the
    // previous record.
    const std::optional<TDisabledRecord> stored = ReadDisabledRecord(registry, program.Name);
    if (!stored || stored->root != record.root || stored->keyPath != record.keyPath ||
        stored->commandLine != record.commandLine || stored->rawCommand != record.rawCommand) {
        RestoreDisabledRecord(registry, program.Name, previous);
        return Failure(Msg("strLX_MESSAGE904", {program.Name, place}));
    }

    // A run value that is already gone leaves just the record, which still counts as disabled.
    const auto runKey = registry.Open(program.RootKey, program.KeyPath);
    if (!runKey || !runKey->HasValue(program.Name))
        return {};
    // When the run value cannot be deleted, the record is put back as it was so that the program
    // is not listed twice.
    if (!registry.DeleteValue(program.RootKey, program.KeyPath, program.Name)) {
        const std::string cause = LastErrorText();
        RestoreDisabledRecord(registry, program.Name, previous);
        return Failure(Msg("strLX_MESSAGE903", {program.Name, PlaceName(program.RootKey, program.KeyPath), cause}));
    }
    return {};
}

// Removes the run value when present, then the DWSUPD record only when it belongs to this
// program's place; a record of another place with the same name survives.
TStartUpResult Delete(Registry& registry, const TStartUpProgram& program)
{
    const auto runKey = registry.Open(program.RootKey, program.KeyPath);
    if (runKey && runKey->HasValue(program.Name) &&
        !registry.DeleteValue(program.RootKey, program.KeyPath, program.Name))
        return Failure(
            Msg("strLX_MESSAGE903", {program.Name, PlaceName(program.RootKey, program.KeyPath), LastErrorText()}));

    // An invalid name cannot own a record subkey, so there is nothing more to delete.
    if (!IsValidDisabledName(program.Name) || !IsOwnRecord(ReadDisabledRecord(registry, program.Name), program))
        return {};
    if (!registry.DeleteKey(HKEY_LOCAL_MACHINE, DisabledKeyOf(program.Name)))
        return Failure(
            Msg("strLX_MESSAGE903",
                {program.Name, PlaceName(HKEY_LOCAL_MACHINE, DisabledKeyOf(program.Name)), LastErrorText()}));
    return {};
}

// Runs a start-up change so that nothing escapes to the caller.
template <typename Change> TStartUpResult Guarded(const TStartUpProgram& program, Change change) noexcept
{
    // Any exception from the change becomes a failed result, with a message when one can be built.
    try {
        return change(CurrentRegistry(), program);
    } catch (const std::exception& error) {
        try {
            return Failure(
                Msg("strLX_MESSAGE900", {program.Name, PlaceName(program.RootKey, program.KeyPath), error.what()}));
        } catch (...) {
        }
    } catch (...) {
    }
    // Reached when building the message threw too, or the exception was not a std::exception:
    // failure with an empty message.
    return {false, {}};
}

} // namespace

// Items past the catalogue give UnusedItem, never an out-of-range index.
const TItemInfo& ItemInfo(std::uint8_t item)
{
    return item < Catalogue.size() ? Catalogue[item] : UnusedItem;
}

// True only for items in one of the four trace groups; settings such as schedule items are not
// trace items.
bool IsTraceItem(std::uint8_t item)
{
    return InternetItems.Contains(item) || WindowsItems.Contains(item) || OfficeItems.Contains(item) ||
           MailItems.Contains(item);
}

// Any nonzero DWORD reads as true; a missing value or a failure reads as false.
bool TSettingsManager::ReadBool(std::uint8_t item)
{
    return ReadItem(item, false, [](const RegKey& key, const std::string& name) -> std::optional<bool> {
        if (const auto value = GetDword(key, name))
            return *value != 0;
        return std::nullopt;
    });
}

// The DWORD is converted to int modulo 2^32, so 0xFFFFFFFF reads back as -1, matching
// WriteInteger.
int TSettingsManager::ReadInteger(std::uint8_t item, int defaultValue)
{
    return ReadItem(item, defaultValue, [](const RegKey& key, const std::string& name) -> std::optional<int> {
        if (const auto value = GetDword(key, name))
            return static_cast<int>(*value);
        return std::nullopt;
    });
}

// A missing value reads as an empty string.
std::string TSettingsManager::ReadString(std::uint8_t item)
{
    return ReadItem(item, std::string(), GetString);
}

platform::TDateTime TSettingsManager::ReadDate(std::uint8_t item, platform::TDateTime defaultValue)
{
    return ReadItem(item, defaultValue, GetDateTime);
}

// Missing or unreadable times read as 0.0.
platform::TDateTime TSettingsManager::ReadTime(std::uint8_t item)
{
    return ReadItem(item, 0.0, GetDateTime);
}

bool TSettingsManager::WriteBool(std::uint8_t item, bool value)
{
    // Booleans are stored as DWORD 1 or 0.
    return WriteItem(item, [value](RegKey& key, const std::string& name) { return key.SetDword(name, value ? 1 : 0); });
}

bool TSettingsManager::WriteInteger(std::uint8_t item, int value)
{
    return WriteItem(item, [value](RegKey& key, const std::string& name) {
        // Negative numbers are stored as their two's-complement bits: -1 becomes 0xFFFFFFFF.
        return key.SetDword(name, static_cast<std::uint32_t>(value));
    });
}

bool TSettingsManager::WriteString(std::uint8_t item, std::string_view value)
{
    return WriteItem(item, [value](RegKey& key, const std::string& name) { return key.SetString(name, value); });
}

bool TSettingsManager::WriteDate(std::uint8_t item, platform::TDateTime value)
{
    return WriteItem(item, [value](RegKey& key, const std::string& name) { return SetDateTime(key, name, value); });
}

// Times share the 8-byte date format; only the part of the value the caller uses differs.
bool TSettingsManager::WriteTime(std::uint8_t item, platform::TDateTime value)
{
    return WriteDate(item, value);
}

// Live items belong to the current user; every other item lives in the machine-wide settings key.
platform::HKEY TSettingsManager::GetItemRootKey(std::uint8_t item)
{
    return LiveValueOf(item) != nullptr ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

std::string TSettingsManager::GetItemKeyPath(std::uint8_t item)
{
    const TLiveValue* live = LiveValueOf(item);
    return std::string(live != nullptr ? live->keyPath : SettingsKeyPath);
}

std::string TSettingsManager::GetItemValueName(std::uint8_t item)
{
    const TLiveValue* live = LiveValueOf(item);
    return live != nullptr ? std::string(live->valueName) : std::to_string(item);
}

// Non-trace items give an empty name even when the catalogue has one; item 0, "Enable schedule",
// gives "".
std::string TSettingsManager::GetItemName(std::uint8_t item)
{
    return IsTraceItem(item) ? std::string(ItemInfo(item).name) : std::string();
}

// Tested in this order; everything that is not Internet, plug-in or mail, Office items included,
// falls into the Windows group.
int TSettingsManager::GetItemGroup(std::uint8_t item)
{
    if (InternetItems.Contains(item))
        return GroupInternet;
    if (item == ItemPlugins)
        return GroupPlugins;
    if (MailItems.Contains(item))
        return GroupEMail;
    return GroupWindows;
}

// Appends to `list` without clearing it; a run key that cannot be opened is skipped.
void TSettingsManager::ReadStartupPrograms(TStartUpProgramArr& list)
{
    try {
        Registry& registry = CurrentRegistry();
        for (const TRunKey& runKey : RunKeys) {
            const auto key = registry.Open(runKey.root, runKey.path);
            if (!key)
                continue;
            std::vector<std::string> names = key->ValueNames();
            // Case-insensitive and stable, so names differing only in case keep their registry
            // order.
            std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
                return platform::CompareNoCase(a, b) < 0;
            });
            for (std::string& name : names) {
                TStartUpProgram program;
                program.RootKey = runKey.root;
                program.RootName = GetRootKeyName(runKey.root);
                program.KeyPath = std::string(runKey.path);
                const std::optional<platform::RegValue> value = key->QueryValue(name);
                // A value that vanished between listing and querying shows an empty command line.
                program.CommandLine = value ? CommandText(*value) : std::string();
                program.Name = std::move(name);
                program.State = std::string(StartUpStateActive);
                list.push_back(std::move(program));
            }
        }
    } catch (...) {
        LogFailureOnce("start-up list", "read", "the start-up programs");
    }
}

// Appends one entry per readable DWSUPD subkey; an unreadable subkey is skipped, and a missing
// RootKey gives root 0, which GetRootKeyName shows as an empty name.
void TSettingsManager::ReadDisabledStartupPrograms(TStartUpProgramArr& list)
{
    try {
        Registry& registry = CurrentRegistry();
        const auto disabled = registry.Open(HKEY_LOCAL_MACHINE, DisabledKeyPath);
        if (!disabled)
            return;
        for (std::string& name : disabled->SubKeyNames()) {
            const auto key = disabled->OpenSubKey(name);
            if (!key)
                continue;
            TStartUpProgram program;
            program.RootKey = GetDword(*key, "RootKey").value_or(0);
            program.RootName = GetRootKeyName(program.RootKey);
            program.KeyPath = GetString(*key, "KeyPath").value_or("");
            program.Name = std::move(name);
            const std::optional<platform::RegValue> command = key->QueryValue("CommandLine");
            program.CommandLine = command ? CommandText(*command) : std::string();
            program.State = std::string(StartUpStateDisabled);
            list.push_back(std::move(program));
        }
    } catch (...) {
        LogFailureOnce("disabled start-up list", "read", "the disabled start-up programs");
    }
}

// Any state other than StartUpStateActive disables the program.
TStartUpResult TSettingsManager::SaveStartupProgram(const TStartUpProgram& program)
{
    if (program.State == StartUpStateActive)
        return Guarded(program, Enable);
    return Guarded(program, Disable);
}

TStartUpResult TSettingsManager::DeleteStartupProgram(const TStartUpProgram& program)
{
    return Guarded(program, Delete);
}

// The name ends with a backslash so that the key path can follow directly; other roots give an
// empty string.
std::string TSettingsManager::GetRootKeyName(platform::HKEY root)
{
    if (root == HKEY_CURRENT_USER)
        return "HKEY_CURRENT_USER\\";
    if (root == HKEY_LOCAL_MACHINE)
        return "HKEY_LOCAL_MACHINE\\";
    return {};
}

// Only an exact, case-sensitive "HKEY_CURRENT_USER\" prefix maps to the current user;
// "hkey_current_user\X", a path without a backslash and any other root all give
// HKEY_LOCAL_MACHINE.
platform::HKEY TSettingsManager::GetRootKeyOfPath(std::string_view path)
{
    const std::size_t slash = path.find('\\');
    if (slash != std::string_view::npos && path.substr(0, slash + 1) == "HKEY_CURRENT_USER\\")
        return HKEY_CURRENT_USER;
    return HKEY_LOCAL_MACHINE;
}

} // namespace lumexa::core
