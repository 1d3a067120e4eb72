// libFuzzer target for the statistics file "Reports\EraseSummary.ini" (TEraseSummary): a file
// of the program folder that older builds, other tools and hand edits may have written. Any
// bytes must load (unreadable values as 0), and a run saving its counters over it must write
// exactly what it holds: the disk cleaners' and the locker's counts stay as read, the totals
// are the file's plus the run's (held at the largest value rather than wrapping), and a fresh
// load reads back every counter the run keeps.
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzMachine.h"
#include "core/EraseSummary.h"
#include "platform/Machine.h"

using namespace lumexa;

namespace {

constexpr const char* kTarget = "erase_summary_fuzz";

std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b)
{
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? INT64_MAX : INT64_MIN;
    return sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    platform::Machine& machine = fuzz::ThrowawayMachine();
    platform::FileSystem& files = machine.Files();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string path = core::TEraseSummary::GetFileName();
    files.ForceDirectories(machine.ProgramFolder() + "Reports");
    if (!files.WriteWholeFileAtomic(path, input))
        fuzz::Abort(kTarget, "cannot write the input");

    const core::TEraseSummary read;
    core::TEraseSummary run;
    if (run.LastJob != read.LastJob || run.Total != read.Total || run.FLock != read.FLock)
        fuzz::Abort(kTarget, "two loads of one file differ", input);
    run.AddErased(static_cast<int>(size % 4), 1000 + size);
    if (!run.Save())
        fuzz::Abort(kTarget, "the counters cannot be saved", input);
    for (std::size_t group = 0; group < core::GroupCount; ++group)
        if (run.Total[group] != SaturatingAdd(read.Total[group], run.LastJob[group]))
            fuzz::Abort(kTarget, "a total that is not the file's plus the run's", input);

    const core::TEraseSummary after;
    if (after.LastJob != run.LastJob || after.Total != run.Total || after.LastEraseDate != run.LastEraseDate)
        fuzz::Abort(kTarget, "the saved counters read back otherwise", input);
    if (after.ObsoleteCleaner != read.ObsoleteCleaner || after.DuplicateCleaner != read.DuplicateCleaner ||
        after.BSCleaner != read.BSCleaner || after.FShredder != read.FShredder || after.FLock != read.FLock)
        fuzz::Abort(kTarget, "saving changed a count it does not keep", input);
    files.DeleteFile(path);
    return 0;
}
