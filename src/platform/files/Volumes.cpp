// Drives and volumes: GetLogicalDriveStrings, GetDriveType, GetVolumeInformation and the
// free-space figures.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <sys/statvfs.h>

#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/files/FileSystemImpl.h"
#include "platform/files/SpaceAccount.h"
#include "platform/files/WindowsPaths.h"

namespace lumexa::platform {

namespace {

// The drive letter of a root as the volume calls take it: "C:\", "C:", "c:/"; an empty root is
// the current drive's. nullopt for anything else ("C:\dir\" is no root).
std::optional<char> RootLetter(std::string_view root, const std::string& currentDirectory)
{
    if (root.empty())
        return currentDirectory.empty() ? 'C' : currentDirectory[0];
    const bool letter = (root[0] >= 'A' && root[0] <= 'Z') || (root[0] >= 'a' && root[0] <= 'z');
    if (!letter || root.size() < 2 || root[1] != ':')
        return std::nullopt;
    if (root.size() > 3 || (root.size() == 3 && root[2] != '\\' && root[2] != '/'))
        return std::nullopt;
    return static_cast<char>(root[0] >= 'a' ? root[0] - 'a' + 'A' : root[0]);
}

bool FolderExists(const std::string& host)
{
    struct stat st = {};
    return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The host path with every link resolved; nullopt when it does not exist.
std::optional<std::string> RealPath(const std::string& host)
{
    char resolved[PATH_MAX];
    if (!::realpath(host.c_str(), resolved))
        return std::nullopt;
    return std::string(resolved);
}

// A mount point as /proc/self/mountinfo writes it: blanks, tabs, newlines and backslashes as
// three octal digits after a backslash.
std::string UnescapeMountPath(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '3') {
            out += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool IsPathUnder(const std::string& path, const std::string& folder)
{
    if (folder == "/")
        return true;
    return path == folder || (path.starts_with(folder) && path[folder.size()] == '/');
}

// The mount point of the file system holding `host` (a resolved path): the longest mount point
// of the mount table above it; without a readable table, the highest folder of the same device.
std::string MountPointOf(const std::string& host)
{
    std::string best;
    std::ifstream table("/proc/self/mountinfo");
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::string id, parent, device, root, mountPoint;
        if (!(fields >> id >> parent >> device >> root >> mountPoint))
            continue;
        mountPoint = UnescapeMountPath(mountPoint);
        if (IsPathUnder(host, mountPoint) && mountPoint.size() > best.size())
            best = mountPoint;
    }
    if (!best.empty())
        return best;
    struct stat self = {};
    if (::stat(host.c_str(), &self) != 0)
        return "/";
    std::string at = host;
    while (at != "/") {
        const std::size_t slash = at.rfind('/');
        const std::string parent = slash == 0 ? "/" : at.substr(0, slash);
        struct stat up = {};
        if (::stat(parent.c_str(), &up) != 0 || up.st_dev != self.st_dev)
            break;
        at = parent;
    }
    return at;
}

} // namespace

std::vector<std::string> FileSystem::GetLogicalDriveStrings() const
{
    std::vector<std::string> roots;
    for (const DriveConfig& drive : m_impl->Drives())
        roots.push_back(std::string(1, drive.letter) + ":\\");
    return roots;
}

DriveType FileSystem::GetDriveType(std::string_view root) const
{
    const auto letter = RootLetter(root, m_impl->CurrentDirectory());
    const auto index = letter ? m_impl->DriveIndex(*letter) : std::nullopt;
    return index ? m_impl->Drives()[*index].type : DriveType::NoRootDir;
}

std::optional<VolumeInformation> FileSystem::GetVolumeInformation(std::string_view root) const
{
    const auto letter = RootLetter(root, m_impl->CurrentDirectory());
    const auto index = letter ? m_impl->DriveIndex(*letter) : std::nullopt;
    if (!index) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }
    const DriveConfig& drive = m_impl->Drives()[*index];
    // A drive whose folder is missing is a drive without a medium.
    if (!FolderExists(drive.hostPath)) {
        SetLastError(ERROR_NOT_READY);
        return std::nullopt;
    }
    SetLastError(ERROR_SUCCESS);
    return VolumeInformation{drive.label, drive.serialNumber, drive.fileSystemName};
}

std::optional<DiskFreeSpace> FileSystem::GetDiskFreeSpaceEx(std::string_view path) const
{
    const auto split = files::SplitDrivePath(m_impl->FullPath(path.empty() ? std::string_view("\\") : path));
    const auto index = split ? m_impl->DriveIndex(split->letter) : std::nullopt;
    if (!index) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }
    const DriveConfig& drive = m_impl->Drives()[*index];
    if (!FolderExists(drive.hostPath)) {
        SetLastError(ERROR_NOT_READY);
        return std::nullopt;
    }
    DiskFreeSpace space;
    if (files::SpaceAccount* account = m_impl->Space(*index)) {
        // A virtual volume: the layer's own figure, never the host disk's.
        const std::uint64_t used = std::min(account->Used(true), account->Capacity());
        space.totalBytes = account->Capacity();
        space.totalFreeBytes = space.totalBytes - used;
        space.freeBytesAvailableToCaller = space.totalFreeBytes;
    } else {
        struct statvfs host = {};
        if (::statvfs(drive.hostPath.c_str(), &host) != 0) {
            FailErrno(true);
            return std::nullopt;
        }
        const std::uint64_t unit = host.f_frsize ? host.f_frsize : host.f_bsize;
        space.totalBytes = std::uint64_t{host.f_blocks} * unit;
        // Both free figures are what an unprivileged writer may use, even for root: the blocks
        // ext4 keeps for root are no user's quota and no room a wipe may fill.
        space.totalFreeBytes = std::uint64_t{host.f_bavail} * unit;
        space.freeBytesAvailableToCaller = space.totalFreeBytes;
    }
    if (drive.userQuota != 0)
        space.freeBytesAvailableToCaller = std::min(space.freeBytesAvailableToCaller, drive.userQuota);
    SetLastError(ERROR_SUCCESS);
    return space;
}

