/*
 * Reads the mail cleaner's settings from HKLM, checks store paths, and finds where Outlook
 * Express, Eudora, Thunderbird and Windows Mail keep their mail. It also walks or lists those
 * stores for the cleaner and the settings page. Every walk passes one entry counter through its
 * recursion and stops at MailWalkMaxDepth levels. Eudora and Thunderbird walks share
 * WalkMailboxTree, which reports each mailbox path with its store root through OnMailbox and
 * checks Stopped between entries. Registry and file access all go through
 * platform::Machine::Current().
 */
#include "cleaners/MailStores.h"

#include <algorithm>
#include <utility>

#include "core/Helpers.h"
#include "core/Items.h"
#include "platform/FileSystem.h"
#include "platform/Machine.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "platform/Text.h"
#include "platform/WindowsPath.h"

namespace lumexa::cleaners {

namespace {

using platform::FindData;
using platform::HKEY_CURRENT_USER;
using platform::HKEY_LOCAL_MACHINE;

bool IsDots(std::string_view name)
{
    return name == "." || name == "..";
}

bool IsFolder(const FindData& entry)
{
    return (entry.attributes & platform::FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsLink(const FindData& entry)
{
    return (entry.attributes & platform::FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// The entries of `folder` matching `mask` ("." and ".." left out), in the layer's order. A
// failed search lists nothing. `budget` counts every entry a walk takes.
std::vector<FindData> Entries(const std::string& folder, std::string_view mask, std::size_t& budget)
{
    std::vector<FindData> entries;
    auto find = platform::Machine::Current().Files().FindFirstFile(platform::JoinPath(folder, mask));
    if (!find)
        return entries;
    do {
        // The count is checked before each entry, dots included, and it is shared by the whole
        // walk. Once it reaches MailWalkMaxEntries, this search and every later one in the walk
        // return only what they already hold, so the rest of the tree is skipped rather than just
        // this folder.
        if (budget >= MailWalkMaxEntries)
            break;
        if (IsDots(find->Data().name))
            continue;
        ++budget;
        entries.push_back(find->Data());
    } while (find->Next());
    return entries;
}

std::string RegistryString(platform::HKEY root, std::string_view key, std::string_view value)
{
    const auto opened = platform::Machine::Current().Registry().Open(root, key);
    std::string text;
    // A missing key, a missing value and a failed read all give the same empty text.
    if (!opened || opened->GetString(value, text) != platform::RegRead::Ok)
        return {};
    return text;
}

std::string SettingsKey(std::string_view key)
{
    // No separator is inserted, so MailSettingsRoot or `key` has to supply it.
    return std::string(MailSettingsRoot) + std::string(key);
}

bool Stop(const TStopQuery& stopped)
{
    // An empty query never stops the walk.
    return stopped && stopped();
}

// Eudora and Thunderbird lay out mail alike: subfolders named with folderMask (".fol", ".sbd")
// are mailboxes that hold more, beside the mailbox files named with boxMask. Each mailbox is
// reported with the store it belongs to; links are never entered or reported.
void WalkMailboxTree(const std::string& folder,
                     const char* folderMask,
                     const char* boxMask,
                     int depth,
                     std::size_t& entries,
                     const TStopQuery& stopped,
                     const std::function<void(const std::string&, const std::string&)>& report,
                     const std::string& store)
{
    if (depth > MailWalkMaxDepth)
        return;
    // Mailboxes that can hold others come first, and each is reported before its subtree is
    // walked. A file matching folderMask is reported but not entered.
    for (const FindData& entry : Entries(folder, folderMask, entries)) {
        if (Stop(stopped))
            return;
        if (IsLink(entry))
            continue;
        const std::string path = folder + "\\" + entry.name;
        if (report)
            report(path, store);
        if (IsFolder(entry))
            WalkMailboxTree(path, folderMask, boxMask, depth + 1, entries, stopped, report, store);
    }
    // Then the mailbox files themselves. Entries here are not tested for being folders, so a
    // folder matching boxMask is reported too. Thunderbird passes "*.", which Windows matches
    // against names without an extension.
    for (const FindData& entry : Entries(folder, boxMask, entries)) {
        if (Stop(stopped))
            return;
        if (!IsLink(entry) && report)
            report(folder + "\\" + entry.name, store);
    }
}

} // namespace

std::uint8_t MailItemOf(TMailClient client)
{
    // The client's enum value is its offset from the first mail item, so a value of 2 gives
    // MailItems.first + 2.
    return static_cast<std::uint8_t>(core::MailItems.first + static_cast<std::uint8_t>(client));
}

bool IsUsableStorePath(std::string_view path)
{
    // Rejects empty text, text that Trim would change (leading or trailing blanks), and anything
    // IsFolderBelowDriveRoot refuses.
    return !path.empty() && path == platform::Trim(path) && platform::IsFolderBelowDriveRoot(path);
}

std::vector<std::string> SplitMailList(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    // Both LF and CRLF endings are accepted, and empty lines are dropped. "a\r\n\r\nb\n" gives
    // {"a", "b"}; the final newline adds no empty line.
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!line.empty())
            lines.emplace_back(line);
        at = end + 1;
    }
    return lines;
}

std::string JoinMailList(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        // Lines are joined with CRLF and none follows the last. Feeding the result to
        // SplitMailList gives the same lines back, except that empty ones are lost.
        if (!text.empty())
            text += "\r\n";
        text += line;
    }
    return text;
}

std::string ReadMailSetting(std::string_view key, std::string_view value)
{
    return RegistryString(HKEY_LOCAL_MACHINE, SettingsKey(key), value);
}

bool WriteMailSettings(std::string_view key, const std::vector<std::pair<std::string, std::string>>& values)
{
    const auto created = platform::Machine::Current().Registry().Create(HKEY_LOCAL_MACHINE, SettingsKey(key));
    if (!created)
        return false;
    bool ok = true;
    for (const auto& [name, text] : values)
        ok = created->SetString(name, text) && ok;
    return ok;
}

bool MailClientInstalled(TMailClient client)
{
    // A usable stored Thunderbird profile path counts as installed even when no clients subkey
    // names Thunderbird.
    if (client == TMailClient::ThunderBird && IsUsableStorePath(ReadMailSetting(ThunderBirdKey, "path")))
        return true;
    static constexpr std::string_view Names[] = {
        "outlook express", "microsoft outlook", "eudora", "mozilla thunderbird", "windows mail"};
    // Names is indexed by the enum value, so its order has to follow TMailClient.
    const std::string_view name = Names[static_cast<std::size_t>(client)];
    const auto clients = platform::Machine::Current().Registry().Open(HKEY_LOCAL_MACHINE, MailClientsKey);
    if (!clients)
        return false;
    for (const std::string& subkey : clients->SubKeyNames())
        if (platform::LowerCase(subkey).find(name) != std::string::npos)
            return true;
    return false;
}

std::string ChangeFileExt(std::string_view path, std::string_view extension)
{
    const std::size_t separator = path.find_last_of("\\/:");
    const std::size_t dot = path.rfind('.');
    // A dot only counts when it lies after the last separator. "C:\a.b\box" with ".toc" gives
    // "C:\a.b\box.toc", and "box.mbx" gives "box.toc".
    const bool hasExtension = dot != std::string_view::npos && (separator == std::string_view::npos || dot > separator);
    return std::string(hasExtension ? path.substr(0, dot) : path) + std::string(extension);
}

// ---- TEudoraInfo

std::string TEudoraInfo::EudoraFolder()
{
    const std::string launcher = RegistryString(HKEY_CURRENT_USER, EudoraLaunchKey, "Path#1");
    // The value names Eudora's program ("C:\Eudora\Eudora.exe"); its folder holds the mailboxes.
    const std::size_t separator = launcher.find_last_of("\\/");
    if (separator == std::string::npos)
        return {};
    // The name after the last separator is cut and trailing separators are stripped, so
    // "C:\Eudora\Eudora.exe" gives "C:\Eudora".
    const std::string folder = platform::WithoutTrailingSeparators(launcher.substr(0, separator + 1));
    return IsUsableStorePath(folder) ? folder : std::string();
}

TEudoraInfo::TEudoraInfo(std::string eudoraFolder)
    : m_folder(std::move(eudoraFolder))
{}

void TEudoraInfo::Walk(const std::string& folder)
{
    if (!IsUsableStorePath(folder))
        return;
    // The counter is reset on every call, so each walk gets the full allowance. Mailboxes are
    // reported against m_folder, not against the folder walked.
    m_entries = 0;
    WalkMailboxTree(folder, "*.fol", "*.mbx", 0, m_entries, Stopped, OnMailbox, m_folder);
}

// ---- TThunderBirdInfo

TThunderBirdInfo::TThunderBirdInfo(std::string root)
    : m_root(std::move(root))
{}

void TThunderBirdInfo::Walk()
{
    if (!IsUsableStorePath(m_root))
        return;
    m_entries = 0;
    // Each subfolder of the root is walked as a separate tree, and files at the root are ignored.
    // All trees share one counter and report m_root as their store, so relative names begin with
    // the subfolder, as in "\Local Folders\Inbox".
    for (const FindData& account : Entries(m_root, "*.*", m_entries)) {
        if (Stop(Stopped))
            return;
        if (IsFolder(account) && !IsLink(account))
            WalkMailboxTree(m_root + "\\" + account.name, "*.sbd", "*.", 0, m_entries, Stopped, OnMailbox, m_root);
    }
}

// ---- TOEInfo

TOEInfo::TOEInfo()
{
    platform::Registry& registry = platform::Machine::Current().Registry();
    const auto identities = registry.Open(HKEY_CURRENT_USER, IdentitiesKey);
    if (!identities)
        return;
    std::string defaultId;
    identities->GetString("Default User ID", defaultId);
    for (const std::string& id : identities->SubKeyNames()) {
        TOEIdentity identity;
        identity.id = id;
        identity.isDefault = platform::EqualsNoCase(id, defaultId);
        const std::string key = std::string(IdentitiesKey) + "\\" + id;
        identity.userName = RegistryString(HKEY_CURRENT_USER, key, "Username");
        const std::string versions = key + "\\Software\\Microsoft\\Outlook Express";
        if (const auto versionKey = registry.Open(HKEY_CURRENT_USER, versions)) {
            const std::vector<std::string> names = versionKey->SubKeyNames();
            if (!names.empty()) {
                // The last subkey name, in the order the registry layer returns them, is taken as
                // the version. An identity without that key is still listed, with no version or
                // store root.
                identity.version = names.back();
                const std::string root =
                    RegistryString(HKEY_CURRENT_USER, versions + "\\" + identity.version, "Store Root");
                if (!root.empty())
                    identity.storeRoot = platform::Machine::Current().Shell().ExpandEnvironmentStrings(root);
            }
        }
        m_identities.push_back(std::move(identity));
    }
}

std::optional<TOEIdentity> TOEInfo::Default() const
{
    // Returns the first identity whose id matched "Default User ID", or nullopt when none did.
    for (const TOEIdentity& identity : m_identities)
        if (identity.isDefault)
            return identity;
    return std::nullopt;
}

// ---- listings for the settings page

namespace {

void ListDbx(const std::string& folder, int depth, std::size_t& budget, std::vector<std::string>& names)
{
    if (depth > MailWalkMaxDepth)
        return;
    for (const FindData& entry : Entries(folder, "*.*", budget)) {
        if (IsLink(entry))
            continue;
        if (IsFolder(entry)) {
            // Subfolders are always entered, whatever their names. Only the file names are
            // collected, so a database name found in several folders is listed once.
            ListDbx(folder + "\\" + entry.name, depth + 1, budget, names);
            continue;
        }
        // folders.dbx is left off the list because the cleaner never empties it.
        if (!platform::EndsWithNoCase(entry.name, ".dbx") || platform::EqualsNoCase(entry.name, "folders.dbx"))
            continue;
        if (!core::ListContainsText(names, entry.name))
            names.push_back(entry.name);
    }
}

void ListFolders(const std::string& root,
                 const std::string& relative,
                 int depth,
                 std::size_t& budget,
                 std::vector<std::string>& folders)
{
    if (depth > MailWalkMaxDepth)
        return;
    for (const FindData& entry : Entries(root + relative, "*.*", budget)) {
        if (!IsFolder(entry) || IsLink(entry))
            continue;
        // Paths are relative to the root and begin with "\", for example "\Inbox\Sub". Each parent
        // comes before its children, and the root itself is not listed.
        const std::string child = relative + "\\" + entry.name;
        folders.push_back(child);
        ListFolders(root, child, depth + 1, budget, folders);
    }
}

} // namespace

std::vector<std::string> ListOEDatabaseFiles(const std::string& storeFolder)
{
    std::vector<std::string> names;
    if (!IsUsableStorePath(storeFolder))
        return names;
    std::size_t budget = 0;
    // Trailing separators are stripped so that joined paths carry exactly one backslash.
    ListDbx(platform::WithoutTrailingSeparators(storeFolder), 0, budget, names);
    return names;
}

std::string WindowsMailStoreRoot()
{
    const std::string root = platform::Machine::Current().Shell().ExpandEnvironmentStrings(
        RegistryString(HKEY_CURRENT_USER, WindowsMailKey, "Store Root"));
    // The value is expanded before it is checked, and an unusable root yields empty text, which
    // the cleaner treats as no store.
    return IsUsableStorePath(root) ? platform::WithoutTrailingSeparators(root) : std::string();
}

std::vector<std::string> ListWindowsMailFolders(const std::string& storeRoot)
{
    std::vector<std::string> folders;
    if (!IsUsableStorePath(storeRoot))
        return folders;
    std::size_t budget = 0;
    ListFolders(platform::WithoutTrailingSeparators(storeRoot), "", 0, budget, folders);
    return folders;
}

} // namespace lumexa::cleaners
