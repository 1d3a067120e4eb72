// Replays the seeds and the kept corpus of every fuzz target through the target's own checks.
// A target aborts on a broken property and the sanitizers stop on a bad read, so a known input
// that regresses fails its target's test here, naming the file on stderr.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ReplayTargets.h"

namespace {

namespace fs = std::filesystem;
using lumexa::test::TReplayTarget;

// A kept input stays small: libFuzzer's merge keeps inputs of at most a few KiB, and a corpus
// is part of the repository.
constexpr std::uintmax_t MaxInputSize = 64 * 1024;
constexpr std::uintmax_t MaxCorpusSize = 512 * 1024;

std::vector<fs::path> CorpusFiles(const fs::path& folder)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FuzzReplay : public ::testing::TestWithParam<TReplayTarget>
{
};

TEST_P(FuzzReplay, EveryCorpusFilePasses)
{
    const TReplayTarget& target = GetParam();
    ASSERT_STRNE(target.corpus, "") << target.name << ": fuzz/targets.cmake names no corpus folder";
    ASSERT_TRUE(fs::is_directory(target.corpus)) << target.corpus << " is missing";
    const std::vector<fs::path> files = CorpusFiles(target.corpus);
    ASSERT_FALSE(files.empty()) << target.corpus << " holds no seed";
    if (target.initialize) {
        int argc = 1;
        char name[] = "fuzz_replay_tests";
        char* args[] = {name, nullptr};
        char** argv = args;
        ASSERT_EQ(target.initialize(&argc, &argv), 0);
    }
    std::uintmax_t total = 0;
    for (const fs::path& file : files) {
        const std::uintmax_t size = fs::file_size(file);
        total += size;
        EXPECT_LE(size, MaxInputSize) << file << " is too large to keep";
        const std::vector<std::uint8_t> bytes = ReadBytes(file);
        ASSERT_EQ(bytes.size(), size) << file;
        // Named before it runs: a target that aborts leaves this as the last line.
        std::fprintf(stderr, "%s: %s\n", target.name, file.c_str());
        const std::uint8_t none = 0;
        const int result = target.run(bytes.empty() ? &none : bytes.data(), bytes.size());
        // 0, or -1 for an input the target asks libFuzzer not to keep.
        EXPECT_TRUE(result == 0 || result == -1) << file << " returned " << result;
    }
    EXPECT_LE(total, MaxCorpusSize) << target.corpus << " is too large to keep; run scripts/fuzz --merge";
}

INSTANTIATE_TEST_SUITE_P(Corpus,
                         FuzzReplay,
                         ::testing::ValuesIn(lumexa::test::ReplayTargets()),
                         [](const ::testing::TestParamInfo<TReplayTarget>& param) {
                             return std::string(param.param.name);
                         });

} // namespace
