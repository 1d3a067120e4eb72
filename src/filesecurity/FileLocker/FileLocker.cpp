/*
 * Locks (enciphers) and unlocks single files for a run. Each call counts an attempt, refuses a
 * symbolic link, and needs the file to open for reading and writing; a failure there ends the
 * whole run. LockFile writes a new header and the enciphered body to a temporary file beside the
 * source, then commits it under the source's final name. UnlockFile checks the ".lxe" name, the
 * header and the password, then deciphers into a temporary and commits it under the name without
 * the suffix. m_state gathers counts and the wrong-parameters flag across calls; the password is
 * wiped on destruction.
 */
#include "filesecurity/FileLocker/FileLocker.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "filesecurity/FileLocker/LockIo.h"
#include "filesecurity/FileLocker/LockTargets.h"
#include "filesecurity/crypto/BodyCipher.h"
#include "filesecurity/crypto/Bytes.h"
#include "filesecurity/crypto/Catalogue.h"
#include "filesecurity/crypto/LockHeader.h"
#include "filesecurity/crypto/PasswordCheck.h"
#include "platform/FileSystem.h"
#include "platform/Machine.h"
#include "platform/Thread.h"
#include "platform/Types.h"
#include "platform/WindowsPath.h"

namespace lumexa::filesecurity {

namespace {

using platform::FileHandle;
using platform::FileSystem;

// The rest of `source` through `cipher` into `output`.
bool Stream(FileHandle& source, FileHandle& output, TBodyCipher& cipher)
{
    // Output room comes from MaxOutput, so Update never writes past `out` for a full input piece.
    std::vector<std::uint8_t> in(kLockPieceSize);
    std::vector<std::uint8_t> out(cipher.MaxOutput(kLockPieceSize));
    for (;;) {
        std::size_t got = 0;
        if (!ReadFull(source, in.data(), in.size(), got))
            return false;
        // A read of 0 bytes marks the end of the source.
        if (got == 0)
            break;
        const std::size_t made = cipher.Update({in.data(), got}, out.data());
        if (!WriteAll(output, out.data(), made))
            return false;
    }
    // Whatever the cipher still holds is written after the last piece.
    const std::size_t tail = cipher.Finish(out.data());
    const bool written = WriteAll(output, out.data(), tail);
    // Both buffers held plain or ciphered bytes and are cleared before they are freed.
    WipeMemory(in.data(), in.size());
    WipeMemory(out.data(), out.size());
    return written;
}

TLockResult Failure(std::string reason)
{
    return {TLockOutcome::Failed, std::move(reason)};
}

// Locking through a link would encipher the file it points to, delete only the link and leave
// the plain file where it was; unlocking through one would write beside the link.
std::optional<TLockResult> RefuseLink(const std::string& path)
{
    // A target is returned only for a symbolic link, which is then refused with that target named.
    if (const std::optional<std::string> target = SymbolicLinkTarget(path))
        return Failure(path + " is a symbolic link to " + *target + "; links are not followed");
    return std::nullopt;
}

} // namespace

TFileLocker::TFileLocker(std::size_t cipherIndex, std::size_t hashIndex, std::string password)
    : m_cipherIndex(cipherIndex)
    , m_hashIndex(hashIndex)
    , m_password(std::move(password))
{}

TFileLocker::~TFileLocker()
{
    WipeMemory(m_password.data(), m_password.size());
}

// A file the run cannot open for reading and writing (read-only, or held by another program)
// ends the run. The open happens on the user-interface thread, as the program always did.
bool TFileLocker::OpenCheck(const std::string& path) const
{
    bool opened = false;
    // The test runs on the user-interface thread; `opened` is captured by reference to carry the
    // answer back.
    platform::TThread::Synchronize([&] {
        auto handle = platform::Machine::Current().Files().CreateFile(
            path,
            platform::GENERIC_READ | platform::GENERIC_WRITE,
            platform::FILE_SHARE_READ | platform::FILE_SHARE_WRITE | platform::FILE_SHARE_DELETE,
            platform::Disposition::OpenExisting);
        // The handle closes when the lambda ends; only whether the open succeeded is kept.
        opened = handle != nullptr;
    });
    return opened;
}

TLockResult TFileLocker::LockFile(const std::string& path)
{
    // Counted before any check, so refused and failed files count as attempted too.
    ++m_state.filesAttempted;
    m_currentFile = path;
    if (auto refused = RefuseLink(path))
        return *refused;
    if (!OpenCheck(path))
        return {TLockOutcome::RunEnded, "cannot open " + path + " for reading and writing"};

    FileSystem& files = platform::Machine::Current().Files();
    // Supplies both the open source and the name the locked file will take.
    auto source = OpenLockSource(files, path);
    if (!source)
        return Failure(source.ErrorMessage());

    // A fresh header and a cipher to match it, built from this locker's cipher, hash and password.
    auto lock = PrepareNewLock(m_cipherIndex, m_hashIndex, m_password);
    if (!lock)
        return Failure(lock.ErrorMessage());

    std::string temporary;
    // Made in the source's own folder, so the commit stays within one folder.
    auto output = CreateTemporary(files, platform::ParentFolder(path), temporary);
    if (!output)
        return Failure("cannot create a temporary file beside " + path);
    // The header comes first and the enciphered body follows it.
    if (!WriteAll(*output, lock->header.data(), lock->header.size()) ||
        !Stream(*source->handle, *output, *lock->cipher)) {
        // The temporary is closed before it is deleted.
        output.reset();
        files.DeleteFile(temporary);
        return Failure("cannot encrypt " + path);
    }
    lock->cipher.reset();
    const std::string finalName = source->finalName;
    // The cipher and the source are closed before the commit, which here is asked to remove the
    // original.
    source->handle.reset();
    if (auto committed = CommitOutput(files, std::move(output), temporary, finalName, path, true); !committed)
        return Failure(committed.ErrorMessage());
    // Counted only once the commit has succeeded.
    ++m_state.filesDone;
    return {TLockOutcome::Done, {}};
}

TLockResult TFileLocker::UnlockFile(const std::string& path)
{
    ++m_state.filesAttempted;
    m_currentFile = path;
    if (auto refused = RefuseLink(path))
        return *refused;
    if (!OpenCheck(path))
        return {TLockOutcome::RunEnded, "cannot open " + path + " for reading and writing"};
    // The name must be longer than the suffix, so a bare ".lxe" is refused.
    if (path.size() <= kLockedSuffix.size() || !path.ends_with(kLockedSuffix))
        return Failure(path + " does not end in .lxe");

    FileSystem& files = platform::Machine::Current().Files();
    auto source =
        files.CreateFile(path, platform::GENERIC_READ, platform::FILE_SHARE_READ, platform::Disposition::OpenExisting);
    if (!source)
        return Failure("cannot open " + path);
    std::array<std::uint8_t, kLargestHeaderSize> headerBytes{};
    std::size_t got = 0;
    // Up to the largest header size is read; a shorter file leaves fewer bytes for the parse.
    if (!ReadFull(*source, headerBytes.data(), headerBytes.size(), got))
        return Failure("cannot read " + path);
    const THeaderParse parse = ParseLockHeader({headerBytes.data(), got});
    // A header that does not parse sets the run's wrong-parameters flag rather than counting as a
    // plain failure.
    if (parse.status != THeaderStatus::Ok) {
        m_state.wrongParameters = true;
        return {TLockOutcome::WrongParameters, "damaged header: " + parse.reason};
    }
    if (!AcceptsPassword(parse.header, m_password, m_cipherIndex, m_hashIndex)) {
        m_state.wrongParameters = true;
        return {TLockOutcome::WrongParameters, "wrong password, cipher or hash"};
    }
    // The output takes the locked name without its suffix.
    const std::string finalName = path.substr(0, path.size() - kLockedSuffix.size());
    // An existing file or folder under that name is never overwritten.
    if (files.FileExists(finalName) || files.DirectoryExists(finalName))
        return Failure(finalName + " already exists");
    // The cipher comes from the indices stored in the header, which AcceptsPassword has just
    // checked.
    auto cipher = TBodyCipher::Create(parse.header.cipherIndex,
                                      parse.header.hashIndex,
                                      parse.header.salt,
                                      m_password,
                                      parse.header.iv,
                                      TBodyCipher::TDirection::Decipher);
    // The read above may have run into the body, so the source is moved back to the real end of
    // this cipher's header.
    if (!cipher ||
        !source->Seek(static_cast<std::int64_t>(LockHeaderSize(parse.header.cipherIndex)), platform::SeekOrigin::Begin))
        return Failure("cannot decrypt " + path);

    std::string temporary;
    auto output = CreateTemporary(files, platform::ParentFolder(path), temporary);
    if (!output)
        return Failure("cannot create a temporary file beside " + path);
    // A failed decipher removes its temporary and leaves the locked file untouched.
    if (!Stream(*source, *output, *cipher)) {
        output.reset();
        files.DeleteFile(temporary);
        return Failure("cannot decrypt " + path);
    }
    cipher.reset();
    // Both are closed before the commit, which may delete the locked file.
    source.reset();
    // The check covers only the first bytes of a longer password, so a wrong password that
    // shares them passes it and deciphers into nonsense: the locked file is then the only good
    // copy and stays.
    const bool keepLocked = m_password.size() > kCheckedPasswordBytes;
    if (auto committed = CommitOutput(files, std::move(output), temporary, finalName, path, !keepLocked); !committed)
        return Failure(committed.ErrorMessage());
    // A kept file is not done: its row stays and the summary says not every file was unlocked.
    if (keepLocked)
        return {TLockOutcome::KeptLocked,
                path + " was kept: the password is longer than " + std::to_string(kCheckedPasswordBytes) +
                    " bytes and the file checks only its first " + std::to_string(kCheckedPasswordBytes) +
                    ", so the output may be wrong; delete it yourself once it reads right"};
    // Only a file whose locked copy was removed counts as done.
    ++m_state.filesDone;
    return {TLockOutcome::Done, {}};
}

} // namespace lumexa::filesecurity
