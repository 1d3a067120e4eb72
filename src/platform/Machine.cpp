/*
 * Keeps a simulated Windows machine in a host folder: machine.ini is parsed into a MachineConfig,
 * and Initialise builds the registry database and the machine's services (file system, clock,
 * shell, recycle bin, clipboard, processes, URL cache and history) from it. Create validates its
 * options, writes machine.ini atomically and reopens it through Open, then makes the default
 * folders, seeds the registry and restores the shipped plug-ins. AddDrive and RemoveDrive edit a
 * copy of the configuration and take it only after machine.ini has been rewritten. The process's
 * current machine, the journal and the state records under state/ share this file's mutexes and
 * folder.
 */
#include "platform/Machine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>

#include "platform/Clipboard.h"
#include "platform/EmbeddedFile.h"
#include "platform/IniFile.h"
#include "platform/LastError.h"
#include "platform/Processes.h"
#include "platform/RecycleBin.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "platform/Text.h"
#include "platform/UrlCache.h"
#include "platform/UrlHistory.h"

namespace lumexa::platform {

namespace {

namespace fs = std::filesystem;

// The configuration file's name inside a machine root; Exists, Open, Create and the drive edits
// all build root + "/" + this name.
constexpr const char* kConfigFile = "machine.ini";
// A Windows path ending in a backslash, so ProgramFolder() + "Plugins" gives "C:\Program
// Files\Lumexa\Plugins" with no separator added.
constexpr const char* kProgramFolder = "C:\\Program Files\\Lumexa\\";
constexpr const char* kExecutableName = "Lumexa.exe";

// g_current is read and replaced only under g_currentMutex; g_journalMutex keeps journal appends
// and reads within one process from interleaving.
std::mutex g_currentMutex;
std::shared_ptr<Machine> g_current;
std::mutex g_journalMutex;

// One supported Windows version: the name used in machine.ini, the version numbers the machine
// reports, and the Internet Explorer version SeedRegistry writes.
struct VersionRow
{
    WindowsVersion version;
    const char* name;
    OsVersionInfo info;
    const char* ieVersion;
};

const VersionRow kVersions[] = {
    {WindowsVersion::Win98, "98", {false, 4, 10, 2222, "A"}, "5.00.2614.3500"},
    {WindowsVersion::Win2000, "2000", {true, 5, 0, 2195, "Service Pack 4"}, "6.0.2800.1106"},
    {WindowsVersion::WinXP, "xp", {true, 5, 1, 2600, "Service Pack 3"}, "6.0.2900.5512"},
    {WindowsVersion::Win2003, "2003", {true, 5, 2, 3790, "Service Pack 2"}, "6.0.3790.3959"},
    {WindowsVersion::Vista, "vista", {true, 6, 0, 6002, "Service Pack 2"}, "7.0.6002.18005"},
    {WindowsVersion::Win7, "7", {true, 6, 1, 7601, "Service Pack 1"}, "8.0.7601.17514"},
};

// Linear search of kVersions; a value without a row falls back to kVersions[2], the XP row, so
// every lookup yields a row.
const VersionRow& RowOf(WindowsVersion version)
{
    for (const VersionRow& row : kVersions)
        if (row.version == version)
            return row;
    return kVersions[2];
}

struct DriveTypeRow
{
    DriveType type;
    const char* name;
};
// Maps each DriveType to its machine.ini name, read in both directions by DriveTypeName and
// ParseDriveType.
const DriveTypeRow kDriveTypes[] = {
    {DriveType::Fixed, "fixed"},
    {DriveType::Removable, "removable"},
    {DriveType::Remote, "remote"},
    {DriveType::CdRom, "cdrom"},
    {DriveType::RamDisk, "ramdisk"},
    {DriveType::Unknown, "unknown"},
};

// Accepts only 1 to 19 decimal digits: 19 digits stay below 2^64, so stoull cannot overflow. "512"
// gives 512; "", "-1", "+5", " 7" and a 20-digit value give nullopt.
std::optional<std::uint64_t> ParseUnsigned(const std::string& text)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 19)
        return std::nullopt;
    return std::stoull(text);
}

// Reads the whole file in binary mode; nullopt only when it cannot be opened, so an empty file
// gives "".
std::optional<std::string> ReadHostText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes path + ".tmp" and renames it over path, so a reader sees either the old or the new whole
// text. The inner scope closes the stream before the rename; a failed write returns false without
// renaming.
bool WriteHostTextAtomic(const std::string& path, const std::string& text)
{
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out)
            return false;
    }
    std::error_code error;
    // The error-code overload turns a failed rename into a false return instead of an exception.
    fs::rename(temp, path, error);
    return !error;
}

