/*
 * Loads and saves the broken-shortcut options as DWORD values under HKEY_LOCAL_MACHINE, turns them
 * into the folders to walk and the drive roots to ignore, and runs the scan on a worker thread
 * created suspended. The constructor hands both lists to a matcher that looks only at "*.lnk"
 * files and treats the ignored drive roots as excluded folders. Execute walks each folder through
 * WalkFolder; Classify judges every link, and only broken or unreadable ones reach OnFile on the
 * user-interface thread, followed by OnDone.
 */
#include "disktools/BrokenShortcut.h"

#include <memory>

#include "core/FileVersion.h"
#include "core/Helpers.h"
#include "disktools/FolderWalk.h"
#include "platform/FileSystem.h"
#include "platform/Machine.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "platform/ShellLink.h"
#include "platform/Text.h"

namespace lumexa::disktools {

namespace {

using platform::RegKey;
using platform::RegRead;

// Pairs a registry value name with the flag it stores, so Load and Save walk one table and cannot
// disagree on names.
struct TOptionValue
{
    const char* name;
    bool TShortcutOption::*field;
};

constexpr TOptionValue OptionValues[] = {
    {"Desktop", &TShortcutOption::Desktop},
    {"RecDoc", &TShortcutOption::RecDoc},
    {"StartMenu", &TShortcutOption::StartMenu},
    {"Cdrom", &TShortcutOption::Cdrom},
    {"RemDrv", &TShortcutOption::RemDrv},
    {"Net", &TShortcutOption::Net},
};

std::string CommaList(const std::vector<std::string>& items)
{
    return core::JoinList(items, ',');
}

// A third character is required, so a bare "\\" is not taken for a share.
bool IsUnc(std::string_view path)
{
    return path.size() > 2 && path[0] == '\\' && path[1] == '\\';
}

} // namespace

TShortcutOption TShortcutOption::Load()
{
    TShortcutOption options;
    // Create rather than open, so a missing key is made; if even that fails the defaults come back
    // unchanged.
    const std::unique_ptr<RegKey> key =
        platform::Machine::Current().Registry().Create(platform::HKEY_LOCAL_MACHINE, ShortcutOptionKey);
    if (!key)
        return options;
    for (const auto& value : OptionValues) {
        std::uint32_t stored = 0;
        // A value that is absent or not readable as a DWORD keeps its default; any nonzero stored
        // number reads as true.
        if (key->GetDword(value.name, stored) == RegRead::Ok)
            options.*value.field = stored != 0;
    }
    return options;
}

bool TShortcutOption::Save() const
{
    const std::unique_ptr<RegKey> key =
        platform::Machine::Current().Registry().Create(platform::HKEY_LOCAL_MACHINE, ShortcutOptionKey);
    if (!key)
        return false;
    bool ok = true;
    // The write stands before "&& ok" so that one failure does not skip the later writes; the
    // result is false if any write failed.
    for (const auto& value : OptionValues)
        ok = key->SetDword(value.name, this->*value.field ? 1 : 0) && ok;
    return ok;
}

std::vector<std::string> TShortcutOption::ScanFolders() const
{
    platform::Shell& shell = platform::Machine::Current().Shell();
    std::vector<std::string> folders;
    // The fixed order desktop, Start menu, recent documents sets the order in which the folders
    // are scanned.
    const std::pair<bool, platform::Csidl> locations[] = {{Desktop, platform::Csidl::DesktopDirectory},
                                                          {StartMenu, platform::Csidl::StartMenu},
                                                          {RecDoc, platform::Csidl::Recent}};
    for (const auto& [checked, csidl] : locations) {
        if (!checked)
            continue;
        // A location the shell cannot resolve, or resolves to an empty string, is skipped.
        if (auto folder = shell.SpecialFolder(csidl); folder && !folder->empty())
            folders.push_back(core::ExcludeTrailingSlash(*folder));
    }
    return folders;
}

std::vector<std::string> TShortcutOption::IgnoredDrives() const
{
    std::vector<std::string> roots;
    // With no drive kind ignored, the drives are not enumerated at all.
    if (!Cdrom && !RemDrv && !Net)
        return roots;
    platform::FileSystem& files = platform::Machine::Current().Files();
    // Each root as GetLogicalDriveStrings gives it (such as "E:\") is kept when its type matches
    // any checked kind.
    for (const std::string& root : files.GetLogicalDriveStrings()) {
        const platform::DriveType type = files.GetDriveType(root);
        if ((Cdrom && type == platform::DriveType::CdRom) || (RemDrv && type == platform::DriveType::Removable) ||
            (Net && type == platform::DriveType::Remote))
            roots.push_back(root);
    }
    return roots;
}

TBrokenShortcut::TBrokenShortcut(const TShortcutOption& options)
    : TBrokenShortcut(options.ScanFolders(), options)
{}

// m_matcher is declared after m_folders and m_ignoredDrives, so both are filled before it is built
// from their comma-joined lists; reordering the members would build it from members not yet
// constructed.
TBrokenShortcut::TBrokenShortcut(std::vector<std::string> folders, const TShortcutOption& options)
    : TThread(true)
    , m_folders(ScanRoots(folders))
    , m_ignoredDrives(options.IgnoredDrives())
    , m_ignoreUnc(options.Net)
    , m_matcher("*.lnk", "", CommaList(m_folders), CommaList(m_ignoredDrives))
{}

TBrokenShortcut::~TBrokenShortcut()
{
    // Stops and joins the worker before the members it reads are destroyed.
    StopAndWait();
}

TShortcutState TBrokenShortcut::Classify(const std::string& linkPath) const
{
    platform::FileSystem& files = platform::Machine::Current().Files();
    // When ReadShellLink yields nothing, the link is Damaged and is listed like a broken one.
    const auto link = platform::ReadShellLink(files, linkPath);
    if (!link)
        return TShortcutState::Damaged;
    const std::string target = link->TargetPath();
    // Removing a link that names no file-system object would lose a working Start-menu entry
    // (an installer's advertised shortcut, a URL, a Control Panel item): nothing tells it broken.
    if (target.empty() || link->advertised)
        return TShortcutState::NoFileTarget;
    // Tested before existence, so a target on an ignored drive, or with Net on a "\\server" share,
    // is never looked up and never reported broken.
    if (m_matcher.InExcludedFolders(target) || (m_ignoreUnc && IsUnc(target)))
        return TShortcutState::Ignored;
    // A target that is a folder counts as working too.
    if (files.FileExists(target) || files.DirectoryExists(target))
        return TShortcutState::Working;
    return TShortcutState::Broken;
}

void TBrokenShortcut::Execute()
{
    for (const std::string& folder : m_folders) {
        // A stop is seen here only between folders; within a folder the walk's stopped hook checks
        // it.
        if (Terminated())
            break;
        ScanFolder(folder);
    }
    // OnDone fires even after a stop.
    if (OnDone)
        Synchronize([this] { OnDone(); });
}

void TBrokenShortcut::ScanFolder(const std::string& folder)
{
    TWalkHooks hooks;
    hooks.stopped = [this] { return Terminated(); };
    // Synchronize waits for the callback to finish, so capturing `entered` by reference stays
    // valid.
    if (OnFolder)
        hooks.folderEntered = [this](const std::string& entered) { Synchronize([&] { OnFolder(entered); }); };
    // A link named ".lnk" is not a shell link file of this folder: the walk never hands it over.
    hooks.file = [this](const std::string& parent, const platform::FindData& entry) {
        // `parent` has no trailing backslash, so one is put in between.
        const TShortcutState state = Classify(parent + "\\" + entry.name);
        // Working, NoFileTarget and Ignored links are dropped without any event.
        if (state != TShortcutState::Broken && state != TShortcutState::Damaged)
            return;
        // Icon index -1 (unknown) and an empty version: this scan fills in neither.
        TFileInfo info{parent, entry, -1, {}};
        if (OnFile)
            Synchronize([&] { OnFile(std::move(info)); });
    };
    // WalkFolder filters entries through m_matcher before calling the hooks.
    WalkFolder(folder, m_matcher, hooks);
}

} // namespace lumexa::disktools
