/*
 * Helpers for logging errors, formatting integers and byte sizes, and handling backslash paths and
 * delimited lists. LogError reads the last error code first, appends a timestamped entry to the
 * executable's ".log" file under a mutex, may show a box, and then restores the code; LogErrorOnce
 * lets each machine-root, source and kind through only once. FormatInteger renders a caller's
 * printf-style format with exactly one integer conversion, and falls back to plain decimal for any
 * other format. The byte-size formatters use FormatInteger below their thresholds and a
 * locale-aware figure with one decimal above them.
 */
#include "core/Helpers.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <set>

#include "core/MessageTable.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Machine.h"
#include "platform/Text.h"

namespace lumexa::core {

namespace {

constexpr std::string_view CrLf = "\r\n";

// Serialises the writers of the error log, which worker threads call too.
std::mutex g_logMutex;

// One parsed integer conversion of a caller's format.
struct TIntegerConversion
{
    // Prefix and suffix still hold their "%%" escapes; ApplyIntegerConversion unescapes them.
    std::string_view prefix;
    std::string_view suffix;
    bool leftAlign = false;
    bool plusSign = false;
    bool spaceSign = false;
    bool zeroPad = false;
    std::size_t width = 0;
    // An absent precision differs from zero: "%.d" and "%.0d" both give precision 0, which changes
    // both zero values and zero padding.
    std::optional<std::size_t> precision;
    char type = 'd';
};

// A width or precision above this makes the whole format unparsable, so FormatInteger falls back
// to plain decimal.
constexpr std::size_t MaxFieldWidth = 255;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads up to three digits; false when the number is larger than MaxFieldWidth.
bool ReadNumber(std::string_view text, std::size_t& at, std::size_t& value)
{
    value = 0;
    while (at < text.size() && IsDigit(text[at])) {
        value = value * 10 + static_cast<std::size_t>(text[at] - '0');
        // Example: for "300" the value grows 3, 30, 300 and fails at the third digit. No digits at
        // all leaves value 0 and succeeds.
        if (value > MaxFieldWidth)
            return false;
        ++at;
    }
    return true;
}

// Text outside the conversion may hold "%%" and nothing else starting with '%'.
bool IsPlainText(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%')
            continue;
        // A lone '%' at the end, or a '%' followed by anything but '%', means a second conversion
        // or a broken one.
        if (i + 1 >= text.size() || text[i + 1] != '%')
            return false;
        ++i;
    }
    return true;
}

std::string UnescapePercents(std::string_view text)
{
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        result += text[i];
        // The character after a '%' is skipped. The callers' text has passed the "%%" check, so
        // that character is the second '%': "a%%b" becomes "a%b".
        if (text[i] == '%')
            ++i;
    }
    return result;
}

std::optional<TIntegerConversion> ParseIntegerFormat(std::string_view format)
{
    std::size_t at = 0;
    // This skips "%%" pairs and stops at the first lone '%'. A '%' at the very end also stops it,
    // and then the type check below rejects the format.
    while (at < format.size() && (format[at] != '%' || (at + 1 < format.size() && format[at + 1] == '%')))
        at += format[at] == '%' ? 2 : 1;
    if (at >= format.size())
        return std::nullopt;
    TIntegerConversion conversion;
    conversion.prefix = format.substr(0, at);
    ++at;
    // Flags may come in any order and repeat. A '0' read here is a flag, so width digits never
    // start with zero.
    for (; at < format.size(); ++at) {
        const char c = format[at];
        if (c == '-')
            conversion.leftAlign = true;
        else if (c == '+')
            conversion.plusSign = true;
        else if (c == ' ')
            conversion.spaceSign = true;
        else if (c == '0')
            conversion.zeroPad = true;
        else
            break;
    }
    if (!ReadNumber(format, at, conversion.width))
        return std::nullopt;
    if (at < format.size() && format[at] == '.') {
        std::size_t precision = 0;
        if (!ReadNumber(format, ++at, precision))
            return std::nullopt;
        conversion.precision = precision;
    }
    // No length modifiers are accepted, so "%ld" or "%lld" is rejected and ends in the decimal
    // fallback.
    if (at >= format.size() || std::string_view("diuxX").find(format[at]) == std::string_view::npos)
        return std::nullopt;
    conversion.type = format[at];
    conversion.suffix = format.substr(at + 1);
    // Only one conversion per format is supported, so a second one in the suffix rejects the whole
    // format.
    if (!IsPlainText(conversion.suffix))
        return std::nullopt;
    return conversion;
}

std::string Digits(std::uint64_t value, char conversion)
{
    // Zero gives "0" here; the precision rule in ApplyIntegerConversion may then clear it.
    if (value == 0)
        return "0";
    const bool hex = conversion == 'x' || conversion == 'X';
    const char* alphabet = conversion == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    const std::uint64_t base = hex ? 16 : 10;
    std::string digits;
    // Digits come out least significant first and are inserted at the front: 255 with 'x' gives
    // "ff".
    for (; value != 0; value /= base)
        digits.insert(digits.begin(), alphabet[value % base]);
    return digits;
}

