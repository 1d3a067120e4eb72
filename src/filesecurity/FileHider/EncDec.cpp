/*
 * Enciphers an archive into the locked-file format and back, on the caller's thread. Encrypt opens
 * the archive with the locker's source opener, prepares a new header and body cipher, and writes
 * both into a temporary file beside the input. Decrypt reads and checks the header before it
 * creates anything, then seeks past that header and deciphers the rest into a temporary file. Both
 * use StreamBody to pass the body through the cipher piece by piece, with progress reports. On a
 * failed write the temporary file is deleted and the input stays; on success Commit renames the
 * temporary file to the final name. m_wrongParameters is cleared at the start of each call and is
 * set only when the header or password is refused.
 */
#include "filesecurity/FileHider/EncDec.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/MessageTable.h"
#include "filesecurity/FileLocker/FileLocker.h"
#include "filesecurity/FileLocker/LockIo.h"
#include "filesecurity/crypto/BodyCipher.h"
#include "filesecurity/crypto/Bytes.h"
#include "filesecurity/crypto/Catalogue.h"
#include "filesecurity/crypto/LockHeader.h"
#include "filesecurity/crypto/PasswordCheck.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Machine.h"
#include "platform/Thread.h"
#include "platform/Types.h"
#include "platform/WindowsPath.h"