// "2009-10-30 17:05:09" (or with 'T') to a TDateTime.
std::optional<TDateTime> ParseIsoDateTime(std::string_view text)
{
    // The first pattern needs a date, one space or 'T', and a time; the second takes a bare date
    // and leaves the time at zero. "2009-10-30T17:05:09" fills six fields; "2009-10-30" gives
    // midnight.
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    const std::string value(text);
    // sscanf needs a terminated string, hence the copy of the view.
    if (std::sscanf(value.c_str(), "%4d-%2d-%2d%*1[ T]%2d:%2d:%2d", &y, &mo, &d, &h, &mi, &s) == 6 ||
        std::sscanf(value.c_str(), "%4d-%2d-%2d", &y, &mo, &d) == 3)
        return EncodeDateTime(y, mo, d, h, mi, s);
    return std::nullopt;
}

// The inverse of ParseIsoDateTime with a space separator, so ConfigText's output reads back
// unchanged, e.g. "2009-10-30 17:05:09".
std::string FormatIsoDateTime(TDateTime value)
{
    const DateTimeParts p = DecodeDateTime(value);
    char buffer[32];
    std::snprintf(
        buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute, p.second);
    return buffer;
}

// Starts from MachineConfig's defaults and overwrites a field only when its key has a value; the
// first invalid value stops parsing with a message naming root/machine.ini.
Result<MachineConfig> ParseConfig(const std::string& root, std::string_view text)
{
    const IniDocument ini = IniDocument::Parse(text);
    MachineConfig config;
    // A missing key and an empty value both come back as "", so an empty value keeps the default.
    auto get = [&](const char* section, const char* key) { return ini.Get(section, key).value_or(""); };
    auto fail = [&](const std::string& reason) { return Fail(root + "/" + kConfigFile + ": " + reason); };

    // An unknown version name is an error here rather than a fallback to XP as in RowOf.
    if (const std::string version = get("machine", "version"); !version.empty()) {
        const auto parsed = ParseWindowsVersion(version);
        if (!parsed)
            return fail("unknown Windows version \"" + version + "\" (use 98, 2000, xp, 2003, vista or 7)");
        config.version = *parsed;
    }
    if (const std::string user = get("machine", "user"); !user.empty())
        config.user = user;
    if (const std::string computer = get("machine", "computer"); !computer.empty())
        config.computer = computer;
    if (const std::string workgroup = get("machine", "workgroup"); !workgroup.empty())
        config.workgroup = workgroup;
    // Any value other than "0" or "false" in any case counts as true, e.g. "no" gives true.
    if (const std::string admin = get("machine", "administrator"); !admin.empty())
        config.administrator = admin != "0" && !EqualsNoCase(admin, "false");
    if (const std::string shell32 = get("machine", "shell32"); !shell32.empty()) {
        unsigned major = 0, minor = 0;
        // Needs two numbers around a dot: "4.72" gives major 4, minor 72; "4" fails.
        if (std::sscanf(shell32.c_str(), "%u.%u", &major, &minor) != 2)
            return fail("shell32 version \"" + shell32 + "\" is not MAJOR.MINOR");
        config.shell32Major = major;
        config.shell32Minor = minor;
    }
    // Unlike the keys around it, mac is copied as is, an empty value included.
    config.macAddress = get("machine", "mac");
    if (const std::string locale = get("machine", "locale"); !locale.empty())
        config.localeName = locale;

    // A clock value that does not parse is an error, not an unset clock.
    if (const std::string fixed = get("clock", "fixed"); !fixed.empty()) {
        config.fixedClock = ParseIsoDateTime(fixed);
        if (!config.fixedClock)
            return fail("clock \"" + fixed + "\" is not YYYY-MM-DD HH:MM:SS");
    }
    if (const std::string offset = get("clock", "offset"); !offset.empty()) {
        char* end = nullptr;
        // Base 10 with nothing left after the number: "3600" and "-60" pass, "1h" and " " fail.
        config.clockOffsetSeconds = std::strtoll(offset.c_str(), &end, 10);
        if (!end || *end)
            return fail("clock offset \"" + offset + "\" is not a number of seconds");
    }

    // Only sections named "drive." plus one character count, matched in any case: "Drive.d"
    // becomes drive D, while "drive.cd" is skipped without error.
    for (const std::string& section : ini.Sections()) {
        if (!StartsWithNoCase(section, "drive.") || section.size() != 7)
            continue;
        DriveConfig drive;
        // The single character after "drive." is uppercased; a digit or symbol then fails the
        // range check, e.g. "drive.1".
        drive.letter = UpperCase(section.substr(6))[0];
        if (drive.letter < 'A' || drive.letter > 'Z')
            return fail("drive section [" + section + "] does not name a drive letter");
        // A missing type means fixed; an unknown one is an error.
        const auto type = ParseDriveType(ini.Get(section, "type").value_or("fixed"));
        if (!type)
            return fail("drive " + std::string(1, drive.letter) + ": unknown type");
        drive.type = *type;
        std::string path = ini.Get(section, "path").value_or("");
        if (path.empty())
            return fail("drive " + std::string(1, drive.letter) + ": has no path");
        // A relative path is taken from the machine root and trailing slashes are trimmed except a
        // lone "/": "data/" under root "/m" becomes "/m/data".
        drive.hostPath = path.front() == '/' ? path : root + "/" + path;
        while (drive.hostPath.size() > 1 && drive.hostPath.back() == '/')
            drive.hostPath.pop_back();
        drive.label = ini.Get(section, "label").value_or("");
        // A missing or empty key gives the fallback; any other value must pass ParseUnsigned, else
        // nullopt marks the drive invalid.
        auto number = [&](const char* key, std::uint64_t fallback) -> std::optional<std::uint64_t> {
            const auto value = ini.Get(section, key);
            if (!value || value->empty())
                return fallback;
            return ParseUnsigned(*value);
        };
        const auto capacity = number("capacity", 0);
        const auto quota = number("quota", 0);
        const auto serial = number("serial", 0);
        const auto bytesPerSector = number("bytes_per_sector", 512);
        const auto sectorsPerCluster = number("sectors_per_cluster", 8);
        // Capacity, quota and serial may be zero, but a zero sector size or cluster size is
        // refused.
        if (!capacity || !quota || !serial || !bytesPerSector || !sectorsPerCluster || *bytesPerSector == 0 ||
            *sectorsPerCluster == 0)
            return fail("drive " + std::string(1, drive.letter) + ": a size is not a positive number");
        drive.capacity = *capacity;
        drive.userQuota = *quota;
        // The serial keeps only its low 32 bits, e.g. 4294967297 becomes 1.
        drive.serialNumber = static_cast<std::uint32_t>(*serial);
        drive.bytesPerSector = static_cast<std::uint32_t>(*bytesPerSector);
        drive.sectorsPerCluster = static_cast<std::uint32_t>(*sectorsPerCluster);
        // A missing filesystem name defaults to NTFS.
        drive.fileSystemName = ini.Get(section, "filesystem").value_or("NTFS");
        config.drives.push_back(drive);
    }
    // The front test is a shortcut for the usual order; otherwise every drive is searched, so a C:
    // listed after other drives is accepted.
    if (config.drives.empty() || config.drives.front().letter != 'C') {
        bool hasC = false;
        for (const DriveConfig& drive : config.drives)
            hasC = hasC || drive.letter == 'C';
        if (!hasC)
            return fail("the machine has no drive C:");
    }

    // A relative or vanished home is refused rather than replaced by the process's own: the
    // machine that names one must never reach the real caches.
    if (const std::string home = get("host", "home"); !home.empty()) {
        // The error code keeps is_directory from throwing; a path that cannot be examined simply
        // fails the check.
        std::error_code error;
        if (home.front() != '/')
            return fail("host home \"" + home + "\" is not an absolute host folder");
        if (!fs::is_directory(home, error))
            return fail("host home " + home + " is not an existing folder");
        config.hostHome = home;
    }

    // Vendor keys overwrite the defaults only when present and non-empty.
    auto vendor = [&](const char* key, std::string& target) {
        if (auto value = ini.Get("vendor", key); value && !value->empty())
            target = *value;
    };
    vendor("update_server", config.updateServer);
    vendor("support_home", config.supportHomePage);
    vendor("faq", config.faqPage);
    vendor("support_ticket", config.supportTicketPage);
    vendor("ip_echo", config.ipEchoServer);
    return config;
}

