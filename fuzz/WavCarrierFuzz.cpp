// libFuzzer target for the wave carrier reader (TWavContainer, ParseWavHeader): any bytes as a
// .wav file. A header that is taken describes 8- or 16-bit samples that end the file exactly;
// then the whole reader runs (see CarrierFuzz.h).
#include <cstdint>

#include "CarrierFuzz.h"
#include "filesecurity/FileHider/WavContainer.h"

using namespace lumexa;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* target = "wav_carrier_fuzz";
    const platform::Result<filesecurity::hider::TWavInfo> info =
        filesecurity::hider::ParseWavHeader({data, size}, size);
    if (info) {
        if (info->bitsPerSample != 8 && info->bitsPerSample != 16)
            fuzz::Crash(target, "a sample size other than 8 or 16 bits was taken");
        if (static_cast<std::uint64_t>(info->dataSize) + filesecurity::hider::kWavHeaderSize != size)
            fuzz::Crash(target, "the samples do not end the file");
        if (info->samples * static_cast<std::uint64_t>(info->bitsPerSample / 8) > info->dataSize)
            fuzz::Crash(target, "more samples than data");
    } else if (info.ErrorMessage().empty()) {
        fuzz::Crash(target, "a refusal without a reason");
    }
    fuzz::RunReader(target, ".wav", data, size);
    return 0;
}
