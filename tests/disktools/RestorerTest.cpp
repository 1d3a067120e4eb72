/*
 * Runs TRestorer in its three modes against backups made by TRemover's own BackupFiles and
 * ZipFiles, or written by python3's zipfile: listing the backup folder, listing one backup's
 * entries, and restoring. TTestHost implements both host interfaces. Restorer callbacks are
 * recorded and remover callbacks do nothing, so one object can drive the remover when a test needs
 * a backup. Each test runs the restorer to the end through Run, then checks the recorded entries
 * and errors against the simulated disk. A damaged or unsafe backup must be refused as a whole,
 * restore nothing, and be marked damaged when listed.
 */
#include "disktools/Restorer.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/MessageTable.h"
#include "disktools/BackupFile.h"
#include "disktools/Remover.h"
#include "platform/FileSystem.h"
#include "platform/Machine.h"
#include "support/MachineTest.h"

namespace lumexa::disktools {
namespace {

// The folder the remover writes into and ListBackups scans.
const std::string Backups = R"(C:\Program Files\Lumexa\Backup)";

class TTestHost : public IRestorerHost, public IRemoverHost
{
public:
    // `backups` is filled by ListBackups, `entries` by ListEntries, and `restored` once per file
    // written back.
    std::vector<TRestoreEntry> backups, entries, restored;
    std::vector<std::string> errors;

    void BackupFound(const TRestoreEntry& backup) override { backups.push_back(backup); }
    void EntryFound(const TRestoreEntry& entry) override { entries.push_back(entry); }
    void EntryRestored(const TRestoreEntry& entry) override { restored.push_back(entry); }
    void RestoreError(const std::string& message) override { errors.push_back(message); }

    // The remover side selects nothing and never reports a file in use; Backup passes its files
    // directly.
    std::string GetSelectedFiles() override { return {}; }
    void RemovalEnded() override {}
    void FileRemoved(const std::string&) override {}
    void ShowProgress(const std::string&) override {}
    void RemovalFinished(std::int64_t, int) override {}
    bool FileInUse(const std::string&) override { return false; }
    void RemovalError(const std::string&) override {}
};

// Keeps the restorer's reporting order, so comparisons check order too.
std::vector<std::string> Paths(const std::vector<TRestoreEntry>& entries)
{
    std::vector<std::string> paths;
    for (const TRestoreEntry& entry : entries)
        paths.push_back(entry.path);
    return paths;
}

class RestorerTest : public test::MachineTest
{
protected:
    platform::FileSystem& Fs() { return machine().Files(); }

