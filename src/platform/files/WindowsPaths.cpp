#include "platform/files/WindowsPaths.h"

#include <array>
#include <cstdint>

namespace lumexa::platform::files {

namespace {

bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char UpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool HasDriveLetter(std::string_view path)
{
    return path.size() >= 2 && IsLetter(path[0]) && path[1] == ':';
}

// Splits at `separator`, dropping empty pieces and ".", and resolving ".." against what came
// before (never above the start).
void AppendComponents(std::string_view text, char separator, std::vector<std::string>& components)
{
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view piece = text.substr(start, end - start);
        if (piece == "..") {
            if (!components.empty())
                components.pop_back();
        } else if (!piece.empty() && piece != ".") {
            components.emplace_back(piece);
        }
        start = end + 1;
    }
}

// The characters Windows forbids in names that a host name may hold ('/' and NUL it cannot).
constexpr std::string_view kMappedCharacters = "*?\"<>|:\\";
// U+F000 + c for c below 0x80 is EF 80 xx or EF 81 xx in UTF-8.
constexpr char kPrivateUseLead = '\xEF';

bool IsMappedCharacter(char c)
{
    return kMappedCharacters.find(c) != std::string_view::npos;
}

void AppendMapped(char c, std::string& out)
{
    const auto code = static_cast<unsigned>(0xF000u + static_cast<unsigned char>(c));
    out += static_cast<char>(0xE0u | (code >> 12));
    out += static_cast<char>(0x80u | ((code >> 6) & 0x3Fu));
    out += static_cast<char>(0x80u | (code & 0x3Fu));
}

// The character whose private-use stand-in begins at `at`, if one does.
std::optional<char> MappedCharacterAt(std::string_view text, std::size_t at)
{
    if (at + 3 > text.size() || text[at] != kPrivateUseLead)
        return std::nullopt;
    const auto second = static_cast<unsigned char>(text[at + 1]);
    const auto third = static_cast<unsigned char>(text[at + 2]);
    if ((second != 0x80 && second != 0x81) || (third & 0xC0) != 0x80)
        return std::nullopt;
    const char c = static_cast<char>(((second & 0x01u) << 6) | (third & 0x3Fu));
    if (!IsMappedCharacter(c))
        return std::nullopt;
    return c;
}

std::string Join(std::string prefix, const std::vector<std::string>& components, char separator)
{
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (i > 0)
            prefix += separator;
        prefix += components[i];
    }
    return prefix;
}

} // namespace

std::string FullWindowsPath(std::string_view path, std::string_view currentDirectory)
{
    std::string text(path);
    for (char& c : text) {
        if (c == '/')
            c = '\\';
    }
    // "\\?\C:\x" and "\??\C:\x" (the form PendingFileRenameOperations stores) name "C:\x".
    if (text.starts_with("\\\\?\\") || text.starts_with("\\??\\"))
        text.erase(0, 4);
    const bool trailingSeparator = !text.empty() && text.back() == '\\';

    std::string current(currentDirectory);
    if (!HasDriveLetter(current))
        current = "C:\\";
    const char currentLetter = UpperAscii(current[0]);

    std::string prefix;
    std::vector<std::string> components;
    if (text.starts_with("\\\\")) {
        // A UNC path: server and share stay, the rest is normalised below them.
        std::vector<std::string> unc;
        AppendComponents(std::string_view(text).substr(2), '\\', unc);
        return Join("\\\\", unc, '\\') + (trailingSeparator && !unc.empty() ? "\\" : "");
    }
    if (HasDriveLetter(text)) {
        const char letter = UpperAscii(text[0]);
        prefix = std::string(1, letter) + ":\\";
        if (text.size() > 2 && text[2] != '\\') {
            // "C:name" is relative to the current directory when that is on C:; "C:" alone is
            // the root.
            if (letter == currentLetter)
                AppendComponents(std::string_view(current).substr(2), '\\', components);
        }
        AppendComponents(std::string_view(text).substr(2), '\\', components);
    } else {
        prefix = std::string(1, currentLetter) + ":\\";
        if (!text.starts_with('\\'))
            AppendComponents(std::string_view(current).substr(2), '\\', components);
        AppendComponents(text, '\\', components);
    }
    std::string full = Join(std::move(prefix), components, '\\');
    if (trailingSeparator && !components.empty())
        full += '\\';
    return full;
}

