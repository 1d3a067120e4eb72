// libFuzzer target for the bitmap carrier reader (TBmpContainer, ParseBmp): any bytes as a .bmp
// file. A bitmap that parses has a width of at least 2, rows of width x 3 bytes inside the file,
// and survives being written back and read again unchanged; then the whole reader runs (see
// CarrierFuzz.h).
#include <cstdint>
#include <span>

#include "CarrierFuzz.h"
#include "filesecurity/FileHider/BmpContainer.h"

using namespace lumexa;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* target = "bmp_carrier_fuzz";
    const platform::Result<filesecurity::hider::TBmpImage> image = filesecurity::hider::ParseBmp({data, size});
    if (image) {
        if (image->width < 2 || image->height < 1)
            fuzz::Crash(target, "a bitmap narrower than 2 or without rows was taken");
        const std::uint64_t pixels = static_cast<std::uint64_t>(image->width) * image->height * 3;
        if (image->pixels.size() != pixels || pixels > size)
            fuzz::Crash(target, "the pixels do not match the dimensions or the file");
        const std::vector<std::uint8_t> written = filesecurity::hider::SerializeBmp(*image);
        const platform::Result<filesecurity::hider::TBmpImage> again = filesecurity::hider::ParseBmp(written);
        if (!again || again->pixels != image->pixels || again->width != image->width || again->height != image->height)
            fuzz::Crash(target, "a written bitmap does not read back the same");
    } else if (image.ErrorMessage().empty()) {
        fuzz::Crash(target, "a refusal without a reason");
    }
    fuzz::RunReader(target, ".bmp", data, size);
    return 0;
}
