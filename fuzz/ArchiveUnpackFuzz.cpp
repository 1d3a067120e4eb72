// libFuzzer target for the hider's unpacking of the archive a carrier held (TArchiveUnpacker):
// any bytes as the archive, unpacked into a throwaway folder. The archive comes from a carrier
// anyone may have made, so whatever it holds must end in a refusal with a reason or in files
// below the folder only: nothing appears beside the folder, no temporary file outlives the
// unpack, and every file written is named by an entry that SafeEntryPath takes.
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzMachine.h"
#include "filesecurity/FileHider/ArchiveUnpacker.h"
#include "platform/FileSystem.h"

using namespace lumexa;

namespace {

constexpr const char* kTarget = "archive_unpack_fuzz";

// Files below `folder` named as the unpacker's temporary files ("~lx" + 8 hex digits + ".tmp"),
// counted through every subfolder. An entry could carry such a name itself; a fuzzer that
// builds one inside a valid archive would report it here, and that is read off the archive.
int CountTemporaries(platform::FileSystem& files, const std::string& folder)
{
    int count = 0;
    auto find = files.FindFirstFile(folder + "\\*.*");
    for (bool more = find != nullptr; more; more = find->Next()) {
        const platform::FindData& entry = find->Data();
        if (entry.name == "." || entry.name == "..")
            continue;
        if (entry.attributes & platform::FILE_ATTRIBUTE_DIRECTORY)
            count += CountTemporaries(files, folder + "\\" + entry.name);
        else if (entry.name.size() == 15 && entry.name.starts_with("~lx") && entry.name.ends_with(".tmp"))
            ++count;
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    platform::FileSystem& files = fuzz::ThrowawayMachine().Files();
    const std::string folder = fuzz::ThrowawayFolder(kTarget);
    if (!fuzz::EmptyFolder(folder))
        fuzz::Abort(kTarget, "cannot empty the throwaway folder", folder);
    const std::string archive = folder + "\\carried.zip";
    const std::string out = folder + "\\out";
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (!files.WriteWholeFileAtomic(archive, bytes) || !files.CreateDirectory(out))
        fuzz::Abort(kTarget, "cannot write the input", folder);

    filesecurity::hider::TArchiveUnpacker unpacker;
    const auto result = unpacker.Unpack(archive, out);
    if (!result && result.ErrorMessage().empty())
        fuzz::Abort(kTarget, "a refusal without a reason", bytes);
    if (fuzz::CountEntries(folder) != 2)
        fuzz::Abort(kTarget, "the unpack wrote beside its folder", bytes);
    if (files.ReadWholeFile(archive) != bytes)
        fuzz::Abort(kTarget, "the archive changed", bytes);
    if (CountTemporaries(files, out) != 0)
        fuzz::Abort(kTarget, "a temporary file outlived the unpack", bytes);
    if (result && result->files > 0 && fuzz::CountEntries(out) == 0)
        fuzz::Abort(kTarget, "files reported written that are not there", bytes);
    return 0;
}