    // An empty selection restores every entry, as the tests that pass none show. A path given in
    // the selection matches regardless of case.
    void
    Run(TTestHost& host, TRestoreMode mode, const std::string& backup = {}, std::vector<std::string> selection = {})
    {
        TRestorer restorer(host, mode, backup, std::move(selection));
        restorer.Resume();
        restorer.WaitFor();
    }
    // Uses the remover only for its copy routines. On success `result` holds the new backup's
    // path, otherwise the failure text printed by the expectation.
    std::string Backup(const std::vector<std::string>& files, bool zip)
    {
        TTestHost host;
        TRemover remover(host, 1);
        std::string result;
        EXPECT_TRUE(zip ? remover.ZipFiles(files, Backups, result) : remover.BackupFiles(files, Backups, result))
            << result;
        return result;
    }
    // An archive holding `names` (each with a few bytes), written by Python's zipfile.
    std::string PythonZip(const std::string& name, const std::vector<std::string>& names)
    {
        // Each entry named in `names` is stored with the bytes "data".
        const std::string path = Backups + "\\" + name;
        // An empty file is created first, so HostPath has a host file for zipfile to write into.
        WriteFile(path, "");
        std::string command = "python3 -c 'import sys, zipfile\n"
                              "z = zipfile.ZipFile(sys.argv[1], \"w\")\n"
                              "[z.writestr(n, \"data\") for n in sys.argv[2:]]\n"
                              "z.close()' '" +
                              HostPath(path) + "'";
        for (const std::string& entry : names)
            command += " '" + entry + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return path;
    }
    // Access is 10,000,000 ticks after creation and write 20,000,000 after, so the three times are
    // distinct and easy to check.
    void SetTimes(const std::string& path, std::uint64_t base)
    {
        platform::FileTime creation{base}, access{base + 10000000}, write{base + 20000000};
        ASSERT_TRUE(Fs().SetFileTimes(path, &creation, &access, &write));
    }
};

TEST_F(RestorerTest, TheSecondOfTwoRecordsComesBackWithItsAttributesAndTimesOverAnExistingFile)
{
    WriteFile(R"(C:\docs\first.txt)", "first file");
    WriteFile(R"(C:\docs\second.txt)", "the second file");
    // Uses a fixed base so the restored times can be compared exactly.
    SetTimes(R"(C:\docs\second.txt)", 130000000000000000ull);
    ASSERT_TRUE(Fs().SetFileAttributes(R"(C:\docs\second.txt)",
                                       platform::FILE_ATTRIBUTE_READONLY | platform::FILE_ATTRIBUTE_ARCHIVE));
    const std::string backup = Backup({R"(C:\docs\first.txt)", R"(C:\docs\second.txt)"}, false);
    ASSERT_TRUE(backup.ends_with(".bcf")) << backup;

    // Both changed since; a read-only file now stands where the second was.
    ASSERT_TRUE(Fs().SetFileAttributes(R"(C:\docs\second.txt)", platform::FILE_ATTRIBUTE_NORMAL));
    WriteFile(R"(C:\docs\first.txt)", "changed first");
    WriteFile(R"(C:\docs\second.txt)", "changed");
    // A read-only file now stands at the target, so the restore has to replace it.
    ASSERT_TRUE(Fs().SetFileAttributes(R"(C:\docs\second.txt)", platform::FILE_ATTRIBUTE_READONLY));

    TTestHost listing;
    Run(listing, TRestoreMode::ListEntries, backup);
    EXPECT_EQ(Paths(listing.entries), (std::vector<std::string>{R"(C:\docs\first.txt)", R"(C:\docs\second.txt)"}));
    ASSERT_EQ(listing.entries.size(), 2u);
    // 15 is the length of "the second file".
    EXPECT_EQ(listing.entries[1].size, 15u);

    TTestHost host;
    // Upper- and lower-case differ from the stored path, so the selection must match regardless of
    // case.
    Run(host, TRestoreMode::Restore, backup, {R"(c:\DOCS\second.TXT)"});
    EXPECT_TRUE(host.errors.empty()) << host.errors.front();
    EXPECT_EQ(Paths(host.restored), (std::vector<std::string>{R"(C:\docs\second.txt)"}));
    const std::uint32_t attributes = Fs().GetFileAttributes(R"(C:\docs\second.txt)");
    EXPECT_TRUE(attributes & platform::FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(attributes & platform::FILE_ATTRIBUTE_ARCHIVE);
    const auto times = Fs().GetFileTimes(R"(C:\docs\second.txt)");
    ASSERT_TRUE(times);
    // All three times equal the backed-up values, so they are set after the data is written.
    EXPECT_EQ(times->creationTime.ticks, 130000000000000000ull);
    EXPECT_EQ(times->lastAccessTime.ticks, 130000000010000000ull);
    EXPECT_EQ(times->lastWriteTime.ticks, 130000000020000000ull);
    // Read only now: reading sets the last-access time.
    EXPECT_EQ(ReadFile(R"(C:\docs\first.txt)"), "changed first");
    EXPECT_EQ(ReadFile(R"(C:\docs\second.txt)"), "the second file");
    // No temporary file from the replace step is left beside the two files.
    EXPECT_EQ(Names(R"(C:\docs)"), (std::vector<std::string>{"first.txt", "second.txt"})) << "a temporary file left";
}

TEST_F(RestorerTest, AFileThatCannotBeReplacedStaysAndIsNotReportedRestored)
{
    WriteFile(R"(C:\docs\kept.txt)", "backed up");
    const std::string backup = Backup({R"(C:\docs\kept.txt)"}, false);
    WriteFile(R"(C:\docs\kept.txt)", "newer");
    // Held open without delete sharing: the replacing rename must fail.
    auto held = Fs().CreateFile(
        R"(C:\docs\kept.txt)", platform::GENERIC_READ, platform::FILE_SHARE_READ, platform::Disposition::OpenExisting);
    ASSERT_TRUE(held);

    TTestHost host;
    Run(host, TRestoreMode::Restore, backup);
    held.reset();
    EXPECT_TRUE(host.restored.empty());
    ASSERT_EQ(host.errors.size(), 1u);
    // The error is the message-table text followed by the file's path.
    EXPECT_EQ(host.errors[0], core::Msg("strQRZ_MESSAGE548") + R"(C:\docs\kept.txt)");
    EXPECT_EQ(ReadFile(R"(C:\docs\kept.txt)"), "newer");
    // The failed replace leaves only the original file, with its newer contents.
    EXPECT_EQ(Names(R"(C:\docs)"), std::vector<std::string>{"kept.txt"});

    // A folder that is gone is not made: the create message names the file.
    ASSERT_TRUE(Fs().DeleteFile(R"(C:\docs\kept.txt)"));
    ASSERT_TRUE(Fs().RemoveDirectory(R"(C:\docs)"));
    TTestHost missing;
    Run(missing, TRestoreMode::Restore, backup);
    EXPECT_TRUE(missing.restored.empty());
    EXPECT_EQ(missing.errors, std::vector<std::string>{core::Msg("strQRZ_MESSAGE548") + R"(C:\docs\kept.txt)"});
}

// A ".bcf" of one record for `path` holding `data`, with the count and size given.
std::string Bcf(std::uint32_t count, const std::string& path, const std::string& data, std::uint32_t size)
{
    // Count and size are given separately, so a file can claim more records or bytes than it
    // holds.
    TBackupRecord record;
    record.path = path;
    record.size = size;
    const auto header = BcfHeader(record);
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>(count >> (8 * i));
    bytes.append(reinterpret_cast<const char*>(header.data()), header.size());
    return bytes + data;
}

TEST_F(RestorerTest, ADamagedBackupRestoresNothingAndIsListedAsDamaged)
{
    // Overwriting the whole path field with 'x' leaves a path with no terminating zero.
    std::string noZero = Bcf(1, R"(C:\docs\a.txt)", "abc", 3);
    std::fill(noZero.begin() + 4, noZero.begin() + 4 + BcfPathField, 'x');
    // Each case differs from a good one-record file in one way: two bytes where a count needs
    // four, a count of 2 with one record, or a size one byte too large or too small. The rest are
    // paths that are unterminated, relative, network or empty.
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"too short for its count", "\x01\x00"},
        {"a count it cannot hold", Bcf(2, R"(C:\docs\a.txt)", "abc", 3)},
        {"a size past the end", Bcf(1, R"(C:\docs\a.txt)", "abc", 4)},
        {"bytes after the last record", Bcf(1, R"(C:\docs\a.txt)", "abcd", 3)},
        {"a path without its zero byte", noZero},
        {"a relative path", Bcf(1, R"(docs\a.txt)", "abc", 3)},
        {"a network path", Bcf(1, R"(\\server\share\a.txt)", "abc", 3)},
        {"an empty path", Bcf(1, "", "abc", 3)},
    };
    // A good record first: nothing is restored when a later one is damaged.
    WriteFile(R"(C:\docs\a.txt)", "current");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case reuses one name, so ListBackups always sees exactly this one file.
        const std::string path = Backups + R"(\LXB_2020_1_1_0_0_0.bcf)";
        WriteFile(path, c.bytes);
        TTestHost host;
        Run(host, TRestoreMode::Restore, path);
        EXPECT_TRUE(host.restored.empty());
        ASSERT_EQ(host.errors.size(), 1u);
        // The error starts with the message-table text and the backup's path.
        EXPECT_TRUE(host.errors[0].starts_with(core::Msg("strLX_MESSAGE1200") + path)) << host.errors[0];
        EXPECT_EQ(ReadFile(R"(C:\docs\a.txt)"), "current");

