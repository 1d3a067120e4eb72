/*
 * Registers the "mail" command group: show, select, and outlook seed/list. Show runs the mail
 * cleaner in analysis mode on a worker thread, collects what each client's item reports, and
 * prints that next to whether the client is installed, its stored enabled setting and its store.
 * Select checks that exactly one of entries or --none was given and routes by client to a
 * validator. Each validator checks the entries against what is on the machine, drops duplicates,
 * and passes the resulting value pairs to Store, which writes them under that client's settings
 * key. Every handler opens the machine before doing any work.
 */
#include <algorithm>
#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "app/CliSupport.h"
#include "cleaners/MailCleaner.h"
#include "cleaners/MailStores.h"
#include "core/Helpers.h"
#include "core/MessageTable.h"
#include "core/SecureDeleteOptions.h"
#include "core/SettingsManager.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/MapiStore.h"
#include "platform/Text.h"
#include "platform/WindowsPath.h"

// The "Email and News Eraser Settings" page without its window: what each mail client's item
// would erase (show, an analysis that changes nothing), and the selections the page stores
// (select). `mail outlook seed` fills the machine's Outlook store for scripts and trials.
namespace lumexa::app {

namespace {

using cleaners::TMailClient;
using nlohmann::ordered_json;

// Maps a command-line client name to the cleaner's client value.
struct TClientName
{
    const char* option;
    TMailClient client;
};

// This order sets both the order in which show reports clients and the list of names the CLIENT
// check accepts.
constexpr TClientName ClientNames[] = {
    {"outlook-express", TMailClient::OutlookExpress},
    {"outlook", TMailClient::Outlook},
    {"eudora", TMailClient::Eudora},
    {"thunderbird", TMailClient::ThunderBird},
    {"winmail", TMailClient::WinMail},
};

// Matches without regard to case. An unknown name falls back to OutlookExpress, although the
// CLIENT check already restricts input to these names.
TMailClient ClientOf(const std::string& option)
{
    for (const TClientName& name : ClientNames)
        if (platform::EqualsNoCase(option, name.option))
            return name.client;
    return TMailClient::OutlookExpress;
}

// ---- show

struct TFound
{
    std::string name;
    bool success = false;
    std::uint64_t size = 0;
};

// Runs the cleaner in analysis on every item: what each would erase, and nothing changes.
std::vector<std::vector<TFound>> Analyse()
{
    // One list per client. ReportErased indexes by item minus MailItems.first, so the item range
    // must span exactly these five slots.
    std::vector<std::vector<TFound>> found(5);
    cleaners::TMailCleaner cleaner(0, true, 0);
    // Selecting every mail item makes the analysis cover all clients, whatever is stored in the
    // settings.
    for (std::uint8_t item = core::MailItems.first; item <= core::MailItems.last; ++item)
        cleaner.Items.set(item);
    cleaner.Options.Method = core::MethodAnalysis;
    // Events run on the cleaner's thread; the lists are read after WaitFor.
    cleaner.ReportErased = [&found](const std::string& name, std::uint8_t item, bool success, std::uint64_t size) {
        found[item - core::MailItems.first].push_back({name, success, size});
    };
    // Resume starts the cleaner's thread and WaitFor blocks until it ends. Capturing found by
    // reference is sound only because of that wait, and it means found is complete before it is
    // returned.
    cleaner.Resume();
    cleaner.WaitFor();
    return found;
}

// The store each client's item works on, as the page shows it.
std::string StoreOf(TMailClient client)
{
    // Outlook's store is a MAPI store and has no folder path, so show prints no store for it.
    switch (client) {
    case TMailClient::OutlookExpress:
        return cleaners::ReadMailSetting(cleaners::OutlookExpressKey, "path");
    case TMailClient::Outlook:
        return {};
    case TMailClient::Eudora:
        return cleaners::TEudoraInfo::EudoraFolder();
    case TMailClient::ThunderBird:
        return cleaners::ReadMailSetting(cleaners::ThunderBirdKey, "path");
    case TMailClient::WinMail:
        return cleaners::WindowsMailStoreRoot();
    }
    return {};
}

// With --json, rows are gathered and dumped once at the end as a single document. Otherwise each
// client is printed as it is reached, followed by its erase list or "nothing to erase".
int Show(TCliContext& context, bool json)
{
    const auto found = Analyse();
    ordered_json doc = ordered_json::array();
    for (const TClientName& name : ClientNames) {
        const std::uint8_t item = cleaners::MailItemOf(name.client);
        const bool installed = cleaners::MailClientInstalled(name.client);
        // enabled is the stored setting for this item, read independently of the analysis, which
        // ran with every item selected.
        const bool enabled = core::TSettingsManager::ReadBool(item);
        const std::string store = StoreOf(name.client);
        // Uses the same index rule as Analyse: item minus MailItems.first.
        const auto& erased = found[item - core::MailItems.first];
        if (json) {
            ordered_json row{{"client", name.option},
                             {"item", item},
                             {"name", core::TSettingsManager::GetItemName(item)},
                             {"installed", installed},
                             {"enabled", enabled},
                             {"store", store}};
            ordered_json list = ordered_json::array();
            for (const TFound& entry : erased)
                list.push_back({{"name", entry.name}, {"size", entry.size}});
            row["erase"] = list;
            doc.push_back(row);
            continue;
        }
        context.out << core::TSettingsManager::GetItemName(item) << " (" << name.option << ")\t"
                    << (installed ? "installed" : "not installed") << "\t" << (enabled ? "enabled" : "disabled");
        if (!store.empty())
            context.out << "\t" << store;
        context.out << "\n";
        for (const TFound& entry : erased)
            context.out << "  " << entry.name << "\t" << entry.size << " bytes\n";
        if (erased.empty())
            context.out << "  nothing to erase\n";
    }
    if (json)
        context.out << doc.dump(2) << "\n";
    return 0;
}

// ---- select

struct TSelectArgs
{
    // client is the raw CLIENT text that ClientOf maps to a client.
    std::string client;
    std::string profile;
    // Optional so that a missing --user leaves the stored user name untouched, while a given one
    // (even empty) is written.
    std::optional<std::string> user;
    std::vector<std::string> entries;
    // none and a non-empty entries list exclude each other; Select enforces this.
    bool none = false;
    bool yes = false;
};

// A relative entry the page would store: begins with "\", and no component is empty, "." or "..".
bool IsRelativeEntry(const std::string& entry)
{
    // For example "\Local Folders\Inbox" splits into "Local Folders" and "Inbox" and passes.
    // "\a\\b" has an empty part and fails, and "\" alone is too short. A '/' inside any part also
    // fails.
    if (entry.size() < 2 || entry.front() != '\\')
        return false;
    for (const std::string& part : platform::SplitAt(entry.substr(1), '\\'))
        if (part.empty() || part == "." || part == ".." || part.find('/') != std::string::npos)
            return false;
    return true;
}

// Asks a yes/no question on err and reads one line from context.in. Only "y" or "yes", after
// trimming and ignoring case, count as yes.
bool Confirmed(TCliContext& context, const std::string& question)
{
    // Without a terminal to answer on, only --yes confirms.
    if (&context.in == &std::cin && !isatty(STDIN_FILENO))
        return false;
    context.err << question << " [y/N] " << std::flush;
    std::string answer;
    // At end of input a newline ends the prompt line, and the empty answer counts as no.
    if (!std::getline(context.in, answer))
        context.err << "\n";
    answer = platform::LowerCase(platform::Trim(answer));
    return answer == "y" || answer == "yes";
}

// Writes every pair under the client's key in one call. On failure the message names the full
// HKEY_LOCAL_MACHINE path; on success it prints what and returns 0.
int Store(TCliContext& context,
          std::string_view key,
          const std::vector<std::pair<std::string, std::string>>& values,
          const std::string& what)
{
    if (!cleaners::WriteMailSettings(key, values))
        return context.Fail("cannot store the selection in HKEY_LOCAL_MACHINE\\" +
                            std::string(cleaners::MailSettingsRoot) + std::string(key));
    context.out << what << "\n";
    return 0;
}

// For example Count(1, "folder", "folders") gives "1 folder", and Count(0, ...) gives "0 folders".
std::string Count(std::size_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The store comes from the stored "path" unless --profile gives another one, which may be a
// Windows or a host path. With --none the store check is skipped, so an empty selection can be
// stored even when no store exists.
int SelectOutlookExpress(TCliContext& context, const TSelectArgs& args)
{
    platform::FileSystem& files = context.machine->Files();
    std::string store = cleaners::ReadMailSetting(cleaners::OutlookExpressKey, "path");
    if (!args.profile.empty())
        store = platform::WithoutTrailingSeparators(files.FromUserPath(args.profile));
    if (!args.none && (!cleaners::IsUsableStorePath(store) || !files.DirectoryExists(store)))
        return context.Fail("no Outlook Express store folder " + (store.empty() ? std::string("is stored") : store) +
                            " (give --profile FOLDER)");
    const std::vector<std::string> known = cleaners::ListOEDatabaseFiles(store);
    std::vector<std::string> lines;
    for (const std::string& entry : args.entries) {
        // Refused before the lookup, so it cannot be selected even though it lies in the store.
        if (platform::EqualsNoCase(entry, "folders.dbx"))
            return context.Fail("folders.dbx is the index of the store and is never erased");
        // Matches without regard to case and stores the name as ListOEDatabaseFiles spells it. For
        // example "inbox.dbx" is stored as "Inbox.dbx" if the file is listed with that spelling.
        const auto at = std::find_if(
            known.begin(), known.end(), [&](const std::string& name) { return platform::EqualsNoCase(name, entry); });
        if (at == known.end())
            return context.Fail("no database " + entry + " in " + store);
        // Repeated entries are dropped, so each database appears once in the stored list.
        if (!core::ListContainsText(lines, *at))
            lines.push_back(*at);
    }
    // path and username are added only when --profile or --user was given, so other stored values
    // are kept.
    std::vector<std::pair<std::string, std::string>> values{{"safelist", cleaners::JoinMailList(lines)}};
    if (!args.profile.empty())
        values.emplace_back("path", store);
    if (args.user)
        values.emplace_back("username", *args.user);
    return Store(context,
                 cleaners::OutlookExpressKey,
                 values,
                 "Outlook Express: " + Count(lines.size(), "database", "databases") + " to erase");
}

int SelectOutlook(TCliContext& context, const TSelectArgs& args)
{
    // Entries are folder paths, but the selection is stored as the folders' entry ids.
    platform::MapiStore store(*context.machine);
    if (!args.none && !store.Installed())
        return context.Fail("Outlook is not installed on this machine");
    std::vector<std::string> ids;
    for (const std::string& entry : args.entries) {
        const auto folder = store.FolderAtPath(entry);
        if (!folder)
            return context.Fail("no Outlook folder " + entry);
        // The page's tree holds mail folders below mail folders only.
        for (std::string path = entry; !path.empty(); path = path.substr(0, path.rfind('\\'))) {
            const auto level = store.FolderAtPath(path);
            if (!level || level->defaultItemType != platform::olMailItem)
                return context.Fail("the Outlook folder " + entry + " is not a mail folder");
        }
        // Duplicates are detected by entry id, so two paths naming the same folder store it once.
        if (!core::ListContainsText(ids, folder->entryId))
            ids.push_back(folder->entryId);
    }
    return Store(context,
                 cleaners::MsOutlookKey,
                 {{"SafeList", cleaners::JoinMailList(ids)}},
                 "Outlook: " + Count(ids.size(), "folder", "folders") + " to empty");
}

int SelectEudora(TCliContext& context, const TSelectArgs& args)
{
    // Read from the user's registry; with --none an unknown folder is accepted.
    const std::string folder = cleaners::TEudoraInfo::EudoraFolder();
    if (!args.none && folder.empty())
        return context.Fail("no Eudora folder is known (HKEY_CURRENT_USER\\" + std::string(cleaners::EudoraLaunchKey) +
                            " \"Path#1\")");
    platform::FileSystem& files = context.machine->Files();
    std::vector<std::string> lines;
    for (const std::string& entry : args.entries) {
        // Only mailbox files are emptied; a ".fol" folder's tick is fixed in the page.
        if (!IsRelativeEntry(entry) || !platform::EndsWithNoCase(entry, ".mbx") || !files.FileExists(folder + entry))
            return context.Fail("no Eudora mailbox " + entry + " in " + folder);
        if (!core::ListContainsText(lines, entry))
            lines.push_back(entry);
    }
    return Store(context,
                 cleaners::EudoraKey,
                 {{"SafeList", cleaners::JoinMailList(lines)}},
                 "Eudora: " + Count(lines.size(), "mailbox", "mailboxes") + " to empty");
}

int SelectThunderBird(TCliContext& context, const TSelectArgs& args)
{
    // Like Outlook Express, the profile comes from the stored "path" unless --profile overrides
    // it; mailboxes live below its "Mail" folder.
    platform::FileSystem& files = context.machine->Files();
    std::string profile = cleaners::ReadMailSetting(cleaners::ThunderBirdKey, "path");
    if (!args.profile.empty())
        profile = platform::WithoutTrailingSeparators(files.FromUserPath(args.profile));
    const std::string mail = profile + "\\Mail";
    if (!args.none && (!cleaners::IsUsableStorePath(profile) || !files.DirectoryExists(mail)))
        return context.Fail("no Thunderbird profile " + (profile.empty() ? std::string("is stored") : profile) +
                            " with a \"Mail\" folder (give --profile FOLDER)");
    std::vector<std::string> lines;
    for (const std::string& entry : args.entries) {
        // An entry passes only if converting it to its stored form and back gives the same text.
        // The stored form, not the entry itself, is what gets saved.
        if (!IsRelativeEntry(entry) || !files.FileExists(mail + entry) ||
            cleaners::ThunderBirdMailboxOfLine(cleaners::ThunderBirdStoredLine(entry)) != entry)
            return context.Fail("no Thunderbird mailbox " + entry + " in " + mail +
                                " (a file without extension, such as '\\Local Folders\\Inbox')");
        const std::string line = cleaners::ThunderBirdStoredLine(entry);
        if (!core::ListContainsText(lines, line))
            lines.push_back(line);
    }
    std::vector<std::pair<std::string, std::string>> values{{"SafeList", cleaners::JoinMailList(lines)}};
    if (!args.profile.empty())
        values.emplace_back("path", profile);
    if (args.user)
        values.emplace_back("username", *args.user);
    return Store(context,
                 cleaners::ThunderBirdKey,
                 values,
                 "Thunderbird: " + Count(lines.size(), "mailbox", "mailboxes") + " to empty");
}

int SelectWindowsMail(TCliContext& context, const TSelectArgs& args)
{
    // Unlike the other clients, an unknown store root fails even with --none.
    const std::string root = cleaners::WindowsMailStoreRoot();
    if (root.empty())
        return context.Fail("no Windows Mail store is known (HKEY_CURRENT_USER\\" +
                            std::string(cleaners::WindowsMailKey) + " \"Store Root\")");
    const std::vector<std::string> known = cleaners::ListWindowsMailFolders(root);
    std::vector<std::string> lines;
    for (const std::string& entry : args.entries) {
        const auto at = std::find_if(known.begin(), known.end(), [&](const std::string& folder) {
            return platform::EqualsNoCase(folder, entry);
        });
        if (at == known.end())
            return context.Fail("no Windows Mail folder " + entry + " in " + root);
        if (!core::ListContainsText(lines, *at))
            lines.push_back(*at);
    }
    // For Windows Mail the list names the folders that are kept, so an empty list, including one
    // from --none, erases every folder's messages. That is why it needs --yes or an answer at the
    // prompt.
    if (lines.empty() && !args.yes) {
        context.err << "Windows Mail: no folder is kept, so the messages of every folder of " << root
                    << " will be erased.\n";
        if (!Confirmed(context, "Keep no folder?"))
            return context.Fail("not confirmed (give --yes); the selection was not changed");
    }
    return Store(context,
                 cleaners::WinMailKey,
                 {{"SafeList", cleaners::JoinMailList(lines)}},
                 "Windows Mail: " + Count(lines.size(), "folder", "folders") + " kept, the others' messages erased");
}

int Select(TCliContext& context, const TSelectArgs& args)
{
    // Fails in both wrong cases: --none given together with entries, or neither given (false ==
    // false).
    if (args.none == !args.entries.empty())
        return context.Usage("give the entries to select, or --none");
    switch (ClientOf(args.client)) {
    case TMailClient::OutlookExpress:
        return SelectOutlookExpress(context, args);
    case TMailClient::Outlook:
        return SelectOutlook(context, args);
    case TMailClient::Eudora:
        return SelectEudora(context, args);
    case TMailClient::ThunderBird:
        return SelectThunderBird(context, args);
    case TMailClient::WinMail:
        return SelectWindowsMail(context, args);
    }
    return 2;
}

// ---- outlook

int OutlookSeed(TCliContext& context, const std::string& file)
{
    // FILE may be a Windows or a host path; a read failure reports the last system error.
    platform::FileSystem& files = context.machine->Files();
    const auto text = files.ReadWholeFile(files.FromUserPath(file));
    if (!text)
        return context.Fail("cannot read " + file + ": " + platform::SystemMessage(platform::GetLastError()));
    platform::MapiStore store(*context.machine);
    // The store is installed on first use, so seeding also works on a machine without Outlook.
    if (!store.Installed())
        if (const platform::Status installed = store.Install(); !installed)
            return context.Fail(installed.ErrorMessage());
    // The file's lines follow the folder and item format given in the seed command's help.
    if (const platform::Status imported = platform::ImportMapiText(store, *text); !imported)
        return context.Fail(file + ": " + imported.ErrorMessage());
    context.out << "Outlook's store is seeded from " << file << "\n";
    return 0;
}

// Prints depth-first, each folder followed by its subfolders. An empty parent means the top level,
// and the printed paths, such as "\Personal Folders\Inbox", have the form that select's Outlook
// entries take. A failed Folders or Items query counts as empty.
void PrintFolders(TCliContext& context, platform::MapiStore& store, const std::string& parent, const std::string& path)
{
    for (const platform::MapiFolder& folder : store.Folders(parent).value_or(std::vector<platform::MapiFolder>{})) {
        const std::string here = path + "\\" + folder.name;
        const auto items = store.Items(folder.entryId).value_or(std::vector<platform::MapiItem>{});
        std::uint64_t size = 0;
        for (const platform::MapiItem& item : items)
            size += item.size;
        context.out << here << "\t" << folder.defaultItemType << "\t" << items.size() << " items\t" << size
                    << " bytes\n";
        PrintFolders(context, store, folder.entryId, here);
    }
}

int OutlookList(TCliContext& context)
{
    platform::MapiStore store(*context.machine);
    if (!store.Installed())
        return context.Fail("Outlook is not installed on this machine");
    PrintFolders(context, store, {}, {});
    return 0;
}

} // namespace

// Registers the "mail" group; each handler opens the machine first and returns 1 if that fails.
void AddMailCommands(CLI::App& app, TCliContext& context, TCliDispatch& dispatch)
{
    CLI::App* mail =
        app.add_subcommand("mail", "The mail clients cleaner: what it would erase, and which mail stores it empties");
    mail->require_subcommand(1);

    auto showJson = std::make_shared<bool>(false);
    CLI::App* show = mail->add_subcommand("show", "What each mail client's item would erase (nothing is changed)");
    show->add_flag("--json", *showJson, "Print one JSON document");
    dispatch.On(show, [&context, showJson] { return context.OpenMachine() ? Show(context, *showJson) : 1; });

    // One argument object shared by the select handler; CLI11 fills it during parsing and the
    // handler reads it afterwards.
    auto args = std::make_shared<TSelectArgs>();
    // Built from ClientNames, so the names the CLIENT check accepts are exactly the ones ClientOf
    // maps.
    std::vector<std::string> clients;
    for (const TClientName& name : ClientNames)
        clients.emplace_back(name.option);
    CLI::App* select = mail->add_subcommand(
        "select", "Replace a client's stored selection, as the \"Email and News Eraser Settings\" page saves it");
    select->add_option("CLIENT", args->client, "outlook-express, outlook, eudora, thunderbird or winmail")
        ->required()
        ->check(CLI::IsMember(clients, CLI::ignore_case));
    select->add_option("ENTRY",
                       args->entries,
                       "Outlook Express: .dbx file names; Outlook: folder paths ('\\Personal Folders\\Inbox'); "
                       "Eudora: .mbx mailboxes relative to its folder ('\\In.mbx'); Thunderbird: mailboxes relative to "
                       "the profile's Mail folder ('\\Local Folders\\Inbox'); Windows Mail: the folders kept");
    select->add_option("--profile",
                       args->profile,
                       "Outlook Express: the store folder; Thunderbird: the profile folder (Windows or host path)");
    select->add_option("--user", args->user, "The identity's or profile's user name to store");
    select->add_flag("--none", args->none, "Select nothing (Windows Mail: keep no folder)");
    select->add_flag("--yes", args->yes, "Do not ask before keeping no Windows Mail folder");
    dispatch.On(select, [&context, args] { return context.OpenMachine() ? Select(context, *args) : 1; });

    CLI::App* outlook = mail->add_subcommand("outlook", "The machine's Outlook store");
    outlook->require_subcommand(1);
    // Held by shared_ptr so that the parsed FILE outlives this function until the seed handler
    // runs.
    auto seedFile = std::make_shared<std::string>();
    CLI::App* seed =
        outlook->add_subcommand("seed",
                                "Install Outlook on the machine and add folders and items from a file (lines: "
                                "'folder<TAB>PATH[<TAB>TYPE[<TAB>deleted]]', 'item<TAB>PATH<TAB>SIZE[<TAB>SUBJECT]')");
    seed->add_option("FILE", *seedFile, "The file (Windows or host path)")->required();
    dispatch.On(seed, [&context, seedFile] { return context.OpenMachine() ? OutlookSeed(context, *seedFile) : 1; });
    CLI::App* list = outlook->add_subcommand("list", "Every folder: path, item type, items and their size");
    dispatch.On(list, [&context] { return context.OpenMachine() ? OutlookList(context) : 1; });
}

} // namespace lumexa::app
