/*
 * Opens SQLite databases of other programs that already exist and runs single statements on them.
 * Open and OpenReadOnly both go through OpenWith, which turns the machine path into a host path
 * through FileSystem and refuses a path on no drive, a missing file or a folder before SQLite is
 * asked. Each failure sets the thread's last error as well as `status`. Execute prepares one
 * statement, binds its text parameters, steps it to the end and returns SQLite's outcome; the
 * statement is released when its unique_ptr goes out of scope.
 */
#include "platform/SqliteDatabase.h"

#include <cstdint>
#include <optional>
#include <utility>

#include <sqlite3.h> // result codes only: every call goes through platform/Sqlite.h

#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Text.h"
#include "platform/Types.h"

namespace lumexa::platform {

namespace {

SqliteStatus Failure(int code, std::string message)
{
    return SqliteStatus{code, std::move(message)};
}

} // namespace

SqliteDatabase::SqliteDatabase(SqliteConnection connection, std::string hostPath)
    : m_connection(std::move(connection))
    , m_hostPath(std::move(hostPath))
{}

SqliteDatabase::~SqliteDatabase() = default;

std::unique_ptr<SqliteDatabase>
SqliteDatabase::Open(const FileSystem& files, std::string_view path, SqliteStatus& status, int busyTimeoutMs)
{
    return OpenWith(files, path, status, busyTimeoutMs, false);
}

std::unique_ptr<SqliteDatabase>
SqliteDatabase::OpenReadOnly(const FileSystem& files, std::string_view path, SqliteStatus& status, int busyTimeoutMs)
{
    return OpenWith(files, path, status, busyTimeoutMs, true);
}

std::unique_ptr<SqliteDatabase> SqliteDatabase::OpenWith(
    const FileSystem& files, std::string_view path, SqliteStatus& status, int busyTimeoutMs, bool readOnly)
{
    // FullPath gives the machine's full name, used in messages; HostPath is nullopt when that name
    // lies on no drive.
    const std::string full = files.FullPath(path);
    const std::optional<std::string> host = files.HostPath(full);
    if (!host) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        status = Failure(SQLITE_CANTOPEN, "unable to open database file: " + full + " lies on no drive");
        return nullptr;
    }
    // Checked through the machine first, so that a missing file is reported as such; opening
    // without SQLITE_OPEN_CREATE would refuse it anyway, even if it vanished in between.
    const std::uint32_t attributes = files.GetFileAttributes(full);
    // A missing file and a folder both fail with SQLITE_CANTOPEN; only the folder sets
    // ERROR_ACCESS_DENIED here.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        if (attributes != INVALID_FILE_ATTRIBUTES)
            SetLastError(ERROR_ACCESS_DENIED);
        status = Failure(SQLITE_CANTOPEN, "unable to open database file: " + full);
        return nullptr;
    }
    // A read-only attribute forces read-only access even through Open: attributes 0x21 (archive
    // and read-only) give SqliteAccess::ReadOnly.
    const SqliteAccess access =
        readOnly || (attributes & FILE_ATTRIBUTE_READONLY) ? SqliteAccess::ReadOnly : SqliteAccess::ReadWrite;
    // SqliteConnection::Open fills `status` with SQLite's code and message when it fails.
    SqliteConnection connection = SqliteConnection::Open(*host, access, busyTimeoutMs, status);
    if (!connection) {
        SetLastError(ERROR_CANTOPEN);
        return nullptr;
    }
    // The object keeps the host path SQLite opened, not the machine path.
    return std::unique_ptr<SqliteDatabase>(new SqliteDatabase(std::move(connection), *host));
}

std::unique_ptr<SqliteStatement> SqliteDatabase::Prepare(std::string_view sql, SqliteStatus& status)
{
    SqliteStatement statement = m_connection.Prepare(sql, status);
    if (!statement)
        return nullptr;
    return std::make_unique<SqliteStatement>(std::move(statement));
}

SqliteStatus SqliteDatabase::Execute(std::string_view sql)
{
    return Execute(sql, {});
}

SqliteStatus SqliteDatabase::Execute(std::string_view sql, std::initializer_list<std::string_view> textParameters)
{
    SqliteStatus status;
    auto statement = Prepare(sql, status);
    if (!statement)
        return status;
    // Text parameters are numbered from 1, in list order; binding more of them than the SQL uses
    // fails with SQLite's error before anything runs.
    int index = 1;
    for (const std::string_view parameter : textParameters) {
        status = statement->BindText(index++, parameter);
        if (!status.Ok())
            return status;
    }
    // Rows are stepped over and discarded until Done or an error.
    for (;;) {
        switch (statement->Step()) {
        case SqliteStep::Row:
            continue;
        case SqliteStep::Done:
            // A default SqliteStatus has code 0, so it reports success.
            return {};
        case SqliteStep::Error:
            return statement->LastStatus();
        }
    }
}

std::int64_t SqliteDatabase::Changes() const
{
    return m_connection.Changes();
}

} // namespace lumexa::platform
