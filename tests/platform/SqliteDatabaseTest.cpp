#include "platform/SqliteDatabase.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Machine.h"
#include "support/MachineTest.h"

namespace lumexa::platform {
namespace {

// A connection made straight through SQLite, behind the layer's back: it builds the databases
// the tests open and plays the browser that holds one.
class RawConnection
{
public:
    explicit RawConnection(const std::string& hostPath)
    {
        // sqlite3_open creates a missing file, so CreateCookies needs no file to exist beforehand.
        EXPECT_EQ(sqlite3_open(hostPath.c_str(), &m_db), SQLITE_OK) << hostPath;
    }
    // sqlite3_close on a null handle does nothing, so a failed open still destroys cleanly.
    ~RawConnection() { sqlite3_close(m_db); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    void Run(const std::string& sql)
    {
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << sql << ": " << error;
        // sqlite3_free accepts null, which `error` stays when the statement succeeds.
        sqlite3_free(error);
    }

    std::vector<std::string> Column(const std::string& sql)
    {
        std::vector<std::string> values;
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
        // Collects column 0 of each row as text until stepping stops returning rows.
        while (sqlite3_step(statement) == SQLITE_ROW)
            values.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
        return values;
    }

private:
    sqlite3* m_db = nullptr;
};

class SqliteDatabaseTest : public test::MachineTest
{
protected:
    // A database in a host folder, reached through Z:\ as every host file is.
    std::string HostDatabase() { return tempDir() / "cookies.sqlite"; }
    // Builds the Z: form of the host path: "/tmp/x/cookies.sqlite" becomes
    // "Z:\tmp\x\cookies.sqlite".
    std::string ZPath() { return "Z:" + ReplaceSlashes(HostDatabase()); }

    static std::string ReplaceSlashes(std::string path)
    {
        for (char& c : path)
            if (c == '/')
                c = '\\';
        return path;
    }

    void CreateCookies()
    {
        RawConnection raw(HostDatabase());
        // The second row's host, with its quotes doubled for SQL, is the text x' OR '1'='1; the
        // tests use it to show that bound text matches only literally.
        raw.Run("CREATE TABLE moz_cookies (id INTEGER PRIMARY KEY, name TEXT, value TEXT, host TEXT);"
                "INSERT INTO moz_cookies (name, value, host) VALUES ('a', '1', '.example.com'),"
                " ('b', '2', 'x'' OR ''1''=''1'), ('c', '3', 'www.kept.org');");
    }

    // The cookies CreateCookies made can be counted, and deleting them is refused.
    static void ExpectReadsButNeverWrites(SqliteDatabase& db)
    {
        SqliteStatus status;
        auto rows = db.Prepare("select count(*) from moz_cookies", status);
        ASSERT_TRUE(rows) << status.message;
        ASSERT_EQ(rows->Step(), SqliteStep::Row);
        EXPECT_EQ(rows->ColumnInt64(0), 3);
        // Dropping the read statement first leaves the delete as the only statement on the
        // connection.
        rows.reset();
        // Masking with 0xFF keeps the primary result code, so an extended read-only code still
        // matches SQLITE_READONLY.
        EXPECT_EQ(db.Execute("delete from moz_cookies").code & 0xFF, SQLITE_READONLY);
    }

