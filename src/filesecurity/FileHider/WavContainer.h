#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "filesecurity/FileHider/BaseContainer.h"

// The wave carrier: the payload in the lowest Quality bits of the samples of a copy of a PCM
// wave file with the plain 44-byte header.
namespace lumexa::filesecurity::hider {

inline constexpr std::size_t kWavHeaderSize = 44;

struct TWavInfo
{
    int bitsPerSample = 0;      // 8 or 16
    std::uint32_t dataSize = 0; // bytes of samples after the header
    std::uint64_t samples = 0;
};

// Checks a wave header against the file's size: "RIFF" at 0, "WAVE" at 8, "fmt " of 16 bytes at
// 12, PCM (1), 8 or 16 bits per sample, "data" at 36 and a data size that ends the file. The
// failure is "Bad wav format.".
platform::Result<TWavInfo> ParseWavHeader(std::span<const std::uint8_t> header, std::uint64_t fileSize);

class TWavContainer : public TBaseContainer
{
public:
    explicit TWavContainer(std::string carrierPath);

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

    // Whether `length` payload bytes fit at `quality` in the samples there are (the designed
    // capacity overstates it above quality 4).
    bool Fits(std::uint64_t length, int quality) const;

protected:
    platform::Status WriteCarrier(platform::FileHandle& payload,
                                  std::uint64_t length,
                                  bool encrypt,
                                  platform::FileHandle& output) override;
    platform::Status ReadPayload(platform::FileHandle& output, bool& encrypted) override;

private:
    platform::Result<std::string> ReadCarrier() const;

    TWavInfo m_info;
    std::string m_loadError;
    bool m_loaded = false;
};

} // namespace lumexa::filesecurity::hider