std::optional<DrivePath> SplitDrivePath(std::string_view fullPath)
{
    if (!HasDriveLetter(fullPath) || (fullPath.size() > 2 && fullPath[2] != '\\'))
        return std::nullopt;
    DrivePath result;
    result.letter = UpperAscii(fullPath[0]);
    AppendComponents(fullPath.substr(2), '\\', result.components);
    return result;
}

std::string JoinDrivePath(char letter, const std::vector<std::string>& components, std::size_t count)
{
    std::string path = std::string(1, letter) + ":\\";
    for (std::size_t i = 0; i < count && i < components.size(); ++i) {
        if (i > 0)
            path += '\\';
        path += components[i];
    }
    return path;
}

bool HasInvalidNameCharacters(std::string_view name)
{
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20)
            return true;
        switch (c) {
        case '<':
        case '>':
        case ':':
        case '"':
        case '/':
        case '\\':
        case '|':
        case '?':
        case '*':
            return true;
        default:
            break;
        }
    }
    return false;
}

bool IsReservedDeviceName(std::string_view name)
{
    // Windows looks at the part before the first dot, ignoring blanks before the dot.
    std::string_view base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ')
        base.remove_suffix(1);
    std::string upper;
    for (const char c : base)
        upper += UpperAscii(c);
    static constexpr std::array<std::string_view, 4> kDevices{"CON", "PRN", "AUX", "NUL"};
    for (const auto device : kDevices) {
        if (upper == device)
            return true;
    }
    return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '1' &&
           upper[3] <= '9';
}

bool IsValidNewName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && !HasInvalidNameCharacters(name) && name.back() != '.' &&
           name.back() != ' ' && !IsReservedDeviceName(name);
}

bool IsValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t cp = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            cp = lead & 0x1Fu;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            cp = lead & 0x0Fu;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            cp = lead & 0x07u;
        } else {
            return false;
        }
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (next & 0x3Fu);
        }
        // Overlong forms, surrogates and code points past U+10FFFF have no UTF-16 equivalent.
        static constexpr std::array<std::uint32_t, 5> kMinimum{0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMinimum[length] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            return false;
        i += length;
    }
    return true;
}

std::optional<std::string> MapHostComponent(std::string_view hostName)
{
    std::string out;
    out.reserve(hostName.size() + 8);
    for (std::size_t i = 0; i < hostName.size(); ++i) {
        const char c = hostName[i];
        if (IsMappedCharacter(c)) {
            AppendMapped(c, out);
            continue;
        }
        if (MappedCharacterAt(hostName, i))
            return std::nullopt;
        out += c;
    }
    return out;
}

std::optional<std::string> WindowsNameOfHost(std::string_view hostName)
{
    // Most names hold nothing to map: checked as they are, without a copy.
    const bool plain = hostName.find_first_of(kMappedCharacters) == std::string_view::npos &&
                       hostName.find(kPrivateUseLead) == std::string_view::npos;
    if (plain) {
        if (!IsValidNewName(hostName) || !IsValidUtf8(hostName))
            return std::nullopt;
        return std::string(hostName);
    }
    auto mapped = MapHostComponent(hostName);
    if (!mapped || !IsValidNewName(*mapped) || !IsValidUtf8(*mapped))
        return std::nullopt;
    return mapped;
}

std::string HostNameOfWindows(std::string_view windowsName)
{
    if (windowsName.find(kPrivateUseLead) == std::string_view::npos)
        return std::string(windowsName);
    std::string out;
    out.reserve(windowsName.size());
    for (std::size_t i = 0; i < windowsName.size(); ++i) {
        if (const auto c = MappedCharacterAt(windowsName, i)) {
            out += *c;
            i += 2;
            continue;
        }
        out += windowsName[i];
    }
    return out;
}

std::optional<std::string> NormaliseHostPath(std::string_view path)
{
    if (!path.starts_with('/'))
        return std::nullopt;
    std::vector<std::string> components;
    AppendComponents(path, '/', components);
    return Join("/", components, '/');
}

} // namespace lumexa::platform::files
