/*
 * Checks the secure-delete helpers against the simulated machine of test::MachineTest: size texts,
 * list and wildcard matching, environment expansion, file removal, TSecureDeleteOptions and
 * TDriveInfo. TSecureDeleteOptions reads and writes one of two stores, chosen by its source:
 * numbered items through TSettingsManager, or named values of DriveCleanerKey in the registry. The
 * option tests therefore write a store first and call Load or Save afterwards, then check the
 * fields or the store. ReopenWith makes the current machine a rebuilt copy, so every helper called
 * after it sees the changed configuration.
 */
#include "core/SecureDeleteHelpers.h"

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/DriveInfo.h"
#include "core/SecureDeleteOptions.h"
#include "core/SettingsManager.h"
#include "platform/LastError.h"
#include "platform/Machine.h"
#include "platform/Registry.h"
#include "support/MachineTest.h"

namespace lumexa::core {
namespace {

using platform::HKEY_LOCAL_MACHINE;

// Fixture for every test in this file; SecureDeleteOptionsTest derives from it, so option tests
// can reopen the machine too.
class SecureDeleteHelpersTest : public test::MachineTest
{
protected:
    // Reopens the test machine with one more line in machine.ini's [machine] section.
    void ReopenWith(const std::string& machineLine)
    {
        const std::string ini = machine().Root() + "/machine.ini";
        std::ifstream in(ini);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // ASSERT_NE returns from this void helper on failure, so a machine.ini without the section
        // leaves the current machine as it was.
        const std::size_t section = text.find("[machine]");
        ASSERT_NE(section, std::string::npos);
        // The line goes right after the header's own newline and becomes the first entry of the
        // section, e.g. "[machine]\nlocale=de-DE\n...".
        text.insert(text.find('\n', section) + 1, machineLine + "\n");
        // The temporary stream is flushed and closed at the end of this statement, before
        // OpenMachine reads the file; trunc replaces the whole old text.
        std::ofstream(ini, std::ios::trunc) << text;
        // Held in a member so the reopened machine stays referenced for the rest of the test.
        m_reopened = test::OpenMachine(machine().Root());
        ASSERT_TRUE(m_reopened);
        // From here on, the helpers under test run against the reopened machine.
        platform::Machine::SetCurrent(m_reopened);
    }

private:
    std::shared_ptr<platform::Machine> m_reopened;
};

// Under 1024 bytes the text is a whole count with "B"; above, the largest unit the value reaches
// is used with two decimals, GB being the top unit. 1048575 is one byte short of 1 MB, so it stays
// in KB and 1023.999 rounds to "1024.00"; 5 MB plus 262144 bytes is 5 + 0.25 = "5.25 MB"; 3 << 40
// bytes has no higher unit and gives 3 × 1024 = "3072.00 GB".
TEST_F(SecureDeleteHelpersTest, FormatSizeUsesBytesThenTwoDecimalsOfTheNextUnit)
{
    struct Case
    {
        std::uint64_t bytes;
        const char* text;
    };
    const Case cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.00 KB"},
        {1536, "1.50 KB"},
        {1048575, "1024.00 KB"},
        {1048576, "1.00 MB"},
        {5u * 1048576 + 262144, "5.25 MB"},
        {1073741823, "1024.00 MB"},
        {1073741824, "1.00 GB"},
        {3ull << 40, "3072.00 GB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatSize(c.bytes), c.text) << "case: bytes = " << c.bytes;
}

TEST_F(SecureDeleteHelpersTest, FormatSizeUsesTheMachinesDecimalSeparator)
{
    // locale=de-DE switches the decimal separator to a comma; counts below 1024 have no decimals,
    // so 1000 bytes shows no separator at all.
    ReopenWith("locale=de-DE");
    EXPECT_EQ(FormatSize(1536), "1,50 KB");
    EXPECT_EQ(FormatSize(1000), "1000 B");
}

// The text and every list entry are trimmed of blanks and compared without case, non-ASCII letters
// included. Whole strings are compared, so folder paths work like extensions; an empty list never
// matches, and an empty text equals an entry of blanks once that is trimmed.
TEST_F(SecureDeleteHelpersTest, ExtensionInListComparesTrimmedAndIgnoringCase)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::vector<std::string> list;
        bool found;
    };
    const Case cases[] = {
        {"entry with blanks and upper case", ".tmp", {".doc", "  .TMP  "}, true},
        {"text with blanks", "  .Tmp ", {".tmp"}, true},
        {"other extension", ".tmpx", {".tmp"}, false},
        {"empty list", ".tmp", {}, false},
        {"whole folder paths", "C:\\Temp\\Cache", {"c:\\temp\\cache "}, true},
        {"non-ASCII letters fold", ".ÉTÉ", {".été"}, true},
        {"blank entry matches no extension", "", {"   "}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExtensionInList(c.text, c.list), c.found) << "case: " << c.name;
}

// The extension runs from the last dot of the final path component: a dot only in a folder name
// gives "", a trailing dot gives ".", and a drive prefix without a backslash still yields ".ini".
TEST_F(SecureDeleteHelpersTest, ExtractFileExtTakesTheLastDotOfTheName)
{
    EXPECT_EQ(ExtractFileExt("C:\\a\\report.txt"), ".txt");
    EXPECT_EQ(ExtractFileExt("C:\\a\\archive.tar.gz"), ".gz");
    EXPECT_EQ(ExtractFileExt("C:\\a.dir\\noext"), "");
    EXPECT_EQ(ExtractFileExt("C:\\a\\trailing."), ".");
    EXPECT_EQ(ExtractFileExt("C:name.ini"), ".ini");
}

// Text between a pair of percent signs becomes the simulated machine's variable of that name; a
// name with no value, a lone percent sign and the empty name of "%%" stay as written. Pairs are
// taken left to right: in "a%UNKNOWN%windir%b" the closing sign of %UNKNOWN% is used up, leaving
// "windir%b" with a single sign and nothing to expand. Adjacent tokens expand one after the other.
TEST_F(SecureDeleteHelpersTest, ExpandEnvStringsReplacesEachPairOfPercentSigns)
{
    struct Case
    {
        const char* text;
        const char* expanded;
    };
    const Case cases[] = {
        {"%windir%\\Temp", "C:\\WINDOWS\\Temp"},
        {"%USERNAME% on %COMPUTERNAME%", "user on LUMEXA-PC"},
        {"%UNKNOWN%\\x", "%UNKNOWN%\\x"},
        {"100% sure", "100% sure"},
        {"%%", "%%"},
        {"a%UNKNOWN%windir%b", "a%UNKNOWN%windir%b"},
        {"%SystemDrive%%HOMEPATH%", "C:\\Documents and Settings\\user"},
        {"no tokens", "no tokens"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandEnvStrings(c.text), c.expanded) << "case: " << c.text;
}

// The overload taking an expander trims each value before inserting it and keeps the token itself
// when the value is 1024 characters long; 1023 characters are still taken, so the limit lies
// between the two.
TEST_F(SecureDeleteHelpersTest, ExpandEnvStringsTrimsValuesAndKeepsTokensTooLongForTheBuffer)
{
    const auto expand = [](std::string_view token) -> std::string {
        if (token == "%PADDED%")
            return "  value  ";
        if (token == "%HUGE%")
            return std::string(1024, 'x');
        if (token == "%LARGE%")
            return std::string(1023, 'y');
        // Any other token expands to itself and passes through unchanged.
        return std::string(token);
    };
    EXPECT_EQ(ExpandEnvStrings("[%PADDED%]", expand), "[value]");
    EXPECT_EQ(ExpandEnvStrings("[%HUGE%]", expand), "[%HUGE%]");
    EXPECT_EQ(ExpandEnvStrings("%LARGE%", expand), std::string(1023, 'y'));
}

// RemoveFile must clear the read-only attribute before deleting, or the first call would fail. It
// reports false for a path that no longer exists and for a folder, which it leaves in place.
TEST_F(SecureDeleteHelpersTest, RemoveFileClearsReadOnlyAndDeletes)
{
    WriteFile("C:\\work\\locked.txt", "x");
    ASSERT_TRUE(machine().Files().SetFileAttributes("C:\\work\\locked.txt", platform::FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(RemoveFile("C:\\work\\locked.txt"));
    EXPECT_FALSE(Exists("C:\\work\\locked.txt"));
    EXPECT_FALSE(RemoveFile("C:\\work\\locked.txt")) << "a missing file";
    EXPECT_FALSE(RemoveFile("C:\\work")) << "a folder is no file";
    EXPECT_TRUE(Exists("C:\\work"));
}

TEST_F(SecureDeleteHelpersTest, RemoveFileFailsOnAFileOpenWithoutDeleteSharing)
{
    WriteFile("C:\\work\\open.txt", "x");
    // holder shares reading only, not deletion, and stays open through the RemoveFile call, so the
    // delete is refused and the last error is left at ERROR_SHARING_VIOLATION for the caller.
    auto holder = machine().Files().CreateFile(
        "C:\\work\\open.txt", platform::GENERIC_READ, platform::FILE_SHARE_READ, platform::Disposition::OpenExisting);
    ASSERT_TRUE(holder);
    EXPECT_FALSE(RemoveFile("C:\\work\\open.txt"));
    EXPECT_EQ(platform::GetLastError(), platform::ERROR_SHARING_VIOLATION);
    EXPECT_TRUE(Exists("C:\\work\\open.txt"));
}

// With no current machine the work inside RemoveFile throws; RemoveFile catches it and returns
// false instead.
TEST_F(SecureDeleteHelpersTest, RemoveFileTurnsAnUnexpectedErrorIntoFalse)
{
    WriteFile("C:\\work\\x.txt", "x");
    platform::Machine::SetCurrent(nullptr); // every machine call now throws
    // Starts true so the check below proves that false was really returned and assigned.
    bool removed = true;
    EXPECT_NO_THROW(removed = RemoveFile("C:\\work\\x.txt"));
    EXPECT_FALSE(removed);
    EXPECT_TRUE(Exists("C:\\work\\x.txt"));
}

// As the cases show: * matches any run of characters including none, ? exactly one character (a
// non-ASCII letter counts as one), [..] a set with ranges and ! for its complement, and ] placed
// first in a set is literal. An empty mask matches only an empty name, a set with no closing
// bracket matches nothing, and the many-star case must end with false.
TEST_F(SecureDeleteHelpersTest, ValueMaskMatchesWildcardsAndSets)
{
    struct Case
    {
        const char* name;
        const char* mask;
        bool matches;
    };
    const Case cases[] = {
        {"url1", "url*", true},
        {"url", "url*", true},
        {"myurl", "url*", false},
        {"url12", "url?", false},
        {"url1", "url?", true},
        {"url", "url?", false},
        {"a.b", "*.*", true},
        {"ab", "*.*", false},
        {"file3", "file[0-5]", true},
        {"file7", "file[0-5]", false},
        {"file7", "file[!0-5]", true},
        {"fileb", "file[abc]", true},
        {"filed", "file[abc]", false},
        {"abc", "a*c", true},
        {"abcbc", "a*bc", true},
        {"abcbd", "a*bc", false},
        {"", "*", true},
        {"", "", true},
        {"x", "", false},
        {"file1", "file[0-5", false},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*c", false},
        {"été", "?t?", true},
        {"]x", "[]]x", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesValueMask(c.name, c.mask), c.matches) << "case: " << c.name << " ~ " << c.mask;
}

// ---- options

class SecureDeleteOptionsTest : public SecureDeleteHelpersTest
{
protected:
    // Creates the drive cleaner's key, or opens it when present, so a test can plant values there
    // before calling Load.
    std::unique_ptr<platform::RegKey> DriveCleaner()
    {
        return machine().Registry().Create(HKEY_LOCAL_MACHINE, DriveCleanerKey);
    }
};

TEST_F(SecureDeleteOptionsTest, ANewObjectHasDoDOnePassAndNothingElse)
{
    // A constructed object, before any Load, holds one MethodDoD pass with a random pattern and
    // every flag off.
    const TSecureDeleteOptions options(SecureDeleteSourceDriveCleaner);
    EXPECT_EQ(options.Source, SecureDeleteSourceDriveCleaner);
    EXPECT_EQ(options.Method, MethodDoD);
    EXPECT_EQ(options.OverwriteTimes, 1);
    EXPECT_FALSE(options.EnableSecureErasing);
    EXPECT_FALSE(options.CleanClusterTips);
    EXPECT_FALSE(options.CleanMFTRecords);
    EXPECT_EQ(options.OverwritePattern, PatternRandom);
    EXPECT_FALSE(options.ScrambleNames);
}

TEST_F(SecureDeleteOptionsTest, ItemsGiveTheMethodOnlyWhenSecureErasingIsEnabled)
{
    // For the items source, 33 is the enable flag, 34 the method, 35 the pattern, 36 name
    // scrambling and 37 the pass count. Pattern, scrambling and count load either way, but Method
    // reads MethodNone until item 33 is true; a second Load on the same object picks up the
    // changed item.
    TSettingsManager::WriteInteger(34, MethodGutmann);
    TSettingsManager::WriteInteger(35, PatternOnes);
    TSettingsManager::WriteBool(36, true);
    TSettingsManager::WriteInteger(37, 4);
    TSecureDeleteOptions options(SecureDeleteSourceItems);
    options.Load();
    EXPECT_FALSE(options.EnableSecureErasing);
    EXPECT_EQ(options.Method, MethodNone);
    EXPECT_EQ(options.OverwritePattern, PatternOnes);
    EXPECT_TRUE(options.ScrambleNames);
    EXPECT_EQ(options.OverwriteTimes, 4);

    TSettingsManager::WriteBool(33, true);
    options.Load();
    EXPECT_TRUE(options.EnableSecureErasing);
    EXPECT_EQ(options.Method, MethodGutmann);
}

TEST_F(SecureDeleteOptionsTest, AbsentItemsReadAsZero)
{
    // With nothing stored the items source yields MethodNone, zero passes and PatternRandom,
    // replacing the constructor's single MethodDoD pass.
    TSecureDeleteOptions options(SecureDeleteSourceItems);
    options.Load();
    EXPECT_EQ(options.Method, MethodNone);
    EXPECT_EQ(options.OverwriteTimes, 0);
    EXPECT_EQ(options.OverwritePattern, PatternRandom);
}

// Stored 5 loads as MethodCustom from both stores; 6 and 7 fall outside the methods and load as
// MethodNone from items and MethodDoD from the drive cleaner key, never as MethodAnalysis. A
// negative item value also gives MethodNone.
TEST_F(SecureDeleteOptionsTest, AStoredMethodOutsideTheMethodsNeverBecomesAnalysis)
{
    struct Case
    {
        std::uint32_t stored;
        std::uint8_t fromItems;
        std::uint8_t fromDriveCleaner;
    };
    const Case cases[] = {{5, MethodCustom, MethodCustom}, {6, MethodNone, MethodDoD}, {7, MethodNone, MethodDoD}};
    // Set once for all cases, so the items source reports the stored method instead of MethodNone.
    TSettingsManager::WriteBool(33, true);
    for (const Case& c : cases) {
        TSettingsManager::WriteInteger(34, static_cast<int>(c.stored));
        // The same number goes into both stores, so each case checks the two sources side by side.
        ASSERT_TRUE(DriveCleaner()->SetDword("SSDeleteMethod", c.stored));
        TSecureDeleteOptions items(SecureDeleteSourceItems);
        items.Load();
        EXPECT_EQ(items.Method, c.fromItems) << "case: stored " << c.stored;
        TSecureDeleteOptions drive(SecureDeleteSourceDriveCleaner);
        drive.Load();
        EXPECT_EQ(drive.Method, c.fromDriveCleaner) << "case: stored " << c.stored;
    }
    TSettingsManager::WriteInteger(34, -1);
    TSecureDeleteOptions negative(SecureDeleteSourceItems);
    negative.Load();
    EXPECT_EQ(negative.Method, MethodNone);
}

// Both sources clamp the pass count to 0..99. In the drive cleaner key, -5 is stored as the DWORD
// 4294967291 and still loads as 0, not 99.
TEST_F(SecureDeleteOptionsTest, OverwriteTimesIsClampedToNinetyNine)
{
    struct Case
    {
        int stored;
        std::int32_t loaded;
    };
    const Case cases[] = {{0, 0}, {99, 99}, {100, 0 + 99}, {100000, 99}, {-5, 0}};
    for (const Case& c : cases) {
        TSettingsManager::WriteInteger(37, c.stored);
        ASSERT_TRUE(DriveCleaner()->SetDword("FileOverwriteTimes", static_cast<std::uint32_t>(c.stored)));
        TSecureDeleteOptions items(SecureDeleteSourceItems);
        items.Load();
        EXPECT_EQ(items.OverwriteTimes, c.loaded) << "case: stored " << c.stored;
        TSecureDeleteOptions drive(SecureDeleteSourceDriveCleaner);
        drive.Load();
        EXPECT_EQ(drive.OverwriteTimes, c.loaded) << "case: stored " << c.stored;
    }
}

TEST_F(SecureDeleteOptionsTest, DriveCleanerKeyGivesEachFieldOrItsDefault)
{
    // Without the key Load leaves every field as it was. With the key, each value that is absent
    // or not a DWORD takes its default: the string method gives MethodDoD, the missing pass count
    // 1, the missing CleanMFTRecords false. Any non-zero DWORD reads true (5 for scrambling), and
    // SecureOverwriteMethod 2 loads as PatternOnes.
    TSecureDeleteOptions missing(SecureDeleteSourceDriveCleaner);
    missing.Method = MethodGost;
    missing.OverwriteTimes = 7;
    missing.Load();
    EXPECT_EQ(missing.Method, MethodGost) << "a missing key keeps the fields";
    EXPECT_EQ(missing.OverwriteTimes, 7);

    auto key = DriveCleaner();
    ASSERT_TRUE(key->SetString("SSDeleteMethod", "3")); // wrong type: the default
    ASSERT_TRUE(key->SetDword("EnableSecureErasing", 1));
    ASSERT_TRUE(key->SetDword("CleanClusterTips", 1));
    ASSERT_TRUE(key->SetDword("SecureOverwriteMethod", 2));
    ASSERT_TRUE(key->SetDword("ScrambleFileFolderName", 5));
    TSecureDeleteOptions options(SecureDeleteSourceDriveCleaner);
    options.Method = MethodGost;
    options.OverwriteTimes = 7;
    options.Load();
    EXPECT_EQ(options.Method, MethodDoD);
    EXPECT_TRUE(options.EnableSecureErasing);
    EXPECT_TRUE(options.CleanClusterTips);
    EXPECT_FALSE(options.CleanMFTRecords);
    EXPECT_EQ(options.OverwritePattern, PatternOnes);
    EXPECT_TRUE(options.ScrambleNames);
    EXPECT_EQ(options.OverwriteTimes, 1);
}

TEST_F(SecureDeleteOptionsTest, SaveWritesTheStoreOfItsSource)
{
    // Save writes only the store of its source: the items source fills items 33 to 37, the drive
    // cleaner source the six named values compared below, in that order.
    TSecureDeleteOptions items(SecureDeleteSourceItems);
    items.EnableSecureErasing = true;
    items.Method = MethodNsa;
    items.OverwritePattern = PatternZeros;
    items.ScrambleNames = true;
    items.OverwriteTimes = 12;
    items.Save();
    EXPECT_TRUE(TSettingsManager::ReadBool(33));
    EXPECT_EQ(TSettingsManager::ReadInteger(34, -1), MethodNsa);
    EXPECT_EQ(TSettingsManager::ReadInteger(35, -1), PatternZeros);
    EXPECT_TRUE(TSettingsManager::ReadBool(36));
    EXPECT_EQ(TSettingsManager::ReadInteger(37, -1), 12);

    TSecureDeleteOptions drive(SecureDeleteSourceDriveCleaner);
    drive.EnableSecureErasing = true;
    drive.Method = MethodGost;
    drive.CleanMFTRecords = true;
    drive.OverwritePattern = PatternOnes;
    drive.OverwriteTimes = 3;
    drive.Save();
    const auto key = machine().Registry().Open(HKEY_LOCAL_MACHINE, DriveCleanerKey);
    ASSERT_TRUE(key);
    const std::vector<std::string> expectedNames{"SSDeleteMethod",
                                                 "CleanClusterTips",
                                                 "CleanMFTRecords",
                                                 "SecureOverwriteMethod",
                                                 "ScrambleFileFolderName",
                                                 "FileOverwriteTimes"};
    EXPECT_EQ(key->ValueNames(), expectedNames) << "EnableSecureErasing is never written";
    // A fresh object reads back what drive.Save wrote.
    TSecureDeleteOptions loaded(SecureDeleteSourceDriveCleaner);
    loaded.Load();
    EXPECT_EQ(loaded.Method, MethodGost);
    EXPECT_TRUE(loaded.CleanMFTRecords);
    EXPECT_EQ(loaded.OverwritePattern, PatternOnes);
    EXPECT_EQ(loaded.OverwriteTimes, 3);

    // An object of source 2 writes and reads nothing, so its Method survives Load and item 34
    // still holds the MethodNsa saved above.
    TSecureDeleteOptions other(2);
    other.Method = MethodGutmann;
    other.Save();
    other.Load();
    EXPECT_EQ(other.Method, MethodGutmann) << "source 2 loads and saves nothing";
    EXPECT_EQ(TSettingsManager::ReadInteger(34, -1), MethodNsa);
}

TEST_F(SecureDeleteOptionsTest, MethodNamesAreTheDisplayTexts)
{
    // GetMethodName depends only on Method, so an object of source 2 serves; MethodAnalysis has no
    // text.
    const std::pair<std::uint8_t, const char*> cases[] = {
        {MethodNone, "None"},
        {MethodDoD, "DOD 5220.22-M (3 Passes)"},
        {MethodGutmann, "Gutmann (35 Passes)"},
        {MethodNsa, "US National Security Agency (NSA) guidelines (7 Passes)"},
        {MethodGost, "Russian GOST"},
        {MethodCustom, "Custom - User Defined"},
        {MethodAnalysis, ""},
    };
    for (const auto& [method, name] : cases) {
        TSecureDeleteOptions options(2);
        options.Method = method;
        EXPECT_EQ(options.GetMethodName(), name) << "case: method " << int(method);
    }
}

// ---- drive info

TEST_F(SecureDeleteHelpersTest, DriveInfoGivesTheFiguresOfTheDrive)
{
    // The fill file takes space, so the free figures fall below the total. TDriveInfo must report
    // the same numbers as the platform's free-space calls: the simulated C: has 64 << 20 bytes,
    // 512-byte sectors and 8 sectors per cluster, and its size texts come from FormatSize.
    WriteFile("C:\\work\\fill.bin", std::string(100000, 'x'));
    TDriveInfo info("C:\\");
    const auto space = machine().Files().GetDiskFreeSpaceEx("C:\\");
    const auto geometry = machine().Files().GetDiskFreeSpace("C:\\");
    ASSERT_TRUE(space && geometry);
    EXPECT_EQ(info.RootPath(), "C:\\");
    EXPECT_EQ(info.GetDriveType(), platform::DriveType::Fixed);
    EXPECT_EQ(info.GetTotalBytes(), 64ull << 20);
    EXPECT_EQ(info.GetFreeBytes(), space->freeBytesAvailableToCaller);
    EXPECT_EQ(info.GetTotalFreeBytes(), space->totalFreeBytes);
    EXPECT_LT(info.GetTotalFreeBytes(), info.GetTotalBytes());
    EXPECT_EQ(info.GetBytesPerSector(), 512u);
    EXPECT_EQ(info.GetSectorsPerCluster(), 8u);
    EXPECT_EQ(info.GetTotalBytesText(), "64.00 MB");
    EXPECT_EQ(info.GetFreeBytesText(), FormatSize(space->freeBytesAvailableToCaller));
    EXPECT_EQ(info.GetDisplayName(), "Local Disk (C:)");
}

TEST_F(SecureDeleteHelpersTest, DriveInfoOfAnUnknownDriveIsZero)
{
    // A default object gets its drive from SetRootPath; for a letter the machine lacks, the type
    // is NoRootDir, each figure 0, the size text "0 B" and the display name empty.
    TDriveInfo info;
    info.SetRootPath("Q:\\");
    EXPECT_EQ(info.GetDriveType(), platform::DriveType::NoRootDir);
    EXPECT_EQ(info.GetTotalBytes(), 0u);
    EXPECT_EQ(info.GetFreeBytes(), 0u);
    EXPECT_EQ(info.GetBytesPerSector(), 0u);
    EXPECT_EQ(info.GetTotalBytesText(), "0 B");
    EXPECT_EQ(info.GetDisplayName(), "");
}

} // namespace
} // namespace lumexa::core
