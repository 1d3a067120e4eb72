#include "disktools/Crc32.h"

#include <zlib.h>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define LUMEXA_CRC32_CLMUL 1
#endif

namespace lumexa::disktools {

namespace {

std::uint32_t ZlibCrc32(std::uint32_t crc, const unsigned char* data, std::size_t size)
{
    // zlib takes a length of its own type; feed it in pieces that fit whatever that type is.
    constexpr std::size_t piece = 1u << 30;
    while (size > 0) {
        const std::size_t n = size < piece ? size : piece;
        crc = static_cast<std::uint32_t>(::crc32(crc, data, static_cast<uInt>(n)));
        data += n;
        size -= n;
    }
    return crc;
}

#ifdef LUMEXA_CRC32_CLMUL

// One 16-byte lane folded forward over `next` by the constants in `k`.
__attribute__((target("pclmul,sse4.1"))) inline __m128i Fold(__m128i acc, __m128i next, __m128i k)
{
    const __m128i lo = _mm_clmulepi64_si128(acc, k, 0x00);
    const __m128i hi = _mm_clmulepi64_si128(acc, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(hi, next), lo);
}

// Folding by carry-less multiplication ("Fast CRC Computation for Generic Polynomials Using
// PCLMULQDQ Instruction", Intel, 2009), in the bit-reflected domain of this polynomial. Takes and
// returns the inverted register (~crc); `size` is a multiple of 16, at least 64.
__attribute__((target("pclmul,sse4.1"))) std::uint32_t
FoldClmul(const unsigned char* buf, std::size_t size, std::uint32_t crc)
{
    alignas(16) static const std::uint64_t k1k2[] = {0x0154442bd4, 0x01c6e41596};
    alignas(16) static const std::uint64_t k3k4[] = {0x01751997d0, 0x00ccaa009e};
    alignas(16) static const std::uint64_t k5k0[] = {0x0163cd6124, 0x0000000000};
    alignas(16) static const std::uint64_t poly[] = {0x01db710641, 0x01f7011641};

    auto load = [](const unsigned char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    __m128i x1 = load(buf);
    __m128i x2 = load(buf + 16);
    __m128i x3 = load(buf + 32);
    __m128i x4 = load(buf + 48);
    x1 = _mm_xor_si128(x1, _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(k1k2));
    buf += 64;
    size -= 64;

    // Four lanes of 16 bytes folded forward 64 bytes at a time.
    while (size >= 64) {
        x1 = Fold(x1, load(buf), x0);
        x2 = Fold(x2, load(buf + 16), x0);
        x3 = Fold(x3, load(buf + 32), x0);
        x4 = Fold(x4, load(buf + 48), x0);
        buf += 64;
        size -= 64;
    }

    // The four lanes into one.
    x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(k3k4));
    x1 = Fold(x1, x2, x0);
    x1 = Fold(x1, x3, x0);
    x1 = Fold(x1, x4, x0);
    while (size >= 16) {
        x1 = Fold(x1, load(buf), x0);
        buf += 16;
        size -= 16;
    }

    // 128 bits to 64.
    x2 = _mm_clmulepi64_si128(x1, x0, 0x10);
    const __m128i mask = _mm_setr_epi32(~0, 0, ~0, 0);
    x1 = _mm_srli_si128(x1, 8);
    x1 = _mm_xor_si128(x1, x2);
    x0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(k5k0));
    x2 = _mm_srli_si128(x1, 4);
    x1 = _mm_and_si128(x1, mask);
    x1 = _mm_clmulepi64_si128(x1, x0, 0x00);
    x1 = _mm_xor_si128(x1, x2);

    // Barrett reduction to 32 bits.
    x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(poly));
    x2 = _mm_and_si128(x1, mask);
    x2 = _mm_clmulepi64_si128(x2, x0, 0x10);
    x2 = _mm_and_si128(x2, mask);
    x2 = _mm_clmulepi64_si128(x2, x0, 0x00);
    x1 = _mm_xor_si128(x1, x2);
    return static_cast<std::uint32_t>(_mm_extract_epi32(x1, 1));
}

bool HasClmul()
{
    static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return has;
}

#endif

} // namespace

std::uint32_t Crc32Reference(std::uint32_t crc, const void* data, std::size_t size)
{
    return ZlibCrc32(crc, static_cast<const unsigned char*>(data), size);
}

std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
#ifdef LUMEXA_CRC32_CLMUL
    if (size >= 64 && HasClmul()) {
        const std::size_t chunk = size & ~static_cast<std::size_t>(15);
        crc = ~FoldClmul(bytes, chunk, ~crc);
        bytes += chunk;
        size -= chunk;
    }
#endif
    return ZlibCrc32(crc, bytes, size);
}

} // namespace lumexa::disktools
