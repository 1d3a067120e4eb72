#pragma once

// The machine every fuzz target works on: one per process, created in a temporary folder of the
// host and removed when the process ends. It never maps the host as Z:. Inputs name paths, and
// a fuzzer often runs as root: with the host mapped, a restore or an unpack that a bad input
// talked into writing "Z:\..." would write anywhere on the host.
//
// Each target works in a folder of its own (ThrowawayFolder), so targets replayed one after
// another in one process never see each other's files.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "platform/FileSystem.h"
#include "platform/Machine.h"

namespace lumexa::fuzz {

[[noreturn]] inline void Abort(const char* target, const char* what, std::string_view detail = {})
{
    std::fprintf(stderr, "%s: %s\n[%.*s]\n", target, what, static_cast<int>(detail.size()), detail.data());
    std::abort();
}

namespace detail {

inline std::string& MachineRoot()
{
    static std::string root;
    return root;
}

inline void RemoveMachineRoot()
{
    std::error_code ignored;
    if (!MachineRoot().empty())
        std::filesystem::remove_all(MachineRoot(), ignored);
}

} // namespace detail

// The throwaway machine, made the current one on first use.
inline platform::Machine& ThrowawayMachine()
{
    static std::shared_ptr<platform::Machine> machine = [] {
        char root[] = "/tmp/lumexa-fuzz-XXXXXX";
        if (!::mkdtemp(root))
            Abort("fuzz", "cannot create a temporary folder");
        detail::MachineRoot() = root;
        // Registered before the machine exists, so it runs after the machine is gone.
        std::atexit(detail::RemoveMachineRoot);
        platform::CreateOptions options;
        options.withHostDrive = false;
        options.driveCapacity = 256ull << 20;
        auto created = platform::Machine::Create(std::string(root) + "/m", options);
        if (!created)
            Abort("fuzz", "cannot create a machine", created.ErrorMessage());
        platform::Machine::SetCurrent(*created);
        return *created;
    }();
    return *machine;
}

// "C:\fuzz\<target>", created on first use; what a target writes stays below it.
inline std::string ThrowawayFolder(std::string_view target)
{
    const std::string folder = "C:\\fuzz\\" + std::string(target);
    platform::FileSystem& files = ThrowawayMachine().Files();
    if (!files.DirectoryExists(folder) && !files.ForceDirectories(folder))
        Abort("fuzz", "cannot create the target's folder", folder);
    return folder;
}

// Names in a folder of the throwaway machine besides "." and "..".
inline int CountEntries(const std::string& folder)
{
    int count = 0;
    auto find = ThrowawayMachine().Files().FindFirstFile(folder + "\\*.*");
    for (bool more = find != nullptr; more; more = find->Next())
        if (find->Data().name != "." && find->Data().name != "..")
            ++count;
    return count;
}

// Deletes everything below a folder of the throwaway machine, links as links, and keeps the
// folder itself; false when something stayed.
inline bool EmptyFolder(const std::string& folder)
{
    platform::FileSystem& files = ThrowawayMachine().Files();
    std::vector<platform::FindData> entries;
    auto find = files.FindFirstFile(folder + "\\*.*");
    for (bool more = find != nullptr; more; more = find->Next())
        if (find->Data().name != "." && find->Data().name != "..")
            entries.push_back(find->Data());
    find.reset();
    bool all = true;
    for (const platform::FindData& entry : entries) {
        const std::string path = folder + "\\" + entry.name;
        const bool folderEntry = (entry.attributes & platform::FILE_ATTRIBUTE_DIRECTORY) &&
                                 !(entry.attributes & platform::FILE_ATTRIBUTE_REPARSE_POINT);
        if (folderEntry) {
            all = EmptyFolder(path) && files.RemoveDirectory(path) && all;
        } else {
            files.SetFileAttributes(path, platform::FILE_ATTRIBUTE_NORMAL); // a read-only file goes too
            all = files.DeleteFile(path) && all;
        }
    }
    return all;
}

} // namespace lumexa::fuzz
