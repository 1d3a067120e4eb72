#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the mail clients cleaner and its settings page share: where each client keeps its mail,
// the readers that list what can be picked (Outlook Express identities, Eudora mailboxes,
// Thunderbird mailboxes) and the stored selections. Every name a reader meets on disk and every
// registry value it reads is outside input: walks are bounded in depth and in entries, never
// enter symbolic links or mount points, and a store path that is empty or relative is no store.
namespace lumexa::cleaners {

// The selections live below HKEY_LOCAL_MACHINE "SOFTWARE\Orvanta\Lumexa\Settings\" + key.
inline constexpr std::string_view MailSettingsRoot = "SOFTWARE\\Orvanta\\Lumexa\\Settings\\";
inline constexpr std::string_view OutlookExpressKey = "OutlookExpress";
inline constexpr std::string_view MsOutlookKey = "MsOutlook";
inline constexpr std::string_view EudoraKey = "Eudora";
inline constexpr std::string_view ThunderBirdKey = "ThunderBird";
inline constexpr std::string_view WinMailKey = "WinMail";

// Where the clients keep their settings (HKEY_CURRENT_USER) and where installers register mail
// clients (HKEY_LOCAL_MACHINE).
inline constexpr std::string_view EudoraLaunchKey = "Software\\Qualcomm\\Eudora\\LaunchManager";
inline constexpr std::string_view WindowsMailKey = "Software\\Microsoft\\Windows Mail";
inline constexpr std::string_view IdentitiesKey = "Identities";
inline constexpr std::string_view MailClientsKey = "\\software\\clients\\mail";

// How deep a reader walks below its root, and how many entries it takes in all: a store holds a
// few hundred folders; a loop of junctions or a hostile tree must not hang the page or the run.
inline constexpr int MailWalkMaxDepth = 32;
inline constexpr std::size_t MailWalkMaxEntries = 100000;

enum class TMailClient : std::uint8_t
{
    OutlookExpress,
    Outlook,
    Eudora,
    ThunderBird,
    WinMail,
};

// The trace item of a client (115..119).
std::uint8_t MailItemOf(TMailClient client);

// An absolute folder below a drive root: anything else (empty, relative, a drive root) would
// make a reader or a cleaner work in the current folder or over a whole drive.
bool IsUsableStorePath(std::string_view path);

// A stored list: one entry per line, lines separated by CR LF (a lone LF is taken too); empty
// lines are dropped.
std::vector<std::string> SplitMailList(std::string_view text);
std::string JoinMailList(const std::vector<std::string>& lines);
// A string value of a selection key (value names ignoring case); empty when missing.
std::string ReadMailSetting(std::string_view key, std::string_view value);
// Writes string values of a selection key, creating it. False when a write failed.
bool WriteMailSettings(std::string_view key, const std::vector<std::pair<std::string, std::string>>& values);

// A client counts as installed when a subkey of HKEY_LOCAL_MACHINE "\software\clients\mail",
// lower-cased, contains its name ("outlook express", "microsoft outlook", "eudora", "mozilla
// thunderbird", "windows mail"). A Thunderbird of the host also counts once the user has chosen
// its profile (a usable "path" stored in the "ThunderBird" key).
bool MailClientInstalled(TMailClient client);

// The path with the extension of its last component replaced ("" removes it): Delphi's
// ChangeFileExt, which the stored Thunderbird lines go through.
std::string ChangeFileExt(std::string_view path, std::string_view extension);

// The Thunderbird line the settings page stores for a mailbox path relative to "Mail"
// ("\Local Folders\Inbox" -> "\Local Folders\Inbox.sbd"), and the mailbox a stored line selects.
inline std::string ThunderBirdStoredLine(std::string_view relative)
{
    return ChangeFileExt(relative, ".sbd");
}
inline std::string ThunderBirdMailboxOfLine(std::string_view line)
{
    return ChangeFileExt(line, "");
}

// A reader's walk stops early when this returns true (the cleaner's Terminated).
using TStopQuery = std::function<bool()>;

// Eudora's mailboxes: ".fol" folders and ".mbx" mailbox files below the Eudora folder.
class TEudoraInfo
{
public:
    // Raised for every mailbox or folder found: its full path and the Eudora folder.
    std::function<void(const std::string& path, const std::string& eudoraFolder)> OnMailbox;
    TStopQuery Stopped;

    // The folder part of HKEY_CURRENT_USER "Software\Qualcomm\Eudora\LaunchManager" "Path#1",
    // without its trailing "\"; empty when missing or not a usable store path.
    static std::string EudoraFolder();

    explicit TEudoraInfo(std::string eudoraFolder);
    const std::string& Folder() const { return m_folder; }
    // Every "*.fol" entry (reported, then walked), then every "*.mbx" entry. An unusable
    // folder does nothing.
    void Walk(const std::string& folder);

private:
    std::string m_folder;
    std::size_t m_entries = 0;
};

// Thunderbird's mailboxes below a profile's "Mail" folder: mbox files without extension and the
// ".sbd" folders that hold their subfolders. The ".msf" indexes beside them are not mailboxes.
class TThunderBirdInfo
{
public:
    // Raised for every mailbox file and ".sbd" folder: its full path and the root.
    std::function<void(const std::string& path, const std::string& root)> OnMailbox;
    TStopQuery Stopped;

    explicit TThunderBirdInfo(std::string root);
    const std::string& Root() const { return m_root; }
    // For each account folder of the root: its ".sbd" entries (reported, then walked the same
    // way), then its entries without extension. An unusable root does nothing.
    void Walk();

private:
    std::string m_root;
    std::size_t m_entries = 0;
};

// One Outlook Express identity.
struct TOEIdentity
{
    std::string id;
    bool isDefault = false;
    std::string userName;
    std::string version;
    std::string storeRoot;
    friend bool operator==(const TOEIdentity&, const TOEIdentity&) = default;
};
using TOEIdentitiesArr = std::vector<TOEIdentity>;

// The Outlook Express identities of HKEY_CURRENT_USER "Identities".
class TOEInfo
{
public:
    TOEInfo();
    std::size_t Count() const { return m_identities.size(); }
    const TOEIdentitiesArr& Identities() const { return m_identities; }
    // The first identity marked default; nullopt when none is.
    std::optional<TOEIdentity> Default() const;

private:
    TOEIdentitiesArr m_identities;
};

// A Thunderbird profile found by the identity search: the profile's name and its folder.
struct TThunderBirdProfile
{
    std::string userName;
    std::string path;
    friend bool operator==(const TThunderBirdProfile&, const TThunderBirdProfile&) = default;
};

// The ".dbx" files of an Outlook Express store folder and its plain subfolders, as the settings
// page lists them (file names, "folders.dbx" left out, each name once). Empty for an unusable
// folder: the page would otherwise list the current folder or a whole drive.
std::vector<std::string> ListOEDatabaseFiles(const std::string& storeFolder);

// The Windows Mail store root: HKEY_CURRENT_USER "Software\Microsoft\Windows Mail" "Store Root"
// with environment variables expanded; empty when missing or not a usable store path.
std::string WindowsMailStoreRoot();
// Every folder below a Windows Mail store root, as paths relative to it beginning with "\",
// parents before their children. Empty for an unusable root.
std::vector<std::string> ListWindowsMailFolders(const std::string& storeRoot);

} // namespace lumexa::cleaners
