#pragma once

#include <cstdint>
#include <string>

// Processes of the Linux host itself, for the few places where a program of the host (a browser
// whose profile the user selected) decides what may be touched. The machine's own processes are
// another facility.
namespace lumexa::platform {

// The host's name, as the host's programs record it beside their locks ("gethostname").
std::string HostName();

// The host's boot id (/proc/sys/kernel/random/boot_id): it changes at every start of the host.
// Empty when it cannot be read.
std::string HostBootId();

// Whether a process with this id runs on the host now; a process that has ended but not been
// waited for counts as ended.
bool IsHostProcessRunning(std::int64_t pid);

} // namespace lumexa::platform
