// libFuzzer target for the JPEG carrier reader (TJpegContainer, ParseJpegTrailer): any bytes as
// a .jpg file. A trailer that is taken names a payload that lies before it; then the whole
// reader runs (see CarrierFuzz.h).
#include <cstdint>

#include "CarrierFuzz.h"
#include "filesecurity/FileHider/JpegContainer.h"

using namespace lumexa;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* target = "jpeg_carrier_fuzz";
    using filesecurity::hider::kJpegTrailerSize;
    if (size >= kJpegTrailerSize) {
        const auto trailer =
            filesecurity::hider::ParseJpegTrailer({data + size - kJpegTrailerSize, kJpegTrailerSize}, size);
        if (trailer && (trailer->length == 0 || trailer->length > size - kJpegTrailerSize))
            fuzz::Crash(target, "a trailer naming a payload outside the file was taken");
    }
    fuzz::RunReader(target, ".jpg", data, size);
    return 0;
}
