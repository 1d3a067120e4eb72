/*
 * Tests the locker's backup: how lock rows become a file list, how the archive is named from the
 * machine clock, how each path becomes a zip entry name, and what the written zip holds. The zip
 * is read back through libzip by ZipReader. Each test runs on the simulated machine of
 * MachineTest, where HostPath maps Windows paths to host paths so std::filesystem and libzip reach
 * the same files. A backup either succeeds with each distinct file stored once, or fails with its
 * cause in the message and leaves the backup folder as it was.
 */
#include "filesecurity/FileLocker/LockerBackup.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ZipReader.h"
#include "filesecurity/FileLocker/EncDec.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/Types.h"
#include "support/MachineTest.h"
#include "support/Noise.h"

namespace lumexa::filesecurity {
namespace {

// Folder that Create writes its archives to; the failure test turns it into a plain file to block
// it.
const std::string kBackups = R"(C:\Program Files\Lumexa\LockerBackups)";
// The machine's fixed clock (MachineTest): 2009-10-30 17:05:09.
const std::string kArchive = kBackups + R"(\2009_10_30_17_5_9.zip)";

class LockerBackupTest : public test::MachineTest
{
protected:
    // Reads an archive through its host path; a read failure is recorded and yields an empty list,
    // so the size assertions that follow fail instead of indexing nothing.
    std::vector<test::TZipEntry> Archive(const std::string& windowsPath)
    {
        auto entries = test::ReadZip(HostPath(windowsPath));
        EXPECT_TRUE(entries) << entries.ErrorMessage();
        return entries.ValueOr({});
    }
};

// one.txt comes first although its row is second, because file rows are listed before folder
// contents; under Tree the already-locked .lxe file and everything in .git are left out, and Sub
// is walked after a.txt.
TEST_F(LockerBackupTest, ListsFileRowsThenTheUnlockedFilesUnderFolderRows)
{
    WriteFile(R"(C:\Docs\one.txt)", "1");
    WriteFile(R"(C:\Tree\a.txt)", "a");
    WriteFile(R"(C:\Tree\b.txt.lxe)", "locked already");
    WriteFile(R"(C:\Tree\Sub\c.txt)", "c");
    WriteFile(R"(C:\Tree\.git\d.txt)", "hidden folder");
    const std::vector<TLockRow> rows{
        {"Tree", "C:", TLockRowType::Folder, true},
        {"one.txt", R"(C:\Docs\)", TLockRowType::File, true},
    };
    const std::vector<std::string> expected{R"(C:\Docs\one.txt)", R"(C:\Tree\a.txt)", R"(C:\Tree\Sub\c.txt)"};
    EXPECT_EQ(BackupFileList(rows), expected);
}

TEST_F(LockerBackupTest, NothingALinkPointsToIsListedOrArchived)
{
    WriteFile(R"(C:\Tree\a.txt)", "a");
    WriteFile(R"(C:\Outside\secret.txt)", "not the user's choice");
    // Both links are made on the host, one to a folder outside the tree and one to a file in it;
    // only a.txt is listed.
    std::filesystem::create_directory_symlink(HostPath(R"(C:\Outside)"), HostPath(R"(C:\Tree\out)"));
    std::filesystem::create_symlink(HostPath(R"(C:\Outside\secret.txt)"), HostPath(R"(C:\Tree\s.txt)"));
    EXPECT_EQ(BackupFileList({{"Tree", "C:", TLockRowType::Folder, true}}),
              std::vector<std::string>{R"(C:\Tree\a.txt)"});

    // A link handed to the archiver directly is left out as well.
    TLockerBackup archiver;
    // CreateAt writes to the given path instead of the clock-named one, so the link passed first
    // is checked by the archiver itself.
    const platform::Result<TBackup> result =
        archiver.CreateAt(R"(C:\backup.zip)", {R"(C:\Tree\s.txt)", R"(C:\Tree\a.txt)"});
    ASSERT_TRUE(result) << result.ErrorMessage();
    EXPECT_EQ(result->files, 1u);
    const auto entries = Archive(R"(C:\backup.zip)");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "Tree/a.txt");
}

TEST_F(LockerBackupTest, NamesTheArchiveByTheMachineClockWithoutLeadingZeros)
{
    // The fixed clock gives 2009_10_30_17_5_9; for 2011-01-02 03:04:05 every field under ten is
    // written as a single digit.
    EXPECT_EQ(LockerBackupPath(machine().Clock().Now()), kArchive);
    EXPECT_EQ(LockerBackupPath(*platform::EncodeDateTime(2011, 1, 2, 3, 4, 5)), kBackups + R"(\2011_1_2_3_4_5.zip)");
}

TEST_F(LockerBackupTest, EntryNamesAreAbsolutePathsWithoutTheDrive)
{
    // The drive letter and its backslash go, the remaining separators become slashes and spaces
    // stay; a UNC path loses its two leading backslashes.
    const std::pair<std::string, std::string> cases[] = {
        {R"(C:\Docs\a.txt)", "Docs/a.txt"},
        {R"(Z:\home\ann\b c.txt)", "home/ann/b c.txt"},
        {R"(C:\x.txt)", "x.txt"},
        {R"(\\server\share\f.doc)", "server/share/f.doc"},
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(BackupEntryName(path), name) << "case: " << path;
}

TEST_F(LockerBackupTest, ArchivesEveryFileDeflatedWithItsDiskDate)
{
    // The noise barely shrinks while 100000 equal bytes deflate to little, so the archive size
    // checked below shows whether the text was compressed.
    const std::string big = test::Noise(300000, 7);
    const std::string text(100000, 'z');
    WriteFile(R"(C:\Docs\big.bin)", big);
    WriteFile(R"(C:\Docs\Sub\text.txt)", text);
    WriteFile(R"(C:\Docs\empty.txt)", "");
    auto& files = machine().Files();
    // Attributes do not keep a file out of the backup.
    ASSERT_TRUE(files.SetFileAttributes(R"(C:\Docs\Sub\text.txt)",
                                        platform::FILE_ATTRIBUTE_READONLY | platform::FILE_ATTRIBUTE_HIDDEN |
                                            platform::FILE_ATTRIBUTE_SYSTEM));
    // 2008-05-17 13:45:22 UTC; a DOS time keeps even seconds.
    const platform::FileTime written = platform::DateTimeToFileTime(*platform::EncodeDateTime(2008, 5, 17, 13, 45, 22));
    ASSERT_TRUE(files.SetFileTimes(R"(C:\Docs\big.bin)", nullptr, nullptr, &written));
    // With a zero offset, the UTC file time and the DOS local fields hold the same hour, so the
    // expected values follow from the written time directly.
    ASSERT_EQ(machine().Clock().UtcOffsetSeconds(), 0);

    TLockerBackup backup;
    std::vector<std::pair<std::size_t, int>> progress;
    backup.OnProgress = [&](std::size_t file, int percent) { progress.emplace_back(file, percent); };
    // The fourth path is big.bin again in other letter case, so only three entries are expected.
    const platform::Result<TBackup> result =
        backup.Create({R"(C:\Docs\big.bin)", R"(C:\Docs\Sub\text.txt)", R"(C:\Docs\empty.txt)", R"(c:\docs\BIG.bin)"});
    ASSERT_TRUE(result) << result.ErrorMessage();
    EXPECT_EQ(result->archive, kArchive);
    EXPECT_EQ(result->files, 3u) << "the same file listed twice is stored once";

    const std::vector<test::TZipEntry> entries = Archive(kArchive);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "Docs/big.bin");
    EXPECT_EQ(entries[0].data, big);
    EXPECT_EQ(entries[0].compression, ZIP_CM_DEFLATE);
    // The date packs the year less 1980 from bit 9, the month from bit 5 and the day below: 28<<9
    // | 5<<5 | 17. The time packs hour<<11 | minute<<5 | seconds/2, so 22 seconds is stored as 11.
    EXPECT_EQ(entries[0].dosDate, ((2008 - 1980) << 9) | (5 << 5) | 17);
    EXPECT_EQ(entries[0].dosTime, (13 << 11) | (45 << 5) | (22 / 2));
    EXPECT_EQ(entries[1].name, "Docs/Sub/text.txt");
    EXPECT_EQ(entries[1].data, text);
    EXPECT_EQ(entries[1].compression, ZIP_CM_DEFLATE);
    // Storing everything raw would take over 400000 bytes; this limit is only met if the text was
    // deflated.
    EXPECT_LT(std::filesystem::file_size(HostPath(kArchive)), big.size() + 10000) << "the text was compressed";
    EXPECT_EQ(entries[2].name, "Docs/empty.txt");
    EXPECT_EQ(entries[2].data, "");
    // Only the archive: no folder entries, no temporary file left beside it.
    EXPECT_EQ(Names(kBackups), std::vector<std::string>{"2009_10_30_17_5_9.zip"});

    // Each file reports from 0 to 100, one after the other.
    ASSERT_FALSE(progress.empty());
    // Walks the reports in order: within a file the percent must rise strictly, and a move to the
    // next index is accepted only after the current file reached 100.
    std::size_t file = 0;
    int last = -1;
    std::vector<std::size_t> finished;
    for (const auto& [index, percent] : progress) {
        if (index != file) {
            EXPECT_EQ(last, 100) << "file " << file << " ended early";
            EXPECT_EQ(index, file + 1);
            file = index;
            last = -1;
        }
        EXPECT_GT(percent, last) << "file " << index;
        last = percent;
    }
    EXPECT_EQ(file, 2u);
    EXPECT_EQ(last, 100);
    EXPECT_EQ(progress.front(), (std::pair<std::size_t, int>{0, 0}));
}

TEST_F(LockerBackupTest, CreatesTheFolderWithItsParentsAndWritesNothingForNoFiles)
{
    auto& files = machine().Files();
    // With the folder removed, an empty list succeeds with an empty archive path and does not
    // create the folder; the first real file makes it again.
    ASSERT_TRUE(files.RemoveDirectory(kBackups));
    TLockerBackup backup;
    const platform::Result<TBackup> none = backup.Create({});
    ASSERT_TRUE(none) << none.ErrorMessage();
    EXPECT_EQ(none->archive, "");
    EXPECT_FALSE(files.DirectoryExists(kBackups));

    WriteFile(R"(C:\a.txt)", "a");
    const platform::Result<TBackup> made = backup.Create({R"(C:\a.txt)"});
    ASSERT_TRUE(made) << made.ErrorMessage();
    EXPECT_TRUE(files.FileExists(kArchive));
}

TEST_F(LockerBackupTest, FailureLeavesNoArchiveAndNamesTheCause)
{
    struct Case
    {
        const char* name;
        std::function<void()> prepare;
        const char* reason;
    } cases[] = {
        {"the folder cannot be made",
         [&] {
             // A plain file at the folder's path makes creating the directory impossible.
             ASSERT_TRUE(machine().Files().RemoveDirectory(kBackups));
             WriteFile(kBackups, "a file where the folder belongs");
         },
         "cannot create the folder"},
        {"an archive of that name exists", [&] { WriteFile(kArchive, "older backup"); }, "already exists"},
        {"a file cannot be read", [] {}, R"(cannot read C:\Docs\b.txt)"},
        {"the drive fills up",
         [&] { WriteFile(R"(C:\Docs\b.txt)", test::Noise(40u << 20, 3)); },
         "cannot write the backup"},
    };
    // A 64 MiB drive: the 40 MiB noise file in the last case leaves no room for a second copy of
    // it in the archive.
    platform::CreateOptions small;
    small.driveCapacity = 64ull << 20;
    for (Case& c : cases) {
        // Each case gets a fresh machine, so a folder turned into a file or an archive left by one
        // case cannot affect the next.
        RecreateMachine(small);
        WriteFile(R"(C:\Docs\a.txt)", "a");
        WriteFile(R"(C:\Docs\b.txt)", "b");
        c.prepare();
        // Held without sharing in the third case only.
        std::unique_ptr<platform::FileHandle> held;
        // The handle shares nothing, so the backup's read of b.txt fails while a.txt stays
        // readable.
        if (std::string(c.name) == "a file cannot be read")
            held = machine().Files().CreateFile(R"(C:\Docs\b.txt)",
                                                platform::GENERIC_READ | platform::GENERIC_WRITE,
                                                platform::FILE_SHARE_NONE,
                                                platform::Disposition::OpenExisting);
        // Snapshot of the folder, so the later check shows that no partial archive or temporary
        // file remains.
        const std::vector<std::string> before = Names(kBackups);
        TLockerBackup backup;
        const platform::Result<TBackup> result = backup.Create({R"(C:\Docs\a.txt)", R"(C:\Docs\b.txt)"});
        EXPECT_FALSE(result) << "case: " << c.name;
        EXPECT_NE(result.ErrorMessage().find(c.reason), std::string::npos)
            << "case: " << c.name << ": " << result.ErrorMessage();
        EXPECT_EQ(Names(kBackups), before) << "case: " << c.name << ": something was left behind";
        // The source file is not touched by a failed attempt.
        EXPECT_EQ(ReadFile(R"(C:\Docs\a.txt)"), "a") << "case: " << c.name;
    }
}

} // namespace
} // namespace lumexa::filesecurity
