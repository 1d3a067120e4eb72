/*
 * Opens a zip archive for reading through the machine's file system. libzip is given a function
 * source whose TSource answers its open, read, seek, tell and stat commands on the supplied file
 * handle. Open builds the reader, sizes the source from the file and opens the archive with the
 * consistency check. The reader owns both the source state and the zip handle, and the handle is
 * discarded before the source state goes away.
 */
#include "filesecurity/FileLocker/ZipReader.h"

#include <cstdint>
#include <exception>
#include <string>

#include <zip.h>

#include "platform/FileSystem.h"

namespace lumexa::filesecurity {

struct TZipReader::TSource
{
    std::unique_ptr<platform::FileHandle> handle;
    std::uint64_t size = 0;
    // position mirrors the handle's offset so that TELL and relative seeks need no system call.
    std::uint64_t position = 0;
    zip_error_t error{};

    zip_int64_t Fail(int code)
    {
        zip_error_set(&error, code, 0);
        return -1;
    }

    zip_int64_t Handle(void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        switch (command) {
        case ZIP_SOURCE_SUPPORTS:
            return ZIP_SOURCE_SUPPORTS_SEEKABLE;
        case ZIP_SOURCE_OPEN:
            // libzip may open a source again, so every open rewinds the file to its start.
            position = 0;
            return handle->Seek(0, platform::SeekOrigin::Begin) ? 0 : Fail(ZIP_ER_SEEK);
        case ZIP_SOURCE_READ: {
            std::size_t got = 0;
            if (!handle->Read(data, static_cast<std::size_t>(length), got))
                return Fail(ZIP_ER_READ);
            position += got;
            return static_cast<zip_int64_t>(got);
        }
        case ZIP_SOURCE_CLOSE:
        // The handle belongs to TSource and is released with the reader, so libzip's close and
        // free keep it.
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_SEEK: {
            // The offset is resolved against position and the size recorded when the reader was
            // opened.
            const std::int64_t target = zip_source_seek_compute_offset(position, size, data, length, &error);
            if (target < 0)
                return -1;
            if (!handle->Seek(target, platform::SeekOrigin::Begin))
                return Fail(ZIP_ER_SEEK);
            position = static_cast<std::uint64_t>(target);
            return 0;
        }
        case ZIP_SOURCE_TELL:
            return static_cast<zip_int64_t>(position);
        case ZIP_SOURCE_STAT: {
            auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &error);
            if (!st)
                return -1;
            zip_stat_init(st);
            // Reports the size taken in Open, or 0 when the file could not report one.
            st->size = size;
            st->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&error, data, length);
        default:
            return Fail(ZIP_ER_OPNOTSUPP);
        }
    }
};

namespace {

zip_int64_t ReadSource(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* source = static_cast<TZipReader::TSource*>(state);
    try {
        return source->Handle(data, length, command);
    } catch (const std::exception&) {
        return source->Fail(ZIP_ER_INTERNAL);
    }
}

} // namespace

TZipReader::TZipReader()
    : m_source(std::make_unique<TSource>())
{}

TZipReader::~TZipReader()
{
    // zip_discard closes a read-only archive without writing and also frees the function source.
    // This runs in the body, while m_source still exists.
    if (m_zip)
        zip_discard(m_zip);
}

platform::Result<std::unique_ptr<TZipReader>> TZipReader::Open(std::unique_ptr<platform::FileHandle> file)
{
    std::unique_ptr<TZipReader> reader(new TZipReader());
    // A file whose size cannot be read is given size 0.
    reader->m_source->size = file->Size().value_or(0);
    reader->m_source->handle = std::move(file);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_function_create(ReadSource, reader->m_source.get(), &error);
    reader->m_zip = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    if (!reader->m_zip) {
        // The source is freed here only when zip_open_from_source failed; on success the archive
        // owns it.
        if (source)
            zip_source_free(source);
        const std::string reason = zip_error_strerror(&error);
        zip_error_fini(&error);
        return platform::Fail(reason);
    }
    zip_error_fini(&error);
    return reader;
}

} // namespace lumexa::filesecurity
