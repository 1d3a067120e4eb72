/*
 * Tests the duplicate-search options. They cover the defaults that Load returns when nothing is
 * stored, how Save writes each setting as a typed registry value, and how Load reads them back,
 * including odd or invalid stored values. They also check the per-file pre-tests of IsCandidate.
 * Key() opens the same registry key that Load and Save use, so a test can plant raw values before
 * Load or inspect them after Save. Today() is the clock's day with no fraction, because that is
 * the value the date pickers compare equal to.
 */
#include "disktools/DuplicateOption.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "platform/Machine.h"
#include "platform/Registry.h"
#include "support/MachineTest.h"

namespace lumexa::disktools {
namespace {

// The eleven masks of the "Files Named..." list. Save writes them under FileTypes, and their
// indices 0 to 10 are the check marks of cklFilesSearch.
const char* DefaultSearchText = "*.exe,*.dll,*.ocx,*.txt,*.doc,*.htm,*.html,*.bmp,*.jpg,*.jpeg,*.gif";
// The twelve default excluded names. With every one checked, cklExcludedFiles holds the indices 0
// to 11.
const char* DefaultExcludedText = "command.com,io.sys,drvspace.bin,system.dat,user.dat,msdos.sys,protocol.ini,"
                                  "system.ini,win.ini,autoexec.bat,win.com,config.sys";

class DuplicateOptionTest : public test::MachineTest
{
protected:
    // Create is used for both writing and reading here, and the test cases below open the key
    // through it before and after Load and Save.
    std::unique_ptr<platform::RegKey> Key()
    {
        return machine().Registry().Create(platform::HKEY_LOCAL_MACHINE, DuplicateOptionKey);
    }
    // floor drops the time-of-day fraction, so a day value such as 40000.73 becomes 40000.
    platform::TDateTime Today() { return std::floor(machine().Clock().Now()); }
};

TEST_F(DuplicateOptionTest, DefaultsAreThoseOfTheSettingsPage)
{
    TDuplicateOption options = TDuplicateOption::Load();
    // The fields run SameName, SameDateTime, SameSize, SameCRC (see the DWORD table below), so by
    // default only name and date/time are compared.
    EXPECT_EQ(options.Rules, (TDuplicateRules{true, true, false, false}));
    EXPECT_TRUE(options.SkipFirst);
    EXPECT_FALSE(options.ZeroLength || options.SYSBCKUP || options.Desktopini || options.Floppy);
    EXPECT_TRUE(options.AllFiles);
    EXPECT_TRUE(options.AllFolders);
    // While AllFiles is on, the mask getter answers "*.*" whatever the stored list holds.
    // AllFolders does the same for folders.
    EXPECT_EQ(options.GetSearchMasks(), "*.*");
    EXPECT_EQ(options.GetSearchFolders(), "*.*");
    EXPECT_EQ(options.GetExcludedMasks(), DefaultExcludedText);
    EXPECT_EQ(options.GetExcludedFolders(), "");
    EXPECT_TRUE(options.CheckedSearchFolders().empty());
    EXPECT_EQ(options.DateKind, TDateKind::Created);
    EXPECT_EQ(options.DatePickerBefore, Today());
    EXPECT_EQ(options.DatePickerAfter, Today());
    EXPECT_FALSE(options.BeforeDate || options.AfterDate || options.FileSize || options.ckbText);
    // "Files Named..." shows the eleven default masks, all checked.
    options.AllFiles = false;
    EXPECT_EQ(options.GetSearchMasks(), DefaultSearchText);
    // "Folders Named..." with no folder: nothing to search.
    options.AllFolders = false;
    EXPECT_EQ(options.GetSearchFolders(), "");
}

TEST_F(DuplicateOptionTest, SaveWritesEveryValueWithItsType)
{
    // Defaults(Today()) sets both pickers to Today, which is why the untouched DatePickerBefore is
    // expected to read back as Today.
    TDuplicateOption options = TDuplicateOption::Defaults(Today());
    options.Rules = {false, true, false, true};
    options.SkipFirst = false;
    options.Desktopini = true;
    options.AllFiles = false;
    // Index 1 is *.dll. Unchecking it drops "1," from cklFilesSearch and drops *.dll from the
    // loaded search masks.
    options.FileTypesChecked[1] = false;
    // The second folder holds a comma, so the stored comma text must quote it.
    options.ExcludedFolders = {R"(C:\Windows)", R"(D:\Old, misc)"};
    options.ExcludedFoldersChecked = {false, true};
    options.AllFolders = false;
    options.SearchFolders = {R"(C:\Data)", R"(C:\More)"};
    options.SearchFoldersChecked = {true, false};
    options.DateKind = TDateKind::Modified;
    options.AfterDate = true;
    options.DatePickerAfter = 40000.25;
    options.FileSize = true;
    // Min above Max on purpose, so the test can see Save swap the two.
    options.AtLeast = 900;
    options.AtMost = 20;
    options.TextEdit = "kept";
    ASSERT_TRUE(options.Save());
    EXPECT_EQ(options.AtLeast, 20); // put in order before storing
    EXPECT_EQ(options.AtMost, 900);

    auto key = Key();
    // Each check box and each radio button is its own DWORD of 0 or 1. For example,
    // TDateKind::Modified writes Created 0, Modified 1 and Accessed 0, and AllFiles false writes
    // FilesNamed 1.
    const struct
    {
        const char* name;
        std::uint32_t value;
    } dwords[] = {
        {"SameName", 0},   {"SameDateTime", 1}, {"SameSize", 0},     {"SameCRC", 1},   {"ZeroLength", 0},
        {"SYSBCKUP", 0},   {"Desktopini", 1},   {"Floppy", 0},       {"SkipFirst", 0}, {"AllFiles", 0},
        {"FilesNamed", 1}, {"AllFolders", 0},   {"FoldersNamed", 1}, {"Created", 0},   {"Modified", 1},
        {"Accessed", 0},   {"BeforeDate", 0},   {"AfterDate", 1},    {"FileSize", 1},  {"AtLeast", 20},
        {"AtMost", 900},   {"Archive", 0},      {"ReadOnly", 0},     {"Hidden", 0},    {"System", 0},
        {"ckbText", 0},
    };
    for (const auto& d : dwords) {
        // The value 99 is never expected, so a read that reports Ok without writing the value
        // fails the comparison.
        std::uint32_t value = 99;
        ASSERT_EQ(key->GetDword(d.name, value), platform::RegRead::Ok) << d.name;
        EXPECT_EQ(value, d.value) << d.name;
    }
    // Lists are stored as comma text, and their check marks as the indices of checked entries,
    // each followed by a comma.
    const struct
    {
        const char* name;
        std::string value;
    } strings[] = {
        {"FileTypes", DefaultSearchText},
        {"cklFilesSearch", "0,2,3,4,5,6,7,8,9,10,"},
        {"exclFiles", DefaultExcludedText},
        {"cklExcludedFiles", "0,1,2,3,4,5,6,7,8,9,10,11,"},
        {"skipFolder", R"(C:\Windows,"D:\Old, misc")"},
        {"cklExcludedFolders", "1,"},
        {"inclFolder", R"(C:\Data,C:\More)"},
        {"cklFoldersSearch", "0,"},
        {"TextEdit", "kept"},
    };
    for (const auto& s : strings) {
        std::string value;
        ASSERT_EQ(key->GetString(s.name, value), platform::RegRead::Ok) << s.name;
        EXPECT_EQ(value, s.value) << s.name;
    }
    // Both dates are stored as the 8 raw bytes of a double.
    for (const char* name : {"DatePickerBefore", "DatePickerAfter"}) {
        std::vector<std::uint8_t> bytes;
        ASSERT_EQ(key->GetBinary(name, bytes), platform::RegRead::Ok) << name;
        ASSERT_EQ(bytes.size(), 8u) << name;
        double stored = 0;
        std::memcpy(&stored, bytes.data(), 8);
        EXPECT_EQ(stored, std::string(name) == "DatePickerAfter" ? 40000.25 : Today()) << name;
    }

    const TDuplicateOption loaded = TDuplicateOption::Load();
    EXPECT_EQ(loaded.Rules, options.Rules);
    EXPECT_FALSE(loaded.SkipFirst);
    EXPECT_TRUE(loaded.Desktopini);
    EXPECT_EQ(loaded.GetSearchMasks(), "*.exe,*.ocx,*.txt,*.doc,*.htm,*.html,*.bmp,*.jpg,*.jpeg,*.gif");
    // Only checked entries come back, and the comma folder keeps its quotes.
    EXPECT_EQ(loaded.GetExcludedFolders(), R"("D:\Old, misc")");
    EXPECT_EQ(loaded.GetSearchFolders(), R"(C:\Data)");
    EXPECT_EQ(loaded.CheckedSearchFolders(), std::vector<std::string>{R"(C:\Data)"});
    EXPECT_EQ(loaded.DateKind, TDateKind::Modified);
    EXPECT_TRUE(loaded.AfterDate);
    EXPECT_EQ(loaded.DatePickerAfter, 40000.25);
    EXPECT_EQ(loaded.AtLeast, 20);
    EXPECT_EQ(loaded.AtMost, 900);
    EXPECT_EQ(loaded.TextEdit, "kept");
}

TEST_F(DuplicateOptionTest, StoredListsAndCheckMarksLoadAsTheObsoleteCleanersDo)
{
    const struct
    {
        const char* list;  // nullptr: not stored
        const char* marks; // nullptr: not stored
        std::string excluded;
    } cases[] = {
        {"a.sys,b.sys", nullptr, ""},                    // a stored list starts unchecked
        {nullptr, "", DefaultExcludedText},              // marks only add to the defaults
        {"a.sys,b.sys,c.sys", "2,0,77,", "a.sys,c.sys"}, // an index beyond the list is ignored
        {"a.sys,b.sys", "x,-1,1", "b.sys"},              // bad pieces are ignored
    };
    for (const auto& c : cases) {
        // Each case starts from an empty key, so a value from the previous case cannot leak in.
        machine().Registry().DeleteKey(platform::HKEY_LOCAL_MACHINE, DuplicateOptionKey);
        auto key = Key();
        if (c.list) {
            ASSERT_TRUE(key->SetString("exclFiles", c.list));
        }
        if (c.marks) {
            ASSERT_TRUE(key->SetString("cklExcludedFiles", c.marks));
        }
        // Example from case three: marks "2,0,77," check indices 2 and 0 of three entries, giving
        // "a.sys,c.sys" in list order, and 77 has no entry.
        EXPECT_EQ(TDuplicateOption::Load().GetExcludedMasks(), c.excluded) << (c.list ? c.list : "(none)");
    }
}

TEST_F(DuplicateOptionTest, RadioGroupsAndBadValues)
{
    auto key = Key();
    // Both buttons of a group stored on: the first one wins, as the page shows one choice.
    ASSERT_TRUE(key->SetDword("AllFiles", 1));
    ASSERT_TRUE(key->SetDword("FilesNamed", 1));
    ASSERT_TRUE(key->SetDword("AllFolders", 0));
    ASSERT_TRUE(key->SetDword("FoldersNamed", 1));
    ASSERT_TRUE(key->SetDword("Created", 0));
    ASSERT_TRUE(key->SetDword("Accessed", 1));
    // Bad values keep the defaults.
    ASSERT_TRUE(key->SetDword("AtMost", 2000000)); // beyond 1048576 KB
    ASSERT_TRUE(key->SetString("SameSize", "1"));  // wrong type
    // Four bytes instead of the eight a double needs.
    const std::uint8_t shortDate[4] = {1, 2, 3, 4};
    ASSERT_TRUE(key->SetBinary("DatePickerBefore", shortDate));
    // This one has the right size, but the value is not finite, so it must be rejected too.
    const double infinite = INFINITY;
    std::uint8_t bytes[8];
    std::memcpy(bytes, &infinite, 8);
    ASSERT_TRUE(key->SetBinary("DatePickerAfter", bytes));

    const TDuplicateOption options = TDuplicateOption::Load();
    EXPECT_TRUE(options.AllFiles);
    // AllFolders is 0 and FoldersNamed is 1, so "Folders Named..." is the loaded choice.
    EXPECT_FALSE(options.AllFolders);
    // Created is 0 and Accessed is 1, so Accessed wins over Modified, which is not stored at all.
    EXPECT_EQ(options.DateKind, TDateKind::Accessed);
    // AtMost falls back to its default of 0, and SameSize ignores the string value.
    EXPECT_EQ(options.AtMost, 0);
    EXPECT_FALSE(options.Rules.SameSize);
    EXPECT_EQ(options.DatePickerBefore, Today());
    EXPECT_EQ(options.DatePickerAfter, Today());
}

TEST_F(DuplicateOptionTest, PreTestsOfAFoundFile)
{
    const platform::FileTime jan2009 = platform::DateTimeToFileTime(39814.5); // 2009-01-01 12:00
    // Every built file has the same three times, with creation the earliest. Under the default
    // DateKind::Created only the creation time is tested.
    auto file = [&](const char* name, std::uint64_t size, std::uint32_t attributes = 0) {
        platform::FindData data;
        data.name = name;
        data.size = size;
        data.attributes = attributes;
        data.creationTime = jan2009;
        data.lastWriteTime = platform::DateTimeToFileTime(40000);
        data.lastAccessTime = platform::DateTimeToFileTime(40100);
        return data;
    };
    // A fixed day keeps the results independent of the clock. Each copy below turns on exactly one
    // pre-test.
    TDuplicateOption plain = TDuplicateOption::Defaults(40000);
    TDuplicateOption zero = plain;
    zero.ZeroLength = true;
    TDuplicateOption desktop = plain;
    desktop.Desktopini = true;
    TDuplicateOption before = plain;
    before.BeforeDate = true;
    before.DatePickerBefore = 39000; // created after it
    TDuplicateOption after = plain;
    after.AfterDate = true;
    after.DatePickerAfter = 39000;
    TDuplicateOption hidden = plain;
    hidden.Hidden = true;
    TDuplicateOption sized = plain;
    sized.FileSize = true;
    // Sizes are in KB, so 1024 bytes is 1 KB and fails Min 2, 3072 bytes is 3 KB and passes, and
    // 5120 bytes is 5 KB and fails Max 4.
    sized.AtLeast = 2;
    sized.AtMost = 4;
    TDuplicateOption text = plain;
    text.ckbText = true;
    // IsCandidate does not search contents, so text that is absent from the file still leaves it a
    // candidate (see the "no text test" case).
    text.TextEdit = "never there";

    const struct
    {
        const char* what;
        // A reference is enough here, because the option objects above outlive the loop.
        const TDuplicateOption& options;
        platform::FindData data;
        bool candidate;
    } cases[] = {
        {"empty file, rule off", plain, file("a.txt", 0), true},
        {"empty file skipped", zero, file("a.txt", 0), false},
        {"non-empty file kept", zero, file("a.txt", 1), true},
        {"desktop.ini any case", desktop, file("DeskTop.INI", 10), false},
        {"desktop.ini rule off", plain, file("desktop.ini", 10), true},
        {"desktop.ini.bak is another name", desktop, file("desktop.ini.bak", 10), true},
        {"created after Before:", before, file("a.txt", 1), false},
        {"created after After Date:", after, file("a.txt", 1), true},
        {"not hidden", hidden, file("a.txt", 1), false},
        {"hidden", hidden, file("a.txt", 1, platform::FILE_ATTRIBUTE_HIDDEN), true},
        {"1 KB below Min", sized, file("a.txt", 1024), false},
        {"3 KB inside", sized, file("a.txt", 3 * 1024), true},
        {"5 KB above Max", sized, file("a.txt", 5 * 1024), false},
        {"no text test", text, file("a.txt", 1), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.options.IsCandidate(c.data), c.candidate) << c.what;
}

} // namespace
} // namespace lumexa::disktools
