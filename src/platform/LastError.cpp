/*
 * Keeps one Win32-style last-error code per thread, turns errno values into such codes and gives
 * the English system text of a code. Layer code fails through FailErrno or Fail, which store a
 * code and return false so the caller can return their result directly; callers then read
 * GetLastError and may pass it to SystemMessage. Because the code is thread_local, a code stored
 * on one thread is never seen from another.
 */
#include "platform/LastError.h"

#include <cerrno>
#include <unordered_map>

namespace lumexa::platform {

namespace {
// Each thread starts at ERROR_SUCCESS; only SetLastError, and Fail and FailErrno through it,
// change the value, so it holds the last stored code until the next store.
thread_local std::uint32_t t_lastError = ERROR_SUCCESS;
}

std::uint32_t GetLastError()
{
    // Reads only the calling thread's value.
    return t_lastError;
}

void SetLastError(std::uint32_t code)
{
    t_lastError = code;
}

// Several errno values fold into one code: EACCES, EPERM, EISDIR and EROFS all give
// ERROR_ACCESS_DENIED (5), ENOSPC, EDQUOT and EFBIG give ERROR_DISK_FULL (112), and errno 0 gives
// ERROR_SUCCESS.
std::uint32_t Win32ErrorFromErrno(int error, bool isPath)
{
    switch (error) {
    case 0:
        return ERROR_SUCCESS;
    case ENOENT:
    case ENOTDIR:
        // ENOENT gives ERROR_PATH_NOT_FOUND (3) with isPath true and ERROR_FILE_NOT_FOUND (2)
        // without; ENOTDIR follows the same choice.
        return isPath ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return ERROR_DISK_FULL;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EBUSY:
        return ERROR_BUSY;
    case EXDEV:
        return ERROR_NOT_SAME_DEVICE;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case EAGAIN:
        return ERROR_LOCK_VIOLATION;
    case EIO:
        return ERROR_WRITE_FAULT;
    case ELOOP:
        return ERROR_CANT_RESOLVE_FILENAME;
    case ENOTSUP:
        return ERROR_NOT_SUPPORTED;
    // Any errno not listed, e.g. ETIMEDOUT, gives ERROR_INVALID_FUNCTION (1).
    default:
        return ERROR_INVALID_FUNCTION;
    }
}

// Reads errno when called, so it must run before any other call can change errno; it always
// returns false.
bool FailErrno(bool isPath)
{
    SetLastError(Win32ErrorFromErrno(errno, isPath));
    return false;
}

// Same contract as FailErrno with a caller-chosen code, e.g. return Fail(ERROR_INVALID_PARAMETER).
bool Fail(std::uint32_t code)
{
    SetLastError(code);
    return false;
}

// The table holds an entry for each code LastError.h defines, and its texts carry no trailing CR
// LF.
std::string SystemMessage(std::uint32_t code)
{
    // English texts of Windows' system message table for the codes the machine can produce.
    static const std::unordered_map<std::uint32_t, const char*> texts{
        {ERROR_SUCCESS, "The operation completed successfully."},
        {ERROR_INVALID_FUNCTION, "Incorrect function."},
        {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
        {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
        {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file."},
        {ERROR_ACCESS_DENIED, "Access is denied."},
        {ERROR_INVALID_HANDLE, "The handle is invalid."},
        {ERROR_NOT_ENOUGH_MEMORY, "Not enough storage is available to process this command."},
        {ERROR_INVALID_DATA, "The data is invalid."},
        {ERROR_INVALID_DRIVE, "The system cannot find the drive specified."},
        {ERROR_NOT_SAME_DEVICE, "The system cannot move the file to a different disk drive."},
        {ERROR_NO_MORE_FILES, "There are no more files."},
        {ERROR_WRITE_PROTECT, "The media is write protected."},
        {ERROR_NOT_READY, "The device is not ready."},
        {ERROR_WRITE_FAULT, "The system cannot write to the specified device."},
        {ERROR_READ_FAULT, "The system cannot read from the specified device."},
        {ERROR_SHARING_VIOLATION, "The process cannot access the file because it is being used by another process."},
        {ERROR_LOCK_VIOLATION,
         "The process cannot access the file because another process has locked a portion of the file."},
        {ERROR_HANDLE_EOF, "Reached the end of the file."},
        {ERROR_NOT_SUPPORTED, "The request is not supported."},
        {ERROR_FILE_EXISTS, "The file exists."},
        {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
        {ERROR_BROKEN_PIPE, "The pipe has been ended."},
        {ERROR_DISK_FULL, "There is not enough space on the disk."},
        {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
        {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect."},
        {ERROR_NEGATIVE_SEEK, "An attempt was made to move the file pointer before the beginning of the file."},
        {ERROR_DIR_NOT_EMPTY, "The directory is not empty."},
        {ERROR_BUSY, "The requested resource is in use."},
        {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
        {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long."},
        {ERROR_MORE_DATA, "More data is available."},
        {ERROR_NO_MORE_ITEMS, "No more data is available."},
        {ERROR_DIRECTORY, "The directory name is invalid."},
        {ERROR_BADDB, "The configuration registry database is corrupt."},
        {ERROR_BADKEY, "The configuration registry key is invalid."},
        {ERROR_CANTOPEN, "The configuration registry key could not be opened."},
        {ERROR_CANTREAD, "The configuration registry key could not be read."},
        {ERROR_CANTWRITE, "The configuration registry key could not be written."},
        {ERROR_KEY_DELETED, "Illegal operation attempted on a registry key that has been marked for deletion."},
        {ERROR_PRIVILEGE_NOT_HELD, "A required privilege is not held by the client."},
        {ERROR_CANT_RESOLVE_FILENAME, "The name of the file cannot be resolved by the system."},
        {ERROR_NOT_A_REPARSE_POINT, "The file or directory is not a reparse point."},
    };
    // The table is built once on the first call; a code without an entry, e.g. 7, gives an empty
    // string.
    const auto found = texts.find(code);
    return found == texts.end() ? std::string() : std::string(found->second);
}

} // namespace lumexa::platform
