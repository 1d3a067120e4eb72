/*
 * Parses the embedded message files line by line into a map from key to six optional texts, then
 * answers lookups with an English fallback. TParser keeps the open key in m_current, so each
 * "code=text" line fills one slot of that key; closing a key checks that it has English.
 * PlaceholderLength is shared by MessagePlaceholders and FormatMessageText, so both agree on what
 * counts as a placeholder. Instance builds one process-wide table from the embedded text on first
 * use.
 */
#include "core/MessageTable.h"

#include <cctype>
#include <utility>

// Generated at build time from resources/messages/*.txt (cmake/EmbedText.cmake).
extern const char g_messageTableText[];
extern const std::size_t g_messageTableTextSize;

namespace lumexa::core {

namespace {

struct TLanguageInfo
{
    std::string_view code;
    std::string_view name;
};

// In the order of TLanguage.
constexpr std::array<TLanguageInfo, LanguageCount> Languages{{
    {"en", "English"},
    {"fr", "Français"},
    {"es", "Español"},
    {"de", "Deutsch"},
    {"ja", "日本語"},
    {"zh", "中文"},
}};

// Relies on TLanguage's enumerators running 0..5 in the same order as Languages and each
// TMessageTexts array; reordering either one mismatches codes, names and texts.
std::size_t IndexOf(TLanguage language)
{
    return static_cast<std::size_t>(language);
}

bool IsKeyCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// An empty line also counts as blank, which keeps ParseLine from calling front() on an empty view.
bool IsBlank(std::string_view line)
{
    for (char c : line) {
        if (c != ' ' && c != '\t')
            return false;
    }
    return true;
}

// Length of the placeholder starting at text[at] (a '%'), or 0 when none starts there.
// Delphi's Format grammar without argument indexes: % [-] [width] [.precision] type.
std::size_t PlaceholderLength(std::string_view text, std::size_t at)
{
    // Example: for "%-5.2f" at 0, the scan skips '-', the width "5", '.', the precision "2", and
    // finds 'f', so the length is 6. A '.' without digits ("%.f") or a text ending mid-placeholder
    // gives 0.
    std::size_t i = at + 1;
    if (i < text.size() && text[i] == '-')
        ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0)
        ++i;
    if (i < text.size() && text[i] == '.') {
        ++i;
        const std::size_t digits = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0)
            ++i;
        if (i == digits)
            return 0;
    }
    if (i >= text.size())
        return 0;
    // Type letters are compared lower-cased, so "%D" and "%S" count as placeholders just like "%d"
    // and "%s".
    const char type = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    constexpr std::string_view types = "duefgnmpsx";
    return types.find(type) != std::string_view::npos ? i + 1 - at : 0;
}

// Decodes the escapes of one text; fails on an unknown escape or a trailing backslash.
platform::Result<std::string> Unescape(std::string_view raw)
{
    std::string text;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\') {
            text += raw[i];
            continue;
        }
        // A lone trailing backslash ("abc\") fails the whole text rather than being kept
        // literally.
        if (i + 1 == raw.size())
            return platform::Fail("bad escape: backslash at the end of the text");
        switch (raw[++i]) {
        case 'n':
            text += '\n';
            break;
        case 't':
            text += '\t';
            break;
        case '\\':
            text += '\\';
            break;
        default:
            return platform::Fail(std::string("bad escape \"\\") + raw[i] + "\"");
        }
    }
    return text;
}

// Used once per parse; it carries state from line to line: the open key, that key's line for the
// English check, and the first error.
class TParser
{
public:
    platform::Result<TMessageMap> Run(std::string_view text)
    {
        std::size_t start = 0;
        // Uses <= so that text ending in '\n' still gets one final empty line: for "a\n" (size 2)
        // the line "a" is read, start becomes 2, an empty line is read, and start becomes 3, which
        // ends the loop.
        while (start <= text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string_view::npos)
                end = text.size();
            ++m_line;
            if (!ParseLine(text.substr(start, end - start)))
                return platform::Fail(std::move(m_error));
            start = end + 1;
        }
        // The last key has no following "[...]" line to close it, so its English check happens
        // here.
        if (!CloseKey())
            return platform::Fail(std::move(m_error));
        return std::move(m_texts);
    }

