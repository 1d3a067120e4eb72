#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "cleaners/CleanerRun.h"
#include "cleaners/FireFoxCleanner.h"
#include "cleaners/ProfilesFinder.h"
#include "core/SecureDeleteOptions.h"
#include "platform/FileSystem.h"
#include "platform/Machine.h"
#include "platform/Registry.h"
#include "platform/SqliteDatabase.h"
#include "support/MachineTest.h"
#include "support/TempDir.h"

// The Firefox items on a profile that Firefox ESR 153 wrote (scripts/make-browser-fixtures;
// tests/cleaners/fixtures/browsers/NOTES.md): "zebra" pages were visited and one bookmarked with
// a keyword, a "walrus" page was typed in and a file downloaded from it.
namespace lumexa::cleaners {
namespace {

namespace fs = std::filesystem;
using platform::SqliteDatabase;
using platform::SqliteStatus;
using platform::SqliteStep;

const std::string Fixture = std::string(LUMEXA_BROWSER_FIXTURES) + "/firefox-esr-153.9.0esr";
const std::string Bookmarked = "http://127.0.0.1:38855/lumexa-fixture-zebra/page.html";

class FireFoxRealProfileTest : public test::MachineTest
{
protected:
    const std::string profile = R"(C:\Documents and Settings\user\Application Data\Mozilla\Firefox\Profiles\z.default)";

    void SetUp() override
    {
        test::MachineTest::SetUp();
        const std::string host = machine().Files().HostPath(profile).value_or("");
        ASSERT_FALSE(host.empty());
        fs::create_directories(host);
        fs::copy(Fixture, host, fs::copy_options::recursive);
        auto key = machine().Registry().Create(platform::HKEY_LOCAL_MACHINE, FireFoxProfilesKey);
        ASSERT_TRUE(key && key->SetString("z.default", FormatStoredProfile({profile, true})));
    }

    std::string HostOf(const std::string& name)
    {
        return machine().Files().HostPath(profile + "\\" + name).value_or("");
    }

    test::TCleanerRecord Run(std::initializer_list<std::uint8_t> items, std::uint8_t method)
    {
        TFireFoxCleanner cleaner(0, true, 0);
        for (const std::uint8_t item : items)
            cleaner.Items.set(item);
        cleaner.Options.Method = method;
        if (method == core::MethodCustom)
            cleaner.Options.OverwriteTimes = 1;
        return test::RunCleaner(cleaner);
    }

    // The first column of every row, as text.
    std::vector<std::string> Query(const std::string& database, const std::string& sql)
    {
        SqliteStatus status;
        const auto db = SqliteDatabase::Open(machine().Files(), profile + "\\" + database, status);
        EXPECT_TRUE(db) << database << ": " << status.message;
        std::vector<std::string> values;
        auto rows = db ? db->Prepare(sql, status) : nullptr;
        EXPECT_TRUE(rows) << sql << ": " << status.message;
        while (rows && rows->Step() == SqliteStep::Row)
            values.push_back(rows->ColumnText(0));
        return values;
    }

    // Every row of every table that holds `word` in any column, as "table: row".
    std::vector<std::string> RowsNaming(const std::string& database, std::string_view word)
    {
        std::vector<std::string> found;
        for (const std::string& table : Query(database, "select name from sqlite_master where type = 'table'")) {
            SqliteStatus status;
            const auto db = SqliteDatabase::Open(machine().Files(), profile + "\\" + database, status);
            auto rows = db ? db->Prepare("select * from \"" + table + "\"", status) : nullptr;
            while (rows && rows->Step() == SqliteStep::Row)
                for (int column = 0; column < rows->ColumnCount(); ++column)
                    if (rows->ColumnText(column).find(word) != std::string::npos)
                        found.push_back(table + ": " + rows->ColumnText(column));
        }
        return found;
    }

