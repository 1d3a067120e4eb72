/*
 * Checks the text helpers against a simulated machine: byte-size and integer formatting, backslash
 * paths, quoted delimiter lists, and the error log with its optional message box. HelpersTest
 * builds on the machine fixture and installs scripted dialogs, so the boxes LogError asks for can
 * be read back through ShownBoxes. TearDown removes the dialogs before the machine fixture tears
 * down. UseLocale edits the machine's ini and reopens the machine, so later formatting reads the
 * new locale. Log tests read the file at LogPath back whole, so each test expects exactly the
 * entries it wrote.
 */
#include "core/Helpers.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/MessageTable.h"
#include "platform/Dialogs.h"
#include "platform/LastError.h"
#include "platform/Machine.h"
#include "support/MachineTest.h"
#include "support/TempDir.h"

namespace lumexa::core {
namespace {

constexpr const char* LogPath = R"(C:\Program Files\Lumexa\Lumexa.exe.log)";

class HelpersTest : public test::MachineTest
{
protected:
    void SetUp() override
    {
        test::MachineTest::SetUp();
        m_dialogs = std::make_shared<platform::TScriptedDialogs>();
        platform::SetDialogs(m_dialogs);
    }

    void TearDown() override
    {
        platform::SetDialogs(nullptr);
        test::MachineTest::TearDown();
    }

    const std::vector<platform::MessageBoxRequest>& ShownBoxes() const { return m_dialogs->Shown(); }

