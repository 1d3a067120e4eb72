/*
 * Tests the message table: the program's embedded table, lookups and their fall-backs, switching
 * languages while other threads read, language codes, the text format and its errors, and
 * Delphi-style placeholders. Lookup and format tests build private tables with TableFrom, so they
 * leave the process-wide Instance alone; tests that change Instance's language hold a
 * TLanguageGuard. Text falls back to English and then to the key itself. Msg and FormatMessageText
 * fill placeholders in order with ready-made strings.
 */
#include "core/MessageTable.h"

#include <atomic>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace lumexa::core {
namespace {

// Restores the program table's language, which is process-wide, when a test ends.
class TLanguageGuard
{
public:
    TLanguageGuard()
        : m_saved(TMessageTable::Instance().Language())
    {}
    ~TLanguageGuard() { TMessageTable::Instance().SetLanguage(m_saved); }
    TLanguageGuard(const TLanguageGuard&) = delete;
    TLanguageGuard& operator=(const TLanguageGuard&) = delete;

private:
    TLanguage m_saved;
};

TMessageTable TableFrom(std::string_view text)
{
    // A parse failure is recorded with its message, and an empty map is used instead, so the test
    // runs on and fails at its lookups.
    auto parsed = ParseMessageTable(text);
    EXPECT_TRUE(parsed) << parsed.ErrorMessage();
    return TMessageTable(parsed ? std::move(parsed).Value() : TMessageMap{});
}

// A name (brand, product, item name) is the one text a translation may leave as it is.
bool IsName(std::string_view english)
{
    // True when no word begins with a lowercase ASCII letter, with words split only at spaces. "My
    // Browser" passes, while "Access denied" fails at "denied"; empty text counts as a name.
    bool wordStart = true;
    for (const char c : english) {
        if (wordStart && c >= 'a' && c <= 'z')
            return false;
        wordStart = c == ' ';
    }
    return true;
}

bool HasNonAscii(std::string_view text)
{
    for (const char c : text) {
        // Any byte of 0x80 or more counts, so any multi-byte UTF-8 character does.
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    }
    return false;
}

// ---- the program's own table

TEST(MessageTableTest, EmbeddedTableParsesWithoutError)
{
    // Instance must hold exactly the embedded text's keys, listed in the order the parsed map
    // iterates.
    const auto parsed = ParseMessageTable(EmbeddedMessageText());
    ASSERT_TRUE(parsed) << parsed.ErrorMessage();
    ASSERT_FALSE(parsed->empty());
    std::vector<std::string> keys;
    for (const auto& entry : *parsed)
        keys.push_back(entry.first);
    EXPECT_EQ(TMessageTable::Instance().Keys(), keys);
}

TEST(MessageTableTest, EveryKeyHasAllSixLanguages)
{
    const TMessageTable& table = TMessageTable::Instance();
    for (const std::string& key : table.Keys()) {
        // HasText is true only for text the table holds itself, never for the English fall-back.
        for (const TLanguage language : AllLanguages)
            EXPECT_TRUE(table.HasText(key, language)) << "key = " << key << ", language = " << LanguageCode(language);
    }
}

TEST(MessageTableTest, EveryTranslationHasTheEnglishPlaceholdersInOrder)
{
    const TMessageTable& table = TMessageTable::Instance();
    for (const std::string& key : table.Keys()) {
        // Placeholders must match in count, text and order, since callers fill them in order and a
        // reordered %s would receive the wrong argument.
        const std::vector<std::string> english = MessagePlaceholders(table.Text(key, TLanguage::English));
        for (const TLanguage language : AllLanguages) {
            EXPECT_EQ(MessagePlaceholders(table.Text(key, language)), english)
                << "key = " << key << ", language = " << LanguageCode(language);
        }
    }
}

TEST(MessageTableTest, TranslationsRepeatTheEnglishTextOnlyForNames)
{
    const TMessageTable& table = TMessageTable::Instance();
    for (const std::string& key : table.Keys()) {
        const std::string english = table.Text(key, TLanguage::English);
        for (const TLanguage language : AllLanguages) {
            // English itself and missing texts are skipped, because both would equal the English
            // text.
            if (language == TLanguage::English || !table.HasText(key, language))
                continue;
            const std::string text = table.Text(key, language);
            // A text equal to the English is allowed only for a name. Japanese and Chinese texts
            // of non-names must also contain a non-ASCII byte, which catches English left in place
            // with small edits.
            if (text == english) {
                EXPECT_TRUE(IsName(english))
                    << "untranslated: key = " << key << ", language = " << LanguageCode(language);
            } else if ((language == TLanguage::Japanese || language == TLanguage::Chinese) && !IsName(english)) {
                EXPECT_TRUE(HasNonAscii(text))
                    << "not Japanese or Chinese: key = " << key << ", language = " << LanguageCode(language);
            }
        }
    }
}

TEST(MessageTableTest, SettingsMessagesAreInTheTable)
{
    const TMessageTable& table = TMessageTable::Instance();
    for (const char* key :
         {"strLX_MESSAGE900", "strLX_MESSAGE901", "strLX_MESSAGE902", "strLX_MESSAGE903", "strLX_MESSAGE904"})
        EXPECT_TRUE(table.HasText(key, TLanguage::English)) << "key = " << key;
    EXPECT_EQ(table.Text("strLX_MESSAGE903", TLanguage::English),
              R"(The start-up program "%s" could not be removed from %s: %s)");
}

TEST(MessageTableTest, MsgFollowsTheProgramsLanguage)
{
    TLanguageGuard guard;
    TMessageTable& table = TMessageTable::Instance();
    table.SetLanguage(TLanguage::German);
    EXPECT_EQ(table.Language(), TLanguage::German);
    // Msg reads the table's current language, as Text with that language does.
    EXPECT_EQ(Msg("strLX_MESSAGE903"), table.Text("strLX_MESSAGE903", TLanguage::German));
    // Each %s takes the next argument in order; the German text uses its own quotation marks
    // around the first one.
    EXPECT_EQ(
        Msg("strLX_MESSAGE903", {"Tool", "HKEY_CURRENT_USER\\Run", "Zugriff verweigert"}),
        "Das Autostart-Programm „Tool“ konnte nicht aus HKEY_CURRENT_USER\\Run entfernt werden: Zugriff verweigert");
    table.SetLanguage(TLanguage::English);
    EXPECT_EQ(Msg("strLX_MESSAGE903", {"Tool", "HKEY_CURRENT_USER\\Run", "Access is denied."}),
              "The start-up program \"Tool\" could not be removed from HKEY_CURRENT_USER\\Run: Access is denied.");
    // An unknown key comes back as the key itself.
    EXPECT_EQ(Msg("strLX_NO_SUCH_KEY"), "strLX_NO_SUCH_KEY");
}

// ---- lookups

constexpr std::string_view Sample = "# sample\n"
                                    "[strGREETING]\n"
                                    "en=Hello %s\n"
                                    "fr=Bonjour %s\n"
                                    "ja=こんにちは %s\n"
                                    "\n"
                                    "[strBYE]\n"
                                    "en=Bye\n";

TEST(MessageTableTest, TextFallsBackToEnglishAndUnknownKeysShowThemselves)
{
    // strBYE has only English, so other languages get the English text while HasText reports them
    // missing. Keys come out sorted, not in file order.
    const TMessageTable table = TableFrom(Sample);
    EXPECT_EQ(table.Text("strGREETING", TLanguage::French), "Bonjour %s");
    EXPECT_EQ(table.Text("strGREETING", TLanguage::Japanese), "こんにちは %s");
    EXPECT_EQ(table.Text("strGREETING", TLanguage::German), "Hello %s");
    EXPECT_EQ(table.Text("strBYE", TLanguage::Chinese), "Bye");
    EXPECT_FALSE(table.HasText("strBYE", TLanguage::Chinese));
    EXPECT_TRUE(table.HasText("strBYE", TLanguage::English));
    EXPECT_EQ(table.Text("strMISSING", TLanguage::French), "strMISSING");
    EXPECT_EQ(table.Text("strgreeting", TLanguage::English), "strgreeting") << "keys are case-sensitive";
    EXPECT_EQ(table.Keys(), (std::vector<std::string>{"strBYE", "strGREETING"}));
}

TEST(MessageTableTest, TextFollowsTheCurrentLanguage)
{
    TMessageTable table = TableFrom(Sample);
    // A new table starts in English. Spanish has no strGREETING text, so it falls back to English.
    EXPECT_EQ(table.Language(), TLanguage::English);
    EXPECT_EQ(table.Text("strGREETING"), "Hello %s");
    table.SetLanguage(TLanguage::French);
    EXPECT_EQ(table.Language(), TLanguage::French);
    EXPECT_EQ(table.Text("strGREETING"), "Bonjour %s");
    EXPECT_EQ(table.Text("strBYE"), "Bye");
    table.SetLanguage(TLanguage::Spanish);
    EXPECT_EQ(table.Text("strGREETING"), "Hello %s");
}

TEST(MessageTableTest, WorkerThreadsReadWhileTheLanguageChanges)
{
    TMessageTable table = TableFrom(Sample);
    // Three readers loop while this thread flips between French and English 20000 times; every
    // read must be one of the two whole texts.
    std::atomic<bool> done{false};
    std::atomic<int> unexpected{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            while (!done.load()) {
                const std::string text = table.Text("strGREETING");
                if (text != "Hello %s" && text != "Bonjour %s")
                    ++unexpected;
            }
        });
    }
    for (int i = 0; i < 20000; ++i)
        table.SetLanguage(i % 2 == 0 ? TLanguage::French : TLanguage::English);
    done = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(unexpected.load(), 0);
}

