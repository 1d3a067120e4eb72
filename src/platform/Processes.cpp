#include "platform/Processes.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string_view>

#include <dirent.h>
#include <limits.h>
#include <unistd.h>

namespace lumexa::platform {

namespace {

std::optional<std::int64_t> PidOf(const char* name)
{
    if (*name < '1' || *name > '9')
        return std::nullopt;
    char* end = nullptr;
    const long long pid = std::strtoll(name, &end, 10);
    if (*end != '\0' || pid <= 0)
        return std::nullopt;
    return pid;
}

// The executable's file name; the kernel adds " (deleted)" to one replaced on disk (an update
// while the program runs), which is not part of its name.
std::optional<std::string> ExecutableName(const std::string& procFolder)
{
    char target[PATH_MAX];
    const ssize_t length = ::readlink((procFolder + "/exe").c_str(), target, sizeof target - 1);
    if (length <= 0)
        return std::nullopt;
    std::string_view path(target, static_cast<std::size_t>(length));
    constexpr std::string_view deleted = " (deleted)";
    if (path.ends_with(deleted))
        path.remove_suffix(deleted.size());
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string CommandName(const std::string& procFolder)
{
    std::ifstream comm(procFolder + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// Kernel threads have an empty command line; user processes never do.
bool IsKernelThread(const std::string& procFolder)
{
    std::ifstream cmdline(procFolder + "/cmdline");
    return cmdline.peek() == std::ifstream::traits_type::eof();
}

} // namespace

std::vector<ProcessEntry> Processes::Snapshot() const
{
    {
        std::lock_guard lock(m_mutex);
        if (m_scripted)
            return *m_scripted;
    }
    std::vector<ProcessEntry> processes;
    const std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir("/proc"), ::closedir);
    if (!proc)
        return processes;
    while (const dirent* entry = ::readdir(proc.get())) {
        const auto pid = PidOf(entry->d_name);
        if (!pid)
            continue;
        const std::string folder = std::string("/proc/") + entry->d_name;
        std::optional<std::string> image = ExecutableName(folder);
        if (!image) {
            // Gone meanwhile, another user's, or a kernel thread.
            if (IsKernelThread(folder))
                continue;
            image = CommandName(folder);
            if (image->empty())
                continue;
        }
        processes.push_back({std::move(*image), *pid});
    }
    return processes;
}

bool Processes::Terminate(std::int64_t pid)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_scripted)
            return std::erase_if(*m_scripted, [pid](const ProcessEntry& process) { return process.pid == pid; }) > 0;
    }
    if (pid <= 0 || pid > INT_MAX)
        return false;
    return ::kill(static_cast<pid_t>(pid), SIGTERM) == 0;
}

bool Processes::IsRunning(std::int64_t pid) const
{
    {
        std::lock_guard lock(m_mutex);
        if (m_scripted)
            return std::any_of(m_scripted->begin(), m_scripted->end(), [pid](const ProcessEntry& process) {
                return process.pid == pid;
            });
    }
    if (pid <= 0 || pid > INT_MAX)
        return false;
    // Signal 0 checks that the process exists; EPERM means it exists but belongs to another user.
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)
        return false;
    // A zombie has ended: its state in /proc/<pid>/stat is "Z" after the parenthesised name.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    const std::size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() || text[close + 2] != 'Z';
}

void Processes::SetScripted(std::optional<std::vector<ProcessEntry>> processes)
{
    std::lock_guard lock(m_mutex);
    m_scripted = std::move(processes);
}

} // namespace lumexa::platform
