#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/Result.h"

// Version resources of PE files (executables and libraries), what GetFileVersionInfo and
// VerQueryValue give a Windows program. Every byte comes from outside: each offset and length
// is checked against what the file holds before it is used, and a malformed file is refused
// with the reason, never read past.
namespace lumexa::platform {

// Reads `count` bytes at `offset` into `buffer`; false when the file ends before that.
using TReadAt = std::function<bool(std::uint64_t offset, void* buffer, std::size_t count)>;

// A parsed VS_VERSIONINFO block: its translations ("\VarFileInfo\Translation", language and
// code page in the order listed) and its string tables (key such as "040904b0", then each
// string's name and value, UTF-8).
struct TVersionResource
{
    std::vector<std::pair<std::uint16_t, std::uint16_t>> translations;
    struct TStringTable
    {
        std::string key;
        std::vector<std::pair<std::string, std::string>> strings;
    };
    std::vector<TStringTable> tables;

    // VerQueryValue of "StringFileInfo\<table>\<name>": names compare without regard to case.
    // False when absent.
    bool Query(std::string_view table, std::string_view name, std::string& value) const;
};

// The largest version block read from a file; real ones are a few kilobytes.
inline constexpr std::size_t MaxVersionBlockSize = 1 << 20;

// Finds the first RT_VERSION resource of a PE file of `fileSize` bytes and returns its bytes.
// Fails when the file is not a PE file, has no version resource, or any structure on the way
// points outside the file.
Result<std::vector<std::uint8_t>> ReadVersionBlock(const TReadAt& read, std::uint64_t fileSize);
// Parses a VS_VERSIONINFO block (UTF-16 keys and values).
Result<TVersionResource> ParseVersionBlock(std::span<const std::uint8_t> block);

} // namespace lumexa::platform
