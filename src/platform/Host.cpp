#include "platform/Host.h"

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

} // namespace lumexa::platform