// Writes every field, empty ones included, so ParseConfig reads back the same configuration; drive
// folders under the root are stored relative, which lets the machine folder move. Root "/m" with
// "/m/drive_c" stores "drive_c"; "/" stays "/".
std::string ConfigText(const std::string& root, const MachineConfig& config)
{
    IniDocument ini;
    ini.Set("machine", "version", WindowsVersionName(config.version));
    ini.Set("machine", "user", config.user);
    ini.Set("machine", "computer", config.computer);
    ini.Set("machine", "workgroup", config.workgroup);
    // Written as "1" or "0", which ParseConfig reads back as true and false.
    ini.Set("machine", "administrator", config.administrator ? "1" : "0");
    ini.Set("machine", "shell32", std::to_string(config.shell32Major) + "." + std::to_string(config.shell32Minor));
    ini.Set("machine", "mac", config.macAddress);
    ini.Set("machine", "locale", config.localeName);
    // No fixed clock is written as an empty value, which ParseConfig reads as no fixed clock.
    ini.Set("clock", "fixed", config.fixedClock ? FormatIsoDateTime(*config.fixedClock) : "");
    ini.Set("clock", "offset", std::to_string(config.clockOffsetSeconds));
    for (const DriveConfig& drive : config.drives) {
        const std::string section = std::string("drive.") + drive.letter;
        std::string path = drive.hostPath;
        if (path.starts_with(root + "/"))
            path = path.substr(root.size() + 1);
        ini.Set(section, "type", DriveTypeName(drive.type));
        ini.Set(section, "path", path);
        ini.Set(section, "label", drive.label);
        ini.Set(section, "serial", std::to_string(drive.serialNumber));
        ini.Set(section, "capacity", std::to_string(drive.capacity));
        ini.Set(section, "quota", std::to_string(drive.userQuota));
        ini.Set(section, "bytes_per_sector", std::to_string(drive.bytesPerSector));
        ini.Set(section, "sectors_per_cluster", std::to_string(drive.sectorsPerCluster));
        ini.Set(section, "filesystem", drive.fileSystemName);
    }
    ini.Set("host", "home", config.hostHome);
    ini.Set("vendor", "update_server", config.updateServer);
    ini.Set("vendor", "support_home", config.supportHomePage);
    ini.Set("vendor", "faq", config.faqPage);
    ini.Set("vendor", "support_ticket", config.supportTicketPage);
    ini.Set("vendor", "ip_echo", config.ipEchoServer);
    return "; Lumexa machine: the Windows this folder stands for.\r\n" + ini.Serialize();
}

