/*
 * Wraps the SQLite C interface in three types that own or use a connection. SqliteConnection opens
 * a database with full mutexing and extended result codes, and its Prepare hands out
 * SqliteStatement objects. Each statement is bound, stepped, read by column and reset, and keeps
 * the status of its last failed Step. SqliteTransaction issues BEGIN and COMMIT through the
 * connection's ExecuteScript and rolls back in its destructor if Begin succeeded and no Commit
 * did. Moving either handle owner leaves the source with a null handle, which finalize and
 * close_v2 accept as a no-op.
 */
#include "platform/Sqlite.h"

#include <cstdint>
#include <utility>

#include <sqlite3.h>

namespace lumexa::platform {

namespace {

// SQLITE_TRANSIENT without its C cast: SQLite copies the bound value.
const sqlite3_destructor_type Transient = reinterpret_cast<sqlite3_destructor_type>(static_cast<std::intptr_t>(-1));

// SQLite reads a NULL pointer as NULL, so an empty text or blob needs an address of its own.
const char* NonNull(const void* data)
{
    // One static byte serves every empty value. With Transient, SQLite copies zero bytes from it,
    // so its address only has to be non-null.
    static const char empty = 0;
    return data ? static_cast<const char*>(data) : &empty;
}

// Turns a bind or step code into a status, taking the message from the statement's connection. A
// null statement, as left by a failed Prepare, has no connection to ask, so it gets a fixed
// message.
SqliteStatus StatusOfStatement(sqlite3_stmt* statement, int code)
{
    if (code == SQLITE_OK)
        return {};
    if (!statement)
        return SqliteStatus{SQLITE_MISUSE, "the statement did not compile"};
    // The connection has extended result codes on, so `code` is already the extended one.
    return SqliteStatus{code, sqlite3_errmsg(sqlite3_db_handle(statement))};
}

} // namespace

// ---- SqliteStatement

SqliteStatement::SqliteStatement(sqlite3_stmt* statement)
    : m_statement(statement)
{}

// Finalizing a null handle, as after a move or a failed Prepare, does nothing.
SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_statement);
}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : m_statement(std::exchange(other.m_statement, nullptr))
    , m_status(std::move(other.m_status))
{}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept
{
    if (this != &other) {
        // The statement already held is finalized before the other's is taken, so it is not
        // leaked.
        sqlite3_finalize(m_statement);
        m_statement = std::exchange(other.m_statement, nullptr);
        m_status = std::move(other.m_status);
    }
    return *this;
}

SqliteStatus SqliteStatement::BindText(int index, std::string_view value)
{
    // Transient makes SQLite copy the text, so the view may end right after the call. The explicit
    // 64-bit length means the text need not be zero-ended.
    const int rc = sqlite3_bind_text64(
        m_statement, index, NonNull(value.data()), value.size(), Transient, static_cast<unsigned char>(SQLITE_UTF8));
    return StatusOfStatement(m_statement, rc);
}

SqliteStatus SqliteStatement::BindInt64(int index, std::int64_t value)
{
    return StatusOfStatement(m_statement, sqlite3_bind_int64(m_statement, index, value));
}

SqliteStatus SqliteStatement::BindBlob(int index, std::span<const std::uint8_t> value)
{
    return StatusOfStatement(m_statement,
                             sqlite3_bind_blob64(m_statement, index, NonNull(value.data()), value.size(), Transient));
}

SqliteStatus SqliteStatement::BindBlob(int index, std::string_view bytes)
{
    return StatusOfStatement(m_statement,
                             sqlite3_bind_blob64(m_statement, index, NonNull(bytes.data()), bytes.size(), Transient));
}

SqliteStatus SqliteStatement::BindNull(int index)
{
    return StatusOfStatement(m_statement, sqlite3_bind_null(m_statement, index));
}

int SqliteStatement::ParameterCount() const
{
    return sqlite3_bind_parameter_count(m_statement);
}

// Row and Done clear any status left by an earlier failure. Any other code is stored in m_status
// and returned as Error, so the caller reads the reason from the statement.
SqliteStep SqliteStatement::Step()
{
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
        if (!m_status.Ok())
            m_status = {};
        return rc == SQLITE_ROW ? SqliteStep::Row : SqliteStep::Done;
    }
    m_status = StatusOfStatement(m_statement, rc);
    return SqliteStep::Error;
}

// Reset also clears the stored status, so a reset statement starts with no failure recorded.
void SqliteStatement::Reset()
{
    // The failure sqlite3_reset repeats is the one the last Step already reported.
    sqlite3_reset(m_statement);
    if (!m_status.Ok())
        m_status = {};
}

void SqliteStatement::ClearBindings()
{
    sqlite3_clear_bindings(m_statement);
}

int SqliteStatement::ColumnCount() const
{
    return sqlite3_column_count(m_statement);
}

// Compares names without regard to letter case and requires the column name to end exactly where
// `name` does, so id does not match identity. Returns -1 when no column matches.
int SqliteStatement::ColumnIndex(std::string_view name) const
{
    const int count = ColumnCount();
    for (int column = 0; column < count; ++column) {
        const char* columnName = sqlite3_column_name(m_statement, column);
        if (columnName && sqlite3_strnicmp(columnName, name.data(), static_cast<int>(name.size())) == 0 &&
            columnName[name.size()] == '\0')
            return column;
    }
    return -1;
}

bool SqliteStatement::ColumnIsNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

std::int64_t SqliteStatement::ColumnInt64(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

std::string SqliteStatement::ColumnText(int column) const
{
    // The text is fetched before its byte count, since fetching may convert the value and change
    // that count. A NULL column gives an empty string.
    const auto* text = sqlite3_column_text(m_statement, column);
    const int size = sqlite3_column_bytes(m_statement, column);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size)) : std::string();
}

