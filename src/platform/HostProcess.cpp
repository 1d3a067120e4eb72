#include "platform/HostProcess.h"

#include <cerrno>
#include <csignal>
#include <fstream>
#include <string>

#include <limits.h>
#include <unistd.h>

namespace lumexa::platform {

std::string HostName()
{
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

std::string HostBootId()
{
    std::ifstream in("/proc/sys/kernel/random/boot_id");
    std::string id;
    std::getline(in, id);
    return id;
}

bool IsHostProcessRunning(std::int64_t pid)
{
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

} // namespace lumexa::platform
