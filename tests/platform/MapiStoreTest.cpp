/*
 * Tests the emulated mail store: folders and items seeded from tab-separated text by
 * ImportMapiText, found by path or entry ID, listed in creation order, deleted through a folder
 * marked "deleted", and the errors given for bad seed lines and folder names. The fixture makes
 * one MapiStore over the fixture's machine on first use; IdOf turns a folder path into its entry
 * ID and Sizes lists a folder's item sizes. A second MapiStore on the same machine sees the same
 * data.
 */
#include "platform/MapiStore.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/LastError.h"
#include "platform/Machine.h"
#include "platform/Registry.h"
#include "support/MachineTest.h"

namespace lumexa::platform {
namespace {

// Mail store fixture; store(), IdOf and Sizes all work on the same lazily made store.
class MapiStoreTest : public test::MachineTest
{
protected:
    // "\Personal Folders" with Inbox (two items), Deleted Items and Contacts (type 2).
    void SeedPersonalFolders()
    {
        // Seed lines are "folder<TAB>path[<TAB>type[<TAB>deleted]]" and
        // "item<TAB>folder<TAB>size[<TAB>subject]"; a "#" line is skipped and CRLF is accepted.
        // Type 0 is olMailItem and 2 is olContactItem.
        const Status status = ImportMapiText(store(),
                                             "# a store as Outlook 2003 lays it out\r\n"
                                             "folder\t\\Personal Folders\n"
                                             "folder\t\\Personal Folders\\Inbox\t0\n"
                                             "folder\t\\Personal Folders\\Deleted Items\t0\tdeleted\n"
                                             "folder\t\\Personal Folders\\Contacts\t2\n"
                                             "item\t\\Personal Folders\\Inbox\t100\tHello\n"
                                             "item\t\\Personal Folders\\Inbox\t250\n");
        ASSERT_TRUE(status) << status.ErrorMessage();
    }

    std::string IdOf(const std::string& path)
    {
        const auto folder = store().FolderAtPath(path);
        // EXPECT rather than ASSERT: a missing folder records a failure and yields an empty ID,
        // which every lookup refuses.
        EXPECT_TRUE(folder) << path;
        return folder ? folder->entryId : std::string();
    }

    std::vector<std::uint64_t> Sizes(const std::string& path)
    {
        std::vector<std::uint64_t> sizes;
        // A folder whose items cannot be listed gives an empty size list.
        for (const MapiItem& item : store().Items(IdOf(path)).value_or(std::vector<MapiItem>{}))
            sizes.push_back(item.size);
        return sizes;
    }

