#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "filesecurity/FileHider/BaseContainer.h"

// The JPEG carrier: a byte-for-byte copy of the picture followed by the payload and a 7-byte
// trailer (flag, length, FF D9). The picture is never decoded, so viewers still show it.
namespace lumexa::filesecurity::hider {

inline constexpr std::size_t kJpegTrailerSize = 7;

struct TJpegTrailer
{
    bool encrypted = false;
    std::uint32_t length = 0;
};

// The trailer of a file of `fileSize` bytes from its last 7 bytes; nullopt when the length is 0
// or larger than what precedes the trailer.
std::optional<TJpegTrailer> ParseJpegTrailer(std::span<const std::uint8_t> last7, std::uint64_t fileSize);

class TJpegContainer : public TBaseContainer
{
public:
    explicit TJpegContainer(std::string carrierPath);
    ~TJpegContainer() override;

    std::uint64_t GetContainerFileSize() const override;
    platform::Status LoadContainer() override;
    std::string LoadErrorCaption() const override;
    std::string GetFileFilter() const override;
    std::uint64_t GetRequiredContainerSize(std::uint64_t payloadSize) const override;
    std::string TypeName() const override;
    std::uint64_t LargestFit() const override;

protected:
    platform::Status WriteCarrier(platform::FileHandle& payload,
                                  std::uint64_t length,
                                  bool encrypt,
                                  platform::FileHandle& output) override;
    platform::Status ReadPayload(platform::FileHandle& output, bool& encrypted) override;

private:
    // Open from the load on: others may read the carrier, not change it.
    std::unique_ptr<platform::FileHandle> m_carrier;
};

} // namespace lumexa::filesecurity::hider