std::string ApplyIntegerConversion(const TIntegerConversion& conversion, std::int64_t n)
{
    const bool isSigned = conversion.type == 'd' || conversion.type == 'i';
    // For 'd' and 'i' the magnitude is negated in unsigned arithmetic, so INT64_MIN yields
    // 9223372036854775808 without overflow.
    const bool negative = isSigned && n < 0;
    // As C's printf: unsigned conversions show the two's-complement bits of a negative value.
    const std::uint64_t magnitude = negative ? ~static_cast<std::uint64_t>(n) + 1 : static_cast<std::uint64_t>(n);
    std::string digits = Digits(magnitude, conversion.type);
    if (conversion.precision) {
        // As in printf, "%.0d" of 0 prints no digits at all, leaving only any width padding.
        if (*conversion.precision == 0 && magnitude == 0)
            digits.clear();
        // The precision is a minimum digit count: "%.3d" of 5 gives "005".
        if (digits.size() < *conversion.precision)
            digits.insert(0, *conversion.precision - digits.size(), '0');
    }
    // Only signed conversions get a sign. '+' wins over ' ' when both flags are given.
    std::string sign;
    if (negative)
        sign = "-";
    else if (isSigned && conversion.plusSign)
        sign = "+";
    else if (isSigned && conversion.spaceSign)
        sign = " ";
    std::string field = sign + digits;
    if (field.size() < conversion.width) {
        const std::size_t pad = conversion.width - field.size();
        if (conversion.leftAlign)
            field.append(pad, ' ');
        else if (conversion.zeroPad && !conversion.precision)
            field.insert(sign.size(), pad, '0');
        else
            field.insert(0, pad, ' ');
    }
    return UnescapePercents(conversion.prefix) + field + UnescapePercents(conversion.suffix);
}

// The machine's locale; en-US should a caller format before main() has chosen a machine.
const platform::Locale& MachineLocale()
{
    static const platform::Locale fallback;
    return platform::Machine::HasCurrent() ? platform::Machine::Current().Clock().UserLocale() : fallback;
}

std::string FormatScaled(std::int64_t n, double unit, std::string_view suffix)
{
    // Example: 1536 bytes give 1536/1024 = 1.5, written with the locale's decimal separator and
    // then " KB".
    return platform::FormatFixed(static_cast<double>(n) / unit, 1, MachineLocale()) + std::string(suffix);
}

constexpr std::int64_t KiB = 1024;
constexpr std::int64_t MiB = 1024 * KiB;
constexpr std::int64_t GiB = 1024 * MiB;

// Components separated by "\", without the empty piece after a trailing "\".
std::vector<std::string> PathComponents(std::string_view path)
{
    std::vector<std::string> parts = platform::SplitAt(path, '\\');
    // Only one trailing empty piece is dropped, so "C:\a\" and "C:\a" have the same components.
    if (!parts.empty() && parts.back().empty())
        parts.pop_back();
    return parts;
}

void AppendToLog(platform::Machine& machine, const std::string& entry)
{
    const std::lock_guard lock(g_logMutex);
    // A log that cannot be written must not stop the caller, which is already handling an error.
    (void)machine.Files().AppendToFile(machine.ExecutablePath() + ".log", entry);
}

} // namespace

void LogError(std::string_view message, bool showBox) noexcept
{
    // Before anything else can overwrite it: the code describes the caller's failure.
    const std::uint32_t lastError = platform::GetLastError();
    std::string lastErrorLine;
    // Every step that can throw is wrapped because the function is noexcept. A failure only loses
    // the log entry or the box.
    try {
        lastErrorLine = "Last error: \"" + platform::SystemMessage(lastError) + "\"";
        if (platform::Machine::HasCurrent()) {
            platform::Machine& machine = platform::Machine::Current();
            // Entry layout: the date and time, the message, CRLF, the last-error line, and then a
            // blank line.
            std::string entry = platform::DateTimeToStr(machine.Clock().Now(), machine.Clock().UserLocale());
            entry.append(" ").append(message).append(CrLf).append(lastErrorLine).append(CrLf).append(CrLf);
            AppendToLog(machine, entry);
        }
    } catch (...) {
    }
    // If building the last-error text threw, the box shows the message with an empty second line.
    if (showBox) {
        try {
            std::string text(message);
            text.append(CrLf).append(lastErrorLine);
            // The caption follows the program's language like every other box.
            platform::Dialogs().MessageBox(
                {text, Msg("strLX_MESSAGE_HEADER501"), platform::MessageIcon::Error, platform::MessageButtons::Ok});
        } catch (...) {
        }
    }
    // Restored so that a caller which reads the last error after logging still sees its own
    // failure, since the log write and the box may change it.
    platform::SetLastError(lastError);
}

