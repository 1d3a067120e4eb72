/*
 * Derives the machine's Windows view of folders, environment and shell calls from its
 * configuration. DefaultSpecialFolder holds the fixed table of folders for each version. Shell's
 * folder queries pass it the machine's current version and user on each call, without caching.
 * DefaultSpecialFolders lists a version's folders by running kAllFolders through it. The
 * constructor fills the environment block once, from those folders and from HostUserFolders, which
 * maps the host's home and XDG folders to Z: paths; variable lookup and %NAME% expansion read only
 * that block. DisplayName and ShellExecute query the machine's FileSystem, and ShellExecute writes
 * each call to the machine's journal.
 */
#include "platform/Shell.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>

#include "platform/FileSystem.h"
#include "platform/Machine.h"
#include "platform/Text.h"
#include "platform/files/WindowsPaths.h"

namespace lumexa::platform {

namespace {

// Versions whose user profiles live under "C:\Documents and Settings".
bool IsNtProfileLayout(WindowsVersion v)
{
    return v == WindowsVersion::Win2000 || v == WindowsVersion::WinXP || v == WindowsVersion::Win2003;
}

// Versions whose user profiles live under "C:\Users".
bool IsVistaLayout(WindowsVersion v)
{
    return v == WindowsVersion::Vista || v == WindowsVersion::Win7;
}

// Win2000 gives "C:\WINNT" and Vista and Win7 give "C:\Windows". Every other version, Win98
// included, gives "C:\WINDOWS".
std::string WindowsFolderOf(WindowsVersion v)
{
    switch (v) {
    case WindowsVersion::Win2000:
        return "C:\\WINNT";
    case WindowsVersion::Vista:
    case WindowsVersion::Win7:
        return "C:\\Windows";
    default:
        return "C:\\WINDOWS";
    }
}

// The folders DefaultSpecialFolders tries, in the order its result keeps. Csidl::Desktop is not
// listed, so that result has DesktopDirectory but never a Desktop entry, even though
// DefaultSpecialFolder answers both.
constexpr std::array kAllFolders{
    Csidl::Programs,
    Csidl::Personal,
    Csidl::Favorites,
    Csidl::Startup,
    Csidl::Recent,
    Csidl::SendTo,
    Csidl::StartMenu,
    Csidl::DesktopDirectory,
    Csidl::NetHood,
    Csidl::Templates,
    Csidl::CommonStartMenu,
    Csidl::CommonPrograms,
    Csidl::CommonDesktopDirectory,
    Csidl::AppData,
    Csidl::PrintHood,
    Csidl::LocalAppData,
    Csidl::InternetCache,
    Csidl::Cookies,
    Csidl::History,
    Csidl::CommonAppData,
    Csidl::Windows,
    Csidl::System,
    Csidl::ProgramFiles,
    Csidl::Profile,
    Csidl::ProgramFilesCommon,
};

// The Windows path under Z: of an existing host folder; nullopt when the machine has no Z:, the
// folder is missing or lies outside Z:'s folder, or a name on the way has no Windows form. Links
// on the way are resolved first, as the machine's file system walks through none.
std::optional<std::string> HostFolderOnZ(const MachineConfig& config, const std::string& hostFolder)
{
    // Only the drive lettered 'Z' is searched for; a relative host folder is refused before any
    // file system call.
    const auto z = std::find_if(
        config.drives.begin(), config.drives.end(), [](const DriveConfig& drive) { return drive.letter == 'Z'; });
    if (z == config.drives.end() || hostFolder.empty() || hostFolder.front() != '/')
        return std::nullopt;
    std::error_code error;
    // canonical fails for a missing folder and resolves links and "..", so the prefix test below
    // compares real paths.
    const std::string folder = std::filesystem::canonical(hostFolder, error).string();
    if (error || !std::filesystem::is_directory(folder, error))
        return std::nullopt;
    // Z:'s own host path is made canonical as well, so that a link in either path cannot make the
    // prefix test miss.
    const std::string root = std::filesystem::canonical(z->hostPath, error).string();
    if (error)
        return std::nullopt;
    // The folder's part below Z:'s root. With root "/home/u", folder "/home/u/docs" gives "docs"
    // and "/home/u" gives "". The trailing "/" in the test keeps "/home/uv" from counting as
    // inside. A root of "/" holds every folder.
    std::string rest;
    if (root == "/")
        rest = folder.substr(1);
    else if (folder == root)
        rest.clear();
    else if (folder.starts_with(root + "/"))
        rest = folder.substr(root.size() + 1);
    else
        return std::nullopt;
    std::string path = "Z:";
    // Each component is mapped on its own; one without a Windows form makes the whole folder
    // unreachable.
    for (const std::string& component : SplitAt(rest, '/')) {
        if (component.empty())
            continue;
        const auto name = files::MapHostComponent(component);
        if (!name)
            return std::nullopt;
        path += "\\" + *name;
    }
    // When the folder is Z:'s root itself, "Z:" becomes "Z:\" so the result names the root, not
    // the drive's current folder.
    return path.size() == 2 ? path + "\\" : path;
}

// The process's own environment variable, when set and not empty.
std::optional<std::string> ProcessVariable(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !*value)
        return std::nullopt;
    return std::string(value);
}

} // namespace

