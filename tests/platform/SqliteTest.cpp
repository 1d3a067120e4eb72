/*
 * Tests the SQLite wrappers SqliteConnection, SqliteStatement and SqliteTransaction on a real file
 * in a temporary folder. Each test starts from a connection in WAL mode with an empty table t, and
 * helpers open more connections with a chosen busy timeout, insert ids and read them back. The
 * tests cover open modes and compile and step failures with SQLite's codes. They also cover
 * binding and reading every value type, statements that outlive or move out of their objects,
 * transactions that roll back unless committed, and another connection's write lock showing up as
 * SQLITE_BUSY.
 */
#include "platform/Sqlite.h"

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "support/TempDir.h"

namespace lumexa::platform {
namespace {

using test::TempDir;
using namespace std::string_literals;

class SqliteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_db = Connect();
        ASSERT_TRUE(m_db);
        // WAL lets readers see the last committed state while another connection writes, which the
        // busy test checks.
        Run(m_db, "PRAGMA journal_mode = WAL");
        // The value column has no declared type, so it keeps whatever type is bound to it.
        Run(m_db, "CREATE TABLE t (id INTEGER PRIMARY KEY, value)");
    }

    std::string Path() const { return m_dir / "test.db"; }

    // A second connection to the same file, as another thread or process would hold. With no
    // busy timeout, a lock another connection holds fails at once instead of after a wait.
    SqliteConnection Connect(int busyTimeoutMs = 0)
    {
        SqliteStatus status;
        SqliteConnection connection =
            SqliteConnection::Open(Path(), SqliteAccess::ReadWriteCreate, busyTimeoutMs, status);
        // EXPECT rather than ASSERT, because googletest's ASSERT macros only work in functions
        // returning void.
        EXPECT_TRUE(status.Ok()) << status.message;
        return connection;
    }

    static void Run(SqliteConnection& db, const char* sql)
    {
        // A failed ASSERT here returns only from this helper, not from the calling test.
        const SqliteStatus status = db.ExecuteScript(sql);
        ASSERT_TRUE(status.Ok()) << sql << ": " << status.message;
    }

    static void Insert(SqliteConnection& db, std::int64_t id)
    {
        SqliteStatus status;
        SqliteStatement insert = db.Prepare("INSERT INTO t (id, value) VALUES (?1, 'x')", status);
        ASSERT_TRUE(insert) << status.message;
        ASSERT_TRUE(insert.BindInt64(1, id).Ok());
        ASSERT_EQ(insert.Step(), SqliteStep::Done) << insert.LastStatus().message;
    }

    // The ids in table t as `db` sees them; nullopt when the query fails.
    static std::optional<std::vector<std::int64_t>> Ids(SqliteConnection& db)
    {
        SqliteStatus status;
        SqliteStatement query = db.Prepare("SELECT id FROM t ORDER BY id", status);
        if (!query)
            return std::nullopt;
        std::vector<std::int64_t> ids;
        for (;;) {
            // An error while stepping yields nullopt instead of a partial list, so comparing the
            // result with an expected vector fails visibly.
            switch (query.Step()) {
            case SqliteStep::Row:
                ids.push_back(query.ColumnInt64(0));
                continue;
            case SqliteStep::Done:
                return ids;
            case SqliteStep::Error:
                return std::nullopt;
            }
        }
    }

    TempDir m_dir;
    SqliteConnection m_db;
};

// ---- Opening --------------------------------------------------------------------------------

TEST_F(SqliteTest, OpenCreatesOnlyWhenAskedTo)
{
    struct Case
    {
        SqliteAccess access;
        bool creates;
    };
    const Case cases[] = {
        {SqliteAccess::ReadOnly, false},
        {SqliteAccess::ReadWrite, false},
        {SqliteAccess::ReadWriteCreate, true},
    };
    for (const Case& c : cases) {
        // Each access value gets its own file name, so every case starts from a file that does not
        // exist yet.
        const std::string path = m_dir / ("new" + std::to_string(static_cast<int>(c.access)) + ".db");
        SqliteStatus status;
        const SqliteConnection db = SqliteConnection::Open(path, c.access, 0, status);
        EXPECT_EQ(static_cast<bool>(db), c.creates) << "access " << static_cast<int>(c.access);
        EXPECT_EQ(std::filesystem::exists(path), c.creates) << "access " << static_cast<int>(c.access);
        if (!c.creates) {
            EXPECT_EQ(status.Primary(), SQLITE_CANTOPEN) << "access " << static_cast<int>(c.access);
            EXPECT_EQ(status.message, "unable to open database file") << "access " << static_cast<int>(c.access);
        } else {
            EXPECT_TRUE(status.Ok()) << status.message;
        }
    }
}

