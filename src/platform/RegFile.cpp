/*
 * Reads and writes the text form of registry exports. Parse turns a whole text into a list of Op
 * records. ParseText strips or converts the byte order mark, splits the lines and checks the
 * header, then hands each line to ParseKeyLine or ParseValueLine; errors are thrown as
 * ParseFailure, and only Parse turns them into a "line N: reason" failure. Writer builds the text
 * key by key, writing each value as a quoted string, dword: or hex form that the reader accepts
 * back unchanged. SplitKeyPath, ValidValueName and CharCount hold the name limits that both this
 * reader and the registry apply.
 */
#include "platform/RegFile.h"

#include <utility>

#include "platform/Text.h"

namespace lumexa::platform::regfile {

namespace {

// Either header is accepted on read; Writer always writes this one.
constexpr std::string_view kHeader4 = "REGEDIT4";
constexpr std::string_view kHeader5 = "Windows Registry Editor Version 5.00";

// CR counts as blank, so a stray CR at a line end or around a name is trimmed like a space; LF is
// never blank because lines are split on it first.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view TrimLeft(std::string_view text)
{
    std::size_t first = 0;
    while (first < text.size() && IsBlank(text[first]))
        ++first;
    return text.substr(first);
}

std::string_view TrimRight(std::string_view text)
{
    std::size_t last = text.size();
    while (last > 0 && IsBlank(text[last - 1]))
        --last;
    return text.substr(0, last);
}

std::string_view TrimBoth(std::string_view text)
{
    return TrimRight(TrimLeft(text));
}

// Returns -1 for a non-digit so callers can tell it apart from the digit 0; both letter cases are
// accepted.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Parses 1 to 8 hex digits making up the whole of `text`.
bool ParseHex32(std::string_view text, std::uint32_t& value)
{
    // At most 8 digits keeps the shifts below from losing bits: 'ffffffff' is the largest accepted
    // value, and '100000000' fails instead of wrapping. Example: '2a' gives 0x2, then 0x2a, which
    // is 42.
    if (text.empty() || text.size() > 8)
        return false;
    value = 0;
    for (const char c : text) {
        const int digit = HexValue(c);
        if (digit < 0)
            return false;
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    return true;
}

// Length of the valid UTF-8 sequence at `pos`, or 0 when the bytes there are not one
// (overlong forms, surrogates and code points above U+10FFFF are invalid).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t pos)
{
    const auto lead = static_cast<unsigned char>(text[pos]);
    // ASCII bytes are one-byte sequences. Lead bytes C0, C1 and F5 to FF, and any stray
    // continuation byte, fall to the final else and are invalid.
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        cp = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the text is invalid, so the loop below never reads past
    // it.
    if (text.size() - pos < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[pos + i]);
        if ((next & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (next & 0x3F);
    }
    // Example: E0 80 80 decodes to 0, below the three-byte minimum of 0x800, so the overlong form
    // is rejected; ED A0 80 decodes to 0xD800, a surrogate.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return length;
}

// Thrown by Fail and caught only in Parse; `line` is already 1-based.
struct ParseFailure
{
    int line;
    std::string message;
};

[[noreturn]] void Fail(std::size_t lineIndex, std::string message)
{
    // Line indexes are 0-based throughout the reader; the +1 is applied only here.
    throw ParseFailure{static_cast<int>(lineIndex + 1), std::move(message)};
}

// UTF-16LE (after its BOM) to UTF-8. Unpaired surrogates and an odd byte count are errors.
std::string Utf16LeToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    // Counts the LFs converted so far, so an encoding error is reported on the line it would
    // occupy in the converted text.
    std::size_t lines = 0;
    auto unit = [&](std::size_t at) {
        return static_cast<char32_t>(static_cast<unsigned char>(bytes[at]) |
                                     (static_cast<unsigned char>(bytes[at + 1]) << 8));
    };
    std::size_t pos = 0;
    // Only whole 16-bit units are read. A trailing single byte ends the loop with pos one short of
    // the size, and the check after the loop reports it.
    while (pos + 1 < bytes.size()) {
        char32_t cp = unit(pos);
        pos += 2;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (pos + 1 >= bytes.size())
                Fail(lines, "invalid UTF-16 text: unpaired surrogate");
            const char32_t low = unit(pos);
            if (low < 0xDC00 || low > 0xDFFF)
                Fail(lines, "invalid UTF-16 text: unpaired surrogate");
            pos += 2;
            // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            Fail(lines, "invalid UTF-16 text: unpaired surrogate");
        }
        if (cp == '\n')
            ++lines;
        AppendUtf8(cp, out);
    }
    if (pos != bytes.size())
        Fail(lines, "invalid UTF-16 text: odd number of bytes");
    return out;
}

// Splits on LF and drops one CR before it, so CR LF and LF files give the same lines. A final line
// end adds no empty line, and an empty text gives no lines at all.
std::vector<std::string_view> SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Reads a quoted string starting at text[pos] == '"'; on return `pos` is past the closing
// quote. Only \\ and \" are escapes.
void ParseQuoted(std::string_view text, std::size_t& pos, std::string& out, std::size_t lineIndex, const char* what)
{
    ++pos; // opening quote
    while (pos < text.size()) {
        const char c = text[pos];
        if (c == '"') {
            ++pos;
            return;
        }
        if (c == '\\') {
            // A backslash as the last character leaves the loop, and the string is reported as
            // unterminated.
            if (pos + 1 >= text.size())
                break;
            const char next = text[pos + 1];
            if (next != '\\' && next != '"')
                Fail(lineIndex,
                     std::string("unknown escape '\\") + next + "' in " + what + " (only \\\\ and \\\" are allowed)");
            // The backslash is dropped and the next character kept, which undoes what Quote adds.
            out += next;
            pos += 2;
            continue;
        }
        out += c;
        ++pos;
    }
    Fail(lineIndex, std::string("unterminated ") + what + ": the closing '\"' is missing");
}

// Hex bytes "01,02,..." with "\" continuations. `rest` is what follows "hex:" on the line
// `lineIndex`, which advances past every continuation line used.
std::vector<std::uint8_t>
ParseHexBytes(std::string_view rest, const std::vector<std::string_view>& lines, std::size_t& lineIndex)
{
    std::vector<std::uint8_t> data;
    std::string_view cur = rest;
    for (;;) {
        cur = TrimLeft(cur);
        if (cur.empty())
            break;
        // A backslash continues the data on the next line and must be the last thing on its line.
        // lineIndex is shared with ParseText, so the lines consumed here are not parsed again as
        // key or value lines.
        if (cur[0] == '\\') {
            if (!TrimLeft(cur.substr(1)).empty())
                Fail(lineIndex, "unexpected text after the '\\' that continues hex data");
            ++lineIndex;
            if (lineIndex >= lines.size())
                Fail(lineIndex - 1, "hex data continues past the end of the file");
            cur = TrimLeft(lines[lineIndex]);
            if (cur.empty())
                Fail(lineIndex, "empty line where hex data should continue");
            continue;
        }
        const int high = HexValue(cur[0]);
        if (high < 0)
            Fail(lineIndex, "bad hex byte '" + std::string(cur.substr(0, 1)) + "' in hex data");
        int byte = high;
        std::size_t used = 1;
        // The second hex digit is optional: '1' reads as byte 0x01, while 'abc' reads 0xab and
        // then fails at 'c' for want of a comma.
        if (cur.size() > 1 && HexValue(cur[1]) >= 0) {
            byte = high * 16 + HexValue(cur[1]);
            used = 2;
        }
        data.push_back(static_cast<std::uint8_t>(byte));
        cur = TrimLeft(cur.substr(used));
        if (cur.empty())
            break;
        // After a comma the rest may be empty, which makes a trailing comma legal, or may be a
        // backslash continuation.
        if (cur[0] == ',') {
            cur.remove_prefix(1);
            continue;
        }
        // A continuation straight after a byte, with no comma before it, is accepted as well.
        if (cur[0] == '\\')
            continue;
        Fail(lineIndex, "expected ',' between hex bytes");
    }
    return data;
}

// Validates one '[...]' line and appends a CreateKey or DeleteKey op. haveKey is set only for a
// CreateKey, so ParseValueLine rejects value lines that follow a deletion.
void ParseKeyLine(std::string_view line, std::size_t lineIndex, std::vector<Op>& ops, bool& haveKey)
{
    const std::string_view trimmed = TrimRight(line);
    if (trimmed.size() < 2 || trimmed.back() != ']')
        Fail(lineIndex, "a key line must end with ']'");
    std::string_view inner = trimmed.substr(1, trimmed.size() - 2);
    // A leading '-' marks a deletion: '[-HKEY_CURRENT_USER\Software\X]' deletes that key and its
    // subtree.
    const bool remove = !inner.empty() && inner[0] == '-';
    if (remove)
        inner.remove_prefix(1);
    if (inner.empty())
        Fail(lineIndex, "empty key name");
    // Trailing CRs have already been trimmed, so only a CR inside the brackets reaches this check.
    if (inner.find('\r') != std::string_view::npos)
        Fail(lineIndex, "carriage return inside a key name");
    // The text before the first backslash names the root: 'HKCU\Software' gives HKEY_CURRENT_USER
    // and 'Software'.
    const auto split = Registry::SplitKeyName(inner);
    if (!split)
        Fail(lineIndex, "unknown root key '" + std::string(inner.substr(0, inner.find('\\'))) + "'");
    const HKEY root = split->first;
    if (root == HKEY_PERFORMANCE_DATA || root == HKEY_DYN_DATA)
        Fail(lineIndex, Registry::RootName(root) + " has no stored keys");
    std::vector<std::string_view> parts;
    // SplitKeyPath alone would drop one leading backslash, so a doubled backslash right after the
    // root is rejected here as an empty name.
    if ((!split->second.empty() && split->second[0] == '\\') || !SplitKeyPath(split->second, parts))
        Fail(lineIndex,
             "invalid key name (empty name between backslashes, a name over 255 characters or "
             "more than 512 levels)");
    // A deletion must name at least one level below the root.
    if (remove && parts.empty())
        Fail(lineIndex, "refusing to delete the whole root " + Registry::RootName(root));
    Op op;
    op.kind = remove ? OpKind::DeleteKey : OpKind::CreateKey;
    op.line = static_cast<int>(lineIndex + 1);
    op.root = root;
    // The path is rebuilt from the validated pieces, so a trailing backslash is dropped and
    // ImportReg can split the path again without a failure.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i)
            op.path += '\\';
        op.path += parts[i];
    }
    ops.push_back(std::move(op));
    haveKey = !remove;
}

// Parses one name=data line and appends a SetValue or DeleteValue op, consuming any hex
// continuation lines through lineIndex. The caller passes a left-trimmed, non-empty line that
// starts with '@' or '"'.
void ParseValueLine(std::string_view line,
                    const std::vector<std::string_view>& lines,
                    std::size_t& lineIndex,
                    std::vector<Op>& ops,
                    bool haveKey)
{
    const std::size_t startIndex = lineIndex;
    if (!haveKey)
        Fail(lineIndex, "value line before any key line (or after a key deletion)");
    Op op;
    op.line = static_cast<int>(lineIndex + 1);
    std::size_t pos = 0;
    // '@' is the default value and leaves op.name empty.
    if (line[0] == '@')
        pos = 1;
    else
        ParseQuoted(line, pos, op.name, lineIndex, "value name");
    if (!ValidValueName(op.name))
        Fail(lineIndex, "value name longer than 16383 characters");
    if (op.name.find('\r') != std::string::npos)
        Fail(lineIndex, "carriage return inside a value name");
    while (pos < line.size() && IsBlank(line[pos]))
        ++pos;
    if (pos >= line.size() || line[pos] != '=')
        Fail(lineIndex, "missing '=' after the value name");
    ++pos;
    const std::string_view rest = TrimLeft(line.substr(pos));
    // A string value is stored as its bytes plus one terminating NUL, the same layout StringBytes
    // produces for REG_SZ.
    if (!rest.empty() && rest[0] == '"') {
        std::string text;
        std::size_t at = 0;
        ParseQuoted(rest, at, text, lineIndex, "string");
        if (!TrimLeft(rest.substr(at)).empty())
            Fail(lineIndex, "unexpected text after the closing '\"' of the string");
        op.kind = OpKind::SetValue;
        op.type = RegType::Sz;
        op.data.assign(text.begin(), text.end());
        op.data.push_back(0);
    } else if (TrimRight(rest) == "-") {
        op.kind = OpKind::DeleteValue;
    } else if (StartsWithNoCase(rest, "dword:")) {
        // dword data is stored as 4 little-endian bytes: 'dword:0000002a' gives 2a 00 00 00.
        std::uint32_t value = 0;
        if (!ParseHex32(TrimRight(rest.substr(6)), value))
            Fail(lineIndex, "bad dword value: expected 1 to 8 hex digits after 'dword:'");
        op.kind = OpKind::SetValue;
        op.type = RegType::Dword;
        for (int i = 0; i < 4; ++i)
            op.data.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    } else if (StartsWithNoCase(rest, "hex")) {
        std::string_view after = rest.substr(3);
        RegType type = RegType::Binary;
        // hex(N) takes the type from N read as hex: 'hex(7):' gives type 7 and 'hex():' fails.
        // Plain 'hex:' is Binary.
        if (!after.empty() && after[0] == '(') {
            const std::size_t close = after.find(')');
            std::uint32_t number = 0;
            if (close == std::string_view::npos || !ParseHex32(after.substr(1, close - 1), number))
                Fail(lineIndex, "bad hex(type): expected 1 to 8 hex digits between the parentheses");
            type = static_cast<RegType>(number);
            after.remove_prefix(close + 1);
        }
        if (after.empty() || after[0] != ':')
            Fail(lineIndex, "expected ':' after 'hex'");
        op.kind = OpKind::SetValue;
        op.type = type;
        op.data = ParseHexBytes(after.substr(1), lines, lineIndex);
    } else {
        Fail(startIndex, "unknown value data: expected \"text\", dword:, hex:, hex(type): or -");
    }
    ops.push_back(std::move(op));
}

void ParseText(std::string_view input, std::vector<Op>& ops)
{
    // `converted` owns the UTF-16 text once it has been converted to UTF-8. It must outlive
    // `lines`, whose views point into it.
    std::string converted;
    std::string_view text = input;
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    } else if (text.size() >= 2 && text.substr(0, 2) == "\xFF\xFE") {
        converted = Utf16LeToUtf8(text.substr(2));
        text = converted;
    }
    const std::vector<std::string_view> lines = SplitLines(text);
    // NUL is rejected in every line before parsing starts, including lines that would later be
    // skipped as comments.
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find('\0') != std::string_view::npos)
            Fail(i, "NUL character in the text");

    std::size_t index = 0;
    // Blank lines before the header are allowed. An all-blank file is reported on its last line.
    while (index < lines.size() && TrimBoth(lines[index]).empty())
        ++index;
    if (index >= lines.size())
        Fail(index == 0 ? 0 : index - 1, "empty file: the REGEDIT4 header is missing");
    const std::string_view header = TrimBoth(lines[index]);
    if (header != kHeader4 && header != kHeader5)
        Fail(index, "missing header: the first line must be REGEDIT4");

    bool haveKey = false;
    // ParseValueLine may move index past hex continuation lines, so the loop resumes after them.
    for (++index; index < lines.size(); ++index) {
        const std::string_view line = TrimLeft(lines[index]);
        // A line that starts with ';' is a comment, even when it is indented.
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[')
            ParseKeyLine(line, index, ops, haveKey);
        else if (line[0] == '@' || line[0] == '"')
            ParseValueLine(line, lines, index, ops, haveKey);
        else
            Fail(index, "unexpected text: expected [key], \"name\"=value, @=value or a ; comment");
    }
}