// The home is config.hostHome, else $HOME, and with neither there is nothing to return. `own`
// tells whether the process's XDG variables may be used: it holds when the home came from $HOME,
// or when the configured home is the same file as $HOME. An error from equivalent counts as not
// the same.
std::vector<std::pair<std::string, std::string>> HostUserFolders(const MachineConfig& config)
{
    std::vector<std::pair<std::string, std::string>> folders;
    const auto processHome = ProcessVariable("HOME");
    std::string home = config.hostHome;
    bool own = home.empty();
    if (own) {
        if (!processHome)
            return folders;
        home = *processHome;
    } else if (processHome) {
        std::error_code error;
        own = std::filesystem::equivalent(home, *processHome, error) && !error;
    }
    // The XDG folders of this process belong to its own home only: a machine that names another
    // home takes the default layout under it. A relative XDG value is ignored, as the XDG rules
    // say.
    auto xdg = [&](const char* variable, const char* fallback) {
        // Outside the process's own home, or when the variable is unset, empty or relative, the
        // default under the home is used: "/home/u" gives "/home/u/.cache".
        if (own)
            if (const auto value = ProcessVariable(variable); value && value->front() == '/')
                return *value;
        return home + "/" + fallback;
    };
    const std::pair<const char*, std::string> wanted[] = {
        {"LUMEXA_HOST_HOME", home},
        {"LUMEXA_HOST_CACHE", xdg("XDG_CACHE_HOME", ".cache")},
        {"LUMEXA_HOST_CONFIG", xdg("XDG_CONFIG_HOME", ".config")},
        {"LUMEXA_HOST_DATA", xdg("XDG_DATA_HOME", ".local/share")},
    };
    // A folder that is missing or that Z: does not reach is dropped, so the result may hold
    // anywhere from zero to four entries.
    for (const auto& [name, folder] : wanted)
        if (const auto path = HostFolderOnZ(config, folder))
            folders.emplace_back(name, *path);
    return folders;
}

