/*
 * Keeps a registry of keys and values in a SQLite database and serves it through Registry, which
 * handles roots, open, create, delete, import and export, and through RegKey handles. Every public
 * call goes through Impl::Run, which takes the connection mutex and turns the Win32Failure thrown
 * by any check or SQLite error into the thread's last error plus a failure return. A handle holds
 * only a key id, a path and flags, so each call first checks that the id still exists. Writes run
 * inside an immediate transaction so that check and the change cannot be split by another writer.
 * ImportReg applies regfile::Parse's operations in one transaction, and ExportReg walks a read
 * snapshot to feed regfile::Writer.
 */
#include "platform/Registry.h"

#include <atomic>
#include <climits>
#include <cstdint>
#include <map>
#include <mutex>
#include <new>
#include <span>
#include <tuple>
#include <utility>

#include <sqlite3.h> // result codes only: every call goes through platform/Sqlite.h

#include "platform/LastError.h"
#include "platform/RegFile.h"
#include "platform/Sqlite.h"
#include "platform/Text.h"

// Storage: one SQLite database in WAL mode.
//   keys(id, parent, name, fold)   parent is NULL for the five roots (ids 1-4 and 6); `fold`
//                                  is FoldCase(name) and unique below a parent.
//   vals(id, key, name, fold, type, data)   creation order is the rowid order; an overwrite
//                                  updates the row in place so it keeps position and name.
// Key ids are AUTOINCREMENT, never reused, so a handle to a deleted key cannot find a newer
// key with the same id: every call through a handle first checks its id is still there.
namespace lumexa::platform {

namespace {

// Initialise writes this value to the database header, and it refuses a database that carries a
// different non-zero id.
constexpr std::int32_t kApplicationId = 0x4C6D5267; // "LmRg"
// Initialise writes user_version 1 and refuses databases with a higher version.
constexpr std::int64_t kSchemaVersion = 1;
// Used as the connection's busy timeout, so a lock held elsewhere is waited for before SQLITE_BUSY
// becomes ERROR_BUSY.
constexpr int kBusyTimeoutMs = 5000;

struct RootInfo
{
    HKEY handle;
    const char* name;
    const char* shortName; // nullptr: only the full name
    std::int64_t id;       // 0: no store
};

// The order matters: exporting all roots writes them in this order, and RootFromName returns the
// first match. Roots with id 0 have no rows, so RootId fails for them and Initialise creates rows
// only for the others.
constexpr RootInfo kRoots[] = {
    {HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT", "HKCR", 1},
    {HKEY_CURRENT_USER, "HKEY_CURRENT_USER", "HKCU", 2},
    {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", "HKLM", 3},
    {HKEY_USERS, "HKEY_USERS", "HKU", 4},
    {HKEY_PERFORMANCE_DATA, "HKEY_PERFORMANCE_DATA", nullptr, 0},
    {HKEY_CURRENT_CONFIG, "HKEY_CURRENT_CONFIG", "HKCC", 6},
    {HKEY_DYN_DATA, "HKEY_DYN_DATA", nullptr, 0},
};

// Returns null for a handle that is not a root; RootId turns that into ERROR_INVALID_HANDLE.
const RootInfo* FindRoot(HKEY root)
{
    for (const RootInfo& info : kRoots)
        if (info.handle == root)
            return &info;
    return nullptr;
}

// Folds only ASCII letters, which is enough for the root names it compares: 'hkcu' matches 'HKCU'.
bool EqualsAsciiNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

// Internal failure carrying the Win32 code; caught at every public entry point.
struct Win32Failure
{
    std::uint32_t code;
};

// Nested helpers throw instead of returning codes, so no error has to be passed back through them;
// Run catches the failure.
[[noreturn]] void Throw(std::uint32_t code)
{
    throw Win32Failure{code};
}

std::uint32_t Win32FromSqlite(int rc)
{
    // SQLite's extended result codes keep the primary code in their low 8 bits, so masking maps,
    // for example, SQLITE_BUSY_SNAPSHOT like SQLITE_BUSY. Unlisted codes become ERROR_CANTWRITE.
    switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return ERROR_BUSY;
    case SQLITE_FULL:
        return ERROR_DISK_FULL;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return ERROR_ACCESS_DENIED;
    case SQLITE_NOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return ERROR_BADDB;
    case SQLITE_TOOBIG:
        return ERROR_INVALID_PARAMETER;
    case SQLITE_CANTOPEN:
        return ERROR_CANTOPEN;
    default:
        return ERROR_CANTWRITE;
    }
}

void Check(const SqliteStatus& status)
{
    if (!status.Ok())
        Throw(Win32FromSqlite(status.code));
}

// A cached prepared statement in use; reset (and its bindings cleared) when it goes, so no
// read transaction is left open between calls. Every failure throws, so no step goes unchecked.
class Statement
{
public:
    explicit Statement(SqliteStatement& statement)
        : m_statement(statement)
    {}
    ~Statement()
    {
        // Resetting ends the statement, so a SELECT stepped only to its first row does not keep
        // its read open. Clearing leaves the next user with no stale bindings.
        m_statement.Reset();
        m_statement.ClearBindings();
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int index, std::int64_t value)
    {
        Check(m_statement.BindInt64(index, value));
        return *this;
    }
    Statement& BindText(int index, std::string_view text)
    {
        Check(m_statement.BindText(index, text));
        return *this;
    }
    Statement& BindBlob(int index, std::span<const std::uint8_t> data)
    {
        Check(m_statement.BindBlob(index, data));
        return *this;
    }
    // True for a row, false when done.
    bool Step()
    {
        // Any step error throws with the statement's status, so to callers false can only mean
        // that no rows are left.
        switch (m_statement.Step()) {
        case SqliteStep::Row:
            return true;
        case SqliteStep::Done:
            return false;
        case SqliteStep::Error:
            break;
        }
        Throw(Win32FromSqlite(m_statement.LastStatus().code));
    }
    std::int64_t Int(int column) const { return m_statement.ColumnInt64(column); }
    std::string Text(int column) const { return m_statement.ColumnText(column); }
    std::vector<std::uint8_t> Blob(int column) const { return m_statement.ColumnBlob(column); }

private:
    SqliteStatement& m_statement;
};

// REG_SZ data is stored with its terminating NUL: 'ab' becomes 61 62 00, the layout that GetString
// and the reg file reader use.
std::vector<std::uint8_t> StringBytes(std::string_view text)
{
    std::vector<std::uint8_t> data(text.begin(), text.end());
    data.push_back(0);
    return data;
}

// Key paths join with one backslash and a top-level key has none before it, unlike file paths.
std::string JoinKeyPath(std::string_view base, std::string_view name)
{
    std::string path(base);
    if (!path.empty())
        path += '\\';
    path += name;
    return path;
}

// True for an empty path or one made only of spaces and backslashes. The delete calls reject such
// paths, so they never resolve to the key they start from.
bool IsBlankPath(std::string_view path)
{
    for (const char c : path)
        if (c != ' ' && c != '\\')
            return false;
    return true;
}

struct ChildKey
{
    std::int64_t id;
    std::string name;
};

} // namespace

class Registry::Impl
{
public:
    SqliteConnection m_connection;
    std::mutex m_mutex;
    // CheckWrite reads this without the mutex, hence the atomic. It starts true, so writes to
    // HKEY_LOCAL_MACHINE are allowed until SetAdministrator(false) is called.
    std::atomic<bool> m_admin{true};
    // Keys are compared by pointer, so callers must pass SQL string literals. Two Statement
    // wrappers for the same SQL would share one SQLite statement, so one must be gone before the
    // same SQL is prepared again.
    std::map<const char*, SqliteStatement> m_cache; // by the address of the SQL literal

