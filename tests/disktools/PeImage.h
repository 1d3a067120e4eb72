/*
 * Little-endian writers fill bytes in place in strings that are already sized. VersionBlock nests
 * one block inside another and writes its length last, once the value and children are in.
 * VersionInfo builds the string tables and the translation list under one root block. PeImage
 * wraps a block in DOS, PE and section headers plus a three-level resource tree, and places the
 * resource at the section's file offset.
 */
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Builds small PE images with a version resource for the tests and the fuzz corpus: one
// ".rsrc" section holding the resource tree (type 16, name 1, one language) and a
// VS_VERSIONINFO block with the given translations and string tables.
namespace lumexa::test {

struct TPeStrings
{
    std::string table; // "040904b0"
    std::vector<std::pair<std::string, std::string>> strings;
};

// Writes the low 16 bits in little-endian order in place. The string must already hold at least at
// + 2 bytes, because nothing grows it.
inline void PutU16(std::string& s, std::size_t at, std::uint32_t v)
{
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

inline void PutU32(std::string& s, std::size_t at, std::uint32_t v)
{
    PutU16(s, at, v & 0xFFFF);
    PutU16(s, at + 2, v >> 16);
}

// Version blocks start each value and child on a 4-byte boundary.
inline void Pad4(std::string& s)
{
    while (s.size() % 4)
        s.push_back('\0');
}

// One version block: header, UTF-16 key (ASCII here), value, children.
inline std::string VersionBlock(const std::string& key,
                                const std::string& value,
                                std::uint16_t valueLength,
                                bool text,
                                const std::vector<std::string>& children)
{
    // Six header bytes (total length, value length, type) are reserved now and filled in at the
    // end.
    std::string b(6, '\0');
    for (char c : key) {
        b.push_back(c);
        b.push_back('\0');
    }
    // A UTF-16 terminator, then padding up to the value.
    b.append(2, '\0');
    Pad4(b);
    b += value;
    for (const std::string& child : children) {
        Pad4(b);
        b += child;
    }
    // The total includes the children, so it is only known after they are appended.
    PutU16(b, 0, static_cast<std::uint32_t>(b.size()));
    // The caller chooses the unit: characters including the terminator for text values
    // (value.size() + 1), and bytes for binary ones (52, or 4 per translation).
    PutU16(b, 2, valueLength);
    // 1 marks a text block and 0 a binary one.
    PutU16(b, 4, text ? 1 : 0);
    return b;
}

// Widens ASCII to UTF-16LE by adding a zero high byte and a zero terminator. Non-ASCII bytes are
// not converted.
inline std::string Utf16z(const std::string& ascii)
{
    std::string u;
    for (char c : ascii) {
        u.push_back(c);
        u.push_back('\0');
    }
    u.append(2, '\0');
    return u;
}

inline std::string VersionInfo(const std::vector<std::pair<std::uint16_t, std::uint16_t>>& translations,
                               const std::vector<TPeStrings>& tables)
{
    std::vector<std::string> tableBlocks;
    for (const TPeStrings& t : tables) {
        std::vector<std::string> strings;
        for (const auto& [name, value] : t.strings)
            strings.push_back(
                VersionBlock(name, Utf16z(value), static_cast<std::uint16_t>(value.size() + 1), true, {}));
        tableBlocks.push_back(VersionBlock(t.table, "", 0, true, strings));
    }
    std::string translation;
    for (const auto& [language, codePage] : translations) {
        // Each translation is 4 bytes: the language, then the code page.
        std::string pair(4, '\0');
        PutU16(pair, 0, language);
        PutU16(pair, 2, codePage);
        translation += pair;
    }
    const std::string var =
        VersionBlock("Translation", translation, static_cast<std::uint16_t>(translation.size()), false, {});
    // A 52-byte fixed-info value with only its signature set and the version numbers left zero.
    std::string fixed(52, '\0');
    PutU32(fixed, 0, 0xFEEF04BD);
    return VersionBlock(
        "VS_VERSION_INFO",
        fixed,
        52,
        false,
        {VersionBlock("StringFileInfo", "", 0, true, tableBlocks), VersionBlock("VarFileInfo", "", 0, true, {var})});
}

inline std::string PeImage(const std::string& versionBlock)
{
    // rawAt is the section's file offset and rva its virtual address. blockAt is where the version
    // block follows the 0x58 bytes of directory tree.
    constexpr std::uint32_t rawAt = 0x200, rva = 0x1000, blockAt = 0x58;
    std::string resource(blockAt, '\0');
    PutU16(resource, 0x0E, 1); // root: one id entry
    PutU32(resource, 0x10, 16);
    // The high bit marks the offset of a subdirectory, relative to the section start.
    PutU32(resource, 0x14, 0x80000000u | 0x18);
    PutU16(resource, 0x18 + 0x0E, 1); // names
    PutU32(resource, 0x28, 1);
    PutU32(resource, 0x2C, 0x80000000u | 0x30);
    PutU16(resource, 0x30 + 0x0E, 1); // languages
    PutU32(resource, 0x40, 0x409);
    // No high bit, so this leaf points to the data entry at 0x48. Its first field is an RVA, hence
    // rva + blockAt.
    PutU32(resource, 0x44, 0x48);
    PutU32(resource, 0x48, rva + blockAt); // data entry
    PutU32(resource, 0x4C, static_cast<std::uint32_t>(versionBlock.size()));
    resource += versionBlock;

    // Headers fill the first 0x200 bytes, mostly zero, so the appended resource lands exactly at
    // rawAt.
    std::string image(rawAt, '\0');
    image[0] = 'M';
    image[1] = 'Z';
    // e_lfanew 0x40 puts the PE signature right after the DOS header.
    PutU32(image, 0x3C, 0x40);
    image.replace(0x40, 4, std::string("PE\0\0", 4));
    PutU16(image, 0x44, 0x14C);
    PutU16(image, 0x46, 1);   // sections
    PutU16(image, 0x54, 224); // optional header
    const std::size_t optional = 0x58;
    PutU16(image, optional, 0x10B);
    // Sixteen data directories of 8 bytes each start at offset 96, and entry 2, at +16, is the
    // resource directory.
    PutU32(image, optional + 92, 16);
    PutU32(image, optional + 96 + 16, rva);
    PutU32(image, optional + 96 + 20, static_cast<std::uint32_t>(resource.size()));
    // The section table follows the 224-byte optional header directly.
    const std::size_t section = optional + 224;
    image.replace(section, 5, ".rsrc");
    // Virtual size and raw size both equal the resource size, so an RVA maps to rawAt plus its
    // distance from rva.
    PutU32(image, section + 8, static_cast<std::uint32_t>(resource.size()));
    PutU32(image, section + 12, rva);
    PutU32(image, section + 16, static_cast<std::uint32_t>(resource.size()));
    PutU32(image, section + 20, rawAt);
    return image + resource;
}

} // namespace lumexa::test
