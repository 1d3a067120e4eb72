/*
 * Hides a payload by writing a copy of the carrier file followed by the payload and a seven-byte
 * trailer. The trailer holds an encrypted flag, the payload length as a little-endian 32-bit
 * number, and the JPEG end-of-image marker FF D9. WriteCarrier writes the carrier, payload and
 * trailer in that order. ReadPayload reads the last seven bytes, checks them with
 * ParseJpegTrailer, and copies the `length` bytes just before them. LoadContainer must succeed
 * first, because both methods fail while the carrier handle is closed. Payload copies report
 * through the base class's Progress, which can stop them.
 */
#include "filesecurity/FileHider/JpegContainer.h"

#include <algorithm>
#include <vector>

#include "core/MessageTable.h"
#include "filesecurity/FileLocker/LockIo.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Machine.h"
#include "platform/Types.h"

namespace lumexa::filesecurity::hider {

namespace {

constexpr std::size_t kPiece = 64 * 1024;

std::string Cause()
{
    return " (" + platform::SystemMessage(platform::GetLastError()) + ")";
}

// Copies `length` bytes from the current position of `from` to `to`, reporting the percent
// every 1000 bytes when `progress` is set; a report that gives false stops the copy (false).
bool CopyBytes(platform::FileHandle& from,
               platform::FileHandle& to,
               std::uint64_t length,
               const std::function<bool(int)>& progress)
{
    std::vector<std::uint8_t> buffer(kPiece);
    std::uint64_t done = 0;
    std::uint64_t reported = 0;
    while (done < length) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, length - done));
        std::size_t got = 0;
        // A short read counts as failure, so a source that ends early is not padded or passed
        // over.
        if (!ReadFull(from, buffer.data(), want, got) || got != want || !WriteAll(to, buffer.data(), got))
            return false;
        done += got;
        // A report is sent whenever `done` moves into a new thousand, which with 64 KiB pieces
        // means after every piece. For 200,000 bytes the reports are 32, 65, 98 and 100.
        if (progress && done / 1000 != reported) {
            reported = done / 1000;
            if (!progress(static_cast<int>(done * 100 / length)))
                return false;
        }
    }
    return true;
}

} // namespace

std::optional<TJpegTrailer> ParseJpegTrailer(std::span<const std::uint8_t> last7, std::uint64_t fileSize)
{
    if (last7.size() < kJpegTrailerSize || fileSize < kJpegTrailerSize)
        return std::nullopt;
    TJpegTrailer trailer;
    trailer.encrypted = last7[0] != 0;
    // The top byte is widened before shifting, so a value of 128 or more is not shifted into the
    // sign bit of an int.
    trailer.length = last7[1] | (last7[2] << 8) | (last7[3] << 16) | (static_cast<std::uint32_t>(last7[4]) << 24);
    // A zero length means no hidden data. A length larger than the bytes before the trailer is
    // rejected, so the start offset cannot go below zero. A 1,000-byte file accepts at most 993,
    // which gives a start of 0.
    if (trailer.length == 0 || trailer.length > fileSize - kJpegTrailerSize)
        return std::nullopt;
    return trailer;
}

TJpegContainer::TJpegContainer(std::string carrierPath)
    : TBaseContainer(std::move(carrierPath))
{}

TJpegContainer::~TJpegContainer() = default;

std::uint64_t TJpegContainer::GetContainerFileSize() const
{
    // Gives 0 when the size cannot be read.
    return platform::Machine::Current().Files().GetFileSize(CarrierPath()).value_or(0);
}

platform::Status TJpegContainer::LoadContainer()
{
    m_carrier = platform::Machine::Current().Files().CreateFile(
        CarrierPath(), platform::GENERIC_READ, platform::FILE_SHARE_READ, platform::Disposition::OpenExisting);
    if (!m_carrier)
        return platform::Fail(CarrierPath() + ": " + platform::SystemMessage(platform::GetLastError()));
    return {};
}

std::string TJpegContainer::LoadErrorCaption() const
{
    return core::Msg("strFH_MESSAGE023");
}

std::string TJpegContainer::GetFileFilter() const
{
    return core::Msg("strFH_MESSAGE024");
}