TEST(MessageTableTest, LanguageCodesAndNames)
{
    const struct
    {
        TLanguage language;
        const char* code;
        const char* name;
    } cases[] = {
        {TLanguage::English, "en", "English"},
        {TLanguage::French, "fr", "Français"},
        {TLanguage::Spanish, "es", "Español"},
        {TLanguage::German, "de", "Deutsch"},
        {TLanguage::Japanese, "ja", "日本語"},
        {TLanguage::Chinese, "zh", "中文"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LanguageCode(c.language), c.code) << "code = " << c.code;
        EXPECT_EQ(LanguageName(c.language), c.name) << "code = " << c.code;
        EXPECT_EQ(LanguageFromCode(c.code), c.language) << "code = " << c.code;
    }
    // Codes must match exactly, so uppercase, unknown and empty codes give no language.
    EXPECT_EQ(LanguageFromCode("EN"), std::nullopt);
    EXPECT_EQ(LanguageFromCode("xx"), std::nullopt);
    EXPECT_EQ(LanguageFromCode(""), std::nullopt);
}

// ---- the file format

TEST(MessageTableParserTest, DecodesEscapesAndSkipsCommentsBlankLinesAndLineEnds)
{
    const TMessageTable table = TableFrom("\xEF\xBB\xBF# comment\r\n"
                                          "\r\n"
                                          "   \n"
                                          "[strA]\r\n"
                                          "en=line 1\\nline 2\\tC:\\\\Temp\\\\ 100%\r\n"
                                          "# a comment between texts\n"
                                          "fr=#not a comment = still text\n");
    EXPECT_EQ(table.Text("strA", TLanguage::English), "line 1\nline 2\tC:\\Temp\\ 100%");
    EXPECT_EQ(table.Text("strA", TLanguage::French), "#not a comment = still text");
}