std::optional<DiskGeometry> FileSystem::GetDiskFreeSpace(std::string_view root) const
{
    const auto letter = RootLetter(root, m_impl->CurrentDirectory());
    const auto index = letter ? m_impl->DriveIndex(*letter) : std::nullopt;
    if (!index) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }
    const auto space = GetDiskFreeSpaceEx(std::string(1, *letter) + ":\\");
    if (!space)
        return std::nullopt;
    const DriveConfig& drive = m_impl->Drives()[*index];
    DiskGeometry geometry;
    geometry.sectorsPerCluster = drive.sectorsPerCluster;
    geometry.bytesPerSector = drive.bytesPerSector;
    // A host file system's cluster is its block: what it allocates, and so the smallest piece
    // of free space a writer can take.
    struct statvfs host = {};
    if (drive.capacity == 0 && drive.bytesPerSector != 0 && ::statvfs(drive.hostPath.c_str(), &host) == 0 &&
        host.f_bsize >= drive.bytesPerSector && host.f_bsize % drive.bytesPerSector == 0)
        geometry.sectorsPerCluster = static_cast<std::uint32_t>(host.f_bsize / drive.bytesPerSector);
    const std::uint64_t cluster = std::uint64_t{geometry.bytesPerSector} * geometry.sectorsPerCluster;
    // As GetDiskFreeSpace: the free clusters are those the caller may use (quotas count).
    geometry.numberOfFreeClusters = space->freeBytesAvailableToCaller / cluster;
    geometry.totalNumberOfClusters = space->totalBytes / cluster;
    return geometry;
}

std::optional<std::string> FileSystem::GetVolumeMountPoint(std::string_view root) const
{
    const auto letter = RootLetter(root, m_impl->CurrentDirectory());
    const auto index = letter ? m_impl->DriveIndex(*letter) : std::nullopt;
    if (!index) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }
    const auto host = RealPath(m_impl->Drives()[*index].hostPath);
    if (!host || !FolderExists(*host)) {
        SetLastError(ERROR_NOT_READY);
        return std::nullopt;
    }
    SetLastError(ERROR_SUCCESS);
    return MountPointOf(*host);
}

bool FileSystem::HoldsWholeVolume(std::string_view root) const
{
    const auto letter = RootLetter(root, m_impl->CurrentDirectory());
    const auto index = letter ? m_impl->DriveIndex(*letter) : std::nullopt;
    if (!index)
        return false;
    if (m_impl->Drives()[*index].capacity != 0)
        return true;
    const auto host = RealPath(m_impl->Drives()[*index].hostPath);
    return host && FolderExists(*host) && MountPointOf(*host) == *host;
}

} // namespace lumexa::platform