    // Runs `body` under the connection's lock; a Win32Failure (or a failed allocation)
    // becomes the thread's last error and `failed` is returned.
    template <typename Result, typename Body> Result Run(Result failed, Body&& body)
    {
        try {
            // The lock sits inside the try, so it is released, after every Statement made by body
            // has been destroyed, before the catch blocks set the last error.
            std::lock_guard<std::mutex> lock(m_mutex);
            return body();
        } catch (const Win32Failure& failure) {
            SetLastError(failure.code);
        } catch (const std::bad_alloc&) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        }
        return failed;
    }

    Statement Prepare(const char* sql)
    {
        // Each SQL literal is prepared once and then reused for the life of the connection.
        auto found = m_cache.find(sql);
        if (found == m_cache.end()) {
            SqliteStatus status;
            SqliteStatement statement = m_connection.Prepare(sql, status, true);
            Check(status);
            found = m_cache.emplace(sql, std::move(statement)).first;
        }
        return Statement(found->second);
    }

    void Exec(const char* sql) { Check(m_connection.ExecuteScript(sql)); }

    // BEGIN IMMEDIATE .. COMMIT; rolled back unless committed.
    class WriteTransaction
    {
    public:
        explicit WriteTransaction(Impl& impl)
            : m_transaction(impl.m_connection, SqliteTransaction::Kind::Immediate)
        {
            // An immediate begin takes the write lock at once, so the checks and changes made
            // inside the transaction see no other writer in between.
            Check(m_transaction.Begin());
        }
        void Commit() { Check(m_transaction.Commit()); }

    private:
        SqliteTransaction m_transaction;
    };

    // A consistent snapshot for multi-statement reads (export); it writes nothing, so ending
    // it by a rollback loses nothing.
    class ReadTransaction
    {
    public:
        explicit ReadTransaction(Impl& impl)
            : m_transaction(impl.m_connection, SqliteTransaction::Kind::Deferred)
        {
            Check(m_transaction.Begin());
        }

    private:
        SqliteTransaction m_transaction;
    };

    // ---- Checks ----

    static std::int64_t RootId(HKEY root)
    {
        const RootInfo* info = FindRoot(root);
        if (!info)
            Throw(ERROR_INVALID_HANDLE);
        if (info->id == 0)
            Throw(ERROR_FILE_NOT_FOUND);
        return info->id;
    }

    void CheckWrite(HKEY root) const
    {
        // Only HKEY_LOCAL_MACHINE is guarded; all other roots are writable whatever the
        // administrator flag says.
        if (root == HKEY_LOCAL_MACHINE && !m_admin.load())
            Throw(ERROR_ACCESS_DENIED);
    }

    static std::vector<std::string_view> SplitPath(std::string_view path)
    {
        std::vector<std::string_view> parts;
        // An empty result means the starting key itself; callers that need a subkey reject it.
        if (!regfile::SplitKeyPath(path, parts))
            Throw(ERROR_INVALID_PARAMETER);
        return parts;
    }