TEST(MessageTableParserTest, RejectsMalformedContentWithLineAndReason)
{
    // Each error starts with "line N: " and then names the reason. A key without English is
    // reported at its own key line, even when later keys follow, and a backslash ending a line is
    // a bad escape. Codes are matched exactly, so "EN" and " en" are unknown.
    const struct
    {
        const char* text;
        int line;
        const char* reason;
    } cases[] = {
        {"[strA]\nen=a\n[strA]\nen=b\n", 3, "duplicate key \"strA\""},
        {"[strA]\nen=a\nxx=b\n", 3, "unknown language code \"xx\""},
        {"[strA]\nen=a\nEN=b\n", 3, "unknown language code \"EN\""},
        {"[strA]\nen=a\n en=b\n", 3, "unknown language code \" en\""},
        {"en=a\n[strA]\nen=b\n", 1, "text before any key"},
        {"[strA]\nen=a\\qb\n", 2, "bad escape \"\\q\""},
        {"[strA]\nen=ab\\\n", 2, "bad escape"},
        {"[strA]\nen=a\nen=b\n", 3, "duplicate \"en\" text for key \"strA\""},
        {"[strA]\nen=a\njust some words\n", 3, "expected \"code=text\""},
        {"[strA]\nen=\n", 2, "empty \"en\" text"},
        {"[strA]\nfr=a\n[strB]\nen=b\n", 1, "key \"strA\" has no English"},
        {"[strA]\nen=a\n[strB]\nfr=b\n", 3, "key \"strB\" has no English"},
        {"[strA]\n", 1, "key \"strA\" has no English"},
        {"[strA\nen=a\n", 1, "malformed key line"},
        {"[]\nen=a\n", 1, "malformed key line"},
        {"[str A]\nen=a\n", 1, "bad character in key"},
    };
    for (const auto& c : cases) {
        const auto parsed = ParseMessageTable(c.text);
        const std::string& error = parsed.ErrorMessage();
        EXPECT_FALSE(parsed) << "text = " << c.text;
        EXPECT_EQ(error.substr(0, error.find(':')), "line " + std::to_string(c.line)) << "text = " << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << "text = " << c.text << "error = " << error;
        EXPECT_TRUE(error.starts_with("line " + std::to_string(c.line) + ": ")) << "error = " << error;
    }
}

