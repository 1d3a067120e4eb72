#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cleaners/Pluggin.h"

// Plug-ins from the community's winapp2.ini format: one plug-in per section, holding only the
// entries whose meaning a plug-in expresses exactly. Whatever would have to be widened or
// guessed (a wildcard mask without RECURSE, an exclusion, an unknown variable, a wildcard in a
// folder name) is skipped with its line and the reason, never approximated. The user brings
// the file; nothing is fetched.
namespace lumexa::cleaners {

// A file larger than this is refused unread (the community's whole file is a few megabytes).
inline constexpr std::size_t MaxWinapp2Size = 32 * 1024 * 1024;

struct TWinapp2Note
{
    int line = 0;
    std::string text;   // the line as written
    std::string reason; // why it was skipped, or why the file is malformed
};

struct TWinapp2Section
{
    std::string section; // the section name as written, without brackets
    int line = 0;        // its header line
    TPluggin plugin;     // Name set by the wizard's name rule; unselected
    std::vector<TWinapp2Note> skipped;
};

struct TWinapp2Import
{
    std::vector<TWinapp2Section> sections;
    // Lines that make the file malformed; when there is any, nothing is to be written.
    std::vector<TWinapp2Note> errors;
};

// What one winapp2 variable ("AppData", without the percent signs, any case) stands for on the
// machine: "%APPDATA%" when the machine's environment has it, else the special folder's path;
// nullopt when the machine has neither.
using TWinapp2Variables = std::function<std::optional<std::string>(std::string_view name)>;
// The current machine's mapping.
TWinapp2Variables MachineWinapp2Variables();

// Reads winapp2.ini text. Pure: the machine is reached only through `variables`.
TWinapp2Import ParseWinapp2(std::string_view text, const TWinapp2Variables& variables);

} // namespace lumexa::cleaners
