/*
 * Keeps the list of files and folders chosen for hiding, with their sizes, and builds from them
 * the one payload file a carrier takes. AddItem resolves a full path, refuses a missing path or a
 * reparse point, and measures the item, a folder by a recursive walk. Prepare drops any earlier
 * payload, archives the readable files of every item into a ".zp1" file, enciphers that archive
 * when asked, and keeps the result open for reading. Ready and PayloadSize reflect that open
 * handle. Release, which the destructor also calls, closes the handle and deletes the payload and
 * the archive; progress and status texts go out through the optional callbacks.
 */
#include "filesecurity/FileHider/MainSource.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "core/MessageTable.h"
#include "filesecurity/FileHider/EncDec.h"
#include "filesecurity/FileLocker/LockTargets.h"
#include "filesecurity/FileLocker/LockerBackup.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Machine.h"
#include "platform/Types.h"
#include "platform/WindowsPath.h"

namespace lumexa::filesecurity::hider {

namespace {

using platform::FileSystem;

std::string SystemText()
{
    return platform::SystemMessage(platform::GetLastError());
}

bool IsLinkOrMount(std::uint32_t attributes)
{
    // The invalid value is tested first so that a failed lookup is never mistaken for a reparse
    // point.
    return attributes != platform::INVALID_FILE_ATTRIBUTES && (attributes & platform::FILE_ATTRIBUTE_REPARSE_POINT);
}

// A file the archiver can read now: a file another program holds without sharing is left out.
bool Readable(FileSystem& files, const std::string& path)
{
    // The handle is a temporary and closes as soon as the test is done; only whether the open
    // succeeded is kept.
    return files.CreateFile(
               path, platform::GENERIC_READ, platform::FILE_SHARE_READ, platform::Disposition::OpenExisting) != nullptr;
}

} // namespace

TMainSource::TMainSource() = default;

TMainSource::~TMainSource()
{
    Release();
}

const TSourceItem& TMainSource::Item(std::size_t index) const
{
    if (index >= m_items.size()) {
        // A programming error, as designed: stop with the text.
        std::fputs("Bad source item index\n", stderr);
        std::abort();
    }
    return m_items[index];
}

void TMainSource::DeleteItem(std::size_t index)
{
    // Called only for its bounds check, so a bad index aborts before erase is reached.
    Item(index);
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index));
}

std::uint64_t TMainSource::GetTotalSize() const
{
    std::uint64_t total = 0;
    for (const TSourceItem& item : m_items)
        total += item.Size;
    return total;
}

void TMainSource::Progress(int percent) const
{
    if (OnProgress)
        OnProgress(percent);
}

void TMainSource::Status(const std::string& text) const
{
    if (OnStatus)
        OnStatus(text);
}

platform::Status TMainSource::AddItem(const std::string& path)
{
    FileSystem& files = platform::Machine::Current().Files();
    const std::string full = files.FullPath(path);
    const std::uint32_t attributes = files.GetFileAttributes(full);
    // A path whose attributes cannot be read is refused, with the system's text for the cause.
    if (attributes == platform::INVALID_FILE_ATTRIBUTES)
        return platform::Fail(core::Msg("strFH_MESSAGE507") + full + " (" + SystemText() + ")");
    if (IsLinkOrMount(attributes))
        return platform::Fail(full + " is a link; its target is not hidden");
    TSourceItem item;
    // Anything that is not a directory is taken as a file.
    item.Kind = (attributes & platform::FILE_ATTRIBUTE_DIRECTORY) ? TSourceKind::Folder : TSourceKind::File;
    item.Name = platform::FileNameOf(full);
    // A folder's path gets the trailing separator that TSourceItem documents, and the walk in
    // MeasureFolder joins names onto it.
    item.Path = item.Kind == TSourceKind::Folder ? platform::WithTrailingSeparator(full) : full;
    // Measured before it is stored, so every listed item already carries its size.
    Measure(item);
    m_items.push_back(std::move(item));
    return {};
}

void TMainSource::Measure(TSourceItem& item)
{
    if (item.Kind == TSourceKind::Folder) {
        // MeasureFolder only adds to the total it is given, so the size is zeroed before the walk.
        item.Size = 0;
        MeasureFolder(item.Path, item.Size);
        return;
    }
    const std::optional<std::uint64_t> size = platform::Machine::Current().Files().GetFileSize(item.Path);
    if (!size && OnMeasureError)
        OnMeasureError(core::Msg("strFH_MESSAGE508") + item.Path, SystemText());
    item.Size = size.value_or(0);
}

void TMainSource::MeasureFolder(const std::string& folder, std::uint64_t& total)
{
    FileSystem& files = platform::Machine::Current().Files();
    auto find = files.FindFirstFile(platform::JoinPath(folder, "*.*"));
    // A folder that cannot be listed adds nothing and raises no error.
    if (!find)
        return;
    std::vector<std::string> subfolders;
    do {
        const platform::FindData& data = find->Data();
        // Links and mounts are skipped, so the walk never leaves the chosen tree or loops back
        // into it.
        if (data.name == "." || data.name == ".." || IsLinkOrMount(data.attributes))
            continue;
        if (data.attributes & platform::FILE_ATTRIBUTE_DIRECTORY) {
            // Subfolders whose names begin with a dot are not walked, although files with such
            // names are still counted.
            if (data.name.front() != '.')
                subfolders.push_back(platform::JoinPath(folder, data.name));
        } else {
            total += data.size; // locked files count too
        }
    } while (find->Next());
    // The search is closed before recursing, so only one search handle is open at a time, however
    // deep the tree goes.
    find.reset();
    for (const std::string& subfolder : subfolders)
        MeasureFolder(subfolder, total);
}

