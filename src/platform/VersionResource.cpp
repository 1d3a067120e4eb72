/*
 * Finds the first version resource of a PE file and parses it into translations and string tables.
 * ReadVersionBlock reads only through the caller's callback. It follows the DOS header to the PE
 * headers, takes the resource table from the optional header, maps addresses to file offsets
 * through the section table, and walks three directory levels to the data entry, whose bytes it
 * returns. ParseVersionBlock walks such bytes as nested blocks with ReadBlock and ForEachChild,
 * each child bounded by its parent's end. The two steps share no state, so the bytes given to the
 * parser may come from any source.
 */
#include "platform/VersionResource.h"

#include <algorithm>
#include <array>

#include "platform/Text.h"

namespace lumexa::platform {

namespace {

// The resource type id matched at the first directory level; entries with any other id there are
// skipped.
constexpr std::uint32_t RtVersion = 16;
// Resource directories nest three levels deep (type, name, language); deeper or looping
// entries are malformed.
constexpr int MaxDirectoryEntries = 4096;

// Little-endian 16-bit read; the caller must already have checked that two bytes are there.
std::uint16_t U16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Little-endian 32-bit read; the caller must already have checked that four bytes are there.
std::uint32_t U32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// One section header reduced to what address mapping needs; rawSize is clipped to the file's end
// when the table is read.
struct TSection
{
    std::uint32_t virtualAddress = 0;
    std::uint32_t virtualSize = 0;
    std::uint32_t rawSize = 0;
    std::uint32_t rawOffset = 0;
};

// The file offset of `length` bytes at relative virtual address `rva`, when one section holds
// all of them in the file's raw data.
bool RvaToOffset(const std::vector<TSection>& sections, std::uint32_t rva, std::uint32_t length, std::uint64_t& offset)
{
    // Example: a section at 0x1000 with virtual size 0x300, raw size 0x200 and raw offset 0x400
    // maps rva 0x1100 of length 0x80 to 0x500, since 0x100 + 0x80 fits in 0x200.
    for (const TSection& s : sections) {
        // The larger size counts so that an address in a section's zero-filled tail still finds
        // its section and fails below, instead of going on to a later section.
        const std::uint64_t span = std::max(s.virtualSize, s.rawSize);
        if (rva < s.virtualAddress || rva - s.virtualAddress >= span)
            continue;
        const std::uint64_t inside = rva - s.virtualAddress;
        if (inside + length > s.rawSize)
            return false;
        offset = static_cast<std::uint64_t>(s.rawOffset) + inside;
        return true;
    }
    return false;
}

// The UTF-8 text of UTF-16LE code units up to the first NUL or `end`; `at` moves past the NUL.
std::string ReadUtf16(std::span<const std::uint8_t> data, std::size_t& at, std::size_t end)
{
    std::string text;
    // Stops at `end` even without a NUL; an odd trailing byte is left unread.
    while (at + 2 <= end) {
        char32_t unit = U16(data.data() + at);
        at += 2;
        if (unit == 0)
            return text;
        // A high unit followed by a low one forms one code point: D83D then DE00 gives 0x1F600.
        if (unit >= 0xD800 && unit <= 0xDBFF && at + 2 <= end) {
            const char32_t low = U16(data.data() + at);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                at += 2;
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            }
        }
        if (unit >= 0xD800 && unit <= 0xDFFF)
            unit = 0xFFFD; // a lone surrogate
        AppendUtf8(unit, text);
    }
    // No NUL before `end`: the text so far is returned and `at` is set to `end`.
    at = end;
    return text;
}

std::size_t Align4(std::size_t at)
{
    // Rounds up to a multiple of 4 (5 -> 8, 8 -> 8), since key, value and children start on 4-byte
    // boundaries.
    return (at + 3) & ~static_cast<std::size_t>(3);
}

// One block of the version tree: wLength, wValueLength, wType, key, value, children.
struct TBlock
{
    std::string key;
    std::size_t valueAt = 0;
    std::size_t valueLength = 0; // as stored: bytes for binary values, characters for text
    bool text = false;
    std::size_t childrenAt = 0;
    std::size_t end = 0;
};

Result<TBlock> ReadBlock(std::span<const std::uint8_t> data, std::size_t at, std::size_t limit)
{
    if (at + 6 > limit)
        return Fail("a version block runs past its parent");
    TBlock block;
    // wLength covers the whole block including its children, so it bounds everything read for it;
    // under 6 it could not hold its own header.
    const std::size_t length = U16(data.data() + at);
    if (length < 6 || at + length > limit)
        return Fail("a version block has a bad length");
    block.end = at + length;
    block.valueLength = U16(data.data() + at + 2);
    block.text = U16(data.data() + at + 4) == 1;
    std::size_t p = at + 6;
    block.key = ReadUtf16(data, p, block.end);
    // Value and children start are clamped to the block end, so a short block gives empty parts
    // instead of offsets past it.
    block.valueAt = std::min(Align4(p), block.end);
    // Example: a block at 0 whose key has 15 characters takes 32 bytes for key and NUL, so p = 38
    // and valueAt = 40; a 52-byte binary value puts the children at 92, a 52-character text value
    // at 144.
    const std::size_t valueBytes = block.text ? block.valueLength * 2 : block.valueLength;
    block.childrenAt = std::min(Align4(block.valueAt + std::min(valueBytes, block.end - block.valueAt)), block.end);
    return block;
}

// Visits the blocks between parent.childrenAt and parent.end in order; a tail under 6 bytes is
// ignored, and the first malformed child or failing visit ends the walk with its status.
template <class TVisit> Status ForEachChild(std::span<const std::uint8_t> data, const TBlock& parent, TVisit visit)
{
    for (std::size_t at = parent.childrenAt; at + 6 <= parent.end;) {
        Result<TBlock> child = ReadBlock(data, at, parent.end);
        if (!child)
            return std::move(child).TakeError();
        if (Status s = visit(*child); !s)
            return s;
        at = Align4(child->end);
    }
    return {};
}

} // namespace

