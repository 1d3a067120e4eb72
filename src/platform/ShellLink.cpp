/*
 * Reads and writes shell link files byte by byte. ParseShellLink walks the file in order: the
 * fixed header, the optional item list, the LinkInfo block through ParseLinkInfo, the counted
 * strings and the extra data blocks. Every read goes through Bytes, so no size or offset taken
 * from the file can reach past its end. BuildShellLink lays out the same parts for a drive or UNC
 * target: a header, a LinkInfo with both 8-bit and UTF-16 paths, and the strings. It appends with
 * PutU32 and patches offsets with SetU32 once the position they point to is known. ReadShellLink
 * and WriteShellLink put the file system around these two.
 */
#include "platform/ShellLink.h"

#include <array>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "platform/Types.h"
#include "platform/WindowsPath.h"

namespace lumexa::platform {

namespace {

// The fixed header is 76 bytes: size 4, class identifier 16, link flags 4, attributes 4, three
// times 24, file size 4, icon index 4, show command 4, hot key 2 and reserved 2 + 4 + 4.
// BuildShellLink appends it in this order.
constexpr std::uint32_t HeaderSize = 0x4C;
// 00021401-0000-0000-C000-000000000046 in its stored byte order.
constexpr std::array<std::uint8_t, 16> LinkClsid = {
    0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
// Bits of the LinkInfo flags word at LinkInfo offset 8. Both may be set, and ParseLinkInfo then
// fills localBasePath and networkPath independently.
constexpr std::uint32_t VolumeIdAndLocalBasePath = 0x1;
constexpr std::uint32_t CommonNetworkRelativeLinkAndPathSuffix = 0x2;
// Network provider type written into the CommonNetworkRelativeLink of every UNC target built here.
constexpr std::uint32_t WnncNetLanman = 0x00020000;
constexpr std::uint32_t ShowNormal = 1;

// A window on the file's bytes; every read names its offset and fails past the end.
class Bytes
{
public:
    explicit Bytes(std::string_view data)
        : m_data(data)
    {}
    std::size_t Size() const { return m_data.size(); }
    // The check is written as size - at rather than at + 2 > size, so an offset near the top of
    // size_t cannot wrap around and pass. On failure `value` is left untouched.
    bool U16(std::size_t at, std::uint32_t& value) const
    {
        if (at > m_data.size() || m_data.size() - at < 2)
            return false;
        value = Byte(at) | (Byte(at + 1) << 8);
        return true;
    }
    bool U32(std::size_t at, std::uint32_t& value) const
    {
        if (at > m_data.size() || m_data.size() - at < 4)
            return false;
        value = Byte(at) | (Byte(at + 1) << 8) | (Byte(at + 2) << 16) | (Byte(at + 3) << 24);
        return true;
    }
    // A zero-ended 8-bit text that starts at `at` and ends before `end`.
    bool AnsiZ(std::size_t at, std::size_t end, std::string& out) const
    {
        // Clamping end lets callers pass a bound taken from the file's own sizes. The terminator
        // must lie strictly before end, so a text that runs into the bound fails rather than being
        // cut short.
        end = std::min(end, m_data.size());
        if (at >= end)
            return false;
        const std::size_t zero = m_data.find('\0', at);
        if (zero == std::string_view::npos || zero >= end)
            return false;
        out = AnsiToUtf8(m_data.substr(at, zero - at));
        return true;
    }
    // A zero-ended UTF-16LE text within [at, end).
    bool UnicodeZ(std::size_t at, std::size_t end, std::string& out) const
    {
        end = std::min(end, m_data.size());
        // Scans whole code units from `at`, so only a zero unit at an even distance ends the text;
        // the zero high byte of 'A' (41 00) is not taken as the end. Fails when no zero unit lies
        // before end.
        for (std::size_t p = at; p + 1 < end; p += 2) {
            if (Byte(p) == 0 && Byte(p + 1) == 0)
                return Utf16ToUtf8(m_data.substr(at, p - at), out);
        }
        return false;
    }
    std::string_view Slice(std::size_t at, std::size_t count) const { return m_data.substr(at, count); }

    // Windows-1252 is the usual ANSI page; bytes above 0x7F are taken as Latin-1, which covers
    // every letter a path of that page is likely to hold.
    static std::string AnsiToUtf8(std::string_view text)
    {
        // Each byte is passed to AppendUtf8 as the code point of the same value, so byte 0xE9
        // becomes U+00E9.
        std::string out;
        for (const char c : text)
            AppendUtf8(static_cast<unsigned char>(c), out);
        return out;
    }
    static bool Utf16ToUtf8(std::string_view units, std::string& out)
    {
        out.clear();
        // The loop bound ignores an odd trailing byte.
        for (std::size_t i = 0; i + 1 < units.size(); i += 2) {
            char32_t unit = static_cast<unsigned char>(units[i]) | (static_cast<unsigned char>(units[i + 1]) << 8);
            // A high surrogate must be followed by a low one: the pair D83D DE00 gives 0x10000 +
            // (0x3D << 10) + 0x200 = 0x1F600. A missing or wrong partner, or a low surrogate on
            // its own, fails the whole text.
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                if (i + 3 >= units.size())
                    return false;
                const char32_t low =
                    static_cast<unsigned char>(units[i + 2]) | (static_cast<unsigned char>(units[i + 3]) << 8);
                if (low < 0xDC00 || low > 0xDFFF)
                    return false;
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                // Steps over the low unit; the loop's own step passes the high one.
                i += 2;
            } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                return false;
            }
            AppendUtf8(unit, out);
        }
        return true;
    }

private:
    std::uint32_t Byte(std::size_t at) const { return static_cast<unsigned char>(m_data[at]); }
    std::string_view m_data;
};

std::string JoinSuffix(const std::string& base, const std::string& suffix)
{
    if (suffix.empty())
        return base;
    if (!base.empty() && base.back() == '\\')
        return base + suffix;
    return base + "\\" + suffix;
}

// Parses the LinkInfo block at `at` and sets link's local and network paths as its flags say.
// Every inner offset is relative to `at` and checked against the block's own size. next is written
// only on success, so ParseShellLink can pass its position as both `at` and `next`.
Result<void> ParseLinkInfo(const Bytes& bytes, std::size_t at, ShellLinkInfo& link, std::size_t& next)
{
    std::uint32_t size = 0, headerSize = 0, flags = 0, volumeOffset = 0, localOffset = 0, networkOffset = 0,
                  suffixOffset = 0;
    // The smallest accepted size, 0x1C, covers the seven 32-bit fields at offsets 0 to 24. Once
    // this holds and the block fits in the file, the unchecked reads below cannot fail.
    if (!bytes.U32(at, size) || size < 0x1C || size > bytes.Size() - at)
        return Fail("the LinkInfo size is outside the file");
    if (!bytes.U32(at + 4, headerSize) || headerSize < 0x1C || headerSize > size)
        return Fail("the LinkInfo header size is wrong");
    bytes.U32(at + 8, flags);
    bytes.U32(at + 12, volumeOffset);
    bytes.U32(at + 16, localOffset);
    bytes.U32(at + 20, networkOffset);
    bytes.U32(at + 24, suffixOffset);
    const std::size_t end = at + size;
    std::uint32_t localUnicodeOffset = 0, suffixUnicodeOffset = 0;
    // A header of 0x24 or more adds the two Unicode offsets at 28 and 32. headerSize <= size keeps
    // them inside the block too.
    if (headerSize >= 0x24) {
        bytes.U32(at + 28, localUnicodeOffset);
        bytes.U32(at + 32, suffixUnicodeOffset);
    }
    // An offset counts only if it points past the header and before the block's end. Zero, the
    // value of an absent field, is always outside, because headerSize is at least 0x1C.
    auto inside = [&](std::uint32_t offset) { return offset >= headerSize && offset < size; };
    std::string suffix;
    // The Unicode suffix is preferred when its offset is set. The same suffix is joined to both
    // the local and the network path.
    if (suffixUnicodeOffset != 0) {
        if (!inside(suffixUnicodeOffset) || !bytes.UnicodeZ(at + suffixUnicodeOffset, end, suffix))
            return Fail("the common path suffix is damaged");
    } else if (suffixOffset != 0) {
        if (!inside(suffixOffset) || !bytes.AnsiZ(at + suffixOffset, end, suffix))
            return Fail("the common path suffix is damaged");
    }
    // The VolumeID must be larger than its 16-byte fixed part and fit inside the block; its
    // contents are not used further. The Unicode local path is preferred over the 8-bit one.
    if (flags & VolumeIdAndLocalBasePath) {
        std::uint32_t volumeSize = 0;
        if (!inside(volumeOffset) || !bytes.U32(at + volumeOffset, volumeSize) || volumeSize <= 0x10 ||
            volumeSize > size - volumeOffset)
            return Fail("the VolumeID is damaged");
        std::string local;
        const bool ok = localUnicodeOffset != 0
                            ? inside(localUnicodeOffset) && bytes.UnicodeZ(at + localUnicodeOffset, end, local)
                            : inside(localOffset) && bytes.AnsiZ(at + localOffset, end, local);
        if (!ok)
            return Fail("the local base path is damaged");
        link.localBasePath = JoinSuffix(local, suffix);
    }
    if (flags & CommonNetworkRelativeLinkAndPathSuffix) {
        std::uint32_t netSize = 0, netNameOffset = 0, netNameUnicodeOffset = 0;
        // The network part needs at least its 0x14-byte fixed fields and must fit inside the
        // block. Its inner offsets are relative to netAt, and its texts must end before netAt +
        // netSize.
        if (!inside(networkOffset) || !bytes.U32(at + networkOffset, netSize) || netSize < 0x14 ||
            netSize > size - networkOffset)
            return Fail("the CommonNetworkRelativeLink is damaged");
        const std::size_t netAt = at + networkOffset;
        bytes.U32(netAt + 8, netNameOffset);
        // NetNameOffsetUnicode at offset 20 is read only when NetNameOffset points past 0x14 and
        // the part is at least 0x1C bytes. Links built here write NetNameOffset 0x1C, so their
        // Unicode name is the one read back.
        if (netNameOffset > 0x14 && netSize >= 0x1C)
            bytes.U32(netAt + 20, netNameUnicodeOffset);
        std::string netName;
        const bool ok = netNameUnicodeOffset != 0
                            ? netNameUnicodeOffset < netSize &&
                                  bytes.UnicodeZ(netAt + netNameUnicodeOffset, netAt + netSize, netName)
                            : netNameOffset >= 0x14 && netNameOffset < netSize &&
                                  bytes.AnsiZ(netAt + netNameOffset, netAt + netSize, netName);
        if (!ok)
            return Fail("the network name is damaged");
        link.networkPath = JoinSuffix(netName, suffix);
    }
    next = end;
    return {};
}

// ---- writing

void PutU16(std::string& out, std::uint32_t value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

// Little-endian, low half first, matching Bytes::U32.
void PutU32(std::string& out, std::uint32_t value)
{
    PutU16(out, value & 0xFFFF);
    PutU16(out, value >> 16);
}

// Overwrites four bytes already in `out`, for offsets whose values are known only after later
// parts are appended. at + 4 must not exceed the string's size.
void SetU32(std::string& out, std::size_t at, std::uint32_t value)
{
    std::string bytes;
    PutU32(bytes, value);
    out.replace(at, 4, bytes);
}

// UTF-8 to UTF-16LE code units; false for text that is not UTF-8.
bool ToUtf16(std::string_view text, std::string& units, std::size_t& count)
{
    units.clear();
    count = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        char32_t cp = 0;
        std::size_t extra = 0;
        // The lead byte gives the payload bits and the number of continuation bytes; any other
        // lead, including a stray continuation byte, fails. Example: C3 A9 gives (0x03 << 6) |
        // 0x29 = 0xE9.
        if (c < 0x80)
            cp = c;
        else if ((c & 0xE0) == 0xC0)
            cp = c & 0x1F, extra = 1;
        else if ((c & 0xF0) == 0xE0)
            cp = c & 0x0F, extra = 2;
        else if ((c & 0xF8) == 0xF0)
            cp = c & 0x07, extra = 3;
        else
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            // Each continuation byte must exist and start with the bits 10.
            if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        i += extra + 1;
        // Code points past the 16-bit range become a surrogate pair and count as two units:
        // U+1F600 gives 0xF600, then D83D and DE00. `count` is the value the format's 16-bit
        // character counts store.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            PutU16(units, 0xD800 + (cp >> 10));
            PutU16(units, 0xDC00 + (cp & 0x3FF));
            count += 2;
        } else {
            PutU16(units, cp);
            ++count;
        }
    }
    return true;
}

