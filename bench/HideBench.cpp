// Hide and unhide time of one payload in one carrier, through the hider's own carrier classes on
// a throwaway machine whose drive Z: reaches the host files. Hiding includes loading the carrier
// and writing the new one (under a temporary name, flushed, renamed); unhiding includes loading
// it and writing the payload to a temporary file. The payload is hidden as it is (no zip, no
// cipher), as steghide embeds a file. One line with the medians of the runs:
//   type=BMP quality=1 payload=1048576 hide_ms=41.2 unhide_ms=30.8
// bench/hide-vs-steghide.sh runs this beside steghide and prints the ratios.
//
// Usage: hide_bench CARRIER PAYLOAD QUALITY [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "filesecurity/FileHider/BaseContainer.h"
#include "platform/FileSystem.h"
#include "platform/Machine.h"

namespace {

using namespace lumexa;
using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration elapsed)
{
    return std::chrono::duration<double, std::milli>(elapsed).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int Fail(const std::string& what)
{
    std::fprintf(stderr, "hide_bench: %s\n", what.c_str());
    return 1;
}

int Run(const std::string& hostCarrier, const std::string& hostPayload, int quality, int runs)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp ? tmp : "/tmp") + "/lumexa-hide-bench-XXXXXX";
    if (!::mkdtemp(folder.data()))
        return Fail("cannot create a folder for the machine");
    auto created = platform::Machine::Create(folder + "/machine", {});
    if (!created)
        return Fail(created.ErrorMessage());
    std::shared_ptr<platform::Machine> machine = std::move(created).Value();
    platform::Machine::SetCurrent(machine);
    platform::FileSystem& files = machine->Files();
    const std::string carrier = files.FromUserPath(std::filesystem::absolute(hostCarrier).string());
    const std::string payload = files.FromUserPath(std::filesystem::absolute(hostPayload).string());
    const std::string output =
        files.FromUserPath(folder + "/out" + std::filesystem::path(hostCarrier).extension().string());
    const std::optional<std::string> expected = files.ReadWholeFile(payload);
    if (!expected)
        return Fail("no payload " + hostPayload);

    std::vector<double> hide, unhide;
    std::string type;
    for (int run = 0; run < runs; ++run) {
        files.DeleteFile(output);
        const auto start = Clock::now();
        std::unique_ptr<filesecurity::hider::TBaseContainer> in = filesecurity::hider::CreateContainer(carrier);
        if (!in)
            return Fail("not a carrier: " + hostCarrier);
        if (const platform::Status loaded = in->LoadContainer(); !loaded)
            return Fail(loaded.ErrorMessage());
        in->SetQuality(quality);
        if (const platform::Status hidden = in->Hide(payload, output, {}); !hidden)
            return Fail(hidden.ErrorMessage());
        const auto middle = Clock::now();
        std::unique_ptr<filesecurity::hider::TBaseContainer> out = filesecurity::hider::CreateContainer(output);
        if (const platform::Status loaded = out->LoadContainer(); !loaded)
            return Fail(loaded.ErrorMessage());
        if (const platform::Status extracted = out->UnhideData(); !extracted)
            return Fail(extracted.ErrorMessage());
        const auto end = Clock::now();
        if (files.ReadWholeFile(out->PayloadPath()) != expected)
            return Fail("the payload did not come back");
        type = in->TypeName();
        hide.push_back(Milliseconds(middle - start));
        unhide.push_back(Milliseconds(end - middle));
    }
    std::printf("type=%s quality=%d payload=%zu hide_ms=%.1f unhide_ms=%.1f\n",
                type.c_str(),
                quality,
                expected->size(),
                Median(hide),
                Median(unhide));
    std::filesystem::remove_all(folder);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: hide_bench CARRIER PAYLOAD QUALITY [RUNS]\n");
        return 2;
    }
    return Run(argv[1], argv[2], std::atoi(argv[3]), argc > 4 ? std::max(1, std::atoi(argv[4])) : 5);
}
