/*
 * Holds the disk wiper's helpers (drive text, fill-file names, message lookups, the drive check)
 * and the TWipeThread worker, whose Execute wipes each root in Drives in turn. WipeDrive clears
 * leftovers with CleanWorkFolder and makes the hidden work folder. Fill then writes fill files in
 * large chunks, and FillTail and ReleaseWorkFolder take the free space down to under one cluster.
 * EraseFillFiles securely deletes every listed file, ScramblePhase optionally follows, and
 * CleanWorkFolder runs again. m_fillFiles is the list every phase walks, and Report and CountWrite
 * keep the figures the Progress callback receives.
 */
#include "diskclean/WipeThread.h"

#include <algorithm>

#include "core/DriveInfo.h"
#include "core/MessageTable.h"
#include "core/SecureDeleteHelpers.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Machine.h"
#include "platform/Text.h"
#include "platform/WindowsPath.h"

namespace lumexa::diskclean {

namespace {

using platform::Machine;

// Turns a millisecond step into the TDateTime day fraction the fill name's time is moved by; a
// step of 3 adds 3/86400000.
constexpr double MillisecondsPerDay = 86400000.0;
constexpr std::string_view WorkFolderName = "CleanDir";
// A fill name that is still taken after this many steps means something else holds the names.
constexpr int MaxNameSteps = 100000;

// Every file-system call in this file goes through the current machine's file system, fetched
// again on each call.
platform::FileSystem& Files()
{
    return Machine::Current().Files();
}

// Indexed by result code minus one, so codes 1 (WipeNoClusterSize) to 7 (WipeCannotOverwrite) take
// the seven entries in order.
const char* const ResultKeys[] = {
    "strQRZ_MESSAGE510",
    "strQRZ_MESSAGE511",
    "strQRZ_MESSAGE512",
    "strQRZ_MESSAGE513",
    "strQRZ_MESSAGE514",
    "strQRZ_MESSAGE515",
    "strQRZ_MESSAGE516",
};
// Indexed directly by wipe state, from 0 (WipeFilling) to 4 (WipeScrambling); CaptionKeys below
// keeps the same order.
const char* const StatusKeys[] = {
    "strQRZ_CAPTION532",
    "strQRZ_CAPTION533",
    "strQRZ_CAPTION534",
    "strQRZ_CAPTION535",
    "strQRZ_CAPTION536",
};
const char* const CaptionKeys[] = {
    "strQRZ_CAPTION537",
    "strQRZ_CAPTION538",
    "strQRZ_CAPTION539",
    "strQRZ_CAPTION540",
    "strQRZ_CAPTION541",
};

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

std::string WipeResultMessage(int code)
{
    // Code 0 and anything outside 1 to 7 give an empty string; code 3 (WipeNoRoom), for example,
    // reads ResultKeys[2].
    return code >= 1 && code <= 7 ? core::Msg(ResultKeys[code - 1]) : std::string();
}

std::string WipeStatusText(std::uint8_t state)
{
    // The state is unsigned, so only the upper bound needs a test; 5 or more gives empty text.
    return state <= WipeScrambling ? core::Msg(StatusKeys[state]) : std::string();
}

std::string WipeCaptionText(std::uint8_t state)
{
    return state <= WipeScrambling ? core::Msg(CaptionKeys[state]) : std::string();
}

std::string GroupDigits(std::uint64_t value)
{
    return platform::FormatGrouped(value, Machine::Current().Clock().UserLocale());
}

std::optional<std::string> DriveRootOf(std::string_view text)
{
    // Anything longer than "D:\" is refused, so "C:\x" gives nullopt.
    if (text.empty() || text.size() > 3)
        return std::nullopt;
    // A lower-case letter is folded to upper case, so "d:" and "D:" give the same root; any other
    // character keeps its value and fails the range test.
    const char letter = static_cast<char>(text[0] >= 'a' && text[0] <= 'z' ? text[0] - 'a' + 'A' : text[0]);
    if (letter < 'A' || letter > 'Z')
        return std::nullopt;
    // "D" skips both of the following tests; "D:" must have a colon second; "D:/" is accepted, and
    // the root is always built with a backslash.
    if (text.size() >= 2 && text[1] != ':')
        return std::nullopt;
    if (text.size() == 3 && text[2] != '\\' && text[2] != '/')
        return std::nullopt;
    return std::string(1, letter) + ":\\";
}

std::string WorkFolderOf(std::string_view root)
{
    return platform::JoinPath(root, WorkFolderName);
}

std::string FillFileName(platform::TDateTime time)
{
    return "Clean" + platform::FormatDateTime("yyyymmddhhnnsszzz", time, Machine::Current().Clock().UserLocale()) +
           ".tmp";
}

bool IsFillFileName(std::string_view name)
{
    // The name must be exactly 26 characters long: 5 for "Clean", 17 stamp digits and 4 for
    // ".tmp".
    constexpr std::size_t digits = 17;
    if (name.size() != 5 + digits + 4 || !platform::EqualsNoCase(name.substr(0, 5), "Clean") ||
        !platform::EqualsNoCase(name.substr(5 + digits), ".tmp"))
        return false;
    const std::string_view stamp = name.substr(5, digits);
    return std::all_of(stamp.begin(), stamp.end(), IsDigit);
}

std::string FillConfirmationLine(std::string_view text)
{
    // Text that is no drive form is used as it stands, so the drive lookup below compares its
    // first character.
    const std::string root = DriveRootOf(text).value_or(std::string(text));
    platform::FileSystem& files = Files();
    const core::TDriveInfo info(root);
    const std::uint64_t free = info.GetFreeBytes();
    // The free space appears twice, once through FormatSize and once as an exact grouped byte
    // count in parentheses.
    const std::string size = core::FormatSize(free) + " (" + GroupDigits(free) + " bytes)";
    const auto& drives = files.Drives();
    const auto drive =
        std::find_if(drives.begin(), drives.end(), [&](const platform::DriveConfig& d) { return d.letter == root[0]; });
    // A drive found in the machine's drive list with a non-zero capacity gets the short line. Any
    // other, including a root missing from the list, gets the line naming its volume mount point,
    // or "?" when none is found.
    if (drive != drives.end() && drive->capacity != 0)
        return core::Msg("strLX_CAPTION971", {root, size});
    return core::Msg("strLX_CAPTION972", {root, size, files.GetVolumeMountPoint(root).value_or("?")});
}

platform::Status WipeableDrive(std::string_view text)
{
    // The checks run in order: parse, existence, drive type, readiness, whole volume. The first
    // failure returns its reason, and an empty Status means the drive may be wiped.
    const auto root = DriveRootOf(text);
    if (!root)
        return platform::Fail("\"" + std::string(text) + "\" is no drive (D, D: or D:\\)");
    platform::FileSystem& files = Files();
    const platform::DriveType type = files.GetDriveType(*root);
    if (type == platform::DriveType::NoRootDir)
        return platform::Fail(*root + " is no drive of this machine");
    if (type != platform::DriveType::Fixed && type != platform::DriveType::Removable)
        return platform::Fail(*root + " is a " + platform::DriveTypeName(type) +
                              " drive; only fixed and removable drives are wiped");
    const auto mount = files.GetVolumeMountPoint(*root);
    // A failed mount-point lookup is taken as a drive that is not ready, and the system text of
    // the last error is added.
    if (!mount)
        return platform::Fail(*root + " is not ready: " + platform::SystemMessage(platform::GetLastError()));
    if (!files.HoldsWholeVolume(*root))
        return platform::Fail(*root + " is the folder " + files.HostPath(*root).value_or("?") +
                              " of the file system mounted at " + *mount +
                              "; wiping it would fill that whole file system. Map the mount point itself as a "
                              "drive (lumexa-cli machine drive add) to wipe it.");
    return {};
}

// ---- TWipeThread

TWipeThread::TWipeThread()
    : core::TSecureCleaner(core::SecureDeleteSourceDriveCleaner)
{}

TWipeThread::TWipeThread(const core::TSecureDeleteOptions& options)
    : core::TSecureCleaner(options)
{}

TWipeThread::~TWipeThread()
{
    StopAndWait();
}

void TWipeThread::Execute()
{
    // A stop between drives ends the loop before the next drive starts, so Results() can hold
    // fewer codes than Drives has entries.
    for (const std::string& drive : Drives) {
        if (Terminated())
            break;
        // Any accepted form, such as "d", becomes "D:\". Text that cannot be parsed is passed on
        // unchanged, and WipeDrive's WipeableDrive check refuses it.
        const std::string root = DriveRootOf(drive).value_or(drive);
        const int code = WipeDrive(root);
        m_results.push_back(code);
        // A failure is reported only for a non-zero code and only when a DriveFailed handler is
        // set.
        if (code != WipeOk && DriveFailed) {
            // A work folder that could not be made because something else has its name is
            // named itself, so the user knows what to look at.
            const bool folderInTheWay = code == WipeNoWorkFolder && Files().GetFileAttributes(WorkFolderOf(root)) !=
                                                                        platform::INVALID_FILE_ATTRIBUTES;
            DriveFailed(code, folderInTheWay ? WorkFolderOf(root) : root);
        }
    }
    SetTerminatedFlag();
}

std::uint64_t TWipeThread::FreeBytes(const std::string& root) const
{
    // Uses the bytes available to the caller, so a quota counts. A failed query gives 0, which
    // ends Fill's chunk loop.
    const auto space = Files().GetDiskFreeSpaceEx(root);
    return space ? space->freeBytesAvailableToCaller : 0;
}

void TWipeThread::Report(std::uint8_t state, int percent)
{
    // The state and percent are kept so the next CountWrite and Report start from them.
    m_state = state;
    m_percent = percent;
    if (Progress)
        Progress(state, percent, m_currentDrive, m_written, m_freeNow);
}

void TWipeThread::CountWrite(std::uint64_t startFree, std::uint64_t freeNow)
{
    m_freeNow = freeNow;
    // Space another program frees meanwhile must not turn the figure negative.
    m_written = startFree > freeNow ? startFree - freeNow : 0;
    m_percent = startFree == 0 ? 0 : static_cast<int>(std::min<std::uint64_t>(100, m_written * 100 / startFree));
}

int TWipeThread::WipeDrive(const std::string& root)
{
    // Per-drive figures are reset first so nothing carries over from the previous drive, and
    // m_fillFiles must start empty because Fill only appends to it.
    m_currentDrive = root;
    m_fillFiles.clear();
    m_written = 0;
    m_freeNow = FreeBytes(root);
    m_percent = 0;
    m_state = WipeFilling;

    int code = WipeOk;
    // A refused drive gets the WipeNoFreeSpace code and a 100% report without any change to the
    // disk.
    if (!WipeableDrive(root)) {
        code = WipeNoFreeSpace;
        Report(m_state, 100);
        return code;
    }
    platform::FileSystem& files = Files();
    // Leftovers of an interrupted earlier run are removed first, so an old work folder of the
    // wiper's own does not make CreateDirectory fail.
    CleanWorkFolder(root);
    const std::string folder = WorkFolderOf(root);
    if (files.CreateDirectory(folder))
        files.SetFileAttributes(folder, platform::FILE_ATTRIBUTE_HIDDEN);
    else
        code = WipeNoWorkFolder;
    const core::TDriveInfo info(root);
    // When the caller can reach less than the volume's total free bytes, part of the free space
    // could not be filled, so the code becomes WipeNoRoom and no fill is tried.
    if (info.GetFreeBytes() != info.GetTotalFreeBytes())
        code = WipeNoRoom;
    if (code == WipeOk) {
        const auto geometry = files.GetDiskFreeSpace(root);
        // Fill reads this geometry again without checking it, so it may only be called once this
        // test has passed.
        if (!geometry || geometry->bytesPerSector == 0 || geometry->sectorsPerCluster == 0)
            code = WipeNoClusterSize;
        else if (!files.GetDiskFreeSpaceEx(root))
            code = WipeNoFreeSpace;
        else
            Fill(root);
    }
    if (code == WipeOk)
        code = EraseFillFiles(root);
    // Names are scrambled only after a successful erase and only when the option is set.
    if (code == WipeOk && Options.ScrambleNames)
        ScramblePhase(root);
    // This second clean-up runs whatever the code, removing fill files left by a stop or a failed
    // erase, and the folder.
    CleanWorkFolder(root);
    Report(m_state, 100);
    return code;
}

std::optional<std::string> TWipeThread::NextFillFile(const std::string& folder)
{
    const platform::TDateTime now = Machine::Current().Clock().Now();
    // Names are the time to the millisecond; two in the same millisecond (or under a fixed
    // clock) step forward a millisecond at a time until the name is free.
    int step = m_lastStamp && *m_lastStamp == now ? m_stampStep + 1 : 0;
    // After MaxNameSteps taken names, nullopt is returned and the caller stops creating files.
    for (int tries = 0; tries < MaxNameSteps; ++tries, ++step) {
        std::string path = platform::JoinPath(folder, FillFileName(now + step / MillisecondsPerDay));
        if (Files().GetFileAttributes(path) == platform::INVALID_FILE_ATTRIBUTES) {
            m_lastStamp = now;
            m_stampStep = step;
            return path;
        }
    }
    return std::nullopt;
}

void TWipeThread::Fill(const std::string& root)
{
    const auto geometry = Files().GetDiskFreeSpace(root);
    // With 512-byte sectors and 8 sectors per cluster, a cluster is 4096 bytes and a chunk (128
    // clusters) is 512 KiB.
    const std::uint64_t cluster = std::uint64_t{geometry->bytesPerSector} * geometry->sectorsPerCluster;
    const std::uint64_t chunk = cluster * ChunkClusters;
    const std::uint64_t startFree = FreeBytes(root);
    CountWrite(startFree, startFree);
    bool createFailed = false;
    // Chunks are written only while at least one whole chunk is free; the rest is left to
    // FillTail.
    while (!Terminated() && FreeBytes(root) >= chunk) {
        Report(WipeFilling, m_percent);
        const auto name = NextFillFile(WorkFolderOf(root));
        // Unbuffered writes need whole sectors, and a chunk is a whole number of clusters.
        // CreateNew never opens an existing file.
        auto handle = name ? Files().CreateFile(*name,
                                                platform::GENERIC_WRITE,
                                                platform::FILE_SHARE_NONE,
                                                platform::Disposition::CreateNew,
                                                platform::FILE_ATTRIBUTE_HIDDEN,
                                                platform::FILE_FLAG_NO_BUFFERING | platform::FILE_FLAG_SEQUENTIAL_SCAN)
                           : nullptr;
        if (!handle) {
            // A name that was never created is not listed: erasing it could only fail.
            createFailed = true;
            break;
        }
        m_fillFiles.push_back(*name);
        // A file keeps taking chunks until the average written per fill file reaches
        // FillFileAverage. The first file stops after about 5 MiB and the second when 10 MiB have
        // been written in all, so each holds about 5 MiB.
        while (m_written / m_fillFiles.size() < FillFileAverage) {
            const bool whole = WriteBuffer(*handle, chunk);
            CountWrite(startFree, FreeBytes(root));
            Report(WipeFilling, m_percent);
            // A short write or a stop ends this file; the outer loop then checks the free space
            // again before opening the next one.
            if (!whole || Terminated())
                break;
        }
    }
    // The chunks stop with up to a chunk still free: that much more is filled with smaller
    // writes, down to one cluster.
    if (!createFailed && !Terminated() && FillTail(root, WorkFolderOf(root), cluster, startFree) && !Terminated())
        ReleaseWorkFolder(root, cluster, startFree);
}

bool TWipeThread::FillTail(const std::string& root,
                           const std::string& folder,
                           std::uint64_t cluster,
                           std::uint64_t startFree)
{
    // Less than one cluster free leaves nothing to fill, and this counts as success.
    if (FreeBytes(root) < cluster)
        return true;
    const auto name = NextFillFile(folder);
    auto handle = name ? Files().CreateFile(*name,
                                            platform::GENERIC_WRITE,
                                            platform::FILE_SHARE_NONE,
                                            platform::Disposition::CreateNew,
                                            platform::FILE_ATTRIBUTE_HIDDEN,
                                            platform::FILE_FLAG_SEQUENTIAL_SCAN)
                       : nullptr;
    if (!handle)
        return false;
    m_fillFiles.push_back(*name);
    const auto buffer = OverwriteBuffer();
    // A file system may hand out clusters freed a moment ago only once its journal has
    // committed them: a flush commits, and the free space is looked at again.
    for (int idleRounds = 0; idleRounds < 2 && !Terminated();) {
        const std::uint64_t free = FreeBytes(root);
        std::size_t done = 0;
        if (free >= cluster) {
            // At most one buffer is written, rounded down to whole clusters of the free space;
            // with 4096-byte clusters and 10,000 bytes free, 8192 bytes are written.
            const auto count =
                static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), free / cluster * cluster));
            handle->Write(buffer.data(), count, done);
        }
        handle->Flush();
        CountWrite(startFree, FreeBytes(root));
        Report(WipeFilling, m_percent);
        // Two rounds in a row that write nothing end the loop, and any write resets the count, so
        // filling goes on while flushes keep releasing space.
        idleRounds = done == 0 ? idleRounds + 1 : 0;
    }
    return true;
}