// Escapes only the backslash and the double quote, the two escapes ParseQuoted accepts, so the
// quoted text reads back exactly.
std::string Quote(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

bool WritableName(std::string_view name)
{
    // The reader splits lines on LF and rejects NUL and CR in names, so such names cannot be
    // written. The explicit length of 3 keeps the NUL in the search set.
    return name.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

} // namespace

// Counts the bytes whose top two bits are not 10, so each UTF-8 lead byte counts once: 'aé' (61 C3
// A9) gives 2.
std::size_t CharCount(std::string_view text)
{
    std::size_t count = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    return count;
}

bool SplitKeyPath(std::string_view path, std::vector<std::string_view>& parts)
{
    // parts is cleared on entry and again on failure, so a false return never leaves partial
    // pieces.
    parts.clear();
    if (!path.empty() && path.front() == '\\')
        path.remove_prefix(1);
    if (!path.empty() && path.back() == '\\')
        path.remove_suffix(1);
    if (path.empty())
        return true;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = path.find('\\', start);
        const std::string_view part =
            path.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start);
        // The depth check runs before each push, so the 513th name fails and 512 is the deepest
        // path accepted.
        if (part.empty() || CharCount(part) > kMaxKeyNameChars || parts.size() >= kMaxKeyDepth) {
            parts.clear();
            return false;
        }
        parts.push_back(part);
        if (at == std::string_view::npos)
            return true;
        start = at + 1;
    }
}