// 8-bit form of a path for the ANSI fields: characters outside ASCII become '?', as a
// conversion to a code page without them does; readers take the Unicode fields first.
std::string ToAnsi(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80)
            out.push_back(static_cast<char>(c));
        else if ((c & 0xC0) != 0x80)
            out.push_back('?');
    }
    return out;
}

bool IsUncPath(std::string_view path)
{
    return path.size() > 2 && path[0] == '\\' && path[1] == '\\' && path[2] != '\\' && path[2] != '?' && path[2] != '.';
}

} // namespace

Result<ShellLinkInfo> ParseShellLink(std::string_view data)
{
    // The size cap also applies to bytes that did not come through ReadShellLink.
    if (data.size() > ShellLinkMaxSize)
        return Fail("the link is too large");
    const Bytes bytes(data);
    std::uint32_t headerSize = 0;
    // The header size must be exactly 0x4C and the file at least that long. That also keeps the
    // class identifier at 4 to 19 and the flags at 20 readable.
    if (!bytes.U32(0, headerSize) || headerSize != HeaderSize || data.size() < HeaderSize)
        return Fail("not a shell link (bad header size)");
    if (std::memcmp(data.data() + 4, LinkClsid.data(), LinkClsid.size()) != 0)
        return Fail("not a shell link (bad class identifier)");
    ShellLinkInfo link;
    bytes.U32(20, link.linkFlags);
    const std::uint32_t flags = link.linkFlags;
    std::size_t at = HeaderSize;
    if (flags & SLF_HAS_LINK_TARGET_ID_LIST) {
        std::uint32_t listSize = 0;
        // The list opens with a 16-bit size that excludes its own two bytes and must fit after
        // them.
        if (!bytes.U16(at, listSize) || listSize > data.size() - at - 2)
            return Fail("the item list is outside the file");
        // Each item names its own size; the list ends with an empty item exactly at its end.
        std::size_t item = at + 2;
        // Example: listSize 6 holds one item of size 4 and then the zero terminal item, which must
        // start at listEnd - 2. An item under 2 bytes could never advance the walk, so it is
        // refused.
        const std::size_t listEnd = at + 2 + listSize;
        for (;;) {
            std::uint32_t itemSize = 0;
            if (item + 2 > listEnd || !bytes.U16(item, itemSize))
                return Fail("the item list is damaged");
            if (itemSize == 0)
                break;
            if (itemSize < 2 || itemSize > listEnd - item)
                return Fail("the item list is damaged");
            item += itemSize;
        }
        // A terminal item anywhere but the last two bytes means the item sizes do not add up to
        // the list size.
        if (item + 2 != listEnd)
            return Fail("the item list is damaged");
        link.hasTargetIdList = true;
        at = listEnd;
    }
    // With ForceNoLinkInfo the block is still present but ignored, so only its size is read to
    // step over it.
    if ((flags & SLF_HAS_LINK_INFO) && !(flags & SLF_FORCE_NO_LINK_INFO)) {
        if (auto parsed = ParseLinkInfo(bytes, at, link, at); !parsed)
            return Fail(parsed.ErrorMessage());
    } else if (flags & SLF_HAS_LINK_INFO) {
        std::uint32_t size = 0;
        if (!bytes.U32(at, size) || size < 4 || size > data.size() - at)
            return Fail("the LinkInfo size is outside the file");
        at += size;
    }
    // The string data follows in this fixed order, each field present only when its flag is set.
    const bool unicode = flags & SLF_IS_UNICODE;
    const std::pair<std::uint32_t, std::string*> strings[] = {{SLF_HAS_NAME, &link.description},
                                                              {SLF_HAS_RELATIVE_PATH, &link.relativePath},
                                                              {SLF_HAS_WORKING_DIR, &link.workingDirectory},
                                                              {SLF_HAS_ARGUMENTS, &link.arguments},
                                                              {SLF_HAS_ICON_LOCATION, &link.iconLocation}};
    for (const auto& [flag, text] : strings) {
        if (!(flags & flag))
            continue;
        // Each string carries a 16-bit count of characters, not bytes, and has no terminator. A
        // Unicode count of 5 takes 10 bytes.
        std::uint32_t count = 0;
        if (!bytes.U16(at, count))
            return Fail("a string is outside the file");
        at += 2;
        const std::size_t length = static_cast<std::size_t>(count) * (unicode ? 2 : 1);
        if (length > data.size() - at)
            return Fail("a string is outside the file");
        if (unicode) {
            if (!Bytes::Utf16ToUtf8(bytes.Slice(at, length), *text))
                return Fail("a string is not valid UTF-16");
        } else {
            *text = Bytes::AnsiToUtf8(bytes.Slice(at, length));
        }
        at += length;
    }
    // Extra data blocks: only the advertised-shortcut marker matters here, but every block must
    // lie inside the file.
    for (;;) {
        std::uint32_t blockSize = 0;
        if (!bytes.U32(at, blockSize))
            break; // a missing terminal block is tolerated, as the shell does
        // A size below 4, such as the zero terminal block, ends the walk. The contents of larger
        // blocks are skipped unread.
        if (blockSize < 4)
            break;
        if (blockSize < 8 || blockSize > data.size() - at)
            return Fail("an extra data block is outside the file");
        at += blockSize;
    }
    // The advertised flag comes from the header's HasDarwinID bit, not from any block.
    link.advertised = flags & SLF_HAS_DARWIN_ID;
    return link;
}