// The Windows, System, Program Files and Common Files folders are answered first, for every
// version. After that the version's layout decides, and a version in no layout gets nullopt for
// all other folders.
std::optional<std::string> DefaultSpecialFolder(WindowsVersion version, std::string_view user, Csidl csidl)
{
    const std::string windows = WindowsFolderOf(version);
    switch (csidl) {
    case Csidl::Windows:
        return windows;
    case Csidl::System:
        // Only Win98 uses "SYSTEM"; every other version, including one in no layout, gets
        // "system32".
        return windows + (version == WindowsVersion::Win98 ? "\\SYSTEM" : "\\system32");
    case Csidl::ProgramFiles:
        return std::string("C:\\Program Files");
    case Csidl::ProgramFilesCommon:
        return std::string("C:\\Program Files\\Common Files");
    default:
        break;
    }

    // Win98 has no Profile, PrintHood, LocalAppData or common folders, so those fall to the
    // default and give nullopt.
    if (version == WindowsVersion::Win98) {
        // Windows 9x keeps one set of folders inside the Windows folder.
        switch (csidl) {
        case Csidl::Desktop:
        case Csidl::DesktopDirectory:
            return windows + "\\Desktop";
        case Csidl::Programs:
            return windows + "\\Start Menu\\Programs";
        case Csidl::Startup:
            return windows + "\\Start Menu\\Programs\\StartUp";
        case Csidl::StartMenu:
            return windows + "\\Start Menu";
        case Csidl::Personal:
            return std::string("C:\\My Documents");
        case Csidl::Favorites:
            return windows + "\\Favorites";
        case Csidl::Recent:
            return windows + "\\Recent";
        case Csidl::SendTo:
            return windows + "\\SendTo";
        case Csidl::NetHood:
            return windows + "\\NetHood";
        case Csidl::Templates:
            return windows + "\\ShellNew";
        case Csidl::AppData:
            return windows + "\\Application Data";
        case Csidl::InternetCache:
            return windows + "\\Temporary Internet Files";
        case Csidl::Cookies:
            return windows + "\\Cookies";
        case Csidl::History:
            return windows + "\\History";
        default:
            return std::nullopt;
        }
    }

    if (IsNtProfileLayout(version)) {
        // The user name is used as given; an empty one gives a profile path ending in a backslash.
        const std::string profile = "C:\\Documents and Settings\\" + std::string(user);
        const std::string allUsers = "C:\\Documents and Settings\\All Users";
        switch (csidl) {
        case Csidl::Profile:
            return profile;
        case Csidl::Desktop:
        case Csidl::DesktopDirectory:
            return profile + "\\Desktop";
        case Csidl::Programs:
            return profile + "\\Start Menu\\Programs";
        case Csidl::Startup:
            return profile + "\\Start Menu\\Programs\\Startup";
        case Csidl::StartMenu:
            return profile + "\\Start Menu";
        case Csidl::Personal:
            return profile + "\\My Documents";
        case Csidl::Favorites:
            return profile + "\\Favorites";
        case Csidl::Recent:
            return profile + "\\Recent";
        case Csidl::SendTo:
            return profile + "\\SendTo";
        case Csidl::NetHood:
            return profile + "\\NetHood";
        case Csidl::PrintHood:
            return profile + "\\PrintHood";
        case Csidl::Templates:
            return profile + "\\Templates";
        case Csidl::AppData:
            return profile + "\\Application Data";
        case Csidl::LocalAppData:
            return profile + "\\Local Settings\\Application Data";
        case Csidl::InternetCache:
            return profile + "\\Local Settings\\Temporary Internet Files";
        case Csidl::Cookies:
            return profile + "\\Cookies";
        case Csidl::History:
            return profile + "\\Local Settings\\History";
        case Csidl::CommonAppData:
            return allUsers + "\\Application Data";
        case Csidl::CommonDesktopDirectory:
            return allUsers + "\\Desktop";
        case Csidl::CommonStartMenu:
            return allUsers + "\\Start Menu";
        case Csidl::CommonPrograms:
            return allUsers + "\\Start Menu\\Programs";
        default:
            return std::nullopt;
        }
    }

    if (IsVistaLayout(version)) {
        const std::string profile = "C:\\Users\\" + std::string(user);
        const std::string roaming = profile + "\\AppData\\Roaming";
        const std::string local = profile + "\\AppData\\Local";
        switch (csidl) {
        case Csidl::Profile:
            return profile;
        case Csidl::Desktop:
        case Csidl::DesktopDirectory:
            return profile + "\\Desktop";
        case Csidl::Programs:
            return roaming + "\\Microsoft\\Windows\\Start Menu\\Programs";
        case Csidl::Startup:
            return roaming + "\\Microsoft\\Windows\\Start Menu\\Programs\\Startup";
        case Csidl::StartMenu:
            return roaming + "\\Microsoft\\Windows\\Start Menu";
        case Csidl::Personal:
            return profile + "\\Documents";
        case Csidl::Favorites:
            return profile + "\\Favorites";
        case Csidl::Recent:
            return roaming + "\\Microsoft\\Windows\\Recent";
        case Csidl::SendTo:
            return roaming + "\\Microsoft\\Windows\\SendTo";
        case Csidl::NetHood:
            return roaming + "\\Microsoft\\Windows\\Network Shortcuts";
        case Csidl::PrintHood:
            return roaming + "\\Microsoft\\Windows\\Printer Shortcuts";
        case Csidl::Templates:
            return roaming + "\\Microsoft\\Windows\\Templates";
        case Csidl::AppData:
            return roaming;
        case Csidl::LocalAppData:
            return local;
        case Csidl::InternetCache:
            return local + "\\Microsoft\\Windows\\Temporary Internet Files";
        case Csidl::Cookies:
            return roaming + "\\Microsoft\\Windows\\Cookies";
        case Csidl::History:
            return local + "\\Microsoft\\Windows\\History";
        case Csidl::CommonAppData:
            return std::string("C:\\ProgramData");
        case Csidl::CommonDesktopDirectory:
            return std::string("C:\\Users\\Public\\Desktop");
        case Csidl::CommonStartMenu:
            return std::string("C:\\ProgramData\\Microsoft\\Windows\\Start Menu");
        case Csidl::CommonPrograms:
            return std::string("C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs");
        default:
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Folders the version lacks are skipped, so the result only holds kAllFolders entries that
// DefaultSpecialFolder answers.
std::vector<std::pair<Csidl, std::string>> DefaultSpecialFolders(WindowsVersion version, std::string_view user)
{
    std::vector<std::pair<Csidl, std::string>> folders;
    for (const Csidl csidl : kAllFolders)
        if (auto path = DefaultSpecialFolder(version, user, csidl))
            folders.emplace_back(csidl, std::move(*path));
    return folders;
}

// `set` keys each variable by its upper-cased name and records the spelling it was given. A later
// set of the same name in any case replaces both the value and the spelling. The order of the
// calls below therefore decides which spelling wins.
Shell::Shell(Machine& machine)
    : m_machine(machine)
{
    const MachineConfig& config = machine.Config();
    const WindowsVersion version = config.version;
    const std::string windows = WindowsDirectory();
    auto set = [this](const std::string& name, const std::string& value) {
        m_environment[UpperCase(name)] = value;
        m_originalNames[UpperCase(name)] = name;
    };
    set("windir", windows);
    set("TEMP", ExcludeTrailing(TempPath()));
    set("TMP", ExcludeTrailing(TempPath()));
    // The host folders are set after windir, TEMP and TMP, but before the version's own variables.
    for (const auto& [name, path] : HostUserFolders(config))
        set(name, path);
    // Win98 gets only the DOS variables and returns before any profile-based variable is set.
    if (version == WindowsVersion::Win98) {
        set("winbootdir", windows);
        set("COMSPEC", windows + "\\COMMAND.COM");
        set("PATH", windows + ";" + windows + "\\COMMAND");
        set("PROMPT", "$p$g");
        return;
    }
    // Dereferenced without a check, so from here the version must have a profile layout (NT or
    // Vista).
    const std::string profile = *SpecialFolder(Csidl::Profile);
    set("ALLUSERSPROFILE",
        version == WindowsVersion::Vista || version == WindowsVersion::Win7
            ? std::string("C:\\ProgramData")
            : std::string("C:\\Documents and Settings\\All Users"));
    set("APPDATA", *SpecialFolder(Csidl::AppData));
    if (version == WindowsVersion::Vista || version == WindowsVersion::Win7) {
        set("LOCALAPPDATA", *SpecialFolder(Csidl::LocalAppData));
        set("PUBLIC", "C:\\Users\\Public");
        set("ProgramData", "C:\\ProgramData");
    }
    set("CommonProgramFiles", "C:\\Program Files\\Common Files");
    set("COMPUTERNAME", config.computer);
    set("ComSpec", SystemDirectory() + "\\cmd.exe");
    set("HOMEDRIVE", "C:");
    set("HOMEPATH", profile.substr(2));
    set("NUMBER_OF_PROCESSORS", "1");
    set("OS", "Windows_NT");
    set("Path", SystemDirectory() + ";" + windows + ";" + SystemDirectory() + "\\Wbem");
    set("PATHEXT", ".COM;.EXE;.BAT;.CMD;.VBS;.VBE;.JS;.JSE;.WSF;.WSH");
    set("PROCESSOR_ARCHITECTURE", "x86");
    set("ProgramFiles", "C:\\Program Files");
    set("SystemDrive", "C:");
    set("SystemRoot", windows);
    set("USERDOMAIN", config.computer);
    set("USERNAME", config.user);
    set("USERPROFILE", profile);
}

// A drive root keeps its backslash: "C:\" (size 3) stays "C:\", while "C:\TEMP\" becomes
// "C:\TEMP".
std::string Shell::ExcludeTrailing(std::string path)
{
    if (path.size() > 3 && path.back() == '\\')
        path.pop_back();
    return path;
}

std::optional<std::string> Shell::SpecialFolder(Csidl csidl) const
{
    return DefaultSpecialFolder(m_machine.Config().version, m_machine.Config().user, csidl);
}

std::string Shell::WindowsDirectory() const
{
    // Csidl::Windows is answered for every version, so the dereference cannot meet nullopt; the
    // same holds for System below.
    return *DefaultSpecialFolder(m_machine.Config().version, m_machine.Config().user, Csidl::Windows);
}

std::string Shell::SystemDirectory() const
{
    return *DefaultSpecialFolder(m_machine.Config().version, m_machine.Config().user, Csidl::System);
}

// Returned with a trailing backslash, unlike the TEMP and TMP values. NT-layout versions and any
// other version not named here take the default case, which relies on a Profile folder.
std::string Shell::TempPath() const
{
    const MachineConfig& config = m_machine.Config();
    switch (config.version) {
    case WindowsVersion::Win98:
        return WindowsDirectory() + "\\TEMP\\";
    case WindowsVersion::Vista:
    case WindowsVersion::Win7:
        return *SpecialFolder(Csidl::LocalAppData) + "\\Temp\\";
    default:
        return *SpecialFolder(Csidl::Profile) + "\\Local Settings\\Temp\\";
    }
}

std::optional<std::string> Shell::GetEnvironmentVariable(std::string_view name) const
{
    // The name is upper-cased to match the keys `set` wrote, so "windir", "WINDIR" and "WinDir"
    // all find one entry.
    const auto found = m_environment.find(UpperCase(name));
    if (found == m_environment.end())
        return std::nullopt;
    return found->second;
}

std::string Shell::ExpandEnvironmentStrings(std::string_view text) const
{
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '%') {
            out += text[i++];
            continue;
        }
        // Without a closing '%', the rest of the text, from the lone '%' on, is copied unchanged.
        const std::size_t close = text.find('%', i + 1);
        if (close == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        const std::string_view name = text.substr(i + 1, close - i - 1);
        // "%%" gives an empty name. That name is treated as unknown, so the first '%' is kept and
        // the second may open a name.
        const auto value = name.empty() ? std::nullopt : GetEnvironmentVariable(name);
        if (value) {
            out += *value;
            i = close + 1;
        } else {
            // An unknown name stays as written; its closing '%' may open the next name.
            out.append(text.substr(i, close - i));
            // Resuming at the closing '%' lets it start the next name. With windir "C:\WINDOWS"
            // and X unknown, "%X%windir%" gives "%XC:\WINDOWS".
            i = close;
        }
    }
    return out;
}

std::string Shell::DisplayName(std::string_view rootOrPath) const
{
    FileSystem& files = m_machine.Files();
    // Only a full path in drive-letter form ("C:..." ) is described. Anything shorter or without
    // ':' at index 1 gives an empty name.
    const std::string full = files.FullPath(rootOrPath);
    if (full.size() < 3 || full[1] != ':')
        return {};
    // The first three characters of the full path are taken as the drive root, such as "C:\".
    const std::string root = full.substr(0, 3);
    const DriveType type = files.GetDriveType(root);
    if (type == DriveType::NoRootDir || type == DriveType::Unknown)
        return {};
    if (full.size() > 3) {
        // A file or folder: its name as the folder stores it, else as written.
        std::string path = full;
        if (path.back() == '\\')
            path.pop_back();
        // Names holding '*' or '?' skip the search, which would otherwise match them as patterns.
        // They fall back to their written last component.
        if (path.find_first_of("*?") == std::string::npos) {
            if (auto found = files.FindFirstFile(path))
                return found->Data().name;
        }
        // With no match, the text after the last backslash is returned as written:
        // "C:\docs\new.txt" gives "new.txt".
        return path.substr(path.rfind('\\') + 1);
    }
    // The letter is upper-cased, so "c:\" is shown as "(C:)".
    const std::string letter = UpperCase(full.substr(0, 1)) + ":";
    const auto volume = files.GetVolumeInformation(root);
    if (volume && !volume->label.empty())
        return volume->label + " (" + letter + ")";
    switch (type) {
    case DriveType::CdRom:
        return "CD Drive (" + letter + ")";
    case DriveType::Removable:
        return "Removable Disk (" + letter + ")";
    case DriveType::Remote:
        return "Network Drive (" + letter + ")";
    case DriveType::RamDisk:
        return "RAM Disk (" + letter + ")";
    default:
        return "Local Disk (" + letter + ")";
    }
}

int Shell::ShellExecute(std::string_view verb, std::string_view target, std::string_view parameters)
{
    static constexpr std::array kAssociated{".exe", ".com", ".bat",  ".cmd", ".chm", ".hlp", ".txt",  ".log",
                                            ".ini", ".htm", ".html", ".url", ".bmp", ".jpg", ".jpeg", ".wav",
                                            ".doc", ".rtf", ".lnk",  ".msc", ".cpl", ".zip"};
    // Nothing is started here. The result only reflects the target: 42 for a URL, a mailto:
    // address, a folder, or an existing file with a listed extension; 31 for any other existing
    // file; 2 when the target is not found.
    int result = 2;
    const std::string text(target);
    // A target holding "://" anywhere, or starting with "mailto:" in any case, counts as a URL and
    // is not looked up on disk.
    if (text.find("://") != std::string::npos || StartsWithNoCase(text, "mailto:")) {
        result = 42;
    } else {
        FileSystem& files = m_machine.Files();
        if (files.DirectoryExists(text)) {
            result = 42;
        } else if (files.FileExists(text)) {
            result = 31; // SE_ERR_NOASSOC
            // Extensions are compared case-blind against the end of the whole target, so
            // "C:\NOTES.TXT" gives 42.
            for (const char* extension : kAssociated)
                if (EndsWithNoCase(text, extension))
                    result = 42;
        }
    }
    // The verb only reaches the journal and never changes the result. An "open" of "C:\a.txt" with
    // no parameters journals `SHELLEXEC open "C:\a.txt" -> 42`.
    std::string line = "SHELLEXEC " + std::string(verb) + " \"" + text + "\"";
    if (!parameters.empty())
        line += " " + std::string(parameters);
    line += " -> " + std::to_string(result);
    m_machine.Journal(line);
    return result;
}

} // namespace lumexa::platform