        TTestHost entries;
        Run(entries, TRestoreMode::ListEntries, path);
        EXPECT_TRUE(entries.entries.empty());
        EXPECT_EQ(entries.errors.size(), 1u);

        TTestHost list;
        Run(list, TRestoreMode::ListBackups);
        ASSERT_EQ(list.backups.size(), 1u);
        EXPECT_TRUE(list.backups[0].damaged);
        // A damaged backup is listed with a count of 0.
        EXPECT_EQ(list.backups[0].count, 0u);
    }
}

TEST_F(RestorerTest, TheListShowsBackupsByTheirPrefixAndCountsTheirFiles)
{
    WriteFile(R"(C:\docs\a.txt)", "a");
    WriteFile(R"(C:\docs\b.txt)", "bb");
    Backup({R"(C:\docs\a.txt)", R"(C:\docs\b.txt)"}, false);
    Backup({R"(C:\docs\a.txt)"}, true);
    // A lower-case prefix, which the list is expected to skip.
    WriteFile(Backups + R"(\lxb_2009_1_1_0_0_0.bcf)", std::string(4, '\0'));
    // An upper-case extension, which is still listed; with 4 bytes of zero it holds no records.
    WriteFile(Backups + R"(\LXB_2009_1_1_0_0_1.BCF)", std::string(4, '\0'));

    TTestHost host;
    Run(host, TRestoreMode::ListBackups);
    // Two remover backups plus the ".BCF" file: the prefix must match in its exact case, while the
    // extension may be in any case.
    ASSERT_EQ(host.backups.size(), 3u);
    std::size_t bcf = 0, zip = 0, empty = 0;
    for (const TRestoreEntry& backup : host.backups) {
        EXPECT_FALSE(backup.damaged) << backup.path;
        EXPECT_TRUE(backup.path.starts_with(Backups + "\\LXB_")) << backup.path;
        if (backup.path.ends_with(".BCF"))
            empty += backup.count == 0;
        else if (backup.path.ends_with(".bcf"))
            bcf += backup.count == 2;
        else
            zip += backup.count == 1;
    }
    EXPECT_EQ(bcf + zip + empty, 3u);
}

