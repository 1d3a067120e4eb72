/*
 * Tests AttributeStore, a database on a file that maps a path together with an inode number to a
 * byte record. Get answers only when both the path and the inode match, so a file re-created under
 * the same name does not inherit the old record. Remove and Rename act on a path and the whole
 * subtree below it, matching only at '/' boundaries and treating every character literally. Each
 * test gets a fresh store in its own temporary folder.
 */
#include "platform/files/AttributeStore.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/TempDir.h"

namespace lumexa::platform::files {
namespace {

using test::TempDir;

class AttributeStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Opened in SetUp on a new TempDir, so no records are carried over from another test.
        m_store = AttributeStore::Open(m_dir / "drive_c.dosattrib.db");
        ASSERT_TRUE(m_store);
    }

    // Puts one record per path, with the inode 1 and "rec:" and the path as its bytes.
    void PutAll(std::initializer_list<const char*> paths)
    {
        for (const char* path : paths)
            ASSERT_TRUE(m_store->Put(path, 1, std::string("rec:") + path)) << path;
    }

    // The record of every path asked for that has one.
    std::map<std::string, std::string> Records(std::initializer_list<const char*> paths) const
    {
        std::map<std::string, std::string> found;
        for (const char* path : paths)
            if (const auto record = m_store->Get(path, 1))
                found[path] = *record;
        return found;
    }

    TempDir m_dir;
    std::unique_ptr<AttributeStore> m_store;
};

TEST_F(AttributeStoreTest, ARecordIsKeptWithItsInodeAndBytes)
{
    // The length is given explicitly because the literal holds NUL bytes; the store must keep all
    // four bytes, NULs included.
    const std::string bytes("\x00\x21\x00\xFF", 4);
    ASSERT_TRUE(m_store->Put("/h/a.txt", 42, bytes));
    EXPECT_EQ(m_store->Get("/h/a.txt", 42), bytes);
    // The file was deleted and re-created behind the layer: its record is not inherited.
    EXPECT_EQ(m_store->Get("/h/a.txt", 43), std::nullopt);
    EXPECT_EQ(m_store->Get("/h/b.txt", 42), std::nullopt);

    ASSERT_TRUE(m_store->Put("/h/a.txt", 43, "new"));
    EXPECT_EQ(m_store->Get("/h/a.txt", 43), "new");
}

TEST_F(AttributeStoreTest, ReopeningTheStoreKeepsItsRecords)
{
    ASSERT_TRUE(m_store->Put("/h/kept", 7, "r"));
    // The new store reads the same file, so the record must have been written to it rather than
    // held in memory.
    m_store = AttributeStore::Open(m_dir / "drive_c.dosattrib.db");
    ASSERT_TRUE(m_store);
    EXPECT_EQ(m_store->Get("/h/kept", 7), "r");
}

TEST_F(AttributeStoreTest, RemoveTakesAPathAndEverythingBelowItOnly)
{
    // "/h/dx" shares the prefix without a '/' after it, and "/h/d%" and "/h/d_" hold characters
    // that a database pattern would treat as wildcards; none of them may be removed with "/h/d".
    PutAll({"/h/d", "/h/d/x", "/h/d/sub/y", "/h/dx", "/h/d%", "/h/d_/z"});
    ASSERT_TRUE(m_store->Remove("/h/d"));
    const std::map<std::string, std::string> expected{
        {"/h/dx", "rec:/h/dx"}, {"/h/d%", "rec:/h/d%"}, {"/h/d_/z", "rec:/h/d_/z"}};
    EXPECT_EQ(Records({"/h/d", "/h/d/x", "/h/d/sub/y", "/h/dx", "/h/d%", "/h/d_/z"}), expected);

    // '%' and '_' in a name are not wildcards.
    ASSERT_TRUE(m_store->Remove("/h/d_"));
    EXPECT_EQ(Records({"/h/dx", "/h/d%", "/h/d_/z"}),
              (std::map<std::string, std::string>{{"/h/dx", "rec:/h/dx"}, {"/h/d%", "rec:/h/d%"}}));
}

TEST_F(AttributeStoreTest, RenameMovesASubtreeAndReplacesWhatWasAtTheTarget)
{
    // "/h/fromage" shares only a prefix and stays; the existing "/h/to/old" is dropped because the
    // whole target subtree is replaced.
    PutAll({"/h/from", "/h/from/a", "/h/from/sub/b", "/h/fromage", "/h/to", "/h/to/old"});
    ASSERT_TRUE(m_store->Rename("/h/from", "/h/to"));
    const std::map<std::string, std::string> expected{
        {"/h/to", "rec:/h/from"},
        {"/h/to/a", "rec:/h/from/a"},
        {"/h/to/sub/b", "rec:/h/from/sub/b"},
        {"/h/fromage", "rec:/h/fromage"},
    };
    EXPECT_EQ(
        Records(
            {"/h/from", "/h/from/a", "/h/from/sub/b", "/h/fromage", "/h/to", "/h/to/a", "/h/to/sub/b", "/h/to/old"}),
        expected);
}

TEST_F(AttributeStoreTest, AStoreInMemoryWorksWithoutAFile)
{
    // An empty path gives a store held in memory only.
    auto memory = AttributeStore::Open("");
    ASSERT_TRUE(memory);
    ASSERT_TRUE(memory->Put("/h/m", 1, "r"));
    EXPECT_EQ(memory->Get("/h/m", 1), "r");
}

TEST_F(AttributeStoreTest, AFileThatIsNoDatabaseIsRefused)
{
    const std::string path = m_dir / "garbage.db";
    // A file of 4096 'x' bytes is not a database, so Open returns nothing instead of a store.
    test::WriteHostFile(path, std::string(4096, 'x'));
    EXPECT_FALSE(AttributeStore::Open(path));
}

} // namespace
} // namespace lumexa::platform::files
