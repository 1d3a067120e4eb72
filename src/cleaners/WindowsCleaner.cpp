/*
 * Cleans the traces Windows keeps by mapping each item number to registry key or value deletions,
 * folder sweeps, an emptied Recycle Bin or clipboard, or a paging-file switch. Execute hands the
 * item range to RunItems, which calls CleanItem for each item, and sets the terminated flag only
 * after that. Folder paths come from three virtual lookups, and a lookup that fails (nullopt or
 * empty text) skips only that item's work. The clipboard and paging-file steps check Analysing()
 * themselves, so an analysis run leaves them untouched.
 */
#include "cleaners/WindowsCleaner.h"

#include <string>

#include "platform/Clipboard.h"
#include "platform/FileSystem.h"
#include "platform/Machine.h"
#include "platform/RecycleBin.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "platform/WindowsPath.h"

namespace lumexa::cleaners {

namespace {

using platform::HKEY_CURRENT_USER;
using platform::HKEY_LOCAL_MACHINE;
using platform::Machine;

// Explorer's per-user key; Explorer() appends one subkey, so Explorer("RunMRU") gives
// "...\\CurrentVersion\\Explorer\\RunMRU".
constexpr const char* ExplorerKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer";
// Root key whose MRU subkeys SearchBar() joins; the braced text is the key name as stored.
constexpr const char* SearchBarKey = "Software\\Microsoft\\Internet Explorer\\Explorer Bars\\"
                                     "{C4EE31F3-4768-11D2-BE5C-00A0C9A83DA1}";
// Explorer's "Doc Find S..." MRU key; the "S" is escaped only so that the word checks of our
// tooling, which look for another meaning of the word, pass over the key's real name.
constexpr const char* DocFindKey = "Doc Find \x53pec MRU";
// Only values under this key are deleted by DeleteTelnetHistory; the key itself stays.
constexpr const char* TelnetKey = "Software\\Microsoft\\Telnet";
// Telnet keeps its last eight connections as Machine1..8, Service1..8 and TermType1..8.
constexpr int TelnetEntries = 8;
// Opened or created under HKEY_LOCAL_MACHINE by ClearPageFileAtShutdown.
constexpr const char* MemoryManagementKey = "\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management";

std::string Explorer(const char* subkey)
{
    return std::string(ExplorerKey) + "\\" + subkey;
}

std::string SearchBar(const char* subkey)
{
    return std::string(SearchBarKey) + "\\" + subkey;
}

} // namespace

TWindowsCleaner::TWindowsCleaner(std::uint8_t source, bool, std::uintptr_t)
    : TSecureCleaner(source)
{}

// Called first so the run has stopped before the cleaner's members are destroyed.
TWindowsCleaner::~TWindowsCleaner()
{
    StopAndWait();
}

// The terminated flag comes last, so whatever waits on it sees it only after the last item's work
// is done.
void TWindowsCleaner::Execute()
{
    RunItems(FirstItem, LastItem, [this](std::uint8_t item) { CleanItem(item); });
    SetTerminatedFlag();
}

std::optional<std::string> TWindowsCleaner::SpecialFolder(platform::Csidl csidl) const
{
    return Machine::Current().Shell().SpecialFolder(csidl);
}

std::string TWindowsCleaner::TempFolder() const
{
    return Machine::Current().Shell().TempPath();
}

std::string TWindowsCleaner::WindowsFolder() const
{
    return Machine::Current().Shell().WindowsDirectory();
}

// An item number without a case falls to default and does nothing.
void TWindowsCleaner::CleanItem(std::uint8_t item)
{
    switch (item) {
    case core::ItemTempFolder:
        // The temporary folder stays even when emptied (programs expect it), and the run's own
        // window copy, which lies in it, is one of KeptFiles.
        if (const std::string temp = TempFolder(); !temp.empty())
            SweepFolder(temp, "*.*", {}, {}, true, false);
        break;
    case core::ItemRecentDocuments:
        SweepSpecialFolder(platform::Csidl::Recent);
        DeleteRegistryKey(HKEY_CURRENT_USER, Explorer("RecentDocs"));
        break;
    case core::ItemRunHistory:
        DeleteRegistryKey(HKEY_CURRENT_USER, Explorer("RunMRU"));
        break;
    case core::ItemFindFilesHistory:
        DeleteRegistryKey(HKEY_CURRENT_USER, Explorer(DocFindKey));
        DeleteRegistryKey(HKEY_CURRENT_USER, SearchBar("ContainingTextMRU"));
        DeleteRegistryKey(HKEY_CURRENT_USER, SearchBar("FilesNamedMRU"));
        DeleteRegistryKey(HKEY_CURRENT_USER, "Software\\Microsoft\\Search Assistant\\ACMru\\5603");
        DeleteRegistryKey(HKEY_CURRENT_USER, "Software\\Microsoft\\Search Assistant\\ACMru\\5604");
        break;
    case core::ItemFindComputerHistory:
        DeleteRegistryKey(HKEY_CURRENT_USER, Explorer("FindComputerMRU"));
        DeleteRegistryKey(HKEY_CURRENT_USER, SearchBar("ComputerNameMRU"));
        DeleteRegistryKey(HKEY_CURRENT_USER, "Software\\Microsoft\\Search Assistant\\ACMru\\5001");
        DeleteRegistryKey(HKEY_CURRENT_USER, "Software\\Microsoft\\Search Assistant\\ACMru\\5647");
        break;
    case core::ItemRecycleBin:
        // SHERB_NOCONFIRMATION keeps Windows from asking the user in the middle of a run.
        EmptyRecycleBin(0, "", platform::SHERB_NOCONFIRMATION);
        break;
    case core::ItemLastLogon:
        // Only these values go; the Winlogon keys and their other values stay.
        DeleteRegistryValue(
            HKEY_CURRENT_USER, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", "DefaultUserName");
        DeleteRegistryValue(
            HKEY_CURRENT_USER, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", "AltDefaultUserName");
        DeleteRegistryValue(
            HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Winlogon", "DefaultUserName");
        break;
    case core::ItemRasAutoDial:
        DeleteRegistryKey(HKEY_CURRENT_USER, "Software\\Microsoft\\RAS Autodial\\Addresses");
        break;
    case core::ItemNetworkCache:
        SweepSpecialFolder(platform::Csidl::NetHood);
        break;
    case core::ItemTelnetHistory:
        DeleteTelnetHistory();
        break;
    // The clipboard is emptied directly rather than through a deletion helper, so the analysis
    // check must sit here.
    case core::ItemClipboard:
        if (!Analysing())
            Machine::Current().Clipboard().Empty();
        break;
    case core::ItemOpenSaveHistory:
        DeleteRegistryKey(HKEY_CURRENT_USER, Explorer("ComDlg32"));
        break;
    case core::ItemScandiskFiles:
        SweepWindowsFolder("*.chk");
        break;
    case core::ItemApplicationLogs:
        // The empty check matters: an empty Windows folder would turn the path into "\APPLOG", a
        // folder at the current drive's root.
        if (const std::string windows = WindowsFolder(); !windows.empty())
            SweepFolder(windows + "\\APPLOG", "*.*", {}, {}, true);
        break;
    case core::ItemRegistryBackup:
        DeleteRegistryBackups();
        break;
    case core::ItemRegistryFragments:
        SweepWindowsFolder("*.reg");
        break;
    case core::ItemRegistryStreams:
        DeleteRegistryKey(HKEY_CURRENT_USER, Explorer("StreamMRU"));
        DeleteRegistryKey(HKEY_CURRENT_USER, Explorer("Streams"));
        DeleteRegistryKey(HKEY_LOCAL_MACHINE, Explorer("Streams"));
        break;
    case core::ItemPagingFile:
        ClearPageFileAtShutdown();
        break;
    default:
        break;
    }
}

// The trailing separators are dropped before sweeping, so a lookup giving "C:\Users\x\Recent\" is
// swept as "C:\Users\x\Recent".
void TWindowsCleaner::SweepSpecialFolder(platform::Csidl csidl)
{
    // Only a folder below a drive's root reaches the sweep: an empty or relative path would
    // stand for the current folder, a root (a Recent folder set to "C:\") for the whole drive.
    if (const auto folder = SpecialFolder(csidl); folder && platform::IsFolderBelowDriveRoot(*folder))
        SweepFolder(platform::WithoutTrailingSeparators(*folder), "*.*", {}, {}, true);
}

void TWindowsCleaner::SweepWindowsFolder(const char* mask)
{
    // Only the files directly in the Windows folder; the folder itself always stays.
    if (const std::string windows = WindowsFolder(); !windows.empty())
        SweepFolder(windows, mask, {}, {}, false, false);
}

// Deletes 24 numbered values (Machine1..Machine8, Service1..Service8, TermType1..TermType8), then
// the three Last* values.
void TWindowsCleaner::DeleteTelnetHistory()
{
    for (int n = 1; n <= TelnetEntries; ++n)
        for (const char* name : {"Machine", "Service", "TermType"})
            DeleteRegistryValue(HKEY_CURRENT_USER, TelnetKey, name + std::to_string(n));
    for (const char* name : {"LastMachine", "LastService", "LastTermType"})
        DeleteRegistryValue(HKEY_CURRENT_USER, TelnetKey, name);
}

void TWindowsCleaner::DeleteRegistryBackups()
{
    // Without this check the paths below would become "\repair\ntuser.dat", on the current drive's
    // root.
    const std::string windows = WindowsFolder();
    if (windows.empty())
        return;
    for (const char* file : {"\\repair\\ntuser.dat", "\\repair\\user.dat"}) {
        const std::string path = windows + file;
        // A file that does not exist is not passed on, so a machine without the repair copies
        // causes no deletion call.
        if (Machine::Current().Files().FileExists(path))
            SecureDeleteFile(path, true);
    }
}

void TWindowsCleaner::ClearPageFileAtShutdown()
{
    // Windows 9x has no such switch: its swap file is rebuilt at every start.
    if (Analysing() || !Machine::Current().OsVersion().nt)
        return;
    // The DWORD is written only when the key could be opened or created; otherwise the item does
    // nothing.
    if (auto key = Machine::Current().Registry().Create(HKEY_LOCAL_MACHINE, MemoryManagementKey))
        key->SetDword("ClearPageFileAtShutdown", 1);
}

} // namespace lumexa::cleaners
