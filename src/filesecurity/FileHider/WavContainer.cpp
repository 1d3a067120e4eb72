/*
 * Hides a payload in the low bits of the samples of an 8- or 16-bit PCM wave file. ParseWavHeader
 * accepts only the fixed 44-byte layout whose data size ends the file. LoadContainer stores the
 * bits per sample and sample count, which every size figure, Fits and both transfers use; each
 * returns 0 or fails until a load succeeds. WriteCarrier reads the carrier again and checks it
 * still matches. It then puts a header byte (quality, plus 128 when encrypted) in bit 0 of the
 * first 8 samples, followed by a 32-bit length and the payload bits in the lowest Quality bits of
 * later samples, highest bit first, and writes the changed copy out. ReadPayload walks the same
 * layout back, checking quality and length against the samples before writing anything.
 */
#include "filesecurity/FileHider/WavContainer.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "core/MessageTable.h"
#include "filesecurity/FileLocker/LockIo.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Machine.h"
#include "platform/Types.h"

namespace lumexa::filesecurity::hider {

namespace {

// The header byte takes bit 0 of the first 8 samples; the stream follows.
constexpr std::uint64_t kHeaderSamples = 8;

std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at)
{
    // Little-endian; the top byte is widened first so that shifting a byte of 128 or more by 24
    // cannot overflow int.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

std::uint16_t U16(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

bool Tag(std::span<const std::uint8_t> b, std::size_t at, const char* tag)
{
    // Reads 4 bytes at `at` with no bounds check; callers check the span's size first.
    return std::memcmp(b.data() + at, tag, 4) == 0;
}

std::string Cause()
{
    return " (" + platform::SystemMessage(platform::GetLastError()) + ")";
}

// The samples of the data area, bit-wise: each used bit of a sample from the highest down.
class TSampleBits
{
public:
    // `data` is the first sample and `bytesPerSample` is 1 or 2; the position starts at sample 0,
    // bit 0 until SetPhase.
    TSampleBits(std::uint8_t* data, int bytesPerSample)
        : m_data(data)
        , m_bytes(bytesPerSample)
    {}

    // The next bit is the highest used bit of `sample`. For example, with bitsUsed 3 the order is
    // bits 2, 1 and 0 of that sample, then bit 2 of the next one.
    void SetPhase(std::uint64_t sample, int bitsUsed)
    {
        m_sample = sample;
        m_used = bitsUsed;
        m_next = bitsUsed - 1;
    }

    void Put(unsigned bit)
    {
        unsigned value = Value();
        // Only bit m_next changes; `bit` must be 0 or 1, or it would spill into higher bits.
        value = (value & ~(1u << m_next)) | (bit << m_next);
        Store(value);
        Step();
    }

    unsigned Get()
    {
        const unsigned bit = (Value() >> m_next) & 1u;
        Step();
        return bit;
    }

private:
    unsigned Value() const
    {
        const std::uint8_t* at = m_data + m_sample * static_cast<std::uint64_t>(m_bytes);
        // A 16-bit sample is read little-endian as an unsigned pattern; its sign plays no part.
        return m_bytes == 1 ? at[0] : static_cast<unsigned>(at[0] | (at[1] << 8));
    }

    void Store(unsigned value)
    {
        std::uint8_t* at = m_data + m_sample * static_cast<std::uint64_t>(m_bytes);
        at[0] = static_cast<std::uint8_t>(value);
        if (m_bytes == 2)
            at[1] = static_cast<std::uint8_t>(value >> 8);
    }

    void Step()
    {
        // After bit 0 of a sample, the position moves to the highest used bit of the next sample.
        if (--m_next < 0) {
            ++m_sample;
            m_next = m_used - 1;
        }
    }

    std::uint8_t* m_data;
    int m_bytes;
    std::uint64_t m_sample = 0;
    int m_used = 1;
    int m_next = 0;
};

std::uint64_t SamplesNeeded(std::uint64_t length, int quality)
{
    // 32 bits of length plus 8 per byte, rounded up over the bits per sample, plus the 8 header
    // samples. For example, 10 bytes at quality 3 give 112 bits, which need 38 samples, 46 in all.
    const std::uint64_t bits = 32 + 8 * length;
    return kHeaderSamples + (bits + static_cast<unsigned>(quality) - 1) / static_cast<unsigned>(quality);
}

} // namespace

platform::Result<TWavInfo> ParseWavHeader(std::span<const std::uint8_t> header, std::uint64_t fileSize)
{
    const platform::Error bad = platform::Fail(core::Msg("strFH_MESSAGE028"));
    // The size is checked before any tag or field is read, since those reach byte 43.
    if (header.size() < kWavHeaderSize)
        return bad;
    // The format chunk must be exactly 16 bytes and the format code 1, so "data" can only sit at
    // 36.
    if (!Tag(header, 0, "RIFF") || !Tag(header, 8, "WAVE") || !Tag(header, 12, "fmt ") || U32(header, 16) != 16 ||
        U16(header, 20) != 1 || !Tag(header, 36, "data"))
        return bad;
    TWavInfo info;
    info.bitsPerSample = U16(header, 34);
    info.dataSize = U32(header, 40);
    // The data size plus 44 must equal the file size exactly, so a file with chunks after the data
    // is refused.
    if ((info.bitsPerSample != 8 && info.bitsPerSample != 16) ||
        static_cast<std::uint64_t>(info.dataSize) + kWavHeaderSize != fileSize)
        return bad;
    // For 16-bit samples an odd data size drops its last byte from the count.
    info.samples = info.bitsPerSample == 8 ? info.dataSize : info.dataSize / 2;
    return info;
}

TWavContainer::TWavContainer(std::string carrierPath)
    : TBaseContainer(std::move(carrierPath))
{}

std::uint64_t TWavContainer::GetCapacity() const
{
    if (!m_loaded)
        return 0;
    // Signed and clamped, so a carrier of fewer than 8 samples holds nothing rather than wrapping.
    const std::int64_t designed = static_cast<std::int64_t>(m_info.samples / 8) * m_quality - 8;
    return designed > 0 ? static_cast<std::uint64_t>(designed) : 0;
}

std::uint64_t TWavContainer::GetRawSize() const
{
    return m_loaded ? m_info.samples * static_cast<std::uint64_t>(m_info.bitsPerSample) / 8 : 0;
}

int TWavContainer::GetMaxQuality() const
{
    return m_loaded ? m_info.bitsPerSample : 0;
}

void TWavContainer::SetQuality(int value)
{
    // A value out of range, or any value before a load, is ignored silently.
    if (m_loaded && value >= 1 && value <= m_info.bitsPerSample)
        m_quality = value;
}

std::uint64_t TWavContainer::GetContainerFileSize() const
{
    return platform::Machine::Current().Files().GetFileSize(CarrierPath()).value_or(0);
}

platform::Status TWavContainer::LoadContainer()
{
    platform::FileSystem& files = platform::Machine::Current().Files();
    auto carrier = files.CreateFile(
        CarrierPath(), platform::GENERIC_READ, platform::FILE_SHARE_READ, platform::Disposition::OpenExisting);
    if (!carrier)
        return platform::Fail(core::Msg("strFH_MESSAGE026"));
    std::uint8_t header[kWavHeaderSize] = {};
    std::size_t got = 0;
    // A size that cannot be read becomes 0, which then fails the data-size check in
    // ParseWavHeader.
    const std::uint64_t size = carrier->Size().value_or(0);
    if (!ReadFull(*carrier, header, sizeof header, got))
        return platform::Fail(core::Msg("strFH_MESSAGE026"));
    // Only the bytes actually read are parsed, so a file shorter than 44 bytes is reported as a
    // bad format.
    platform::Result<TWavInfo> info = ParseWavHeader({header, got}, size);
    if (!info)
        return std::move(info).TakeError();
    m_info = *info;
    // Set only after a good parse, so the figures never come from a rejected header.
    m_loaded = true;
    return {};
}

std::string TWavContainer::LoadErrorCaption() const
{
    return core::Msg("strFH_MESSAGE_HEADER005");
}

std::string TWavContainer::GetFileFilter() const
{
    return core::Msg("strFH_CAPTION527");
}

std::uint64_t TWavContainer::GetRequiredContainerSize(std::uint64_t payloadSize) const
{
    const auto quality = static_cast<std::uint64_t>(m_quality);
    const auto bits = static_cast<std::uint64_t>(m_loaded ? m_info.bitsPerSample : 16);
    // Payload bytes times bits per sample over quality, rounded up, plus 52. For example, 1000
    // bytes of 16-bit sound at quality 2 give 8000 + 52 = 8052. Before a load, 16 bits are
    // assumed.
    return (payloadSize * bits + quality - 1) / quality + 52;
}

std::uint64_t TWavContainer::LargestFit() const
{
    if (!m_loaded || m_info.samples < kHeaderSamples)
        return 0;
    const std::uint64_t bits = (m_info.samples - kHeaderSamples) * static_cast<std::uint64_t>(m_quality);
    // The bits after the header samples, less the 32 length bits, as whole bytes, capped at what
    // the 32-bit length can state. For example, 1008 samples at quality 1 give (1000 - 32) / 8 =
    // 121.
    return bits < 32 ? 0 : std::min<std::uint64_t>((bits - 32) / 8, UINT32_MAX);
}

std::string TWavContainer::TypeName() const
{
    return "WAV";
}

bool TWavContainer::Fits(std::uint64_t length, int quality) const
{
    return m_loaded && SamplesNeeded(length, quality) <= m_info.samples;
}

platform::Result<std::string> TWavContainer::ReadCarrier() const
{
    platform::FileSystem& files = platform::Machine::Current().Files();
    // The whole carrier is held in memory while it is changed or read.
    std::optional<std::string> bytes = files.ReadWholeFile(CarrierPath());
    if (!bytes)
        return platform::Fail(core::Msg("strFH_MESSAGE026") + ": " + CarrierPath() + Cause());
    // The file may have changed since it was loaded: check it again.
    platform::Result<TWavInfo> info =
        ParseWavHeader({reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()}, bytes->size());
    if (!info)
        return std::move(info).TakeError();
    // Fits and the capacity figures were worked out from the loaded header, so a file whose layout
    // has changed since is refused.
    if (info->bitsPerSample != m_info.bitsPerSample || info->samples != m_info.samples)
        return platform::Fail(core::Msg("strFH_MESSAGE028"));
    return std::move(*bytes);
}

platform::Status TWavContainer::WriteCarrier(platform::FileHandle& payload,
                                             std::uint64_t length,
                                             bool encrypt,
                                             platform::FileHandle& output)
{
    if (!m_loaded || m_quality < 1 || m_quality > m_info.bitsPerSample)
        return platform::Fail(core::Msg("strFH_MESSAGE511"));
    // Checked against the samples, not the designed figure, so nothing is written past them.
    if (length > UINT32_MAX || !Fits(length, m_quality))
        return platform::Fail(core::Msg("strFH_MESSAGE504"));
    platform::Result<std::string> carrier = ReadCarrier();
    if (!carrier)
        return std::move(carrier).TakeError();
    std::vector<std::uint8_t> bytes(length);
    std::size_t got = 0;
    // A short read of the payload fails rather than hiding part of it.
    if (!ReadFull(payload, bytes.data(), bytes.size(), got) || got != length)
        return platform::Fail(core::Msg("strFH_MESSAGE509") + payload.Path());

    auto* data = reinterpret_cast<std::uint8_t*>(carrier->data()) + kWavHeaderSize;
    TSampleBits bits(data, m_info.bitsPerSample / 8);
    // Quality is at most 16 and fits the low 5 bits, which ReadPayload masks; 128 marks an
    // encrypted payload.
    const unsigned header = static_cast<unsigned>(m_quality) + (encrypt ? 128u : 0u);
    bits.SetPhase(0, 1);
    for (int bit = 7; bit >= 0; --bit)
        bits.Put((header >> bit) & 1u);
    // The length and then the payload share this one phase from sample 8, so payload bits follow
    // the length with no gap.
    bits.SetPhase(kHeaderSamples, m_quality);
    for (int bit = 31; bit >= 0; --bit)
        bits.Put((static_cast<std::uint32_t>(length) >> bit) & 1u);
    for (std::uint64_t done = 0; done < length; ++done) {
        for (int bit = 7; bit >= 0; --bit)
            bits.Put((bytes[done] >> bit) & 1u);
        // Progress is checked every 1000 bytes; if it returns false the write ends through
        // Stopped() before anything reaches `output`.
        if ((done + 1) % 1000 == 0 && !Progress(static_cast<int>((done + 1) * 100 / length)))
            return Stopped();
    }
    // The whole copy, header unchanged, goes to `output`; the carrier file itself is not touched.
    if (!WriteAll(output, reinterpret_cast<const std::uint8_t*>(carrier->data()), carrier->size()))
        return platform::Fail("cannot write the new carrier" + Cause());
    return {};
}

platform::Status TWavContainer::ReadPayload(platform::FileHandle& output, bool& encrypted)
{
    const platform::Error noData = platform::Fail(core::Msg("strFH_MESSAGE044"));
    platform::Result<std::string> carrier = ReadCarrier();
    if (!carrier)
        return std::move(carrier).TakeError();
    // Without 8 samples there is no header byte to read.
    if (m_info.samples < kHeaderSamples)
        return noData;
    auto* data = reinterpret_cast<std::uint8_t*>(carrier->data()) + kWavHeaderSize;
    TSampleBits bits(data, m_info.bitsPerSample / 8);
    bits.SetPhase(0, 1);
    unsigned header = 0;
    for (int bit = 0; bit < 8; ++bit)
        header = (header << 1) | bits.Get();
    encrypted = (header & 128u) != 0;
    // Bits 5 and 6 of the header are ignored, and bit 7 is the encryption flag.
    const int quality = static_cast<int>(header & 31u);
    // A quality above the sample's own bits would read past each sample.
    if (quality < 1 || quality > 16 || quality > m_info.bitsPerSample || SamplesNeeded(0, quality) > m_info.samples)
        return noData;
    bits.SetPhase(kHeaderSamples, quality);
    std::uint32_t length = 0;
    for (int bit = 0; bit < 32; ++bit)
        length = (length << 1) | bits.Get();
    // A zero length gets its own message, apart from the damaged-data one.
    if (length == 0)
        return platform::Fail(core::Msg("strFH_MESSAGE512"));
    // A length the samples cannot hold is refused before anything is written.
    if (SamplesNeeded(length, quality) > m_info.samples)
        return noData;
    std::vector<std::uint8_t> piece;
    // Output is written in pieces of 64 KiB rather than held whole.
    piece.reserve(64 * 1024);
    for (std::uint32_t done = 0; done < length;) {
        unsigned value = 0;
        for (int bit = 0; bit < 8; ++bit)
            value = (value << 1) | bits.Get();
        piece.push_back(static_cast<std::uint8_t>(value));
        ++done;
        if (done % 1000 == 0 && !Progress(static_cast<int>(static_cast<std::uint64_t>(done) * 100 / length)))
            return Stopped();
        // A full piece, or the last partial one, is flushed; done == length catches the tail.
        if (piece.size() == piece.capacity() || done == length) {
            if (!WriteAll(output, piece.data(), piece.size()))
                return platform::Fail("cannot write " + output.Path() + Cause());
            piece.clear();
        }
    }
    return {};
}

} // namespace lumexa::filesecurity::hider