TEST_F(SqliteTest, AReadOnlyConnectionRefusesWrites)
{
    SqliteStatus status;
    // Path() already exists from SetUp, so the read-only open succeeds and the insert compiles;
    // only stepping it is refused.
    SqliteConnection reader = SqliteConnection::Open(Path(), SqliteAccess::ReadOnly, 0, status);
    ASSERT_TRUE(reader) << status.message;
    SqliteStatement insert = reader.Prepare("INSERT INTO t (id) VALUES (1)", status);
    ASSERT_TRUE(insert) << status.message;
    EXPECT_EQ(insert.Step(), SqliteStep::Error);
    EXPECT_EQ(insert.LastStatus().Primary(), SQLITE_READONLY);
    EXPECT_EQ(Ids(m_db), std::vector<std::int64_t>{});
}

// ---- Statements -----------------------------------------------------------------------------

TEST_F(SqliteTest, StatementsThatDoNotCompileAreEmptyWithSqlitesReason)
{
    struct Case
    {
        const char* sql;
        int code;
        const char* message;
    };
    // A comment-only script compiles to no statement. The wrapper reports MISUSE with its own
    // message quoting the SQL.
    const Case cases[] = {
        {"SELECT * FROM missing", SQLITE_ERROR, "no such table: missing"},
        {"SELEC 1", SQLITE_ERROR, "near \"SELEC\": syntax error"},
        {"  -- only a comment", SQLITE_MISUSE, "no statement in:   -- only a comment"},
    };
    for (const Case& c : cases) {
        SqliteStatus status;
        SqliteStatement statement = m_db.Prepare(c.sql, status);
        EXPECT_FALSE(statement) << c.sql;
        EXPECT_EQ(status.code, c.code) << c.sql;
        EXPECT_EQ(status.message, c.message) << c.sql;
        // Running what did not compile is an error, never a crash or a silent Done.
        EXPECT_EQ(statement.Step(), SqliteStep::Error) << c.sql;
        EXPECT_EQ(statement.LastStatus().code, SQLITE_MISUSE) << c.sql;
    }
}

TEST_F(SqliteTest, AFailingStepCarriesSqlitesCodeAndMessageUntilReset)
{
    Insert(m_db, 1);
    SqliteStatus status;
    SqliteStatement insert = m_db.Prepare("INSERT INTO t (id, value) VALUES (?1, 'y')", status);
    ASSERT_TRUE(insert) << status.message;
    ASSERT_TRUE(insert.BindInt64(1, 1).Ok());

    EXPECT_EQ(insert.Step(), SqliteStep::Error);
    // `code` holds the extended code here, whereas Primary() reduces it to the primary one.
    EXPECT_EQ(insert.LastStatus().code, SQLITE_CONSTRAINT_PRIMARYKEY);
    EXPECT_EQ(insert.LastStatus().message, "UNIQUE constraint failed: t.id");

    // Reset clears the failure, and the statement runs again with a new binding.
    insert.Reset();
    EXPECT_TRUE(insert.LastStatus().Ok());
    ASSERT_TRUE(insert.BindInt64(1, 2).Ok());
    EXPECT_EQ(insert.Step(), SqliteStep::Done) << insert.LastStatus().message;
    EXPECT_EQ(Ids(m_db), (std::vector<std::int64_t>{1, 2}));
}

TEST_F(SqliteTest, BindingAnUnknownParameterIsRefused)
{
    SqliteStatus status;
    SqliteStatement insert = m_db.Prepare("INSERT INTO t (id) VALUES (?1)", status);
    ASSERT_TRUE(insert) << status.message;
    EXPECT_EQ(insert.ParameterCount(), 1);
    // The statement has one parameter, so index 2 is out of range.
    const SqliteStatus bound = insert.BindText(2, "x");
    EXPECT_EQ(bound.code, SQLITE_RANGE);
    EXPECT_EQ(bound.message, "column index out of range");
}