// The link has no item list, relative path or icon, only LinkInfo and up to three Unicode strings.
// The target therefore travels entirely in LinkInfo.
Result<std::string> BuildShellLink(const ShellLinkFields& fields)
{
    const std::string& target = fields.target;
    const bool unc = IsUncPath(target);
    if (!unc && !IsAbsoluteDrivePath(target))
        return Fail("the target must be an absolute drive path or a UNC path: " + target);
    if (target.find('\0') != std::string::npos)
        return Fail("the target holds a zero character");
    // An empty component ("C:\a\\b") names nothing, and the reader would join it back otherwise.
    if (target.find("\\\\", 2) != std::string::npos)
        return Fail("the target has an empty component: " + target);

    // Every built link sets these two flags. A string flag is added only for a non-empty text, and
    // the reader leaves an unflagged field empty.
    std::uint32_t flags = SLF_HAS_LINK_INFO | SLF_IS_UNICODE;
    std::string strings;
    // The texts keep the reader's order: name, then working directory, then arguments.
    const std::pair<std::uint32_t, const std::string*> texts[] = {{SLF_HAS_NAME, &fields.description},
                                                                  {SLF_HAS_WORKING_DIR, &fields.workingDirectory},
                                                                  {SLF_HAS_ARGUMENTS, &fields.arguments}};
    for (const auto& [flag, text] : texts) {
        if (text->empty())
            continue;
        std::string units;
        std::size_t count = 0;
        if (!ToUtf16(*text, units, count))
            return Fail("a text is not UTF-8");
        // The count field is 16 bits, so a text over 65535 UTF-16 units is refused rather than
        // truncated.
        if (count > 0xFFFF)
            return Fail("a text is too long for a shell link");
        flags |= flag;
        PutU16(strings, static_cast<std::uint32_t>(count));
        strings += units;
    }

    // LinkInfo with the Unicode offsets (header 0x24) so that any name survives.
    std::string base = target, suffix;
    std::string share;
    if (unc) {
        // NetName is "\\server\share"; the rest is the common path suffix.
        const std::size_t server = target.find('\\', 2);
        const std::size_t shareEnd = server == std::string::npos ? std::string::npos : target.find('\\', server + 1);
        if (server == std::string::npos || server + 1 >= target.size())
            return Fail("a UNC target needs a server and a share: " + target);
        share = target.substr(0, shareEnd);
        suffix = shareEnd == std::string::npos ? "" : target.substr(shareEnd + 1);
    }
    std::string unicodeBase, unicodeSuffix;
    std::size_t ignored = 0;
    // A drive target keeps the whole path as its base with an empty suffix, while a UNC target has
    // no local base. Each UTF-16 text then gets a two-byte zero terminator.
    if (!ToUtf16(unc ? "" : base, unicodeBase, ignored) || !ToUtf16(suffix, unicodeSuffix, ignored))
        return Fail("the target is not UTF-8");
    unicodeBase += std::string(2, '\0');
    unicodeSuffix += std::string(2, '\0');

    // The zero-filled 0x24-byte header receives its offsets as each part is appended; offsets of
    // parts not written stay zero.
    std::string info(0x24, '\0');
    std::uint32_t linkInfoFlags = 0;
    if (!unc) {
        linkInfoFlags |= VolumeIdAndLocalBasePath;
        SetU32(info, 12, static_cast<std::uint32_t>(info.size()));
        std::string volume;
        // A VolumeID of 0x11 bytes: size, drive type, serial number 0, and a label offset of 0x10
        // that points at the single zero byte after the four fields, an empty label. ParseLinkInfo
        // needs more than 0x10, so this is the smallest size it accepts.
        PutU32(volume, 0x11);
        PutU32(volume, static_cast<std::uint32_t>(DriveType::Fixed));
        PutU32(volume, 0);
        PutU32(volume, 0x10);
        volume.push_back('\0');
        info += volume;
        // Example: the VolumeID ends at 0x24 + 0x11 = 0x35, so LocalBasePathOffset is 0x35.
        SetU32(info, 16, static_cast<std::uint32_t>(info.size()));
        info += ToAnsi(base);
        info.push_back('\0');
    } else {
        linkInfoFlags |= CommonNetworkRelativeLinkAndPathSuffix;
        SetU32(info, 20, static_cast<std::uint32_t>(info.size()));
        // NetName in both forms (the Unicode offsets follow when NetNameOffset is past 0x14), so
        // a share name outside ASCII survives.
        std::string unicodeShare;
        if (!ToUtf16(share, unicodeShare, ignored))
            return Fail("the target is not UTF-8");
        // The fixed part is seven 32-bit fields, 0x1C bytes, so NetNameOffset 0x1C points just
        // past them. For \\srv\sh, eight characters, the 8-bit name and its zero take 0x1C to 0x24
        // and the Unicode name starts at 0x25. The Unicode name takes 18 bytes with its
        // terminator, so the size patched at offset 0 becomes 55.
        std::string net;
        PutU32(net, 0);
        PutU32(net, 0x2); // ValidNetType
        PutU32(net, 0x1C);
        PutU32(net, 0);
        PutU32(net, WnncNetLanman);
        PutU32(net, 0); // NetNameOffsetUnicode, set below
        PutU32(net, 0); // DeviceNameOffsetUnicode: no device
        net += ToAnsi(share);
        net.push_back('\0');
        SetU32(net, 0x14, static_cast<std::uint32_t>(net.size()));
        net += unicodeShare;
        net.append(2, '\0');
        SetU32(net, 0, static_cast<std::uint32_t>(net.size()));
        info += net;
    }
    // The suffix is written in both forms for either kind of target. For a drive target it is
    // empty, and the reader then joins nothing.
    SetU32(info, 24, static_cast<std::uint32_t>(info.size()));
    info += ToAnsi(suffix);
    info.push_back('\0');
    // LocalBasePathOffsetUnicode stays zero for a UNC target, which has no local path.
    if (!unc) {
        SetU32(info, 28, static_cast<std::uint32_t>(info.size()));
        info += unicodeBase;
    }
    SetU32(info, 32, static_cast<std::uint32_t>(info.size()));
    info += unicodeSuffix;
    // The block's total size, header size and flags are patched last, once the layout is complete.
    SetU32(info, 0, static_cast<std::uint32_t>(info.size()));
    SetU32(info, 4, 0x24);
    SetU32(info, 8, linkInfoFlags);

    std::string out;
    // The header fields go in the order HeaderSize describes, followed by LinkInfo, the strings
    // and a zero terminal block. No item list is written, matching the flags.
    PutU32(out, HeaderSize);
    out.append(reinterpret_cast<const char*>(LinkClsid.data()), LinkClsid.size());
    PutU32(out, flags);
    PutU32(out, 0);       // file attributes: unknown, the target may not exist
    out.append(24, '\0'); // creation, access and write times
    PutU32(out, 0);       // file size
    PutU32(out, 0);       // icon index
    PutU32(out, ShowNormal);
    out.append(2 + 2 + 4 + 4, '\0'); // hot key and the reserved fields
    out += info;
    out += strings;
    PutU32(out, 0); // terminal block
    return out;
}

Result<ShellLinkInfo> ReadShellLink(FileSystem& files, std::string_view path)
{
    // The size is checked before reading, so an oversized file is refused without being loaded.
    const std::optional<std::uint64_t> size = files.GetFileSize(path);
    if (!size)
        return Fail(std::string(path) + ": the link cannot be read");
    if (*size > ShellLinkMaxSize)
        return Fail(std::string(path) + ": the link is too large");
    const std::optional<std::string> data = files.ReadWholeFile(path);
    if (!data)
        return Fail(std::string(path) + ": the link cannot be read");
    auto link = ParseShellLink(*data);
    if (!link)
        return Fail(std::string(path) + ": " + link.ErrorMessage());
    return link;
}

Result<void> WriteShellLink(FileSystem& files, std::string_view path, const ShellLinkFields& fields)
{
    // A build failure is passed on as it is, without the path.
    auto bytes = BuildShellLink(fields);
    if (!bytes)
        return std::move(bytes).TakeError();
    if (!files.WriteWholeFileAtomic(path, *bytes))
        return Fail(std::string(path) + ": the link cannot be written");
    return {};
}

} // namespace lumexa::platform