    static void CheckValueName(std::string_view name)
    {
        if (!regfile::ValidValueName(name))
            Throw(ERROR_INVALID_PARAMETER);
    }

    bool KeyAlive(std::int64_t id)
    {
        // Key ids are never reused, so a missing row means the key was deleted.
        Statement statement = Prepare("SELECT 1 FROM keys WHERE id = ?1");
        statement.Bind(1, id);
        return statement.Step();
    }

    void CheckAlive(std::int64_t id)
    {
        if (!KeyAlive(id))
            Throw(ERROR_KEY_DELETED);
    }

    // ---- Keys ----

    std::optional<ChildKey> FindChild(std::int64_t parent, std::string_view name)
    {
        // Matches on the fold column, so lookups ignore case as FoldCase defines it;
        // UNIQUE(parent, fold) allows at most one matching row.
        Statement statement = Prepare("SELECT id, name FROM keys WHERE parent = ?1 AND fold = ?2");
        statement.Bind(1, parent).BindText(2, FoldCase(name));
        if (!statement.Step())
            return std::nullopt;
        return ChildKey{statement.Int(0), statement.Text(1)};
    }

    std::int64_t InsertKey(std::int64_t parent, std::string_view name)
    {
        Statement statement = Prepare("INSERT INTO keys(parent, name, fold) VALUES(?1, ?2, ?3)");
        statement.Bind(1, parent).BindText(2, name).BindText(3, FoldCase(name));
        // A failed step throws, so the row id read next belongs to this insert, and the mutex
        // keeps other inserts on this connection out.
        statement.Step();
        return m_connection.LastInsertRowId();
    }

    // Walks `parts` below `start` whose stored path is `basePath`. Missing levels are created
    // when `create`, else the walk fails with ERROR_FILE_NOT_FOUND.
    ChildKey Walk(std::int64_t start, std::string basePath, const std::vector<std::string_view>& parts, bool create)
    {
        // The returned path joins the stored spellings, not the caller's: walking 'SOFTWARE' to a
        // key stored as 'Software' yields 'Software'.
        ChildKey current{start, std::move(basePath)};
        for (const std::string_view part : parts) {
            std::optional<ChildKey> child = FindChild(current.id, part);
            if (!child) {
                if (!create)
                    Throw(ERROR_FILE_NOT_FOUND);
                child = ChildKey{InsertKey(current.id, part), std::string(part)};
            }
            current.id = child->id;
            current.name = JoinKeyPath(current.name, child->name);
        }
        return current;
    }

    void DeleteTree(std::int64_t id)
    {
        {
            // Values go first, because the second statement removes the key rows that this
            // recursive query follows to find the subtree. The block ends this Statement before
            // the next one runs.
            Statement statement = Prepare(
                "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION ALL SELECT k.id FROM keys k JOIN sub ON k.parent = sub.id) "
                "DELETE FROM vals WHERE key IN sub");
            statement.Bind(1, id);
            statement.Step();
        }
        Statement statement = Prepare(
            "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION ALL SELECT k.id FROM keys k JOIN sub ON k.parent = sub.id) "
            "DELETE FROM keys WHERE id IN sub");
        statement.Bind(1, id);
        statement.Step();
    }

    std::vector<ChildKey> SubKeys(std::int64_t id)
    {
        // Sorted by folded name, then by name; this is the order SubKeyNames and ExportReg
        // present.
        Statement statement = Prepare("SELECT id, name FROM keys WHERE parent = ?1 ORDER BY fold, name");
        statement.Bind(1, id);
        std::vector<ChildKey> children;
        while (statement.Step())
            children.push_back(ChildKey{statement.Int(0), statement.Text(1)});
        return children;
    }

    // ---- Values ----

    std::optional<RegValue> FindValue(std::int64_t key, std::string_view name)
    {
        Statement statement = Prepare("SELECT name, type, data FROM vals WHERE key = ?1 AND fold = ?2");
        statement.Bind(1, key).BindText(2, FoldCase(name));
        if (!statement.Step())
            return std::nullopt;
        RegValue value;
        value.name = statement.Text(0);
        value.type = static_cast<RegType>(static_cast<std::uint32_t>(statement.Int(1)));
        value.data = statement.Blob(2);
        return value;
    }

    // The value, or a failure: ERROR_FILE_NOT_FOUND, or ERROR_KEY_DELETED for a deleted key.
    RegValue ReadValue(std::int64_t key, std::string_view name)
    {
        // Liveness is checked only on a miss: values are deleted with their key, so a value that
        // is found implies a live key.
        std::optional<RegValue> value = FindValue(key, name);
        if (value)
            return std::move(*value);
        CheckAlive(key);
        Throw(ERROR_FILE_NOT_FOUND);
    }

    void UpsertValue(std::int64_t key, std::string_view name, RegType type, std::span<const std::uint8_t> data)
    {
        Statement statement =
            Prepare("INSERT INTO vals(key, name, fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
                    "ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data");
        // The type is bound through uint32, so any RegType value is stored as a non-negative
        // integer and read back by the same cast.
        statement.Bind(1, key)
            .BindText(2, name)
            .BindText(3, FoldCase(name))
            .Bind(4, static_cast<std::int64_t>(static_cast<std::uint32_t>(type)))
            .BindBlob(5, data);
        statement.Step();
    }

