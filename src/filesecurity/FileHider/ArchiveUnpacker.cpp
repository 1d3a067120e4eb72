/*
 * Unpacks a zip archive into an existing folder in two passes. The first pass checks every entry
 * name with SafeEntryPath and stops the whole unpack on any rejected name or unreadable entry
 * before anything is written. Symbolic-link entries are counted and skipped. The second pass
 * creates the folders of each planned entry, refusing to go through any reparse point. It writes
 * each file to a temporary file beside its target and puts it in place only once it is complete. A
 * failure returns at once; files written before it stay in place. OnProgress receives a percentage
 * after each planned entry.
 */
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
#include "filesecurity/FileLocker/ZipReader.h"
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
    // Appends the system text for the current last error; it must be called right after the
    // failing call, before another call changes that error.
    return " (" + platform::SystemMessage(platform::GetLastError()) + ")";
}

// One entry as planned before anything is written.
struct TPlannedEntry
{
    zip_uint64_t index = 0;
    // Position of the entry in the archive, used to open its data later.
    std::string relative; // Windows path below the folder; ends with "\" for a folder entry
};

// Unix mode bits in the high half of the external attributes (APPNOTE 4.4.15, Info-ZIP).
bool IsSymbolicLink(zip_t* zip, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(zip, index, 0, &system, &attributes) != 0)
        return false;
    // The upper 16 bits hold a Unix mode only when the entry was made on Unix. The entry is a link
    // when its file-type field equals the symlink type; if the attributes cannot be read, the
    // entry is treated as not a link.
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & 0170000) == 0120000;
}

bool IsLinkOrMount(FileSystem& files, const std::string& path)
{
    // A missing path gives INVALID_FILE_ATTRIBUTES and counts as not a link.
    const std::uint32_t attributes = files.GetFileAttributes(path);
    return attributes != platform::INVALID_FILE_ATTRIBUTES && (attributes & platform::FILE_ATTRIBUTE_REPARSE_POINT);
}

// Creates the folders of `relative` (a path ending in "\" is all folders) below `folder`, none of
// them through a link.
platform::Status MakeFolders(FileSystem& files, const std::string& folder, const std::string& relative)
{
    std::string path = platform::WithoutTrailingSeparators(folder);
    std::size_t start = 0;
    // Walks each component that ends in a separator. For "a\b\c.txt" it handles folder\a and then
    // folder\a\b; the final "c.txt" is left to WriteEntry. For "a\b\" both folders are made.
    for (std::size_t slash = relative.find('\\'); slash != std::string::npos; slash = relative.find('\\', start)) {
        path = platform::JoinPath(path, relative.substr(start, slash - start));
        start = slash + 1;
        // The link test comes before the existence test, so an existing link or mount at any level
        // stops the unpack instead of being followed.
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
    // A folder or link already at the file's name is refused rather than replaced.
    if (IsLinkOrMount(files, target) || files.DirectoryExists(target))
        return platform::Fail("cannot unpack " + target + ": a folder or a link of that name is in the way");
    zip_file_t* data = zip_fopen_index(zip, entry.index, 0);
    if (!data)
        return platform::Fail("cannot read " + target + " from the archive (" + zip_strerror(zip) + ")");
    std::string temporary;
    // The temporary file lives in the target's folder, so the final MoveFile stays on the same
    // volume.
    std::unique_ptr<FileHandle> output = CreateTemporary(files, platform::ParentFolder(target), temporary);
    if (!output) {
        zip_fclose(data);
        return platform::Fail("cannot create a temporary file beside " + target + Cause());
    }
    std::vector<std::uint8_t> buffer(64 * 1024);
    bool ok = true;
    std::string reason;
    // Copies in 64 KB blocks until zip_fread returns 0; a negative count ends the loop with a read
    // error.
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
    // Closes the temporary file before it is moved into place.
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
        // Every failure after the temporary file exists removes it, so no partial copy is left
        // behind.
        files.DeleteFile(temporary);
        return platform::Fail(reason);
    }
    return {};
}

} // namespace

// Accepts "/" and "\" as separators and returns the name with "\" only; for example, "docs/a.txt"
// becomes "docs\a.txt" and "docs/" becomes "docs\", a folder entry.
platform::Result<std::string> SafeEntryPath(std::string_view name)
{
    auto refuse = [name](const char* why) {
        return platform::Fail(core::Msg("strLX_MESSAGE1102") + " (\"" + std::string(name) + "\": " + why + ")");
    };
    if (name.empty())
        return refuse("an empty name");
    // A leading separator would make the name absolute or a network path, so it is refused before
    // the components are read.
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
        // Doubled separators such as "a//b" give an empty component and are refused; a single
        // trailing separator is not, because the loop ends at the end of the name.
        if (part.empty())
            return refuse("an empty component");
        if (part == "." || part == "..")
            return refuse("a \".\" or \"..\" component");
        for (const char c : part) {
            // A colon anywhere is refused, which covers drive letters such as "C:x" and stream
            // names such as "a.txt:s".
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
    auto file = files.CreateFile(
        archive, platform::GENERIC_READ, platform::FILE_SHARE_READ, platform::Disposition::OpenExisting);
    if (!file)
        return platform::Fail("cannot open " + archive + Cause());
    auto opened = TZipReader::Open(std::move(file));
    if (!opened)
        return platform::Fail(archive + " is not a readable archive (" + opened.ErrorMessage() + ")");
    // The reader owns the archive; zip stays valid only while the reader lives, to the end of this
    // function.
    const std::unique_ptr<TZipReader> reader = std::move(*opened);
    zip_t* zip = reader->Zip();

    TUnpackResult result;
    std::vector<TPlannedEntry> plan;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* name = zip_get_name(zip, index, 0);
        if (!name)
            return platform::Fail(archive + " has an unreadable entry name");
        // The name is checked before the link test, so a link entry with an unsafe name still
        // stops the whole unpack.
        platform::Result<std::string> relative = SafeEntryPath(name);
        if (!relative)
            return std::move(relative).TakeError();
        if (IsSymbolicLink(zip, index)) {
            ++result.linksSkipped;
            continue;
        }
        plan.push_back({index, std::move(*relative)});
    }

    for (std::size_t done = 0; done < plan.size(); ++done) {
        const TPlannedEntry& entry = plan[done];
        platform::Status made = MakeFolders(files, folder, entry.relative);
        // Folder entries, which end in "\", stop after MakeFolders and are not counted in
        // result.files.
        if (made && entry.relative.back() != '\\') {
            made = WriteEntry(files, zip, entry, platform::JoinPath(folder, entry.relative));
            if (made)
                ++result.files;
        }
        if (!made)
            return std::move(made).TakeError();
        if (OnProgress)
            OnProgress(static_cast<int>((done + 1) * 100 / plan.size()));
    }
    return result;
}

} // namespace lumexa::filesecurity::hider