void LogErrorOnce(std::string_view source, std::string_view kind, std::string_view message) noexcept
{
    static std::mutex mutex;
    // The keys live for the whole process. The message is not part of a key, so a later, different
    // message with the same source and kind is also suppressed.
    static std::set<std::string, std::less<>> logged;
    try {
        // Without a machine nothing is logged and nothing is remembered, so a later call may still
        // log.
        if (!platform::Machine::HasCurrent())
            return;
        // The machine's root is part of the key: a failure on one machine says nothing about
        // another one the process opens later.
        std::string key = platform::Machine::Current().Root();
        // The NUL separators keep source "ab" with kind "c" apart from source "a" with kind "bc".
        key.append(1, '\0').append(source).append(1, '\0').append(kind);
        {
            const std::lock_guard lock(mutex);
            if (!logged.insert(std::move(key)).second)
                return;
        }
    } catch (...) {
        return;
    }
    // Logged outside the lock, and never with a box.
    LogError(message, false);
}

std::string FormatInteger(std::string_view format, std::int64_t n)
{
    if (const std::optional<TIntegerConversion> conversion = ParseIntegerFormat(format))
        return ApplyIntegerConversion(*conversion, n);
    // Fallback example: "%5s" or "%ld" with 7 gives "7", losing the prefix, the suffix and the
    // padding.
    return std::to_string(n);
}

std::string FormatByteCount(std::string_view format, std::int64_t n)
{
    // Negative counts are always below KiB, so they take the format path. 1024 is the first value
    // shown as "1.0 KB".
    if (n < KiB)
        return FormatInteger(format, n) + " Byte";
    if (n < MiB)
        return FormatScaled(n, KiB, " KB");
    if (n < GiB)
        return FormatScaled(n, MiB, " MB");
    return FormatScaled(n, GiB, " GB");
}

std::string FormatSizeShort(std::string_view format, std::int64_t n)
{
    if (n < 100)
        return FormatInteger(format, n) + "b";
    // Between 100 and 99999 the size is shown in KB: 99999 gives about 97.7KB. From 100000 it is
    // shown in MB, as 100000/1048576, which is about 0.095.
    if (n < 100000)
        return FormatScaled(n, KiB, "KB");
    return FormatScaled(n, MiB, "MB");
}

std::string ExcludeTrailingSlash(std::string_view path)
{
    // Only one backslash is removed: "C:\" becomes "C:", and "a\\" becomes "a\".
    if (path.ends_with('\\'))
        path.remove_suffix(1);
    return std::string(path);
}

std::vector<std::string> SplitList(std::string_view text, char delimiter)
{
    // Empty text gives an empty list. "a,,b" gives three pieces, with an empty one in the middle,
    // and "a," gives only "a".
    std::vector<std::string> list;
    std::size_t at = 0;
    while (at < text.size()) {
        std::string piece;
        // Inside quotes a doubled quote stands for one quote, and a missing closing quote runs to
        // the end. Text after the closing quote is appended unquoted: "a,b"c,d splits into a,bc
        // and d.
        if (text[at] == '"') {
            for (++at; at < text.size(); ++at) {
                if (text[at] != '"')
                    piece += text[at];
                else if (at + 1 < text.size() && text[at + 1] == '"')
                    piece += text[++at];
                else
                    break;
            }
            if (at < text.size())
                ++at; // the closing quote
        }
        const std::size_t end = std::min(text.find(delimiter, at), text.size());
        piece.append(text.substr(at, end - at));
        list.push_back(std::move(piece));
        if (end == text.size())
            break;
        at = end + 1;
        // An empty piece between two delimiters is kept; only an empty last piece is dropped.
        if (at == text.size())
            break;
    }
    return list;
}

std::string JoinList(const std::vector<std::string>& list, char delimiter)
{
    std::string text;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i > 0)
            text += delimiter;
        const std::string& entry = list[i];
        // An empty entry is quoted too: unquoted it would vanish as an empty last piece.
        const bool quote = entry.empty() || std::any_of(entry.begin(), entry.end(), [&](char c) {
                               // Spaces and control characters force quoting too, so padding and
                               // delimiters survive a later SplitList.
                               return static_cast<unsigned char>(c) <= ' ' || c == delimiter || c == '"';
                           });
        if (!quote) {
            text += entry;
            continue;
        }
        text += '"';
        for (char c : entry) {
            // A quote is doubled, which SplitList reads back as one quote.
            if (c == '"')
                text += '"';
            text += c;
        }
        text += '"';
    }
    return text;
}

bool IsUnderFolder(std::string_view path, std::string_view folder)
{
    const std::vector<std::string> folderParts = PathComponents(folder);
    const std::vector<std::string> pathParts = PathComponents(path);
    // An empty folder matches nothing. A path equal to the folder counts as under it.
    if (folderParts.empty() || pathParts.size() < folderParts.size())
        return false;
    for (std::size_t i = 0; i < folderParts.size(); ++i) {
        // Components are compared case-sensitively and whole: "C:\ab" is not under "C:\a".
        if (folderParts[i] != pathParts[i])
            return false;
    }
    return true;
}

bool ListContainsText(const std::vector<std::string>& list, std::string_view text)
{
    // Unlike IsUnderFolder, entries here are matched without regard to case.
    for (const std::string& entry : list) {
        if (platform::EqualsNoCase(entry, text))
            return true;
    }
    return false;
}

} // namespace lumexa::core
