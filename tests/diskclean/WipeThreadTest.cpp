/*
 * Tests the free-space wiper TWipeThread on the test machine's virtual drives. For each drive, a
 * wipe clears leftovers, makes a hidden work folder and fills the free space with hidden fill
 * files, in whole chunks and then a tail down to the last cluster. It then overwrites and deletes
 * those files and reports a result code per drive. The fixture's Wipe runs a thread to its end and
 * records every Progress, DriveFailed and ReportErasing call in member vectors. LeaveFree shrinks
 * free space with one sparse filler, and EditMachine rewrites machine.ini to add drives or quotas
 * before reopening the machine. The last test checks the free helpers for names, messages and
 * numbers.
 */
#include "diskclean/WipeThread.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/SecureDeleteOptions.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/Machine.h"
#include "platform/Registry.h"
#include "support/MachineTest.h"
#include "support/TempDir.h"

namespace lumexa::diskclean {
namespace {

// The cluster size the tests assume for the virtual drives; free-space amounts are chosen as
// multiples of it.
constexpr std::uint64_t kCluster = 4096;
// Bytes per chunk, from the wiper's own clusters-per-chunk count. Free space below this is written
// by the tail fill alone.
constexpr std::uint64_t kChunk = kCluster * ChunkClusters;

// The arguments of one Progress call, kept so a test can check them after the run.
struct TProgressReport
{
    std::uint8_t state;
    int percent;
    std::string root;
    std::uint64_t written;
    std::uint64_t freeNow;
};

core::TSecureDeleteOptions OnePassOfZeros()
{
    core::TSecureDeleteOptions options(2);
    options.Method = core::MethodCustom;
    options.OverwriteTimes = 1;
    options.OverwritePattern = core::PatternZeros;
    return options;
}

// The wiper on the test machine's virtual drive C:, with its free space cut down to a few MiB
// by one sparse file, so a wipe writes little.
class WipeThreadTest : public test::MachineTest
{
protected:
    // Asks the drive currently in use, after any reopen, and returns 0 if the query fails.
    std::uint64_t FreeOn(const std::string& root)
    {
        const auto space = Files().GetDiskFreeSpaceEx(root);
        return space ? space->freeBytesAvailableToCaller : 0;
    }

    // Leaves `free` bytes free on C: (a multiple of the cluster).
    void LeaveFree(std::uint64_t free, const std::string& root = "C:\\")
    {
        const std::uint64_t now = FreeOn(root);
        ASSERT_GT(now, free);
        // Seeking to now − free and setting the end gives the filler that many bytes without
        // writing them, so free drops to exactly `free`.
        auto filler = Files().CreateFile(root + "filler.bin",
                                         platform::GENERIC_WRITE,
                                         platform::FILE_SHARE_NONE,
                                         platform::Disposition::CreateAlways);
        ASSERT_TRUE(filler);
        ASSERT_TRUE(filler->Seek(static_cast<std::int64_t>(now - free), platform::SeekOrigin::Begin));
        ASSERT_TRUE(filler->SetEndOfFile());
        // Closes the filler before measuring, so the size set on it is what the next query sees.
        filler.reset();
        // Proves the drive accounts space in whole clusters, as the callers rely on.
        ASSERT_EQ(FreeOn(root), free);
    }

    // Rewrites machine.ini with `edit` and opens the machine again.
    void EditMachine(const std::function<void(platform::IniDocument&)>& edit)
    {
        const std::string root = machine().Root();
        auto ini = platform::IniDocument::Parse(test::ReadHostFile(root + "/machine.ini"));
        edit(ini);
        // The current machine is released before its ini file is rewritten. The reopened one is
        // kept in m_reopened so it outlives this call while it is current.
        platform::Machine::SetCurrent(nullptr);
        test::WriteHostFile(root + "/machine.ini", ini.Serialize());
        m_reopened = test::OpenMachine(root);
        ASSERT_TRUE(m_reopened);
        platform::Machine::SetCurrent(m_reopened);
    }

