/*
 * Checks how ParseWinapp2 turns winapp2.ini text into plug-in sections, using a fixed variable
 * resolver so that results do not depend on a machine. Each test passes CRLF-separated text and
 * inspects the result. For each section it checks the built TPluggin (Files, Folders,
 * RegistryEntries, Category, Description, Selected) and the skipped notes, which carry the input
 * line number, its text and a reason. It also checks the import-level errors for lines that are
 * malformed. Entries that cannot be mapped exactly are never half-imported: they become skipped
 * notes on their section. The last test uses MachineWinapp2Variables on the emulated machine
 * instead and recreates that machine with another Windows version.
 */
#include "cleaners/Winapp2Import.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Machine.h"
#include "platform/Text.h"
#include "support/MachineTest.h"

namespace lumexa::cleaners {
namespace {

// A machine with %APPDATA% in its environment, a Documents folder and nothing else.
std::optional<std::string> Variables(std::string_view name)
{
    // Names are compared without regard to case, so the tests' %AppData% matches. AppData resolves
    // to an environment reference that stays unexpanded, while Documents resolves to a literal
    // path.
    if (platform::EqualsNoCase(name, "AppData"))
        return "%APPDATA%";
    if (platform::EqualsNoCase(name, "Documents"))
        return R"(C:\Docs)";
    // Any other name, such as LocalAppData, is unknown here, and the importer skips every entry
    // that uses it.
    return std::nullopt;
}

TWinapp2Section ParseOne(const std::string& body)
{
    const TWinapp2Import import = ParseWinapp2("[Player *]\r\n" + body, Variables);
    // The streamed message, and with it errors.front(), is only evaluated when the expectation
    // fails, that is, when errors is not empty.
    EXPECT_TRUE(import.errors.empty()) << import.errors.front().reason;
    EXPECT_EQ(import.sections.size(), 1u);
    return import.sections.empty() ? TWinapp2Section{} : import.sections.front();
}

TEST(Winapp2ImportTest, EntriesThatMapExactly)
{
    // Uses each key kind that has an exact plug-in counterpart, plus Detect and DetectFile, which
    // map to nothing.
    const TWinapp2Section section = ParseOne("LangSecRef=3022\r\n"
                                             "Detect=HKCU\\Software\\Player\r\n"
                                             "DetectFile=%AppData%\\Player\r\n"
                                             "Default=False\r\n"
                                             "FileKey1=%AppData%\\Player|recent.dat\r\n"
                                             "FileKey2=%AppData%\\Player\\Cache|*.*|RECURSE\r\n"
                                             "FileKey3=%Documents%\\Player Logs\\|*.log;*.txt|REMOVESELF\r\n"
                                             "RegKey1=HKCU\\Software\\Player\\Recent\r\n"
                                             "RegKey2=HKLM\\Software\\Player|LastFile\r\n");
    const TPluggin& plugin = section.plugin;
    EXPECT_EQ(section.section, "Player *");
    EXPECT_EQ(plugin.Name, "Player"); // the "*" the wizard refuses is dropped
    // Default=False makes the plug-in start unselected.
    EXPECT_FALSE(plugin.Selected);
    // LangSecRef=3022 yields category 8 for this section.
    EXPECT_EQ(plugin.Category, "8");
    EXPECT_EQ(plugin.Description, "From winapp2.ini: Player *");
    // A FileKey without RECURSE whose mask is a plain name becomes one file entry: the resolved
    // folder plus the name.
    EXPECT_EQ(plugin.Files, (std::vector<TPluggin::TFileInfo>{{"recent.dat", R"(%APPDATA%\Player)"}}));
    // RECURSE and REMOVESELF entries become folder entries with DeleteFilesMask. A ';' mask list
    // is split into one entry per mask, and the trailing backslash of the path is dropped, so
    // *.log;*.txt gives two entries for the same folder.
    EXPECT_EQ(plugin.Folders,
              (std::vector<TPluggin::TFolderInfo>{{R"(%APPDATA%\Player\Cache)", DeleteFilesMask, "*.*"},
                                                  {R"(C:\Docs\Player Logs)", DeleteFilesMask, "*.log"},
                                                  {R"(C:\Docs\Player Logs)", DeleteFilesMask, "*.txt"}}));
    // HKCU and HKLM are expanded to the full root names. A bare key gets DeleteAll, and key|value
    // gets DeleteSpecialValues with that value name.
    EXPECT_EQ(plugin.RegistryEntries,
              (std::vector<TPluggin::TRegistryInfo>{
                  {R"(HKEY_CURRENT_USER\Software\Player\Recent)", DeleteAll, ""},
                  {R"(HKEY_LOCAL_MACHINE\Software\Player)", DeleteSpecialValues, "LastFile"}}));
    // Detect, DetectFile, LangSecRef and Default leave no skipped notes.
    EXPECT_TRUE(section.skipped.empty());
}

TEST(Winapp2ImportTest, WhatDoesNotMapExactlyIsSkippedWithItsLineAndReason)
{
    struct Case
    {
        const char* line;
        const char* reason;
    };
    // Each case is a single body line. The reason is a fragment that the skipped note's reason
    // must contain, and an empty reason means the line must yield neither an entry nor a note.
    const Case cases[] = {
        {R"(FileKey1=%AppData%\Player|*.log)", "without RECURSE"},
        {R"(FileKey1=%LocalAppData%\Player|a.dat)", "%LocalAppData% has no counterpart"},
        {R"(FileKey1=%AppData%\Player\*\Cache|*.*|RECURSE)", "a wildcard in a folder name"},
        {R"(FileKey1=Player|a.dat)", "not an absolute path"},
        {R"(FileKey1=C:\|*.*|RECURSE)", "a drive root"},
        {R"(FileKey1=%AppData%\Player|a.dat|RECURSE|PURGE)", "\"PURGE\" has no plug-in counterpart"},
        {R"(FileKey1=%AppData%\Player|sub\a.dat)", "not a file name pattern"},
        {R"(RegKey1=HKCU)", "names a whole root"},
        {R"(RegKey1=HKCU\)", "names a whole root"},
        {R"(RegKey1=HKXX\Software\Player)", "not a registry root"},
        {R"(RegKey1=HKCU\Software\Player|File*)", "cannot be matched exactly"},
        {R"(RegKey1=HKCU\Software\*)", "a wildcard in a key name"},
        {R"(Warning2=x)", ""}, // descriptive: neither an entry nor skipped
        {R"(Remove=x)", "erases nothing Lumexa knows"},
    };
    for (const Case& c : cases) {
        const TWinapp2Section section = ParseOne(std::string(c.line) + "\r\n");
        const TPluggin& plugin = section.plugin;
        // Every case, skipped or not, must leave the plug-in with no file, folder or registry
        // entries.
        EXPECT_TRUE(plugin.Files.empty() && plugin.Folders.empty() && plugin.RegistryEntries.empty()) << c.line;
        if (std::string(c.reason).empty()) {
            EXPECT_TRUE(section.skipped.empty()) << c.line;
            continue;
        }
        ASSERT_EQ(section.skipped.size(), 1u) << c.line;
        EXPECT_EQ(section.skipped[0].line, 2) << c.line;
        EXPECT_EQ(section.skipped[0].text, c.line);
        // find is used because the real reasons are full sentences that contain the fragment.
        EXPECT_NE(section.skipped[0].reason.find(c.reason), std::string::npos)
            << c.line << " -> " << section.skipped[0].reason;
    }
}

TEST(Winapp2ImportTest, AnExclusionSkipsEveryEntryOfItsSection)
{
    // Two sections, so the test can show that an exclusion in the first does not reach the second.
    const TWinapp2Import import = ParseWinapp2("[Narrowed]\r\n"
                                               "FileKey1=%AppData%\\Player|*.*|RECURSE\r\n"
                                               "ExcludeKey1=FILE|%AppData%\\Player\\|keep.dat\r\n"
                                               "RegKey1=HKCU\\Software\\Player\r\n"
                                               "[Plain]\r\n"
                                               "RegKey1=HKCU\\Software\\Plain\r\n",
                                               Variables);
    ASSERT_TRUE(import.errors.empty());
    ASSERT_EQ(import.sections.size(), 2u);
    const TWinapp2Section& narrowed = import.sections[0];
    // Even the unrelated RegKey1 is dropped, so an ExcludeKey voids its whole section, not only
    // the entry it overlaps.
    EXPECT_TRUE(narrowed.plugin.Folders.empty());
    EXPECT_TRUE(narrowed.plugin.RegistryEntries.empty());
    std::vector<int> lines;
    for (const TWinapp2Note& note : narrowed.skipped)
        lines.push_back(note.line);
    // Every entry line of the section becomes a note in input order, the ExcludeKey line itself
    // included.
    EXPECT_EQ(lines, (std::vector<int>{2, 3, 4}));
    // The FileKey's note cites the input line of the exclusion that narrows it.
    EXPECT_NE(narrowed.skipped[0].reason.find("excludes part of what it erases (line 3)"), std::string::npos);
    EXPECT_EQ(narrowed.skipped[1].reason, "plug-ins have no exclusions");
    // The following section is imported normally.
    EXPECT_EQ(import.sections[1].plugin.RegistryEntries.size(), 1u);
}

TEST(Winapp2ImportTest, MalformedLinesAreErrorsWithTheirNumbers)
{
    const TWinapp2Import import = ParseWinapp2("; a comment\r\n"
                                               "Orphan=1\r\n"
                                               "[Player\r\n"
                                               "[ ]\r\n"
                                               "[Good]\r\n"
                                               "just text\r\n"
                                               "=value\r\n"
                                               "FileKey=%AppData%\\x|a.dat\r\n"
                                               "FileKey2=%AppData%\\x\r\n",
                                               Variables);
    std::vector<std::pair<int, std::string>> errors;
    for (const TWinapp2Note& error : import.errors)
        errors.emplace_back(error.line, error.reason);
    const std::vector<std::pair<int, std::string>> expected = {
        {2, "KEY=VALUE before the first section"},
        {3, "a section header without its ]"},
        {4, "a section without a name"},
        {6, "neither a section, a comment nor KEY=VALUE"},
        {7, "neither a section, a comment nor KEY=VALUE"},
        {8, "FileKey without its number"},
        {9, "a FileKey needs a path and a mask: path|mask"},
    };
    EXPECT_EQ(errors, expected);
}

// Found by winapp2_fuzz: a section name with a NUL byte became a plug-in name that did not read
// back from the plug-in file as written. Control characters make the file malformed, so nothing
// of it is written; a tab stays a blank.
TEST(Winapp2ImportTest, ControlCharactersAreErrorsAndReachNoPlugin)
{
    using namespace std::string_view_literals;
    // The sv literal keeps the embedded NUL inside the string, which a plain char literal would
    // end at.
    const TWinapp2Import import = ParseWinapp2("[Broken\0Name]\r\n"
                                               "FileKey1=%AppData%\\x|a\x01.dat\r\n"
                                               "[Good\tOne]\r\n"
                                               "RegKey1=HKCU\\Software\\Good\x7F\r\n"
                                               "FileKey1=%AppData%\\Good|\ta.dat\r\n"sv,
                                               Variables);
    std::vector<std::pair<int, std::string>> errors;
    for (const TWinapp2Note& error : import.errors)
        errors.emplace_back(error.line, error.reason);
    // The tab in "Good\tOne" and the leading tab before a.dat give no error. Only the NUL, \x01
    // and \x7F lines do.
    const std::vector<std::pair<int, std::string>> expected = {
        {1, "a control character"},
        {2, "a control character"},
        {4, "a control character"},
    };
    EXPECT_EQ(errors, expected);
    ASSERT_EQ(import.sections.size(), 1u);
    // The section whose header had the control character is not produced at all, and neither is
    // its FileKey. The tab stays in the section name.
    EXPECT_EQ(import.sections[0].section, "Good\tOne");
    ASSERT_EQ(import.sections[0].plugin.Files.size(), 1u);
    // The leading tab of the mask is trimmed as a blank, leaving a.dat.
    EXPECT_EQ(import.sections[0].plugin.Files[0].Name, "a.dat");
    // The RegKey line with \x7F was an error, so no registry entry exists.
    EXPECT_TRUE(import.sections[0].plugin.RegistryEntries.empty());
}

// Found by winapp2_fuzz: a long section name cut for the description right after a blank left
// that blank at the end, and the plug-in file read back without it.
TEST(Winapp2ImportTest, ACutDescriptionEndsWithoutABlankAndReadsBack)
{
    // 61 A's, a blank and "Tail *". The prefix "From winapp2.ini: " is 18 characters, so 18 + 61 =
    // 79 characters come before the blank at which the cut falls, and that blank must then be
    // trimmed.
    const std::string longName = std::string(61, 'A') + " Tail *";
    const TWinapp2Import import = ParseWinapp2("[" + longName + "]\r\nRegKey1=HKCU\\Software\\Tail\r\n", Variables);
    ASSERT_TRUE(import.errors.empty());
    ASSERT_EQ(import.sections.size(), 1u);
    const TPluggin& plugin = import.sections[0].plugin;
    EXPECT_EQ(plugin.Description, "From winapp2.ini: " + std::string(61, 'A'));
    TPluggin again;
    // A round trip through ToText and LoadFromText must give an equal plug-in, which a trailing
    // blank had broken.
    ASSERT_TRUE(again.LoadFromText(plugin.ToText()));
    EXPECT_TRUE(again == plugin);
}

TEST(Winapp2ImportTest, CategoriesFromSectionOrLangSecRef)
{
    // Section=Games gives 5, LangSecRef 3024 gives 10, and both 3021 and a section with neither
    // key give 9, so 9 is the fallback category.
    const std::pair<const char*, const char*> cases[] = {
        {"Section=Games", "5"}, {"LangSecRef=3024", "10"}, {"LangSecRef=3021", "9"}, {"", "9"}};
    for (const auto& [line, category] : cases)
        EXPECT_EQ(ParseOne(std::string(line) + "\r\n").plugin.Category, category) << line;
}

// The MachineTest fixture provides an emulated machine that RecreateMachine can replace with
// another Windows version.
class Winapp2MachineTest : public test::MachineTest
{
};

TEST_F(Winapp2MachineTest, VariablesMapOntoTheMachinesOwn)
{
    // The resolver reads the current machine at each call: the same object gives new answers after
    // RecreateMachine below.
    const TWinapp2Variables variables = MachineWinapp2Variables();
    // Windows XP: no %LOCALAPPDATA%, so its special folder stands in; no %PUBLIC% at all.
    EXPECT_EQ(variables("appdata"), "%APPDATA%");
    EXPECT_EQ(variables("UserProfile"), "%USERPROFILE%");
    EXPECT_EQ(variables("WinDir"), "%windir%");
    EXPECT_EQ(variables("LocalAppData"), R"(C:\Documents and Settings\user\Local Settings\Application Data)");
    EXPECT_EQ(variables("Documents"), R"(C:\Documents and Settings\user\My Documents)");
    // A name the machine lacks gives nullopt, just as an unknown name does.
    EXPECT_EQ(variables("Public"), std::nullopt);
    EXPECT_EQ(variables("NoSuchThing"), std::nullopt);

    platform::CreateOptions options;
    options.version = platform::WindowsVersion::Win7;
    // With Windows 7, LocalAppData, CommonAppData and Public become environment references rather
    // than literal paths or nothing.
    RecreateMachine(options);
    EXPECT_EQ(variables("LocalAppData"), "%LOCALAPPDATA%");
    EXPECT_EQ(variables("CommonAppData"), "%ProgramData%");
    EXPECT_EQ(variables("Public"), "%PUBLIC%");
}

} // namespace
} // namespace lumexa::cleaners