    bool RemoveValue(std::int64_t key, std::string_view name)
    {
        Statement statement = Prepare("DELETE FROM vals WHERE key = ?1 AND fold = ?2");
        statement.Bind(1, key).BindText(2, FoldCase(name));
        statement.Step();
        // The change count of the last statement tells a real deletion from a name that was not
        // there.
        return m_connection.Changes() > 0;
    }

    std::vector<RegValue> AllValues(std::int64_t key)
    {
        // Row id order is creation order, and an overwrite keeps its row, so values are listed in
        // the order they were first set.
        Statement statement = Prepare("SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY id");
        statement.Bind(1, key);
        std::vector<RegValue> values;
        while (statement.Step()) {
            RegValue value;
            value.name = statement.Text(0);
            value.type = static_cast<RegType>(static_cast<std::uint32_t>(statement.Int(1)));
            value.data = statement.Blob(2);
            values.push_back(std::move(value));
        }
        return values;
    }

    // ---- Handle operations (locked by the caller through Run) ----

    void WriteValue(HKEY root,
                    std::int64_t key,
                    bool writable,
                    std::string_view name,
                    RegType type,
                    std::span<const std::uint8_t> data)
    {
        // The cheap checks run before the transaction. The liveness check runs inside it, so the
        // key cannot be deleted between the check and the write. The INT_MAX bound keeps the blob
        // length within the int that SQLite's bind interface takes.
        if (!writable)
            Throw(ERROR_ACCESS_DENIED);
        CheckWrite(root);
        CheckValueName(name);
        if (data.size() > static_cast<std::size_t>(INT_MAX))
            Throw(ERROR_INVALID_PARAMETER);
        WriteTransaction transaction(*this);
        CheckAlive(key);
        UpsertValue(key, name, type, data);
        transaction.Commit();
    }

    // ---- Open / schema ----

