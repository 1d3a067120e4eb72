#include "platform/StateDatabase.h"

#include <cstdint>
#include <utility>

#include <sqlite3.h> // result codes only: every call goes through platform/Sqlite.h

namespace lumexa::platform {

namespace {

constexpr int kBusyTimeoutMs = 5000;

std::uint32_t Win32FromSqlite(const SqliteStatus& status)
{
    switch (status.Primary()) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return ERROR_BUSY;
    case SQLITE_NOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_FULL:
        return ERROR_DISK_FULL;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return ERROR_BADDB;
    case SQLITE_CANTOPEN:
        return ERROR_CANTOPEN;
    case SQLITE_TOOBIG:
        return ERROR_INVALID_PARAMETER;
    default:
        return ERROR_CANTWRITE;
    }
}

void Check(const SqliteStatus& status)
{
    if (!status.Ok())
        throw StateDatabase::Failure{Win32FromSqlite(status)};
}

} // namespace

StateDatabase::Statement::Statement(SqliteConnection& connection, const char* sql)
{
    SqliteStatus status;
    m_statement = connection.Prepare(sql, status);
    Check(status);
}

StateDatabase::Statement& StateDatabase::Statement::Bind(int index, std::int64_t value)
{
    Check(m_statement.BindInt64(index, value));
    return *this;
}

StateDatabase::Statement& StateDatabase::Statement::BindText(int index, std::string_view text)
{
    Check(m_statement.BindText(index, text));
    return *this;
}

bool StateDatabase::Statement::Step()
{
    switch (m_statement.Step()) {
    case SqliteStep::Row:
        return true;
    case SqliteStep::Done:
        return false;
    case SqliteStep::Error:
        break;
    }
    Check(m_statement.LastStatus());
    return false; // a failed step always carries its failure
}

std::int64_t StateDatabase::Statement::Int(int column) const
{
    return m_statement.ColumnInt64(column);
}

std::string StateDatabase::Statement::Text(int column) const
{
    return m_statement.ColumnText(column);
}

StateDatabase::StateDatabase(std::string hostPath, std::string schema, std::int32_t applicationId)
    : m_hostPath(std::move(hostPath))
    , m_schema(std::move(schema))
    , m_applicationId(applicationId)
{}

StateDatabase::~StateDatabase() = default;

void StateDatabase::Exec(const char* sql)
{
    Check(m_connection.ExecuteScript(sql));
}

std::int64_t StateDatabase::Changes() const
{
    return m_connection.Changes();
}

void StateDatabase::Open()
{
    if (m_connection)
        return;
    SqliteStatus status;
    SqliteConnection connection =
        SqliteConnection::Open(m_hostPath, SqliteAccess::ReadWriteCreate, kBusyTimeoutMs, status);
    if (!connection)
        throw Failure{ERROR_CANTOPEN};
    std::int64_t applicationId = 0;
    {
        Statement statement(connection, "PRAGMA application_id");
        if (statement.Step())
            applicationId = statement.Int(0);
    }
    if (applicationId != 0 && applicationId != m_applicationId)
        throw Failure{ERROR_BADDB};
    {
        Statement statement(connection, "PRAGMA journal_mode = WAL");
        statement.Step(); // the row names the mode; a failure throws
    }
    if (applicationId == 0) {
        // Another process may be creating the same file: the tables are created if missing,
        // inside one write transaction, so both end with one schema.
        SqliteTransaction transaction(connection);
        Check(transaction.Begin());
        Check(connection.ExecuteScript(m_schema.c_str()));
        const std::string mark = "PRAGMA application_id = " + std::to_string(m_applicationId);
        Check(connection.ExecuteScript(mark.c_str()));
        Check(transaction.Commit());
    }
    // Kept only once it is fully set up, so a failure above leaves the next call to try again.
    m_connection = std::move(connection);
}

} // namespace lumexa::platform
