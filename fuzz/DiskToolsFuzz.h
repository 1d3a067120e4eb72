#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

// What the disk tools' fuzz targets share: a failed property prints both inputs and aborts, so
// libFuzzer keeps the case.
namespace lumexa::fuzz {

[[noreturn]] inline void Crash(const char* target, const char* what, std::string_view a, std::string_view b = {})
{
    std::fprintf(stderr,
                 "%s: %s\n[%.*s]\n[%.*s]\n",
                 target,
                 what,
                 static_cast<int>(a.size()),
                 a.data(),
                 static_cast<int>(b.size()),
                 b.data());
    std::abort();
}

} // namespace lumexa::fuzz
