#pragma once

// What the three carrier targets share: a throwaway machine, and the reader run every input goes
// through. A carrier is outside input (anyone may have made it), so whatever it holds must end in
// a refusal with a reason, or in an extracted payload no larger than the carrier; the carrier is
// never changed and a refusal leaves no temporary file behind. An extracted archive is unpacked,
// and nothing may appear outside the extraction folder.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "FuzzMachine.h"
#include "filesecurity/FileHider/ArchiveUnpacker.h"
#include "filesecurity/FileHider/BaseContainer.h"
#include "platform/FileSystem.h"
#include "platform/Machine.h"
#include "platform/Shell.h"
#include "platform/WindowsPath.h"

namespace lumexa::fuzz {

[[noreturn]] inline void Crash(const char* target, const char* what)
{
    std::fprintf(stderr, "%s: %s\n", target, what);
    std::abort();
}

// Writes the input as "carrier<extension>" in the target's throwaway folder and unhides it.
inline void RunReader(const char* target, const std::string& extension, const std::uint8_t* data, std::size_t size)
{
    platform::Machine& machine = ThrowawayMachine();
    platform::FileSystem& files = machine.Files();
    const std::string folder = ThrowawayFolder(target);
    const std::string out = ThrowawayFolder(std::string(target) + "-out");
    files.ForceDirectories(out + "\\inside");
    const std::string carrier = folder + "\\carrier" + extension;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (!files.WriteWholeFileAtomic(carrier, bytes))
        Crash(target, "cannot write the input");
    const std::string temp = platform::WithoutTrailingSeparators(machine.Shell().TempPath());
    const int tempBefore = CountEntries(temp);
    {
        std::unique_ptr<filesecurity::hider::TBaseContainer> container = filesecurity::hider::CreateContainer(carrier);
        if (!container)
            Crash(target, "no container for the extension");
        const platform::Status loaded = container->LoadContainer();
        if (!loaded) {
            if (loaded.ErrorMessage().empty())
                Crash(target, "a refused carrier without a reason");
        } else if (const platform::Status done = container->UnhideData(); !done) {
            if (done.ErrorMessage().empty())
                Crash(target, "a failed unhide without a reason");
            if (container->State() != filesecurity::hider::TUnhideState::Failed)
                Crash(target, "a failed unhide that did not say so");
            if (CountEntries(temp) != tempBefore)
                Crash(target, "a failed unhide left a temporary file");
        } else {
            const auto state = container->State();
            if (state != filesecurity::hider::TUnhideState::Archive &&
                state != filesecurity::hider::TUnhideState::Encrypted)
                Crash(target, "an unhide that succeeded in no state");
            if (files.GetFileSize(container->PayloadPath()).value_or(UINT64_MAX) > size)
                Crash(target, "a payload larger than its carrier");
            if (state == filesecurity::hider::TUnhideState::Archive) {
                // Whatever the archive holds stays inside the folder it is unpacked into.
                (void)container->ExtractArchive(out + "\\inside");
                if (CountEntries(out) != 1)
                    Crash(target, "an unpack wrote beside its folder");
            }
        }
    }
    if (CountEntries(temp) != tempBefore)
        Crash(target, "a temporary file outlived its container");
    if (files.ReadWholeFile(carrier) != bytes)
        Crash(target, "the carrier changed");
}

} // namespace lumexa::fuzz
