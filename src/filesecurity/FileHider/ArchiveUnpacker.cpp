#include "filesecurity/FileHider/ArchiveUnpacker.h"

#include <cerrno>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <zip.h>

#include "core/MessageTable.h"
#include "filesecurity/FileLocker/LockIo.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Machine.h"
#include "platform/Types.h"
#include "platform/WindowsPath.h"

namespace lumexa::filesecurity::hider {

namespace {

using platform::FileHandle;
using platform::FileSystem;

std::string Cause()
{
    return " (" + platform::SystemMessage(platform::GetLastError()) + ")";
}

// The archive, read through the machine in the pieces libzip asks for.
struct TArchiveReader
{
    std::unique_ptr<FileHandle> handle;
    std::uint64_t size = 0;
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
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_SEEK: {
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

zip_int64_t ReadArchive(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* self = static_cast<TArchiveReader*>(state);
    try {
        return self->Handle(data, length, command);
    } catch (const std::exception&) {
        return self->Fail(ZIP_ER_INTERNAL);
    }
}

// One entry as planned before anything is written.
struct TPlannedEntry
{
    zip_uint64_t index = 0;
    std::string relative; // Windows path below the folder; ends with "\" for a folder entry
};

// Unix mode bits in the high half of the external attributes (APPNOTE 4.4.15, Info-ZIP).
bool IsSymbolicLink(zip_t* zip, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(zip, index, 0, &system, &attributes) != 0)
        return false;
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & 0170000) == 0120000;
}

bool IsLinkOrMount(FileSystem& files, const std::string& path)
{
    const std::uint32_t attributes = files.GetFileAttributes(path);
    return attributes != platform::INVALID_FILE_ATTRIBUTES && (attributes & platform::FILE_ATTRIBUTE_REPARSE_POINT);
}

// Creates the folders of `relative` (a path ending in "\" is all folders) below `folder`, none of
// them through a link.
platform::Status MakeFolders(FileSystem& files, const std::string& folder, const std::string& relative)
{
    std::string path = platform::WithoutTrailingSeparators(folder);
    std::size_t start = 0;
    for (std::size_t slash = relative.find('\\'); slash != std::string::npos; slash = relative.find('\\', start)) {
        path = platform::JoinPath(path, relative.substr(start, slash - start));
        start = slash + 1;
        if (IsLinkOrMount(files, path))
            return platform::Fail(path + " is a link; nothing is unpacked through it");
        if (files.DirectoryExists(path))
            continue;
        if (!files.CreateDirectory(path))
            return platform::Fail("cannot create the folder " + path + Cause());
    }
    return {};
}

platform::Status WriteEntry(FileSystem& files, zip_t* zip, const TPlannedEntry& entry, const std::string& target)
{
    if (IsLinkOrMount(files, target) || files.DirectoryExists(target))
        return platform::Fail("cannot unpack " + target + ": a folder or a link of that name is in the way");
    zip_file_t* data = zip_fopen_index(zip, entry.index, 0);
    if (!data)
        return platform::Fail("cannot read " + target + " from the archive (" + zip_strerror(zip) + ")");
    std::string temporary;
    std::unique_ptr<FileHandle> output = CreateTemporary(files, platform::ParentFolder(target), temporary);
    if (!output) {
        zip_fclose(data);
        return platform::Fail("cannot create a temporary file beside " + target + Cause());
    }
    std::vector<std::uint8_t> buffer(64 * 1024);
    bool ok = true;
    std::string reason;
    for (;;) {
        const zip_int64_t got = zip_fread(data, buffer.data(), buffer.size());
        if (got < 0) {
            ok = false;
            reason = "cannot read " + target + " from the archive (" + zip_file_strerror(data) + ")";
            break;
        }
        if (got == 0)
            break;
        if (!WriteAll(*output, buffer.data(), static_cast<std::size_t>(got))) {
            ok = false;
            reason = "cannot write " + target + Cause();
            break;
        }
    }
    zip_fclose(data);
    if (ok && !output->Flush()) {
        ok = false;
        reason = "cannot write " + target + Cause();
    }
    output.reset();
    // Overwriting without asking, as designed: the old file goes only once the new one is whole.
    if (ok && files.FileExists(target) && !files.DeleteFile(target)) {
        ok = false;
        reason = "cannot replace " + target + Cause();
    }
    if (ok && !files.MoveFile(temporary, target)) {
        ok = false;
        reason = "cannot name " + target + Cause();
    }
    if (!ok) {
        files.DeleteFile(temporary);
        return platform::Fail(reason);
    }
    return {};
}

} // namespace

platform::Result<std::string> SafeEntryPath(std::string_view name)
{
    auto refuse = [name](const char* why) {
        return platform::Fail(core::Msg("strLX_MESSAGE1102") + " (\"" + std::string(name) + "\": " + why + ")");
    };
    if (name.empty())
        return refuse("an empty name");
    if (name.front() == '/' || name.front() == '\\')
        return refuse("a root or network name");
    std::string relative;
    std::size_t start = 0;
    while (start < name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        const bool folderPart = end != std::string_view::npos;
        if (!folderPart)
            end = name.size();
        const std::string_view part = name.substr(start, end - start);
        if (part.empty())
            return refuse("an empty component");
        if (part == "." || part == "..")
            return refuse("a \".\" or \"..\" component");
        for (const char c : part) {
            if (c == ':')
                return refuse("a drive or stream name");
            if (static_cast<unsigned char>(c) < 0x20)
                return refuse("a control character");
        }
        relative.append(part);
        if (folderPart)
            relative.push_back('\\');
        start = end + 1;
    }
    return relative;
}

platform::Result<TUnpackResult> TArchiveUnpacker::Unpack(const std::string& archive, const std::string& folder)
{
    FileSystem& files = platform::Machine::Current().Files();
    if (!files.DirectoryExists(folder))
        return platform::Fail("the folder " + folder + " does not exist");
    TArchiveReader reader;
    reader.handle = files.CreateFile(
        archive, platform::GENERIC_READ, platform::FILE_SHARE_READ, platform::Disposition::OpenExisting);
    if (!reader.handle)
        return platform::Fail("cannot open " + archive + Cause());
    reader.size = reader.handle->Size().value_or(0);

    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_function_create(ReadArchive, &reader, &error);
    zip_t* zip = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    if (!zip) {
        if (source)
            zip_source_free(source);
        const std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        return platform::Fail(archive + " is not a readable archive (" + text + ")");
    }
    zip_error_fini(&error);
    const auto close = [zip] { zip_discard(zip); };

    TUnpackResult result;
    std::vector<TPlannedEntry> plan;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* name = zip_get_name(zip, index, 0);
        if (!name) {
            close();
            return platform::Fail(archive + " has an unreadable entry name");
        }
        platform::Result<std::string> relative = SafeEntryPath(name);
        if (!relative) {
            close();
            return std::move(relative).TakeError();
        }
        if (IsSymbolicLink(zip, index)) {
            ++result.linksSkipped;
            continue;
        }
        plan.push_back({index, std::move(*relative)});
    }

    for (std::size_t done = 0; done < plan.size(); ++done) {
        const TPlannedEntry& entry = plan[done];
        platform::Status made = MakeFolders(files, folder, entry.relative);
        if (made && entry.relative.back() != '\\') {
            made = WriteEntry(files, zip, entry, platform::JoinPath(folder, entry.relative));
            if (made)
                ++result.files;
        }
        if (!made) {
            close();
            return std::move(made).TakeError();
        }
        if (OnProgress)
            OnProgress(static_cast<int>((done + 1) * 100 / plan.size()));
    }
    close();
    return result;
}

} // namespace lumexa::filesecurity::hider