    // Runs a wipe of `drives` to its end and keeps what it reported.
    std::vector<int> Wipe(std::vector<std::string> drives,
                          const core::TSecureDeleteOptions& options = OnePassOfZeros(),
                          std::function<void(TWipeThread&, const TProgressReport&)> onProgress = {})
    {
        TWipeThread wipe(options);
        wipe.Drives = std::move(drives);
        // The callbacks capture `wipe` by reference, so onProgress can stop the run it is
        // reporting on.
        wipe.Progress = [&](std::uint8_t state,
                            int percent,
                            const std::string& root,
                            std::uint64_t written,
                            std::uint64_t freeNow) {
            m_reports.push_back({state, percent, root, written, freeNow});
            if (onProgress)
                onProgress(wipe, m_reports.back());
        };
        wipe.DriveFailed = [&](int code, const std::string& subject) { m_failures.emplace_back(code, subject); };
        // Keeps each fill file's path as the erase phase takes it, in order.
        wipe.ReportErasing = [&](const std::string& path, std::uint64_t) { m_fillFiles.push_back(path); };
        wipe.Resume();
        wipe.WaitFor();
        // Read after WaitFor, once the run has ended.
        m_bytesWritten = wipe.BytesWritten();
        return wipe.Results();
    }

    // Goes through Machine::Current, so it follows a machine reopened by EditMachine.
    platform::FileSystem& Files() { return platform::Machine::Current().Files(); }

