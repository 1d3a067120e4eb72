/*
 * Builds the pieces of a new locked file that the locker and the hider share. PrepareNewLock draws
 * the random header fields and makes the body cipher. OpenLockSource opens and measures the input
 * and checks that its ".lxe" name is free. CreateTemporary gives an exclusive output file, and
 * ReadFull and WriteAll move the body through it. CommitOutput comes last: it deletes the input
 * only after the output has been renamed to its final name, and it undoes its own work on any
 * failure.
 */
#include "filesecurity/FileLocker/LockIo.h"

#include <array>
#include <cerrno>
#include <cstdio>

#include <sys/random.h>

#include "filesecurity/FileLocker/FileLocker.h"
#include "filesecurity/crypto/BodyCipher.h"
#include "filesecurity/crypto/Catalogue.h"
#include "filesecurity/crypto/LockHeader.h"
#include "filesecurity/crypto/PasswordCheck.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Types.h"
#include "platform/WindowsPath.h"

namespace lumexa::filesecurity {

using platform::FileHandle;
using platform::FileSystem;

// Salt, initial vector and table index come from the operating system's random source: they
// must not repeat between files or be guessable.
bool RandomBytes(std::span<std::uint8_t> out)
{
    std::size_t filled = 0;
    while (filled < out.size()) {
        // getrandom may return fewer bytes than asked, or fail with EINTR when a signal interrupts
        // it. The loop retries on EINTR and keeps filling until the span is full. An empty span
        // returns true at once.
        const ssize_t got = getrandom(out.data() + filled, out.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        filled += static_cast<std::size_t>(got);
    }
    return true;
}

// Uniform over 1..99: bytes of 198 and above are drawn again so that no entry is favoured.
std::optional<std::uint8_t> RandomTableIndex()
{
    for (;;) {
        std::uint8_t b = 0;
        if (!RandomBytes({&b, 1}))
            return std::nullopt;
        // Only bytes below twice the entry count are accepted, so each index is reached by exactly
        // two byte values. For example, 5 and 104 both give index 6.
        if (b < 2 * kPasswordTableWriterEntries)
            return static_cast<std::uint8_t>(1 + b % kPasswordTableWriterEntries);
    }
}

// A new, empty file in `folder` under a name nobody uses: created exclusively, so an existing
// file is never opened or replaced.
std::unique_ptr<FileHandle> CreateTemporary(FileSystem& files, const std::string& folder, std::string& name)
{
    // There are sixteen tries at a random name. A collision with an existing file tries again; any
    // other error gives up at once.
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::array<std::uint8_t, 4> random{};
        if (!RandomBytes(random))
            return nullptr;
        // Eight hex digits and the terminating null, giving names such as "~lx0a1b2c3d.tmp".
        char tag[9];
        std::snprintf(tag, sizeof tag, "%02x%02x%02x%02x", random[0], random[1], random[2], random[3]);
        name = platform::JoinPath(folder, std::string("~lx") + tag + ".tmp");
        auto handle = files.CreateFile(name,
                                       platform::GENERIC_READ | platform::GENERIC_WRITE,
                                       platform::FILE_SHARE_NONE,
                                       platform::Disposition::CreateNew);
        if (handle)
            return handle;
        const std::uint32_t error = platform::GetLastError();
        if (error != platform::ERROR_FILE_EXISTS && error != platform::ERROR_ALREADY_EXISTS)
            return nullptr;
    }
    return nullptr;
}

// Reads up to `count` bytes, fewer only at the end of the file.
bool ReadFull(FileHandle& file, std::uint8_t* buffer, std::size_t count, std::size_t& done)
{
    done = 0;
    while (done < count) {
        std::size_t got = 0;
        if (!file.Read(buffer + done, count - done, got))
            return false;
        // A read of zero bytes marks the end of the file, so the function returns true with `done`
        // below `count`.
        if (got == 0)
            break;
        done += got;
    }
    return true;
}

bool WriteAll(FileHandle& file, const std::uint8_t* buffer, std::size_t count)
{
    std::size_t done = 0;
    // A single Write call must take every byte, so a short write counts as failure. A count of
    // zero succeeds without touching the file.
    return count == 0 || (file.Write(buffer, count, done) && done == count);
}

platform::Status CommitOutput(FileSystem& files,
                              std::unique_ptr<FileHandle> output,
                              const std::string& temporary,
                              const std::string& finalName,
                              const std::string& input,
                              bool deleteInput)
{
    // The reason is taken before the clean-up, which sets the last error of its own.
    const auto failed = [](const std::string& what) {
        return platform::Fail(what + " (" + platform::SystemMessage(platform::GetLastError()) + ")");
    };
    // The flush comes first, and the handle is closed before the rename and delete that follow.
    const bool flushed = output->Flush();
    output.reset();
    if (!flushed) {
        platform::Error error = failed("cannot write " + temporary);
        files.DeleteFile(temporary);
        return error;
    }
    // A failed flush or rename deletes only the temporary file, so the input is left untouched.
    if (!files.MoveFile(temporary, finalName)) {
        platform::Error error = failed("cannot rename the output to " + finalName);
        files.DeleteFile(temporary);
        return error;
    }
    if (deleteInput && !files.DeleteFile(input)) {
        platform::Error error = failed("cannot delete " + input);
        // The input could not be deleted, so the finished output is removed and only the original
        // copy remains.
        files.DeleteFile(finalName);
        return error;
    }
    return {};
}

TLockSource::TLockSource() = default;
TLockSource::TLockSource(TLockSource&&) noexcept = default;
TLockSource::~TLockSource() = default;

platform::Result<TLockSource> OpenLockSource(FileSystem& files, const std::string& path)
{
    TLockSource source;
    source.handle =
        files.CreateFile(path, platform::GENERIC_READ, platform::FILE_SHARE_READ, platform::Disposition::OpenExisting);
    // A failed open leaves no handle, so both failures give nullopt here. The message names the
    // failed step by whether a handle exists.
    const std::optional<std::uint64_t> size = source.handle ? source.handle->Size() : std::nullopt;
    if (!size)
        return platform::Fail((source.handle ? "cannot read the size of " : "cannot open ") + path + " (" +
                              platform::SystemMessage(platform::GetLastError()) + ")");
    // A file of exactly 0xFFFFFFFF bytes still passes, since its length fits the format's 32 bits.
    if (*size > kLargestLockableSize)
        return platform::Fail(path + " is 4 GiB or larger; locked files hold less than 4 GiB");
    source.size = *size;
    source.finalName = path + std::string(kLockedSuffix);
    // A directory of that name counts as taken too, and the file is refused before any work is
    // done.
    if (files.FileExists(source.finalName) || files.DirectoryExists(source.finalName))
        return platform::Fail(source.finalName + " already exists");
    return source;
}

TNewLock::TNewLock() = default;
TNewLock::TNewLock(TNewLock&&) noexcept = default;
TNewLock::~TNewLock() = default;

platform::Result<TNewLock> PrepareNewLock(std::size_t cipherIndex, std::size_t hashIndex, const std::string& password)
{
    TLockHeader header;
    const std::optional<std::uint8_t> tableIndex = RandomTableIndex();
    // A missing index is filled with 0 only so that the other fields can be built. The failure is
    // reported below, before any of them is used.
    header.tableIndex = tableIndex.value_or(0);
    header.cipherIndex = static_cast<std::uint8_t>(cipherIndex);
    header.hashIndex = static_cast<std::uint8_t>(hashIndex);
    header.check = StoredPasswordCheck(password, header.tableIndex).value_or(std::string());
    // The initial vector is one cipher block long. An unknown cipher gets an empty vector, which
    // RandomBytes fills trivially, and the failure shows when TBodyCipher::Create returns nothing.
    header.iv.resize(cipherIndex < kCipherCount ? CipherCatalogue()[cipherIndex].blockBytes : 0);
    if (!tableIndex || !RandomBytes(header.salt) || !RandomBytes(header.iv))
        return platform::Fail("no random bytes from the operating system");
    std::optional<std::vector<std::uint8_t>> headerBytes = SerializeLockHeader(header);
    TNewLock lock;
    lock.cipher = TBodyCipher::Create(
        cipherIndex, hashIndex, header.salt, password, header.iv, TBodyCipher::TDirection::Encipher);
    if (!headerBytes || !lock.cipher)
        return platform::Fail("no such cipher or hash");
    lock.header = std::move(*headerBytes);
    return lock;
}

} // namespace lumexa::filesecurity
