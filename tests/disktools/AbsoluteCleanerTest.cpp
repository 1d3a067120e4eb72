/*
 * Tests the temp-file scan and the helpers that list, format and sort what it finds. The pure
 * helpers are checked directly. The threaded scan runs on the simulated machine: OnFile, OnFolder
 * and OnDone callbacks collect its reports between Resume and WaitFor. Root nesting, excluded
 * folders, advanced criteria and an early stop are each traced to the files reported.
 */
#include "disktools/AbsoluteCleaner.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PeImage.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/Machine.h"
#include "support/MachineTest.h"

namespace lumexa::disktools {
namespace {

// Builds a found-file record whose creation time is one day before the write time and whose access
// time is one day after it, so sorts on different time columns can be told apart.
TFileInfo Info(const char* folder, const char* name, std::uint64_t size, platform::TDateTime written = 40000)
{
    TFileInfo info;
    info.folder = folder;
    info.data.name = name;
    info.data.size = size;
    info.data.lastWriteTime = platform::DateTimeToFileTime(written);
    info.data.creationTime = platform::DateTimeToFileTime(written - 1);
    info.data.lastAccessTime = platform::DateTimeToFileTime(written + 1);
    return info;
}

std::vector<std::string> NamesOf(const std::vector<TFileInfo>& files)
{
    std::vector<std::string> names;
    for (const auto& f : files)
        names.push_back(f.data.name);
    return names;
}

class AbsoluteCleanerTest : public test::MachineTest
{
protected:
    // Runs a scan to completion and keeps the folders it reported in m_folders. The callbacks
    // capture locals by reference, so WaitFor must return before this helper does.
    std::vector<TFileInfo> Scan(const std::vector<std::string>& roots, TTempOption options)
    {
        std::vector<TFileInfo> found;
        std::vector<std::string> folders;
        bool done = false;
        TAbsoluteCleaner scan(roots, std::move(options));
        scan.OnFile = [&](TFileInfo info) { found.push_back(std::move(info)); };
        scan.OnFolder = [&](const std::string& folder) { folders.push_back(folder); };
        scan.OnDone = [&] { done = true; };
        scan.Resume();
        scan.WaitFor();
        EXPECT_TRUE(done);
        m_folders = folders;
        return found;
    }
    std::vector<std::string> m_folders;
};

TEST(ScanRootsTest, RootsInsideOthersAreDropped)
{
    // ScanRoots strips trailing backslashes, drops empty and repeated roots, and drops any root
    // lying inside another. It keeps the first-seen order, and a root counts as nested only at a
    // separator, so C:\WindowsOld stays next to C:\Windows.
    const struct
    {
        std::vector<std::string> roots;
        std::vector<std::string> expected;
    } cases[] = {
        {{"C:\\", R"(C:\Windows)"}, {"C:"}},
        {{R"(C:\Windows)", "C:"}, {"C:"}},
        {{R"(C:\Windows\)", R"(C:\WindowsOld)"}, {R"(C:\Windows)", R"(C:\WindowsOld)"}},
        {{"D:", "C:", "D:\\"}, {"D:", "C:"}},
        {{"", "C:"}, {"C:"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScanRoots(c.roots), c.expected) << c.roots[0];
}

TEST(FileColumnsTest, TextsOfAFoundFile)
{
    // The type is the text after the last dot, in upper case. The attributes are one letter plus a
    // space per set flag. The file info is the company name followed by the description in
    // parentheses, and it is empty when the description is empty.
    TFileInfo info = Info(R"(C:\x)", "setup.old.TmP", (4ull << 30) + 1);
    info.data.attributes = platform::FILE_ATTRIBUTE_READONLY | platform::FILE_ATTRIBUTE_HIDDEN |
                           platform::FILE_ATTRIBUTE_SYSTEM | platform::FILE_ATTRIBUTE_ARCHIVE;
    info.version = {"Orvanta", "Setup", "1.2"};
    EXPECT_EQ(ColumnText(info, TFileColumn::Type), "TMP");
    EXPECT_EQ(ColumnText(info, TFileColumn::Attributes), "R H S A ");
    EXPECT_EQ(ColumnText(info, TFileColumn::Size), "4096.0MB"); // 64-bit: not 0b
    EXPECT_EQ(ColumnText(info, TFileColumn::FileInfo), "Orvanta (Setup)");
    EXPECT_EQ(ColumnText(info, TFileColumn::Version), "1.2");
    info.version.FileDescription.clear();
    EXPECT_EQ(ColumnText(info, TFileColumn::FileInfo), "");
    EXPECT_EQ(info.FullPath(), R"(C:\x\setup.old.TmP)");
}

TEST(SortFileInfosTest, StableInBothDirections)
{
    std::vector<TFileInfo> files = {
        Info("C:\\a", "b.tmp", 10, 40000.5),
        Info("C:\\a", "A.tmp", 4ull << 30, 40000.2),
        Info("C:\\a", "c.tmp", 10, 40001),
        Info("C:\\a", "a.TMP", 1, 40000.9),
    };
    // Sizes are 10, 4 GiB, 10 and 1. b.tmp and c.tmp tie at 10, and staying in input order in both
    // directions shows the sort is stable.
    SortFileInfos(files, TFileColumn::Size, true);
    EXPECT_EQ(NamesOf(files), (std::vector<std::string>{"a.TMP", "b.tmp", "c.tmp", "A.tmp"}));
    SortFileInfos(files, TFileColumn::Size, false);
    EXPECT_EQ(NamesOf(files), (std::vector<std::string>{"A.tmp", "b.tmp", "c.tmp", "a.TMP"}));
    SortFileInfos(files, TFileColumn::Name, true); // case-insensitive, equal names keep their order
    EXPECT_EQ(NamesOf(files), (std::vector<std::string>{"A.tmp", "a.TMP", "b.tmp", "c.tmp"}));
    // The days are 40000, 40000, 40001 and 40000. c.tmp comes first, and the three that tie keep
    // their previous order A, a, b.
    SortFileInfos(files, TFileColumn::LastWrite, false); // by date alone
    EXPECT_EQ(NamesOf(files), (std::vector<std::string>{"c.tmp", "A.tmp", "a.TMP", "b.tmp"}));
    SortFileInfos(files, TFileColumn::Modified, true); // date and time
    // By full date and time the values .2, .5, .9 and 40001 give A, b, a, c.
    EXPECT_EQ(NamesOf(files), (std::vector<std::string>{"A.tmp", "b.tmp", "a.TMP", "c.tmp"}));
    // Only the visible entries take part; hidden ones stay at the end as they were.
    SortFileInfos(files, 2, TFileColumn::Name, false);
    // Only the first two entries, A.tmp and b.tmp, are sorted in descending order. a.TMP and c.tmp
    // stay where they were.
    EXPECT_EQ(NamesOf(files), (std::vector<std::string>{"b.tmp", "A.tmp", "a.TMP", "c.tmp"}));
}

TEST(SortFileInfosTest, AHundredThousandEntriesSortQuickly)
{
    // The designed exchange sort would make ~5e9 comparisons here; this must finish at once.
    std::vector<TFileInfo> files;
    // Multiplying by 7919 modulo 100000 spreads the sizes out of order, so the sort has real work
    // to do.
    for (int i = 0; i < 100000; ++i)
        files.push_back(Info("C:\\x", "f.tmp", static_cast<std::uint64_t>((i * 7919) % 100000)));
    SortFileInfos(files, TFileColumn::Size, true);
    EXPECT_TRUE(std::is_sorted(
        files.begin(), files.end(), [](const auto& a, const auto& b) { return a.data.size < b.data.size; }));
}

TEST_F(AbsoluteCleanerTest, ScansTheSeededMachine)
{
    WriteFile(R"(C:\Data\a.tmp)", "a");
    WriteFile(R"(C:\Data\Skip\b.tmp)", "b");
    WriteFile(R"(C:\Data\Sub\c.bak)", "cc");
    WriteFile(R"(C:\Data\Sub\notes.txt)", "no");
    WriteFile(R"(C:\Data\tool.old)",
              test::PeImage(test::VersionInfo(
                  {{0x409, 0x4B0}},
                  {{"040904b0", {{"CompanyName", "Orvanta"}, {"FileDescription", "Tool"}, {"FileVersion", "1.0"}}}})));
    ASSERT_TRUE(machine().Files().SetFileAttributes(R"(C:\Data\a.tmp)", platform::FILE_ATTRIBUTE_HIDDEN));

    TTempOption options = TTempOption::Defaults(40000);
    // Skip is checked, so it is excluded. Sub is listed but unchecked, so it is still scanned.
    options.Folders = {R"(C:\Data\Skip)", R"(C:\Data\Sub)"};
    options.FoldersChecked = {true, false};
    // The second root lies inside the first, so it is dropped. Sub is therefore visited once.
    std::vector<TFileInfo> found = Scan({R"(C:\Data\)", R"(C:\Data\Sub)"}, options);
    std::vector<std::string> paths;
    for (const auto& f : found)
        paths.push_back(f.FullPath());
    std::sort(paths.begin(), paths.end());
    // notes.txt does not match the default criteria, Skip\b.tmp is excluded, and the hidden a.tmp
    // is still found.
    EXPECT_EQ(paths, (std::vector<std::string>{R"(C:\Data\Sub\c.bak)", R"(C:\Data\a.tmp)", R"(C:\Data\tool.old)"}));
    EXPECT_EQ(std::count(m_folders.begin(), m_folders.end(), R"(C:\Data\Skip)"), 0);
    EXPECT_EQ(std::count(m_folders.begin(), m_folders.end(), R"(C:\Data\Sub)"), 1); // once, though named twice
    for (const auto& f : found) {
        if (f.data.name == "tool.old") {
            EXPECT_EQ(f.version, (core::TFileVersion{"Orvanta", "Tool", "1.0"}));
        }
        if (f.data.name == "a.tmp") {
            EXPECT_EQ(f.data.attributes & platform::FILE_ATTRIBUTE_HIDDEN, platform::FILE_ATTRIBUTE_HIDDEN);
        }
    }

    // The advanced criteria apply too: only hidden files.
    options.Hidden = true;
    // Setting Hidden narrows the same scan to files with the hidden attribute.
    found = Scan({R"(C:\Data)"}, options);
    EXPECT_EQ(NamesOf(found), std::vector<std::string>{"a.tmp"});
}

TEST_F(AbsoluteCleanerTest, AStopEndsTheScanWithWhatWasFound)
{
    for (int i = 0; i < 5; ++i)
        WriteFile(R"(C:\S\d)" + std::to_string(i) + R"(\x.tmp)", "x");
    std::vector<TFileInfo> found;
    bool done = false;
    TAbsoluteCleaner scan({R"(C:\S)"}, TTempOption::Defaults(40000));
    scan.OnFile = [&](TFileInfo info) {
        found.push_back(std::move(info));
        // Stopping from inside the first OnFile ends the scan after exactly one file, and OnDone
        // still fires.
        scan.Terminate();
    };
    scan.OnDone = [&] { done = true; };
    scan.Resume();
    scan.WaitFor();
    EXPECT_EQ(found.size(), 1u);
    EXPECT_TRUE(done);
}

} // namespace
} // namespace lumexa::disktools
