/*
 * Hides a payload in the low bits of a 24-bit BMP's colour bytes. LoadContainer reads the whole
 * file, and ParseBmp turns it into top-down rows of colour bytes without padding. WriteCarrier
 * copies those pixels, writes a 4-bit header (quality and enciphered flag) into the first three
 * colour bytes, then a 4-byte little-endian length and the payload, Quality bits per colour byte,
 * through TBitCursor, and SerializeBmp turns the result into a bottom-up file with a 40-byte info
 * header. ReadPayload reverses this, taking the quality from the header rather than from
 * m_quality. The size figures depend on m_loaded and m_quality.
 */
#include "filesecurity/FileHider/BmpContainer.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>

#include "core/MessageTable.h"
#include "filesecurity/FileLocker/LockIo.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Machine.h"

namespace lumexa::filesecurity::hider {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
// Larger carriers are refused before they are read into memory.
constexpr std::uint64_t kLargestCarrier = 1ull << 30;
// The header nibble fills pixel 1 of the top row; the stream starts with pixel 2.
constexpr std::size_t kStreamStart = 3;

// Little-endian; the top byte is cast before shifting, so a byte of 0x80 or more does not shift
// into the sign bit of an int.
std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

std::uint16_t U16(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void Put16(std::vector<std::uint8_t>& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// The failure for a file that is not a BMP this code can read.
platform::Error Damaged()
{
    return platform::Fail(core::Msg("strLX_MESSAGE1100"));
}

// The stream's bits, Quality per colour byte from pixel 2 on, bit 0 of each first.
class TBitCursor
{
public:
    // Starts at colour byte kStreamStart with bit 0. At quality 3, bits go to bits 0, 1 and 2 of
    // byte 3, then to bits 0 to 2 of byte 4, and so on. No bounds are checked here: callers first
    // check the size with BytesNeeded.
    TBitCursor(int quality)
        : m_quality(quality)
    {}

    // Writes the 8 bits of `value`, bit 0 first.
    void PutByte(std::span<std::uint8_t> pixels, std::uint8_t value)
    {
        for (int bit = 0; bit < 8; ++bit) {
            std::uint8_t& target = pixels[m_byte];
            // Clears bit m_shift of the colour byte and puts the payload bit there; the other bits
            // of the byte stay.
            target = static_cast<std::uint8_t>((target & ~(1u << m_shift)) | (((value >> bit) & 1u) << m_shift));
            Advance();
        }
    }

    std::uint8_t GetByte(std::span<const std::uint8_t> pixels)
    {
        unsigned value = 0;
        for (int bit = 0; bit < 8; ++bit) {
            value |= ((pixels[m_byte] >> m_shift) & 1u) << bit;
            Advance();
        }
        return static_cast<std::uint8_t>(value);
    }

private:
    void Advance()
    {
        if (++m_shift == m_quality) {
            m_shift = 0;
            ++m_byte;
        }
    }

    int m_quality;
    int m_shift = 0;
    std::size_t m_byte = kStreamStart;
};

// Colour bytes the stream of `length` payload bytes needs at `quality`, header pixel included.
std::uint64_t BytesNeeded(std::uint64_t length, int quality)
{
    // 32 bits of length plus 8 bits per byte, rounded up to whole colour bytes, plus the 3 header
    // bytes: 10 bytes at quality 3 give 112 bits, 38 colour bytes, 41 in all.
    const std::uint64_t bits = 32 + 8 * length;
    return kStreamStart + (bits + static_cast<unsigned>(quality) - 1) / static_cast<unsigned>(quality);
}

} // namespace

platform::Result<TBmpImage> ParseBmp(std::span<const std::uint8_t> file)
{
    // At least the 14-byte file header and a 40-byte info header, starting with "BM".
    if (file.size() < kFileHeaderSize + kInfoHeaderSize || file[0] != 'B' || file[1] != 'M')
        return Damaged();
    const std::uint32_t offBits = U32(file, 10);
    const std::uint32_t infoSize = U32(file, 14);
    // BITMAPINFOHEADER and its later forms (V2, V3, V4, V5); the 12-byte OS/2 form is not taken.
    if (infoSize != 40 && infoSize != 52 && infoSize != 56 && infoSize != 108 && infoSize != 124)
        return Damaged();
    // The info header itself must fit in the file before its fields are read.
    if (kFileHeaderSize + infoSize > file.size())
        return Damaged();
    TBmpImage image;
    image.width = static_cast<std::int32_t>(U32(file, 18));
    const auto height = static_cast<std::int32_t>(U32(file, 22));
    const std::uint16_t planes = U16(file, 26);
    const std::uint16_t bitCount = U16(file, 28);
    const std::uint32_t compression = U32(file, 30);
    image.xPelsPerMeter = static_cast<std::int32_t>(U32(file, 38));
    image.yPelsPerMeter = static_cast<std::int32_t>(U32(file, 42));
    // A depth other than 24 bits gets its own message rather than the one for a damaged file.
    if (bitCount != 24)
        return platform::Fail(core::Msg("strFH_MESSAGE004"));
    // INT32_MIN is refused because negating it overflows.
    if (planes != 1 || compression != 0 || image.width <= 0 || height == 0 || height == INT32_MIN)
        return Damaged();
    if (image.width < 2)
        return platform::Fail(core::Msg("strLX_MESSAGE1101"));
    image.height = height < 0 ? -height : height;
    // Stored rows are padded to a multiple of 4 bytes: a width of 5 gives 15 bytes of colour and a
    // stride of 16.
    const std::uint64_t stride = (static_cast<std::uint64_t>(image.width) * 3 + 3) / 4 * 4;
    const std::uint64_t rows = static_cast<std::uint64_t>(image.height);
    // offBits is checked against the size first, so the subtraction cannot wrap, and the product
    // is compared with the remaining bytes, so all rows are in the file.
    if (offBits < kFileHeaderSize + infoSize || offBits > file.size() || stride * rows > file.size() - offBits)
        return Damaged();
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 3;
    // Rows are kept without their padding, 3 bytes per pixel, top row first.
    image.pixels.resize(rowBytes * rows);
    for (std::uint64_t row = 0; row < rows; ++row) {
        // Row 0 of a bottom-up file is the last one stored.
        const std::uint64_t stored = height > 0 ? rows - 1 - row : row;
        std::memcpy(image.pixels.data() + row * rowBytes, file.data() + offBits + stored * stride, rowBytes);
    }
    return image;
}

std::vector<std::uint8_t> SerializeBmp(const TBmpImage& image)
{
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 3;
    const std::size_t stride = (rowBytes + 3) / 4 * 4;
    const std::size_t rows = static_cast<std::size_t>(image.height);
    const std::size_t dataSize = stride * rows;
    std::vector<std::uint8_t> out;
    out.reserve(kFileHeaderSize + kInfoHeaderSize + dataSize);
    out.push_back('B');
    out.push_back('M');
    Put32(out, static_cast<std::uint32_t>(kFileHeaderSize + kInfoHeaderSize + dataSize));
    Put32(out, 0);
    // Pixel data always starts right after the 54 header bytes; a longer info header of the input
    // is not written back.
    Put32(out, static_cast<std::uint32_t>(kFileHeaderSize + kInfoHeaderSize));
    Put32(out, kInfoHeaderSize);
    Put32(out, static_cast<std::uint32_t>(image.width));
    // Rows are written from the last kept row to the first, which matches a positive height.
    Put32(out, static_cast<std::uint32_t>(image.height)); // positive: bottom-up
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0); // BI_RGB
    Put32(out, static_cast<std::uint32_t>(dataSize));
    Put32(out, static_cast<std::uint32_t>(image.xPelsPerMeter));
    Put32(out, static_cast<std::uint32_t>(image.yPelsPerMeter));
    // The colours-used and colours-important counts; 0 fits a 24-bit image with no palette.
    Put32(out, 0);
    Put32(out, 0);
    // Each row is followed by zero bytes up to the stride.
    for (std::size_t row = rows; row-- > 0;) {
        const std::uint8_t* from = image.pixels.data() + row * rowBytes;
        out.insert(out.end(), from, from + rowBytes);
        out.insert(out.end(), stride - rowBytes, 0);
    }
    return out;
}

void EmbedBmpStream(std::span<std::uint8_t> pixels, int quality, bool encrypt, std::span<const std::uint8_t> bytes)
{
    // Bits 0 to 2 hold quality - 1 (0 to 7), and bit 3 is the enciphered flag. Quality 4,
    // enciphered, gives 3 + 8 = 11 (binary 1011): the low two bits of byte 0 become 11, bit 0 of
    // byte 1 becomes 0 and bit 0 of byte 2 becomes 1.
    const unsigned nibble = static_cast<unsigned>(quality - 1) + (encrypt ? 8u : 0u);
    pixels[0] = static_cast<std::uint8_t>((pixels[0] & ~3u) | (nibble & 3u));
    pixels[1] = static_cast<std::uint8_t>((pixels[1] & ~1u) | ((nibble >> 2) & 1u));
    pixels[2] = static_cast<std::uint8_t>((pixels[2] & ~1u) | ((nibble >> 3) & 1u));
    // The stream itself starts at colour byte kStreamStart, right after the header bytes.
    TBitCursor cursor(quality);
    for (const std::uint8_t byte : bytes)
        cursor.PutByte(pixels, byte);
}

TBmpContainer::TBmpContainer(std::string carrierPath)
    : TBaseContainer(std::move(carrierPath))
{}

std::uint64_t TBmpContainer::GetCapacity() const
{
    if (!m_loaded)
        return 0;
    // Signed and clamped: a 1 x 1 picture gives -5, which must not wrap into a huge capacity.
    const std::int64_t designed = static_cast<std::int64_t>(m_image.pixels.size() / 8) * m_quality - 5;
    return designed > 0 ? static_cast<std::uint64_t>(designed) : 0;
}

std::uint64_t TBmpContainer::GetRawSize() const
{
    // Colour bytes only, without headers or row padding.
    return m_image.pixels.size();
}

int TBmpContainer::GetMaxQuality() const
{
    return 8;
}

void TBmpContainer::SetQuality(int value)
{
    // A value outside 1 to 8 is ignored and the quality stays as it was.
    if (value >= 1 && value <= 8)
        m_quality = value;
}

std::uint64_t TBmpContainer::GetContainerFileSize() const
{
    return platform::Machine::Current().Files().GetFileSize(CarrierPath()).value_or(0);
}

platform::Status TBmpContainer::LoadContainer()
{
    platform::FileSystem& files = platform::Machine::Current().Files();
    const std::optional<std::uint64_t> size = files.GetFileSize(CarrierPath());
    if (!size)
        return platform::Fail(core::Msg("strFH_MESSAGE507") + CarrierPath() + " (" +
                              platform::SystemMessage(platform::GetLastError()) + ")");
    // The size is checked before reading, so a file over 1 GiB is never read into memory.
    if (*size > kLargestCarrier)
        return Damaged();
    const std::optional<std::string> bytes = files.ReadWholeFile(CarrierPath());
    if (!bytes)
        return platform::Fail(core::Msg("strFH_MESSAGE507") + CarrierPath() + " (" +
                              platform::SystemMessage(platform::GetLastError()) + ")");
    platform::Result<TBmpImage> image = ParseBmp({reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()});
    if (!image)
        return std::move(image).TakeError();
    // The image and m_loaded change only after a full parse, so a failed load leaves the previous
    // state.
    m_image = std::move(*image);
    const std::uint64_t raw = m_image.pixels.size();
    // Headers plus row padding, at least 1: a 100 x 100 file of 30054 bytes has 30000 colour bytes
    // and gives 54.
    m_overhead = bytes->size() > raw ? bytes->size() - raw : 1;
    m_loaded = true;
    return {};
}

std::string TBmpContainer::LoadErrorCaption() const
{
    return core::Msg("strFH_MESSAGE_HEADER006");
}

std::string TBmpContainer::GetFileFilter() const
{
    return core::Msg("strFH_CAPTION526");
}

std::uint64_t TBmpContainer::GetRequiredContainerSize(std::uint64_t payloadSize) const
{
    const auto quality = static_cast<std::uint64_t>(m_quality);
    // Payload bits spread at Quality per colour byte, plus the overhead, plus 5: 1000 bytes at
    // quality 2 with an overhead of 54 need 4000 + 54 + 5 = 4059.
    return (payloadSize * 8 + quality - 1) / quality + m_overhead + 5;
}

std::uint64_t TBmpContainer::LargestFit() const
{
    if (!m_loaded || m_image.pixels.size() < kStreamStart)
        return 0;
    // Bits after the header bytes, less the 32-bit length, in whole bytes, capped because the
    // length field has 32 bits: 100 x 100 at quality 1 gives (30000 - 3 - 32) / 8 = 3745, and at
    // quality 8 gives 29993.
    const std::uint64_t bits = (m_image.pixels.size() - kStreamStart) * static_cast<std::uint64_t>(m_quality);
    return bits < 32 ? 0 : std::min<std::uint64_t>((bits - 32) / 8, UINT32_MAX);
}

std::string TBmpContainer::TypeName() const
{
    return "BMP";
}

bool TBmpContainer::Fits(std::uint64_t length, int quality) const
{
    return m_loaded && BytesNeeded(length, quality) <= m_image.pixels.size();
}

platform::Status TBmpContainer::WriteCarrier(platform::FileHandle& payload,
                                             std::uint64_t length,
                                             bool encrypt,
                                             platform::FileHandle& output)
{
    if (m_quality < 1 || m_quality > 8)
        return platform::Fail(core::Msg("strFH_MESSAGE511"));
    // Checked against the pixels, not the designed figure, so nothing is written past them.
    if (length > UINT32_MAX || !Fits(length, m_quality))
        return platform::Fail(core::Msg("strFH_MESSAGE504"));
    std::vector<std::uint8_t> stream;
    stream.reserve(4 + length);
    // The length goes first, little-endian, as ReadPayload reads it.
    Put32(stream, static_cast<std::uint32_t>(length));
    stream.resize(4 + length);
    std::size_t got = 0;
    // The payload must give exactly `length` bytes; a shorter read fails.
    if (!ReadFull(payload, stream.data() + 4, static_cast<std::size_t>(length), got) || got != length)
        return platform::Fail(core::Msg("strFH_MESSAGE509") + payload.Path());

    // Works on a copy, so m_image stays the carrier as loaded and can be written again.
    TBmpImage working = m_image;
    std::span<std::uint8_t> pixels(working.pixels);
    EmbedBmpStream(pixels, m_quality, encrypt, {}); // the header nibble
    // A fresh cursor starts at kStreamStart, after the header bytes just written.
    TBitCursor cursor(m_quality);
    for (int i = 0; i < 4; ++i)
        cursor.PutByte(pixels, stream[static_cast<std::size_t>(i)]);
    for (std::uint64_t done = 0; done < length; ++done) {
        cursor.PutByte(pixels, stream[4 + done]);
        // Reports every 1000 bytes: 2500 bytes report 40% and 80%, and a stop asked for at either
        // point ends the write.
        if ((done + 1) % 1000 == 0 && !Progress(static_cast<int>((done + 1) * 100 / length)))
            return Stopped();
    }
    Status(core::Msg("strFH_CAPTION001"));
    const std::vector<std::uint8_t> file = SerializeBmp(working);
    if (!WriteAll(output, file.data(), file.size()))
        return platform::Fail("cannot write the new carrier (" + platform::SystemMessage(platform::GetLastError()) +
                              ")");
    return {};
}

platform::Status TBmpContainer::ReadPayload(platform::FileHandle& output, bool& encrypted)
{
    const std::vector<std::uint8_t>& pixels = m_image.pixels;
    const unsigned nibble = (pixels[0] & 3u) | ((pixels[1] & 1u) << 2) | ((pixels[2] & 1u) << 3);
    // The quality comes from the carrier, so a payload hidden at any quality can be read whatever
    // m_quality is.
    const int quality = static_cast<int>(nibble & 7u) + 1;
    encrypted = (nibble & 8u) != 0;
    // BytesNeeded(0, quality) is the header plus the length field; fewer colour bytes cannot hold
    // a carrier.
    if (BytesNeeded(0, quality) > pixels.size())
        return platform::Fail(core::Msg("strFH_MESSAGE043"));
    TBitCursor cursor(quality);
    std::uint32_t length = 0;
    for (int i = 0; i < 4; ++i)
        length |= static_cast<std::uint32_t>(cursor.GetByte(pixels)) << (8 * i);
    // A length the pixels cannot hold is refused before anything is written.
    if (static_cast<std::int32_t>(length) <= 0 || BytesNeeded(length, quality) > pixels.size())
        return platform::Fail(core::Msg("strFH_MESSAGE043"));
    std::vector<std::uint8_t> piece;
    // Bytes are written in pieces of up to 64 KiB, not one file write per byte.
    piece.reserve(64 * 1024);
    for (std::uint32_t done = 0; done < length;) {
        piece.push_back(cursor.GetByte(pixels));
        ++done;
        if (done % 1000 == 0 && !Progress(static_cast<int>(static_cast<std::uint64_t>(done) * 100 / length)))
            return Stopped();
        // A piece is written when it is full and once more at the last byte, so a short tail is
        // not lost.
        if (piece.size() == piece.capacity() || done == length) {
            if (!WriteAll(output, piece.data(), piece.size()))
                return platform::Fail("cannot write " + output.Path() + " (" +
                                      platform::SystemMessage(platform::GetLastError()) + ")");
            piece.clear();
        }
    }
    return {};
}

} // namespace lumexa::filesecurity::hider
