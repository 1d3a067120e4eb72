#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// The processes running on the machine, as a snapshot (what Windows' Tool Help snapshot gives):
// the host's own processes, named as the host names their executables ("firefox-esr", not
// "FIREFOX.EXE"), or a list a test scripted.
namespace lumexa::platform {

struct ProcessEntry
{
    std::string image; // the executable's file name, without its folder
    std::int64_t pid = 0;
    friend bool operator==(const ProcessEntry&, const ProcessEntry&) = default;
};

class Processes
{
public:
    // Every running process. On the host, a process whose executable cannot be read (another
    // user's) is named by its command name; kernel threads, which have no executable, are left
    // out.
    std::vector<ProcessEntry> Snapshot() const;
    // Whether the process with this id runs now (in the script, when one is set). On the host a
    // process that has ended but not been waited for counts as ended.
    bool IsRunning(std::int64_t pid) const;

    // TerminateProcess: asks the process to end (SIGTERM on the host; a scripted one leaves the
    // script). False when it does not run or may not be signalled.
    bool Terminate(std::int64_t pid);
    // Tests: snapshots return this list until it is set to nullopt again.
    void SetScripted(std::optional<std::vector<ProcessEntry>> processes);

private:
    mutable std::mutex m_mutex;
    std::optional<std::vector<ProcessEntry>> m_scripted;
};

} // namespace lumexa::platform