void TWipeThread::ReleaseWorkFolder(const std::string& root, std::uint64_t cluster, std::uint64_t startFree)
{
    // The work folder's own clusters were taken from the free space before the fill and never
    // written by it; on a journalling file system a new folder's block may not even have
    // reached its place on the disk, which still holds what a deleted file left there. So
    // while the disk is full the fill files move to the root, the folder goes, and what it
    // held is filled too.
    platform::FileSystem& files = Files();
    bool allMoved = true;
    // Each moved path replaces its entry in m_fillFiles, so the erase and scramble phases find the
    // file at its new place.
    for (std::string& file : m_fillFiles) {
        const std::string moved = platform::JoinPath(root, platform::FileNameOf(file));
        if (files.MoveFile(file, moved))
            file = moved;
        else
            allMoved = false;
    }
    // The folder goes only when every file has left it, and then a new root fill file takes what
    // the folder held. CleanWorkFolder's hidden-file search of the root finds these files later.
    if (allMoved && files.RemoveDirectory(WorkFolderOf(root)))
        FillTail(root, root, cluster, startFree);
}

int TWipeThread::EraseFillFiles(const std::string&)
{
    // The sizes are summed before any erase to weight the progress, and the same total is counted
    // once as the fill's own written bytes.
    std::uint64_t total = 0;
    for (const std::string& file : m_fillFiles)
        total += FileSize(file);
    m_bytesWritten += total;
    std::uint64_t done = 0;
    Report(WipeErasing, 0);
    for (const std::string& file : m_fillFiles) {
        const std::uint64_t size = FileSize(file);
        // AfterPass reads this size to count each pass over the file.
        m_currentFileSize = size;
        if (!SecureDeleteFile(file, false)) {
            // A stopped run leaves the rest to the clean-up of the work folder, without an error.
            return Terminated() ? WipeOk : WipeCannotOverwrite;
        }
        done += size;
        // Progress goes by bytes erased, not by file count; an all-empty total stays at 0.
        Report(WipeErasing, total == 0 ? 0 : static_cast<int>(done * 100 / total));
        if (Terminated())
            break;
    }
    return WipeOk;
}

