/*
 * Tests the shredder's list of rows and its worker on the test machine's virtual drives and host
 * temporary folders. The row tests add paths to a TShredderList and check what each add returns:
 * duplicates, missing paths and links are refused. The worker tests build files, run a
 * TShredderJob with Start and Finish or a TFileShredderThread with Resume and WaitFor, then check
 * what is left on disk. They also check the bytes each job reports through its callbacks, its
 * report file and the TEraseSummary statistic. The two worker classes take their arguments in
 * different orders: options first for the thread, last for the job.
 */
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/EraseSummary.h"
#include "core/Items.h"
#include "core/SettingsManager.h"
#include "diskclean/FileShredderThread.h"
#include "diskclean/ShredderJob.h"
#include "diskclean/ShredderList.h"
#include "platform/FileSystem.h"
#include "platform/Types.h"
#include "support/MachineTest.h"
#include "support/TempDir.h"

namespace lumexa::diskclean {
namespace {

using platform::FILE_ATTRIBUTE_HIDDEN;
using platform::FILE_ATTRIBUTE_READONLY;
using platform::FILE_ATTRIBUTE_SYSTEM;

// One custom overwrite pass of zeros, so each shredded file is written once over its own size
// before it is deleted.
core::TSecureDeleteOptions OnePassOfZeros()
{
    core::TSecureDeleteOptions options(2);
    options.Method = core::MethodCustom;
    options.OverwriteTimes = 1;
    options.OverwritePattern = core::PatternZeros;
    return options;
}

class FileShredderTest : public test::MachineTest
{
protected:
    // Reads the job's report file through the test machine, so the content is checked exactly as
    // the job wrote it.
    std::string Report(const TShredderJob& job) { return ReadFile(job.ReportPath()); }
};

// ---- rows

TEST_F(FileShredderTest, FileRowsShowNameTypePathAndSize)
{
    // 1536 bytes is 1.5 × 1024, which the row shows as "1.50 KB": units of 1024 with two decimals.
    WriteFile(R"(C:\Docs\report.txt)", std::string(1536, 'x'));
    TShredderList list;
    ASSERT_EQ(list.AddFile(R"(C:\Docs\report.txt)"), TAddResult::Added);
    // The trailing backslash is accepted, and Folders() later holds the path without it.
    ASSERT_EQ(list.AddFolder(R"(C:\Docs\)"), TAddResult::Added);
    ASSERT_EQ(list.Rows().size(), 2u);
    const TShredderRow& file = list.Rows()[0];
    EXPECT_EQ(file.name, "report.txt");
    EXPECT_FALSE(file.folder);
    // A row's path is its parent folder with a trailing backslash. A folder row's size is shown as
    // "..." rather than computed.
    EXPECT_EQ(file.path, "C:\\Docs\\");
    EXPECT_EQ(file.sizeText, "1.50 KB");
    const TShredderRow& folder = list.Rows()[1];
    EXPECT_EQ(folder.name, "Docs");
    EXPECT_TRUE(folder.folder);
    EXPECT_EQ(folder.path, "C:\\");
    EXPECT_EQ(folder.sizeText, "...");
    // Files and folders come back as separate lists of full paths, each in the order they were
    // added.
    EXPECT_EQ(list.Files(), (std::vector<std::string>{R"(C:\Docs\report.txt)"}));
    EXPECT_EQ(list.Folders(), (std::vector<std::string>{R"(C:\Docs)"}));
}

TEST_F(FileShredderTest, TheSameFileOrFolderTwiceIsOneRow)
{
    WriteFile(R"(C:\Docs\a.txt)", "a");
    WriteFile(R"(C:\Other\Docs\b.txt)", "b");
    TShredderList list;
    struct Case
    {
        const char* path;
        bool folder;
        TAddResult expected;
    };
    // Matching ignores case, "." parts and a trailing backslash. A drive root and an empty path
    // are both refused as Missing.
    const Case cases[] = {
        {R"(C:\Docs\a.txt)", false, TAddResult::Added},
        {R"(c:\DOCS\A.TXT)", false, TAddResult::Duplicate},
        {R"(C:\Docs\.\a.txt)", false, TAddResult::Duplicate},
        {R"(C:\Docs)", true, TAddResult::Added},
        {R"(C:\docs\)", true, TAddResult::Duplicate},
        // Another folder with the same last name is another row.
        {R"(C:\Other\Docs)", true, TAddResult::Added},
        {R"(C:\Docs\missing.txt)", false, TAddResult::Missing},
        {R"(C:\Nowhere)", true, TAddResult::Missing},
        {R"(C:\)", true, TAddResult::Missing},
        {"", false, TAddResult::Missing},
    };
    for (const Case& c : cases) {
        const TAddResult got = c.folder ? list.AddFolder(c.path) : list.AddFile(c.path);
        EXPECT_EQ(got, c.expected) << c.path;
    }
    // a.txt, C:\Docs and C:\Other\Docs are the only rows that were Added.
    EXPECT_EQ(list.Rows().size(), 3u);
}

TEST_F(FileShredderTest, DroppedPathsAreReadWholeAndMissingOnesRefused)
{
    // A long path whose first 254 characters name another file, which a cut path would shred.
    const std::string folder = R"(C:\Drop\)" + std::string(200, 'f');
    // "C:\Drop\" plus 200 'f' is 208 characters, so 45 'n' after the backslash makes the name
    // exactly 254 characters long.
    const std::string shortName = folder + R"(\)" + std::string(254 - folder.size() - 1, 'n');
    const std::string longName = shortName + std::string(40, 'n') + ".txt";
    ASSERT_EQ(shortName.size(), 254u);
    WriteFile(shortName, "keep me");
    WriteFile(longName, "shred me");
    WriteFile(R"(C:\Drop\file.txt)", "x");

    TShredderList list;
    EXPECT_EQ(list.AddDropped(longName), TAddResult::Added);
    EXPECT_EQ(list.AddDropped(R"(C:\Drop)"), TAddResult::Added);
    EXPECT_EQ(list.AddDropped(R"(C:\Drop\file.txt)"), TAddResult::Added);
    EXPECT_EQ(list.AddDropped(R"(C:\Drop\gone.txt)"), TAddResult::Missing);
    ASSERT_EQ(list.Rows().size(), 3u);
    EXPECT_EQ(list.Rows()[0].FullPath(), longName);
    EXPECT_TRUE(list.Rows()[1].folder);
    EXPECT_FALSE(list.Rows()[2].folder);

    // Only the file list is passed, so the long file must be reached by its whole name while the
    // 254-character prefix file keeps its contents.
    TFileShredderThread job(OnePassOfZeros(), list.Files(), {});
    job.Resume();
    job.WaitFor();
    EXPECT_FALSE(Exists(longName));
    EXPECT_EQ(ReadFile(shortName), "keep me");
}

TEST_F(FileShredderTest, HostPathsAreTakenAsTheirWindowsNames)
{
    const test::TempDir host;
    test::WriteHostFile(host / "a.txt", "a");
    TShredderList list;
    // A host path is stored under the Windows name the test machine gives it, not as the host
    // path.
    ASSERT_EQ(list.AddDropped(host / "a.txt"), TAddResult::Added);
    EXPECT_EQ(list.Rows()[0].FullPath(), test::WindowsPathOf(host / "a.txt"));
}

TEST_F(FileShredderTest, LinksAreNeverRows)
{
    const test::TempDir host;
    test::WriteHostFile(host / "target.txt", "precious");
    std::filesystem::create_symlink(host / "target.txt", host / "link.txt");
    std::filesystem::create_directory_symlink(host.Path(), host / "folderlink");
    TShredderList list;
    EXPECT_EQ(list.AddDropped(host / "link.txt"), TAddResult::Link);
    EXPECT_EQ(list.AddDropped(host / "folderlink"), TAddResult::Link);
    EXPECT_TRUE(list.Empty());

    // Given to the worker all the same, a link is reported failed and nothing is overwritten.
    TFileShredderThread job(OnePassOfZeros(), {test::WindowsPathOf(host / "link.txt")}, {});
    std::vector<std::pair<std::string, bool>> erased;
    // Only the name and the success flag are kept; the byte argument and the size argument are
    // ignored here.
    job.ReportErased = [&](const std::string& name, std::uint8_t, bool success, std::uint64_t) {
        erased.emplace_back(name, success);
    };
    job.Resume();
    job.WaitFor();
    EXPECT_EQ(erased.size(), 1u);
    // Checks emptiness first, so a missing report fails the test instead of reading past the
    // vector.
    EXPECT_FALSE(erased.empty() || erased[0].second);
    EXPECT_EQ(test::ReadHostFile(host / "target.txt"), "precious");
}

TEST_F(FileShredderTest, SystemFoldersAreAddedAfterAWarning)
{
    struct Case
    {
        std::string folder;
        std::string warning;
    };
    const Case cases[] = {
        {R"(C:\WINDOWS\system32)", "strQRZ_MESSAGE500"},
        {R"(c:\windows\SYSTEM32\)", "strQRZ_MESSAGE500"},
        {R"(C:\WINDOWS)", "strQRZ_MESSAGE501"},
        {R"(C:\Program Files\)", "strQRZ_MESSAGE502"},
        {R"(C:\Program Files\Lumexa)", ""},
        {R"(C:\WINDOWS\Temp)", ""},
    };
    // The warning key is found whatever the case or trailing backslash, and only for the listed
    // folders themselves: subfolders give an empty string.
    for (const Case& c : cases)
        EXPECT_EQ(FolderWarning(c.folder), c.warning) << c.folder;
    TShredderList list;
    // The warning is the caller's to show; the list itself still accepts the folder.
    EXPECT_EQ(list.AddFolder(R"(C:\WINDOWS)"), TAddResult::Added);
}

TEST_F(FileShredderTest, RemovingSelectedRowsKeepsTheOthersInOrder)
{
    for (const char* name : {"a", "b", "c", "d"})
        WriteFile(std::string(R"(C:\Docs\)") + name + ".txt", name);
    TShredderList list;
    for (const char* name : {"a", "b", "c", "d"})
        list.AddFile(std::string(R"(C:\Docs\)") + name + ".txt");
    // Indexes are removed once each: duplicates and out-of-range ones are ignored. This drops d
    // and b and leaves a then c.
    list.RemoveAt({3, 1, 1, 9});
    EXPECT_EQ(list.Files(), (std::vector<std::string>{R"(C:\Docs\a.txt)", R"(C:\Docs\c.txt)"}));
}

// ---- the worker

TEST_F(FileShredderTest, FoldersGoWithEveryFileBelowThemHiddenSystemAndReadOnlyToo)
{
    WriteFile(R"(C:\Secret\plain.txt)", "plain");
    WriteFile(R"(C:\Secret\Sub\hidden.txt)", "hidden");
    WriteFile(R"(C:\Secret\Sub\Deeper\system.txt)", "system");
    WriteFile(R"(C:\Secret\readonly.txt)", "readonly");
    WriteFile(R"(C:\Kept\other.txt)", "other");
    auto& files = machine().Files();
    ASSERT_TRUE(files.SetFileAttributes(R"(C:\Secret\Sub\hidden.txt)", FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(
        files.SetFileAttributes(R"(C:\Secret\Sub\Deeper\system.txt)", FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(files.SetFileAttributes(R"(C:\Secret\readonly.txt)", FILE_ATTRIBUTE_READONLY));

    TShredderJob job({}, {R"(C:\Secret)"}, OnePassOfZeros());
    job.Start();
    // Finish returns the total of bytes shredded: the lengths of "plain", "hidden", "system" and
    // "readonly", 25 in all.
    EXPECT_EQ(job.Finish(), 5u + 6 + 6 + 8);
    EXPECT_FALSE(Exists(R"(C:\Secret)"));
    EXPECT_EQ(ReadFile(R"(C:\Kept\other.txt)"), "other");
    EXPECT_EQ(job.Failed(), 0u);
}

TEST_F(FileShredderTest, GoesOnAfterAFileThatIsInUseAndReportsEveryFile)
{
    WriteFile(R"(C:\Docs\busy.txt)", "secret");
    WriteFile(R"(C:\Docs\free.txt)", "secret!");
    // Held open with no sharing, so the worker cannot open it to overwrite it, and the file is
    // kept as long as `held` lives.
    auto held = machine().Files().CreateFile(
        R"(C:\Docs\busy.txt)", platform::GENERIC_READ, platform::FILE_SHARE_NONE, platform::Disposition::OpenExisting);
    ASSERT_TRUE(held);

    TShredderJob job({R"(C:\Docs\busy.txt)", R"(C:\Docs\free.txt)"}, {}, OnePassOfZeros());
    std::vector<std::pair<std::string, bool>> erased;
    job.Erased = [&](const std::string& name, bool success, std::uint64_t) { erased.emplace_back(name, success); };
    job.Start();
    job.Finish();

    // Callbacks come in the order the files were given, the failed file included.
    const decltype(erased) expected{{R"(C:\Docs\busy.txt)", false}, {R"(C:\Docs\free.txt)", true}};
    EXPECT_EQ(erased, expected);
    EXPECT_TRUE(Exists(R"(C:\Docs\busy.txt)"));
    EXPECT_FALSE(Exists(R"(C:\Docs\free.txt)"));
    EXPECT_EQ(job.Failed(), 1u);
    // One report line per file the engine processed, whatever the outcome.
    EXPECT_EQ(Report(job), "C:\\Docs\\busy.txt,6\r\nC:\\Docs\\free.txt,7\r\n");
}

TEST_F(FileShredderTest, ReportIsNamedForTheStartInCustomErasing)
{
    WriteFile(R"(C:\Docs\a.txt)", "abc");
    TShredderJob job({R"(C:\Docs\a.txt)"}, {}, OnePassOfZeros());
    job.Start();
    job.Finish();
    // The machine's clock is fixed at 2009-10-30 17:05:09.
    EXPECT_EQ(job.ReportPath(), R"(C:\Program Files\Lumexa\Reports\Custom Erasing\10_30_2009_17_05_09.txt)");
    EXPECT_EQ(Report(job), "C:\\Docs\\a.txt,3\r\n");
    // The statistic counts the bytes shredded: three here.
    EXPECT_EQ(core::TEraseSummary().FShredder, 3);
}

TEST_F(FileShredderTest, WithLoggingDisabledNoReportIsWrittenButTheStatisticIs)
{
    ASSERT_TRUE(core::TSettingsManager::WriteBool(core::ItemDisableLogging, true));
    WriteFile(R"(C:\Docs\a.txt)", std::string(100, 'a'));
    TShredderJob job({R"(C:\Docs\a.txt)"}, {}, OnePassOfZeros());
    job.Start();
    job.Finish();
    EXPECT_FALSE(Exists(R"(C:\Docs\a.txt)"));
    // Not even the report folder is created when logging is off.
    EXPECT_FALSE(Exists(R"(C:\Program Files\Lumexa\Reports\Custom Erasing)"));
    EXPECT_EQ(core::TEraseSummary().FShredder, 100);
}

TEST_F(FileShredderTest, TotalsAndTheStatisticAreWhole64BitCounts)
{
    // A sparse file of 5 GiB on a host folder, deleted plainly (method None): its size passes
    // through the total, the report and the statistic without being cut to 32 bits.
    const test::TempDir host;
    const std::string big = host / "big.bin";
    // 5 << 30 is 5368709120, above what 32 bits hold; truncate makes the file sparse, so no 5 GiB
    // is written.
    const std::uint64_t size = 5ull << 30;
    test::WriteHostFile(big, "");
    ASSERT_EQ(::truncate(big.c_str(), static_cast<off_t>(size)), 0);
    core::TSecureDeleteOptions none(2);
    none.Method = core::MethodNone;

    TShredderJob job({test::WindowsPathOf(big)}, {}, none);
    std::uint64_t shown = 0;
    // The third argument is the running total, which must reach the whole size.
    job.Erasing = [&](const std::string&, std::uint64_t, std::uint64_t total) { shown = total; };
    job.Start();
    EXPECT_EQ(job.Finish(), size);
    EXPECT_EQ(shown, size);
    EXPECT_FALSE(std::filesystem::exists(big));
    EXPECT_EQ(Report(job), test::WindowsPathOf(big) + ",5368709120\r\n");
    EXPECT_EQ(core::TEraseSummary().FShredder, 5368709120);
}

TEST_F(FileShredderTest, UsesTheTracksEraserSettingsByDefault)
{
    // Items 33..37: secure erasing off gives method None, which deletes plainly.
    WriteFile(R"(C:\Docs\a.txt)", "abc");
    TFileShredderThread job({R"(C:\Docs\a.txt)"}, {});
    // The default constructor reads its options from the settings items rather than from a
    // drive-cleaner profile.
    EXPECT_EQ(job.Options.Source, core::SecureDeleteSourceItems);
    EXPECT_EQ(job.Options.Method, core::MethodNone);
    job.Resume();
    job.WaitFor();
    EXPECT_FALSE(Exists(R"(C:\Docs\a.txt)"));
}

TEST_F(FileShredderTest, AStoppedJobEndsAfterTheFileUnderWay)
{
    for (int i = 0; i < 5; ++i)
        WriteFile(R"(C:\Docs\f)" + std::to_string(i) + ".txt", "x");
    std::vector<std::string> paths;
    for (int i = 0; i < 5; ++i)
        paths.push_back(R"(C:\Docs\f)" + std::to_string(i) + ".txt");
    // The folder is also given, but a stopped job must not remove it.
    TShredderJob job(paths, {R"(C:\Docs)"}, OnePassOfZeros());
    int seen = 0;
    job.Erased = [&](const std::string&, bool, std::uint64_t) {
        // Stop is called from inside the second file's callback, so that file finishes and no
        // later one starts.
        if (++seen == 2)
            job.Stop();
    };
    job.Start();
    job.Finish();
    EXPECT_TRUE(job.Done());
    EXPECT_EQ(seen, 2);
    // f2 through f4 stay, since only f0 and f1 were processed.
    EXPECT_TRUE(Exists(R"(C:\Docs\f2.txt)"));
    EXPECT_TRUE(Exists(R"(C:\Docs)"));
}

} // namespace
} // namespace lumexa::diskclean