bool ValidValueName(std::string_view name)
{
    // The byte length bounds the character count, so characters are counted only when the name is
    // over 16383 bytes.
    return name.size() <= kMaxValueNameChars || CharCount(name) <= kMaxValueNameChars;
}

Result<std::vector<Op>> Parse(std::string_view text)
{
    std::vector<Op> ops;
    try {
        // A ParseFailure never leaves this function: it becomes a failed Result, and any ops
        // already collected are dropped with it.
        ParseText(text, ops);
    } catch (const ParseFailure& failure) {
        return platform::Fail("line " + std::to_string(failure.line) + ": " + failure.message);
    }
    return ops;
}

// Every text starts with the REGEDIT4 header and a blank line.
Writer::Writer()
    : m_text("REGEDIT4\r\n\r\n")
{}

bool Writer::AddKey(std::string_view fullName, const std::vector<RegValue>& values)
{
    // All names are checked before anything is appended, so a false return leaves the text
    // unchanged. Each key is followed by a blank line.
    if (!WritableName(fullName))
        return false;
    for (const RegValue& value : values)
        if (!WritableName(value.name))
            return false;
    m_text += '[';
    m_text += fullName;
    m_text += "]\r\n";
    for (const RegValue& value : values) {
        m_text += FormatValue(value);
        m_text += "\r\n";
    }
    m_text += "\r\n";
    return true;
}

