/*
 * Checks how TTempOption loads its defaults and stored registry values, writes them back with
 * Save, and judges a found file through IsObsoleteCandidate. Each test uses a MachineTest fixture
 * whose machine() supplies the registry, clock and files, so values written under TempOptionKey in
 * one step are what Load reads in the next. The candidate tests start from Defaults(Today()),
 * change one criterion per case, and pass a shared TTextBuffer that the text search reuses across
 * calls.
 */
#include "disktools/TempOption.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Helpers.h"
#include "platform/Machine.h"
#include "platform/Registry.h"
#include "support/MachineTest.h"

namespace lumexa::disktools {
namespace {

// The comma-joined text GetCheckedMasks must return when nothing is stored: all 27 default masks
// in list order, each one checked.
const char* DefaultMasksText =
    "*.tmp,*.temp,*.~*,*.*~,*.??~,*.^*,*.??$,*.?~?,*._mp,*.~mp,*.---,*.bak,*.old,mscreate.dir,*.chk,chklist.*,"
    "file????._dd,*.gid,*.fts,*.ftg,0???????.nch,*.$$$,*log.txt,*.dmp,*.prv,*.$db,*.db$";

class TempOptionTest : public test::MachineTest
{
protected:
    // Opens or makes the option key, so a test can plant values before Load or inspect what Save
    // wrote.
    std::unique_ptr<platform::RegKey> Key()
    {
        return machine().Registry().Create(platform::HKEY_LOCAL_MACHINE, TempOptionKey);
    }
    // Flooring drops the fraction of the clock's value, which leaves the start of the current day;
    // date fields that Load finds missing or rejects come out as this value.
    platform::TDateTime Today() { return std::floor(machine().Clock().Now()); }
};

TEST_F(TempOptionTest, DefaultsAreTheTwentySevenMasksAllChecked)
{
    const TTempOption options = TTempOption::Load();
    ASSERT_EQ(options.FileTypes.size(), 27u);
    EXPECT_EQ(options.GetCheckedMasks(), DefaultMasksText);
    EXPECT_EQ(options.GetCheckedFolders(), "");
    EXPECT_EQ(options.DateKind, TDateKind::Created);
    EXPECT_EQ(options.DatePickerBefore, Today());
    EXPECT_EQ(options.DatePickerAfter, Today());
    // Every criterion switch starts off, so default options accept the "no test" file in
    // CriteriaOfDatesAttributesAndSizes.
    EXPECT_FALSE(options.ckbText || options.FileSize || options.ckbBeforeDate || options.ckbAfterDate);
}

TEST_F(TempOptionTest, StoredListsAndCheckMarksLoadAsDesigned)
{
    // Each case states what the key holds before Load and the list size and checked text that must
    // come out; nullptr leaves that value out of the key entirely.
    const struct
    {
        const char* fileTypes; // nullptr: not stored
        const char* marks;     // nullptr: not stored
        std::size_t count;
        std::string checked;
    } cases[] = {
        {"*.a,*.b", "", 2, ""},                    // a stored list starts unchecked
        {nullptr, "", 27, DefaultMasksText},       // marks only add
        {nullptr, "0,", 27, DefaultMasksText},     // ... to the defaults, all checked
        {"*.a,*.b,*.c", "0,99,", 3, "*.a"},        // an index beyond the list is ignored
        {"*.a,*.b,*.c", "2,x,-1,1", 3, "*.b,*.c"}, // bad pieces are ignored
    };
    // In the last case "2,x,-1,1" keeps only 2 and 1, so *.c and *.b are checked, and
    // GetCheckedMasks returns them in list order, *.b,*.c, not in mark order.
    for (const auto& c : cases) {
        // Deleting the key resets each case, so a list or marks planted by an earlier case never
        // leak into the next.
        machine().Registry().DeleteKey(platform::HKEY_LOCAL_MACHINE, TempOptionKey); // absent the first time
        auto key = Key();
        if (c.fileTypes) {
            ASSERT_TRUE(key->SetString("FileTypes", c.fileTypes));
        }
        if (c.marks) {
            ASSERT_TRUE(key->SetString("cklFileTypes", c.marks)); // names ignore case
        }
        const TTempOption options = TTempOption::Load();
        EXPECT_EQ(options.FileTypes.size(), c.count) << (c.fileTypes ? c.fileTypes : "(none)");
        EXPECT_EQ(options.GetCheckedMasks(), c.checked) << (c.fileTypes ? c.fileTypes : "(none)") << " " << c.marks;
    }
}

// Save must store every field so that Load returns the same values; sizes given out of order show
// that Save reorders them on the object as well as in the key.
TEST_F(TempOptionTest, SaveStoresEveryValueAndLoadReadsThemBack)
{
    TTempOption options = TTempOption::Defaults(Today());
    options.FileTypes = {"*.tmp", "my file.bak", "*.old"};
    options.FileTypesChecked = {true, true, false};
    options.Folders = {R"(D:\Old, misc)", R"(C:\Windows)"};
    options.FoldersChecked = {true, false};
    options.ckbText = true;
    options.TextEdit = "needle";
    options.Hidden = true;
    options.FileSize = true;
    options.AtLeast = 500;
    options.AtMost = 100;
    options.DateKind = TDateKind::Accessed;
    options.ckbAfterDate = true;
    options.DatePickerAfter = 40000.5;
    // AtLeast 500 and AtMost 100 come out as 100 and 500, so the smaller value becomes the lower
    // bound.
    ASSERT_TRUE(options.Save());
    EXPECT_EQ(options.AtLeast, 100); // put in order before storing
    EXPECT_EQ(options.AtMost, 500);

    auto key = Key();
    std::string text;
    // Read here under a capitalised name while the load test writes it lower-case; both reach the
    // same value. Marks are the indices of checked entries, each followed by a comma: rows 0 and 1
    // give "0,1,".
    ASSERT_EQ(key->GetString("CklFileTypes", text), platform::RegRead::Ok);
    EXPECT_EQ(text, "0,1,");
    ASSERT_EQ(key->GetString("Folders", text), platform::RegRead::Ok);
    // The folder holding a comma and a space is wrapped in double quotes so its comma does not
    // split the list, while C:\Windows stays bare.
    EXPECT_EQ(text, R"("D:\Old, misc",C:\Windows)");
    std::uint32_t value = 0;
    ASSERT_EQ(key->GetDword("AfterDate", value), platform::RegRead::Ok);
    EXPECT_EQ(value, 1u);
    std::vector<std::uint8_t> date;
    ASSERT_EQ(key->GetBinary("DatePickerAfter", date), platform::RegRead::Ok);
    // The date is stored as eight raw bytes, the size of a double, and the half day in 40000.5
    // survives the round trip.
    ASSERT_EQ(date.size(), 8u);

    const TTempOption loaded = TTempOption::Load();
    EXPECT_EQ(loaded.FileTypes, options.FileTypes);
    // Only checked entries come out, and "my file.bak", which holds a space, stays quoted.
    EXPECT_EQ(loaded.GetCheckedMasks(), R"(*.tmp,"my file.bak")");
    EXPECT_EQ(loaded.Folders, options.Folders);
    EXPECT_EQ(loaded.GetCheckedFolders(), R"("D:\Old, misc")");
    EXPECT_TRUE(loaded.ckbText);
    EXPECT_EQ(loaded.TextEdit, "needle");
    EXPECT_TRUE(loaded.Hidden);
    // Archive was never set, so it must stay off after Load.
    EXPECT_FALSE(loaded.Archive);
    EXPECT_EQ(loaded.AtLeast, 100);
    EXPECT_EQ(loaded.AtMost, 500);
    EXPECT_EQ(loaded.DateKind, TDateKind::Accessed);
    EXPECT_TRUE(loaded.ckbAfterDate);
    EXPECT_EQ(loaded.DatePickerAfter, 40000.5);
}

// Each stored value of the wrong type, out of range or malformed leaves its field at the default
// rather than a partial or clipped value.
TEST_F(TempOptionTest, BadStoredValuesAreIgnored)
{
    auto key = Key();
    ASSERT_TRUE(key->SetDword("AtMost", 2000000)); // beyond 1048576 KB
    ASSERT_TRUE(key->SetString("AtLeast", "12"));  // wrong type
    const std::uint8_t shortDate[4] = {1, 2, 3, 4};
    ASSERT_TRUE(key->SetBinary("DatePickerBefore", shortDate));
    double nan = std::nan("");
    std::uint8_t nanBytes[8];
    std::memcpy(nanBytes, &nan, 8);
    ASSERT_TRUE(key->SetBinary("DatePickerAfter", nanBytes));
    const TTempOption options = TTempOption::Load();
    // AtMost is 0, not clipped to 1048576, so an over-range value is dropped whole.
    EXPECT_EQ(options.AtMost, 0);
    EXPECT_EQ(options.AtLeast, 0);
    // The 4-byte date is too short and the NaN date is refused despite its right length, so Load
    // checks the value as well as its size.
    EXPECT_EQ(options.DatePickerBefore, Today());
    EXPECT_EQ(options.DatePickerAfter, Today());
}

// Spacing the three timestamps a day apart lets each date case show which DateKind the check
// compares.
platform::FindData Found(const char* name, std::uint64_t size, std::uint32_t attributes, platform::TDateTime when)
{
    platform::FindData data;
    data.name = name;
    data.size = size;
    data.attributes = attributes;
    data.creationTime = platform::DateTimeToFileTime(when);
    data.lastWriteTime = platform::DateTimeToFileTime(when + 1);
    data.lastAccessTime = platform::DateTimeToFileTime(when + 2);
    return data;
}

// Each case changes one copy of the default options and asks whether a file is a candidate. Date
// bounds include their end: "before 40000" accepts a file created at 40000. By last write the file
// reads 40001, after 40000.5, so it is refused; accessed at 40002 is after 40001.5, so it is
// taken. Sizes are compared in whole KB with the remainder dropped: 1023 bytes is 0 KB and fails a
// 1..10 bound, 1024 bytes is 1 KB and passes.
TEST_F(TempOptionTest, CriteriaOfDatesAttributesAndSizes)
{
    const platform::TDateTime day = 40000; // file created on day, written day+1, read day+2
    TTempOption base = TTempOption::Defaults(Today());
    TTextBuffer buffer;
    const struct
    {
        const char* what;
        void (*set)(TTempOption&);
        platform::FindData file;
        bool accepted;
    } cases[] = {
        {"no test", [](TTempOption&) {}, Found("a.tmp", 10, 0, day), true},
        {"before: created later",
         [](TTempOption& o) { o.ckbBeforeDate = true, o.DatePickerBefore = 39999; },
         Found("a.tmp", 10, 0, day),
         false},
        {"before: created that moment",
         [](TTempOption& o) { o.ckbBeforeDate = true, o.DatePickerBefore = 40000; },
         Found("a.tmp", 10, 0, day),
         true},
        {"before by last write",
         [](TTempOption& o) { o.ckbBeforeDate = true, o.DatePickerBefore = 40000.5, o.DateKind = TDateKind::Modified; },
         Found("a.tmp", 10, 0, day),
         false},
        {"after: accessed later",
         [](TTempOption& o) { o.ckbAfterDate = true, o.DatePickerAfter = 40001.5, o.DateKind = TDateKind::Accessed; },
         Found("a.tmp", 10, 0, day),
         true},
        {"after: created earlier",
         [](TTempOption& o) { o.ckbAfterDate = true, o.DatePickerAfter = 40000.5; },
         Found("a.tmp", 10, 0, day),
         false},
        {"hidden required, lacking", [](TTempOption& o) { o.Hidden = true; }, Found("a.tmp", 10, 0x20, day), false},
        {"hidden and system required",
         [](TTempOption& o) { o.Hidden = true, o.System = true; },
         Found("a.tmp", 10, 0x06, day),
         true},
        {"read-only required", [](TTempOption& o) { o.ReadOnly = true; }, Found("a.tmp", 10, 0x01, day), true},
        {"archive required", [](TTempOption& o) { o.Archive = true; }, Found("a.tmp", 10, 0x01, day), false},
        {"size: 1023 bytes is 0 KB",
         [](TTempOption& o) { o.FileSize = true, o.AtLeast = 1, o.AtMost = 10; },
         Found("a.tmp", 1023, 0, day),
         false},
        {"size: 1024 bytes is 1 KB",
         [](TTempOption& o) { o.FileSize = true, o.AtLeast = 1, o.AtMost = 10; },
         Found("a.tmp", 1024, 0, day),
         true},
        {"size: 4 GiB is above 1048576 KB",
         [](TTempOption& o) { o.FileSize = true, o.AtLeast = 0, o.AtMost = 1048576; },
         Found("big.tmp", 4ull << 30, 0, day),
         false},
        {"size: 4 GiB + 1 is not 1 byte",
         [](TTempOption& o) { o.FileSize = true, o.AtLeast = 0, o.AtMost = 10; },
         Found("big.tmp", (4ull << 30) + 1, 0, day),
         false},
    };
    // The 4 GiB cases need the full 64-bit size: 4 GiB is 4194304 KB, above the 1048576 KB top,
    // and 4 GiB + 1 would read as 1 byte, 0 KB, inside 0..10, if only its low 32 bits were used.
    for (const auto& c : cases) {
        // A fresh copy per case keeps one case's switches from carrying into the next.
        TTempOption options = base;
        c.set(options);
        EXPECT_EQ(options.IsObsoleteCandidate("C:\\x", c.file, buffer), c.accepted) << c.what;
    }
}

// Only the first TextTestLimit bytes, up to the first zero byte, are searched, and the match is
// case sensitive. In "limit.tmp" the needle ends exactly at byte TextTestLimit and is found; in
// "over.tmp" it ends one byte later and is not. An empty file never matches.
TEST_F(TempOptionTest, TextTestReadsTheFileUpToItsFirstZeroByte)
{
    TTempOption options = TTempOption::Defaults(Today());
    options.ckbText = true;
    options.TextEdit = "needle";
    TTextBuffer buffer;
    const struct
    {
        const char* name;
        std::string contents;
        bool accepted;
    } cases[] = {
        {"has.tmp", "hay needle hay", true},
        {"case.tmp", "hay NEEDLE hay", false},
        {"empty.tmp", "", false},
        {"afterzero.tmp", std::string("hay\0needle", 10), false},
        {"limit.tmp", std::string(TextTestLimit - 6, 'x') + "needle", true},
        {"over.tmp", std::string(TextTestLimit - 5, 'x') + "needle", false},
    };
    for (const auto& c : cases) {
        // Each file is written under C:\t and described with its real length, and the check opens
        // it by folder plus name.
        WriteFile(std::string("C:\\t\\") + c.name, c.contents);
        const platform::FindData file = Found(c.name, c.contents.size(), 0, 40000);
        EXPECT_EQ(options.IsObsoleteCandidate("C:\\t", file, buffer), c.accepted) << c.name;
    }
    // A file opened by another without sharing cannot be read and is not taken.
    auto held = machine().Files().CreateFile(
        "C:\\t\\has.tmp", platform::GENERIC_READ, platform::FILE_SHARE_NONE, platform::Disposition::OpenExisting);
    ASSERT_TRUE(held);
    // The size 14 is the length of has.tmp's contents, so only the failed open differs from the
    // case accepted above.
    EXPECT_FALSE(options.IsObsoleteCandidate("C:\\t", Found("has.tmp", 14, 0, 40000), buffer));
}

} // namespace
} // namespace lumexa::disktools