    // Made on first use: the machine exists only once SetUp has run.
    MapiStore& store()
    {
        if (!m_store)
            m_store = std::make_unique<MapiStore>(machine());
        return *m_store;
    }

private:
    std::unique_ptr<MapiStore> m_store;
};

TEST_F(MapiStoreTest, OutlookIsAbsentUntilInstalled)
{
    // A fresh machine has no mail client until Install is called.
    EXPECT_FALSE(store().Installed());
    ASSERT_TRUE(store().Install());
    EXPECT_TRUE(store().Installed());
    EXPECT_TRUE(machine().Registry().KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Clients\\Mail\\Microsoft Outlook"));
}

TEST_F(MapiStoreTest, FoldersComeInCreationOrderWithTheirTypes)
{
    SeedPersonalFolders();
    // With no argument Folders lists the top level; with an entry ID, that folder's children.
    const auto top = store().Folders();
    ASSERT_TRUE(top);
    ASSERT_EQ(top->size(), 1u);
    EXPECT_EQ((*top)[0].name, "Personal Folders");
    const auto children = store().Folders((*top)[0].entryId);
    ASSERT_TRUE(children);
    std::vector<std::pair<std::string, std::int32_t>> seen;
    for (const MapiFolder& folder : *children)
        seen.emplace_back(folder.name, folder.defaultItemType);
    const decltype(seen) expected{{"Inbox", olMailItem}, {"Deleted Items", olMailItem}, {"Contacts", olContactItem}};
    EXPECT_EQ(seen, expected);
    // Path lookup ignores case, while PathOf gives back the casing stored at creation.
    EXPECT_EQ(store().PathOf(IdOf("\\personal folders\\INBOX")), "\\Personal Folders\\Inbox");
}

TEST_F(MapiStoreTest, ADeletedItemMovesToDeletedItemsKeepingItsEntryIdAndASecondDeleteRemovesIt)
{
    SeedPersonalFolders();
    const auto inbox = store().Items(IdOf("\\Personal Folders\\Inbox"));
    ASSERT_TRUE(inbox);
    ASSERT_EQ(inbox->size(), 2u);
    // The item of size 100 with subject "Hello".
    const std::string first = (*inbox)[0].entryId;

    // The first delete moves the item into Deleted Items; its entry ID still finds it there.
    ASSERT_TRUE(store().DeleteItem(first));
    EXPECT_EQ(Sizes("\\Personal Folders\\Inbox"), std::vector<std::uint64_t>{250});
    EXPECT_EQ(Sizes("\\Personal Folders\\Deleted Items"), std::vector<std::uint64_t>{100});
    const auto moved = store().GetItemFromID(first);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->subject, "Hello");

    // The same ID now lies in Deleted Items, so this delete removes it for good.
    ASSERT_TRUE(store().DeleteItem(first));
    EXPECT_FALSE(store().GetItemFromID(first));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Sizes("\\Personal Folders\\Deleted Items"), std::vector<std::uint64_t>{});
    // A third delete of the removed ID fails.
    EXPECT_FALSE(store().DeleteItem(first));
}

TEST_F(MapiStoreTest, AStoreWithoutDeletedItemsRemovesAtOnce)
{
    // No folder is marked "deleted", so a delete removes the item at once.
    ASSERT_TRUE(ImportMapiText(store(), "folder\t\\Archive\nitem\t\\Archive\t7\n"));
    const std::string id = store().Items(IdOf("\\Archive")).value().at(0).entryId;
    ASSERT_TRUE(store().DeleteItem(id));
    EXPECT_FALSE(store().GetItemFromID(id));
}

TEST_F(MapiStoreTest, FailingAndIgnoringItemsKeepTheirPlace)
{
    // A "failing" item refuses deletion; an "ignored" item reports success but stays.
    ASSERT_TRUE(ImportMapiText(store(), "folder\t\\S\nfolder\t\\S\\In\nfailing\t\\S\\In\t1\nignored\t\\S\\In\t2\n"));
    const auto items = store().Items(IdOf("\\S\\In")).value();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_FALSE(store().DeleteItem(items[0].entryId));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(store().DeleteItem(items[1].entryId));
    // Both items remain in their original order, sizes 1 and 2.
    EXPECT_EQ(Sizes("\\S\\In"), (std::vector<std::uint64_t>{1, 2}));
}

TEST_F(MapiStoreTest, UnknownEntryIdsAreNotFound)
{
    SeedPersonalFolders();
    // Empty, short, non-hex and well-formed but unknown IDs are all refused by every lookup.
    for (const std::string id : {"", "00", "zzzz", "00000000C2A0F3E2D15C4B8E9A1F6B7D4E3C2B1A0100000000FF"}) {
        EXPECT_FALSE(store().GetFolderFromID(id)) << id;
        EXPECT_FALSE(store().Items(id)) << id;
        EXPECT_FALSE(store().GetItemFromID(id)) << id;
        EXPECT_FALSE(store().DeleteItem(id)) << id;
    }
    EXPECT_FALSE(store().Folders("nope"));
}

TEST_F(MapiStoreTest, TheStoreIsSharedByEveryObjectOfTheMachine)
{
    SeedPersonalFolders();
    MapiStore other(machine());
    EXPECT_EQ(other.Items(IdOf("\\Personal Folders\\Inbox"))->size(), 2u);
}

TEST_F(MapiStoreTest, BadSeedLinesAreRefusedWithTheirNumber)
{
    struct Case
    {
        const char* text;
        const char* error;
    };
    // Line numbers count from 1 within each text. Type 9 is outside 0 to 7; twenty nines overflow
    // a 64-bit size; "\d" clashes with "\D" because folder names ignore case; a trailing backslash
    // names an empty last part under "\K", which does not exist.
    const Case cases[] = {
        {"folder\tInbox\n", "line 1: a folder path beginning with \"\\\" is needed"},
        {"folder\t\\B\\C\n", "line 1: there is no folder \"\\B\""},
        {"folder\t\\D\nfolder\t\\d\n", "line 2: the folder \"\\d\" exists already"},
        {"folder\t\\E\t9\n", "line 1: \"9\" is not an item type (0 to 7)"},
        {"folder\t\\F\t0\tbin\n", "line 1: \"bin\" is not \"deleted\""},
        {"folder\t\\G\nitem\t\\G\t-1\n", "line 2: \"-1\" is not a size in bytes"},
        {"folder\t\\H\nitem\t\\H\t99999999999999999999\n", "line 2: \"99999999999999999999\" is not a size in bytes"},
        {"folder\t\\I\nitem\t\\I\n", "line 2: an item needs a folder path, a size and at most a subject"},
        {"item\t\\Nowhere\t1\n", "line 1: there is no folder \"\\Nowhere\""},
        {"mail\t\\J\n", "line 1: \"mail\" is not folder, item, failing or ignored"},
        {"folder\t\\K\\\n", "line 1: there is no folder \"\\K\""},
    };
    // Each case names folders of its own: the store keeps what earlier cases added.
    for (const Case& c : cases) {
        const Status status = ImportMapiText(store(), c.text);
        EXPECT_FALSE(status) << c.text;
        EXPECT_EQ(status.ErrorMessage(), c.error) << c.text;
    }
}

TEST_F(MapiStoreTest, FolderNamesAreChecked)
{
    for (const std::string& name :
         {std::string(), std::string("a\\b"), std::string("tab\there"), std::string(256, 'x')})
        EXPECT_FALSE(store().AddFolder("", name, olMailItem)) << name;
    // Type 8 is above the highest item type, 7.
    EXPECT_FALSE(store().AddFolder("", "Mail", 8));
    // An empty parent ID means the top level; "0000" is not a known folder.
    EXPECT_FALSE(store().AddFolder("0000", "Mail", olMailItem));
    // 255 characters is the longest name accepted; the loop above refused 256.
    EXPECT_TRUE(store().AddFolder("", std::string(255, 'x'), olMailItem));
}

} // namespace
} // namespace lumexa::platform