TEST(MessageTableParserTest, EmptyTextIsAnEmptyTable)
{
    // Comments and blank lines alone give an empty table, while a key without any text is an
    // error.
    const auto parsed = ParseMessageTable("# nothing yet\n\n");
    ASSERT_TRUE(parsed) << parsed.ErrorMessage();
    EXPECT_TRUE(parsed->empty());
}

// ---- placeholders

TEST(MessagePlaceholdersTest, FindsDelphiStylePlaceholdersInOrder)
{
    // A placeholder is '%' with optional flags, width and precision, then a conversion letter.
    // '%%' is an escaped percent. A lone '%', a '%' followed by a space, and '%.' without
    // precision digits are not placeholders.
    const struct
    {
        const char* text;
        std::vector<std::string> placeholders;
    } cases[] = {
        {"Deleted %d files of %s", {"%d", "%s"}},
        {"%0.1f KB", {"%0.1f"}},
        {"[%-10s]", {"%-10s"}},
        {"%5d%x", {"%5d", "%x"}},
        {"100%% done", {}},
        {"50 % off", {}},
        {"%", {}},
        {"%.f", {}},
        {"no placeholders", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MessagePlaceholders(c.text), c.placeholders) << "text = " << c.text;
}

TEST(MessagePlaceholdersTest, FormatMessageTextFillsPlaceholdersInOrder)
{
    // Arguments replace placeholders as given, whatever their letter, so "2,0" fills %0.1f
    // unchanged. Extra placeholders stay as written, extra arguments are dropped, and %% becomes
    // one %.
    const struct
    {
        const char* text;
        std::vector<std::string_view> args;
        const char* expected;
    } cases[] = {
        {"%s of %s", {"a", "b"}, "a of b"},
        {"%d%% done", {"5"}, "5% done"},
        {"%0.1f KB", {"2,0"}, "2,0 KB"},
        {"%s and %s", {"a"}, "a and %s"},
        {"no placeholders", {"x"}, "no placeholders"},
        {"%s", {"%d"}, "%d"}, // an argument is never read as a format
        {"50 % off %s", {"now"}, "50 % off now"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatMessageText(c.text, c.args), c.expected) << "text = " << c.text;
}

} // namespace
} // namespace lumexa::core