void TWipeThread::AfterPass(const std::string&, int)
{
    // The overwrite passes write whole 64 KiB blocks; the others write the file's own length.
    const bool blocks =
        Options.Method == core::MethodDoD || Options.Method == core::MethodNsa || Options.Method == core::MethodCustom;
    const std::uint64_t size = m_currentFileSize;
    // A 100,000-byte file counts 131,072 bytes per pass with 65,536-byte blocks under DoD, NSA or
    // custom; other methods count 100,000.
    m_bytesWritten +=
        blocks ? (size + core::OverwriteBlockSize - 1) / core::OverwriteBlockSize * core::OverwriteBlockSize : size;
}

void TWipeThread::ScramblePhase(const std::string&)
{
    Report(WipeScrambling, 0);
    for (std::size_t i = 0; i < m_fillFiles.size(); ++i) {
        // Only files that still exist are scrambled.
        if (Files().FileExists(m_fillFiles[i]))
            ScrambleName(m_fillFiles[i]);
        // Progress goes by file count; an empty list never enters the loop, so there is no
        // division by zero.
        Report(WipeScrambling, static_cast<int>((i + 1) * 100 / m_fillFiles.size()));
    }
}

bool TWipeThread::CleanWorkFolder(const std::string& root)
{
    platform::FileSystem& files = Files();
    // Fill files the root holds for a while (see ReleaseWorkFolder): hidden, of the fill form.
    std::vector<std::string> fillFiles;
    if (auto find = files.FindFirstFile(platform::JoinPath(root, "Clean*.tmp"))) {
        do {
            const platform::FindData& entry = find->Data();
            // In the root only hidden, non-folder files of the fill form are taken, so a visible
            // user file with such a name stays.
            if (!(entry.attributes & platform::FILE_ATTRIBUTE_DIRECTORY) &&
                (entry.attributes & platform::FILE_ATTRIBUTE_HIDDEN) && IsFillFileName(entry.name))
                fillFiles.push_back(platform::JoinPath(root, entry.name));
        } while (find->Next());
    }
    const std::string folder = WorkFolderOf(root);
    const std::uint32_t attributes = files.GetFileAttributes(folder);
    // A file of that name, a link or a mount point is not the wiper's: nothing is entered.
    const bool ownFolder = attributes != platform::INVALID_FILE_ATTRIBUTES &&
                           (attributes & platform::FILE_ATTRIBUTE_DIRECTORY) &&
                           !(attributes & platform::FILE_ATTRIBUTE_REPARSE_POINT);
    if (ownFolder) {
        if (auto find = files.FindFirstFile(platform::JoinPath(folder, "*"))) {
            do {
                const platform::FindData& entry = find->Data();
                // Inside the wiper's own folder the hidden attribute is not required, but the
                // fill-name form still is.
                if (!(entry.attributes & platform::FILE_ATTRIBUTE_DIRECTORY) && IsFillFileName(entry.name))
                    fillFiles.push_back(platform::JoinPath(folder, entry.name));
            } while (find->Next());
        }
    }
    for (const std::string& file : fillFiles) {
        // The attributes are reset before deleting, so a hidden or read-only attribute does not
        // stop the delete.
        files.SetFileAttributes(file, platform::FILE_ATTRIBUTE_NORMAL);
        files.DeleteFile(file);
    }
    // When nothing of that name exists, the drive counts as clean.
    if (attributes == platform::INVALID_FILE_ATTRIBUTES)
        return true;
    // False for a file, link or mount point of that name, and when the folder cannot be removed,
    // for example while it holds other entries.
    return ownFolder && files.RemoveDirectory(folder);
}

} // namespace lumexa::diskclean
