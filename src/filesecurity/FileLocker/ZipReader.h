#pragma once

#include <memory>

#include "platform/Result.h"

struct zip;

namespace lumexa::platform {
class FileHandle;
}

// A zip archive of the machine open for reading: libzip reads it through the machine's file, in
// the pieces it asks for, so drive mapping, share modes and case folding apply as to any file.
// The backup archives the locker and the remover write are read back this way (the hider's
// unpacking, the restore of backups).
namespace lumexa::filesecurity {

class TZipReader
{
public:
    // Takes an open file; fails with libzip's reason when it holds no readable archive (the
    // consistency check on).
    static platform::Result<std::unique_ptr<TZipReader>> Open(std::unique_ptr<platform::FileHandle> file);
    ~TZipReader();
    TZipReader(const TZipReader&) = delete;
    TZipReader& operator=(const TZipReader&) = delete;

    // The archive, for libzip's reading calls; it stays open while this object lives.
    struct zip* Zip() const { return m_zip; }

    struct TSource; // what libzip's source callback works on

private:
    TZipReader();

    std::unique_ptr<TSource> m_source;
    struct zip* m_zip = nullptr;
};

} // namespace lumexa::filesecurity
