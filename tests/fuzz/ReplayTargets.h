#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

namespace lumexa::test {

// One fuzz target as the replay test runs it: fuzz/targets.cmake's name and corpus folder (empty
// when its line names none), its LLVMFuzzerTestOneInput and its LLVMFuzzerInitialize (null when
// the target has none).
struct TReplayTarget
{
    const char* name;
    const char* corpus;
    int (*run)(const std::uint8_t* data, std::size_t size);
    int (*initialize)(int* argc, char*** argv);
};

// Test names and messages show the target by its name.
inline void PrintTo(const TReplayTarget& target, std::ostream* out)
{
    *out << target.name;
}

// Every target of fuzz/targets.cmake, in its order (generated at configure time).
const std::vector<TReplayTarget>& ReplayTargets();

} // namespace lumexa::test
