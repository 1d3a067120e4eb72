#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"

// Outlook's automation object ("Outlook.Application") as the machine offers it: the MAPI
// namespace with its folders (EntryID, Name, DefaultItemType, subfolders), each folder's items
// (EntryID, Size, Delete) and the session's look-up of an item by its EntryID. Deleting an item
// moves it to the deleted-items folder of its store, where it keeps its EntryID; deleting it there
// removes it for good, which is what a cleaner's second Delete relies on. The store is kept in the
// machine's state folder (state/mapi.db); the object can be created only while the machine has
// Outlook registered (HKEY_CLASSES_ROOT "Outlook.Application\CLSID"), as on Windows.
namespace lumexa::platform {

class Machine;
class StateDatabase;

// Outlook's OlItemType values a folder's DefaultItemType takes.
inline constexpr std::int32_t olMailItem = 0;
inline constexpr std::int32_t olAppointmentItem = 1;
inline constexpr std::int32_t olContactItem = 2;
inline constexpr std::int32_t olTaskItem = 3;
inline constexpr std::int32_t olNoteItem = 5;

// The CLSID the automation object is registered under.
inline constexpr std::string_view OutlookApplicationClsid = "{0006F03A-0000-0000-C000-000000000046}";

// What the store does when an item is deleted: the normal move or removal, an error (the item is
// open in another window, a server refuses), or nothing at all while reporting success (a store
// that silently keeps what it is told to delete).
enum class MapiDeleteBehaviour : std::int32_t
{
    Normal = 0,
    Fails = 1,
    Ignored = 2,
};

struct MapiFolder
{
    std::string entryId;
    std::string name;
    std::int32_t defaultItemType = olMailItem;
    friend bool operator==(const MapiFolder&, const MapiFolder&) = default;
};

struct MapiItem
{
    std::string entryId;
    std::uint64_t size = 0;
    std::string subject;
    friend bool operator==(const MapiItem&, const MapiItem&) = default;
};

class MapiStore
{
public:
    // The store of `machine`; nothing is opened until first use.
    explicit MapiStore(Machine& machine);
    ~MapiStore();
    MapiStore(const MapiStore&) = delete;
    MapiStore& operator=(const MapiStore&) = delete;

    // CreateOleObject("Outlook.Application") succeeds: Outlook is registered on the machine.
    bool Installed() const;
    // Registers Outlook on the machine as its installer does: the automation class and the mail
    // client key HKEY_LOCAL_MACHINE "SOFTWARE\Clients\Mail\Microsoft Outlook".
    Status Install();

    // Folders collection of the namespace (empty `parentEntryId`) or of a folder, in creation
    // order. nullopt when the folder is unknown or the store cannot be read (last error).
    std::optional<std::vector<MapiFolder>> Folders(std::string_view parentEntryId = {});
    // The folder of an EntryID; nullopt (ERROR_FILE_NOT_FOUND) when there is none.
    std::optional<MapiFolder> GetFolderFromID(std::string_view entryId);
    // Items collection of a folder, in order (Item(1) first). nullopt when unknown.
    std::optional<std::vector<MapiItem>> Items(std::string_view folderEntryId);
    // Session.GetItemFromID: the item wherever it now lies; nullopt (ERROR_FILE_NOT_FOUND).
    std::optional<MapiItem> GetItemFromID(std::string_view entryId);
    // Item.Delete: an item outside the deleted-items folder of its store moves there (keeping its
    // EntryID); an item inside it, or in a store without one, is removed. False, with the last
    // error, when the item is unknown or its store refuses.
    bool DeleteItem(std::string_view entryId);

    // Seeding, for tests and `lumexa-cli mail outlook`: a folder below a parent (empty: a new top
    // folder, a store of its own), a store's deleted-items folder, an item. Each returns the new
    // EntryID. Names must be non-empty and hold no "\" and no control character.
    Result<std::string> AddFolder(std::string_view parentEntryId,
                                  std::string_view name,
                                  std::int32_t defaultItemType,
                                  bool deletedItems = false);
    Result<std::string> AddItem(std::string_view folderEntryId,
                                std::uint64_t size,
                                std::string_view subject,
                                MapiDeleteBehaviour behaviour = MapiDeleteBehaviour::Normal);
    // The folder at a path as a tree shows it, "\Personal Folders\Inbox" (names matched ignoring
    // case); nullopt when there is none.
    std::optional<MapiFolder> FolderAtPath(std::string_view path);
    // The path of a folder, "\Personal Folders\Inbox"; nullopt when unknown.
    std::optional<std::string> PathOf(std::string_view folderEntryId);

private:
    Machine& m_machine;
    std::unique_ptr<StateDatabase> m_database;
};

// Seeds a store from text, one command a line (blank lines and lines starting with "#" skipped):
//   folder  PATH [TYPE] [deleted]   a folder at "\Store\A\B" (its parent must exist; TYPE an
//                                   OlItemType 0..7, default 0; "deleted" makes it its store's
//                                   deleted-items folder)
//   item    PATH SIZE [SUBJECT...]  an item of SIZE bytes (decimal) in the folder at PATH
//   failing PATH SIZE ...           an item whose Delete fails
//   ignored PATH SIZE ...           an item whose Delete does nothing and reports success
// Fields are separated by tabs, so names may hold blanks. All or nothing is not promised: lines
// are applied in order and the first bad one stops the import with "line N: reason".
Status ImportMapiText(MapiStore& store, std::string_view text);

} // namespace lumexa::platform
