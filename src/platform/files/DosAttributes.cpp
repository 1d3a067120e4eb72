/*
 * Stores each file's DOS attribute bits and creation time as a 13-byte record (a version byte,
 * then attributes and FILETIME ticks, little-endian) in the user.DOSATTRIB extended attribute, or
 * in an AttributeStore when extended attributes are off or a write to them fails. Reads try the
 * handle, the path, or getxattrat relative to a folder, then the side store, and otherwise derive
 * values from stat. The side store is opened lazily under m_mutex and created only when a write or
 * a store-only setup needs it. FileTime conversions map Unix times to 100-nanosecond ticks since
 * 1601.
 */
#include "platform/files/DosAttributes.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/files/AttributeStore.h"

namespace lumexa::platform::files {

namespace {

constexpr const char* kAttributeName = "user.DOSATTRIB";
constexpr std::size_t kRecordSize = 13;
constexpr unsigned char kRecordVersion = 1;

// Seconds from 1601-01-01 to 1970-01-01, and FILETIME ticks per second.
constexpr std::int64_t kEpochDifference = 11644473600;
constexpr std::int64_t kTicksPerSecond = 10000000;

void PutLittleEndian(std::string& out, std::uint64_t value, int bytes)
{
    // Writes the lowest `bytes` bytes, least significant first; a record takes 1 + 4 + 8 =
    // kRecordSize bytes.
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint64_t GetLittleEndian(std::string_view in, std::size_t offset, int bytes)
{
    // The caller must ensure that offset + bytes fits in `in`; DecodeDosRecord does so through its
    // exact size check.
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[offset + static_cast<std::size_t>(i)]))
                 << (8 * i);
    return value;
}

// getxattrat(2) of Linux 6.13: the C library of older systems has neither the call nor its
// number, which is the same on every architecture of the common system call table.
#if defined(SYS_getxattrat)
constexpr long kGetxattratCall = SYS_getxattrat;
#elif defined(__linux__) && !defined(__alpha__)
constexpr long kGetxattratCall = 464;
#else
constexpr long kGetxattratCall = -1;
#endif

struct XattrArgs
{
    std::uint64_t value = 0;
    std::uint32_t size = 0;
    std::uint32_t flags = 0;
};

// Cleared at the first sign that the kernel (or a sandbox's filter) lacks the call.
std::atomic<bool> g_getxattratWorks{kGetxattratCall >= 0};

// The size read, -1 with errno set; errno ENOSYS when the call is missing.
ssize_t GetAttributeAt(int folderFd, const char* name, char* buffer, std::size_t size)
{
    // Once cleared the call is not tried again, and callers fall back as if the kernel lacked it.
    if (!g_getxattratWorks.load(std::memory_order_relaxed)) {
        errno = ENOSYS;
        return -1;
    }
    XattrArgs args;
    // The kernel writes into this buffer and returns the size read; `name` is looked up relative
    // to folderFd without following a final symlink.
    args.value = reinterpret_cast<std::uintptr_t>(buffer);
    args.size = static_cast<std::uint32_t>(size);
    const long got =
        ::syscall(kGetxattratCall, folderFd, name, AT_SYMLINK_NOFOLLOW, kAttributeName, &args, sizeof args);
    // Seccomp filters answer unknown calls with EPERM, which getxattr never gives for a read.
    if (got < 0 && (errno == ENOSYS || errno == EPERM)) {
        g_getxattratWorks.store(false, std::memory_order_relaxed);
        errno = ENOSYS;
    }
    return static_cast<ssize_t>(got);
}

} // namespace

void AllowGetxattrat(bool allowed)
{
    // Lets the caller switch the call on or off whatever was seen before; it stays off where no
    // call number is known.
    g_getxattratWorks.store(allowed && kGetxattratCall >= 0);
}

FileTime FileTimeFromTimespec(const timespec& time)
{
    // Example: tv_sec 0, tv_nsec 500 gives 11644473600 * 10000000 + 5 ticks; a time before 1601
    // gives zero ticks instead of wrapping.
    const std::int64_t seconds = static_cast<std::int64_t>(time.tv_sec) + kEpochDifference;
    if (seconds < 0)
        return FileTime{};
    return FileTime{static_cast<std::uint64_t>(seconds) * kTicksPerSecond +
                    static_cast<std::uint64_t>(time.tv_nsec) / 100};
}

timespec TimespecFromFileTime(FileTime time)
{
    timespec result{};
    // The inverse of FileTimeFromTimespec at 100-nanosecond precision; zero ticks give tv_sec
    // -11644473600.
    result.tv_sec = static_cast<time_t>(static_cast<std::int64_t>(time.ticks / kTicksPerSecond) - kEpochDifference);
    result.tv_nsec = static_cast<long>((time.ticks % kTicksPerSecond) * 100);
    return result;
}

FileTime FileTimeNow()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return FileTimeFromTimespec(now);
}

std::string EncodeDosRecord(const DosRecord& record)
{
    std::string bytes;
    bytes += static_cast<char>(kRecordVersion);
    PutLittleEndian(bytes, record.attributes, 4);
    PutLittleEndian(bytes, record.creationTime.ticks, 8);
    return bytes;
}

std::optional<DosRecord> DecodeDosRecord(std::string_view bytes)
{
    if (bytes.size() != kRecordSize || static_cast<unsigned char>(bytes[0]) != kRecordVersion)
        return std::nullopt;
    DosRecord record;
    // Bits outside kSettableAttributes are dropped, so a stored record only carries settable bits.
    record.attributes = static_cast<std::uint32_t>(GetLittleEndian(bytes, 1, 4)) & kSettableAttributes;
    record.creationTime.ticks = GetLittleEndian(bytes, 5, 8);
    return record;
}

