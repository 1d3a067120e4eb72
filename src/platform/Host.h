#pragma once

#include <string>

// The Linux host itself, for the few places where a program of the host leaves a mark the
// program must read (Chromium's "<host>-<pid>" lock) or a record must last one start of the host
// (a daemon's start-up run). Its processes are the machine's Processes service.
namespace lumexa::platform {

// The host's name, as the host's programs record it beside their locks ("gethostname").
std::string HostName();

// The host's boot id (/proc/sys/kernel/random/boot_id): it changes at every start of the host.
// Empty when it cannot be read.
std::string HostBootId();

// The hardware address of the host's first network adapter (by name, loopback and all-zero
// addresses left out) as Windows shows it: "AA-BB-CC-00-11-22". Empty when there is none.
std::string HostMacAddress();

} // namespace lumexa::platform
