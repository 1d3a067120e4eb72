/*
 * Parses and checks HTTP/1.x request and response heads from raw bytes, and offers helpers that
 * work on header lists and request targets. SplitHead cuts the bytes into lines within the line
 * and head bounds; ParseRequestHead or ParseResponseHead then checks the start line and passes the
 * lines, with the result so far, to ParseHeaders, which collects each header line whole and reads
 * Content-Length. A not-yet-complete head is distinct from a rejected one, and IsBad tells them
 * apart. The other helpers look up or replace "name: value" lines, look for a Via entry, split
 * absolute and CONNECT targets, and build Basic credentials.
 */
#include "identity/HttpHead.h"

#include <charconv>

#include "platform/Text.h"

namespace lumexa::identity {

namespace {

// RFC 9110, 5.6.2: the characters of a token (method, header name).
bool IsTokenChar(unsigned char c)
{
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// The empty string is not a token, so an empty method or header name is refused.
bool IsToken(std::string_view text)
{
    if (text.empty())
        return false;
    for (const char c : text)
        if (!IsTokenChar(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// Control characters other than tab have no place in a head line.
bool HasControl(std::string_view line)
{
    for (const char c : line) {
        const auto u = static_cast<unsigned char>(c);
        // DEL (0x7f) counts as a control character as well; tab is the only one let through.
        if ((u < 0x20 && u != '\t') || u == 0x7f)
            return true;
    }
    return false;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// "HTTP/" DIGIT "." DIGIT
bool IsVersion(std::string_view text)
{
    // Exactly one digit on each side of the dot, so "HTTP/1.1" passes and "HTTP/10.0" or "HTTP/2"
    // does not.
    return text.size() == 8 && text.substr(0, 5) == "HTTP/" && IsDigit(text[5]) && text[6] == '.' && IsDigit(text[7]);
}

std::string_view TrimBlanks(std::string_view text)
{
    // Only spaces and tabs are trimmed; a text made only of blanks becomes empty.
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

THeadParse Bad(THeadStatus status, std::string reason)
{
    // Only Status and Reason are set; every other field keeps its default.
    THeadParse result;
    result.Status = status;
    result.Reason = std::move(reason);
    return result;
}

// Splits the head into lines, enforcing the bounds. Returns Ok with the lines (the empty line
// not included) and Consumed, or Incomplete, or a bound's Bad status.
THeadParse SplitHead(std::string_view bytes, std::vector<std::string_view>& lines)
{
    std::size_t start = 0;
    for (;;) {
        // The search window ends MaxHeadLine + 2 bytes past the line's start, so a line of exactly
        // MaxHeadLine bytes followed by "\r\n" still has its LF inside the window.
        const std::size_t limit = std::min(bytes.size(), start + MaxHeadLine + 2);
        const std::size_t lf = bytes.substr(0, limit).find('\n', start);
        if (lf == std::string_view::npos) {
            // No LF yet. The line is already too long if its unterminated tail has more than
            // MaxHeadLine + 1 bytes, or exactly that many and the last is not '\r' (a '\r' there
            // could still be the CR of a maximal line). Otherwise the caller must wait for more
            // bytes.
            if (limit - start > MaxHeadLine + 1 || (limit - start == MaxHeadLine + 1 && bytes[limit - 1] != '\r'))
                return Bad(THeadStatus::BadLineTooLong, "a line is longer than 8192 bytes");
            if (bytes.size() > MaxHeadSize)
                return Bad(THeadStatus::BadHeadTooLarge, "the head is larger than 65536 bytes");
            return {};
        }
        std::string_view line = bytes.substr(start, lf - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Measured after the CR is dropped, so a bare-LF line and a CRLF line share the same
        // limit.
        if (line.size() > MaxHeadLine)
            return Bad(THeadStatus::BadLineTooLong, "a line is longer than 8192 bytes");
        // lf + 1 is the count of bytes taken up to and including this line's LF, so the whole
        // head, line ends included, must fit in MaxHeadSize.
        if (lf + 1 > MaxHeadSize)
            return Bad(THeadStatus::BadHeadTooLarge, "the head is larger than 65536 bytes");
        start = lf + 1;
        // An empty first line does not end the head: it is stored as the start line, which both
        // start-line checks then refuse. For "GET / HTTP/1.1\r\n\r\n", Consumed is 18, just past
        // the blank line.
        if (line.empty() && !lines.empty()) {
            THeadParse result;
            result.Status = THeadStatus::Ok;
            result.Consumed = start;
            return result;
        }
        lines.push_back(line);
    }
}

// The header lines: names are tokens followed at once by ":"; one Content-Length at most,
// and that one a plain decimal number.
THeadParse ParseHeaders(const std::vector<std::string_view>& lines, THeadParse result)
{
    int contentLengths = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || !IsToken(line.substr(0, colon)))
            return Bad(THeadStatus::BadHeader, "header line " + std::to_string(i) + " is not \"name: value\"");
        if (HasControl(line))
            return Bad(THeadStatus::BadHeader, "header line " + std::to_string(i) + " holds a control character");
        // Stored as the whole line, name included, in the form HeaderValue and SetHeader read
        // back.
        result.Head.Headers.emplace_back(line);
        if (!platform::EqualsNoCase(line.substr(0, colon), "Content-Length"))
            continue;
        if (++contentLengths > 1)
            return Bad(THeadStatus::BadContentLength, "more than one Content-Length");
        const std::string_view value = TrimBlanks(line.substr(colon + 1));
        std::uint64_t length = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
        // At most 18 digits keeps the value below 10^18, well inside uint64. The first-digit and
        // end checks refuse signs, leading blanks and trailing text, so "12abc" or "12, 12" fail,
        // while "  42 " is trimmed and read as 42.
        if (value.empty() || value.size() > 18 || !IsDigit(value.front()) || error != std::errc() ||
            end != value.data() + value.size())
            return Bad(THeadStatus::BadContentLength, "Content-Length \"" + std::string(value) + "\" is not a length");
        result.Head.ContentLength = length;
    }
    return result;
}

} // namespace

bool IsBad(THeadStatus status)
{
    return status != THeadStatus::Ok && status != THeadStatus::Incomplete;
}

std::size_t FindHeadEnd(std::string_view bytes, std::size_t from)
{
    // Each LF from `from` is tried as the end of a line followed by an empty one, either "\n\n" or
    // "\n\r\n". For "A\r\n\r\n", the LF at 2 is followed by "\r\n", giving 5, the index just past
    // the head.
    for (std::size_t lf = bytes.find('\n', from); lf != std::string_view::npos; lf = bytes.find('\n', lf + 1)) {
        if (lf + 1 < bytes.size() && bytes[lf + 1] == '\n')
            return lf + 2;
        if (lf + 2 < bytes.size() && bytes[lf + 1] == '\r' && bytes[lf + 2] == '\n')
            return lf + 3;
    }
    return std::string_view::npos;
}

THeadParse ParseRequestHead(std::string_view bytes)
{
    std::vector<std::string_view> lines;
    THeadParse result = SplitHead(bytes, lines);
    if (result.Status != THeadStatus::Ok)
        return result;
    const std::string_view line = lines.front();
    const std::size_t first = line.find(' ');
    // When there is no first space, `second` stays npos and the check below refuses the line.
    const std::size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    // Exactly two spaces: a third space, such as one inside the target, is refused.
    if (second == std::string_view::npos || line.find(' ', second + 1) != std::string_view::npos || HasControl(line))
        return Bad(THeadStatus::BadStartLine, "the request line is not \"METHOD target HTTP/x.y\"");
    const std::string_view method = line.substr(0, first);
    const std::string_view target = line.substr(first + 1, second - first - 1);
    const std::string_view version = line.substr(second + 1);
    // HasControl lets tabs through, so a tab inside the target is refused here; the method and
    // version checks already rule tabs out there.
    if (!IsToken(method) || target.empty() || target.find('\t') != std::string_view::npos || !IsVersion(version))
        return Bad(THeadStatus::BadStartLine, "the request line is not \"METHOD target HTTP/x.y\"");
    result.Head.StartLine = line;
    result.Head.Method = method;
    result.Head.Target = target;
    result.Head.Version = version;
    return ParseHeaders(lines, std::move(result));
}

THeadParse ParseResponseHead(std::string_view bytes)
{
    std::vector<std::string_view> lines;
    THeadParse result = SplitHead(bytes, lines);
    if (result.Status != THeadStatus::Ok)
        return result;
    const std::string_view line = lines.front();
    // "HTTP/x.y nnn" with an optional " reason".
    if (line.size() < 12 || !IsVersion(line.substr(0, 8)) || line[8] != ' ' || !IsDigit(line[9]) ||
        !IsDigit(line[10]) || !IsDigit(line[11]) || (line.size() > 12 && line[12] != ' ') || HasControl(line))
        return Bad(THeadStatus::BadStartLine, "the status line is not \"HTTP/x.y nnn reason\"");
    result.Head.StartLine = line;
    result.Head.Version = line.substr(0, 8);
    // Three ASCII digits to a number, e.g. "404" gives 4*100 + 0*10 + 4 = 404.
    result.Head.StatusCode = (line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0');
    return ParseHeaders(lines, std::move(result));
}

std::optional<std::string> HeaderValue(const std::vector<std::string>& headers, std::string_view name)
{
    for (const std::string& line : headers) {
        const std::size_t colon = line.find(':');
        // The first line whose whole name matches wins. "X:" yields an empty string, while a
        // missing header yields nullopt.
        if (colon != std::string::npos && platform::EqualsNoCase(std::string_view(line).substr(0, colon), name))
            return std::string(TrimBlanks(std::string_view(line).substr(colon + 1)));
    }
    return std::nullopt;
}

// The first line with that name is overwritten where it stands, later ones are erased, and the
// line is appended only if none existed. With ["Via: a", "Host: x", "via: b"] and ("Via", "c"),
// the list becomes ["Via: c", "Host: x"].
void SetHeader(std::vector<std::string>& headers, std::string_view name, std::string_view value)
{
    const std::string replacement = std::string(name) + ": " + std::string(value);
    bool placed = false;
    for (auto it = headers.begin(); it != headers.end();) {
        const std::size_t colon = it->find(':');
        if (colon == std::string::npos || !platform::EqualsNoCase(std::string_view(*it).substr(0, colon), name)) {
            ++it;
        } else if (!placed) {
            *it++ = replacement;
            placed = true;
        } else {
            it = headers.erase(it);
        }
    }
    if (!placed)
        headers.push_back(replacement);
}

namespace {

std::optional<std::uint16_t> ParsePort(std::string_view text)
{
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Digits only (from_chars takes no sign), at most five of them, and 1 to 65535: "00080" gives
    // 80, while "0", "+80" and "" fail.
    if (text.empty() || text.size() > 5 || error != std::errc() || end != text.data() + text.size() || value < 1 ||
        value > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

// "host", "host:port", "[v6]" or "[v6]:port"; the port stays empty when not given.
bool SplitHostPort(std::string_view authority, std::string_view& host, std::string_view& port, bool& hasPort)
{
    hasPort = false;
    // In the bracketed form the host is the text between the brackets, and anything after "]" has
    // to start with ":".
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos)
            return false;
        host = authority.substr(1, close - 1);
        const std::string_view rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':')
                return false;
            port = rest.substr(1);
            hasPort = true;
        }
        return !host.empty();
    }
    // Only the first colon splits, so "a:b:c" gives port "b:c", which ParsePort later refuses;
    // ":80" fails for its empty host.
    const std::size_t colon = authority.find(':');
    host = authority.substr(0, colon);
    if (colon != std::string_view::npos) {
        port = authority.substr(colon + 1);
        hasPort = true;
    }
    return !host.empty();
}

} // namespace

std::optional<TAbsoluteTarget> ParseAbsoluteTarget(std::string_view target)
{
    constexpr std::string_view scheme = "http://";
    // Only the http scheme, in any case, is taken; other schemes give nullopt.
    if (!platform::StartsWithNoCase(target, scheme))
        return std::nullopt;
    const std::string_view rest = target.substr(scheme.size());
    const std::size_t pathStart = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, pathStart);
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1); // user information is not sent on
    std::string_view host, port;
    bool hasPort = false;
    if (!SplitHostPort(authority, host, port, hasPort))
        return std::nullopt;
    TAbsoluteTarget result;
    result.Host = host;
    if (hasPort) {
        const auto number = ParsePort(port);
        if (!number)
            return std::nullopt;
        result.Port = *number;
    }
    std::string_view path = pathStart == std::string_view::npos ? std::string_view() : rest.substr(pathStart);
    path = path.substr(0, path.find('#'));
    result.PathAndQuery = path.empty() || path.front() != '/' ? "/" + std::string(path) : std::string(path);
    return result;
}

bool IsAbsoluteTarget(std::string_view target)
{
    // Any scheme is accepted here: a letter, then letters, digits, "+", "-" or ".". Authority-form
    // targets like "h:443" and origin-form ones like "/p" have no "://" and fail.
    const std::size_t schemeEnd = target.find("://");
    if (schemeEnd == std::string_view::npos || schemeEnd == 0)
        return false;
    const std::string_view scheme = target.substr(0, schemeEnd);
    const auto isAlpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!isAlpha(scheme.front()))
        return false;
    for (const char c : scheme)
        if (!isAlpha(c) && !IsDigit(c) && c != '+' && c != '-' && c != '.')
            return false;
    const std::string_view rest = target.substr(schemeEnd + 3);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    std::string_view host, port;
    bool hasPort = false;
    // A port is only checked if one was written.
    return SplitHostPort(authority, host, port, hasPort) && (!hasPort || ParsePort(port));
}

bool HasViaEntry(const std::vector<std::string>& headers, std::string_view receivedBy)
{
    for (const std::string& line : headers) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos || !platform::EqualsNoCase(std::string_view(line).substr(0, colon), "Via"))
            continue;
        // Each Via line may hold several comma-separated entries, and every one is examined.
        std::string_view list = std::string_view(line).substr(colon + 1);
        while (!list.empty()) {
            const std::size_t comma = list.find(',');
            const std::string_view entry = TrimBlanks(list.substr(0, comma));
            list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
            // "1.1 name" or "1.1 name (comment)": the name is the second word.
            const std::size_t space = entry.find_first_of(" \t");
            // An entry of a single word has no name to compare and is skipped.
            if (space == std::string_view::npos)
                continue;
            const std::string_view name = TrimBlanks(entry.substr(space + 1));
            if (platform::EqualsNoCase(name.substr(0, name.find_first_of(" \t")), receivedBy))
                return true;
        }
    }
    return false;
}