    // Returns an empty string on success, else the reason.
    std::string Initialise()
    {
        try {
            // Reads the header id, user_version and the number of schema objects. An id of 0 with
            // no objects is a new, empty file.
            auto state = [this]() {
                std::int64_t applicationId = 0;
                std::int64_t version = 0;
                std::int64_t objects = 0;
                {
                    Statement statement = Prepare("PRAGMA application_id");
                    if (statement.Step())
                        applicationId = statement.Int(0);
                }
                {
                    Statement statement = Prepare("PRAGMA user_version");
                    if (statement.Step())
                        version = statement.Int(0);
                }
                {
                    Statement statement = Prepare("SELECT count(*) FROM sqlite_master");
                    if (statement.Step())
                        objects = statement.Int(0);
                }
                return std::make_tuple(applicationId, version, objects);
            };
            auto [applicationId, version, objects] = state();
            // An id of 0 with objects present is some other SQLite database, and it is refused
            // like a foreign id.
            if (applicationId != kApplicationId && !(applicationId == 0 && objects == 0))
                return "not a registry database";
            if (applicationId == kApplicationId && version > kSchemaVersion)
                return "the registry database was written by a newer version";

            {
                Statement statement = Prepare("PRAGMA journal_mode = WAL");
                statement.Step();
            }
            Exec("PRAGMA synchronous = NORMAL");

            // Schema creation runs in an immediate transaction and reads the state again, so two
            // processes opening a new file at once create the schema only once.
            if (applicationId == 0) {
                WriteTransaction transaction(*this);
                std::tie(applicationId, version, objects) = state(); // another process may have won
                if (applicationId == 0 && objects == 0) {
                    Exec("CREATE TABLE keys("
                         " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                         " parent INTEGER,"
                         " name TEXT NOT NULL,"
                         " fold TEXT NOT NULL,"
                         " UNIQUE(parent, fold));"
                         "CREATE TABLE vals("
                         " id INTEGER PRIMARY KEY,"
                         " key INTEGER NOT NULL,"
                         " name TEXT NOT NULL,"
                         " fold TEXT NOT NULL,"
                         " type INTEGER NOT NULL,"
                         " data BLOB NOT NULL,"
                         " UNIQUE(key, fold));");
                    // Roots are inserted with fixed ids and NULL parents; AUTOINCREMENT then gives
                    // later keys ids above the highest ever used.
                    for (const RootInfo& info : kRoots) {
                        if (info.id == 0)
                            continue;
                        Statement statement =
                            Prepare("INSERT INTO keys(id, parent, name, fold) VALUES(?1, NULL, ?2, ?2)");
                        statement.Bind(1, info.id).BindText(2, info.name);
                        statement.Step();
                    }
                    Exec("PRAGMA application_id = 1282232935; PRAGMA user_version = 1");
                } else if (applicationId != kApplicationId) {
                    return "not a registry database";
                }
                transaction.Commit();
            }
            // Every stored root must exist, because RootId hands out these fixed ids without
            // querying.
            for (const RootInfo& info : kRoots)
                if (info.id != 0 && !KeyAlive(info.id))
                    return "the registry database is damaged: a root key is missing";
        } catch (const Win32Failure&) {
            // The connection's last status supplies the message. SQLITE_NOTADB, a file that is not
            // SQLite at all, gets the same wording as a foreign database.
            const SqliteStatus status = m_connection.LastStatus();
            if (status.Primary() == SQLITE_NOTADB)
                return "not a registry database";
            return status.message;
        }
        return {};
    }
};

static_assert(kApplicationId == 1282232935, "the CREATE statement spells the application id out");

// ---- RegKey ------------------------------------------------------------------------------

RegKey::RegKey(const Registry& registry, HKEY root, std::int64_t id, std::string path, bool writable)
    : m_registry(registry)
    , m_root(root)
    , m_id(id)
    , m_path(std::move(path))
    , m_writable(writable)
{}

RegKey::~RegKey() = default;

bool RegKey::HasValue(std::string_view name) const
{
    Registry::Impl& impl = *m_registry.m_impl;
    // ReadValue throws for a missing value and for a deleted key alike; both give false, and the
    // last error tells them apart.
    return impl.Run(false, [&] {
        impl.ReadValue(m_id, name);
        return true;
    });
}

std::optional<RegValue> RegKey::QueryValue(std::string_view name) const
{
    Registry::Impl& impl = *m_registry.m_impl;
    // On any failure the empty optional is returned, and the last error holds the reason.
    return impl.Run(std::optional<RegValue>(), [&] { return std::optional<RegValue>(impl.ReadValue(m_id, name)); });
}

RegRead RegKey::GetDword(std::string_view name, std::uint32_t& value) const
{
    // Missing covers every failure of QueryValue, not only an absent value; the last error tells
    // them apart. The data is little-endian: bytes 2a 00 00 00 give 42.
    const std::optional<RegValue> stored = QueryValue(name);
    if (!stored)
        return RegRead::Missing;
    if (stored->type != RegType::Dword || stored->data.size() != 4) {
        SetLastError(ERROR_INVALID_DATA);
        return RegRead::WrongType;
    }
    value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | stored->data[static_cast<std::size_t>(i)];
    return RegRead::Ok;
}

RegRead RegKey::GetQword(std::string_view name, std::uint64_t& value) const
{
    // Uses the same little-endian scheme as GetDword, over 8 bytes.
    const std::optional<RegValue> stored = QueryValue(name);
    if (!stored)
        return RegRead::Missing;
    if (stored->type != RegType::Qword || stored->data.size() != 8) {
        SetLastError(ERROR_INVALID_DATA);
        return RegRead::WrongType;
    }
    value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | stored->data[static_cast<std::size_t>(i)];
    return RegRead::Ok;
}

RegRead RegKey::GetString(std::string_view name, std::string& value) const
{
    const std::optional<RegValue> stored = QueryValue(name);
    if (!stored)
        return RegRead::Missing;
    // Accepts REG_SZ and REG_EXPAND_SZ. Reading stops at the first NUL or at the end of the data,
    // so 'ab\0cd' reads as 'ab' and unterminated data reads whole.
    if (stored->type != RegType::Sz && stored->type != RegType::ExpandSz) {
        SetLastError(ERROR_INVALID_DATA);
        return RegRead::WrongType;
    }
    const auto* text = reinterpret_cast<const char*>(stored->data.data());
    std::size_t length = 0;
    while (length < stored->data.size() && text[length] != '\0')
        ++length;
    value.assign(text, length);
    return RegRead::Ok;
}

RegRead RegKey::GetMultiString(std::string_view name, std::vector<std::string>& value) const
{
    const std::optional<RegValue> stored = QueryValue(name);
    if (!stored)
        return RegRead::Missing;
    if (stored->type != RegType::MultiSz) {
        SetLastError(ERROR_INVALID_DATA);
        return RegRead::WrongType;
    }
    value.clear();
    const auto* text = reinterpret_cast<const char*>(stored->data.data());
    const std::size_t size = stored->data.size();
    std::size_t pos = 0;
    // Example: 61 00 62 00 00 gives {"a", "b"}. The first empty item ends the list and anything
    // after it is ignored; data without the final NUL still yields its last item.
    while (pos < size) {
        std::size_t end = pos;
        while (end < size && text[end] != '\0')
            ++end;
        if (end == pos)
            break; // the empty string that ends the list
        value.emplace_back(text + pos, end - pos);
        pos = end + 1;
    }
    return RegRead::Ok;
}

RegRead RegKey::GetBinary(std::string_view name, std::vector<std::uint8_t>& value) const
{
    std::optional<RegValue> stored = QueryValue(name);
    if (!stored)
        return RegRead::Missing;
    if (stored->type != RegType::Binary) {
        SetLastError(ERROR_INVALID_DATA);
        return RegRead::WrongType;
    }
    // Moves the blob out of the local copy instead of copying it.
    value = std::move(stored->data);
    return RegRead::Ok;
}

bool RegKey::SetValue(std::string_view name, RegType type, std::span<const std::uint8_t> data)
{
    Registry::Impl& impl = *m_registry.m_impl;
    return impl.Run(false, [&] {
        impl.WriteValue(m_root, m_id, m_writable, name, type, data);
        return true;
    });
}

bool RegKey::SetDword(std::string_view name, std::uint32_t value)
{
    std::uint8_t data[4];
    // Little-endian, the layout that GetDword and the reader's dword: parsing use.
    for (int i = 0; i < 4; ++i)
        data[i] = static_cast<std::uint8_t>(value >> (8 * i));
    return SetValue(name, RegType::Dword, data);
}

bool RegKey::SetQword(std::string_view name, std::uint64_t value)
{
    std::uint8_t data[8];
    for (int i = 0; i < 8; ++i)
        data[i] = static_cast<std::uint8_t>(value >> (8 * i));
    return SetValue(name, RegType::Qword, data);
}

bool RegKey::SetString(std::string_view name, std::string_view value, RegType type)
{
    return SetValue(name, type, StringBytes(value));
}

bool RegKey::SetMultiString(std::string_view name, const std::vector<std::string>& value)
{
    std::vector<std::uint8_t> data;
    // Each item gets a NUL and the list gets one more: {"a", "b"} becomes 61 00 62 00 00, and an
    // empty list is just 00.
    for (const std::string& item : value) {
        data.insert(data.end(), item.begin(), item.end());
        data.push_back(0);
    }
    data.push_back(0);
    return SetValue(name, RegType::MultiSz, data);
}

bool RegKey::SetBinary(std::string_view name, std::span<const std::uint8_t> value)
{
    return SetValue(name, RegType::Binary, value);
}

bool RegKey::DeleteValue(std::string_view name)
{
    Registry::Impl& impl = *m_registry.m_impl;
    return impl.Run(false, [&] {
        // The checks run in the same order as WriteValue: handle flag, root permission, then
        // liveness inside the transaction. A missing value fails with ERROR_FILE_NOT_FOUND.
        if (!m_writable)
            Throw(ERROR_ACCESS_DENIED);
        impl.CheckWrite(m_root);
        Registry::Impl::WriteTransaction transaction(impl);
        impl.CheckAlive(m_id);
        if (!impl.RemoveValue(m_id, name))
            Throw(ERROR_FILE_NOT_FOUND);
        transaction.Commit();
        return true;
    });
}

std::vector<std::string> RegKey::ValueNames() const
{
    std::vector<std::string> names;
    for (RegValue& value : Values())
        names.push_back(std::move(value.name));
    return names;
}

std::vector<RegValue> RegKey::Values() const
{
    Registry::Impl& impl = *m_registry.m_impl;
    return impl.Run(std::vector<RegValue>(), [&] {
        std::vector<RegValue> values = impl.AllValues(m_id);
        // A non-empty list proves the key is alive, so only an empty one needs the check. The last
        // error is set to success so callers can tell an empty key from a failure, which also
        // returns an empty list.
        if (values.empty())
            impl.CheckAlive(m_id);
        SetLastError(ERROR_SUCCESS);
        return values;
    });
}

std::vector<std::string> RegKey::SubKeyNames() const
{
    Registry::Impl& impl = *m_registry.m_impl;
    return impl.Run(std::vector<std::string>(), [&] {
        std::vector<std::string> names;
        for (ChildKey& child : impl.SubKeys(m_id))
            names.push_back(std::move(child.name));
        // As in Values: only an empty result needs the liveness check, and success is recorded so
        // it differs from a failure.
        if (names.empty())
            impl.CheckAlive(m_id);
        SetLastError(ERROR_SUCCESS);
        return names;
    });
}

std::unique_ptr<RegKey> RegKey::OpenSubKey(std::string_view subKey, bool writable) const
{
    Registry::Impl& impl = *m_registry.m_impl;
    return impl.Run(std::unique_ptr<RegKey>(), [&] {
        const std::vector<std::string_view> parts = Registry::Impl::SplitPath(subKey);
        // An empty subkey path is invalid here, unlike in Registry::Open. The parent is checked
        // first, so a deleted handle reports ERROR_KEY_DELETED rather than ERROR_FILE_NOT_FOUND.
        if (parts.empty())
            Throw(ERROR_INVALID_PARAMETER);
        impl.CheckAlive(m_id);
        ChildKey found = impl.Walk(m_id, m_path, parts, false);
        return std::unique_ptr<RegKey>(new RegKey(m_registry, m_root, found.id, std::move(found.name), writable));
    });
}

std::unique_ptr<RegKey> RegKey::CreateSubKey(std::string_view subKey)
{
    Registry::Impl& impl = *m_registry.m_impl;
    return impl.Run(std::unique_ptr<RegKey>(), [&] {
        const std::vector<std::string_view> parts = Registry::Impl::SplitPath(subKey);
        if (parts.empty())
            Throw(ERROR_INVALID_PARAMETER);
        if (!m_writable)
            Throw(ERROR_ACCESS_DENIED);
        impl.CheckWrite(m_root);
        Registry::Impl::WriteTransaction transaction(impl);
        impl.CheckAlive(m_id);
        // Missing levels are created and existing ones reused; the returned handle is writable
        // either way.
        ChildKey created = impl.Walk(m_id, m_path, parts, true);
        transaction.Commit();
        return std::unique_ptr<RegKey>(new RegKey(m_registry, m_root, created.id, std::move(created.name), true));
    });
}

bool RegKey::DeleteSubKeyTree(std::string_view subKey)
{
    Registry::Impl& impl = *m_registry.m_impl;
    return impl.Run(false, [&] {
        // A blank path is refused so the call cannot delete the handle's own key.
        if (IsBlankPath(subKey))
            Throw(ERROR_INVALID_PARAMETER);
        const std::vector<std::string_view> parts = Registry::Impl::SplitPath(subKey);
        if (!m_writable)
            Throw(ERROR_ACCESS_DENIED);
        impl.CheckWrite(m_root);
        Registry::Impl::WriteTransaction transaction(impl);
        impl.CheckAlive(m_id);
        const ChildKey found = impl.Walk(m_id, m_path, parts, false);
        impl.DeleteTree(found.id);
        transaction.Commit();
        return true;
    });
}

// ---- Registry ----------------------------------------------------------------------------

Registry::Registry(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{}

Registry::~Registry() = default;

Result<std::unique_ptr<Registry>> Registry::OpenDatabase(const std::string& hostPath)
{
    // The file is created if missing. Open and schema failures set the last error as well as
    // returning their message.
    auto impl = std::make_unique<Impl>();
    SqliteStatus status;
    impl->m_connection = SqliteConnection::Open(hostPath, SqliteAccess::ReadWriteCreate, kBusyTimeoutMs, status);
    if (!impl->m_connection) {
        SetLastError(Win32FromSqlite(status.code));
        return Fail("cannot open " + hostPath + ": " + status.message);
    }
    const std::string reason = impl->Initialise();
    if (!reason.empty()) {
        SetLastError(ERROR_BADDB);
        return Fail(hostPath + ": " + reason);
    }
    return std::unique_ptr<Registry>(new Registry(std::move(impl)));
}

void Registry::SetAdministrator(bool administrator)
{
    // CheckWrite reads the flag on every write, so the change applies at once to all existing
    // handles.
    m_impl->m_admin.store(administrator);
}

std::unique_ptr<RegKey> Registry::Open(HKEY root, std::string_view path, bool writable) const
{
    Impl& impl = *m_impl;
    return impl.Run(std::unique_ptr<RegKey>(), [&] {
        const std::int64_t rootId = Impl::RootId(root);
        const std::vector<std::string_view> parts = Impl::SplitPath(path);
        // Opening checks only that the key exists. `writable` is stored on the handle, and
        // HKEY_LOCAL_MACHINE permission is checked at each write. An empty path opens the root
        // itself.
        ChildKey found = impl.Walk(rootId, std::string(), parts, false);
        return std::unique_ptr<RegKey>(new RegKey(*this, root, found.id, std::move(found.name), writable));
    });
}

std::unique_ptr<RegKey> Registry::Create(HKEY root, std::string_view path)
{
    Impl& impl = *m_impl;
    return impl.Run(std::unique_ptr<RegKey>(), [&] {
        const std::int64_t rootId = Impl::RootId(root);
        const std::vector<std::string_view> parts = Impl::SplitPath(path);
        impl.CheckWrite(root);
        Impl::WriteTransaction transaction(impl);
        // An empty path creates nothing and returns a writable handle to the root.
        ChildKey created = impl.Walk(rootId, std::string(), parts, true);
        transaction.Commit();
        return std::unique_ptr<RegKey>(new RegKey(*this, root, created.id, std::move(created.name), true));
    });
}

bool Registry::KeyExists(HKEY root, std::string_view path) const
{
    // Any failure, not only a missing key, counts as absent.
    return Open(root, path, false) != nullptr;
}

bool Registry::DeleteKey(HKEY root, std::string_view path)
{
    Impl& impl = *m_impl;
    return impl.Run(false, [&] {
        const std::int64_t rootId = Impl::RootId(root);
        if (IsBlankPath(path))
            Throw(ERROR_INVALID_PARAMETER);
        const std::vector<std::string_view> parts = Impl::SplitPath(path);
        Impl::WriteTransaction transaction(impl);
        // The key is located inside the write transaction, and HKEY_LOCAL_MACHINE permission is
        // checked before the subtree is removed.
        const ChildKey found = impl.Walk(rootId, std::string(), parts, false);
        impl.CheckWrite(root);
        impl.DeleteTree(found.id);
        transaction.Commit();
        return true;
    });
}

bool Registry::DeleteValue(HKEY root, std::string_view path, std::string_view name)
{
    Impl& impl = *m_impl;
    return impl.Run(false, [&] {
        const std::int64_t rootId = Impl::RootId(root);
        // An empty path names values of the root key itself.
        const std::vector<std::string_view> parts = Impl::SplitPath(path);
        Impl::WriteTransaction transaction(impl);
        const ChildKey found = impl.Walk(rootId, std::string(), parts, false);
        impl.CheckWrite(root);
        if (!impl.RemoveValue(found.id, name))
            Throw(ERROR_FILE_NOT_FOUND);
        transaction.Commit();
        return true;
    });
}

Status Registry::ImportReg(std::string_view text)
{
    // Parsing finishes before the database is touched, so a text error changes nothing. The
    // operations then run in one transaction, so a failure on any line rolls back all earlier
    // ones.
    Result<std::vector<regfile::Op>> parsed = regfile::Parse(text);
    if (!parsed) {
        SetLastError(ERROR_INVALID_DATA);
        return std::move(parsed).TakeError();
    }
    Impl& impl = *m_impl;
    // line and reason are set before each operation, so a failure names the operation that threw.
    int line = 0;
    std::string reason = "cannot begin the import";
    const bool ok = impl.Run(false, [&] {
        Impl::WriteTransaction transaction(impl);
        HKEY currentRoot = 0;
        std::int64_t current = 0;
        for (const regfile::Op& op : *parsed) {
            line = op.line;
            switch (op.kind) {
            case regfile::OpKind::CreateKey: {
                reason = "cannot write below " + RootName(op.root);
                impl.CheckWrite(op.root);
                std::vector<std::string_view> parts;
                // The parser built op.path from pieces it had already validated, so this split
                // succeeds.
                regfile::SplitKeyPath(op.path, parts);
                current = impl.Walk(Impl::RootId(op.root), std::string(), parts, true).id;
                currentRoot = op.root;
                break;
            }
            case regfile::OpKind::DeleteKey: {
                reason = "cannot delete below " + RootName(op.root);
                impl.CheckWrite(op.root);
                std::vector<std::string_view> parts;
                regfile::SplitKeyPath(op.path, parts);
                // Deleting a key that does not exist is not an error; the walk stops quietly at
                // the first missing level.
                std::int64_t id = Impl::RootId(op.root);
                bool exists = true;
                for (const std::string_view part : parts) {
                    const std::optional<ChildKey> child = impl.FindChild(id, part);
                    if (!child) {
                        exists = false;
                        break;
                    }
                    id = child->id;
                }
                if (exists)
                    impl.DeleteTree(id);
                // The parser rejects value lines after a deletion until the next key line, so
                // current is never 0 when a value operation runs.
                current = 0;
                break;
            }
            case regfile::OpKind::SetValue:
                // A value operation always follows a CreateKey from the same text, which has
                // already passed CheckWrite for its root.
                reason = "cannot set a value below " + RootName(currentRoot);
                impl.UpsertValue(current, op.name, op.type, op.data);
                break;
            case regfile::OpKind::DeleteValue:
                reason = "cannot delete a value below " + RootName(currentRoot);
                // A value that is not there is simply skipped; the result of RemoveValue is not
                // used.
                impl.RemoveValue(current, op.name);
                break;
            }
        }
        line = 0;
        reason = "cannot commit the import";
        transaction.Commit();
        return true;
    });
    if (ok)
        return {};
    const std::uint32_t code = GetLastError();
    reason += ": " + SystemMessage(code);
    if (code == ERROR_ACCESS_DENIED)
        reason += " (not an administrator)";
    // Line 0: the failure came after the last line (the commit).
    return Fail(line > 0 ? "line " + std::to_string(line) + ": " + reason : reason);
}

std::optional<std::string> Registry::ExportReg(HKEY root, std::string_view path) const
{
    Impl& impl = *m_impl;
    // Root 0 exports every stored root in table order, and then no path is allowed. The walk is a
    // depth-first preorder on a stack: roots and children are pushed in reverse so they pop in
    // order. For example, children A and B are pushed B then A, so A's whole subtree is written
    // before B.
    return impl.Run(std::optional<std::string>(), [&]() -> std::optional<std::string> {
        struct Pending
        {
            std::int64_t id;
            std::string fullName;
        };
        std::vector<Pending> stack;
        {
            Impl::ReadTransaction snapshot(impl);
            if (root == 0) {
                if (!path.empty())
                    Throw(ERROR_INVALID_PARAMETER);
                for (auto it = std::rbegin(kRoots); it != std::rend(kRoots); ++it)
                    if (it->id != 0)
                        stack.push_back(Pending{it->id, it->name});
            } else {
                const std::int64_t rootId = Impl::RootId(root);
                const ChildKey found = impl.Walk(rootId, std::string(), Impl::SplitPath(path), false);
                // An empty path exports the root under its bare name; otherwise the name is the
                // root name, a backslash and the path.
                stack.push_back(
                    Pending{found.id, found.name.empty() ? RootName(root) : RootName(root) + "\\" + found.name});
            }
            regfile::Writer writer;
            while (!stack.empty()) {
                Pending next = std::move(stack.back());
                stack.pop_back();
                // A name holding CR, LF or NUL cannot be written, and it fails the whole export
                // with ERROR_INVALID_DATA.
                if (!writer.AddKey(next.fullName, impl.AllValues(next.id)))
                    Throw(ERROR_INVALID_DATA);
                std::vector<ChildKey> children = impl.SubKeys(next.id);
                for (auto it = children.rbegin(); it != children.rend(); ++it)
                    stack.push_back(Pending{it->id, next.fullName + "\\" + it->name});
            }
            // The text is copied out while the snapshot is still open; the read transaction ends
            // when the block closes.
            return writer.Text();
        }
    });
}

std::optional<HKEY> Registry::RootFromName(std::string_view name)
{
    // Matches full names and the short forms such as HKCU, ignoring ASCII case.
    for (const RootInfo& info : kRoots)
        if (EqualsAsciiNoCase(name, info.name) || (info.shortName && EqualsAsciiNoCase(name, info.shortName)))
            return info.handle;
    return std::nullopt;
}

std::string Registry::RootName(HKEY root)
{
    const RootInfo* info = FindRoot(root);
    // Empty for a handle that is not a root.
    return info ? std::string(info->name) : std::string();
}

std::optional<std::pair<HKEY, std::string>> Registry::SplitKeyName(std::string_view fullName)
{
    // Splits at the first backslash: 'HKCU\Software\X' gives HKEY_CURRENT_USER and 'Software\X',
    // 'HKLM' alone gives an empty path, and an unknown root gives nullopt.
    const std::size_t at = fullName.find('\\');
    const std::optional<HKEY> root = RootFromName(fullName.substr(0, at));
    if (!root)
        return std::nullopt;
    return std::make_pair(*root, at == std::string_view::npos ? std::string() : std::string(fullName.substr(at + 1)));
}

} // namespace lumexa::platform