TEST_F(SqliteTest, BoundValuesComeBackAsStored)
{
    struct Case
    {
        const char* name;
        std::string text; // bound as text unless `blob` or `integer` is set
        std::vector<std::uint8_t> blob;
        std::optional<std::int64_t> integer;
        bool null = false;
    };
    const Case cases[] = {
        {"text", "Grüße 日本語", {}, std::nullopt},
        {"text with a NUL", "a\0b"s, {}, std::nullopt},
        {"empty text is not NULL", "", {}, std::nullopt},
        {"blob", "", {0x00, 0xFF, 0x10, 0x00}, std::nullopt},
        {"smallest integer", "", {}, std::numeric_limits<std::int64_t>::min()},
        {"largest integer", "", {}, std::numeric_limits<std::int64_t>::max()},
        {"NULL", "", {}, std::nullopt, true},
    };
    SqliteStatus status;
    SqliteStatement insert = m_db.Prepare("INSERT INTO t (id, value) VALUES (?1, ?2)", status);
    ASSERT_TRUE(insert) << status.message;
    SqliteStatement select = m_db.Prepare("SELECT value FROM t WHERE id = ?1", status);
    ASSERT_TRUE(select) << status.message;
    std::int64_t id = 0;
    for (const Case& c : cases) {
        // Each case gets its own row, with ids 1 to 7.
        ++id;
        insert.Reset();
        ASSERT_TRUE(insert.BindInt64(1, id).Ok());
        SqliteStatus bound;
        // The first matching field picks the bind: null, then integer, then a non-empty blob, else
        // text. The read-back below follows the same order.
        if (c.null)
            bound = insert.BindNull(2);
        else if (c.integer)
            bound = insert.BindInt64(2, *c.integer);
        else if (!c.blob.empty())
            bound = insert.BindBlob(2, c.blob);
        else
            bound = insert.BindText(2, c.text);
        ASSERT_TRUE(bound.Ok()) << c.name << ": " << bound.message;
        ASSERT_EQ(insert.Step(), SqliteStep::Done) << c.name << ": " << insert.LastStatus().message;

        select.Reset();
        ASSERT_TRUE(select.BindInt64(1, id).Ok());
        ASSERT_EQ(select.Step(), SqliteStep::Row) << c.name;
        EXPECT_EQ(select.ColumnIsNull(0), c.null) << c.name;
        if (c.integer)
            EXPECT_EQ(select.ColumnInt64(0), *c.integer) << c.name;
        else if (!c.blob.empty())
            EXPECT_EQ(select.ColumnBlob(0), c.blob) << c.name;
        else
            EXPECT_EQ(select.ColumnText(0), c.text) << c.name;
        EXPECT_EQ(select.Step(), SqliteStep::Done) << c.name;
    }
}

TEST_F(SqliteTest, ColumnsAreFoundByNameIgnoringCase)
{
    SqliteStatus status;
    // The alias Host is what ColumnIndex matches, ignoring case; a prefix or a longer name gives
    // -1.
    SqliteStatement select = m_db.Prepare("SELECT id, value AS Host FROM t", status);
    ASSERT_TRUE(select) << status.message;
    EXPECT_EQ(select.ColumnCount(), 2);
    EXPECT_EQ(select.ColumnIndex("HOST"), 1);
    EXPECT_EQ(select.ColumnIndex("ID"), 0);
    EXPECT_EQ(select.ColumnIndex("hos"), -1);
    EXPECT_EQ(select.ColumnIndex("hosts"), -1);
}

TEST_F(SqliteTest, AStatementOutlivesItsConnectionObject)
{
    Insert(m_db, 7);
    SqliteStatus status;
    SqliteStatement select = m_db.Prepare("SELECT id FROM t", status);
    ASSERT_TRUE(select) << status.message;
    // Only the connection object goes away; the prepared statement still keeps the database
    // usable, so the step below works.
    m_db = SqliteConnection(); // the database closes once its last statement is gone
    EXPECT_FALSE(m_db);
    ASSERT_EQ(select.Step(), SqliteStep::Row) << select.LastStatus().message;
    EXPECT_EQ(select.ColumnInt64(0), 7);
}

TEST_F(SqliteTest, AMovedStatementKeepsRunning)
{
    SqliteStatus status;
    SqliteStatement first = m_db.Prepare("SELECT 42", status);
    SqliteStatement second = std::move(first);
    EXPECT_FALSE(first); // NOLINT(bugprone-use-after-move): a moved-from statement is empty
    ASSERT_TRUE(second);
    ASSERT_EQ(second.Step(), SqliteStep::Row);
    EXPECT_EQ(second.ColumnInt64(0), 42);
}

// ---- Transactions ---------------------------------------------------------------------------

