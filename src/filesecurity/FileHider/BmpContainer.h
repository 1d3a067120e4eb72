#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "filesecurity/FileHider/BaseContainer.h"

// The bitmap carrier: the payload in the lowest Quality bits of the colour bytes of a 24-bit
// Windows bitmap, written as a new bitmap file.
namespace lumexa::filesecurity::hider {

// A 24-bit picture in memory: rows in picture order (row 0 is the top), width x 3 bytes each
// (blue, green, red), no padding.
struct TBmpImage
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t xPelsPerMeter = 0;
    std::int32_t yPelsPerMeter = 0;
    std::vector<std::uint8_t> pixels;
};

// Reads a Windows bitmap file: "BM", a 40-byte or larger (V4, V5) information header, one plane,
// 24 bits per pixel, no compression, at least 2 x 1 pixels, every row inside the file. A
// bottom-up or top-down file gives rows in picture order. The failure is the text to show.
platform::Result<TBmpImage> ParseBmp(std::span<const std::uint8_t> file);
// The picture as a bottom-up 24-bit bitmap file with a 54-byte header.
std::vector<std::uint8_t> SerializeBmp(const TBmpImage& image);

class TBmpContainer : public TBaseContainer
{
public:
    explicit TBmpContainer(std::string carrierPath);

    std::uint64_t GetCapacity() const override;
    std::uint64_t GetRawSize() const override;
    int GetMaxQuality() const override;
    void SetQuality(int value) override;
    std::uint64_t GetContainerFileSize() const override;
    platform::Status LoadContainer() override;
    std::string LoadErrorCaption() const override;
    std::string GetFileFilter() const override;
    std::uint64_t GetRequiredContainerSize(std::uint64_t payloadSize) const override;
    std::string TypeName() const override;
    std::uint64_t LargestFit() const override;

    // Whether `length` payload bytes fit at `quality` (the designed capacity overstates it by
    // up to a few bits from quality 3 on, since the header pixel holds more than 5 bytes' worth).
    bool Fits(std::uint64_t length, int quality) const;

protected:
    platform::Status WriteCarrier(platform::FileHandle& payload,
                                  std::uint64_t length,
                                  bool encrypt,
                                  platform::FileHandle& output) override;
    platform::Status ReadPayload(platform::FileHandle& output, bool& encrypted) override;

private:
    TBmpImage m_image;
    std::uint64_t m_overhead = 1;
    bool m_loaded = false;
};

// The bitmap stream: embeds `bytes` from pixel 2 on, Quality bits per colour byte, bit 0 first,
// after writing the header nibble into pixel 1. `pixels` must hold the whole stream.
void EmbedBmpStream(std::span<std::uint8_t> pixels, int quality, bool encrypt, std::span<const std::uint8_t> bytes);

} // namespace lumexa::filesecurity::hider