bool TVersionResource::Query(std::string_view table, std::string_view name, std::string& value) const
{
    // Every table with a matching key is searched, and within each the first matching name wins.
    for (const TStringTable& t : tables) {
        if (!EqualsNoCase(t.key, table))
            continue;
        for (const auto& [n, v] : t.strings) {
            if (EqualsNoCase(n, name)) {
                value = v;
                return true;
            }
        }
    }
    return false;
}

Result<std::vector<std::uint8_t>> ReadVersionBlock(const TReadAt& read, std::uint64_t fileSize)
{
    // The DOS header: 64 bytes starting with 'MZ', whose 32-bit field at 0x3C gives the offset of
    // the PE header.
    std::array<std::uint8_t, 64> dos{};
    if (fileSize < dos.size() || !read(0, dos.data(), dos.size()) || dos[0] != 'M' || dos[1] != 'Z')
        return Fail("not an executable file");
    const std::uint64_t peAt = U32(dos.data() + 0x3C);
    std::array<std::uint8_t, 24> pe{};
    // The 4-byte signature plus the 20-byte file header; the section count is read at 6 and the
    // optional header's size at 20.
    if (peAt + pe.size() > fileSize || !read(peAt, pe.data(), pe.size()) || U32(pe.data()) != 0x00004550)
        return Fail("not a PE file");
    const std::uint16_t sectionCount = U16(pe.data() + 6);
    const std::uint16_t optionalSize = U16(pe.data() + 20);
    std::vector<std::uint8_t> optional(optionalSize);
    if (peAt + 24 + optionalSize > fileSize || optionalSize < 2 || !read(peAt + 24, optional.data(), optionalSize))
        return Fail("the PE optional header is cut short");
    const std::uint16_t magic = U16(optional.data());
    // The optional header's first 16 bits choose one of two layouts, which place the count of
    // directory entries at different offsets; any other value is refused.
    const std::size_t countAt = magic == 0x20B ? 108 : magic == 0x10B ? 92 : 0;
    if (countAt == 0)
        return Fail("unknown PE optional header");
    // Eight bytes per entry follow the count; the third entry (index 2), which holds the resource
    // table's address and size, must be present.
    if (countAt + 4 > optionalSize || U32(optional.data() + countAt) < 3 || countAt + 4 + 3 * 8 > optionalSize)
        return Fail("no resource directory");
    const std::uint32_t resourceRva = U32(optional.data() + countAt + 4 + 2 * 8);
    const std::uint32_t resourceSize = U32(optional.data() + countAt + 4 + 2 * 8 + 4);
    if (resourceRva == 0 || resourceSize == 0)
        return Fail("no resources");

    std::vector<TSection> sections;
    const std::uint64_t sectionsAt = peAt + 24 + optionalSize;
    // The whole table is bounds-checked once, then each 40-byte header is read separately.
    if (sectionsAt + static_cast<std::uint64_t>(sectionCount) * 40 > fileSize)
        return Fail("the section table is cut short");
    for (std::uint16_t i = 0; i < sectionCount; ++i) {
        std::array<std::uint8_t, 40> h{};
        if (!read(sectionsAt + i * 40ull, h.data(), h.size()))
            return Fail("the section table is cut short");
        // The fields at 12, 8, 16 and 20 fill virtualAddress, virtualSize, rawSize and rawOffset
        // in that order.
        TSection s{U32(h.data() + 12), U32(h.data() + 8), U32(h.data() + 16), U32(h.data() + 20)};
        // With rawOffset 1000, rawSize 500 and a 1200-byte file, rawSize becomes 200; a raw offset
        // past the end gives 0.
        if (static_cast<std::uint64_t>(s.rawOffset) + s.rawSize > fileSize)
            s.rawSize = static_cast<std::uint32_t>(fileSize > s.rawOffset ? fileSize - s.rawOffset : 0);
        sections.push_back(s);
    }

    // Offsets inside the resource tree are relative to its start and must stay inside it.
    auto readResource = [&](std::uint32_t relative, void* buffer, std::uint32_t length) {
        std::uint64_t offset = 0;
        // The check against resourceSize comes first, so an offset beyond the resource table is
        // refused before any mapping or read.
        return static_cast<std::uint64_t>(relative) + length <= resourceSize &&
               RvaToOffset(sections, resourceRva + relative, length, offset) && read(offset, buffer, length);
    };
    // Type 16, then the first name, then the first language.
    std::uint32_t directory = 0;
    for (int level = 0; level < 3; ++level) {
        std::array<std::uint8_t, 16> head{};
        if (!readResource(directory, head.data(), head.size()))
            return Fail("the resource directory is cut short");
        // Named and numbered entries are counted together; each takes 8 bytes after the 16-byte
        // directory header.
        const int count = U16(head.data() + 12) + U16(head.data() + 14);
        if (count > MaxDirectoryEntries)
            return Fail("the resource directory is too large");
        bool found = false;
        for (int i = 0; i < count && !found; ++i) {
            std::array<std::uint8_t, 8> entry{};
            if (!readResource(directory + 16 + 8 * static_cast<std::uint32_t>(i), entry.data(), entry.size()))
                return Fail("the resource directory is cut short");
            const std::uint32_t id = U32(entry.data());
            // Only level 0 filters; at the name and language levels the first entry is taken.
            if (level == 0 && id != RtVersion)
                continue;
            const std::uint32_t target = U32(entry.data() + 4);
            const bool isDirectory = (target & 0x80000000u) != 0;
            // The first two levels must lead to subdirectories and the third to a data entry; a
            // mismatch is refused.
            if (isDirectory != (level < 2))
                return Fail("the resource directory is malformed");
            const std::uint32_t next = target & 0x7FFFFFFFu;
            // Each subdirectory must lie after the current one, so the walk only moves forward and
            // cannot cycle; the data entry reached at level 2 is not held to this.
            if (next <= directory && level < 2)
                return Fail("the resource directory loops");
            directory = next;
            found = true;
        }
        if (!found)
            return Fail("no version resource");
    }
    std::array<std::uint8_t, 16> dataEntry{};
    if (!readResource(directory, dataEntry.data(), dataEntry.size()))
        return Fail("the version resource entry is cut short");
    // The data entry gives an address in the image, not an offset inside the resource table, so it
    // is mapped directly and need only lie within one section's raw data.
    const std::uint32_t dataRva = U32(dataEntry.data());
    const std::uint32_t dataSize = U32(dataEntry.data() + 4);
    // Caps the allocation at MaxVersionBlockSize whatever size the file claims.
    if (dataSize == 0 || dataSize > MaxVersionBlockSize)
        return Fail("the version resource has a bad size");
    std::uint64_t offset = 0;
    if (!RvaToOffset(sections, dataRva, dataSize, offset))
        return Fail("the version resource lies outside the file");
    std::vector<std::uint8_t> block(dataSize);
    if (!read(offset, block.data(), block.size()))
        return Fail("the version resource is cut short");
    return block;
}