    void ExpectSound(const std::string& database)
    {
        EXPECT_EQ(Query(database, "pragma integrity_check"), std::vector<std::string>{"ok"}) << database;
        EXPECT_EQ(Query(database, "pragma foreign_key_check"), std::vector<std::string>{}) << database;
    }
};

TEST_F(FireFoxRealProfileTest, HistoryLeavesNoRowOfARemovedPageAndKeepsTheBookmarkedOne)
{
    ASSERT_FALSE(RowsNaming("places.sqlite", "walrus").empty());
    ASSERT_FALSE(RowsNaming("favicons.sqlite", "walrus").empty());
    ASSERT_FALSE(Query("places.sqlite", "select count(*) from moz_places_metadata").at(0) == "0");

    const test::TCleanerRecord record = Run({80}, core::MethodNone);

    for (const test::TErased& erased : record.erased)
        EXPECT_TRUE(erased.success) << erased.name;
    EXPECT_EQ(RowsNaming("places.sqlite", "walrus"), std::vector<std::string>{});
    EXPECT_EQ(RowsNaming("favicons.sqlite", "walrus"), std::vector<std::string>{});
    EXPECT_EQ(RowsNaming("places.sqlite", "sent.html"), std::vector<std::string>{}) << "visited, not bookmarked";
    EXPECT_EQ(RowsNaming("favicons.sqlite", "sent.html"), std::vector<std::string>{});
    for (const char* table : {"moz_historyvisits",
                              "moz_places_metadata",
                              "moz_places_metadata_search_queries",
                              "moz_inputhistory",
                              "moz_historyvisits_extra"})
        EXPECT_EQ(Query("places.sqlite", std::string("select count(*) from ") + table), std::vector<std::string>{"0"})
            << table;
    // The bookmark and its keyword still lead to their page, which keeps its icon.
    EXPECT_EQ(Query("places.sqlite",
                    "select p.url || ' ' || p.visit_count || ' ' || ifnull(p.last_visit_date, '-') "
                    "from moz_keywords k join moz_places p on p.id = k.place_id"),
              std::vector<std::string>{Bookmarked + " 0 -"});
    EXPECT_EQ(Query("places.sqlite",
                    "select count(*) from moz_bookmarks b join moz_places p on p.id = b.fk where "
                    "p.url = '" +
                        Bookmarked + "'"),
              std::vector<std::string>{"1"});
    EXPECT_EQ(Query("favicons.sqlite",
                    "select count(*) from moz_pages_w_icons p join moz_icons_to_pages l on "
                    "l.page_id = p.id where p.page_url = '" +
                        Bookmarked + "'"),
              std::vector<std::string>{"1"});
    ExpectSound("places.sqlite");
    ExpectSound("favicons.sqlite");
}

// With secure erasing on, the removed rows are not in the files' bytes either: SQLite overwrites
// what it frees, and the "-wal" file is emptied into the database. Another program keeps each
// database open meanwhile (idle between reads), so closing the cleaner's connection does not do that
// checkpoint for it.
TEST_F(FireFoxRealProfileTest, SecureErasingLeavesNoByteOfARemovedPage)
{
    std::vector<std::unique_ptr<SqliteDatabase>> others;
    for (const char* database : {"places.sqlite", "favicons.sqlite", "formhistory.sqlite"}) {
        SqliteStatus status;
        others.push_back(SqliteDatabase::Open(machine().Files(), profile + "\\" + database, status));
        ASSERT_TRUE(others.back()) << status.message;
        // A connection joins the "-wal" file at its first read, as Firefox's do.
        ASSERT_TRUE(others.back()->Execute("select count(*) from sqlite_master").Ok());
    }

    Run({80, 81, 79}, core::MethodCustom);

    for (const char* database : {"places.sqlite", "favicons.sqlite", "formhistory.sqlite"}) {
        for (const std::string suffix : {"", "-wal"}) {
            const std::string host = HostOf(database + suffix);
            if (!fs::exists(host))
                continue;
            const std::string bytes = test::ReadHostFile(host);
            EXPECT_EQ(bytes.find("walrus"), std::string::npos) << database << suffix;
            EXPECT_EQ(bytes.find("lumexa-fixture-zebra-typed"), std::string::npos) << database << suffix;
        }
    }
    others.clear();
    for (const char* database : {"places.sqlite", "favicons.sqlite", "formhistory.sqlite"})
        ExpectSound(database);
}

TEST_F(FireFoxRealProfileTest, FormHistoryGoesWithItsSources)
{
    ASSERT_EQ(Query("formhistory.sqlite", "select count(*) from moz_formhistory"), std::vector<std::string>{"1"});

    Run({79}, core::MethodNone);

    for (const char* table : {"moz_formhistory", "moz_history_to_sources", "moz_sources"})
        EXPECT_EQ(Query("formhistory.sqlite", std::string("select count(*) from ") + table),
                  std::vector<std::string>{"0"})
            << table;
    ExpectSound("formhistory.sqlite");
}

TEST_F(FireFoxRealProfileTest, CookiesOfTheVisitedSitesGo)
{
    ASSERT_FALSE(RowsNaming("cookies.sqlite", "lumexa_fixture").empty());

    Run({77}, core::MethodCustom);

    EXPECT_EQ(RowsNaming("cookies.sqlite", "lumexa_fixture"), std::vector<std::string>{});
    EXPECT_EQ(test::ReadHostFile(HostOf("cookies.sqlite")).find("lumexa_fixture"), std::string::npos);
    ExpectSound("cookies.sqlite");
}

TEST_F(FireFoxRealProfileTest, DownloadsGoAndTheBrowsingHistoryStays)
{
    Run({81}, core::MethodNone);

    EXPECT_EQ(RowsNaming("places.sqlite", "report.txt"), std::vector<std::string>{});
    EXPECT_EQ(Query("places.sqlite", "select count(*) from moz_historyvisits where visit_type = 7"),
              std::vector<std::string>{"0"});
    EXPECT_NE(Query("places.sqlite", "select count(*) from moz_historyvisits"), std::vector<std::string>{"0"});
    ExpectSound("places.sqlite");
    ExpectSound("favicons.sqlite");
}

} // namespace
} // namespace lumexa::cleaners