TEST_F(RestorerTest, ZipEntriesComeBackToTheirDrivePaths)
{
    WriteFile(R"(C:\docs\one.txt)", "one");
    WriteFile(R"(C:\docs\sub\two.txt)", "second entry");
    const std::string archive = Backup({R"(C:\docs\one.txt)", R"(C:\docs\sub\two.txt)"}, true);
    ASSERT_TRUE(archive.ends_with(".zip")) << archive;
    WriteFile(R"(C:\docs\one.txt)", "changed");
    // A read-only file now stands at one entry's path, and the other entry's file is gone, though
    // its folder remains.
    ASSERT_TRUE(Fs().SetFileAttributes(R"(C:\docs\one.txt)", platform::FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(Fs().DeleteFile(R"(C:\docs\sub\two.txt)"));

    TTestHost listing;
    Run(listing, TRestoreMode::ListEntries, archive);
    // Entries map back from "C/docs/..." to drive paths in archive order.
    EXPECT_EQ(Paths(listing.entries), (std::vector<std::string>{R"(C:\docs\one.txt)", R"(C:\docs\sub\two.txt)"}));

    TTestHost host;
    Run(host, TRestoreMode::Restore, archive);
    EXPECT_TRUE(host.errors.empty()) << host.errors.front();
    EXPECT_EQ(Paths(host.restored), (std::vector<std::string>{R"(C:\docs\one.txt)", R"(C:\docs\sub\two.txt)"}));
    EXPECT_EQ(ReadFile(R"(C:\docs\one.txt)"), "one");
    EXPECT_EQ(ReadFile(R"(C:\docs\sub\two.txt)"), "second entry");
}

TEST_F(RestorerTest, OneBadEntryNameRefusesTheWholeArchive)
{
    // Parent steps, leading slashes, backslashes, a colon in the drive, a network prefix, a
    // missing drive, and a directory name.
    const char* bad[] = {"C/../x.txt", "/C/x.txt", "\\C\\x.txt", "C:/x.txt", "//server/share/x.txt", "x.txt", "C/"};
    for (const char* name : bad) {
        SCOPED_TRACE(name);
        // A good entry comes first, so refusing the whole archive also means the good one is not
        // restored.
        const std::string archive = PythonZip("LXB_2021_1_1_0_0_0.zip", {"C/good/first.txt", name});
        TTestHost host;
        Run(host, TRestoreMode::Restore, archive);
        EXPECT_TRUE(host.restored.empty());
        ASSERT_EQ(host.errors.size(), 1u);
        EXPECT_TRUE(host.errors[0].starts_with(core::Msg("strLX_MESSAGE1201") + archive)) << host.errors[0];
        // Nothing is written, not even the good entry's file.
        EXPECT_FALSE(Exists(R"(C:\good\first.txt)"));

        TTestHost list;
        Run(list, TRestoreMode::ListBackups);
        ASSERT_EQ(list.backups.size(), 1u);
        EXPECT_TRUE(list.backups[0].damaged);
    }
    // The pure check names the first bad entry and maps good ones back.
    const auto paths = PathsOfZipEntries({"C/a/b.txt", "D/x"});
    ASSERT_TRUE(paths);
    EXPECT_EQ(*paths, (std::vector<std::string>{R"(C:\a\b.txt)", R"(D:\x)"}));
    const auto refused = PathsOfZipEntries({"C/a/b.txt", "C/../b.txt"});
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.ErrorMessage().find("C/../b.txt"), std::string::npos);
}

} // namespace
} // namespace lumexa::disktools