Result<TVersionResource> ParseVersionBlock(std::span<const std::uint8_t> data)
{
    // The root may span at most the whole buffer; bytes after its wLength are ignored.
    Result<TBlock> root = ReadBlock(data, 0, data.size());
    if (!root)
        return std::move(root).TakeError();
    if (root->key != "VS_VERSION_INFO")
        return Fail("not a version resource");
    TVersionResource resource;
    // Only VarFileInfo and StringFileInfo children are read; any other key is skipped without
    // error.
    Status walked = ForEachChild(data, *root, [&](const TBlock& info) -> Status {
        if (info.key == "VarFileInfo") {
            return ForEachChild(data, info, [&](const TBlock& var) -> Status {
                if (var.key != "Translation")
                    return {};
                // Translation is a binary value, so valueLength counts bytes: 8 bytes give two
                // language and code-page pairs, and a remainder under 4 bytes is dropped.
                const std::size_t end = std::min(var.valueAt + var.valueLength, var.end);
                for (std::size_t at = var.valueAt; at + 4 <= end; at += 4)
                    resource.translations.emplace_back(U16(data.data() + at), U16(data.data() + at + 2));
                return {};
            });
        }
        if (info.key == "StringFileInfo") {
            return ForEachChild(data, info, [&](const TBlock& table) -> Status {
                // Each string table is kept in file order, even one with no strings.
                TVersionResource::TStringTable strings{table.key, {}};
                Status s = ForEachChild(data, table, [&](const TBlock& entry) -> Status {
                    // The value runs to its NUL; its stored length is not trusted (some
                    // linkers count bytes, others characters).
                    std::size_t at = entry.valueAt;
                    strings.strings.emplace_back(entry.key, ReadUtf16(data, at, entry.end));
                    return {};
                });
                // An error in any entry fails the whole parse, not just this table.
                if (!s)
                    return s;
                resource.tables.push_back(std::move(strings));
                return {};
            });
        }
        return {};
    });
    if (!walked)
        return std::move(walked).TakeError();
    return resource;
}

} // namespace lumexa::platform