std::uint64_t TJpegContainer::GetRequiredContainerSize(std::uint64_t) const
{
    // The same minimum whatever the payload size.
    return 630;
}

std::uint64_t TJpegContainer::LargestFit() const
{
    return UINT32_MAX; // the trailer's length field
}

std::string TJpegContainer::TypeName() const
{
    return "JPEG";
}

platform::Status TJpegContainer::WriteCarrier(platform::FileHandle& payload,
                                              std::uint64_t length,
                                              bool encrypt,
                                              platform::FileHandle& output)
{
    if (!m_carrier)
        return platform::Fail(core::Msg("strFH_MESSAGE513"));
    // The trailer stores the length in 32 bits.
    if (length > UINT32_MAX)
        return platform::Fail(core::Msg("strFH_MESSAGE504"));
    const std::uint64_t size = m_carrier->Size().value_or(0);
    // Seeks to the start first, because the handle's position may have moved; the length comes
    // from the open handle.
    if (!m_carrier->Seek(0, platform::SeekOrigin::Begin) || !CopyBytes(*m_carrier, output, size, {}))
        return platform::Fail(core::Msg("strFH_MESSAGE513"));
    // The carrier must be whole, and no longer than it was: nothing else is appended to it.
    std::uint8_t probe = 0;
    std::size_t extra = 0;
    // If a byte can still be read after `size` bytes, the file grew during the copy, and the write
    // fails rather than hide data after a partial carrier.
    if (!m_carrier->Read(&probe, 1, extra) || extra != 0)
        return platform::Fail(core::Msg("strFH_MESSAGE513"));
    if (!CopyBytes(payload, output, length, [this](int percent) { return Progress(percent); }))
        return platform::Fail(core::Msg("strFH_MESSAGE509") + payload.Path() + Cause());
    // The check above guarantees the length fits in 32 bits, so this cast keeps every bit.
    const auto l = static_cast<std::uint32_t>(length);
    const std::uint8_t trailer[kJpegTrailerSize] = {static_cast<std::uint8_t>(encrypt ? 1 : 0),
                                                    static_cast<std::uint8_t>(l),
                                                    static_cast<std::uint8_t>(l >> 8),
                                                    static_cast<std::uint8_t>(l >> 16),
                                                    static_cast<std::uint8_t>(l >> 24),
                                                    0xFF,
                                                    0xD9};
    if (!WriteAll(output, trailer, sizeof trailer))
        return platform::Fail("cannot write the new carrier" + Cause());
    return {};
}

platform::Status TJpegContainer::ReadPayload(platform::FileHandle& output, bool& encrypted)
{
    // Built once and returned for every case where the carrier holds no hidden data.
    const platform::Error noData = platform::Fail(core::Msg("strFH_MESSAGE043"));
    if (!m_carrier)
        return noData;
    const std::uint64_t size = m_carrier->Size().value_or(0);
    if (size < kJpegTrailerSize)
        return noData;
    std::uint8_t last7[kJpegTrailerSize] = {};
    std::size_t got = 0;
    if (!m_carrier->Seek(static_cast<std::int64_t>(size - kJpegTrailerSize), platform::SeekOrigin::Begin) ||
        !ReadFull(*m_carrier, last7, sizeof last7, got) || got != sizeof last7)
        return platform::Fail("cannot read " + CarrierPath() + Cause());
    const std::optional<TJpegTrailer> trailer = ParseJpegTrailer(last7, size);
    if (!trailer)
        return noData;
    encrypted = trailer->encrypted;
    // The payload ends where the trailer starts. For a 1,000-byte file with length 100, the copy
    // starts at 893.
    const std::uint64_t start = size - kJpegTrailerSize - trailer->length;
    if (!m_carrier->Seek(static_cast<std::int64_t>(start), platform::SeekOrigin::Begin) ||
        !CopyBytes(*m_carrier, output, trailer->length, [this](int percent) { return Progress(percent); }))
        return platform::Fail("cannot copy the hidden data of " + CarrierPath() + Cause());
    return {};
}

} // namespace lumexa::filesecurity::hider