std::vector<std::uint8_t> SqliteStatement::ColumnBlob(int column) const
{
    // A NULL column and an empty blob both give an empty vector.
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(m_statement, column));
    const int size = sqlite3_column_bytes(m_statement, column);
    return data ? std::vector<std::uint8_t>(data, data + size) : std::vector<std::uint8_t>();
}

// ---- SqliteConnection

SqliteConnection::SqliteConnection(sqlite3* db)
    : m_db(db)
{}

SqliteConnection::~SqliteConnection()
{
    // Unlike sqlite3_close, waits for statements still alive instead of failing.
    sqlite3_close_v2(m_db);
}

SqliteConnection::SqliteConnection(SqliteConnection&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr))
{}

SqliteConnection& SqliteConnection::operator=(SqliteConnection&& other) noexcept
{
    if (this != &other) {
        sqlite3_close_v2(m_db);
        m_db = std::exchange(other.m_db, nullptr);
    }
    return *this;
}

SqliteConnection
SqliteConnection::Open(const std::string& hostPath, SqliteAccess access, int busyTimeoutMs, SqliteStatus& status)
{
    // FULLMUTEX lets the connection be used from several threads. EXRESCODE makes returned codes
    // extended ones, which StatusOfStatement relies on.
    int flags = SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_EXRESCODE;
    switch (access) {
    case SqliteAccess::ReadOnly:
        flags |= SQLITE_OPEN_READONLY;
        break;
    case SqliteAccess::ReadWrite:
        flags |= SQLITE_OPEN_READWRITE;
        break;
    case SqliteAccess::ReadWriteCreate:
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        break;
    }
    sqlite3* db = nullptr;
    // sqlite3_open_v2 may hand back a handle even on failure. Its message is taken before it is
    // closed; without a handle, the generic text for the code is used. The returned connection
    // then holds no handle.
    const int rc = sqlite3_open_v2(hostPath.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        status = SqliteStatus{rc, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)};
        sqlite3_close_v2(db);
        return SqliteConnection();
    }
    // A locked database is retried for up to busyTimeoutMs before a call fails with SQLITE_BUSY.
    sqlite3_busy_timeout(db, busyTimeoutMs);
    status = {};
    return SqliteConnection(db);
}

SqliteStatus SqliteConnection::StatusOf(int code) const
{
    // For any non-OK code, takes the connection's extended code and message, so the status
    // describes the latest call on this connection.
    return code == SQLITE_OK ? SqliteStatus{} : SqliteStatus{sqlite3_extended_errcode(m_db), sqlite3_errmsg(m_db)};
}

SqliteStatement SqliteConnection::Prepare(std::string_view sql, SqliteStatus& status, bool persistent)
{
    sqlite3_stmt* statement = nullptr;
    // The length is passed, so the SQL need not be zero-ended. Only the first statement is
    // compiled; any text after it is ignored, since no tail pointer is asked for.
    const int rc = sqlite3_prepare_v3(m_db,
                                      sql.data(),
                                      static_cast<int>(sql.size()),
                                      persistent ? SQLITE_PREPARE_PERSISTENT : 0,
                                      &statement,
                                      nullptr);
    status = StatusOf(rc);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(statement);
        return SqliteStatement();
    }
    if (!statement) {
        // Only blanks or a comment: nothing to run.
        status = SqliteStatus{SQLITE_MISUSE, "no statement in: " + std::string(sql)};
        return SqliteStatement();
    }
    return SqliteStatement(statement);
}

SqliteStatus SqliteConnection::ExecuteScript(const char* sql)
{
    // Runs every statement in the text in turn and stops at the first error; no result rows are
    // collected.
    return StatusOf(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr));
}

std::int64_t SqliteConnection::Changes() const
{
    return sqlite3_changes64(m_db);
}

std::int64_t SqliteConnection::LastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

bool SqliteConnection::AutoCommit() const
{
    return sqlite3_get_autocommit(m_db) != 0;
}

// Describes the most recent call on the connection; OK gives an empty status.
SqliteStatus SqliteConnection::LastStatus() const
{
    return StatusOf(sqlite3_errcode(m_db));
}

// ---- SqliteTransaction

SqliteTransaction::SqliteTransaction(SqliteConnection& connection, Kind kind)
    : m_connection(connection)
    , m_kind(kind)
{}

SqliteTransaction::~SqliteTransaction()
{
    // SQLite may already have rolled back on its own (after SQLITE_FULL, SQLITE_IOERR...); a
    // second ROLLBACK would only fail.
    if (m_open && !m_connection.AutoCommit()) {
        const SqliteStatus rolledBack = m_connection.ExecuteScript("ROLLBACK");
        static_cast<void>(rolledBack); // nothing is left to undo it with
    }
}

SqliteStatus SqliteTransaction::Begin()
{
    // BEGIN IMMEDIATE takes the write lock at once, so a busy database fails here rather than at
    // the first write; plain BEGIN defers locking.
    SqliteStatus status = m_connection.ExecuteScript(m_kind == Kind::Immediate ? "BEGIN IMMEDIATE" : "BEGIN");
    m_open = status.Ok();
    return status;
}

SqliteStatus SqliteTransaction::Commit()
{
    // A failed COMMIT leaves m_open set, so the destructor rolls back whatever transaction SQLite
    // still holds open.
    SqliteStatus status = m_connection.ExecuteScript("COMMIT");
    if (status.Ok())
        m_open = false;
    return status;
}

} // namespace lumexa::platform