private:
    // Always returns false so callers can write "return Fail(...)"; every caller propagates that
    // false at once, so only the first fault is kept.
    bool Fail(int line, std::string error)
    {
        m_error = "line " + std::to_string(line) + ": " + std::move(error);
        return false;
    }

    bool ParseLine(std::string_view line)
    {
        // Dropping the CR lets files with CRLF line ends parse the same as LF files.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // The message files are concatenated, so a file's byte-order mark starts a line.
        constexpr std::string_view bom = "\xEF\xBB\xBF";
        if (line.starts_with(bom))
            line.remove_prefix(bom.size());
        // A comment line needs '#' as its first character; leading spaces before '#' send the line
        // to ParseText.
        if (IsBlank(line) || line.front() == '#')
            return true;
        if (line.front() == '[')
            return ParseKey(line);
        return ParseText(line);
    }

    bool ParseKey(std::string_view line)
    {
        // A key line needs at least "[x]", so "[]" and "[" fail here.
        if (line.back() != ']' || line.size() < 3)
            return Fail(m_line, "malformed key line \"" + std::string(line) + "\"");
        const std::string_view key = line.substr(1, line.size() - 2);
        for (char c : key) {
            if (!IsKeyCharacter(c))
                return Fail(m_line, "bad character in key \"" + std::string(key) + "\"");
        }
        // The previous key is closed before the duplicate check, so a key without English is
        // reported at its own line first.
        if (!CloseKey())
            return false;
        if (m_texts.contains(key))
            return Fail(m_line, "duplicate key \"" + std::string(key) + "\"");
        m_key = std::string(key);
        m_keyLine = m_line;
        // m_current points into the map; std::map nodes do not move on later insertions, so the
        // pointer stays valid while further keys are added.
        m_current = &m_texts[m_key];
        return true;
    }

    bool ParseText(std::string_view line)
    {
        // The split is at the first '=', so a text may itself contain '='. The code is not
        // trimmed, so "en = x" fails as the unknown code "en ".
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            return Fail(m_line, "expected \"code=text\" or \"[key]\", found \"" + std::string(line) + "\"");
        const std::string_view code = line.substr(0, equals);
        const std::optional<TLanguage> language = LanguageFromCode(code);
        if (!language)
            return Fail(m_line, "unknown language code \"" + std::string(code) + "\"");
        if (m_current == nullptr)
            return Fail(m_line, "text before any key");
        std::optional<std::string>& slot = (*m_current)[IndexOf(*language)];
        if (slot)
            return Fail(m_line, "duplicate \"" + std::string(code) + "\" text for key \"" + m_key + "\"");
        auto text = Unescape(line.substr(equals + 1));
        if (!text)
            return Fail(m_line, text.ErrorMessage());
        // Checked after unescaping, so "en=" fails while "en=\t" (a single tab) passes.
        if (text->empty())
            return Fail(m_line, "empty \"" + std::string(code) + "\" text for key \"" + m_key + "\"");
        slot = std::move(text).Value();
        return true;
    }

    // English is what every other language falls back to, so a key must have it.
    bool CloseKey()
    {
        // The fault names m_keyLine, the key's own line, not the line where the key was closed.
        if (m_current != nullptr && !(*m_current)[IndexOf(TLanguage::English)])
            return Fail(m_keyLine, "key \"" + m_key + "\" has no English (en) text");
        m_current = nullptr;
        return true;
    }

    TMessageMap m_texts;
    std::string m_error; // the first fault, with its line
    int m_line = 0;
    std::string m_key;
    int m_keyLine = 0;
    TMessageTexts* m_current = nullptr;
};

} // namespace

std::string_view LanguageCode(TLanguage language)
{
    // at() throws std::out_of_range for an enum value outside the six languages.
    return Languages.at(IndexOf(language)).code;
}

std::optional<TLanguage> LanguageFromCode(std::string_view code)
{
    for (std::size_t i = 0; i < Languages.size(); ++i) {
        // An exact, case-sensitive match: "EN" or "en " is unknown.
        if (Languages[i].code == code)
            return AllLanguages[i];
    }
    return std::nullopt;
}

