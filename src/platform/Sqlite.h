#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// The one door to SQLite: a connection, its prepared statements and its transactions, each
// owned by an object that releases it. Every call returns SQLite's own outcome (the extended
// result code and SQLite's message); the registry, the state databases, the attribute store
// and the databases of other programs turn it into their own errors.
namespace lumexa::platform {

// SQLite's outcome of one call: code 0 (SQLITE_OK) or an extended result code with its text.
struct SqliteStatus
{
    int code = 0;
    std::string message;

    bool Ok() const { return code == 0; }
    // The primary result code (SQLITE_BUSY for SQLITE_BUSY_SNAPSHOT...).
    int Primary() const { return code & 0xFF; }
};

enum class SqliteStep
{
    Row,  // a result row is ready to be read
    Done, // the statement has run to completion
    Error,
};

enum class SqliteAccess
{
    ReadOnly,
    ReadWrite,
    ReadWriteCreate, // the file is created when missing
};

class SqliteConnection;

// One prepared statement; empty when it did not compile. Parameters are numbered from 1 and
// columns from 0, as in SQLite. A statement may outlive its connection object: SQLite closes
// the database once its last statement is gone.
class SqliteStatement
{
public:
    SqliteStatement() = default;
    ~SqliteStatement();
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    explicit operator bool() const { return m_statement != nullptr; }

    // SQLite copies every bound value, so the caller's buffer may go at once.
    [[nodiscard]] SqliteStatus BindText(int index, std::string_view value);
    [[nodiscard]] SqliteStatus BindInt64(int index, std::int64_t value);
    [[nodiscard]] SqliteStatus BindBlob(int index, std::span<const std::uint8_t> value);
    [[nodiscard]] SqliteStatus BindBlob(int index, std::string_view bytes);
    [[nodiscard]] SqliteStatus BindNull(int index);
    // The largest parameter number the SQL uses.
    int ParameterCount() const;

    // Runs the statement to its next row. After Error, LastStatus() holds SQLite's code and
    // message; the statement must be reset before it runs again.
    [[nodiscard]] SqliteStep Step();
    // The failure of the last Step (Ok after a Row or Done, and after a Reset).
    const SqliteStatus& LastStatus() const { return m_status; }
    // Makes the statement ready to run again with the same bindings, ending any read it holds.
    void Reset();
    // Sets every parameter back to NULL.
    void ClearBindings();

    int ColumnCount() const;
    // The index of the result column named `name` (ignoring ASCII case, as SQL names are); -1
    // when there is none.
    int ColumnIndex(std::string_view name) const;
    bool ColumnIsNull(int column) const;
    std::int64_t ColumnInt64(int column) const;
    // The column of the current row as UTF-8 text; empty for NULL.
    std::string ColumnText(int column) const;
    // The column's bytes as stored; empty for NULL.
    std::vector<std::uint8_t> ColumnBlob(int column) const;

private:
    friend class SqliteConnection;
    explicit SqliteStatement(sqlite3_stmt* statement);

    sqlite3_stmt* m_statement = nullptr;
    SqliteStatus m_status;
};

// One database connection, serialised by SQLite itself so that any thread may use it, with
// extended result codes on. Empty when the database did not open.
class SqliteConnection
{
public:
    SqliteConnection() = default;
    ~SqliteConnection();
    SqliteConnection(SqliteConnection&& other) noexcept;
    SqliteConnection& operator=(SqliteConnection&& other) noexcept;
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // Opens the database at a host path (":memory:" for one in memory). `busyTimeoutMs` is how
    // long a statement waits for a lock another connection holds before it fails with
    // SQLITE_BUSY. An empty connection and `status` when it cannot be opened.
    static SqliteConnection
    Open(const std::string& hostPath, SqliteAccess access, int busyTimeoutMs, SqliteStatus& status);

    explicit operator bool() const { return m_db != nullptr; }

    // Compiles the first statement of `sql`. A `persistent` statement is kept for many runs
    // (SQLite then places it outside its short-lived memory). An empty statement and `status`
    // when it does not compile or `sql` holds no statement.
    SqliteStatement Prepare(std::string_view sql, SqliteStatus& status, bool persistent = false);
    // Runs every statement of `sql` to completion, discarding rows: for schemas and pragmas
    // written in the code, never for text from outside (it binds nothing).
    [[nodiscard]] SqliteStatus ExecuteScript(const char* sql);

    // Rows changed by the last completed INSERT, UPDATE or DELETE.
    std::int64_t Changes() const;
    std::int64_t LastInsertRowId() const;
    // False while a transaction is open.
    bool AutoCommit() const;
    // The code and message of the connection's most recent failure.
    SqliteStatus LastStatus() const;

private:
    explicit SqliteConnection(sqlite3* db);
    SqliteStatus StatusOf(int code) const;

    sqlite3* m_db = nullptr;
};

// One transaction: begun by Begin(), ended by Commit(), and rolled back when it goes out of
// scope uncommitted, so that an early return or a throw leaves the database as it was.
class SqliteTransaction
{
public:
    enum class Kind
    {
        // BEGIN: a read snapshot that takes the write lock only at its first write.
        Deferred,
        // BEGIN IMMEDIATE: takes the write lock at once (waiting up to the busy timeout), so
        // that a read-then-write never fails half-way on another writer.
        Immediate,
    };

    explicit SqliteTransaction(SqliteConnection& connection, Kind kind = Kind::Immediate);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;

    [[nodiscard]] SqliteStatus Begin();
    // After a failed commit the transaction is still open and is rolled back at scope exit.
    [[nodiscard]] SqliteStatus Commit();

private:
    SqliteConnection& m_connection;
    Kind m_kind;
    bool m_open = false;
};

} // namespace lumexa::platform
