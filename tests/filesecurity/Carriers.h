#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "support/Noise.h"

// Carrier files made by the tests, in exactly the layouts the hider accepts, and a way to run an
// independent reader (Python, djpeg) on the host.
namespace lumexa::test {

inline void Put16(std::string& out, std::uint16_t value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

inline void Put32(std::string& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A 24-bit Windows bitmap of noise: `infoSize` 40 (BITMAPINFOHEADER) or 124 (V5); `topDown`
// stores the rows top first (a negative height); rows padded to 4 bytes.
inline std::string MakeBmp(std::int32_t width,
                           std::int32_t height,
                           bool topDown = false,
                           std::uint32_t infoSize = 40,
                           std::uint32_t seed = 7,
                           std::uint16_t bitCount = 24,
                           std::uint32_t compression = 0)
{
    const std::uint32_t stride = (static_cast<std::uint32_t>(width) * bitCount / 8 + 3) / 4 * 4;
    const std::uint32_t dataSize = stride * static_cast<std::uint32_t>(height);
    const std::uint32_t offBits = 14 + infoSize;
    std::string out = "BM";
    Put32(out, offBits + dataSize);
    Put32(out, 0);
    Put32(out, offBits);
    Put32(out, infoSize);
    Put32(out, static_cast<std::uint32_t>(width));
    Put32(out, static_cast<std::uint32_t>(topDown ? -height : height));
    Put16(out, 1);
    Put16(out, bitCount);
    Put32(out, compression);
    Put32(out, dataSize);
    Put32(out, 2835); // 72 dpi
    Put32(out, 3780); // 96 dpi
    Put32(out, 0);
    Put32(out, 0);
    out.append(infoSize - 40, '\0');
    out += Noise(dataSize, seed);
    return out;
}

// A PCM wave file with the plain 44-byte header: mono, 44.1 kHz, samples of noise.
inline std::string
MakeWav(std::uint16_t bits, std::uint32_t samples, std::uint16_t channels = 1, std::uint32_t seed = 3)
{
    const std::uint32_t dataSize = samples * (bits / 8);
    const std::uint32_t rate = 44100;
    std::string out = "RIFF";
    Put32(out, 36 + dataSize);
    out += "WAVEfmt ";
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, channels);
    Put32(out, rate);
    Put32(out, rate * channels * (bits / 8));
    Put16(out, static_cast<std::uint16_t>(channels * (bits / 8)));
    Put16(out, bits);
    out += "data";
    Put32(out, dataSize);
    out += Noise(dataSize, seed);
    return out;
}

// What a command prints on its standard output, and its exit status.
struct TCommandOutput
{
    int status = -1;
    std::string out;
};

inline TCommandOutput RunCommand(const std::string& command)
{
    TCommandOutput result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return result;
    std::array<char, 65536> buffer{};
    std::size_t got = 0;
    while ((got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        result.out.append(buffer.data(), got);
    result.status = pclose(pipe);
    return result;
}

// A host path quoted for the shell.
inline std::string Quoted(const std::string& path)
{
    std::string quoted = "'";
    for (const char c : path)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

} // namespace lumexa::test