bool Writer::IsPlainString(const std::vector<std::uint8_t>& data)
{
    if (data.empty() || data.back() != 0)
        return false;
    // The final NUL is left out. Any earlier NUL, CR or LF, or any invalid UTF-8, forces the hex
    // form so that the value reads back unchanged.
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size() - 1);
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        if (c == '\0' || c == '\r' || c == '\n')
            return false;
        const std::size_t length = Utf8SequenceLength(text, pos);
        if (length == 0)
            return false;
        pos += length;
    }
    return true;
}

std::string Writer::FormatValue(const RegValue& value)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string line = value.name.empty() ? std::string("@") : Quote(value.name);
    line += '=';
    // A REG_SZ that fails IsPlainString falls through to hex(1), and a DWORD whose data is not
    // exactly 4 bytes falls through to hex(4).
    if (value.type == RegType::Sz && IsPlainString(value.data)) {
        line += Quote(std::string_view(reinterpret_cast<const char*>(value.data.data()), value.data.size() - 1));
        return line;
    }
    if (value.type == RegType::Dword && value.data.size() == 4) {
        // The data is read little-endian and printed as 8 lowercase digits, so bytes 2a 00 00 00
        // give 'dword:0000002a'.
        const std::uint32_t number =
            static_cast<std::uint32_t>(value.data[0]) | (static_cast<std::uint32_t>(value.data[1]) << 8) |
            (static_cast<std::uint32_t>(value.data[2]) << 16) | (static_cast<std::uint32_t>(value.data[3]) << 24);
        line += "dword:";
        for (int shift = 28; shift >= 0; shift -= 4)
            line += kDigits[(number >> shift) & 0xF];
        return line;
    }
    if (value.type == RegType::Binary) {
        line += "hex:";
    } else {
        line += "hex(";
        const auto type = static_cast<std::uint32_t>(value.type);
        bool started = false;
        // Leading zero digits are skipped, and shift 0 always prints a digit. So type 7 gives
        // 'hex(7):', type 0 gives 'hex(0):' and 0x20000 gives 'hex(20000):'.
        for (int shift = 28; shift >= 0; shift -= 4) {
            const std::uint32_t digit = (type >> shift) & 0xF;
            if (digit || started || shift == 0) {
                line += kDigits[digit];
                started = true;
            }
        }
        line += "):";
    }
    // Like regedit: a line is broken after the comma that reaches column 77, and continued
    // on the next line indented by two spaces.
    constexpr std::size_t kWrapColumn = 77;
    // column tracks the width of the current text line: the prefix, then 3 for each byte and its
    // comma. With '@=hex:' (6 columns) the first break comes after the 24th byte, at column 78.
    // Each continuation line starts at 2 and holds 25 bytes, since 2 + 75 = 77.
    std::size_t column = line.size();
    for (std::size_t i = 0; i < value.data.size(); ++i) {
        line += kDigits[value.data[i] >> 4];
        line += kDigits[value.data[i] & 0xF];
        // No comma follows the last byte, so the data never ends with a continuation.
        if (i + 1 == value.data.size())
            break;
        line += ',';
        column += 3;
        if (column >= kWrapColumn) {
            line += "\\\r\n  ";
            column = 2;
        }
    }
    return line;
}

} // namespace lumexa::platform::regfile