TEST_F(SqliteTest, ATransactionLeftUncommittedRollsBack)
{
    Insert(m_db, 1);
    {
        // The transaction leaves scope without Commit, so its destructor rolls the insert back;
        // AutoCommit then shows the connection is out of any transaction.
        SqliteTransaction transaction(m_db);
        ASSERT_TRUE(transaction.Begin().Ok());
        Insert(m_db, 2);
        EXPECT_EQ(Ids(m_db), (std::vector<std::int64_t>{1, 2}));
    }
    EXPECT_TRUE(m_db.AutoCommit());
    EXPECT_EQ(Ids(m_db), std::vector<std::int64_t>{1});

    // The same when a throw leaves the scope.
    try {
        SqliteTransaction transaction(m_db);
        ASSERT_TRUE(transaction.Begin().Ok());
        Insert(m_db, 3);
        // The throw unwinds through the transaction's destructor, which rolls back id 3.
        throw std::runtime_error("abandoned");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(Ids(m_db), std::vector<std::int64_t>{1});
}

TEST_F(SqliteTest, ACommittedTransactionIsSeenByAnotherConnection)
{
    SqliteConnection other = Connect();
    {
        SqliteTransaction transaction(m_db);
        ASSERT_TRUE(transaction.Begin().Ok());
        Insert(m_db, 1);
        Insert(m_db, 2);
        // Uncommitted rows are invisible to another connection.
        EXPECT_EQ(Ids(other), std::vector<std::int64_t>{}); // nothing before the commit
        const SqliteStatus committed = transaction.Commit();
        ASSERT_TRUE(committed.Ok()) << committed.message;
    }
    EXPECT_EQ(Ids(other), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(Ids(m_db), (std::vector<std::int64_t>{1, 2}));
}

TEST_F(SqliteTest, ATransactionThatNeverBeganRollsNothingBack)
{
    // Commit without Begin fails with SQLite's reason and leaves the database alone.
    SqliteTransaction unopened(m_db);
    const SqliteStatus committed = unopened.Commit();
    EXPECT_EQ(committed.code, SQLITE_ERROR);
    EXPECT_EQ(committed.message, "cannot commit - no transaction is active");

    // A transaction whose Begin failed must not end the one the connection already has.
    SqliteTransaction outer(m_db);
    ASSERT_TRUE(outer.Begin().Ok());
    Insert(m_db, 1);
    {
        SqliteTransaction inner(m_db);
        EXPECT_EQ(inner.Begin().code, SQLITE_ERROR); // no nesting in SQLite
    }
    // The inner transaction's destructor did not roll back the outer one, so the connection is
    // still inside it.
    EXPECT_FALSE(m_db.AutoCommit());
    ASSERT_TRUE(outer.Commit().Ok());
    EXPECT_EQ(Ids(m_db), std::vector<std::int64_t>{1});
}

// ---- A database another connection holds ----------------------------------------------------

TEST_F(SqliteTest, WritesToADatabaseAnotherConnectionIsWritingAreReportedBusy)
{
    SqliteConnection writer = Connect();
    SqliteTransaction holding(writer);
    ASSERT_TRUE(holding.Begin().Ok());
    Insert(writer, 1);

    // A single statement: its step fails with SQLite's code and message.
    SqliteStatus status;
    // m_db has no busy timeout, so the locked write fails at once instead of waiting.
    SqliteStatement insert = m_db.Prepare("INSERT INTO t (id) VALUES (2)", status);
    ASSERT_TRUE(insert) << status.message;
    EXPECT_EQ(insert.Step(), SqliteStep::Error);
    EXPECT_EQ(insert.LastStatus().Primary(), SQLITE_BUSY);
    EXPECT_EQ(insert.LastStatus().message, "database is locked");

    // A write transaction: BEGIN IMMEDIATE itself is refused, so nothing is half done.
    {
        SqliteTransaction second(m_db);
        const SqliteStatus begun = second.Begin();
        EXPECT_EQ(begun.Primary(), SQLITE_BUSY);
        EXPECT_EQ(begun.message, "database is locked");
    }

    // WAL: readers still read the last committed state meanwhile.
    EXPECT_EQ(Ids(m_db), std::vector<std::int64_t>{});

    // Once the other connection commits, the same statement runs after a reset.
    ASSERT_TRUE(holding.Commit().Ok());
    // The statement failed, so it must be reset before it can run again.
    insert.Reset();
    EXPECT_EQ(insert.Step(), SqliteStep::Done) << insert.LastStatus().message;
    EXPECT_EQ(Ids(m_db), (std::vector<std::int64_t>{1, 2}));
}

TEST_F(SqliteTest, ExecuteScriptRunsEveryStatementAndStopsAtTheFirstFailure)
{
    // With no transaction open, each statement commits by itself: the first insert stays, the
    // second fails, and the third never runs.
    const SqliteStatus status = m_db.ExecuteScript(
        "INSERT INTO t (id) VALUES (1); INSERT INTO t (id) VALUES (1); INSERT INTO t (id) VALUES (3)");
    EXPECT_EQ(status.code, SQLITE_CONSTRAINT_PRIMARYKEY);
    EXPECT_EQ(status.message, "UNIQUE constraint failed: t.id");
    EXPECT_EQ(Ids(m_db), std::vector<std::int64_t>{1});
    // LastInsertRowId still comes from the first insert, since the failing one inserted nothing.
    EXPECT_EQ(m_db.LastInsertRowId(), 1);

    Run(m_db, "DELETE FROM t");
    // The delete removes the single row left by the script, so Changes reports 1.
    EXPECT_EQ(m_db.Changes(), 1);
}

} // namespace
} // namespace lumexa::platform