    // The 2-second default busy timeout is shortened by the busy test so a locked write fails
    // quickly.
    std::unique_ptr<SqliteDatabase> Open(const std::string& path, SqliteStatus& status, int busyTimeoutMs = 2000)
    {
        return SqliteDatabase::Open(machine().Files(), path, status, busyTimeoutMs);
    }
};

TEST_F(SqliteDatabaseTest, ReadsRowsOfAHostDatabaseThroughDriveZ)
{
    CreateCookies();
    SqliteStatus status;
    const auto db = Open(ZPath(), status);
    ASSERT_TRUE(db) << status.message;
    EXPECT_TRUE(status.Ok());
    // HostPath maps the Z: path back to the host file.
    EXPECT_EQ(db->HostPath(), HostDatabase());

    auto rows = db->Prepare("select * from moz_cookies order by id", status);
    ASSERT_TRUE(rows) << status.message;
    EXPECT_EQ(rows->ColumnCount(), 4);
    EXPECT_EQ(rows->ColumnIndex("HOST"), 3); // SQL names ignore case
    // Only whole names match; a prefix or a longer name gives -1.
    EXPECT_EQ(rows->ColumnIndex("hos"), -1);
    EXPECT_EQ(rows->ColumnIndex("hostname"), -1);
    std::vector<std::string> hosts;
    while (rows->Step() == SqliteStep::Row)
        hosts.push_back(rows->ColumnText(3));
    // After stepping reaches Done, LastStatus stays Ok, so the loop ended at the last row and not
    // on an error.
    EXPECT_TRUE(rows->LastStatus().Ok());
    const std::vector<std::string> expected{".example.com", "x' OR '1'='1", "www.kept.org"};
    EXPECT_EQ(hosts, expected);
}

TEST_F(SqliteDatabaseTest, MissingDatabaseFailsAndIsNeverCreated)
{
    // C:\Profile exists, so the first case misses only the file while the second misses the whole
    // folder.
    machine().Files().ForceDirectories("C:\\Profile");
    struct Case
    {
        const char* name;
        std::string path;
        std::uint32_t lastError;
    };
    const std::vector<Case> cases = {
        {"missing file on C:", "C:\\Profile\\places.sqlite", ERROR_FILE_NOT_FOUND},
        {"missing folder on C:", "C:\\NoProfile\\places.sqlite", ERROR_PATH_NOT_FOUND},
        {"missing file on Z:", ZPath(), ERROR_FILE_NOT_FOUND},
        {"a folder", "C:\\Profile", ERROR_ACCESS_DENIED},
        {"no such drive", "Q:\\places.sqlite", ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        // Clearing the last error makes each case's expected code come from this open alone.
        SetLastError(0);
        SqliteStatus status;
        EXPECT_FALSE(Open(c.path, status)) << "case: " << c.name;
        EXPECT_EQ(status.code, SQLITE_CANTOPEN) << "case: " << c.name;
        EXPECT_NE(status.message.find("unable to open database file"), std::string::npos) << "case: " << c.name;
        // SQLite's code is the same CANTOPEN for every case. Only the last error tells apart a
        // missing file, a missing path, a folder and an unknown drive.
        EXPECT_EQ(GetLastError(), c.lastError) << "case: " << c.name;
    }
    // None of the failed opens may have created a file or a folder.
    EXPECT_FALSE(machine().Files().FileExists("C:\\Profile\\places.sqlite"));
    EXPECT_FALSE(machine().Files().DirectoryExists("C:\\NoProfile"));
    EXPECT_FALSE(machine().Files().FileExists(ZPath()));
}

TEST_F(SqliteDatabaseTest, BoundTextIsAValueNeverSql)
{
    CreateCookies();
    SqliteStatus status;
    const auto db = Open(ZPath(), status);
    ASSERT_TRUE(db) << status.message;
    // Spliced into the SQL, this host would match every row.
    EXPECT_TRUE(db->Execute("delete from moz_cookies where host=?1", {"x' OR '1'='1"}).Ok());
    // Changes counts the rows of the last statement: exactly the one row whose host is that
    // literal string.
    EXPECT_EQ(db->Changes(), 1);
    EXPECT_TRUE(db->Execute("delete from moz_cookies where host=?1", {"absent.example"}).Ok());
    EXPECT_EQ(db->Changes(), 0);

    RawConnection raw(HostDatabase());
    const std::vector<std::string> expected{".example.com", "www.kept.org"};
    // Read on the host file itself, the two other rows are still there.
    EXPECT_EQ(raw.Column("select host from moz_cookies order by id"), expected);
}

TEST_F(SqliteDatabaseTest, FailuresCarrySqlitesCodeAndMessage)
{
    CreateCookies();
    WriteFile("C:\\Profile\\damaged.sqlite", std::string(4096, 'x'));
    SqliteStatus status;
    const auto db = Open(ZPath(), status);
    ASSERT_TRUE(db);

    EXPECT_FALSE(db->Prepare("select * from moz_places", status));
    EXPECT_EQ(status.code, SQLITE_ERROR);
    EXPECT_EQ(status.message, "no such table: moz_places");

    const SqliteStatus executed = db->Execute("delete from moz_formhistory");
    EXPECT_EQ(executed.code, SQLITE_ERROR);
    EXPECT_EQ(executed.message, "no such table: moz_formhistory");

    // SQL of blanks holds no statement, which comes back as SQLITE_MISUSE rather than success.
    EXPECT_EQ(db->Execute("  ").code, SQLITE_MISUSE);

    // A file that is no database opens (SQLite reads lazily) and fails at the first statement.
    const auto damaged = Open("C:\\Profile\\damaged.sqlite", status);
    ASSERT_TRUE(damaged) << status.message;
    const SqliteStatus notADatabase = damaged->Execute("delete from moz_places");
    EXPECT_EQ(notADatabase.code, SQLITE_NOTADB);
    EXPECT_EQ(notADatabase.message, "file is not a database");
}

TEST_F(SqliteDatabaseTest, ADatabaseAnotherConnectionHoldsExclusivelyIsReportedBusy)
{
    CreateCookies();
    SqliteStatus status;
    // A 20 ms busy timeout makes the locked delete give up quickly instead of waiting 2 seconds.
    const auto db = Open(ZPath(), status, 20);
    ASSERT_TRUE(db) << status.message;
    {
        // As a running Firefox holds its databases: exclusive locking mode, lock taken once.
        RawConnection browser(HostDatabase());
        browser.Run("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT;");
        // In exclusive locking mode the browser keeps its lock after COMMIT, so this write is
        // refused as busy.
        const SqliteStatus locked = db->Execute("delete from moz_cookies");
        EXPECT_EQ(locked.code & 0xFF, SQLITE_BUSY);
        EXPECT_EQ(locked.message, "database is locked");
    }
    // Leaving the scope closed the browser's connection and released its lock.
    RawConnection raw(HostDatabase());
    EXPECT_EQ(raw.Column("select count(*) from moz_cookies"), std::vector<std::string>{"3"});
    // Once the browser has gone, the same connection works.
    EXPECT_TRUE(db->Execute("delete from moz_cookies").Ok());
    EXPECT_EQ(raw.Column("select count(*) from moz_cookies"), std::vector<std::string>{"0"});
}

TEST_F(SqliteDatabaseTest, ReadOnlyAttributeOpensTheDatabaseForReadingOnly)
{
    CreateCookies();
    // The attribute is set through the layer, using the same Z: path the open uses.
    ASSERT_TRUE(machine().Files().SetFileAttributes(ZPath(), FILE_ATTRIBUTE_READONLY));
    SqliteStatus status;
    const auto db = Open(ZPath(), status);
    ASSERT_TRUE(db) << status.message;
    ExpectReadsButNeverWrites(*db);
}

TEST_F(SqliteDatabaseTest, OpenReadOnlyReadsButNeverWrites)
{
    CreateCookies();
    SqliteStatus status;
    const auto db = SqliteDatabase::OpenReadOnly(machine().Files(), ZPath(), status);
    ASSERT_TRUE(db) << status.message;
    ExpectReadsButNeverWrites(*db);
    RawConnection raw(HostDatabase());
    EXPECT_EQ(raw.Column("select count(*) from moz_cookies"), std::vector<std::string>{"3"});
    // OpenReadOnly also refuses a missing file, with the same CANTOPEN code as Open.
    EXPECT_FALSE(SqliteDatabase::OpenReadOnly(machine().Files(), "C:\\missing.sqlite", status));
    EXPECT_EQ(status.code, SQLITE_CANTOPEN);
}

TEST_F(SqliteDatabaseTest, StatementsRunAgainAfterResetWithNewBindings)
{
    CreateCookies();
    SqliteStatus status;
    const auto db = Open(ZPath(), status);
    ASSERT_TRUE(db);
    auto count = db->Prepare("select count(*), max(name) from moz_cookies where id >= ?1", status);
    ASSERT_TRUE(count) << status.message;
    struct Case
    {
        std::int64_t from;
        std::int64_t rows;
        const char* maxName; // nullptr: NULL
    };
    // From id 1, all three rows are counted and the max name is "c". From 3, only row c is
    // counted. From 4 nothing matches, so max is NULL and ColumnText returns "".
    for (const Case& c : {Case{1, 3, "c"}, Case{3, 1, "c"}, Case{4, 0, nullptr}}) {
        // Each pass resets before rebinding. The aggregate always yields exactly one row and then
        // Done.
        count->Reset();
        ASSERT_TRUE(count->BindInt64(1, c.from).Ok());
        ASSERT_EQ(count->Step(), SqliteStep::Row) << "case: from " << c.from;
        EXPECT_EQ(count->ColumnInt64(0), c.rows) << "case: from " << c.from;
        EXPECT_EQ(count->ColumnIsNull(1), c.maxName == nullptr) << "case: from " << c.from;
        EXPECT_EQ(count->ColumnText(1), c.maxName ? c.maxName : "") << "case: from " << c.from;
        EXPECT_EQ(count->Step(), SqliteStep::Done) << "case: from " << c.from;
    }
    count->Reset();
    // Index 7 lies past the statement's single parameter, so binding it fails with SQLITE_RANGE.
    EXPECT_EQ(count->BindInt64(7, 1).code, SQLITE_RANGE);
}

} // namespace
} // namespace lumexa::platform
