/*
 * Keeps DOS attribute records in one SQLite table, dosattrib, keyed by host path with the file's
 * inode beside each record. Open creates the table when absent and hands the connection to the
 * object; each method prepares its own statement on that connection. Remove and Rename act on a
 * whole subtree through the kUnder condition, and Rename runs its two statements in one
 * transaction.
 */
#include "platform/files/AttributeStore.h"

#include <utility>

namespace lumexa::platform::files {

namespace {

// Other processes of the same machine share the store.
constexpr int kBusyTimeoutMs = 5000;

// "path is `root` or lies below it", written so that '%' and '_' in names mean nothing.
constexpr const char* kUnder = "(path = ?1 OR substr(path, 1, length(?1) + 1) = ?1 || '/')";

} // namespace

std::unique_ptr<AttributeStore> AttributeStore::Open(const std::string& hostPath)
{
    // ":memory:" is SQLite's name for a private in-memory database, so an empty path gives a store
    // that lasts only as long as this object.
    const std::string name = hostPath.empty() ? std::string(":memory:") : hostPath;
    SqliteStatus status;
    SqliteConnection connection = SqliteConnection::Open(name, SqliteAccess::ReadWriteCreate, kBusyTimeoutMs, status);
    if (!connection)
        return nullptr;
    // Without WAL the store still works, only with readers and writers waiting on each other.
    static_cast<void>(connection.ExecuteScript("PRAGMA journal_mode=WAL"));
    // The table is created only when absent, so records from an earlier run are kept; failure here
    // gives nullptr just as a failed open does.
    if (!connection
             .ExecuteScript("CREATE TABLE IF NOT EXISTS dosattrib (path TEXT PRIMARY KEY, inode INTEGER NOT NULL, "
                            "record BLOB NOT NULL)")
             .Ok())
        return nullptr;
    return std::unique_ptr<AttributeStore>(new AttributeStore(std::move(connection)));
}

AttributeStore::AttributeStore(SqliteConnection connection)
    : m_connection(std::move(connection))
{}

AttributeStore::~AttributeStore() = default;

std::optional<std::string> AttributeStore::Get(const std::string& hostPath, ino_t inode) const
{
    SqliteStatus status;
    SqliteStatement query = m_connection.Prepare("SELECT inode, record FROM dosattrib WHERE path = ?1", status);
    if (!query || !query.BindText(1, hostPath).Ok() || query.Step() != SqliteStep::Row)
        return std::nullopt;
    // A differing inode means a different file now has this path; the record is reported absent
    // but stays in the table until a Put replaces it.
    if (static_cast<ino_t>(query.ColumnInt64(0)) != inode)
        return std::nullopt;
    const std::vector<std::uint8_t> record = query.ColumnBlob(1);
    return std::string(record.begin(), record.end());
}

bool AttributeStore::Put(const std::string& hostPath, ino_t inode, const std::string& record)
{
    SqliteStatus status;
    // path is the primary key, so OR REPLACE overwrites an existing row, inode included.
    SqliteStatement insert =
        m_connection.Prepare("INSERT OR REPLACE INTO dosattrib (path, inode, record) VALUES (?1, ?2, ?3)", status);
    return insert && insert.BindText(1, hostPath).Ok() && insert.BindInt64(2, static_cast<std::int64_t>(inode)).Ok() &&
           insert.BindBlob(3, std::string_view(record)).Ok() && insert.Step() == SqliteStep::Done;
}

bool AttributeStore::Remove(const std::string& hostPath)
{
    // kUnder with root "/d/a" matches "/d/a" and "/d/a/x" but not "/d/ab", since it compares a
    // prefix ending in '/' instead of using LIKE.
    return Execute(std::string("DELETE FROM dosattrib WHERE ") + kUnder, hostPath);
}

bool AttributeStore::Rename(const std::string& from, const std::string& to)
{
    // From "/d/a" to "/d/b", "/d/a/x" becomes "/d/b/x": ?2 replaces the first length(?1)
    // characters. Rows under the target are deleted first, and OR REPLACE drops any row that would
    // still collide.
    SqliteTransaction transaction(m_connection);
    // What was at the target is replaced, as the rename replaced it on the host.
    return transaction.Begin().Ok() && Execute(std::string("DELETE FROM dosattrib WHERE ") + kUnder, to) &&
           Execute(std::string("UPDATE OR REPLACE dosattrib SET path = ?2 || substr(path, length(?1) + 1) WHERE ") +
                       kUnder,
                   from,
                   to) &&
           transaction.Commit().Ok();
}

bool AttributeStore::Execute(const std::string& sql, const std::string& first, const std::string& second)
{
    SqliteStatus status;
    SqliteStatement statement = m_connection.Prepare(sql, status);
    if (!statement || !statement.BindText(1, first).Ok())
        return false;
    // Statements with one parameter, such as Remove's, never bind `second`.
    if (statement.ParameterCount() >= 2 && !statement.BindText(2, second).Ok())
        return false;
    return statement.Step() == SqliteStep::Done;
}

} // namespace lumexa::platform::files