    std::vector<TProgressReport> m_reports;
    std::vector<std::pair<int, std::string>> m_failures;
    std::vector<std::string> m_fillFiles;
    std::uint64_t m_bytesWritten = 0;
    std::shared_ptr<platform::Machine> m_reopened;
};

TEST_F(WipeThreadTest, FillsEveryFreeClusterThenErasesTheFillFilesAndTheWorkFolder)
{
    // Three chunks and a bit: the chunk loop stops with less than a chunk free, the tail
    // fill takes the rest down to the last cluster.
    const std::uint64_t free = 3 * (1 << 20) + 5 * kCluster;
    LeaveFree(free);
    EXPECT_EQ(Wipe({"C:\\"}), std::vector<int>{WipeOk});
    EXPECT_TRUE(m_failures.empty());

    std::uint64_t mostWritten = 0;
    std::uint64_t leastFree = free;
    for (const auto& r : m_reports) {
        EXPECT_EQ(r.root, "C:\\");
        if (r.state == WipeFilling) {
            mostWritten = std::max(mostWritten, r.written);
            leastFree = std::min(leastFree, r.freeNow);
        }
    }
    // The largest written count during filling equals the free space, so no free cluster was
    // skipped.
    EXPECT_EQ(mostWritten, free) << "every cluster that was free was written";
    EXPECT_EQ(leastFree, 0u);
    ASSERT_FALSE(m_reports.empty());
    EXPECT_EQ(m_reports.back().percent, 100);
    // The last report belongs to the erase phase and reaches 100 %.
    EXPECT_EQ(m_reports.back().state, WipeErasing);
    // Fill bytes once and one pass over each fill file.
    EXPECT_GE(m_bytesWritten, 2 * free);

    EXPECT_FALSE(Files().DirectoryExists("C:\\CleanDir"));
    // Free space is back to where it started, so every fill file and the work folder are gone.
    EXPECT_EQ(FreeOn("C:\\"), free);
}

TEST_F(WipeThreadTest, FillFilesAreHiddenInAHiddenWorkFolderAndNamedByTheClockSteppedForward)
{
    LeaveFree(12ull << 20);
    std::vector<std::uint32_t> attributes;
    Wipe({"C:"}, OnePassOfZeros(), [&](TWipeThread&, const TProgressReport& r) {
        // Looked at once, mid-fill, while the first fill file is still inside the work folder.
        if (r.state == WipeFilling && r.written >= (6u << 20) && attributes.empty()) {
            attributes.push_back(Files().GetFileAttributes("C:\\CleanDir"));
            attributes.push_back(Files().GetFileAttributes("C:\\CleanDir\\Clean20091030170509000.tmp"));
        }
    });
    ASSERT_EQ(attributes.size(), 2u);
    EXPECT_NE(attributes[0], platform::INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes[0] & platform::FILE_ATTRIBUTE_HIDDEN);
    EXPECT_NE(attributes[1], platform::INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes[1] & platform::FILE_ATTRIBUTE_HIDDEN);
    // The clock is fixed, so every name is the same millisecond: each steps on to a free one.
    // Once the disk is full the files wait in the root while the work folder goes, so that
    // its own clusters are filled too; they are erased from there.
    ASSERT_GE(m_fillFiles.size(), 3u);
    EXPECT_EQ(m_fillFiles[0], "C:\\Clean20091030170509000.tmp");
    EXPECT_EQ(m_fillFiles[1], "C:\\Clean20091030170509001.tmp");
    EXPECT_EQ(m_fillFiles[2], "C:\\Clean20091030170509002.tmp");
    // No fill file is left in the root after the run.
    const std::vector<std::string> rootNames = Names("C:\\");
    EXPECT_EQ(std::count_if(rootNames.begin(), rootNames.end(), [](const std::string& n) { return IsFillFileName(n); }),
              0);
}

TEST_F(WipeThreadTest, FreeSpaceBelowOneChunkIsFilledByTheTailWithoutAnError)
{
    // Three clusters less than a chunk, so the chunk loop writes nothing and the tail must fill it
    // all.
    const std::uint64_t free = kChunk - 3 * kCluster;
    LeaveFree(free);
    EXPECT_EQ(Wipe({"C:\\"}), std::vector<int>{WipeOk});
    EXPECT_TRUE(m_failures.empty());
    std::uint64_t mostWritten = 0;
    for (const auto& r : m_reports)
        if (r.state == WipeFilling)
            mostWritten = std::max(mostWritten, r.written);
    EXPECT_EQ(mostWritten, free);
    // The erase phase starts at 0 % and the drive ends at 100 %.
    const auto erasing = std::find_if(
        m_reports.begin(), m_reports.end(), [](const TProgressReport& r) { return r.state == WipeErasing; });
    ASSERT_NE(erasing, m_reports.end());
    EXPECT_EQ(erasing->percent, 0);
    EXPECT_EQ(m_reports.back().percent, 100);
    EXPECT_FALSE(Files().DirectoryExists("C:\\CleanDir"));
    EXPECT_EQ(FreeOn("C:\\"), free);
}

TEST_F(WipeThreadTest, AQuotaGivesCode3AndLeavesTheDriveAsItWas)
{
    // A quota of 1048576 bytes on C: is meant to leave the wiper without room to fill.
    EditMachine([](platform::IniDocument& ini) { ini.Set("drive.C", "quota", "1048576"); });
    const std::uint64_t free = FreeOn("C:\\");
    EXPECT_EQ(Wipe({"C:\\"}), std::vector<int>{WipeNoRoom});
    // The failure names the drive root, and nothing was created or left behind.
    EXPECT_EQ(m_failures, (std::vector<std::pair<int, std::string>>{{WipeNoRoom, "C:\\"}}));
    EXPECT_TRUE(m_fillFiles.empty());
    EXPECT_FALSE(Files().DirectoryExists("C:\\CleanDir"));
    EXPECT_EQ(FreeOn("C:\\"), free);
    EXPECT_EQ(WipeResultMessage(WipeNoRoom), "There is not enough room on the disk to complete the process ");
}

TEST_F(WipeThreadTest, ALeftoverWorkFolderIsEmptiedAndRemovedFirst)
{
    LeaveFree(1 << 20);
    // A run stopped while its fill files waited in the root left one there too.
    WriteFile("C:\\Clean20090101120000124.tmp", std::string(kCluster, 'f'));
    ASSERT_TRUE(Files().SetFileAttributes("C:\\Clean20090101120000124.tmp", platform::FILE_ATTRIBUTE_HIDDEN));
    // Not hidden: not the wiper's.
    WriteFile("C:\\Clean20090101120000125.tmp", "a user's");
    ASSERT_TRUE(Files().CreateDirectory("C:\\CleanDir"));
    WriteFile("C:\\CleanDir\\Clean20090101120000123.tmp", std::string(3 * kCluster, 'f'));
    ASSERT_TRUE(Files().SetFileAttributes("C:\\CleanDir\\Clean20090101120000123.tmp", platform::FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(Wipe({"C:\\"}), std::vector<int>{WipeOk});
    EXPECT_FALSE(Files().DirectoryExists("C:\\CleanDir"));
    // The leftovers went before the fill started, their clusters filled with the rest.
    EXPECT_EQ(FreeOn("C:\\"), (1u << 20) - kCluster);
    EXPECT_FALSE(Exists("C:\\Clean20090101120000124.tmp"));
    EXPECT_EQ(ReadFile("C:\\Clean20090101120000125.tmp"), "a user's");
}

// A CleanDir holding non-hidden or non-fill files is not the wiper's: nothing in it is touched,
// subfolders included.
TEST_F(WipeThreadTest, AUsersFolderNamedCleanDirIsLeftAloneAndTheDriveFailsNamingIt)
{
    LeaveFree(1 << 20);
    WriteFile("C:\\CleanDir\\notes.txt", "mine");
    WriteFile("C:\\CleanDir\\Clean2009.tmp", "mine too");
    WriteFile("C:\\CleanDir\\Sub\\Clean20090101120000123.tmp", "in a subfolder");
    const std::uint64_t free = FreeOn("C:\\");
    EXPECT_EQ(Wipe({"C:\\"}), std::vector<int>{WipeNoWorkFolder});
    EXPECT_EQ(m_failures, (std::vector<std::pair<int, std::string>>{{WipeNoWorkFolder, "C:\\CleanDir"}}));
    EXPECT_EQ(ReadFile("C:\\CleanDir\\notes.txt"), "mine");
    EXPECT_EQ(ReadFile("C:\\CleanDir\\Clean2009.tmp"), "mine too");
    EXPECT_EQ(ReadFile("C:\\CleanDir\\Sub\\Clean20090101120000123.tmp"), "in a subfolder");
    EXPECT_TRUE(m_fillFiles.empty());
    EXPECT_EQ(FreeOn("C:\\"), free);
}

TEST_F(WipeThreadTest, StopDuringFillingRemovesWhatWasWrittenAndEndsTheRun)
{
    EditMachine([](platform::IniDocument& ini) {
        ini.Set("drive.D", "type", "fixed");
        ini.Set("drive.D", "path", "drive_d");
        // An 8 MiB drive D: is added as a second drive the run would reach if it went on.
        ini.Set("drive.D", "capacity", "8388608");
    });
    std::filesystem::create_directory(machine().Root() + "/drive_d");
    LeaveFree(6ull << 20);
    bool stopped = false;
    const auto results = Wipe({"C:\\", "D:\\"}, OnePassOfZeros(), [&](TWipeThread& wipe, const TProgressReport& r) {
        if (r.state == WipeFilling && r.written >= (1u << 20) && !stopped) {
            stopped = true;
            // Terminate ends the whole run: C: is cleaned up, D: is never begun, and only C:'s
            // result is returned.
            wipe.Terminate();
        }
    });
    ASSERT_TRUE(stopped);
    EXPECT_EQ(results, std::vector<int>{WipeOk}) << "the second drive is not started";
    EXPECT_TRUE(m_failures.empty());
    EXPECT_FALSE(Files().DirectoryExists("C:\\CleanDir"));
    EXPECT_EQ(FreeOn("C:\\"), 6ull << 20);
    // No report names D:, so the second drive never started.
    for (const auto& r : m_reports)
        EXPECT_EQ(r.root, "C:\\");
}

TEST_F(WipeThreadTest, AnErrorOnOneDriveDoesNotKeepTheNextFromBeingWiped)
{
    EditMachine([](platform::IniDocument& ini) {
        ini.Set("drive.C", "quota", "1048576");
        ini.Set("drive.D", "type", "fixed");
        ini.Set("drive.D", "path", "drive_d");
        ini.Set("drive.D", "capacity", "2097152");
    });
    std::filesystem::create_directory(machine().Root() + "/drive_d");
    // Each drive gets its own code in the order given: the quota on C:, Q: not being a drive, and
    // the 2 MiB D: wiped whole.
    EXPECT_EQ(Wipe({"C:\\", "Q:\\", "D:\\"}), (std::vector<int>{WipeNoRoom, WipeNoFreeSpace, WipeOk}));
    EXPECT_EQ(m_failures, (std::vector<std::pair<int, std::string>>{{WipeNoRoom, "C:\\"}, {WipeNoFreeSpace, "Q:\\"}}));
    std::uint64_t mostWrittenOnD = 0;
    for (const auto& r : m_reports)
        if (r.root == "D:\\")
            mostWrittenOnD = std::max(mostWrittenOnD, r.written);
    // D: has a 2097152-byte capacity, all free, and all of it is written.
    EXPECT_EQ(mostWrittenOnD, 2u << 20);
    EXPECT_EQ(FreeOn("D:\\"), 2u << 20);
}

TEST_F(WipeThreadTest, UsesTheDiskWiperProfile)
{
    auto key = machine().Registry().Create(platform::HKEY_LOCAL_MACHINE, core::DriveCleanerKey);
    ASSERT_TRUE(key);
    key->SetDword("SSDeleteMethod", core::MethodCustom);
    key->SetDword("SecureOverwriteMethod", core::PatternOnes);
    // The default constructor reads these drive-cleaner registry values: custom method, ones
    // pattern, two passes.
    key->SetDword("FileOverwriteTimes", 2);
    TWipeThread wipe;
    EXPECT_EQ(wipe.Options.Source, core::SecureDeleteSourceDriveCleaner);
    EXPECT_EQ(wipe.Options.Method, core::MethodCustom);
    EXPECT_EQ(wipe.Options.OverwriteTimes, 2);
    // A pattern of ones fills the overwrite buffer with 0xFF bytes.
    EXPECT_EQ(wipe.OverwriteBuffer()[0], 0xFF);
}

TEST_F(WipeThreadTest, OnlyDrivesWhoseFreeSpaceIsTheirOwnAreWiped)
{
    const test::TempDir host;
    EditMachine([&](platform::IniDocument& ini) {
        ini.Set("drive.E", "type", "fixed");
        ini.Set("drive.E", "path", host.Path());
        ini.Set("drive.R", "type", "cdrom");
        ini.Set("drive.R", "path", host.Path());
    });
    EXPECT_TRUE(WipeableDrive("C"));
    // A lower-case letter with a backslash is accepted as well as a bare letter.
    EXPECT_TRUE(WipeableDrive("z:\\"));
    const auto folder = WipeableDrive("E:");
    // E: maps to a plain host folder whose free space belongs to a larger volume, so the check
    // refuses it with a message saying where it is mounted.
    ASSERT_FALSE(folder);
    EXPECT_NE(folder.ErrorMessage().find("mounted at"), std::string::npos) << folder.ErrorMessage();
    EXPECT_NE(WipeableDrive("R:").ErrorMessage().find("cdrom"), std::string::npos);
    EXPECT_NE(WipeableDrive("Q:").ErrorMessage().find("no drive of this machine"), std::string::npos);
    EXPECT_NE(WipeableDrive("C:\\x").ErrorMessage().find("is no drive"), std::string::npos);

    EXPECT_EQ(Wipe({"E:\\"}), std::vector<int>{WipeNoFreeSpace});
    // The refused drive gives WipeNoFreeSpace and nothing is written into the host folder.
    EXPECT_TRUE(std::filesystem::is_empty(host.Path())) << "nothing is written to a folder of a larger volume";
}

TEST_F(WipeThreadTest, NamesTextsAndNumbers)
{
    struct Digits
    {
        std::uint64_t value;
        const char* text;
    };
    // Digits are grouped in threes with commas, 64-bit values included.
    for (const Digits& c : {Digits{0, "0"},
                            Digits{999, "999"},
                            Digits{1000, "1,000"},
                            Digits{1234567, "1,234,567"},
                            Digits{5368709120ull, "5,368,709,120"}})
        EXPECT_EQ(GroupDigits(c.value), c.text) << c.value;

    struct Name
    {
        const char* name;
        bool fill;
    };
    // A fill name is "Clean", exactly 17 digits and ".tmp" in any case, with nothing after.
    // Sixteen or eighteen digits, a letter or an extra extension are rejected.
    for (const Name& c : {Name{"Clean20091030170509000.tmp", true},
                          Name{"CLEAN20091030170509000.TMP", true},
                          Name{"Clean2009103017050900.tmp", false},
                          Name{"Clean200910301705090000.tmp", false},
                          Name{"Clean2009103017050900x.tmp", false},
                          Name{"notes.txt", false},
                          Name{"Clean20091030170509000.tmp.txt", false}})
        EXPECT_EQ(IsFillFileName(c.name), c.fill) << c.name;
    // The name is the four-digit year, then two digits each for month, day, hour, minute and
    // second, and three for milliseconds.
    EXPECT_EQ(FillFileName(*platform::EncodeDateTime(2009, 1, 2, 3, 4, 5, 67)), "Clean20090102030405067.tmp");

    struct Root
    {
        const char* text;
        std::optional<std::string> root;
    };
    // A letter alone, with a colon, or with either slash becomes the upper-case root with a
    // backslash; anything else, a path below a root included, gives no root.
    for (const Root& c : {Root{"d", "D:\\"},
                          Root{"D:", "D:\\"},
                          Root{"d:\\", "D:\\"},
                          Root{"D:/", "D:\\"},
                          Root{"D:x", std::nullopt},
                          Root{"DD", std::nullopt},
                          Root{"", std::nullopt},
                          Root{"1:", std::nullopt},
                          Root{"D:\\x", std::nullopt}})
        EXPECT_EQ(DriveRootOf(c.text), c.root) << c.text;

    EXPECT_EQ(WipeResultMessage(WipeNoWorkFolder),
              "Cannot create the free-space cleanup directory on the selected drive ");
    EXPECT_EQ(WipeResultMessage(WipeCannotOverwrite), "Cannot overwrite files on the selected drive  ");
    EXPECT_EQ(WipeResultMessage(WipeOk), "");
    EXPECT_EQ(WipeStatusText(WipeFilling), "Current Status: FILLING UNUSED SPACE");
    EXPECT_EQ(WipeCaptionText(WipeErasing), "Overwritting files created by Disk Wiper...");
}

} // namespace
} // namespace lumexa::diskclean