namespace lumexa::filesecurity::hider {

namespace {

using platform::FileHandle;
using platform::FileSystem;

// Reads the last error when it is called, so it must run straight after the failing call and
// before any cleanup that could replace that error.
std::string Because(const std::string& what)
{
    return what + " (" + platform::SystemMessage(platform::GetLastError()) + ")";
}

// The output gets its name and the input goes (see CommitOutput).
platform::Result<std::string> Commit(FileSystem& files,
                                     std::unique_ptr<FileHandle> output,
                                     const std::string& temporary,
                                     const std::string& finalName,
                                     const std::string& input)
{
    // The output handle is moved into CommitOutput. Its error is passed on unchanged, and on
    // success the caller gets the name the file now has.
    if (auto committed = CommitOutput(files, std::move(output), temporary, finalName, input, true); !committed)
        return std::move(committed).TakeError();
    return finalName;
}

} // namespace

std::string ArchiveNameOf(const std::string& path)
{
    const std::size_t dot = path.find_last_of('.');
    // A dot counts as an extension only when it comes after the last backslash or colon. In
    // "C:\x.y\data" the dot at index 4 is before the slash at 6, so ".zp1" is appended and the
    // folder name is not cut.
    const std::size_t slash = path.find_last_of("\\:");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + ".zp1";
    return path.substr(0, dot) + ".zp1";
}

TEncDec::TEncDec(std::size_t cipherIndex, std::size_t hashIndex, std::string password)
    : m_cipherIndex(cipherIndex)
    , m_hashIndex(hashIndex)
    , m_password(std::move(password))
{}

TEncDec::~TEncDec()
{
    // The password characters are overwritten in place before the string releases its storage.
    WipeMemory(m_password.data(), m_password.size());
}

void TEncDec::Report(int percent) const
{
    if (OnProgress)
        OnProgress(percent);
    // Runs even with no handler set, so the interface still repaints.
    platform::ProcessMessages();
}

// The rest of `source` (`length` bytes) through `cipher` into `output`, reporting progress.
static bool StreamBody(FileHandle& source,
                       FileHandle& output,
                       TBodyCipher& cipher,
                       std::uint64_t length,
                       const std::function<void(int)>& report)
{
    // There are `pieces` full passes and then one last pass for the remainder, which may be zero
    // bytes, so Finish runs exactly once. With 20,000 bytes there are 2 full pieces and a last
    // pass of 3,616 bytes, reporting 75, 100 and 100.
    const std::uint64_t pieces = length / kLockPieceSize;
    std::vector<std::uint8_t> in(kLockPieceSize);
    std::vector<std::uint8_t> out(cipher.MaxOutput(kLockPieceSize));
    bool ok = true;
    for (std::uint64_t i = 1; ok && i <= pieces + 1; ++i) {
        const std::size_t want = i <= pieces ? kLockPieceSize : static_cast<std::size_t>(length % kLockPieceSize);
        std::size_t got = 0;
        while (ok && got < want) {
            std::size_t n = 0;
            // A read that returns zero bytes before `want` is reached counts as failure, so a file
            // shorter than its stated length stops the loop.
            ok = source.Read(in.data() + got, want - got, n) && n > 0;
            got += n;
        }
        if (!ok)
            break;
        std::size_t made = cipher.Update({in.data(), got}, out.data());
        // The cipher's closing output is added only on the last pass, straight after the
        // remainder's output in the same buffer.
        if (i > pieces)
            made += cipher.Finish(out.data() + made);
        ok = WriteAll(output, out.data(), made);
        // When the length is an exact multiple of the piece size, the empty last pass reports
        // nothing, because 100 was already sent. An empty body (pieces 0) reports 100 once.
        if (ok && i <= pieces)
            report(50 + static_cast<int>(i * 50 / pieces));
        else if (ok && (want > 0 || pieces == 0))
            report(100);
    }
    // Both buffers are wiped whether the stream succeeded or failed.
    WipeMemory(in.data(), in.size());
    WipeMemory(out.data(), out.size());
    return ok;
}

platform::Result<std::string> TEncDec::Encrypt(const std::string& archive)
{
    m_wrongParameters = false;
    FileSystem& files = platform::Machine::Current().Files();
    auto source = OpenLockSource(files, archive);
    if (!source)
        return platform::Fail(source.ErrorMessage());

    auto lock = PrepareNewLock(m_cipherIndex, m_hashIndex, m_password);
    if (!lock)
        return platform::Fail(lock.ErrorMessage());

    std::string temporary;
    auto output = CreateTemporary(files, platform::ParentFolder(archive), temporary);
    if (!output)
        return platform::Fail(Because("cannot create a temporary file beside " + archive));
    if (!WriteAll(*output, lock->header.data(), lock->header.size()) ||
        !StreamBody(*source->handle, *output, *lock->cipher, source->size, [this](int percent) { Report(percent); })) {
        // The message is built before the handle is closed and the temporary file deleted, so it
        // names the cause of the write failure.
        platform::Error failed = platform::Fail(Because("cannot encrypt " + archive));
        output.reset();
        files.DeleteFile(temporary);
        return failed;
    }
    // The cipher and the source handle are released first, so the input is no longer held open
    // when Commit deals with it.
    lock->cipher.reset();
    const std::string finalName = source->finalName;
    source->handle.reset();
    return Commit(files, std::move(output), temporary, finalName, archive);
}

platform::Result<std::string> TEncDec::Decrypt(const std::string& locked)
{
    m_wrongParameters = false;
    FileSystem& files = platform::Machine::Current().Files();
    auto source = files.CreateFile(
        locked, platform::GENERIC_READ, platform::FILE_SHARE_READ, platform::Disposition::OpenExisting);
    if (!source)
        return platform::Fail(Because("cannot open " + locked));
    const std::optional<std::uint64_t> size = source->Size();
    if (!size)
        return platform::Fail(Because("cannot read the size of " + locked));
    std::array<std::uint8_t, kLargestHeaderSize> headerBytes{};
    std::size_t got = 0;
    // A file shorter than the largest header gives fewer bytes, and the parser sees only the `got`
    // bytes read.
    if (!ReadFull(*source, headerBytes.data(), headerBytes.size(), got))
        return platform::Fail(Because("cannot read " + locked));
    const THeaderParse parse = ParseLockHeader({headerBytes.data(), got});
    // A damaged or unknown header is reported the same way as a refused password and sets the same
    // flag.
    if (parse.status != THeaderStatus::Ok || !AcceptsPassword(parse.header, m_password, m_cipherIndex, m_hashIndex)) {
        m_wrongParameters = true;
        return platform::Fail(core::Msg("strFH_MESSAGE040"));
    }
    const std::string finalName = ArchiveNameOf(locked);
    // Checked before any output is created, so an existing file or folder of that name is never
    // overwritten.
    if (files.FileExists(finalName) || files.DirectoryExists(finalName))
        return platform::Fail(finalName + " already exists");
    // The header's length depends on the cipher the file names, and the body is the file size
    // minus that length.
    const std::size_t headerSize = LockHeaderSize(parse.header.cipherIndex);
    auto cipher = TBodyCipher::Create(parse.header.cipherIndex,
                                      parse.header.hashIndex,
                                      parse.header.salt,
                                      m_password,
                                      parse.header.iv,
                                      TBodyCipher::TDirection::Decipher);
    if (!cipher || !source->Seek(static_cast<std::int64_t>(headerSize), platform::SeekOrigin::Begin))
        return platform::Fail(Because("cannot decrypt " + locked));

    std::string temporary;
    auto output = CreateTemporary(files, platform::ParentFolder(locked), temporary);
    if (!output)
        return platform::Fail(Because("cannot create a temporary file beside " + locked));
    if (!StreamBody(*source, *output, *cipher, *size - headerSize, [this](int percent) { Report(percent); })) {
        platform::Error failed = platform::Fail(Because("cannot decrypt " + locked));
        output.reset();
        files.DeleteFile(temporary);
        return failed;
    }
    cipher.reset();
    source.reset();
    return Commit(files, std::move(output), temporary, finalName, locked);
}

} // namespace lumexa::filesecurity::hider