DosAttributes::DosAttributes(bool useExtendedAttributes, std::string sideStorePath)
    : m_useExtendedAttributes(useExtendedAttributes)
    , m_sideStorePath(std::move(sideStorePath))
{}

DosAttributes::~DosAttributes() = default;

std::optional<DosRecord> DosAttributes::Read(const std::string& hostPath, const struct stat& st, int fd) const
{
    if (m_useExtendedAttributes) {
        std::array<char, 64> buffer{};
        // 64 bytes is ample for a 13-byte record; a larger attribute fails the read and falls
        // through to the side store.
        ssize_t size = fd >= 0 ? ::fgetxattr(fd, kAttributeName, buffer.data(), buffer.size()) : -1;
        // A handle opened without read rights (O_PATH) has no extended attributes of its own.
        if (fd < 0 || (size < 0 && errno == EBADF))
            size = ::getxattr(hostPath.c_str(), kAttributeName, buffer.data(), buffer.size());
        // An attribute that is present but does not decode gives nullopt without consulting the
        // side store, so Effective then derives the values.
        if (size >= 0)
            return DecodeDosRecord(std::string_view(buffer.data(), static_cast<std::size_t>(size)));
    }
    return ReadSideStore(hostPath, st);
}

std::optional<DosRecord> DosAttributes::ReadSideStore(const std::string& hostPath, const struct stat& st) const
{
    std::lock_guard lock(m_mutex);
    // With extended attributes on, the store is only looked for, never created here; with them off
    // it is created at the first need.
    AttributeStore* store = Store(!m_useExtendedAttributes);
    if (!store)
        return std::nullopt;
    const auto bytes = store->Get(hostPath, st.st_ino);
    return bytes ? DecodeDosRecord(*bytes) : std::nullopt;
}

DosRecord DosAttributes::Effective(const std::string& hostPath, const struct stat& st, int fd) const
{
    if (auto stored = Read(hostPath, st, fd))
        return *stored;
    return Derived(st);
}

DosRecord DosAttributes::Derived(const struct stat& st)
{
    DosRecord derived;
    // Without a record, folders get no attributes, files only the archive bit, and the
    // modification time stands in for creation.
    derived.attributes = S_ISDIR(st.st_mode) ? 0 : FILE_ATTRIBUTE_ARCHIVE;
    derived.creationTime = FileTimeFromTimespec(st.st_mtim);
    return derived;
}

DosRecord
DosAttributes::EffectiveAt(int folderFd, const char* name, const std::string& hostPath, const struct stat& st) const
{
    if (!m_useExtendedAttributes || folderFd < 0)
        return Effective(hostPath, st);
    std::array<char, 64> buffer{};
    const ssize_t size = GetAttributeAt(folderFd, name, buffer.data(), buffer.size());
    // ENOSYS means getxattrat cannot be used, so the path-based read takes over; other errors,
    // such as a missing attribute, go straight to the side store.
    if (size < 0 && errno == ENOSYS)
        return Effective(hostPath, st);
    std::optional<DosRecord> stored =
        size >= 0 ? DecodeDosRecord(std::string_view(buffer.data(), static_cast<std::size_t>(size)))
                  : ReadSideStore(hostPath, st);
    return stored ? *stored : Derived(st);
}

void DosAttributes::Write(const std::string& hostPath, const struct stat& st, const DosRecord& record, int fd)
{
    const std::string bytes = EncodeDosRecord(record);
    if (m_useExtendedAttributes) {
        int result = fd >= 0 ? ::fsetxattr(fd, kAttributeName, bytes.data(), bytes.size(), 0) : -1;
        if (fd < 0 || (result < 0 && errno == EBADF))
            result = ::setxattr(hostPath.c_str(), kAttributeName, bytes.data(), bytes.size(), 0);
        if (result == 0)
            return;
        // The file is gone, so no record is kept for it; any other failure, such as a file system
        // without user attributes, falls through to the side store.
        if (errno == ENOENT)
            return;
    }
    std::lock_guard lock(m_mutex);
    // Store(true) creates the store when needed; the result of Put is ignored.
    if (AttributeStore* store = Store(true))
        store->Put(hostPath, st.st_ino, bytes);
}

void DosAttributes::Forget(const std::string& hostPath)
{
    std::lock_guard lock(m_mutex);
    // Without extended attributes the store is created here if needed; with them, an absent store
    // holds no records to drop.
    if (AttributeStore* store = Store(!m_useExtendedAttributes))
        store->Remove(hostPath);
}

void DosAttributes::Moved(const std::string& from, const std::string& to)
{
    std::lock_guard lock(m_mutex);
    if (AttributeStore* store = Store(!m_useExtendedAttributes))
        store->Rename(from, to);
}

AttributeStore* DosAttributes::Store(bool create) const
{
    if (m_store)
        return m_store.get();
    // Without a need to write, the store is opened only when an earlier run created it: most
    // hosts never need it, and lookups must stay cheap there.
    if (!create) {
        // Looked for at most once a second, so that a store another process creates is found.
        const auto now = std::chrono::steady_clock::now();
        if (m_sideStorePath.empty() || now - m_lastLookedFor < std::chrono::seconds(1))
            return nullptr;
        m_lastLookedFor = now;
        struct stat st = {};
        if (::stat(m_sideStorePath.c_str(), &st) != 0)
            return nullptr;
    }
    // An empty path gives an in-memory store; when Open fails m_store stays empty and a later call
    // tries again, subject to the once-a-second limit when not creating.
    m_store = AttributeStore::Open(m_sideStorePath);
    return m_store.get();
}

} // namespace lumexa::platform::files