// The registry of a fresh install, as far as Lumexa and the programs it cleans read it.
void SeedRegistry(Machine& machine)
{
    // Needs an initialised machine: it uses the registry and shell that Initialise builds, and
    // Create calls it after the default folders exist.
    Registry& registry = machine.Registry();
    Shell& shell = machine.Shell();
    const MachineConfig& config = machine.Config();
    const OsVersionInfo os = machine.OsVersion();
    const bool nt = os.nt;

    // Creates or opens a key; the Run keys below are only created, while each key that gets values
    // is tested before use.
    auto key = [&](HKEY root, const std::string& path) { return registry.Create(root, path); };
    const std::string currentVersion = "Software\\Microsoft\\Windows\\CurrentVersion";

    // Run and RunOnce are made under both roots, the RunServices pair only under
    // HKEY_LOCAL_MACHINE.
    for (const char* run : {"Run", "RunOnce"}) {
        key(HKEY_CURRENT_USER, currentVersion + "\\" + run);
        key(HKEY_LOCAL_MACHINE, currentVersion + "\\" + run);
    }
    for (const char* run : {"RunServices", "RunServicesOnce"})
        key(HKEY_LOCAL_MACHINE, currentVersion + "\\" + run);

    if (auto cv = key(HKEY_LOCAL_MACHINE, currentVersion)) {
        // The two SpecialFolder results are dereferenced unchecked, so the shell must resolve both
        // folders.
        cv->SetString("ProgramFilesDir", *shell.SpecialFolder(Csidl::ProgramFiles));
        cv->SetString("CommonFilesDir", *shell.SpecialFolder(Csidl::ProgramFilesCommon));
        // Only a 9x machine gets these two values; NT versions get the Windows NT key below
        // instead.
        if (!nt) {
            cv->SetString("VersionNumber", "4.10.2222");
            cv->SetString("ProductName", "Microsoft Windows 98");
        }
    }
    if (nt) {
        if (auto ntcv = key(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion")) {
            // From the version row: an XP machine gets "5.1", build "2600" and "Service Pack 3".
            ntcv->SetString("CurrentVersion", std::to_string(os.major) + "." + std::to_string(os.minor));
            ntcv->SetString("CurrentBuildNumber", std::to_string(os.build));
            ntcv->SetString("CSDVersion", os.servicePack);
            ntcv->SetString("RegisteredOwner", config.user);
        }
        // Starts at 0; Reboot reports the paging file only for a nonzero value.
        if (auto memory =
                key(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management"))
            memory->SetDword("ClearPageFileAtShutdown", 0);
        if (auto environment =
                key(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment")) {
            environment->SetString("ComSpec", "%SystemRoot%\\system32\\cmd.exe", RegType::ExpandSz);
            environment->SetString("OS", "Windows_NT");
            environment->SetString(
                "Path", "%SystemRoot%\\system32;%SystemRoot%;%SystemRoot%\\System32\\Wbem", RegType::ExpandSz);
            environment->SetString("TEMP", "%SystemRoot%\\TEMP", RegType::ExpandSz);
            environment->SetString("TMP", "%SystemRoot%\\TEMP", RegType::ExpandSz);
            environment->SetString("windir", "%SystemRoot%", RegType::ExpandSz);
        }
        if (auto user = key(HKEY_CURRENT_USER, "Environment")) {
            const std::string temp = shell.TempPath().substr(0, shell.TempPath().size() - 1);
            const std::string profile = *shell.SpecialFolder(Csidl::Profile);
            const std::string expanded = "%USERPROFILE%" + temp.substr(profile.size());
            user->SetString("TEMP", expanded, RegType::ExpandSz);
            user->SetString("TMP", expanded, RegType::ExpandSz);
        }
    }
    // The computer name comes from the configuration on every version.
    if (auto computer = key(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ComputerName"))
        computer->SetString("ComputerName", config.computer);

    // Shell Folders: the resolved paths Explorer publishes (Internet Explorer's protector
    // watches Cache, Cookies, Favorites and History here).
    struct ShellFolder
    {
        const char* name;
        Csidl csidl;
    };
    static constexpr ShellFolder kShellFolders[] = {
        {"AppData", Csidl::AppData},
        {"Cache", Csidl::InternetCache},
        {"Cookies", Csidl::Cookies},
        {"Desktop", Csidl::DesktopDirectory},
        {"Favorites", Csidl::Favorites},
        {"History", Csidl::History},
        {"Local AppData", Csidl::LocalAppData},
        {"NetHood", Csidl::NetHood},
        {"Personal", Csidl::Personal},
        {"PrintHood", Csidl::PrintHood},
        {"Programs", Csidl::Programs},
        {"Recent", Csidl::Recent},
        {"SendTo", Csidl::SendTo},
        {"Start Menu", Csidl::StartMenu},
        {"Startup", Csidl::Startup},
        {"Templates", Csidl::Templates},
    };
    // Either Explorer key may be null; each write below checks its own key.
    auto shellFolders = key(HKEY_CURRENT_USER, currentVersion + "\\Explorer\\Shell Folders");
    auto userShellFolders = key(HKEY_CURRENT_USER, currentVersion + "\\Explorer\\User Shell Folders");
    const auto profile = shell.SpecialFolder(Csidl::Profile);
    // Folders the shell cannot resolve are skipped; Shell Folders gets every resolved path, User
    // Shell Folders only those under the profile, written relative to %USERPROFILE%.
    for (const ShellFolder& folder : kShellFolders) {
        const auto path = shell.SpecialFolder(folder.csidl);
        if (!path)
            continue;
        if (shellFolders)
            shellFolders->SetString(folder.name, *path);
        if (userShellFolders && profile && path->starts_with(*profile + "\\"))
            userShellFolders->SetString(
                folder.name, "%USERPROFILE%" + path->substr(profile->size()), RegType::ExpandSz);
    }

    // From the version table, e.g. "6.0.2900.5512" on XP.
    if (auto ie = key(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Internet Explorer"))
        ie->SetString("Version", RowOf(config.version).ieVersion);
    if (auto main = key(HKEY_CURRENT_USER, "Software\\Microsoft\\Internet Explorer\\Main"))
        main->SetString("Start Page", "about:blank");
}

} // namespace

// Case-insensitive match on the table names: "XP" gives WinXP, "win7" gives nullopt.
std::optional<WindowsVersion> ParseWindowsVersion(std::string_view text)
{
    for (const VersionRow& row : kVersions)
        if (EqualsNoCase(text, row.name))
            return row.version;
    return std::nullopt;
}

// This and OsVersionOf both go through RowOf, so a value without a row reports the XP row.
std::string WindowsVersionName(WindowsVersion version)
{
    return RowOf(version).name;
}

OsVersionInfo OsVersionOf(WindowsVersion version)
{
    return RowOf(version).info;
}

// Gives "unknown" both for DriveType::Unknown and for a value not in the table.
std::string DriveTypeName(DriveType type)
{
    for (const auto& row : kDriveTypes)
        if (row.type == type)
            return row.name;
    return "unknown";
}

std::optional<DriveType> ParseDriveType(std::string_view text)
{
    for (const auto& row : kDriveTypes)
        if (EqualsNoCase(text, row.name))
            return row.type;
    return std::nullopt;
}

// Only stores the root and configuration; the machine is usable after Initialise, which Open
// calls.
Machine::Machine(std::string root, MachineConfig config)
    : m_root(std::move(root))
    , m_config(std::move(config))
{}

Machine::~Machine() = default;

// True only when machine.ini is a regular file; a root without it counts as no machine even if
// other files exist there.
bool Machine::Exists(const std::string& root)
{
    std::error_code error;
    return fs::is_regular_file(root + "/" + kConfigFile, error);
}

// First LUMEXA_MACHINE as given, then XDG_DATA_HOME + "/lumexa/machine", then HOME +
// "/.local/share/lumexa/machine", with "/tmp" in place of an unset or empty HOME; HOME=/home/u
// gives "/home/u/.local/share/lumexa/machine".
std::string Machine::DefaultRoot()
{
    if (const char* chosen = std::getenv("LUMEXA_MACHINE"); chosen && *chosen)
        return chosen;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return std::string(data) + "/lumexa/machine";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.local/share/lumexa/machine";
}

Status Machine::Initialise()
{
    std::error_code ec;
    fs::create_directories(StateFolder(), ec);
    // The registry is opened first because the FileSystem below receives its raw pointer.
    auto registry = Registry::OpenDatabase(m_root + "/registry.db");
    if (!registry)
        return std::move(registry).TakeError();
    m_registry = std::move(registry).Value();
    // A 9x machine always runs as administrator; an NT one follows the administrator setting.
    m_registry->SetAdministrator(!OsVersion().nt || m_config.administrator);
    FileSystemConfig files;
    // FileSystem gets a copy of the drive list; AddDrive and RemoveDrive change only m_config, so
    // their drives reach the file system on the next Open.
    files.drives = m_config.drives;
    files.currentDirectory = ProgramFolder();
    m_files = std::make_unique<FileSystem>(std::move(files), m_registry.get());
    // The clock combines the fixed time, the offset in seconds and the configured locale.
    m_clock = std::make_unique<platform::Clock>(
        m_config.fixedClock, m_config.clockOffsetSeconds, LocaleByName(m_config.localeName));
    // Shell, RecycleBin, Clipboard, UrlCache and UrlHistory receive this machine and are built
    // after the registry, file system and clock.
    m_shell = std::make_unique<platform::Shell>(*this);
    m_recycleBin = std::make_unique<platform::RecycleBin>(*this);
    m_clipboard = std::make_unique<platform::Clipboard>(*this);
    m_processes = std::make_unique<platform::Processes>();
    m_urlCache = std::make_unique<platform::UrlCache>(*this);
    m_urlHistory = std::make_unique<platform::UrlHistory>(*this);
    return {};
}

Result<std::shared_ptr<Machine>> Machine::Open(const std::string& root)
{
    // A missing or unreadable machine.ini gives the message that tells how to create a machine.
    const auto text = ReadHostText(root + "/" + kConfigFile);
    if (!text)
        return Fail("no machine in " + root + " (create one with: lumexa-cli --machine " + root + " machine create)");
    auto config = ParseConfig(root, *text);
    if (!config)
        return std::move(config).TakeError();
    // Held in a shared_ptr before Initialise; a failed Initialise drops it and returns the error.
    std::shared_ptr<Machine> machine(new Machine(root, std::move(config).Value()));
    if (auto initialised = machine->Initialise(); !initialised)
        return std::move(initialised).TakeError();
    return machine;
}

Result<std::shared_ptr<Machine>> Machine::Create(const std::string& root, const CreateOptions& options)
{
    // Checks run in order: an existing machine, the user name, the host home; nothing is written
    // until all pass.
    if (Exists(root))
        return Fail("a machine already exists in " + root);
    // Refuses an empty name and any character Windows forbids in file names, e.g. "a/b".
    if (options.user.empty() || options.user.find_first_of("\\/:*?\"<>|") != std::string::npos)
        return Fail("\"" + options.user + "\" cannot be a Windows user name");
    std::error_code ec;
    if (!options.hostHome.empty() && (options.hostHome.front() != '/' || !fs::is_directory(options.hostHome, ec)))
        return Fail("host home " + options.hostHome + " is not an existing absolute host folder");
    // Creates the root and drive_c in one call.
    fs::create_directories(root + "/drive_c", ec);
    if (ec)
        return Fail("cannot create " + root + ": " + ec.message());

    MachineConfig config;
    config.version = options.version;
    config.user = options.user;
    // A created machine is always an administrator; Windows 98 also gets shell32 4.72 below.
    config.administrator = true;
    config.fixedClock = options.fixedClock;
    config.hostHome = options.hostHome;
    if (options.version == WindowsVersion::Win98) {
        config.shell32Major = 4;
        config.shell32Minor = 72;
    }
    // Drive serials are drawn from random_device; C: takes its capacity from the options and FAT32
    // on 98, NTFS otherwise.
    std::random_device random;
    DriveConfig c;
    c.letter = 'C';
    c.hostPath = root + "/drive_c";
    c.capacity = options.driveCapacity;
    c.serialNumber = random();
    c.fileSystemName = options.version == WindowsVersion::Win98 ? "FAT32" : "NTFS";
    config.drives.push_back(c);
    // The optional Z: maps the host's root folder "/" as ext4.
    if (options.withHostDrive) {
        DriveConfig z;
        z.letter = 'Z';
        z.hostPath = "/";
        z.serialNumber = random();
        z.fileSystemName = "ext4";
        config.drives.push_back(z);
    }
    // Writing the configuration and reopening it puts a created machine through the same parse and
    // Initialise as any opened one.
    if (!WriteHostTextAtomic(root + "/" + kConfigFile, ConfigText(root, config)))
        return Fail("cannot write " + root + "/" + kConfigFile);
    auto opened = Open(root);
    if (!opened)
        return opened;
    std::shared_ptr<Machine> machine = std::move(opened).Value();

    FileSystem& files = machine->Files();
    // The folders are made before the registry is seeded and the plug-ins restored.
    for (const auto& [csidl, path] : DefaultSpecialFolders(options.version, options.user))
        files.ForceDirectories(path);
    files.ForceDirectories(machine->Shell().TempPath());
    files.ForceDirectories(machine->Shell().SystemDirectory());
    SeedRegistry(*machine);
    // A drive too small for them still makes a machine; the start-up restore says so.
    machine->RestoreShippedFiles();
    return machine;
}

Status Machine::AddDrive(DriveConfig drive)
{
    // Lowercase letters are uppercased first, so "d" and "D" name the same drive.
    const char letter =
        static_cast<char>(drive.letter >= 'a' && drive.letter <= 'z' ? drive.letter - 'a' + 'A' : drive.letter);
    const std::string name = std::string(1, letter) + ":";
    if (letter < 'A' || letter > 'Z')
        return Fail("\"" + std::string(1, drive.letter) + "\" is no drive letter (A to Z)");
    if (letter == 'C')
        return Fail("C: is the machine's own drive and cannot be mapped to a host folder");
    // A duplicate letter is refused; the message tells how to remove the old drive.
    for (const DriveConfig& existing : m_config.drives)
        if (existing.letter == letter)
            return Fail("the machine already has a drive " + name + " (remove it first: machine drive remove " +
                        std::string(1, letter) + ")");
    std::error_code ec;
    // A relative host path is refused here, unlike machine.ini where it is taken from the root.
    if (drive.hostPath.empty() || drive.hostPath.front() != '/')
        return Fail("\"" + drive.hostPath + "\" is not an absolute host folder");
    // canonical resolves symbolic links and "..", so the stored path and the root check use the
    // real folder.
    const fs::path folder = fs::canonical(drive.hostPath, ec);
    if (ec || !fs::is_directory(folder, ec))
        return Fail(drive.hostPath + " is not an existing folder");
    const fs::path machineRoot = fs::canonical(m_root, ec);
    // A component-wise prefix test: root "/m" rejects "/m/drive_c" and "/m" itself but not "/mx".
    const auto rootEnd = std::mismatch(machineRoot.begin(), machineRoot.end(), folder.begin(), folder.end()).first;
    if (!ec && rootEnd == machineRoot.end())
        return Fail(drive.hostPath + " lies in the machine's own folder " + m_root);
    // Labels are up to 32 bytes with no byte below a space.
    if (drive.label.size() > 32 ||
        std::any_of(drive.label.begin(), drive.label.end(), [](char c) { return static_cast<unsigned char>(c) < ' '; }))
        return Fail("a drive label is at most 32 characters, without control characters");
    drive.letter = letter;
    drive.hostPath = folder.string();
    // Any capacity passed in is dropped and 0 stored.
    drive.capacity = 0;
    MachineConfig config = m_config;
    config.drives.push_back(drive);
    // Kept sorted by letter, e.g. C, D, Z, both in memory and in machine.ini.
    std::sort(config.drives.begin(), config.drives.end(), [](const DriveConfig& a, const DriveConfig& b) {
        return a.letter < b.letter;
    });
    // machine.ini is rewritten before m_config changes, so a failed write leaves both as they
    // were.
    if (!WriteHostTextAtomic(m_root + "/" + kConfigFile, ConfigText(m_root, config)))
        return Fail("cannot write " + m_root + "/" + kConfigFile);
    m_config = std::move(config);
    return {};
}

Status Machine::RemoveDrive(char letter)
{
    // Same uppercasing as AddDrive; C: can never be removed, which keeps the drive ParseConfig
    // requires.
    letter = static_cast<char>(letter >= 'a' && letter <= 'z' ? letter - 'a' + 'A' : letter);
    if (letter == 'C')
        return Fail("C: is the machine's own drive and cannot be removed");
    MachineConfig config = m_config;
    const auto found = std::find_if(
        config.drives.begin(), config.drives.end(), [letter](const DriveConfig& d) { return d.letter == letter; });
    if (found == config.drives.end())
        return Fail("the machine has no drive " + std::string(1, letter) + ":");
    config.drives.erase(found);
    // Same write-then-replace order as AddDrive.
    if (!WriteHostTextAtomic(m_root + "/" + kConfigFile, ConfigText(m_root, config)))
        return Fail("cannot write " + m_root + "/" + kConfigFile);
    m_config = std::move(config);
    return {};
}

// A missing machine is created with default CreateOptions.
Result<std::shared_ptr<Machine>> Machine::OpenOrCreate(const std::string& root)
{
    if (Exists(root))
        return Open(root);
    return Create(root, CreateOptions{});
}

// Throws std::logic_error when no machine has been set, rather than returning a reference to
// nothing.
Machine& Machine::Current()
{
    std::lock_guard lock(g_currentMutex);
    if (!g_current)
        throw std::logic_error("no current machine: main() or the test must set one");
    return *g_current;
}

bool Machine::HasCurrent()
{
    std::lock_guard lock(g_currentMutex);
    return g_current != nullptr;
}

// Replacing drops this holder's reference to the previous machine; nullptr clears the current
// machine.
void Machine::SetCurrent(std::shared_ptr<Machine> machine)
{
    std::lock_guard lock(g_currentMutex);
    g_current = std::move(machine);
}

std::string Machine::ProgramFolder() const
{
    return kProgramFolder;
}

std::string Machine::ExecutablePath() const
{
    // Fixed rather than taken from the configuration: "C:\Program Files\Lumexa\Lumexa.exe".
    return std::string(kProgramFolder) + kExecutableName;
}

std::string Machine::StateFolder() const
{
    // A host path, root + "/state", not a Windows path.
    return m_root + "/state";
}

// Opens, appends one line and closes per call; the mutex serialises writers within this process.
void Machine::Journal(std::string_view line)
{
    std::lock_guard lock(g_journalMutex);
    std::ofstream out(StateFolder() + "/journal.log", std::ios::binary | std::ios::app);
    out << line << "\n";
}

namespace {
// At most 64 letters, digits, '-', '_' or '.', not starting with '.', so a name holds no '/' and
// cannot be "." or "..": "startup-run" passes, "../x" and ".hidden" fail.
bool IsStateRecordName(std::string_view name)
{
    return !name.empty() && name.size() <= 64 && name.front() != '.' &&
           std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '_' || c == '.';
           });
}
} // namespace

// Gives nullopt for a rejected name or a record that cannot be opened.
std::optional<std::string> Machine::ReadStateRecord(std::string_view name) const
{
    if (!IsStateRecordName(name))
        return std::nullopt;
    // The name check keeps this path inside the state folder.
    std::ifstream in(StateFolder() + "/" + std::string(name), std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Same temporary-then-rename write as machine.ini, so a record is replaced whole; false for a
// rejected name, a failed write or a failed rename.
bool Machine::WriteStateRecord(std::string_view name, std::string_view text)
{
    if (!IsStateRecordName(name))
        return false;
    const std::string path = StateFolder() + "/" + std::string(name);
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out)
            return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

// Holds the journal mutex so a concurrent Journal line is not read half written; a missing journal
// gives no lines.
std::vector<std::string> Machine::JournalLines() const
{
    std::lock_guard lock(g_journalMutex);
    std::vector<std::string> lines;
    std::ifstream in(StateFolder() + "/journal.log", std::ios::binary);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Runs start-up steps in order: pending file renames, WININIT.INI, the paging-file note, the
// clipboard, then a RESTART journal line; returns one text per action.
std::vector<std::string> Machine::Reboot()
{
    std::vector<std::string> done = m_files->ApplyPendingFileRenameOperations();

    // Windows 9x carries out WININIT.INI's [rename] section at start-up: "NUL=path" deletes,
    // "target=source" renames; the file is then kept as WININIT.BAK.
    const std::string wininit = m_shell->WindowsDirectory() + "\\WININIT.INI";
    // Lines are trimmed; a '[' line switches sections, and only lines with '=' inside [rename] are
    // kept, in file order.
    if (m_files->FileExists(wininit)) {
        const auto text = m_files->ReadWholeFile(wininit);
        std::vector<std::pair<std::string, std::string>> entries;
        const auto rawLines = SplitAt(text.value_or(""), '\n');
        bool inRename = false;
        for (std::string line : rawLines) {
            line = Trim(line);
            if (line.starts_with("[")) {
                inRename = EqualsNoCase(line, "[rename]");
                continue;
            }
            const std::size_t equals = line.find('=');
            if (inRename && equals != std::string::npos)
                entries.emplace_back(Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)));
        }
        for (const auto& [target, source] : entries) {
            // "NUL=C:\old.dll" deletes C:\old.dll; "C:\a.dll=C:\a.new" deletes C:\a.dll and then
            // moves C:\a.new there.
            if (EqualsNoCase(target, "NUL"))
                done.push_back(m_files->DeleteFile(source) ? "deleted " + source
                                                           : "failed " + source + ": " + SystemMessage(GetLastError()));
            else {
                // The target is deleted first so the move can take its name; the result of this
                // delete is not reported.
                m_files->DeleteFile(target);
                done.push_back(m_files->MoveFile(source, target)
                                   ? "renamed " + source + " -> " + target
                                   : "failed " + source + ": " + SystemMessage(GetLastError()));
            }
        }
        // Any older WININIT.BAK is replaced, and moving the file away means its entries are not
        // carried out again at the next restart.
        const std::string backup = m_shell->WindowsDirectory() + "\\WININIT.BAK";
        m_files->DeleteFile(backup);
        m_files->MoveFile(wininit, backup);
    }

    // Only reports the setting when it is nonzero; nothing else is done for it.
    if (OsVersion().nt) {
        std::uint32_t clear = 0;
        if (auto key = m_registry->Open(HKEY_LOCAL_MACHINE,
                                        "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management");
            key && key->GetDword("ClearPageFileAtShutdown", clear) == RegRead::Ok && clear != 0)
            done.push_back("cleared the paging file");
    }

    // What lives only in memory does not survive a restart.
    if (m_clipboard->HasData() && m_clipboard->Empty())
        done.push_back("emptied the clipboard");
    // The RESTART line is written after every other step.
    Journal("RESTART");
    return done;
}

bool Machine::RestoreShippedFiles()
{
    // The program's folders are made first so the plug-ins below have their folder.
    for (const char* folder : {"Plugins", "Settings", "Reports", "Backup", "LockerBackups", "db", "Help"})
        m_files->ForceDirectories(ProgramFolder() + folder);
    // A shipped plug-in comes back as shipped (unselected); one that exists, edited or not, is
    // never rewritten.
    bool restored = true;
    for (const TEmbeddedFile& plugin : ShippedPlugins()) {
        const std::string path = ProgramFolder() + "Plugins\\" + plugin.name;
        // Only a plug-in whose path does not exist is written; the write comes before && restored,
        // so every missing plug-in is tried even after a failure.
        if (m_files->GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES)
            restored = m_files->WriteWholeFileAtomic(path, std::string_view(plugin.data, plugin.size)) && restored;
    }
    return restored;
}

} // namespace lumexa::platform