platform::Status TMainSource::Prepare(const TParams& params)
{
    FileSystem& files = platform::Machine::Current().Files();
    const bool encrypt = params.Hiding.Encrypt;
    const std::string finalCaption = core::Msg(encrypt ? "strFH_CAPTION523" : "strFH_CAPTION524");
    // Any earlier payload is closed and forgotten first, so a failure below leaves Ready false.
    m_payload.reset();
    m_ready = false;
    // An enciphered payload is a separate file and is deleted here; an unenciphered one is the
    // archive itself, which the check further down removes.
    if (!m_payloadPath.empty() && m_payloadPath != m_archivePath)
        files.DeleteFile(m_payloadPath);
    m_payloadPath.clear();
    Status(core::Msg("strFH_CAPTION026"));

    // The archive name is made once and reused by every later preparation.
    if (m_archivePath.empty()) {
        platform::Result<std::string> name = MakeTempName();
        if (!name)
            return std::move(name).TakeError();
        m_archivePath = *name + ".zp1";
    }
    // A stale archive must go before the archiver writes it; if it cannot be deleted, Prepare
    // fails.
    if (files.FileExists(m_archivePath) && !files.DeleteFile(m_archivePath))
        return platform::Fail("cannot delete " + m_archivePath + " (" + SystemText() + ")");

    std::vector<std::string> list;
    for (const TSourceItem& item : m_items) {
        if (item.Kind == TSourceKind::File)
            list.push_back(item.Path);
        else
            CollectLockTargets(item.Path, TLockMode::Lock, list);
    }
    // Files that cannot be opened for reading now are dropped before archiving, so one locked file
    // does not stop the whole archive.
    std::erase_if(list, [&files](const std::string& path) { return !Readable(files, path); });
    TLockerBackup archiver;
    const std::size_t count = list.size();
    archiver.OnProgress = [this, count, encrypt](std::size_t file, int percent) {
        // Overall percent is the finished files times 100 plus the current file's percent, over
        // the file count. For example, with 4 files, file 1 at 50% gives (100 + 50) / 4 = 37,
        // which is reported as 18 when enciphering.
        const int whole = static_cast<int>((file * 100 + static_cast<std::size_t>(percent)) / count);
        Progress(encrypt ? whole / 2 : whole);
    };
    platform::Result<TBackup> archive = archiver.CreateAt(m_archivePath, list);
    if (!archive)
        return std::move(archive).TakeError();
    // An archive holding no files fails Prepare with the "nothing to hide" text, after the status
    // is cleared.
    if (archive->files == 0) {
        Status("");
        return platform::Fail(core::Msg("strFH_MESSAGE514"));
    }
    // Until it is enciphered, the payload is the archive itself.
    m_payloadPath = m_archivePath;

    if (encrypt) {
        Status(core::Msg("strFH_CAPTION027"));
        TEncDec encdec(
            CatalogueIndex(params.Crypto.CipherIndex), CatalogueIndex(params.Crypto.HashIndex), params.Crypto.Password);
        encdec.OnProgress = [this](int percent) { Progress(percent); };
        // On success the result is the path of the enciphered file, which then becomes the payload
        // path.
        platform::Result<std::string> locked = encdec.Encrypt(m_archivePath);
        if (!locked) {
            // On failure the archive is deleted and the payload path cleared, so Release finds
            // nothing stale.
            files.DeleteFile(m_archivePath);
            m_payloadPath.clear();
            Status("");
            return std::move(locked).TakeError();
        }
        m_payloadPath = *locked;
    } else {
        // Without a cipher pass, archiving is the whole job, so progress ends at 100.
        Progress(100);
    }

    // The payload stays open for reading until Release or the next Prepare.
    m_payload = files.CreateFile(
        m_payloadPath, platform::GENERIC_READ, platform::FILE_SHARE_READ, platform::Disposition::OpenExisting);
    if (!m_payload) {
        Status("");
        return platform::Fail(core::Msg("strFH_MESSAGE509") + m_payloadPath + " (" + SystemText() + ")\n" +
                              core::Msg("strFH_MESSAGE019"));
    }
    // Set only once the handle is open, so Ready implies PayloadSize can read it.
    m_ready = true;
    Status(finalCaption);
    Status("");
    return {};
}

std::uint64_t TMainSource::PayloadSize() const
{
    if (!m_payload)
        return 0;
    // A size that cannot be read counts as 0, the same as no payload.
    return m_payload->Size().value_or(0);
}

void TMainSource::Release()
{
    // The handle is closed before the deletes below, since it is the payload file that is removed.
    m_payload.reset();
    m_ready = false;
    FileSystem& files = platform::Machine::Current().Files();
    if (!m_payloadPath.empty())
        files.DeleteFile(m_payloadPath);
    // When the payload was the archive itself, it is already gone and this delete is skipped.
    // m_archivePath is kept, so the next Prepare reuses the name.
    if (!m_archivePath.empty() && files.FileExists(m_archivePath))
        files.DeleteFile(m_archivePath);
    m_payloadPath.clear();
}

} // namespace lumexa::filesecurity::hider
