#pragma once

#include <cstddef>
#include <cstdint>

// CRC-32/ISO-HDLC, the checksum of zip and Ethernet (reflected polynomial 0xEDB88320, initial
// value and final exclusive-or 0xFFFFFFFF): what the duplicate scan's CRC rule compares.
namespace lumexa::disktools {

// Continues `crc` (0 to start, as zlib's crc32) over `size` bytes. Uses carry-less multiplication
// where the processor has it; the SSE4.2 crc32 instruction is not used, since it computes the
// Castagnoli polynomial, another checksum.
std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size);

// The same with zlib alone: the reference the fast path is checked against.
std::uint32_t Crc32Reference(std::uint32_t crc, const void* data, std::size_t size);

} // namespace lumexa::disktools
