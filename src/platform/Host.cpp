/*
 * Reads facts about the Linux host from the kernel: its name through gethostname, its boot id from
 * procfs, and the hardware address of its first usable network adapter from sysfs, rewritten in
 * the Windows form.
 */
#include "platform/Host.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <limits.h>
#include <unistd.h>

namespace lumexa::platform {

std::string HostName()
{
    // The buffer is zeroed and one byte larger than the size passed, so the name stays terminated
    // even when gethostname truncates it.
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

std::string HostMacAddress()
{
    std::vector<std::string> adapters;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/net", error))
        if (entry.path().filename() != "lo")
            adapters.push_back(entry.path().filename().string());
    // Sorting by name makes the chosen adapter stable whatever order the directory lists them in,
    // e.g. eth0 before wlan0.
    std::sort(adapters.begin(), adapters.end());
    for (const std::string& adapter : adapters) {
        std::ifstream in("/sys/class/net/" + adapter + "/address");
        std::string address;
        std::getline(in, address);
        if (address.size() != 17 || address == "00:00:00:00:00:00")
            continue;
        std::replace(address.begin(), address.end(), ':', '-');
        std::transform(address.begin(), address.end(), address.begin(), [](unsigned char c) {
            return static_cast<char>(std::toupper(c));
        });
        return address;
    }
    return {};
}

} // namespace lumexa::platform