std::string_view LanguageName(TLanguage language)
{
    return Languages.at(IndexOf(language)).name;
}

platform::Result<TMessageMap> ParseMessageTable(std::string_view text)
{
    return TParser().Run(text);
}

std::string_view EmbeddedMessageText()
{
    return {g_messageTableText, g_messageTableTextSize};
}

std::vector<std::string> MessagePlaceholders(std::string_view text)
{
    std::vector<std::string> placeholders;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%')
            continue;
        // "%%" is skipped as a pair, so "%%d" yields no placeholder; a lone '%' that starts none
        // is passed over one character at a time.
        if (i + 1 < text.size() && text[i + 1] == '%') {
            ++i;
            continue;
        }
        if (const std::size_t length = PlaceholderLength(text, i); length != 0) {
            placeholders.emplace_back(text.substr(i, length));
            i += length - 1;
        }
    }
    return placeholders;
}

std::string FormatMessageText(std::string_view text, std::initializer_list<std::string_view> args)
{
    return FormatMessageText(text, std::span<const std::string_view>(args.begin(), args.size()));
}

std::string FormatMessageText(std::string_view text, std::span<const std::string_view> args)
{
    std::string result;
    // Arguments are consumed one per placeholder in order, whatever the type letter; width and
    // precision are ignored, because the argument text replaces the whole placeholder. Example:
    // "%d of %5.1f" with {"3", "2.0"} gives "3 of 2.0".
    auto arg = args.begin();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            result += text[i];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '%') {
            result += '%';
            ++i;
            continue;
        }
        const std::size_t length = PlaceholderLength(text, i);
        // Once the arguments run out, each remaining placeholder is copied verbatim; surplus
        // arguments are ignored. A '%' that starts no placeholder is copied as that single
        // character.
        if (length == 0 || arg == args.end()) {
            result += text.substr(i, length == 0 ? 1 : length);
            i += length == 0 ? 0 : length - 1;
            continue;
        }
        result += *arg++;
        i += length - 1;
    }
    return result;
}

TMessageTable::TMessageTable(TMessageMap texts)
    : m_texts(std::move(texts))
{}

// A function-local static, so it is parsed on the first call only, and the language guarantees one
// initialisation even when first calls run concurrently.
TMessageTable& TMessageTable::Instance()
{
    // Were the compiled-in table damaged, every text would show as its key; a test keeps it whole.
    static TMessageTable table(ParseMessageTable(EmbeddedMessageText()).ValueOr({}));
    return table;
}

std::string TMessageTable::Text(std::string_view key) const
{
    return Text(key, Language());
}

std::string TMessageTable::Text(std::string_view key, TLanguage language) const
{
    // The transparent std::less<> comparator lets a string_view look up the map without building a
    // std::string.
    const auto found = m_texts.find(key);
    if (found == m_texts.end())
        return std::string(key);
    const TMessageTexts& texts = found->second;
    // The order is the requested language, then English, then the key itself; a table built from a
    // hand-made map may lack English, unlike a parsed one.
    if (const auto& text = texts[IndexOf(language)])
        return *text;
    if (const auto& english = texts[IndexOf(TLanguage::English)])
        return *english;
    return std::string(key);
}

bool TMessageTable::HasText(std::string_view key, TLanguage language) const
{
    const auto found = m_texts.find(key);
    return found != m_texts.end() && found->second[IndexOf(language)].has_value();
}

// The keys come out in the map's order, sorted by byte-wise string comparison.
std::vector<std::string> TMessageTable::Keys() const
{
    std::vector<std::string> keys;
    keys.reserve(m_texts.size());
    for (const auto& entry : m_texts)
        keys.push_back(entry.first);
    return keys;
}

std::string Msg(std::string_view key)
{
    return TMessageTable::Instance().Text(key);
}

std::string Msg(std::string_view key, std::initializer_list<std::string_view> args)
{
    // The text is taken in the current language before its placeholders are filled.
    return FormatMessageText(Msg(key), args);
}

} // namespace lumexa::core
