#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Sqlite.h"

// SQLite databases of other programs (Firefox's places.sqlite, cookies.sqlite...), named by a
// Windows path on the machine: any drive, Z:\ included for the host's own files. A database is
// only ever opened, never created: a missing file fails instead of leaving an empty database in
// a profile. Every failure is a value carrying SQLite's result code and message (SqliteStatus).
namespace lumexa::platform {

class FileSystem;

class SqliteDatabase
{
public:
    // How long a statement waits for a lock another connection holds before it fails with
    // SQLITE_BUSY. A browser that runs holds its databases for as long as it runs, so waiting
    // longer does not help.
    static constexpr int DefaultBusyTimeoutMs = 2000;

    // Opens the existing database at the Windows path `path` for reading and writing. A file
    // with the read-only attribute is opened read-only (as SQLite does on Windows), so writes
    // to it fail. Fails (nullptr and `status`) when the path lies on no drive, the file is
    // missing or cannot be opened.
    static std::unique_ptr<SqliteDatabase> Open(const FileSystem& files,
                                                std::string_view path,
                                                SqliteStatus& status,
                                                int busyTimeoutMs = DefaultBusyTimeoutMs);
    // The same for reading only: nothing done through it can change the file, whatever its
    // attributes (for listing what a browser holds without touching it).
    static std::unique_ptr<SqliteDatabase> OpenReadOnly(const FileSystem& files,
                                                        std::string_view path,
                                                        SqliteStatus& status,
                                                        int busyTimeoutMs = DefaultBusyTimeoutMs);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // Compiles one statement; nullptr and `status` when it does not compile (no such table...).
    std::unique_ptr<SqliteStatement> Prepare(std::string_view sql, SqliteStatus& status);
    // Prepares one statement, steps it to completion (rows are discarded) and finalises it.
    SqliteStatus Execute(std::string_view sql);
    // The same with the text parameters bound in order (?1, ?2...).
    SqliteStatus Execute(std::string_view sql, std::initializer_list<std::string_view> textParameters);
    // Rows changed by the last completed INSERT, UPDATE or DELETE.
    std::int64_t Changes() const;
    // The host path SQLite opened.
    const std::string& HostPath() const { return m_hostPath; }
    // The connection, for a transaction over several statements (SqliteTransaction).
    SqliteConnection& Connection() { return m_connection; }

private:
    SqliteDatabase(SqliteConnection connection, std::string hostPath);
    static std::unique_ptr<SqliteDatabase>
    OpenWith(const FileSystem& files, std::string_view path, SqliteStatus& status, int busyTimeoutMs, bool readOnly);

    SqliteConnection m_connection;
    std::string m_hostPath;
};

} // namespace lumexa::platform
