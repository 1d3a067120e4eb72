/*
 * Tests TSecureCleaner, which erases files by a chosen overwrite method, then renames and deletes
 * them; it also sweeps folders, removes registry keys and values, empties the recycle bin and
 * raises progress events. A TTestCleaner subclass runs test-supplied Work on the cleaner's thread,
 * exposes each overwrite pass through AfterPass, and can make the final removal fail. The
 * fixture's Cleaner helper wires ReportErased and ReportErasing into two vectors of Report, so
 * results are compared as whole lists. Tests run on the MachineTest machine, whose drives map to
 * host folders. The analysis method is checked against full snapshots of files and registry to
 * show it only reports.
 */
#include "core/SecureCleaner.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/Gost.h"
#include "core/SecureDeleteOptions.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Machine.h"
#include "platform/RecycleBin.h"
#include "platform/Registry.h"
#include "support/HoldingChild.h"
#include "support/MachineTest.h"

namespace lumexa::core {
namespace {

using platform::HKEY_CURRENT_USER;

// A cleaner whose Execute runs what the test gives it, and which lets the test look at the
// file after every pass and make the final removal fail.
class TTestCleaner : public TSecureCleaner
{
public:
    using TSecureCleaner::TSecureCleaner;
    // Stops and joins the thread before Work and Pass, and whatever they capture, are destroyed
    // with the object.
    ~TTestCleaner() override { StopAndWait(); }

    // Runs once on the cleaner's thread when Resume starts it, unless a stop was already
    // requested.
    std::function<void(TTestCleaner&)> Work;
    std::function<void(const std::string& path, int pass)> Pass;
    // When set, RemoveErasedFile returns false without calling the base, so the overwritten file
    // stays in place.
    bool FailRemoval = false;

protected:
    void Execute() override
    {
        if (Work && !Terminated())
            Work(*this);
        // Set after Work so that Terminated() reads true once the thread has finished, as the
        // event test checks.
        SetTerminatedFlag();
    }
    // Called after each overwrite pass with its 1-based number, so the last number seen equals the
    // number of passes run.
    void AfterPass(const std::string& path, int pass) override
    {
        if (Pass)
            Pass(path, pass);
    }
    bool RemoveErasedFile(const std::string& scrambledPath) override
    {
        return !FailRemoval && TSecureCleaner::RemoveErasedFile(scrambledPath);
    }
};

// One ReportErased or ReportErasing call. The defaulted comparisons let tests compare whole
// vectors, or collect reports in a std::set when their order is not fixed.
struct Report
{
    std::string name;
    std::uint8_t item = 0;
    bool success = false;
    std::uint64_t size = 0;
    friend bool operator==(const Report&, const Report&) = default;
    friend auto operator<=>(const Report&, const Report&) = default;
};

// Lets gtest print Report values in failure messages; item is widened to int so it prints as a
// number, not a character.
std::ostream& operator<<(std::ostream& out, const Report& r)
{
    return out << "{" << r.name << ", " << int(r.item) << ", " << r.success << ", " << r.size << "}";
}

// Builds options in memory for the cleaner, so the tests do not depend on saved settings; the
// defaults give one pass of random bytes.
TSecureDeleteOptions MethodOptions(std::uint8_t method, std::int32_t times = 1, std::uint8_t pattern = PatternRandom)
{
    TSecureDeleteOptions options(2);
    options.Method = method;
    options.OverwriteTimes = times;
    options.OverwritePattern = pattern;
    return options;
}

class SecureCleanerTest : public test::MachineTest
{
protected:
    std::unique_ptr<TTestCleaner> Cleaner(std::uint8_t method, std::int32_t times = 1, std::uint8_t pattern = 0)
    {
        auto cleaner = std::make_unique<TTestCleaner>(MethodOptions(method, times, pattern));
        // Every report carries this item unless Work changes CurrentItem, so 97 in an expected
        // Report shows the item was taken from here.
        cleaner->CurrentItem = 97;
        cleaner->ReportErased = [this](const std::string& name, std::uint8_t item, bool success, std::uint64_t size) {
            m_reports.push_back({name, item, success, size});
        };
        cleaner->ReportErasing = [this](const std::string& path, std::uint64_t size) {
            // ReportErasing has no item or result, so those fields are filled with 0 and true.
            m_erasing.push_back({path, 0, true, size});
        };
        return cleaner;
    }

    // Every file and folder below a folder (Windows paths, relative), with attributes, size,
    // times and contents: what analysis must leave exactly as it was.
    std::map<std::string, std::string> Snapshot(const std::string& folder)
    {
        std::map<std::string, std::string> entries;
        SnapshotInto(folder, "", entries);
        return entries;
    }

    // The test machine's drive mapping, passed to a child process so that it opens the same host
    // file.
    platform::FileSystemConfig FilesConfig() { return platform::FileSystemConfig{machine().Config().drives}; }

