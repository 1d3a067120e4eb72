// libFuzzer target: unlocks arbitrary bytes as a ".lxe" file. A locked file is outside input
// (any file whose name ends in ".lxe" is offered for unlocking), so whatever it holds must end
// either in a written output of the body's length, or in a refusal that leaves the locked file
// byte for byte as it was and no temporary file behind.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "FuzzMachine.h"
#include "filesecurity/FileLocker/FileLocker.h"
#include "filesecurity/crypto/Catalogue.h"
#include "filesecurity/crypto/LockHeader.h"
#include "platform/FileSystem.h"
#include "platform/Machine.h"

using namespace lumexa;

namespace {

[[noreturn]] void Crash(const char* what)
{
    std::fprintf(stderr, "unlock_fuzz: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    platform::FileSystem& files = fuzz::ThrowawayMachine().Files();
    const std::string folder = fuzz::ThrowawayFolder("unlock_fuzz");
    const std::string lockedPath = folder + "\\data.txt.lxe";
    const std::string plainPath = folder + "\\data.txt";
    files.DeleteFile(plainPath);

    // The first two bytes choose the window's cipher and hash; the rest is the file.
    const std::size_t cipher = data[0] % filesecurity::CipherCatalogue().size();
    const std::size_t hash = data[1] % filesecurity::HashCatalogue().size();
    const std::string locked(reinterpret_cast<const char*>(data + 2), size - 2);
    if (!files.WriteWholeFileAtomic(lockedPath, locked))
        Crash("cannot write the input");

    filesecurity::TFileLocker locker(cipher, hash, "fuzz password");
    const filesecurity::TLockResult result = locker.UnlockFile(lockedPath);
    switch (result.outcome) {
    case filesecurity::TLockOutcome::Done:
    case filesecurity::TLockOutcome::KeptLocked: {
        const std::size_t header = filesecurity::LockHeaderSize(cipher);
        const auto plain = files.GetFileSize(plainPath);
        if (!plain || *plain != locked.size() - header)
            Crash("the output is not as long as the body");
        break;
    }
    default:
        if (files.ReadWholeFile(lockedPath) != locked)
            Crash("a refused file was changed");
        if (files.FileExists(plainPath))
            Crash("a refused file left an output");
        if (fuzz::CountEntries(folder) != 1)
            Crash("a refused file left a temporary file");
        break;
    }
    files.DeleteFile(lockedPath);
    files.DeleteFile(plainPath);
    return 0;
}
