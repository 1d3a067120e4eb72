/*
 * Keeps an Outlook-style mail store in an SQLite file in the machine's state folder: a tree of
 * folders, the items in each, and the registry keys that mark Outlook as installed. Callers name
 * folders and items by EntryID strings built from their row ids, and FolderAtPath and PathOf turn
 * backslash paths such as "\Mailbox\Inbox" into EntryIDs and back. AddFolder and AddItem fill the
 * store, and ImportMapiText does the same from tab-separated text lines. Folders, Items and the
 * GetXFromID lookups read it back. DeleteItem either removes an item or moves it to its store's
 * deleted-items folder. Lookups report failure through SetLastError, and builders report it
 * through a Fail message.
 */
#include "platform/MapiStore.h"

#include <cstdio>
#include <limits>

#include "platform/LastError.h"
#include "platform/Machine.h"
#include "platform/Registry.h"
#include "platform/StateDatabase.h"
#include "platform/Text.h"

// Storage: folders(id, parent, name, type, deleted_items) and items(id, folder, size, subject,
// behaviour). The row ids give the collections their order; EntryIDs are made from them, so an
// item moved to the deleted-items folder (its folder column changed) keeps its EntryID.
namespace lumexa::platform {

namespace {

constexpr std::int32_t kApplicationId = 0x4C6D4D50; // "LmMP"

constexpr const char* kSchema = "CREATE TABLE IF NOT EXISTS folders("
                                " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                                " parent INTEGER REFERENCES folders(id),"
                                " name TEXT NOT NULL,"
                                " type INTEGER NOT NULL,"
                                " deleted_items INTEGER NOT NULL DEFAULT 0);"
                                "CREATE TABLE IF NOT EXISTS items("
                                " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                                " folder INTEGER NOT NULL REFERENCES folders(id),"
                                " size INTEGER NOT NULL,"
                                " subject TEXT NOT NULL,"
                                " behaviour INTEGER NOT NULL DEFAULT 0)";

// Outlook's EntryIDs are long hex strings that begin with four zero bytes and a provider's UID;
// the last eight digits here are the row.
constexpr std::string_view kFolderPrefix = "00000000C2A0F3E2D15C4B8E9A1F6B7D4E3C2B1A0100";
constexpr std::string_view kItemPrefix = "00000000C2A0F3E2D15C4B8E9A1F6B7D4E3C2B1A0700";

constexpr const char* kOutlookProgId = "Outlook.Application";
constexpr const char* kOutlookClientKey = "SOFTWARE\\Clients\\Mail\\Microsoft Outlook";

// Appends the row as eight upper-case hex digits, so row 26 gives the prefix followed by
// "0000001A".
std::string MakeEntryId(std::string_view prefix, std::int64_t row)
{
    char digits[17];
    std::snprintf(digits, sizeof digits, "%08llX", static_cast<unsigned long long>(row));
    return std::string(prefix) + digits;
}

// The row of an EntryID of `prefix`; 0 for anything else (rows start at 1).
std::int64_t RowOf(std::string_view entryId, std::string_view prefix)
{
    // The prefix is matched without regard to case and the tail must be exactly eight characters;
    // a folder EntryID given where an item is expected fails here and yields 0.
    if (entryId.size() != prefix.size() + 8 || !EqualsNoCase(entryId.substr(0, prefix.size()), prefix))
        return 0;
    std::int64_t row = 0;
    for (const char c : entryId.substr(prefix.size())) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return 0;
        // Reads the tail as hex, so "0000001a" or "0000001A" both give 26.
        row = row * 16 + digit;
    }
    return row;
}

// Refuses empty names, names over 255 bytes, backslashes (the path separator of FolderAtPath and
// PathOf) and control characters.
bool IsValidFolderName(std::string_view name)
{
    if (name.empty() || name.size() > 255)
        return false;
    for (const char c : name)
        if (c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    return true;
}

// Expects the columns id, name, type in that order, as the folder SELECTs below list them.
MapiFolder FolderFrom(const StateDatabase::Statement& row)
{
    return {MakeEntryId(kFolderPrefix, row.Int(0)), row.Text(1), static_cast<std::int32_t>(row.Int(2))};
}

// Expects the columns id, size, subject in that order; size is stored signed and read back
// unsigned.
MapiItem ItemFrom(const StateDatabase::Statement& row)
{
    return {MakeEntryId(kItemPrefix, row.Int(0)), static_cast<std::uint64_t>(row.Int(1)), row.Text(2)};
}

// The top folder (the store) a folder belongs to.
std::int64_t StoreOf(StateDatabase& db, std::int64_t folder)
{
    // Parents are always older rows, so the walk ends; the bound guards a damaged file.
    for (int depth = 0; depth < 10000; ++depth) {
        // Each step reads one parent; a parent of 0 marks the top folder, which is the store
        // returned. A missing row gives 0.
        StateDatabase::Statement row = db.Prepare("SELECT parent FROM folders WHERE id = ?1");
        row.Bind(1, folder);
        if (!row.Step())
            return 0;
        const std::int64_t parent = row.Int(0);
        if (parent == 0)
            return folder;
        folder = parent;
    }
    return 0;
}

} // namespace

// The store lives in mapi.db in the state folder, created with kSchema and tagged with
// kApplicationId.
MapiStore::MapiStore(Machine& machine)
    : m_machine(machine)
    , m_database(std::make_unique<StateDatabase>(machine.StateFolder() + "/mapi.db", kSchema, kApplicationId))
{}

MapiStore::~MapiStore() = default;

bool MapiStore::Installed() const
{
    // Outlook counts as installed when its ProgID has a CLSID key under HKEY_CLASSES_ROOT; only
    // the key's presence is checked.
    return m_machine.Registry().KeyExists(HKEY_CLASSES_ROOT, std::string(kOutlookProgId) + "\\CLSID");
}

Status MapiStore::Install()
{
    Registry& registry = m_machine.Registry();
    // Creates both the ProgID key and the mail client key; any failed create or write turns into
    // one message carrying the last system error.
    const auto progId = registry.Create(HKEY_CLASSES_ROOT, std::string(kOutlookProgId) + "\\CLSID");
    const auto client = registry.Create(HKEY_LOCAL_MACHINE, kOutlookClientKey);
    if (!progId || !client || !progId->SetString("", OutlookApplicationClsid) ||
        !client->SetString("", "Microsoft Outlook"))
        return Fail("Outlook could not be registered on the machine: " + SystemMessage(GetLastError()));
    return {};
}

std::optional<std::vector<MapiFolder>> MapiStore::Folders(std::string_view parentEntryId)
{
    // An empty parent lists the top folders, the stores. An EntryID that does not parse is refused
    // here without touching the database.
    const std::int64_t parent = parentEntryId.empty() ? 0 : RowOf(parentEntryId, kFolderPrefix);
    if (!parentEntryId.empty() && parent == 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return std::nullopt;
    }
    using Found = std::optional<std::vector<MapiFolder>>;
    return m_database->Run(Found(), [&](StateDatabase& db) -> Found {
        // A parent that parses but has no row is reported as ERROR_FILE_NOT_FOUND rather than as
        // an empty list.
        if (parent != 0) {
            StateDatabase::Statement exists = db.Prepare("SELECT 1 FROM folders WHERE id = ?1");
            exists.Bind(1, parent);
            if (!exists.Step()) {
                SetLastError(ERROR_FILE_NOT_FOUND);
                return std::nullopt;
            }
        }
        // Top folders have a NULL parent, so ifnull maps them to 0 to match the empty-parent case.
        // Rows come back in id order, the order they were added.
        StateDatabase::Statement row =
            db.Prepare("SELECT id, name, type FROM folders WHERE ifnull(parent, 0) = ?1 ORDER BY id");
        row.Bind(1, parent);
        std::vector<MapiFolder> folders;
        while (row.Step())
            folders.push_back(FolderFrom(row));
        return folders;
    });
}

std::optional<MapiFolder> MapiStore::GetFolderFromID(std::string_view entryId)
{
    const std::int64_t id = RowOf(entryId, kFolderPrefix);
    // The error is set before the lookup, so both an unparseable EntryID and a missing row leave
    // ERROR_FILE_NOT_FOUND behind.
    SetLastError(ERROR_FILE_NOT_FOUND);
    if (id == 0)
        return std::nullopt;
    using Found = std::optional<MapiFolder>;
    return m_database->Run(Found(), [&](StateDatabase& db) -> Found {
        StateDatabase::Statement row = db.Prepare("SELECT id, name, type FROM folders WHERE id = ?1");
        row.Bind(1, id);
        if (!row.Step())
            return std::nullopt;
        return FolderFrom(row);
    });
}

std::optional<std::vector<MapiItem>> MapiStore::Items(std::string_view folderEntryId)
{
    const std::int64_t folder = RowOf(folderEntryId, kFolderPrefix);
    // Checking the folder first makes an unknown folder give nullopt with ERROR_FILE_NOT_FOUND,
    // where the query alone would give an empty list.
    if (!GetFolderFromID(folderEntryId))
        return std::nullopt;
    using Found = std::optional<std::vector<MapiItem>>;
    return m_database->Run(Found(), [&](StateDatabase& db) -> Found {
        StateDatabase::Statement row = db.Prepare("SELECT id, size, subject FROM items WHERE folder = ?1 ORDER BY id");
        row.Bind(1, folder);
        std::vector<MapiItem> items;
        while (row.Step())
            items.push_back(ItemFrom(row));
        return items;
    });
}

std::optional<MapiItem> MapiStore::GetItemFromID(std::string_view entryId)
{
    const std::int64_t id = RowOf(entryId, kItemPrefix);
    SetLastError(ERROR_FILE_NOT_FOUND);
    if (id == 0)
        return std::nullopt;
    using Found = std::optional<MapiItem>;
    return m_database->Run(Found(), [&](StateDatabase& db) -> Found {
        StateDatabase::Statement row = db.Prepare("SELECT id, size, subject FROM items WHERE id = ?1");
        row.Bind(1, id);
        if (!row.Step())
            return std::nullopt;
        return ItemFrom(row);
    });
}

bool MapiStore::DeleteItem(std::string_view entryId)
{
    const std::int64_t id = RowOf(entryId, kItemPrefix);
    if (id == 0)
        return Fail(ERROR_FILE_NOT_FOUND);
    return m_database->Run(false, [&](StateDatabase& db) {
        StateDatabase::Statement item = db.Prepare("SELECT folder, behaviour FROM items WHERE id = ?1");
        item.Bind(1, id);
        if (!item.Step())
            return Fail(ERROR_FILE_NOT_FOUND);
        const std::int64_t folder = item.Int(0);
        // Fails refuses the deletion with ERROR_ACCESS_DENIED. Ignored reports success but leaves
        // the item where it is.
        const auto behaviour = static_cast<MapiDeleteBehaviour>(item.Int(1));
        if (behaviour == MapiDeleteBehaviour::Fails)
            return Fail(ERROR_ACCESS_DENIED);
        if (behaviour == MapiDeleteBehaviour::Ignored)
            return true;

        // Walks the whole tree under the item's store and picks the deleted-items folder with the
        // lowest id, so a second folder marked deleted_items is never used while the first exists.
        StateDatabase::Statement bin =
            db.Prepare("SELECT id FROM folders WHERE deleted_items = 1 AND id IN"
                       " (WITH RECURSIVE tree(id) AS (SELECT ?1 UNION SELECT f.id FROM folders f JOIN tree"
                       " ON f.parent = tree.id) SELECT id FROM tree) ORDER BY id LIMIT 1");
        bin.Bind(1, StoreOf(db, folder));
        const std::int64_t deletedItems = bin.Step() ? bin.Int(0) : 0;
        // An item is removed outright when its store has no deleted-items folder, or when it
        // already sits in that folder. Otherwise only its folder column changes.
        if (deletedItems == 0 || deletedItems == folder) {
            StateDatabase::Statement remove = db.Prepare("DELETE FROM items WHERE id = ?1");
            remove.Bind(1, id);
            remove.Step();
        } else {
            // The copy in the deleted-items folder is the same item: it keeps its EntryID.
            StateDatabase::Statement move = db.Prepare("UPDATE items SET folder = ?2 WHERE id = ?1");
            move.Bind(1, id).Bind(2, deletedItems);
            move.Step();
        }
        return true;
    });
}

Result<std::string> MapiStore::AddFolder(std::string_view parentEntryId,
                                         std::string_view name,
                                         std::int32_t defaultItemType,
                                         bool deletedItems)
{
    if (!IsValidFolderName(name))
        return Fail("\"" + std::string(name) + "\" is not a folder name");
    // Item types are the range 0 to 7, the same bound the import reader applies.
    if (defaultItemType < 0 || defaultItemType > 7)
        return Fail("the item type " + std::to_string(defaultItemType) + " is not one of Outlook's (0 to 7)");
    std::int64_t parent = 0;
    if (!parentEntryId.empty()) {
        if (!GetFolderFromID(parentEntryId))
            return Fail("there is no folder " + std::string(parentEntryId));
        // The parent is checked through GetFolderFromID before its row is taken, so a well-formed
        // EntryID of a deleted or unknown folder is refused.
        parent = RowOf(parentEntryId, kFolderPrefix);
    }
    // last_insert_rowid is read inside the same Run call as the insert, so it belongs to this
    // insert. A row of 0 (the default handed to Run) means nothing was written.
    const std::int64_t row = m_database->Run(std::int64_t(0), [&](StateDatabase& db) -> std::int64_t {
        StateDatabase::Statement insert =
            db.Prepare("INSERT INTO folders(parent, name, type, deleted_items) VALUES(nullif(?1, 0), ?2, ?3, ?4)");
        insert.Bind(1, parent).BindText(2, name).Bind(3, defaultItemType).Bind(4, deletedItems ? 1 : 0);
        insert.Step();
        StateDatabase::Statement last = db.Prepare("SELECT last_insert_rowid()");
        last.Step();
        return last.Int(0);
    });
    if (row == 0)
        return Fail("the mail store could not be written: " + SystemMessage(GetLastError()));
    return MakeEntryId(kFolderPrefix, row);
}

Result<std::string> MapiStore::AddItem(std::string_view folderEntryId,
                                       std::uint64_t size,
                                       std::string_view subject,
                                       MapiDeleteBehaviour behaviour)
{
    if (!GetFolderFromID(folderEntryId))
        return Fail("there is no folder " + std::string(folderEntryId));
    // Sizes are stored in a signed INTEGER column, so anything above the largest int64 is refused
    // before the cast.
    if (size > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return Fail("the size " + std::to_string(size) + " is too large");
    const std::int64_t folder = RowOf(folderEntryId, kFolderPrefix);
    const std::int64_t row = m_database->Run(std::int64_t(0), [&](StateDatabase& db) -> std::int64_t {
        StateDatabase::Statement insert =
            db.Prepare("INSERT INTO items(folder, size, subject, behaviour) VALUES(?1, ?2, ?3, ?4)");
        insert.Bind(1, folder)
            .Bind(2, static_cast<std::int64_t>(size))
            .BindText(3, subject)
            .Bind(4, static_cast<std::int64_t>(behaviour));
        insert.Step();
        StateDatabase::Statement last = db.Prepare("SELECT last_insert_rowid()");
        last.Step();
        return last.Int(0);
    });
    if (row == 0)
        return Fail("the mail store could not be written: " + SystemMessage(GetLastError()));
    return MakeEntryId(kItemPrefix, row);
}

std::optional<MapiFolder> MapiStore::FolderAtPath(std::string_view path)
{
    // A path must start with "\". Each backslash-separated name is looked up among the children of
    // the folder found so far, starting from the stores.
    if (path.empty() || path.front() != '\\')
        return std::nullopt;
    std::optional<MapiFolder> current;
    std::size_t at = 1;
    while (at <= path.size()) {
        const std::size_t end = std::min(path.find('\\', at), path.size());
        const std::string_view name = path.substr(at, end - at);
        at = end + 1;
        // Empty names are refused, so "\", "\\Inbox" and a trailing backslash all give nullopt.
        if (name.empty())
            return std::nullopt;
        const auto children = Folders(current ? std::string_view(current->entryId) : std::string_view());
        if (!children)
            return std::nullopt;
        std::optional<MapiFolder> next;
        for (const MapiFolder& child : *children)
            if (EqualsNoCase(child.name, name)) {
                next = child;
                break;
            }
        if (!next)
            return std::nullopt;
        current = std::move(next);
    }
    return current;
}

std::optional<std::string> MapiStore::PathOf(std::string_view folderEntryId)
{
    std::int64_t id = RowOf(folderEntryId, kFolderPrefix);
    if (id == 0)
        return std::nullopt;
    using Found = std::optional<std::string>;
    return m_database->Run(Found(), [&](StateDatabase& db) -> Found {
        std::string path;
        // Prepends one name per step while climbing to the top folder, so Inbox under Mailbox
        // gives "\Mailbox\Inbox". The depth bound stops a damaged parent chain from looping
        // forever.
        for (int depth = 0; id != 0 && depth < 10000; ++depth) {
            StateDatabase::Statement row = db.Prepare("SELECT name, ifnull(parent, 0) FROM folders WHERE id = ?1");
            row.Bind(1, id);
            if (!row.Step())
                return std::nullopt;
            path = "\\" + row.Text(0) + path;
            id = row.Int(1);
        }
        return path;
    });
}

namespace {

// Always returns at least one field, and empty fields are kept: "a\t\tb" gives "a", "" and "b".
std::vector<std::string_view> SplitTabs(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (true) {
        const std::size_t tab = line.find('\t', at);
        fields.push_back(line.substr(at, tab == std::string_view::npos ? std::string_view::npos : tab - at));
        if (tab == std::string_view::npos)
            return fields;
        at = tab + 1;
    }
}

std::optional<std::uint64_t> ParseDecimal(std::string_view text, std::uint64_t max)
{
    // At most 19 digits, which keeps the value below 2^64 so the loop cannot overflow; signs,
    // spaces and other characters are refused.
    if (text.empty() || text.size() > 19)
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (value > max)
        return std::nullopt;
    return value;
}

// Takes one of two forms: folder, path, optional type, optional "deleted"; or item, failing or
// ignored, then path, size and optional subject. fields[0] is always present because SplitTabs
// never returns an empty vector.
Status ImportLine(MapiStore& store, const std::vector<std::string_view>& fields)
{
    const std::string_view command = fields[0];
    if (fields.size() < 2 || fields[1].empty() || fields[1].front() != '\\' || fields[1].size() < 2)
        return Fail("a folder path beginning with \"\\\" is needed");
    const std::string_view path = fields[1];
    if (command == "folder") {
        if (fields.size() > 4)
            return Fail("too many fields");
        // The text after the last backslash is the new folder's name, and the part before it is
        // the parent. "\Mailbox" has an empty parent and becomes a top folder.
        const std::size_t slash = path.rfind('\\');
        const std::string_view parentPath = path.substr(0, slash);
        std::string parentId;
        if (!parentPath.empty()) {
            const auto parent = store.FolderAtPath(parentPath);
            if (!parent)
                return Fail("there is no folder \"" + std::string(parentPath) + "\"");
            parentId = parent->entryId;
        }
        // An existing folder at the same path, compared without regard to case, is refused rather
        // than duplicated.
        if (store.FolderAtPath(path))
            return Fail("the folder \"" + std::string(path) + "\" exists already");
        std::int32_t type = olMailItem;
        if (fields.size() > 2) {
            const auto parsed = ParseDecimal(fields[2], 7);
            if (!parsed)
                return Fail("\"" + std::string(fields[2]) + "\" is not an item type (0 to 7)");
            type = static_cast<std::int32_t>(*parsed);
        }
        bool deleted = false;
        if (fields.size() > 3) {
            if (fields[3] != "deleted")
                return Fail("\"" + std::string(fields[3]) + "\" is not \"deleted\"");
            deleted = true;
        }
        auto added = store.AddFolder(parentId, path.substr(slash + 1), type, deleted);
        if (!added)
            return std::move(added).TakeError();
        return {};
    }
    // Each item command picks the delete behaviour stored with the item. Any other command is
    // marked -1 and refused on the next line.
    const MapiDeleteBehaviour behaviour = command == "item"      ? MapiDeleteBehaviour::Normal
                                          : command == "failing" ? MapiDeleteBehaviour::Fails
                                          : command == "ignored" ? MapiDeleteBehaviour::Ignored
                                                                 : static_cast<MapiDeleteBehaviour>(-1);
    if (static_cast<int>(behaviour) < 0)
        return Fail("\"" + std::string(command) + "\" is not folder, item, failing or ignored");
    if (fields.size() < 3 || fields.size() > 4)
        return Fail("an item needs a folder path, a size and at most a subject");
    const auto folder = store.FolderAtPath(path);
    if (!folder)
        return Fail("there is no folder \"" + std::string(path) + "\"");
    // Sizes are capped at the largest int64, the same limit AddItem enforces.
    const auto size = ParseDecimal(fields[2], static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
    if (!size)
        return Fail("\"" + std::string(fields[2]) + "\" is not a size in bytes");
    auto added = store.AddItem(folder->entryId, *size, fields.size() > 3 ? fields[3] : std::string_view(), behaviour);
    if (!added)
        return std::move(added).TakeError();
    return {};
}

} // namespace

// Reads the text line by line, splitting on "\n" and dropping a trailing "\r". Blank lines and
// lines starting with "#" are skipped.
Status ImportMapiText(MapiStore& store, std::string_view text)
{
    std::size_t lineNumber = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        Status status = ImportLine(store, SplitTabs(line));
        // Stops at the first bad line and names it, counting from 1. The lines before it have
        // already been added to the store.
        if (!status)
            return Fail("line " + std::to_string(lineNumber) + ": " + status.ErrorMessage());
    }
    return {};
}

} // namespace lumexa::platform