    std::vector<Report> m_reports;
    std::vector<Report> m_erasing;

private:
    void SnapshotInto(const std::string& folder, const std::string& relative, std::map<std::string, std::string>& out)
    {
        // A failed search, such as on a missing folder, adds nothing rather than failing the test.
        auto find = machine().Files().FindFirstFile(folder + "\\*");
        if (!find)
            return;
        do {
            const platform::FindData d = find->Data();
            if (d.name == "." || d.name == "..")
                continue;
            const std::string path = folder + "\\" + d.name;
            // Times are compared as raw ticks, so any touch to a file or folder shows up as a
            // difference.
            std::string facts = std::to_string(d.attributes) + "/" + std::to_string(d.size) + "/" +
                                std::to_string(d.lastWriteTime.ticks) + "/" + std::to_string(d.creationTime.ticks);
            // Folders recurse with their name as a prefix; only files add their contents.
            if (d.attributes & platform::FILE_ATTRIBUTE_DIRECTORY)
                SnapshotInto(path, relative + d.name + "\\", out);
            else
                facts += "/" + ReadFile(path);
            out[relative + d.name] = facts;
        } while (find->Next());
    }
};

// ---- the overwrite buffer

TEST_F(SecureCleanerTest, OverwriteBufferHoldsRandomBytesUpTo253ForTheStandardMethods)
{
    // MethodNone and MethodAnalysis still produce a buffer. A maximum of 253 and a minimum of 0
    // show that the random bytes run from 0 to 253 inclusive, never 254 or 255.
    for (std::uint8_t method : {MethodNone, MethodDoD, MethodGutmann, MethodNsa, MethodGost, MethodAnalysis}) {
        auto cleaner = Cleaner(method);
        const auto buffer = cleaner->OverwriteBuffer();
        ASSERT_EQ(buffer.size(), 65536u) << "case: method " << int(method);
        EXPECT_EQ(*std::max_element(buffer.begin(), buffer.end()), 253) << "case: method " << int(method);
        EXPECT_EQ(*std::min_element(buffer.begin(), buffer.end()), 0) << "case: method " << int(method);
        // More than 250 distinct values rules out a short repeating pattern.
        EXPECT_GT(std::set<std::uint8_t>(buffer.begin(), buffer.end()).size(), 250u) << "case: method " << int(method);
    }
}

TEST_F(SecureCleanerTest, OverwriteBufferOfTheCustomMethodFollowsThePattern)
{
    struct Case
    {
        std::uint8_t pattern;
        int onlyByte; // -1: random 0..253
    };
    // Patterns 3 and 200 are not named patterns and fall back to random bytes, as PatternRandom
    // does.
    const Case cases[] = {{PatternRandom, -1}, {PatternZeros, 0x00}, {PatternOnes, 0xFF}, {3, -1}, {200, -1}};
    for (const Case& c : cases) {
        auto cleaner = Cleaner(MethodCustom, 1, c.pattern);
        const auto buffer = cleaner->OverwriteBuffer();
        ASSERT_EQ(buffer.size(), 65536u);
        const std::set<std::uint8_t> values(buffer.begin(), buffer.end());
        if (c.onlyByte >= 0) {
            EXPECT_EQ(values, std::set<std::uint8_t>{static_cast<std::uint8_t>(c.onlyByte)})
                << "case: pattern " << int(c.pattern);
        } else {
            EXPECT_GT(values.size(), 250u) << "case: pattern " << int(c.pattern);
            EXPECT_LE(*values.rbegin(), 253) << "case: pattern " << int(c.pattern);
        }
    }
}

// ---- overwriting

TEST_F(SecureCleanerTest, DoDGrowsASmallFileToOneBlockEachPassThenRenamesAndDeletesIt)
{
    // A 100-byte file; each DoD pass writes a whole 65536-byte block, so the file grows.
    WriteFile("C:\\docs\\report.txt", std::string(100, 'S'));
    auto cleaner = Cleaner(MethodDoD);
    std::vector<std::string> afterPass;
    cleaner->Pass = [&](const std::string& path, int) { afterPass.push_back(ReadFile(path)); };

    EXPECT_TRUE(cleaner->SecureDeleteFile("C:\\docs\\report.txt", false));

    // OverwriteBuffer returns the same block on each call, so it can be rebuilt after the delete
    // and compared with what each pass left.
    const std::string block(cleaner->OverwriteBuffer().begin(), cleaner->OverwriteBuffer().end());
    ASSERT_EQ(afterPass.size(), 3u);
    for (const std::string& contents : afterPass)
        EXPECT_TRUE(contents == block) << "each pass leaves exactly one overwrite block";
    // ReportErasing gives the path and original size before overwriting. The erased report also
    // keeps size 100, though the file grew to 65536 bytes.
    EXPECT_EQ(m_erasing, (std::vector<Report>{{"C:\\docs\\report.txt", 0, true, 100}}));
    EXPECT_EQ(m_reports, (std::vector<Report>{{"C:\\docs\\report.txt", 97, true, 100}}));
    EXPECT_TRUE(Names("C:\\docs").empty()) << "neither the file nor a scrambled name is left";
}

TEST_F(SecureCleanerTest, PassesCoverTheFileUpToTheNextMultipleOf65536)
{
    struct Case
    {
        std::size_t size;
        std::size_t after;
    };
    // Rounded up to whole blocks: 65537 bytes needs 2 blocks, 131072; 200000 / 65536 is about
    // 3.05, so 4 blocks, 262144.
    const Case cases[] = {{1, 65536}, {65535, 65536}, {65536, 65536}, {65537, 131072}, {200000, 262144}};
    for (const Case& c : cases) {
        WriteFile("C:\\docs\\f.bin", std::string(c.size, 'q'));
        auto cleaner = Cleaner(MethodCustom, 1, PatternOnes);
        std::string seen;
        // Only the last pass's contents are kept; with one pass of PatternOnes, every byte must be
        // 0xFF.
        cleaner->Pass = [&](const std::string& path, int) { seen = ReadFile(path); };
        EXPECT_TRUE(cleaner->SecureDeleteFile("C:\\docs\\f.bin", false)) << "case: size " << c.size;
        EXPECT_EQ(seen.size(), c.after) << "case: size " << c.size;
        EXPECT_EQ(seen.find_first_not_of('\xFF'), std::string::npos) << "case: size " << c.size;
        EXPECT_FALSE(Exists("C:\\docs\\f.bin")) << "case: size " << c.size;
    }
}

TEST_F(SecureCleanerTest, EachMethodRunsItsNumberOfPasses)
{
    struct Case
    {
        const char* name;
        std::uint8_t method;
        std::int32_t times;
        int passes;
    };
    const Case cases[] = {
        {"DoD", MethodDoD, 1, 3},
        {"NSA", MethodNsa, 1, 7},
        {"custom 2", MethodCustom, 2, 2},
        {"custom 0", MethodCustom, 0, 0},
        {"custom 250 clamped", MethodCustom, 250, 99},
        {"Gutmann", MethodGutmann, 1, 35},
        {"GOST", MethodGost, 1, 5},
    };
    // The last pass number equals the pass count: Custom takes OverwriteTimes, 250 is clamped to
    // 99, and 0 runs no pass at all.
    for (const Case& c : cases) {
        WriteFile("C:\\docs\\a.dat", "secret");
        auto cleaner = Cleaner(c.method, c.times);
        int passes = 0;
        cleaner->Pass = [&](const std::string&, int pass) { passes = pass; };
        EXPECT_TRUE(cleaner->SecureDeleteFile("C:\\docs\\a.dat", false)) << "case: " << c.name;
        EXPECT_EQ(passes, c.passes) << "case: " << c.name;
        EXPECT_TRUE(Names("C:\\docs").empty()) << "case: " << c.name;
    }
}

TEST_F(SecureCleanerTest, CustomZeroPassesOnlyRenamesAndDeletes)
{
    WriteFile("C:\\docs\\keep.txt", "contents");
    auto cleaner = Cleaner(MethodCustom, 0);
    EXPECT_TRUE(cleaner->SecureDeleteFile("C:\\docs\\keep.txt", false));
    // Size 8 is the length of "contents"; with no passes the file is still renamed, removed and
    // reported as a success.
    EXPECT_EQ(m_reports, (std::vector<Report>{{"C:\\docs\\keep.txt", 97, true, 8}}));
    EXPECT_TRUE(Names("C:\\docs").empty());
}

TEST_F(SecureCleanerTest, ALaterGoodPassNeverHidesAFailedOne)
{
    WriteFile("C:\\docs\\busy.txt", "secret");
    auto cleaner = Cleaner(MethodDoD);
    std::unique_ptr<platform::FileHandle> reader;
    // Pass 1 opens a reader that shares only reading, so pass 2 cannot write; the reader is
    // dropped after pass 2, so pass 3 succeeds.
    cleaner->Pass = [&](const std::string& path, int pass) {
        // A reader that does not share writing keeps pass 2 out, and is gone for pass 3.
        if (pass == 1)
            reader = machine().Files().CreateFile(
                path, platform::GENERIC_READ, platform::FILE_SHARE_READ, platform::Disposition::OpenExisting);
        else
            reader.reset();
    };
    EXPECT_FALSE(cleaner->SecureDeleteFile("C:\\docs\\busy.txt", false));
    // One failed pass is enough for a failure report, which carries the original size 6.
    EXPECT_EQ(m_reports, (std::vector<Report>{{"C:\\docs\\busy.txt", 97, false, 6}}));
    EXPECT_TRUE(Exists("C:\\docs\\busy.txt")) << "a failed overwrite is neither renamed nor deleted";
}

TEST_F(SecureCleanerTest, AFileLeftAfterOverwritingIsAFailureUnderItsOwnName)
{
    for (std::uint8_t method : {MethodDoD, MethodGutmann, MethodGost}) {
        WriteFile("C:\\docs\\stays.txt", "secret");
        auto cleaner = Cleaner(method);
        // The overwrite passes succeed but the final removal does not, for the DoD, Gutmann and
        // GOST methods alike.
        cleaner->FailRemoval = true;
        EXPECT_FALSE(cleaner->SecureDeleteFile("C:\\docs\\stays.txt", false)) << "case: method " << int(method);
        // The leftover carries its original name rather than a scrambled one.
        EXPECT_EQ(Names("C:\\docs"), std::vector<std::string>{"stays.txt"}) << "case: method " << int(method);
        EXPECT_FALSE(m_reports.back().success) << "case: method " << int(method);
    }
}

TEST_F(SecureCleanerTest, AFailedOverwriteFallsBackToPlainDeleteWhenAllowed)
{
    WriteFile("C:\\docs\\stays.txt", "secret");
    auto cleaner = Cleaner(MethodDoD);
    cleaner->FailRemoval = true;
    // With plain deletion allowed, the failed removal is followed by an ordinary delete, so the
    // call succeeds and nothing remains.
    EXPECT_TRUE(cleaner->SecureDeleteFile("C:\\docs\\stays.txt", true));
    EXPECT_TRUE(Names("C:\\docs").empty());
}

TEST_F(SecureCleanerTest, MethodNoneDeletesOnlyWhenPlainDeletionIsAllowed)
{
    WriteFile("C:\\docs\\plain.txt", "plain");
    auto cleaner = Cleaner(MethodNone);
    int passes = 0;
    cleaner->Pass = [&](const std::string&, int) { ++passes; };
    // Without plain deletion, MethodNone has no way to erase, so the file keeps its contents and a
    // failure is reported.
    EXPECT_FALSE(cleaner->SecureDeleteFile("C:\\docs\\plain.txt", false));
    EXPECT_EQ(ReadFile("C:\\docs\\plain.txt"), "plain");
    EXPECT_TRUE(cleaner->SecureDeleteFile("C:\\docs\\plain.txt", true));
    EXPECT_FALSE(Exists("C:\\docs\\plain.txt"));
    // MethodNone never overwrites, in either call.
    EXPECT_EQ(passes, 0);
    EXPECT_EQ(m_reports,
              (std::vector<Report>{{"C:\\docs\\plain.txt", 97, false, 5}, {"C:\\docs\\plain.txt", 97, true, 5}}));
    EXPECT_TRUE(Names("C:\\docs").empty()) << "nothing was renamed";
}

TEST_F(SecureCleanerTest, AFileLockedByAnotherProcessFailsAndStaysEvenWithPlainDelete)
{
    WriteFile("C:\\docs\\locked.txt", "in use");
    // The child process holds the file open exclusively for the whole loop, which defeats even the
    // plain-delete fallback.
    test::HoldingChild child(test::OpenExclusively(FilesConfig(), "C:\\docs\\locked.txt"));
    ASSERT_TRUE(child.Holding());
    for (std::uint8_t method : {MethodNone, MethodDoD, MethodGutmann, MethodGost, MethodCustom}) {
        m_reports.clear();
        auto cleaner = Cleaner(method);
        // Each method gets a fresh cleaner and a cleared m_reports, so each case expects exactly
        // one failure report.
        EXPECT_FALSE(cleaner->SecureDeleteFile("C:\\docs\\locked.txt", true)) << "case: method " << int(method);
        EXPECT_EQ(m_reports, (std::vector<Report>{{"C:\\docs\\locked.txt", 97, false, 6}}))
            << "case: method " << int(method);
    }
    EXPECT_EQ(Names("C:\\docs"), std::vector<std::string>{"locked.txt"});
    // The size is still 6, so no pass wrote to the file.
    EXPECT_EQ(machine().Files().GetFileSize("C:\\docs\\locked.txt"), 6u);
}

TEST_F(SecureCleanerTest, MissingAndExcludedFilesAreSkippedWithoutAReport)
{
    WriteFile("C:\\docs\\cache.tmp", "t");
    auto cleaner = Cleaner(MethodDoD);
    // The exclusion list is matched after trimming blanks and ignoring case, so "  .TMP " excludes
    // cache.tmp.
    EXPECT_FALSE(cleaner->SecureDeleteFile("C:\\docs\\cache.tmp", true, {".doc", "  .TMP "}));
    EXPECT_FALSE(cleaner->SecureDeleteFile("C:\\docs\\missing.txt", true));
    // An excluded, missing or folder path returns false without any report, unlike a locked file,
    // which is reported.
    EXPECT_FALSE(cleaner->SecureDeleteFile("C:\\docs", true)) << "a folder is no file";
    EXPECT_TRUE(m_reports.empty());
    EXPECT_TRUE(m_erasing.empty());
    EXPECT_EQ(ReadFile("C:\\docs\\cache.tmp"), "t");
}

TEST_F(SecureCleanerTest, AReadOnlyFileCountsAsLocked)
{
    WriteFile("C:\\docs\\ro.txt", "r");
    // SecureDeleteFile does not clear a read-only attribute, and keeps the file even with plain
    // deletion allowed.
    ASSERT_TRUE(machine().Files().SetFileAttributes("C:\\docs\\ro.txt", platform::FILE_ATTRIBUTE_READONLY));
    for (std::uint8_t method : {MethodDoD, MethodNone}) {
        auto cleaner = Cleaner(method);
        EXPECT_FALSE(cleaner->SecureDeleteFile("C:\\docs\\ro.txt", true)) << "case: method " << int(method);
        EXPECT_EQ(ReadFile("C:\\docs\\ro.txt"), "r") << "case: method " << int(method);
    }
}

TEST_F(SecureCleanerTest, AFileInUseStaysEvenWhenItsHandleSharesDelete)
{
    // DeleteFile alone would take a file whose every handle shares delete; a file in use is
    // kept whatever its handles share, by every method.
    WriteFile("C:\\docs\\open.txt", "in use");
    // The handle shares reading, writing and deleting, so no sharing conflict blocks the cleaner;
    // the file is still kept while the handle is open.
    auto held = machine().Files().CreateFile("C:\\docs\\open.txt",
                                             platform::GENERIC_READ,
                                             platform::FILE_SHARE_READ | platform::FILE_SHARE_WRITE |
                                                 platform::FILE_SHARE_DELETE,
                                             platform::Disposition::OpenExisting);
    ASSERT_TRUE(held);
    for (std::uint8_t method : {MethodNone, MethodDoD}) {
        m_reports.clear();
        auto cleaner = Cleaner(method);
        EXPECT_FALSE(cleaner->SecureDeleteFile("C:\\docs\\open.txt", true)) << "case: method " << int(method);
        EXPECT_EQ(m_reports, (std::vector<Report>{{"C:\\docs\\open.txt", 97, false, 6}}))
            << "case: method " << int(method);
    }
    EXPECT_EQ(Names("C:\\docs"), std::vector<std::string>{"open.txt"});
    // Closing the handle is the only change before the next call succeeds.
    held.reset();
    m_reports.clear();
    EXPECT_TRUE(Cleaner(MethodNone)->SecureDeleteFile("C:\\docs\\open.txt", true)) << "closed, it goes";
    EXPECT_TRUE(Names("C:\\docs").empty());
}

// ---- Gutmann

TEST_F(SecureCleanerTest, GutmannWritesThePublishedPatternsAndKeepsTheLength)
{
    // P. Gutmann, "Secure Deletion of Data from Magnetic and Solid-State Memory" (1996), the
    // overwrite table: passes 5..31, each pattern's bytes in writing order.
    const std::uint8_t published[27][3] = {
        {0x55, 0x55, 0x55}, {0xAA, 0xAA, 0xAA}, {0x92, 0x49, 0x24}, {0x49, 0x24, 0x92}, {0x24, 0x92, 0x49},
        {0x00, 0x00, 0x00}, {0x11, 0x11, 0x11}, {0x22, 0x22, 0x22}, {0x33, 0x33, 0x33}, {0x44, 0x44, 0x44},
        {0x55, 0x55, 0x55}, {0x66, 0x66, 0x66}, {0x77, 0x77, 0x77}, {0x88, 0x88, 0x88}, {0x99, 0x99, 0x99},
        {0xAA, 0xAA, 0xAA}, {0xBB, 0xBB, 0xBB}, {0xCC, 0xCC, 0xCC}, {0xDD, 0xDD, 0xDD}, {0xEE, 0xEE, 0xEE},
        {0xFF, 0xFF, 0xFF}, {0x92, 0x49, 0x24}, {0x49, 0x24, 0x92}, {0x24, 0x92, 0x49}, {0x6D, 0xB6, 0xDB},
        {0xB6, 0xDB, 0x6D}, {0xDB, 0x6D, 0xB6},
    };
    const std::string original(100, 'S');
    WriteFile("C:\\docs\\g.txt", original);
    // The file keeps its 100 bytes on every pass, unlike DoD, which writes whole blocks.
    auto cleaner = Cleaner(MethodGutmann);
    std::vector<std::string> seen;
    cleaner->Pass = [&](const std::string& path, int) { seen.push_back(ReadFile(path)); };
    EXPECT_TRUE(cleaner->SecureDeleteFile("C:\\docs\\g.txt", false));
    ASSERT_EQ(seen.size(), 35u);
    for (int pass = 1; pass <= 35; ++pass) {
        const std::string& contents = seen[static_cast<std::size_t>(pass - 1)];
        ASSERT_EQ(contents.size(), 100u) << "case: pass " << pass;
        // Passes 5..31 must write their fixed three-byte pattern repeated from the file start, and
        // GutmannPattern must give the same bytes; pass 5 uses row 0.
        if (pass >= 5 && pass <= 31) {
            const auto* pattern = published[pass - 5];
            const auto engine = GutmannPattern(pass);
            EXPECT_TRUE(std::equal(engine.begin(), engine.end(), pattern)) << "case: pass " << pass;
            for (std::size_t i = 0; i < contents.size(); ++i)
                ASSERT_EQ(static_cast<std::uint8_t>(contents[i]), pattern[i % 3]) << "case: pass " << pass << " @" << i;
        } else {
            // The other eight passes, 1..4 and 32..35, are random: more than 20 distinct bytes in
            // 100.
            EXPECT_NE(contents, original) << "case: pass " << pass;
            EXPECT_GT(std::set<char>(contents.begin(), contents.end()).size(), 20u) << "case: pass " << pass;
        }
    }
    EXPECT_TRUE(Names("C:\\docs").empty());
}

TEST_F(SecureCleanerTest, GutmannRepeatsItsRandomBlockBeyondThreeMillionBytes)
{
    // The file is 5000 bytes longer than the random block Gutmann writes, so the excess shows how
    // the block is reused.
    const std::size_t size = GutmannRandomCap + 5000;
    WriteFile("C:\\docs\\big.bin", std::string(size, 'b'));
    auto cleaner = Cleaner(MethodGutmann);
    int checked = 0;
    cleaner->Pass = [&](const std::string& path, int pass) {
        const std::string contents = ReadFile(path);
        ASSERT_EQ(contents.size(), size);
        EXPECT_EQ(pass, 1);
        // Bytes past GutmannRandomCap repeat the block from its start.
        EXPECT_EQ(contents.substr(GutmannRandomCap), contents.substr(0, 5000));
        // The block itself does not repeat every 5000 bytes.
        EXPECT_NE(contents.substr(0, 5000), contents.substr(5000, 5000));
        ++checked;
        // Stopping inside the first pass's callback spares writing the large file 34 more times.
        cleaner->Terminate(); // the rest of the passes is not needed
    };
    EXPECT_FALSE(cleaner->SecureDeleteFile("C:\\docs\\big.bin", false)) << "stopped: a failure";
    EXPECT_EQ(checked, 1);
    EXPECT_TRUE(Exists("C:\\docs\\big.bin"));
}

TEST_F(SecureCleanerTest, GutmannLeavesAnEmptyFileEmptyAndDeletesIt)
{
    WriteFile("C:\\docs\\empty.txt", "");
    auto cleaner = Cleaner(MethodGutmann);
    std::set<std::size_t> sizes;
    cleaner->Pass = [&](const std::string& path, int) { sizes.insert(ReadFile(path).size()); };
    EXPECT_TRUE(cleaner->SecureDeleteFile("C:\\docs\\empty.txt", false));
    // Every pass saw zero bytes, so no pass grows an empty file.
    EXPECT_EQ(sizes, std::set<std::size_t>{0});
    EXPECT_FALSE(Exists("C:\\docs\\empty.txt"));
}

// ---- GOST

TEST_F(SecureCleanerTest, GostEncryptsTheFileInPlaceFiveTimesWithCipherFeedback)
{
    // 1,500 bytes: one whole 1 KiB chunk and one ending in a partial 8-byte block.
    std::string original(1500, '\0');
    for (std::size_t i = 0; i < original.size(); ++i)
        original[i] = static_cast<char>(i * 31 + 7);
    WriteFile("C:\\docs\\gost.bin", original);
    const TGost28147 cipher(GostKey);
    std::vector<std::uint8_t> expected(original.begin(), original.end());

    auto cleaner = Cleaner(MethodGost);
    int passes = 0;
    cleaner->Pass = [&](const std::string& path, int) {
        // The register restarts from GostStartRegister on each pass, while expected already holds
        // the previous pass's output, so pass n equals n chained encryptions of the original.
        TGost28147::TBlock reg = GostStartRegister;
        cipher.EncryptCfb(expected, reg);
        const std::string contents = ReadFile(path);
        EXPECT_EQ(std::vector<std::uint8_t>(contents.begin(), contents.end()), expected) << "pass " << passes + 1;
        ++passes;
    };
    EXPECT_TRUE(cleaner->SecureDeleteFile("C:\\docs\\gost.bin", false));
    EXPECT_EQ(passes, 5);
    // The report gives the original 1500 bytes, and GOST keeps the file's length.
    EXPECT_EQ(m_reports, (std::vector<Report>{{"C:\\docs\\gost.bin", 97, true, 1500}}));
    EXPECT_TRUE(Names("C:\\docs").empty());
}

TEST_F(SecureCleanerTest, StopRequestsEndTheMethodsAtTheirNextCheck)
{
    struct Case
    {
        const char* name;
        std::uint8_t method;
        bool result;
        bool fileLeft;
    };
    // The overwrite passes stop and go on to the rename with what they wrote; Gutmann and GOST
    // fail.
    const Case cases[] = {
        {"NSA", MethodNsa, true, false}, {"Gutmann", MethodGutmann, false, true}, {"GOST", MethodGost, false, true}};
    for (const Case& c : cases) {
        WriteFile("C:\\docs\\stop.txt", "secret");
        auto cleaner = Cleaner(c.method);
        int passes = 0;
        // Terminate in the first callback makes each method meet the stop at its next check.
        cleaner->Pass = [&](const std::string&, int pass) {
            passes = pass;
            cleaner->Terminate();
        };
        // NSA goes on to rename and delete with one pass written and succeeds; Gutmann and GOST
        // return false and leave the file.
        EXPECT_EQ(cleaner->SecureDeleteFile("C:\\docs\\stop.txt", false), c.result) << "case: " << c.name;
        EXPECT_EQ(passes, 1) << "case: " << c.name;
        EXPECT_EQ(Exists("C:\\docs\\stop.txt"), c.fileLeft) << "case: " << c.name;
        // Removes a file left by a failing case, so the next case starts clean.
        machine().Files().DeleteFile("C:\\docs\\stop.txt");
    }
}

// ---- names

TEST_F(SecureCleanerTest, ScrambleNameRunsThroughTheAlphabetKeepingDotsAndTheLastCharacter)
{
    struct Case
    {
        const char* name;
        const char* scrambled;
    };
    const Case cases[] = {
        {"report.txt", "ZZZZZZ.ZZt"},
        {"a.b.c", "Z.Z.c"},
        {"noext", "ZZZZt"},
        {"café.doc", "ZZZZ.ZZc"},
        {"x", "x"},
    };
    // Each character before the last, except dots, ends up as Z, and the last one stays. "café"
    // counts as four characters, so names are measured in characters, not UTF-8 bytes; a
    // one-character name is left as it is.
    for (const Case& c : cases) {
        const std::string path = std::string("C:\\work dir\\") + c.name;
        WriteFile(path, c.name);
        auto cleaner = Cleaner(MethodDoD);
        // ScrambleName renames on disk and returns the new path.
        const std::string result = cleaner->ScrambleName(path);
        EXPECT_EQ(result, std::string("C:\\work dir\\") + c.scrambled) << "case: " << c.name;
        // The file under the new name still holds the original contents: renaming only, no
        // overwrite.
        EXPECT_EQ(ReadFile(result), c.name) << "case: " << c.name;
        // Only one entry remains, so the renames moved the file rather than copying it.
        EXPECT_EQ(Names("C:\\work dir").size(), 1u) << "case: " << c.name;
        machine().Files().DeleteFile(result);
    }
}

TEST_F(SecureCleanerTest, ScrambleNameStopsBeforeANameThatIsTakenAndNeverReplacesIt)
{
    WriteFile("C:\\docs\\report.txt", "mine");
    // The renames step upward from A; DDDDDD.DDt being taken stops the file at CCCCCC.CCt, and the
    // existing file is left alone.
    WriteFile("C:\\docs\\DDDDDD.DDt", "someone else's");
    auto cleaner = Cleaner(MethodDoD);
    EXPECT_EQ(cleaner->ScrambleName("C:\\docs\\report.txt"), "C:\\docs\\CCCCCC.CCt");
    EXPECT_EQ(ReadFile("C:\\docs\\CCCCCC.CCt"), "mine");
    EXPECT_EQ(ReadFile("C:\\docs\\DDDDDD.DDt"), "someone else's");

    WriteFile("C:\\docs\\first.txt", "x");
    WriteFile("C:\\docs\\AAAAA.AAt", "taken");
    // When even the first step, AAAAA.AAt, is taken, the original path comes back and the file is
    // not renamed.
    EXPECT_EQ(cleaner->ScrambleName("C:\\docs\\first.txt"), "C:\\docs\\first.txt") << "the first rename fails";
}

TEST_F(SecureCleanerTest, ErasingStopsRenamingAtATakenNameAndLeavesTheOtherFile)
{
    WriteFile("C:\\docs\\report.txt", "mine");
    WriteFile("C:\\docs\\CCCCCC.CCt", "someone else's");
    auto cleaner = Cleaner(MethodDoD);
    // The erase still succeeds: the file is deleted under the last free name, BBBBBB.BBt, while
    // CCCCCC.CCt stays.
    EXPECT_TRUE(cleaner->SecureDeleteFile("C:\\docs\\report.txt", false));
    EXPECT_EQ(Names("C:\\docs"), std::vector<std::string>{"CCCCCC.CCt"});
    EXPECT_EQ(ReadFile("C:\\docs\\CCCCCC.CCt"), "someone else's");
}

TEST_F(SecureCleanerTest, FileSizeIsTheSizeOfTheFirstMatch)
{
    WriteFile("C:\\docs\\a.txt", "12345");
    auto cleaner = Cleaner(MethodDoD);
    EXPECT_EQ(TSecureCleaner::FileSize("C:\\docs\\a.txt"), 5u);
    // A wildcard path gives the size of the first file it matches; no match gives 0.
    EXPECT_EQ(TSecureCleaner::FileSize("C:\\docs\\*.txt"), 5u);
    EXPECT_EQ(TSecureCleaner::FileSize("C:\\docs\\missing.txt"), 0u);
}

// ---- analysis

TEST_F(SecureCleanerTest, AnalysisReportsEverythingAndChangesNothing)
{
    WriteFile("C:\\scan\\a.txt", "alpha");
    WriteFile("C:\\scan\\hidden.log", "hidden and read-only");
    WriteFile("C:\\scan\\sub\\b.txt", "beta");
    ASSERT_TRUE(machine().Files().ForceDirectories("C:\\scan\\empty"));
    ASSERT_TRUE(machine().Files().SetFileAttributes(
        "C:\\scan\\hidden.log", platform::FILE_ATTRIBUTE_HIDDEN | platform::FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(machine().Files().SetFileAttributes("C:\\scan\\sub", platform::FILE_ATTRIBUTE_SYSTEM));
    // A key with two values; every registry call below must return false and leave it untouched.
    auto key = machine().Registry().Create(HKEY_CURRENT_USER, "Software\\Traces\\Sub");
    ASSERT_TRUE(key && key->SetString("url1", "a") && key->SetString("other", "b"));
    ASSERT_TRUE(machine().Files().WriteWholeFileAtomic("C:\\binned.txt", "bin"));
    // One item in the bin, so EmptyRecycleBin has a size of 3 to report.
    ASSERT_TRUE(machine().RecycleBin().Recycle("C:\\binned.txt"));
    // Taken before analysis, to compare with the state afterwards.
    const auto files = Snapshot("C:\\scan");
    const auto registry = machine().Registry().ExportReg();

    auto cleaner = Cleaner(MethodAnalysis);
    for (const char* path : {"C:\\scan\\a.txt", "C:\\scan\\hidden.log"})
        EXPECT_TRUE(cleaner->SecureDeleteFile(path, true)) << path;
    // The sweep reports a.txt and hidden.log again, plus sub\b.txt. It neither clears the hidden,
    // read-only or system attributes nor removes the empty folder.
    cleaner->SweepFolder("C:\\scan", "*.*", {}, {}, true);
    EXPECT_FALSE(cleaner->DeleteRegistryKey(HKEY_CURRENT_USER, "Software\\Traces"));
    EXPECT_FALSE(cleaner->DeleteRegistryValue(HKEY_CURRENT_USER, "Software\\Traces\\Sub", "url1"));
    EXPECT_FALSE(cleaner->DeleteAllValues(HKEY_CURRENT_USER, "Software\\Traces\\Sub"));
    EXPECT_FALSE(cleaner->DeleteAllSubkeys(HKEY_CURRENT_USER, "Software\\Traces"));
    EXPECT_FALSE(cleaner->DeleteValuesMatching(HKEY_CURRENT_USER, "Software\\Traces\\Sub", "*"));
    // HResultOk and a report of the bin's 3 bytes, yet the item stays in the bin.
    EXPECT_EQ(cleaner->EmptyRecycleBin(0, "", platform::SHERB_NOCONFIRMATION), HResultOk);

    EXPECT_EQ(Snapshot("C:\\scan"), files) << "files, attributes, times and folders unchanged";
    EXPECT_EQ(machine().Registry().ExportReg(), registry);
    EXPECT_EQ(machine().RecycleBin().Query()->count, 1u);
    const std::vector<Report> expected{
        {"C:\\scan\\a.txt", 97, true, 5},
        {"C:\\scan\\hidden.log", 97, true, 20},
        {"C:\\scan\\a.txt", 97, true, 5},
        {"C:\\scan\\hidden.log", 97, true, 20},
        {"C:\\scan\\sub\\b.txt", 97, true, 4},
        {"Recycle Bin", 97, true, 3},
    };
    EXPECT_EQ(m_reports, expected);
}

// ---- sweeping

TEST_F(SecureCleanerTest, SweepErasesEveryMatchClearsAttributesAndRemovesEmptiedFolders)
{
    WriteFile("C:\\sweep\\a.txt", "a");
    WriteFile("C:\\sweep\\b.log", "b");
    WriteFile("C:\\sweep\\sub\\c.txt", "c");
    WriteFile("C:\\sweep\\sub\\deeper\\d.txt", "d");
    ASSERT_TRUE(machine().Files().SetFileAttributes(
        "C:\\sweep\\b.log",
        platform::FILE_ATTRIBUTE_READONLY | platform::FILE_ATTRIBUTE_HIDDEN | platform::FILE_ATTRIBUTE_SYSTEM));
    ASSERT_TRUE(machine().Files().SetFileAttributes("C:\\sweep\\sub", platform::FILE_ATTRIBUTE_READONLY));
    auto cleaner = Cleaner(MethodCustom, 1);
    // Each file's attributes are cleared before it is erased, and folders left empty are then
    // removed, the root included.
    cleaner->SweepFolder("C:\\sweep", "*.*", {}, {}, true);
    EXPECT_FALSE(Exists("C:\\sweep"));
    std::vector<std::string> erased;
    for (const Report& r : m_reports) {
        EXPECT_TRUE(r.success) << r;
        erased.push_back(r.name);
    }
    // Files of a folder are reported before those of its subfolders, in the order shown.
    const std::vector<std::string> expected{
        "C:\\sweep\\a.txt", "C:\\sweep\\b.log", "C:\\sweep\\sub\\c.txt", "C:\\sweep\\sub\\deeper\\d.txt"};
    EXPECT_EQ(erased, expected);
}

TEST_F(SecureCleanerTest, SweepWithAMaskVisitsEverySubfolderButErasesOnlyMatches)
{
    WriteFile("C:\\sweep\\a.txt", "a");
    WriteFile("C:\\sweep\\keep.log", "k");
    WriteFile("C:\\sweep\\sub\\c.txt", "c");
    WriteFile("C:\\sweep\\sub\\keep.dat", "k");
    WriteFile("C:\\sweep\\only\\d.txt", "d");
    auto cleaner = Cleaner(MethodCustom, 1);
    // Under *.txt, the folder only is emptied and removed, while sub keeps keep.dat and stays.
    cleaner->SweepFolder("C:\\sweep\\", "*.txt", {}, {}, true);
    EXPECT_EQ(Names("C:\\sweep"), (std::vector<std::string>{"keep.log", "sub"}));
    EXPECT_EQ(Names("C:\\sweep\\sub"), std::vector<std::string>{"keep.dat"});
    // Three reports: a.txt, sub\c.txt and only\d.txt.
    EXPECT_EQ(m_reports.size(), 3u) << ::testing::PrintToString(m_reports);
    EXPECT_EQ(m_reports[0].name, "C:\\sweep\\a.txt") << "a trailing \"\\\" is not doubled";
}

TEST_F(SecureCleanerTest, SweepWithoutRecursionNeverEntersSubfolders)
{
    WriteFile("C:\\flat\\a.txt", "a");
    WriteFile("C:\\flat\\sub\\b.txt", "b");
    WriteFile("C:\\alone\\a.txt", "a");
    auto cleaner = Cleaner(MethodCustom, 1);
    // Without recursion sub is never entered and so not removed; alone has no subfolder, so once
    // emptied it goes too.
    cleaner->SweepFolder("C:\\flat", "*.*", {}, {}, false);
    EXPECT_EQ(Names("C:\\flat"), std::vector<std::string>{"sub"});
    EXPECT_EQ(ReadFile("C:\\flat\\sub\\b.txt"), "b");
    cleaner->SweepFolder("C:\\alone", "*.*", {}, {}, false);
    EXPECT_FALSE(Exists("C:\\alone")) << "a folder without subfolders is removed";
}

TEST_F(SecureCleanerTest, SweepSkipsExcludedFoldersExtensionsAndDotFolders)
{
    WriteFile("C:\\sweep\\a.txt", "a");
    WriteFile("C:\\sweep\\b.TMP", "b");
    WriteFile("C:\\sweep\\Keep\\c.txt", "c");
    WriteFile("C:\\sweep\\.git\\d.txt", "d");
    ASSERT_TRUE(machine().Files().SetFileAttributes("C:\\sweep\\b.TMP", platform::FILE_ATTRIBUTE_HIDDEN));
    auto cleaner = Cleaner(MethodCustom, 1);
    // The folder exclusion is trimmed and compared without case, as the extension exclusion is;
    // .git is skipped because its name starts with a dot.
    cleaner->SweepFolder("C:\\sweep", "*.*", {" c:\\SWEEP\\keep "}, {".tmp"}, true);
    EXPECT_EQ(Names("C:\\sweep"), (std::vector<std::string>{".git", "b.TMP", "Keep"}));
    EXPECT_EQ(ReadFile("C:\\sweep\\Keep\\c.txt"), "c");
    EXPECT_EQ(ReadFile("C:\\sweep\\.git\\d.txt"), "d");
    EXPECT_EQ(machine().Files().GetFileAttributes("C:\\sweep\\b.TMP") & platform::FILE_ATTRIBUTE_HIDDEN, 0u)
        << "attributes are cleared before the extension is looked at";

    // With the root itself excluded nothing is touched at all, not even b.TMP, which the first
    // sweep kept.
    cleaner->SweepFolder("C:\\sweep", "*.*", {"C:\\Sweep"}, {}, true);
    EXPECT_TRUE(Exists("C:\\sweep\\b.TMP")) << "an excluded folder is not swept at all";
}

TEST_F(SecureCleanerTest, SweepRefusesAnEmptyOrRelativeFolder)
{
    WriteFile("C:\\victim.txt", "root file");
    WriteFile("C:\\Program Files\\Lumexa\\victim.txt", "current directory");
    auto cleaner = Cleaner(MethodCustom, 1);
    // Each of these is empty, blank, a bare root or drive, or relative; none is resolved against
    // the current folder and swept.
    for (const char* folder : {"", "   ", "\\", "C:", "Lumexa", ".", "..\\Lumexa"})
        cleaner->SweepFolder(folder, "*.*", {}, {}, true);
    EXPECT_EQ(ReadFile("C:\\victim.txt"), "root file");
    EXPECT_EQ(ReadFile("C:\\Program Files\\Lumexa\\victim.txt"), "current directory");
    EXPECT_TRUE(m_reports.empty());
}

TEST_F(SecureCleanerTest, HostFilesWhoseNamesWindowsForbidsAreFoundAndErasedLikeAnyOther)
{
    // A host folder reached through Z:, holding names that are legal on Linux only.
    const std::string host = tempDir() / "host names";
    std::filesystem::create_directories(host + "/sub:dir");
    struct Case
    {
        std::string host;
        std::string windows; // each forbidden character as U+F000 plus its code
    };
    const std::vector<Case> cases{
        {"12:30.log", "12\uF03A30.log"},
        {"a*b.txt", "a\uF02Ab.txt"},
        {"back\\slash", "back\uF05Cslash"},
        {"pipe|x", "pipe\uF07Cx"},
        {"plain.txt", "plain.txt"},
        {"say \"hi\"", "say \uF022hi\uF022"},
        {"sub:dir/in*side", "sub\uF03Adir\\in\uF02Aside"},
        {"what?", "what\uF03F"},
    };
    for (const Case& c : cases)
        test::WriteHostFile(host + "/" + c.host, c.host); // each its own size
    // aXb.txt would match a?b.txt or a*b.txt if the escaped characters acted as wildcards.
    test::WriteHostFile(host + "/aXb.txt", "a wildcard would take me");
    const std::string folder = machine().Files().WindowsPath(host).value_or("");
    ASSERT_TRUE(folder.starts_with("Z:\\")) << folder;

    // Each size is that of the file itself, not of a neighbour a wildcard would match.
    EXPECT_EQ(TSecureCleaner::FileSize(folder + "\\a\uF02Ab.txt"), 7u);
    // The lookup ignores case, escaped characters included.
    EXPECT_EQ(TSecureCleaner::FileSize(folder + "\\A\uF02AB.TXT"), 7u);
    // An escaped '?' matches only a literal '?', so no file is found and the size is 0, not
    // aXb.txt's 24.
    EXPECT_EQ(TSecureCleaner::FileSize(folder + "\\a\uF03Fb.txt"), 0u);

    std::set<Report> expected;
    for (const Case& c : cases)
        expected.insert({folder + "\\" + c.windows, 97, true, c.host.size()});
    // 24 bytes: the length of its contents.
    expected.insert({folder + "\\aXb.txt", 97, true, 24});
    const auto sorted = [this] { return std::set<Report>(m_reports.begin(), m_reports.end()); };

    // Analysis reports every file under its Windows name, once each, and leaves every file on the
    // host.
    Cleaner(MethodAnalysis)->SweepFolder(folder, "*.*", {}, {}, true);
    EXPECT_EQ(sorted(), expected);
    EXPECT_EQ(m_reports.size(), expected.size());
    EXPECT_TRUE(std::filesystem::exists(host + "/a*b.txt"));

    m_reports.clear();
    // A real erase reports the same set and removes everything, sub:dir included.
    Cleaner(MethodCustom, 1)->SweepFolder(folder, "*.*", {}, {}, true);
    EXPECT_EQ(sorted(), expected);
    EXPECT_FALSE(std::filesystem::exists(host)) << "every file and both folders are gone";
}

TEST_F(SecureCleanerTest, SweepNeverFollowsSymbolicLinks)
{
    WriteFile("C:\\outside\\precious.txt", "precious");
    WriteFile("C:\\sweep\\a.txt", "a");
    const std::string outside = HostPath("C:\\outside");
    // A folder link and a file link inside the swept folder, both pointing outside it.
    std::filesystem::create_directory_symlink(outside, HostPath("C:\\sweep") + "/linked");
    std::filesystem::create_symlink(outside + "/precious.txt", HostPath("C:\\sweep") + "/file-link.txt");
    auto cleaner = Cleaner(MethodCustom, 1, PatternZeros);
    cleaner->SweepFolder("C:\\sweep", "*.*", {}, {}, true);
    EXPECT_EQ(ReadFile("C:\\outside\\precious.txt"), "precious");
    EXPECT_EQ(Names("C:\\outside"), std::vector<std::string>{"precious.txt"});
    // Only a.txt is reported: neither link is erased or entered.
    EXPECT_EQ(m_reports, (std::vector<Report>{{"C:\\sweep\\a.txt", 97, true, 1}}));

    cleaner->SweepFolder("C:\\sweep\\linked", "*.*", {}, {}, true);
    EXPECT_EQ(ReadFile("C:\\outside\\precious.txt"), "precious") << "a link given as the folder is not entered";
}

TEST_F(SecureCleanerTest, SweepStopsWhenTerminated)
{
    WriteFile("C:\\sweep\\a.txt", "a");
    WriteFile("C:\\sweep\\b.txt", "b");
    auto cleaner = Cleaner(MethodCustom, 1);
    // Replaces the fixture's handler; Terminate after the first erase keeps the sweep from
    // reaching the second file.
    cleaner->ReportErased = [&](const std::string& name, std::uint8_t, bool, std::uint64_t) {
        m_reports.push_back({name, 0, true, 0});
        cleaner->Terminate();
    };
    cleaner->SweepFolder("C:\\sweep", "*.*", {}, {}, true);
    EXPECT_EQ(m_reports.size(), 1u);
    // The folder still holds b.txt, so it is not removed.
    EXPECT_EQ(Names("C:\\sweep"), std::vector<std::string>{"b.txt"});
}

// ---- registry

class SecureCleanerRegistryTest : public SecureCleanerTest
{
protected:
    void SetUp() override
    {
        SecureCleanerTest::SetUp();
        // Imported for each test, so every test starts from the same keys and values.
        Import();
    }
    void Import()
    {
        // Traces holds five values, among them "URL2" in capitals and "[x]" for the bracket masks,
        // and subkeys One and Two\Deep.
        const auto result = machine().Registry().ImportReg("REGEDIT4\r\n\r\n"
                                                           "[HKEY_CURRENT_USER\\Software\\Traces]\r\n"
                                                           "\"url1\"=\"a\"\r\n"
                                                           "\"URL2\"=\"b\"\r\n"
                                                           "\"url10\"=\"c\"\r\n"
                                                           "\"other\"=\"d\"\r\n"
                                                           "\"[x]\"=\"e\"\r\n"
                                                           "\r\n"
                                                           "[HKEY_CURRENT_USER\\Software\\Traces\\One]\r\n"
                                                           "\"v\"=\"1\"\r\n"
                                                           "\r\n"
                                                           "[HKEY_CURRENT_USER\\Software\\Traces\\Two\\Deep]\r\n"
                                                           "\r\n");
        ASSERT_TRUE(result) << result.ErrorMessage();
    }
    std::unique_ptr<platform::RegKey> Traces()
    {
        return machine().Registry().Open(HKEY_CURRENT_USER, "Software\\Traces");
    }
};

TEST_F(SecureCleanerRegistryTest, DeleteRegistryKeyRemovesTheSubtree)
{
    auto cleaner = Cleaner(MethodDoD);
    EXPECT_TRUE(cleaner->DeleteRegistryKey(HKEY_CURRENT_USER, "Software\\Traces"));
    EXPECT_FALSE(machine().Registry().KeyExists(HKEY_CURRENT_USER, "Software\\Traces"));
    // Only the named key and its subkeys go; the parent stays.
    EXPECT_TRUE(machine().Registry().KeyExists(HKEY_CURRENT_USER, "Software"));
}

TEST_F(SecureCleanerRegistryTest, RegistryOperationsRefuseABlankSubkey)
{
    const auto before = machine().Registry().ExportReg();
    auto cleaner = Cleaner(MethodDoD);
    // Each of these is blank once spaces and backslashes are set aside; every call refuses it, and
    // the export is unchanged.
    for (const char* blank : {"", "   ", "\\", " \\ "}) {
        EXPECT_FALSE(cleaner->DeleteRegistryKey(HKEY_CURRENT_USER, blank)) << "case: \"" << blank << "\"";
        EXPECT_FALSE(cleaner->DeleteRegistryValue(HKEY_CURRENT_USER, blank, "")) << "case: \"" << blank << "\"";
        EXPECT_FALSE(cleaner->DeleteAllValues(HKEY_CURRENT_USER, blank)) << "case: \"" << blank << "\"";
        EXPECT_FALSE(cleaner->DeleteAllSubkeys(HKEY_CURRENT_USER, blank)) << "case: \"" << blank << "\"";
        EXPECT_FALSE(cleaner->DeleteValuesMatching(HKEY_CURRENT_USER, blank, "*")) << "case: \"" << blank << "\"";
    }
    EXPECT_EQ(machine().Registry().ExportReg(), before);
}

TEST_F(SecureCleanerRegistryTest, DeleteRegistryKeyIsSkippedWhenTerminated)
{
    auto cleaner = Cleaner(MethodDoD);
    // A stop requested before the call makes it return false without deleting anything.
    cleaner->Terminate();
    EXPECT_FALSE(cleaner->DeleteRegistryKey(HKEY_CURRENT_USER, "Software\\Traces"));
    EXPECT_TRUE(machine().Registry().KeyExists(HKEY_CURRENT_USER, "Software\\Traces"));
}

TEST_F(SecureCleanerRegistryTest, DeleteRegistryValueRemovesOneValue)
{
    auto cleaner = Cleaner(MethodDoD);
    // Value names match without case: "OTHER" removes "other", and the second call finds nothing.
    EXPECT_TRUE(cleaner->DeleteRegistryValue(HKEY_CURRENT_USER, "Software\\Traces", "OTHER"));
    EXPECT_FALSE(cleaner->DeleteRegistryValue(HKEY_CURRENT_USER, "Software\\Traces", "other"));
    // The remaining values keep their original order.
    EXPECT_EQ(Traces()->ValueNames(), (std::vector<std::string>{"url1", "URL2", "url10", "[x]"}));
}

TEST_F(SecureCleanerRegistryTest, DeleteAllValuesKeepsTheKeyAndItsSubkeys)
{
    auto cleaner = Cleaner(MethodDoD);
    EXPECT_TRUE(cleaner->DeleteAllValues(HKEY_CURRENT_USER, "Software\\Traces"));
    EXPECT_TRUE(Traces()->ValueNames().empty());
    EXPECT_EQ(Traces()->SubKeyNames(), (std::vector<std::string>{"One", "Two"}));
    // A missing key gives false and is not created by the attempt.
    EXPECT_FALSE(cleaner->DeleteAllValues(HKEY_CURRENT_USER, "Software\\Missing"));
    EXPECT_FALSE(machine().Registry().KeyExists(HKEY_CURRENT_USER, "Software\\Missing")) << "never created";
}

TEST_F(SecureCleanerRegistryTest, DeleteAllSubkeysKeepsTheValues)
{
    auto cleaner = Cleaner(MethodDoD);
    EXPECT_TRUE(cleaner->DeleteAllSubkeys(HKEY_CURRENT_USER, "Software\\Traces"));
    EXPECT_TRUE(Traces()->SubKeyNames().empty());
    // All five values remain.
    EXPECT_EQ(Traces()->ValueNames().size(), 5u);
}

TEST_F(SecureCleanerRegistryTest, DeleteValuesMatchingComparesLowerCasedNames)
{
    struct Case
    {
        const char* mask;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {"URL?", {"url10", "other", "[x]"}},
        {"url*", {"other", "[x]"}},
        {"[!u]*", {"url1", "URL2", "url10"}},
        {"url[12]", {"url10", "other", "[x]"}},
        {"nothing", {"url1", "URL2", "url10", "other", "[x]"}},
    };
    // Names and masks are both compared lower-cased. "URL?" takes url1 and URL2 but not url10,
    // "[!u]*" takes the names not starting with u, and "url[12]" takes url1 and URL2.
    for (const Case& c : cases) {
        // Restores the values, since the key is deleted at the end of each case.
        Import();
        auto cleaner = Cleaner(MethodDoD);
        EXPECT_TRUE(cleaner->DeleteValuesMatching(HKEY_CURRENT_USER, "Software\\Traces", c.mask)) << "case: " << c.mask;
        EXPECT_EQ(Traces()->ValueNames(), c.left) << "case: " << c.mask;
        machine().Registry().DeleteKey(HKEY_CURRENT_USER, "Software\\Traces");
    }
}

// ---- recycle bin

TEST_F(SecureCleanerTest, EmptyRecycleBinReportsItsSizeThenEmptiesIt)
{
    auto cleaner = Cleaner(MethodDoD);
    EXPECT_EQ(cleaner->EmptyRecycleBin(0, "", platform::SHERB_NOCONFIRMATION), HResultOk);
    // Even an empty bin is reported, with size 0.
    EXPECT_EQ(m_reports, (std::vector<Report>{{"Recycle Bin", 97, true, 0}})) << "an empty bin";

    WriteFile("C:\\docs\\one.txt", "12345");
    WriteFile("C:\\docs\\two.txt", "123");
    ASSERT_TRUE(machine().RecycleBin().Recycle("C:\\docs\\one.txt"));
    ASSERT_TRUE(machine().RecycleBin().Recycle("C:\\docs\\two.txt"));
    m_reports.clear();
    EXPECT_EQ(cleaner->EmptyRecycleBin(0, "", platform::SHERB_NOCONFIRMATION), HResultOk);
    // 8 bytes: the sizes 5 and 3 of the two recycled files.
    EXPECT_EQ(m_reports, (std::vector<Report>{{"Recycle Bin", 97, true, 8}}));
    EXPECT_EQ(machine().RecycleBin().Query()->count, 0u);
    // A root on a drive the machine lacks fails with HResultFail.
    EXPECT_EQ(cleaner->EmptyRecycleBin(0, "Q:\\", 0), HResultFail) << "a root on no drive";
}

TEST_F(SecureCleanerTest, EmptyRecycleBinReportsNothingBeforeShell32Version472)
{
    struct Case
    {
        const char* version;
        bool reported;
    };
    const Case cases[] = {{"4.71", false}, {"4.72", true}, {"5.0", true}};
    for (const Case& c : cases) {
        // The shell32 version lives in machine.ini; the line is rewritten and the machine reopened
        // so the new version takes effect.
        const std::string ini = machine().Root() + "/machine.ini";
        std::string text = test::ReadHostFile(ini);
        const std::size_t at = text.find("shell32=");
        ASSERT_NE(at, std::string::npos);
        // Replaces from "shell32=" up to, but not including, the newline.
        text.replace(at, text.find('\n', at) - at, std::string("shell32=") + c.version);
        test::WriteHostFile(ini, text);
        auto reopened = test::OpenMachine(machine().Root());
        ASSERT_TRUE(reopened);
        // Makes the reopened machine the one the cleaner uses.
        platform::Machine::SetCurrent(reopened);
        WriteFile("C:\\docs\\one.txt", "12345");
        ASSERT_TRUE(reopened->RecycleBin().Recycle("C:\\docs\\one.txt"));
        m_reports.clear();
        auto cleaner = Cleaner(MethodDoD);
        EXPECT_EQ(cleaner->EmptyRecycleBin(0, "C:\\", platform::SHERB_NOCONFIRMATION), HResultOk);
        // Before 4.72 no size is reported, yet the bin is still emptied.
        EXPECT_EQ(m_reports.size(), c.reported ? 1u : 0u) << "case: shell32 " << c.version;
        EXPECT_EQ(reopened->RecycleBin().Query()->count, 0u) << "case: shell32 " << c.version;
    }
}

// ---- events and the thread

TEST_F(SecureCleanerTest, EventsRunOnTheCleanersThreadInOrder)
{
    WriteFile("C:\\docs\\a.txt", "a");
    auto cleaner = Cleaner(MethodCustom, 1);
    std::vector<std::string> events;
    std::thread::id eventThread;
    // Records which thread ran the first event, so the test can check it is not the test's own
    // thread.
    cleaner->ItemStarted = [&](std::uint8_t item) {
        eventThread = std::this_thread::get_id();
        events.push_back("item started " + std::to_string(item));
    };
    cleaner->ItemFinished = [&](std::uint8_t item) { events.push_back("item finished " + std::to_string(item)); };
    cleaner->PluginStarted = [&](const std::string& name) {
        // CurrentPluginName as PluginStarted fires; the expected "before" shows the name changes
        // only after the handler returns.
        events.push_back("plug-in started " + name + " (current: " + TSecureCleaner::CurrentPluginName() + ")");
    };
    cleaner->PluginFinished = [&](const std::string& name) { events.push_back("plug-in finished " + name); };
    cleaner->ReportDetail = [&](const std::string& name,
                                const std::string& second,
                                const std::string& third,
                                std::uint8_t item,
                                bool flag,
                                std::int64_t size) {
        events.push_back("detail " + name + " " + second + " " + third + " " + std::to_string(item) + " " +
                         (flag ? "1" : "0") + " " + std::to_string(size));
    };
    TTestCleaner other(MethodOptions(MethodDoD));
    // Sets the current plug-in name through another cleaner; the event text shows the name is
    // shared between cleaners.
    other.DoPluginFinished("before");
    std::string pluginAfter;
    cleaner->Work = [&](TTestCleaner& self) {
        self.CurrentItem = 120;
        self.DoItemStarted(120);
        self.DoPluginStarted("Acme Viewer");
        pluginAfter = TSecureCleaner::CurrentPluginName();
        self.SecureDeleteFile("C:\\docs\\a.txt", false);
        // Size -5 passes through unchanged.
        self.DoReportDetail("cookie.txt", "http://a.example/", "", 56, true, -5);
        self.DoPluginFinished("Acme Viewer");
        self.DoItemFinished(120);
    };
    cleaner->Resume();
    cleaner->WaitFor();
    // Set by Execute after Work returns.
    EXPECT_TRUE(cleaner->Terminated());
    EXPECT_NE(eventThread, std::this_thread::get_id());
    EXPECT_EQ(pluginAfter, "Acme Viewer");
    const std::vector<std::string> expected{
        "item started 120",
        "plug-in started Acme Viewer (current: before)",
        "detail cookie.txt http://a.example/  56 1 -5",
        "plug-in finished Acme Viewer",
        "item finished 120",
    };
    EXPECT_EQ(events, expected);
    // The erase inside Work reports item 120, the CurrentItem set there.
    EXPECT_EQ(m_reports, (std::vector<Report>{{"C:\\docs\\a.txt", 120, true, 1}}));
}

TEST_F(SecureCleanerTest, ReportDetailCarriesWholeSixtyFourBitSizes)
{
    // A cache entry of 5 GiB reports 5 GiB: no size is cut to 32 bits on the way.
    const std::int64_t sizes[] = {0, 300, 2'147'483'647, 2'147'483'648, 4'294'967'296, 5'368'709'120, -5};
    // Built for analysis, since only the event is exercised here.
    TTestCleaner cleaner(MethodOptions(MethodAnalysis));
    std::vector<std::int64_t> reported;
    cleaner.ReportDetail =
        [&](const std::string&, const std::string&, const std::string&, std::uint8_t, bool, std::int64_t size) {
            reported.push_back(size);
        };
    for (const std::int64_t size : sizes)
        cleaner.DoReportDetail("C:\\cache\\entry.bin", "http://a.example/entry.bin", "", 56, true, size);
    EXPECT_EQ(reported, std::vector<std::int64_t>(std::begin(sizes), std::end(sizes)));
}

TEST_F(SecureCleanerTest, UnsetEventsAreSkipped)
{
    WriteFile("C:\\docs\\a.txt", "a");
    TTestCleaner cleaner(MethodOptions(MethodDoD));
    // No handlers are set, so these calls raise nothing, yet CurrentPluginName still follows them.
    cleaner.DoItemStarted(1);
    cleaner.DoItemFinished(1);
    cleaner.DoPluginStarted("p");
    cleaner.DoReportDetail("n", "", "", 1, false, 1);
    EXPECT_TRUE(cleaner.SecureDeleteFile("C:\\docs\\a.txt", false));
    EXPECT_EQ(TSecureCleaner::CurrentPluginName(), "p");
    cleaner.DoPluginFinished("");
    // DoPluginFinished sets the current name to its argument, here empty.
    EXPECT_EQ(TSecureCleaner::CurrentPluginName(), "");
}

TEST_F(SecureCleanerTest, SourceZeroTakesTheTracksEraserSettings)
{
    auto options = MethodOptions(MethodGutmann);
    options.Source = SecureDeleteSourceItems;
    options.EnableSecureErasing = true;
    options.OverwritePattern = PatternZeros;
    options.Method = MethodCustom;
    options.OverwriteTimes = 2;
    // Saves the options under SecureDeleteSourceItems, so a cleaner built from that source reads
    // them back.
    options.Save();
    TTestCleaner cleaner(SecureDeleteSourceItems);
    EXPECT_EQ(cleaner.Options.Method, MethodCustom);
    EXPECT_EQ(cleaner.Options.OverwriteTimes, 2);
    const auto buffer = cleaner.OverwriteBuffer();
    // Custom with PatternZeros gives a buffer of zeros, which shows the pattern was loaded as
    // well.
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](std::uint8_t b) { return b == 0; }));
}

} // namespace
} // namespace lumexa::core