std::optional<TConnectTarget> ParseConnectTarget(std::string_view target)
{
    std::string_view host, port;
    bool hasPort = false;
    if (!SplitHostPort(target, host, port, hasPort))
        return std::nullopt;
    TConnectTarget result;
    result.Host = host;
    // Only a port of one to five digits is parsed. Any other port text, as in "host:abc" or
    // "host:", is ignored and the result keeps just the host. "host:99999" and "host:0" fail as a
    // whole.
    const bool numeric = !port.empty() && port.size() <= 5 && port.find_first_not_of("0123456789") == std::string::npos;
    if (hasPort && numeric) {
        const auto number = ParsePort(port);
        if (!number)
            return std::nullopt;
        result.Port = *number;
    }
    return result;
}

std::string BasicCredentials(std::string_view username, std::string_view password)
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // The username and password are joined by ":" and base64-encoded behind "Basic ".
    const std::string plain = std::string(username) + ":" + std::string(password);
    std::string encoded = "Basic ";
    std::size_t i = 0;
    // Full three-byte groups become four characters each, e.g. "a:b" (0x613a62) gives "YTpi";
    // bytes go through unsigned char so high bytes do not sign-extend.
    for (; i + 2 < plain.size(); i += 3) {
        const std::uint32_t n = static_cast<std::uint32_t>(static_cast<unsigned char>(plain[i])) << 16 |
                                static_cast<std::uint32_t>(static_cast<unsigned char>(plain[i + 1])) << 8 |
                                static_cast<unsigned char>(plain[i + 2]);
        encoded += alphabet[n >> 18 & 63];
        encoded += alphabet[n >> 12 & 63];
        encoded += alphabet[n >> 6 & 63];
        encoded += alphabet[n & 63];
    }
    // A tail of one or two bytes is padded with "=": "a:" gives "YTo=", a single byte two "=".
    if (i < plain.size()) {
        std::uint32_t n = static_cast<std::uint32_t>(static_cast<unsigned char>(plain[i])) << 16;
        if (i + 1 < plain.size())
            n |= static_cast<std::uint32_t>(static_cast<unsigned char>(plain[i + 1])) << 8;
        encoded += alphabet[n >> 18 & 63];
        encoded += alphabet[n >> 12 & 63];
        encoded += i + 1 < plain.size() ? alphabet[n >> 6 & 63] : '=';
        encoded += '=';
    }
    return encoded;
}

} // namespace lumexa::identity