    // Makes the current machine use another locale, as its machine.ini would say.
    void UseLocale(const std::string& localeName)
    {
        // Only the exact text "locale=<current name>" is replaced, so the ini must hold that line
        // verbatim; when it does not, the assertion prints the whole ini.
        const std::string iniPath = machine().Root() + "/machine.ini";
        std::string ini = test::ReadHostFile(iniPath);
        const std::string current = "locale=" + machine().Config().localeName;
        const std::size_t at = ini.find(current);
        ASSERT_NE(at, std::string::npos) << ini;
        ini.replace(at, current.size(), "locale=" + localeName);
        test::WriteHostFile(iniPath, ini);
        // The edited ini takes effect only through a reopened machine, and the member keeps that
        // machine alive for the rest of the test.
        m_localeMachine = test::OpenMachine(machine().Root());
        ASSERT_TRUE(m_localeMachine);
        platform::Machine::SetCurrent(m_localeMachine);
        // Confirms the clock now reports the requested locale before any formatting is checked.
        ASSERT_EQ(platform::Machine::Current().Clock().UserLocale().name, localeName);
    }

private:
    std::shared_ptr<platform::TScriptedDialogs> m_dialogs;
    std::shared_ptr<platform::Machine> m_localeMachine;
};

// ---- FormatByteCount, FormatSizeShort, FormatInteger

struct TFormatCase
{
    const char* format;
    std::int64_t n;
    const char* expected;
};

TEST_F(HelpersTest, FormatByteCountPicksTheUnitByRange)
{
    // The unit follows the raw range. Below 1024 the caller's format shapes the count and " Byte"
    // follows. From 1024 up, the value is divided by 1024, 1024² or 1024³ and shown with one
    // decimal. Edges round within the smaller unit: 1048575 / 1024 = 1023.999 prints as 1024.0 KB.
    // GB is the largest unit, so 1 TiB shows as 1024.0 GB and the int64 maximum as 8589934592.0
    // GB.
    const TFormatCase cases[] = {
        {"%d", 0, "0 Byte"},
        {"%d", 99, "99 Byte"},
        {"%d", 100, "100 Byte"},
        {"%d", 512, "512 Byte"},
        {"%d", 1023, "1023 Byte"},
        {"%d", 1024, "1.0 KB"},
        {"%d", 1536, "1.5 KB"},
        {"%d", 2048, "2.0 KB"},
        {"%d", 1048575, "1024.0 KB"},
        {"%d", 1048576, "1.0 MB"},
        {"%d", 5242880, "5.0 MB"},
        {"%d", 1073741823, "1024.0 MB"},
        {"%d", 1073741824, "1.0 GB"},
        {"%d", 5368709120, "5.0 GB"},       // past 32 bits
        {"%d", 1099511627776, "1024.0 GB"}, // 1 TiB
        {"%d", std::numeric_limits<std::int64_t>::max(), "8589934592.0 GB"},
        {"%d", -5, "-5 Byte"},
        {"%5d", 42, "   42 Byte"},
        {"%.4d", 42, "0042 Byte"},
        {"%u", 7, "7 Byte"},
    };
    for (const TFormatCase& c : cases)
        EXPECT_EQ(FormatByteCount(c.format, c.n), c.expected) << "format = " << c.format << ", n = " << c.n;
}

TEST_F(HelpersTest, FormatSizeShortPicksTheUnitByRange)
{
    // The thresholds here are 100 and 100000 bytes, not 1024. So 100 bytes is 100 / 1024 = 0.098,
    // shown as 0.1KB, and 99999 / 1024 = 97.65 gives 97.7KB. MB is the largest unit, so 10 GiB
    // shows as 10240.0MB, and no space goes before the unit.
    const TFormatCase cases[] = {
        {"%d", 0, "0b"},
        {"%d", 99, "99b"},
        {"%d", 100, "0.1KB"},
        {"%d", 1024, "1.0KB"},
        {"%d", 99999, "97.7KB"},
        {"%d", 100000, "0.1MB"},
        {"%d", 1048576, "1.0MB"},
        {"%d", 10737418240, "10240.0MB"},
        {"%3d", 7, "  7b"},
    };
    for (const TFormatCase& c : cases)
        EXPECT_EQ(FormatSizeShort(c.format, c.n), c.expected) << "format = " << c.format << ", n = " << c.n;
}

TEST_F(HelpersTest, SizesUseTheMachinesDecimalSeparator)
{
    // Only the decimal separator follows the locale: 150000 / 1048576 = 0.143 gives 0,1MB. The
    // byte case has no decimal, so it stays unchanged.
    UseLocale("de-DE");
    EXPECT_EQ(FormatByteCount("%d", 2048), "2,0 KB");
    EXPECT_EQ(FormatByteCount("%d", 5242880), "5,0 MB");
    EXPECT_EQ(FormatSizeShort("%d", 150000), "0,1MB");
    EXPECT_EQ(FormatByteCount("%d", 512), "512 Byte");
}

TEST(FormatIntegerTest, AppliesPrintfIntegerConversions)
{
    // Each case holds one integer conversion with optional flags, width and precision, applied
    // with C's printf rules to a 64-bit value. So %u reads -1 as 2^64 - 1, and %.0d of zero prints
    // nothing. Literal text and %% around the conversion are kept.
    const TFormatCase cases[] = {
        {"%d", 42, "42"},
        {"%i", -42, "-42"},
        {"%5d", 42, "   42"},
        {"%-5d|", 42, "42   |"},
        {"%05d", -42, "-0042"},
        {"%.4d", 42, "0042"},
        {"%08.3d", 5, "     005"}, // a precision makes the '0' flag pad with blanks, as in C
        {"%+d", 42, "+42"},
        {"% d", 42, " 42"},
        {"%.0d", 0, ""},
        {"%x", 255, "ff"},
        {"%X", 255, "FF"},
        {"%u", -1, "18446744073709551615"},
        {"%d", std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
        {"size: %d bytes", 9, "size: 9 bytes"},
        {"%%%d%%", 42, "%42%"},
    };
    for (const TFormatCase& c : cases)
        EXPECT_EQ(FormatInteger(c.format, c.n), c.expected) << "format = " << c.format;
}

// A caller's format is never handed to printf: anything but one integer conversion shows
// the plain number.
TEST(FormatIntegerTest, OtherFormatsShowThePlainNumber)
{
    // Every rejected case falls back to the plain decimal number: other conversions, length
    // modifiers, '*' widths, more than one conversion, a trailing lone '%', no conversion, and
    // oversized widths or precisions.
    const TFormatCase cases[] = {
        {"%s", 42, "42"},
        {"%n", 42, "42"},
        {"%p", 42, "42"},
        {"%f", 42, "42"},
        {"%ld", 42, "42"},
        {"%*d", 42, "42"},
        {"%d%d", 42, "42"},
        {"%d %s", 42, "42"},
        {"%256d", 42, "42"},
        {"%.999999999999d", 42, "42"},
        {"%", 42, "42"},
        {"abc%", 42, "42"},
        {"no conversion", 42, "42"},
        {"", -7, "-7"},
    };
    for (const TFormatCase& c : cases)
        EXPECT_EQ(FormatInteger(c.format, c.n), c.expected) << "format = " << c.format;
    // A width of 255 is still accepted, one below the rejected %256d, and pads to exactly 255
    // characters.
    EXPECT_EQ(FormatInteger("%255d", 1).size(), 255u);
}

// ---- path and list helpers

TEST(PathHelpersTest, ExcludeTrailingSlashRemovesOneFinalBackslash)
{
    // Only one backslash is removed per call, so a doubled one leaves one behind. A drive root
    // loses its backslash too, and forward slashes are left alone.
    const struct
    {
        const char* path;
        const char* expected;
    } cases[] = {
        {R"(C:\Docs\)", R"(C:\Docs)"},
        {R"(C:\Docs)", R"(C:\Docs)"},
        {R"(C:\Docs\\)", R"(C:\Docs\)"},
        {R"(C:\)", "C:"},
        {R"(\)", ""},
        {"", ""},
        {"C:/Docs/", "C:/Docs/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExcludeTrailingSlash(c.path), c.expected) << "path = " << c.path;
}

TEST(PathHelpersTest, SplitListHonoursQuotesAndDropsAnEmptyLastPiece)
{
    // Pieces keep their spaces. A quoted piece runs to its closing quote, with doubled quotes read
    // as one, and text after the closing quote is joined on, so "a"b gives ab. A quote inside an
    // unquoted piece is plain text, and an unterminated quote takes the rest of the text. Only an
    // empty last piece is dropped: "," gives one empty piece, and a quoted "" at the end is kept.
    const struct
    {
        const char* text;
        char delimiter;
        std::vector<std::string> expected;
    } cases[] = {
        {"a,b,c", ',', {"a", "b", "c"}},
        {"a,b,", ',', {"a", "b"}},
        {"", ',', {}},
        {",", ',', {""}},
        {"a,,b", ',', {"a", "", "b"}},
        {",a", ',', {"", "a"}},
        {" a , b", ',', {" a ", " b"}},
        {R"("a,b",c)", ',', {"a,b", "c"}},
        {R"("say ""hi""",x)", ',', {R"(say "hi")", "x"}},
        {R"("""a""")", ',', {R"("a")"}},
        {R"(x,"")", ',', {"x", ""}},
        {R"("a"b,c)", ',', {"ab", "c"}},
        {R"(a"b",c)", ',', {R"(a"b")", "c"}},
        {R"("unterminated,still one)", ',', {"unterminated,still one"}},
        {"a;b;", ';', {"a", "b"}},
        {R"(C:\Docs\a.txt)", '\\', {"C:", "Docs", "a.txt"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitList(c.text, c.delimiter), c.expected) << "text = " << c.text;
}

TEST(PathHelpersTest, JoinListWritesWhatSplitListReadsBack)
{
    // A piece holding the delimiter, a space or a quote is quoted with its quotes doubled, and so
    // is an empty piece. This lets SplitList return the same list: unquoted, {"a", ""} would be
    // written a, and read back as {"a"}, because an empty last piece is dropped.
    const struct
    {
        std::vector<std::string> list;
        char delimiter;
        const char* expected;
    } cases[] = {
        {{"*.tmp", "*.bak"}, ',', "*.tmp,*.bak"},
        {{R"(D:\Old, misc)", R"(C:\Temp)"}, ',', R"("D:\Old, misc",C:\Temp)"},
        {{R"(C:\Program Files)"}, ',', R"("C:\Program Files")"},
        {{R"(say "hi")"}, ',', R"("say ""hi""")"},
        {{"a", ""}, ',', R"(a,"")"},
        {{""}, ',', R"("")"},
        {{}, ',', ""},
        {{"a;b", "c"}, ';', R"("a;b";c)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JoinList(c.list, c.delimiter), c.expected);
        EXPECT_EQ(SplitList(JoinList(c.list, c.delimiter), c.delimiter), c.list)
            << "first = " << (c.list.empty() ? "" : c.list[0]);
    }
}

TEST(PathHelpersTest, IsUnderFolderComparesWholeComponents)
{
    // The folder's components must equal the path's leading components as exact text, case
    // included, and a trailing backslash on the folder is ignored. So C:\Documents is not under
    // C:\Docs, and an empty folder gives false.
    const struct
    {
        const char* path;
        const char* folder;
        bool expected;
    } cases[] = {
        {R"(C:\Docs\a.txt)", R"(C:\Docs)", true},
        {R"(C:\Docs\a.txt)", R"(C:\Docs\)", true},
        {R"(C:\Docs\Sub\a.txt)", R"(C:\Docs)", true},
        {R"(C:\Docs)", R"(C:\Docs)", true},
        {R"(C:\Docs\a.txt)", "C:", true},
        {R"(C:\Docs)", R"(C:\Docs\Sub)", false}, // fewer components than the folder
        {"C:", R"(C:\Docs\Sub\Deep)", false},
        {"", R"(C:\Docs)", false},
        {R"(C:\Documents\a.txt)", R"(C:\Docs)", false},
        {R"(C:\docs\a.txt)", R"(C:\Docs)", false}, // exact text, case included
        {R"(D:\Docs\a.txt)", R"(C:\Docs)", false},
        {R"(C:\Docs\a.txt)", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsUnderFolder(c.path, c.folder), c.expected) << "path = " << c.path << ", folder = " << c.folder;
}

TEST(PathHelpersTest, ListContainsTextIgnoresCase)
{
    // An entry must match the whole text, ignoring case, and this holds for the non-ASCII Ä too.
    // The empty entry makes the empty text a match, while an empty list matches nothing.
    const std::vector<std::string> list{"www.example.com", "Ärger.de", ""};
    const struct
    {
        const char* text;
        bool expected;
    } cases[] = {
        {"www.example.com", true},
        {"WWW.Example.COM", true},
        {"ärger.de", true},
        {"", true},
        {"example.com", false},
        {"www.example.co", false},
        {" www.example.com", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ListContainsText(list, c.text), c.expected) << "text = " << c.text;
    EXPECT_FALSE(ListContainsText({}, ""));
}

// ---- error log

// The fixture's clock stands at 2009-10-30 17:05:09 and its locale is en-US.
TEST_F(HelpersTest, LogErrorAppendsDatedEntriesWithTheLastError)
{
    // An entry is the clock's stamp and the text, then a line quoting the last error's system
    // message, then an empty line, all ending in CRLF.
    platform::SetLastError(platform::ERROR_ACCESS_DENIED);
    LogError(R"(Could not open C:\Docs\a.txt)", false);
    const std::string first = "10/30/2009 5:05:09 PM Could not open C:\\Docs\\a.txt\r\n"
                              "Last error: \"Access is denied.\"\r\n"
                              "\r\n";
    EXPECT_EQ(ReadFile(LogPath), first);

    // 3600 seconds later the stamp moves from 5:05:09 PM to 6:05:09 PM, and the new entry is
    // appended after the first.
    machine().Clock().Advance(3600);
    platform::SetLastError(platform::ERROR_FILE_NOT_FOUND);
    LogError("Second", false);
    EXPECT_EQ(ReadFile(LogPath),
              first + "10/30/2009 6:05:09 PM Second\r\n"
                      "Last error: \"The system cannot find the file specified.\"\r\n"
                      "\r\n");
    // With false as the second argument, no box is requested.
    EXPECT_TRUE(ShownBoxes().empty());
}

// Writing the log makes platform calls of its own; the entry must still describe the
// caller's failure, and the caller must still see its code afterwards.
TEST_F(HelpersTest, LogErrorKeepsTheCallersLastError)
{
    // Starting from an existing empty log, the file must end up holding only this one entry.
    WriteFile(LogPath, "");
    platform::SetLastError(platform::ERROR_SHARING_VIOLATION);
    LogError("In use", true);

    // Checked first: LogError's own file calls must leave the caller's code in place.
    EXPECT_EQ(platform::GetLastError(), platform::ERROR_SHARING_VIOLATION);
    const std::string lastErrorLine =
        "Last error: \"The process cannot access the file because it is being used by another process.\"";
    EXPECT_EQ(ReadFile(LogPath), "10/30/2009 5:05:09 PM In use\r\n" + lastErrorLine + "\r\n\r\n");
    ASSERT_EQ(ShownBoxes().size(), 1u);
    // The box text is the entry's two lines, without the stamp and without the closing empty line.
    EXPECT_EQ(ShownBoxes()[0].text, "In use\r\n" + lastErrorLine);
}

TEST_F(HelpersTest, LogErrorShowsAnErrorBoxWhenAsked)
{
    // Even ERROR_SUCCESS is reported with its system message.
    platform::SetLastError(platform::ERROR_SUCCESS);
    LogError("Something failed", true);
    ASSERT_EQ(ShownBoxes().size(), 1u);
    const platform::MessageBoxRequest& box = ShownBoxes()[0];
    EXPECT_EQ(box.text, "Something failed\r\nLast error: \"The operation completed successfully.\"");
    EXPECT_EQ(box.caption, "Error");
    EXPECT_EQ(box.icon, platform::MessageIcon::Error);
    EXPECT_EQ(box.buttons, platform::MessageButtons::Ok);

    // The caption comes from the message table, in the program's language.
    TMessageTable& table = TMessageTable::Instance();
    const TLanguage saved = table.Language();
    table.SetLanguage(TLanguage::German);
    LogError("Etwas ging schief", true);
    // The language is restored before the assertions, since a failing ASSERT ends the test and
    // would leave German set for later tests.
    table.SetLanguage(saved);
    ASSERT_EQ(ShownBoxes().size(), 2u);
    EXPECT_EQ(ShownBoxes()[1].caption, "Fehler");
}

TEST_F(HelpersTest, LogErrorDoesNotFailWhenTheLogCannotBeWritten)
{
    // ForceDirectories on the whole log path leaves a folder where the log file belongs, so
    // writing the log fails.
    ASSERT_TRUE(machine().Files().ForceDirectories(LogPath)); // the log's name is taken by a folder
    platform::SetLastError(platform::ERROR_ACCESS_DENIED);

    EXPECT_NO_THROW(LogError("Nowhere to write", true));

    // The failed write must not replace the caller's code, and the folder must be left as it is.
    EXPECT_EQ(platform::GetLastError(), platform::ERROR_ACCESS_DENIED);
    EXPECT_TRUE(machine().Files().DirectoryExists(LogPath));
    ASSERT_EQ(ShownBoxes().size(), 1u) << "the box is shown even when the log cannot be written";
    EXPECT_EQ(ShownBoxes()[0].text, "Nowhere to write\r\nLast error: \"Access is denied.\"");
}

// A failure that repeats on every pass of a timer is logged once per source and kind, without a
// box; another kind of failure of the same source, or another source, gets its own entry.
TEST_F(HelpersTest, LogErrorOnceLogsEachSourceAndKindOnce)
{
    platform::SetLastError(platform::ERROR_SUCCESS);
    // Three passes over the same three source and kind pairs still give three entries, in
    // first-pass order. All carry one stamp, because the clock does not move.
    for (int pass = 0; pass < 3; ++pass) {
        LogErrorOnce("setting 30", "read", "Could not read setting 30");
        LogErrorOnce("setting 30", "write", "Could not write setting 30");
        LogErrorOnce("setting 31", "read", "Could not read setting 31");
    }
    const std::string lastErrorLine = "\r\nLast error: \"The operation completed successfully.\"\r\n\r\n";
    EXPECT_EQ(ReadFile(LogPath),
              "10/30/2009 5:05:09 PM Could not read setting 30" + lastErrorLine +
                  "10/30/2009 5:05:09 PM Could not write setting 30" + lastErrorLine +
                  "10/30/2009 5:05:09 PM Could not read setting 31" + lastErrorLine);
    EXPECT_TRUE(ShownBoxes().empty());
}

TEST_F(HelpersTest, LogErrorFromManyThreadsKeepsEveryEntryWhole)
{
    constexpr int threadCount = 4;
    constexpr int entriesPerThread = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        // Each call sets the last error just before logging, so every entry expects "Access is
        // denied."
        threads.emplace_back([t] {
            for (int i = 0; i < entriesPerThread; ++i) {
                platform::SetLastError(platform::ERROR_ACCESS_DENIED);
                LogError("thread " + std::to_string(t) + " entry " + std::to_string(i), false);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    const std::string log = ReadFile(LogPath);
    std::vector<std::string> entries;
    const std::string separator = "\r\n\r\n";
    // The log is cut at each CRLF CRLF separator. Trailing text without one means an entry was cut
    // short, and interleaved writes would yield pieces that match no expected entry.
    for (std::size_t at = 0; at < log.size();) {
        const std::size_t end = log.find(separator, at);
        ASSERT_NE(end, std::string::npos) << "entry without its empty line at offset " << at;
        entries.push_back(log.substr(at, end + separator.size() - at));
        at = end + separator.size();
    }
    // 4 threads × 25 entries gives 100 pieces; the lookups below then find each expected entry
    // whole, in any order.
    ASSERT_EQ(entries.size(), static_cast<std::size_t>(threadCount * entriesPerThread));
    for (int t = 0; t < threadCount; ++t) {
        for (int i = 0; i < entriesPerThread; ++i) {
            const std::string entry = "10/30/2009 5:05:09 PM thread " + std::to_string(t) + " entry " +
                                      std::to_string(i) + "\r\nLast error: \"Access is denied.\"\r\n\r\n";
            EXPECT_NE(std::find(entries.begin(), entries.end(), entry), entries.end()) << entry;
        }
    }
}

} // namespace
} // namespace lumexa::core
