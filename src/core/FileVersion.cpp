/*
 * Reads an executable's version resource, from a file on the machine or from an image held in
 * memory. Both entry points build a read-at callback and pass it to FromReader, which extracts the
 * block, parses it and fills FileVersion, CompanyName and FileDescription from the first
 * translation that has a FileVersion. Any failure along the way gives an empty TFileVersion.
 */
#include "core/FileVersion.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/FileSystem.h"
#include "platform/Machine.h"
#include "platform/VersionResource.h"

namespace lumexa::core {

namespace {

TFileVersion FromReader(const platform::TReadAt& read, std::uint64_t size)
{
    TFileVersion version;
    platform::Result<std::vector<std::uint8_t>> block = platform::ReadVersionBlock(read, size);
    if (!block)
        return version;
    platform::Result<platform::TVersionResource> resource = platform::ParseVersionBlock(*block);
    if (!resource)
        return version;
    for (const auto& [language, codePage] : resource->translations) {
        char table[32];
        // Builds the string-table name from both values in hex, each behind a 0. For example,
        // language 0x409 and code page 0x4b0 give "040904b0".
        std::snprintf(table, sizeof table, "0%x0%x", language, codePage);
        std::string fileVersion;
        // Translations without a FileVersion are skipped; the other two strings stay empty when
        // absent.
        if (!resource->Query(table, "FileVersion", fileVersion))
            continue;
        version.FileVersion = fileVersion;
        (void)resource->Query(table, "CompanyName", version.CompanyName);
        (void)resource->Query(table, "FileDescription", version.FileDescription);
        break;
    }
    return version;
}

} // namespace

TFileVersion GetFileVersionInfo(std::string_view path)
{
    if (path.empty())
        return {};
    platform::FileSystem& files = platform::Machine::Current().Files();
    std::unique_ptr<platform::FileHandle> handle =
        files.CreateFile(path,
                         platform::GENERIC_READ,
                         platform::FILE_SHARE_READ | platform::FILE_SHARE_WRITE,
                         platform::Disposition::OpenExisting);
    if (!handle)
        return {};
    const std::optional<std::uint64_t> size = handle->Size();
    if (!size)
        return {};
    auto read = [&](std::uint64_t offset, void* buffer, std::size_t count) {
        std::size_t done = 0;
        // A short read counts as a failure, just like a failed seek.
        return handle->Seek(static_cast<std::int64_t>(offset), platform::SeekOrigin::Begin) &&
               handle->Read(buffer, count, done) && done == count;
    };
    return FromReader(read, *size);
}

TFileVersion FileVersionOfImage(std::string_view image)
{
    auto read = [&](std::uint64_t offset, void* buffer, std::size_t count) {
        // Compares the count with the space left rather than with offset + count, so a huge offset
        // or count cannot wrap around and pass the check.
        if (offset > image.size() || count > image.size() - offset)
            return false;
        std::memcpy(buffer, image.data() + offset, count);
        return true;
    };
    return FromReader(read, image.size());
}

} // namespace lumexa::core
