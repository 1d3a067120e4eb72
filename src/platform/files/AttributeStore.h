#pragma once

#include <memory>
#include <optional>
#include <string>

#include <sys/types.h>

#include "platform/Sqlite.h"

// Where the host file system refuses extended attributes, the DOS records live in a small
// SQLite table beside the drive instead, keyed by host path. The inode is stored with each
// record so that a file deleted and re-created behind the layer does not inherit the record.
namespace lumexa::platform::files {

class AttributeStore
{
public:
    // Opens (creating when missing) the store; an empty path keeps it in memory. nullptr when
    // the database cannot be opened.
    static std::unique_ptr<AttributeStore> Open(const std::string& hostPath);
    ~AttributeStore();
    AttributeStore(const AttributeStore&) = delete;
    AttributeStore& operator=(const AttributeStore&) = delete;

    // The record of a path; nullopt when there is none, or when the store cannot be read, so
    // that the attributes are then derived from the host file as on a store-less host.
    std::optional<std::string> Get(const std::string& hostPath, ino_t inode) const;
    // The changes return false when the store could not be changed (busy past its timeout,
    // disk full...); a change is made whole or not at all.
    bool Put(const std::string& hostPath, ino_t inode, const std::string& record);
    // Drops the records of a path and of everything below it.
    bool Remove(const std::string& hostPath);
    // Moves the records of a path and of everything below it (a renamed folder).
    bool Rename(const std::string& from, const std::string& to);

private:
    explicit AttributeStore(SqliteConnection connection);
    bool Execute(const std::string& sql, const std::string& first, const std::string& second = {});

    mutable SqliteConnection m_connection; // SQLite serialises its use
};

} // namespace lumexa::platform::files
