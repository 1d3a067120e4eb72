/*
 * Exercises the emulated Windows file calls of the platform layer, reached through the fixture's
 * Files() object, against real files in host folders that back the drive letters. Each test builds
 * its state with fixture helpers or direct POSIX calls such as symlink and mkfifo, then calls one
 * operation. It checks the result and the code left by GetLastError, then inspects the host tree
 * to show what changed and what stayed. Paths are often given in mixed case, to show that lookups
 * ignore case while stored names keep the spelling they were created with. Table-driven tests loop
 * over local Case arrays and tag each failure with its case.
 */
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileSystem.h"
#include "platform/FileSystemTest.h"
#include "platform/LastError.h"
#include "support/TempDir.h"

namespace lumexa::test {
namespace {

using namespace platform;

// Adds a host-side listing helper to the shared fixture, so tests can check the exact set of names
// on disk, including any leftover temporary files.
class FileSystemOperationsTest : public FileSystemFixture
{
protected:
    // Names in a host folder, sorted.
    std::set<std::string> HostNames(const std::string& host)
    {
        std::set<std::string> names;
        // directory_iterator never yields "." or "..", and it throws if the host folder is
        // missing. The std::set orders names by bytes, not case-insensitively, so comparisons
        // against a set literal ignore the search order.
        for (const auto& entry : std::filesystem::directory_iterator(host))
            names.insert(entry.path().filename().string());
        return names;
    }
};

// ---- DeleteFile

TEST_F(FileSystemOperationsTest, DeleteFileRemovesAFile)
{
    WriteFile("C:\\work\\gone.txt", "x");
    // The path differs from the stored name only in case, so a successful delete shows that the
    // lookup ignores case.
    ASSERT_TRUE(Files().DeleteFile("c:\\WORK\\GONE.TXT"));
    EXPECT_FALSE(HostExists(Host("work/gone.txt")));
}

TEST_F(FileSystemOperationsTest, DeleteFileRefusals)
{
    // Builds one target for each refusal: a folder, and a file made read-only through the emulated
    // attributes rather than host permissions.
    ASSERT_TRUE(Files().CreateDirectory("C:\\work\\folder"));
    WriteFile("C:\\work\\ro.txt", "x");
    ASSERT_TRUE(Files().SetFileAttributes("C:\\work\\ro.txt", FILE_ATTRIBUTE_READONLY));
    struct Case
    {
        const char* path;
        std::uint32_t error;
    };
    // Each path maps to the error expected from DeleteFile. A missing file gives FILE_NOT_FOUND, a
    // missing parent folder gives PATH_NOT_FOUND, and a folder, a read-only file or the drive root
    // all give ACCESS_DENIED.
    const Case cases[] = {
        {"C:\\work\\folder", ERROR_ACCESS_DENIED},
        {"C:\\work\\ro.txt", ERROR_ACCESS_DENIED},
        {"C:\\work\\missing.txt", ERROR_FILE_NOT_FOUND},
        {"C:\\work\\missing\\x.txt", ERROR_PATH_NOT_FOUND},
        {"C:\\", ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(Files().DeleteFile(c.path)) << "case: " << c.path;
        // The last error is read right after each call, before the next case overwrites it.
        EXPECT_EQ(GetLastError(), c.error) << "case: " << c.path;
    }
    // A refused delete must leave the host entries in place, not remove them and still report
    // failure.
    EXPECT_TRUE(HostExists(Host("work/folder")));
    EXPECT_TRUE(HostExists(Host("work/ro.txt")));
}

TEST_F(FileSystemOperationsTest, DeleteFileOfALinkRemovesOnlyTheLink)
{
    // The target sits under Root()/outside, beside the drive folders, so it is reachable from the
    // work folder only through the links made below.
    WriteHostFile(Root() + "/outside/target.txt", "keep");
    ASSERT_EQ(::symlink((Root() + "/outside/target.txt").c_str(), Host("work/link.txt").c_str()), 0);
    ASSERT_EQ(::symlink((Root() + "/outside").c_str(), Host("work/dirlink").c_str()), 0);
    // Deleting through a link to a file removes the link entry itself. The next two checks show
    // the name is gone and the target keeps its contents.
    ASSERT_TRUE(Files().DeleteFile("C:\\work\\link.txt"));
    EXPECT_FALSE(HostExists(Host("work/link.txt")));
    EXPECT_EQ(ReadHostFile(Root() + "/outside/target.txt"), "keep");
    // A link to a folder is a folder to DeleteFile.
    EXPECT_FALSE(Files().DeleteFile("C:\\work\\dirlink"));
    // The link is judged by what it points to, so a link to a folder is refused with the same
    // error as a real folder.
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

// ---- DeleteFileIfUnused

TEST_F(FileSystemOperationsTest, DeleteFileIfUnusedRemovesAFileAndGivesBackItsSpace)
{
    // The free-space figure is read before the write, so the later checks can measure exactly the
    // clusters this file takes and gives back.
    const std::uint64_t freeBefore = Files().GetDiskFreeSpaceEx("C:\\")->totalFreeBytes;
    WriteFile("C:\\work\\gone.txt", std::string(5000, 'x'));
    // The test expects 5000 bytes to occupy exactly two clusters. That pins kCluster to at least
    // 2500 and under 5000 bytes, and deletion must return both clusters.
    ASSERT_EQ(Files().GetDiskFreeSpaceEx("C:\\")->totalFreeBytes, freeBefore - 2 * kCluster);
    ASSERT_TRUE(Files().DeleteFileIfUnused("c:\\WORK\\GONE.TXT"));
    // A successful call resets the last error to ERROR_SUCCESS rather than leaving an older code
    // behind.
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_FALSE(HostExists(Host("work/gone.txt")));
    // The file is checked both on the host and through the emulated FileExists, so neither view
    // may keep a stale entry.
    EXPECT_FALSE(Files().FileExists("C:\\work\\gone.txt"));
    EXPECT_EQ(Files().GetDiskFreeSpaceEx("C:\\")->totalFreeBytes, freeBefore);
}

TEST_F(FileSystemOperationsTest, DeleteFileIfUnusedKeepsAFileAnyHandleHolds)
{
    // This first write is replaced inside the loop, which rewrites the file before each case.
    WriteFile("C:\\work\\busy.txt", "x");
    struct Case
    {
        const char* name;
        std::uint32_t access;
        std::uint32_t share;
        bool deleted;
    };
    // Unlike DeleteFile, a handle that shares delete keeps the file too; a handle without data
    // access (attributes only) takes part in no share check, as on Windows.
    const Case cases[] = {
        {"reader sharing everything", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false},
        {"writer sharing delete", GENERIC_WRITE, FILE_SHARE_DELETE, false},
        {"reader sharing nothing", GENERIC_READ, 0, false},
        {"attributes only", 0, 0, true},
    };
    for (const Case& c : cases) {
        // The file is written again on each pass, because the attributes-only case deletes it and
        // later cases need it back.
        WriteFile("C:\\work\\busy.txt", "x");
        // The handle is held across the delete, so the share check sees it as in use.
        auto held = Open("C:\\work\\busy.txt", c.access, c.share);
        ASSERT_TRUE(held) << "case: " << c.name;
        EXPECT_EQ(Files().DeleteFileIfUnused("C:\\work\\busy.txt"), c.deleted) << "case: " << c.name;
        if (!c.deleted) {
            EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION) << "case: " << c.name;
        }
        EXPECT_EQ(HostExists(Host("work/busy.txt")), !c.deleted) << "case: " << c.name;
        // Closing the handle before the next pass stops one case's open handle from affecting the
        // next.
        held.reset();
    }
    WriteFile("C:\\work\\busy.txt", "x");
    // With every handle closed, the same path deletes without error, so the refusals above came
    // from the handles alone.
    EXPECT_TRUE(Files().DeleteFileIfUnused("C:\\work\\busy.txt")) << "closed, the file goes";
}

TEST_F(FileSystemOperationsTest, DeleteFileIfUnusedRefusals)
{
    ASSERT_TRUE(Files().CreateDirectory("C:\\work\\folder"));
    WriteFile("C:\\work\\ro.txt", "x");
    ASSERT_TRUE(Files().SetFileAttributes("C:\\work\\ro.txt", FILE_ATTRIBUTE_READONLY));
    WriteHostFile(Root() + "/outside/target.txt", "t");
    // Makes a link to a folder outside the drive, a dangling link to a path never created, and a
    // FIFO. These are three host entry types that are not plain files.
    ASSERT_EQ(::symlink((Root() + "/outside").c_str(), Host("work/dirlink").c_str()), 0);
    ASSERT_EQ(::symlink((Root() + "/nowhere").c_str(), Host("work/dangling").c_str()), 0);
    ASSERT_EQ(::mkfifo(Host("work/pipe").c_str(), 0600), 0);
    struct Case
    {
        const char* path;
        std::uint32_t error;
    };
    // A dangling link reports FILE_NOT_FOUND because its target is absent, while the folder link
    // and the FIFO are refused as not plain files.
    const Case cases[] = {
        {"C:\\work\\folder", ERROR_ACCESS_DENIED},
        {"C:\\work\\ro.txt", ERROR_ACCESS_DENIED},
        {"C:\\work\\dirlink", ERROR_ACCESS_DENIED},
        {"C:\\work\\dangling", ERROR_FILE_NOT_FOUND},
        {"C:\\work\\pipe", ERROR_ACCESS_DENIED},
        {"C:\\work\\missing.txt", ERROR_FILE_NOT_FOUND},
        {"C:\\work\\missing\\x.txt", ERROR_PATH_NOT_FOUND},
        {"C:\\", ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(Files().DeleteFileIfUnused(c.path)) << "case: " << c.path;
        EXPECT_EQ(GetLastError(), c.error) << "case: " << c.path;
    }
    // Every refused entry must survive the loop. The links are checked separately below, because a
    // host existence test that follows links would miss a dangling one.
    for (const char* kept : {"work/folder", "work/ro.txt", "work/pipe"})
        EXPECT_TRUE(HostExists(Host(kept))) << kept;
    struct stat st = {};
    // lstat examines the link entry itself without following it, so a result of 0 shows that both
    // links, the dangling one included, are still there.
    EXPECT_EQ(::lstat(Host("work/dirlink").c_str(), &st), 0);
    EXPECT_EQ(::lstat(Host("work/dangling").c_str(), &st), 0);
}

TEST_F(FileSystemOperationsTest, DeleteFileIfUnusedOfALinkRemovesOnlyTheLinkAndHonoursItsTarget)
{
    WriteHostFile(Root() + "/outside/target.txt", "keep");
    ASSERT_EQ(::symlink((Root() + "/outside/target.txt").c_str(), Host("work/link.txt").c_str()), 0);
    {
        // The file behind the link is what a handle through it would open: held, it keeps the link.
        auto held = Files().CreateFile("Z:" + Root() + "/outside/target.txt",
                                       GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_DELETE,
                                       Disposition::OpenExisting);
        ASSERT_TRUE(held);
        // Although the held handle shares delete, DeleteFileIfUnused still refuses while any
        // handle holds the link's target.
        EXPECT_FALSE(Files().DeleteFileIfUnused("C:\\work\\link.txt"));
        EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    }
    // Leaving the inner block closed the handle, so the same call now succeeds.
    ASSERT_TRUE(Files().DeleteFileIfUnused("C:\\work\\link.txt"));
    struct stat st = {};
    // lstat now fails, which shows that the link entry itself is gone, not just hidden.
    EXPECT_NE(::lstat(Host("work/link.txt").c_str(), &st), 0);
    // Only the link went away; the target outside the drive keeps its contents.
    EXPECT_EQ(ReadHostFile(Root() + "/outside/target.txt"), "keep");
}

TEST_F(FileSystemOperationsTest, DeleteFileIfUnusedThroughASearchTakesTheEntryItShows)
{
    const std::uint64_t freeBefore = Files().GetDiskFreeSpaceEx("C:\\")->totalFreeBytes;
    WriteFile("C:\\work\\busy.txt", "b");
    // Free.txt begins with an uppercase letter on purpose. Its place in the expected list shows
    // the search orders names without regard to case, since byte order would put it before
    // busy.txt.
    WriteFile("C:\\work\\Free.txt", std::string(5000, 'f'));
    WriteFile("C:\\work\\ro.txt", "r");
    ASSERT_TRUE(Files().SetFileAttributes("C:\\work\\ro.txt", FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(Files().CreateDirectory("C:\\work\\sub"));
    WriteHostFile(Root() + "/outside/target.txt", "keep");
    ASSERT_EQ(::symlink((Root() + "/outside/target.txt").c_str(), Host("work/link.txt").c_str()), 0);
    // Measures the clusters taken by every file written above, so the final check can show that
    // exactly Free.txt's two clusters come back.
    const std::uint64_t used = freeBefore - Files().GetDiskFreeSpaceEx("C:\\")->totalFreeBytes;
    // The handle shares everything, yet it still blocks DeleteFileIfUnused on busy.txt during the
    // search.
    auto held = Open("C:\\work\\busy.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    ASSERT_TRUE(held);

    struct Outcome
    {
        std::string name;
        bool deleted;
        std::uint32_t error;
        bool operator==(const Outcome&) const = default;
    };
    std::vector<Outcome> outcomes;
    auto search = Files().FindFirstFile("c:\\WORK\\*");
    ASSERT_TRUE(search);
    // DeleteFileIfUnused on the search object acts on the entry the search currently shows.
    // Deleting it must not disturb iteration over the remaining entries.
    do {
        const bool deleted = search->DeleteFileIfUnused();
        // The last error is recorded with each outcome, so success must also set ERROR_SUCCESS for
        // the table comparison to hold.
        outcomes.push_back({search->Data().name, deleted, GetLastError()});
    } while (search->Next());
    // Next() returns false with ERROR_NO_MORE_FILES only once every entry has been visited, so a
    // deletion that cut the search short would fail here.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES) << "the search goes on to its end";

    // As the path form: a file in use or read-only stays, a folder is no file, a link goes
    // without what it points to.
    const std::vector<Outcome> expected{
        {".", false, ERROR_ACCESS_DENIED},
        {"..", false, ERROR_ACCESS_DENIED},
        {"busy.txt", false, ERROR_SHARING_VIOLATION},
        {"Free.txt", true, ERROR_SUCCESS},
        {"link.txt", true, ERROR_SUCCESS},
        {"ro.txt", false, ERROR_ACCESS_DENIED},
        {"sub", false, ERROR_ACCESS_DENIED},
    };
    EXPECT_EQ(outcomes, expected);
    // Only the in-use file, the read-only file and the folder remain on the host.
    EXPECT_EQ(HostNames(Host("work")), (std::set<std::string>{"busy.txt", "ro.txt", "sub"}));
    EXPECT_EQ(ReadHostFile(Root() + "/outside/target.txt"), "keep");
    // used covers all three files written to the drive, so freeBefore - used + 2 * kCluster means
    // only Free.txt's 5000 bytes were given back. The link's target lies outside the drive and
    // adds nothing.
    EXPECT_EQ(Files().GetDiskFreeSpaceEx("C:\\")->totalFreeBytes, freeBefore - used + 2 * kCluster)
        << "the deleted file's clusters are free again";
}

TEST_F(FileSystemOperationsTest, HandlesOfDeletedFilesAreClosedByTheTimeTheFileSystemGoes)
{
    // Counts this process's open descriptors by listing /proc/self/fd. The listing opens its own
    // descriptor, so that descriptor appears in both counts and cancels out.
    const auto openDescriptors = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                             std::filesystem::directory_iterator());
    };
    WriteFile("C:\\work\\guard.txt", "x"); // the share guard's own descriptor is open from here on
    // The baseline is taken after guard.txt exists, so a descriptor that stays open from the first
    // write is already counted.
    const auto before = openDescriptors();
    // A batch of 150 files, so that any descriptor left behind per deleted file would show up
    // clearly in the final count.
    for (int i = 0; i < 150; ++i)
        WriteFile("C:\\work\\f" + std::to_string(i) + ".txt", "x");
    {
        // The search object lives in its own block and is destroyed before guard.txt is deleted
        // and the file system is reopened.
        auto search = Files().FindFirstFile("C:\\work\\f*.txt");
        ASSERT_TRUE(search);
        do {
            ASSERT_TRUE(search->DeleteFileIfUnused()) << search->Data().name;
        } while (search->Next());
    }
    // Deleting guard.txt through the plain path call leaves the work folder empty, as the next
    // check requires.
    ASSERT_TRUE(Files().DeleteFile("C:\\work\\guard.txt"));
    EXPECT_TRUE(HostNames(Host("work")).empty()) << "every name is gone when the calls return";
    // Reopening with the same configuration replaces the file system object. The descriptor count
    // must then match the baseline, so no handle of a deleted file outlives it.
    Reopen(Config());
    EXPECT_EQ(openDescriptors(), before);
}

// ---- MoveFile

TEST_F(FileSystemOperationsTest, MoveFileRenamesWithinADrive)
{
    WriteFile("C:\\work\\a.txt", "a");
    ASSERT_TRUE(Files().CreateDirectory("C:\\Target"));
    // Both source and target folder are given in a different case from the stored names. The move
    // finds them anyway and gives the new file the caller's spelling, Moved.txt.
    ASSERT_TRUE(Files().MoveFile("C:\\work\\A.TXT", "C:\\target\\Moved.txt"));
    EXPECT_FALSE(HostExists(Host("work/a.txt")));
    EXPECT_EQ(ReadHostFile(Host("Target/Moved.txt")), "a");
}

TEST_F(FileSystemOperationsTest, MoveFileNeverReplaces)
{
    WriteFile("C:\\work\\source.txt", "source");
    WriteFile("C:\\work\\target.txt", "target");
    // MoveFile reports ERROR_ALREADY_EXISTS for an occupied target. Compare CopyFile, which
    // reports ERROR_FILE_EXISTS.
    EXPECT_FALSE(Files().MoveFile("C:\\work\\source.txt", "C:\\work\\target.txt"));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // A target that differs only in case is the same name on Windows.
    EXPECT_FALSE(Files().MoveFile("C:\\work\\source.txt", "C:\\work\\TARGET.TXT"));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(ReadHostFile(Host("work/source.txt")), "source");
    EXPECT_EQ(ReadHostFile(Host("work/target.txt")), "target");
    // No second entry spelled TARGET.TXT may appear on the host, as it could on a case-sensitive
    // host if the name were passed through unchanged.
    EXPECT_FALSE(HostExists(Host("work/TARGET.TXT")));
}

TEST_F(FileSystemOperationsTest, CaseOnlyRenameOfTheSameObjectIsAllowed)
{
    WriteFile("C:\\work\\name.txt", "x");
    ASSERT_TRUE(Files().MoveFile("C:\\work\\name.txt", "C:\\work\\NAME.TXT"));
    // Renaming a file to a different case of its own name is allowed and replaces the host
    // spelling; no second entry appears.
    EXPECT_EQ(HostNames(Host("work")), std::set<std::string>{"NAME.TXT"});
    ASSERT_TRUE(Files().CreateDirectory("C:\\folder"));
    // The same holds for folders: the host entry takes the new case and the old spelling is gone.
    ASSERT_TRUE(Files().MoveFile("C:\\folder", "C:\\Folder"));
    EXPECT_TRUE(HostExists(Host("Folder")));
    EXPECT_FALSE(HostExists(Host("folder")));
    // The very same spelling is no change and no error.
    EXPECT_TRUE(Files().MoveFile("C:\\Folder", "C:\\Folder"));
}

TEST_F(FileSystemOperationsTest, MoveFileFailures)
{
    WriteFile("C:\\work\\f.txt", "x");
    struct Case
    {
        const char* from;
        const char* to;
        std::uint32_t error;
    };
    // Each pair maps to the error it must produce. A missing source file and a missing source
    // folder give different errors, and a folder may not move to another drive, while a file may,
    // by copying.
    const Case cases[] = {
        {"C:\\work\\missing.txt", "C:\\work\\x.txt", ERROR_FILE_NOT_FOUND},
        {"C:\\missing\\f.txt", "C:\\work\\x.txt", ERROR_PATH_NOT_FOUND},
        {"C:\\work\\f.txt", "C:\\missing\\x.txt", ERROR_PATH_NOT_FOUND},
        {"C:\\work\\f.txt", "C:\\work\\bad?.txt", ERROR_INVALID_NAME},
        {"C:\\work", "D:\\work", ERROR_NOT_SAME_DEVICE},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(Files().MoveFile(c.from, c.to)) << "case: " << c.from << " -> " << c.to;
        EXPECT_EQ(GetLastError(), c.error) << "case: " << c.from << " -> " << c.to;
    }
    // None of the failed moves may remove or rename the one real source file.
    EXPECT_TRUE(HostExists(Host("work/f.txt")));
}

TEST_F(FileSystemOperationsTest, MoveFileExReplacesAFileInOneRename)
{
    WriteFile("C:\\work\\new.tmp", "new contents");
    WriteFile("C:\\work\\plug.lxp", "old contents");
    // MOVEFILE_REPLACE_EXISTING lets the source take an occupied name in one rename, and the case
    // of the given target does not matter.
    ASSERT_TRUE(Files().MoveFileEx("C:\\work\\new.tmp", "C:\\work\\PLUG.LXP", MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(HostExists(Host("work/new.tmp")));
    // The replaced file keeps its own spelling, as on Windows; only the contents are new.
    EXPECT_EQ(HostNames(Host("work")), std::set<std::string>{"plug.lxp"});
    EXPECT_EQ(ReadHostFile(Host("work/plug.lxp")), "new contents");
    // Without a target it is a plain rename; without the flag it never replaces.
    ASSERT_TRUE(Files().MoveFileEx("C:\\work\\plug.lxp", "C:\\work\\other.lxp", MOVEFILE_REPLACE_EXISTING));
    WriteFile("C:\\work\\plug.lxp", "kept");
    // With flags 0 the occupied target is refused, and the file written just before keeps its
    // contents.
    EXPECT_FALSE(Files().MoveFileEx("C:\\work\\other.lxp", "C:\\work\\plug.lxp", 0));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(ReadHostFile(Host("work/plug.lxp")), "kept");
}

TEST_F(FileSystemOperationsTest, MoveFileExRefusesWhatItMustNotReplace)
{
    WriteFile("C:\\work\\source.txt", "source");
    WriteFile("C:\\work\\readonly.txt", "readonly");
    ASSERT_TRUE(Files().SetFileAttributes("C:\\work\\readonly.txt", FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(Files().ForceDirectories("C:\\work\\folder"));
    WriteFile("C:\\work\\held.txt", "held");
    // Opened with share mode 0 and held for the whole test, so any replace of held.txt meets a
    // sharing violation.
    auto held = Files().CreateFile("C:\\work\\held.txt", GENERIC_READ, 0, Disposition::OpenExisting);
    ASSERT_NE(held, nullptr);
    struct Case
    {
        const char* from;
        const char* to;
        std::uint32_t flags;
        std::uint32_t error;
    };
    // The replace flag does not override a read-only target, a folder on either side, or a handle
    // that shares nothing. A flags value of 0x8 is rejected as an invalid parameter. A missing
    // source reports FILE_NOT_FOUND even onto a read-only target, so the source is checked before
    // the target.
    const Case cases[] = {
        {"C:\\work\\source.txt", "C:\\work\\readonly.txt", MOVEFILE_REPLACE_EXISTING, ERROR_ACCESS_DENIED},
        {"C:\\work\\source.txt", "C:\\work\\folder", MOVEFILE_REPLACE_EXISTING, ERROR_ACCESS_DENIED},
        {"C:\\work\\folder", "C:\\work\\readonly.txt", MOVEFILE_REPLACE_EXISTING, ERROR_ACCESS_DENIED},
        {"C:\\work\\source.txt", "C:\\work\\held.txt", MOVEFILE_REPLACE_EXISTING, ERROR_SHARING_VIOLATION},
        {"C:\\work\\source.txt", "C:\\work\\x.txt", 0x8, ERROR_INVALID_PARAMETER},
        {"C:\\work\\missing.txt", "C:\\work\\readonly.txt", MOVEFILE_REPLACE_EXISTING, ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(Files().MoveFileEx(c.from, c.to, c.flags)) << "case: " << c.from << " -> " << c.to;
        EXPECT_EQ(GetLastError(), c.error) << "case: " << c.from << " -> " << c.to;
    }
    // Every refused replace must leave all three files with their first contents.
    EXPECT_EQ(ReadHostFile(Host("work/source.txt")), "source");
    EXPECT_EQ(ReadHostFile(Host("work/readonly.txt")), "readonly");
    EXPECT_EQ(ReadHostFile(Host("work/held.txt")), "held");
}

TEST_F(FileSystemOperationsTest, MoveFolderWithinADrive)
{
    ASSERT_TRUE(Files().ForceDirectories("C:\\tree\\inner"));
    WriteFile("C:\\tree\\inner\\leaf.txt", "leaf");
    // The hidden attribute is set on a file two levels deep, to show that attributes travel with a
    // moved folder tree.
    ASSERT_TRUE(Files().SetFileAttributes("C:\\tree\\inner\\leaf.txt", FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(Files().MoveFile("C:\\tree", "C:\\work\\tree2"));
    EXPECT_EQ(ReadHostFile(Host("work/tree2/inner/leaf.txt")), "leaf");
    // GetFileAttributes returns exactly HIDDEN for the moved file, with no ARCHIVE added, because
    // a move within a drive keeps the file as it was.
    EXPECT_EQ(Files().GetFileAttributes("C:\\work\\tree2\\inner\\leaf.txt"), FILE_ATTRIBUTE_HIDDEN);
}

TEST_F(FileSystemOperationsTest, MoveFileAcrossDrivesCopiesThenDeletes)
{
    WriteFile("C:\\work\\travel.txt", "payload");
    ASSERT_TRUE(Files().SetFileAttributes("C:\\work\\travel.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
    // Two distinct time values, so the checks below can tell creation and last-write apart after
    // the copy.
    const FileTime creation{125000000000000000};
    const FileTime write{126000000000000000};
    ASSERT_TRUE(Files().SetFileTimes("C:\\work\\travel.txt", &creation, nullptr, &write));
    // The target is on another drive, so the move copies and then deletes the source, as the next
    // checks show.
    ASSERT_TRUE(Files().MoveFile("C:\\work\\travel.txt", "E:\\arrived.txt"));
    EXPECT_FALSE(HostExists(Host("work/travel.txt")));
    // Drive E: is backed by the host folder Root()/drive_e.
    EXPECT_EQ(ReadHostFile(Root() + "/drive_e/arrived.txt"), "payload");
    // The copy keeps HIDDEN and READONLY and gains ARCHIVE, which the move within a drive above
    // did not add.
    EXPECT_EQ(Files().GetFileAttributes("E:\\arrived.txt"),
              FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
    const auto times = Files().GetFileTimes("E:\\arrived.txt");
    ASSERT_TRUE(times);
    EXPECT_EQ(times->creationTime, creation);
    EXPECT_EQ(times->lastWriteTime, write);
}

// ---- CopyFile

TEST_F(FileSystemOperationsTest, CopyFileHonoursFailIfExists)
{
    WriteFile("C:\\work\\src.txt", "new contents");
    WriteFile("C:\\work\\dst.txt", "old");
    // With failIfExists set, a target matching only in case counts as existing, and the error is
    // ERROR_FILE_EXISTS.
    EXPECT_FALSE(Files().CopyFile("C:\\work\\src.txt", "C:\\work\\DST.txt", true));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_EQ(ReadHostFile(Host("work/dst.txt")), "old");
    ASSERT_TRUE(Files().CopyFile("C:\\work\\src.txt", "C:\\work\\DST.txt", false));
    // Without the flag, the copy overwrites the existing host file under its stored lowercase name
    // rather than making a DST.txt beside it.
    EXPECT_EQ(ReadHostFile(Host("work/dst.txt")), "new contents");
    EXPECT_EQ(ReadHostFile(Host("work/src.txt")), "new contents");
}

TEST_F(FileSystemOperationsTest, CopyFileKeepsAttributesAndLastWriteTime)
{
    WriteFile("C:\\work\\src.txt", "x");
    ASSERT_TRUE(Files().SetFileAttributes("C:\\work\\src.txt", FILE_ATTRIBUTE_SYSTEM));
    const FileTime write{127000000000000000};
    ASSERT_TRUE(Files().SetFileTimes("C:\\work\\src.txt", nullptr, nullptr, &write));
    // The copy crosses to drive E:, so attributes and write time must come from the source rather
    // than from the host copy.
    ASSERT_TRUE(Files().CopyFile("C:\\work\\src.txt", "E:\\copy.txt", true));
    // SYSTEM is kept and ARCHIVE is added to the new copy.
    EXPECT_EQ(Files().GetFileAttributes("E:\\copy.txt"), FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
    const auto times = Files().GetFileTimes("E:\\copy.txt");
    ASSERT_TRUE(times);
    EXPECT_EQ(times->lastWriteTime, write);
}

TEST_F(FileSystemOperationsTest, CopyFileFailures)
{
    EXPECT_FALSE(Files().CopyFile("C:\\work\\missing.txt", "C:\\work\\x.txt", false));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // A folder cannot be copied: the call is refused with ACCESS_DENIED, and the next check shows
    // no partial target was created.
    EXPECT_FALSE(Files().CopyFile("C:\\work", "C:\\x", false));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(HostExists(Host("x")));
}

// ---- folders

TEST_F(FileSystemOperationsTest, CreateDirectoryRules)
{
    // The folder is created with the caller's spelling, New, and the next line finds it under a
    // different case.
    ASSERT_TRUE(Files().CreateDirectory("C:\\work\\New"));
    EXPECT_TRUE(Files().DirectoryExists("C:\\WORK\\new"));
    // A name that differs only in case already exists.
    EXPECT_FALSE(Files().CreateDirectory("C:\\work\\NEW"));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(Files().CreateDirectory("C:\\work\\missing\\child"));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    WriteFile("C:\\work\\file", "");
    // An existing file of that name also blocks the folder, with the same error as an existing
    // folder.
    EXPECT_FALSE(Files().CreateDirectory("C:\\work\\file"));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // The drive root always exists, so creating it is refused rather than reported as done.
    EXPECT_FALSE(Files().CreateDirectory("C:\\"));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
}

TEST_F(FileSystemOperationsTest, ForceDirectoriesCreatesEveryLevel)
{
    // Creates four levels in one call, with spaces in the names, none of which existed before.
    ASSERT_TRUE(Files().ForceDirectories("C:\\Documents and Settings\\user\\Local Settings\\Temp"));
    EXPECT_TRUE(HostExists(Host("Documents and Settings/user/Local Settings/Temp")));
    // Existing levels are found in any case, new ones take the caller's case.
    ASSERT_TRUE(Files().ForceDirectories("c:\\documents and settings\\USER\\Cookies"));
    // Cookies lands inside the existing "Documents and Settings/user" on the host, not in a new
    // lowercase branch.
    EXPECT_TRUE(HostExists(Host("Documents and Settings/user/Cookies")));
    // A path that already exists in full returns true, not an error.
    EXPECT_TRUE(Files().ForceDirectories("C:\\Documents and Settings"));
    WriteFile("C:\\work\\blocker", "");
    // A file in the middle of the path blocks every level below it.
    EXPECT_FALSE(Files().ForceDirectories("C:\\work\\blocker\\below"));
    // An unmapped drive letter fails.
    EXPECT_FALSE(Files().ForceDirectories("Q:\\x"));
}

TEST_F(FileSystemOperationsTest, RemoveDirectoryOnlyWhenEmpty)
{
    ASSERT_TRUE(Files().ForceDirectories("C:\\work\\full\\child"));
    // A folder with a child folder is not empty, so it is refused and left intact.
    EXPECT_FALSE(Files().RemoveDirectory("C:\\work\\full"));
    EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
    EXPECT_TRUE(HostExists(Host("work/full/child")));
    // The child is removed through an all-uppercase path, and then the emptied parent can go.
    ASSERT_TRUE(Files().RemoveDirectory("C:\\WORK\\FULL\\CHILD"));
    ASSERT_TRUE(Files().RemoveDirectory("C:\\work\\full"));
    EXPECT_FALSE(HostExists(Host("work/full")));

    WriteFile("C:\\work\\file.txt", "");
    EXPECT_FALSE(Files().RemoveDirectory("C:\\work\\file.txt"));
    // A file passed to RemoveDirectory gives ERROR_DIRECTORY, and a missing name gives
    // ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
    EXPECT_FALSE(Files().RemoveDirectory("C:\\work\\missing"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // The drive root can never be removed; only the failure is checked, not its error code.
    EXPECT_FALSE(Files().RemoveDirectory("C:\\"));
}

TEST_F(FileSystemOperationsTest, RemoveDirectoryNeverFollowsALink)
{
    WriteHostFile(Root() + "/outside/keep.txt", "keep");
    ASSERT_EQ(::symlink((Root() + "/outside").c_str(), Host("work/link").c_str()), 0);
    // The link points to a folder that holds a file, yet it is removed as a link entry; the target
    // folder is neither emptied nor checked for contents.
    ASSERT_TRUE(Files().RemoveDirectory("C:\\work\\link"));
    EXPECT_FALSE(HostExists(Host("work/link")));
    EXPECT_EQ(ReadHostFile(Root() + "/outside/keep.txt"), "keep");
}

TEST_F(FileSystemOperationsTest, ExistenceQueries)
{
    WriteFile("C:\\work\\f.txt", "12345");
    // FileExists is true only for files and DirectoryExists only for folders; both ignore case.
    EXPECT_TRUE(Files().FileExists("C:\\work\\F.TXT"));
    EXPECT_FALSE(Files().FileExists("C:\\work"));
    EXPECT_TRUE(Files().DirectoryExists("C:\\work"));
    EXPECT_FALSE(Files().DirectoryExists("C:\\work\\f.txt"));
    EXPECT_FALSE(Files().FileExists("C:\\work\\g.txt"));
    // GetFileSize returns an optional. It gives 5 for the five bytes written and nullopt with
    // FILE_NOT_FOUND for a missing file.
    EXPECT_EQ(Files().GetFileSize("C:\\work\\f.txt"), 5u);
    EXPECT_EQ(Files().GetFileSize("C:\\work\\g.txt"), std::nullopt);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// ---- temporary names

TEST_F(FileSystemOperationsTest, TempFileNameWithANumberOnlyFormsTheName)
{
    // The prefix is cut to its first three characters, "abc", and the nonzero number 0x1F is
    // written in uppercase hex without padding, giving abc1F.tmp.
    const auto name = Files().GetTempFileName("C:\\work", "abcdef", 0x1F);
    EXPECT_EQ(name, "C:\\work\\abc1F.tmp");
    // A nonzero number only forms the name; no file is created.
    EXPECT_FALSE(HostExists(Host("work/abc1F.tmp")));
    // A trailing backslash on the folder is not doubled in the result.
    EXPECT_EQ(Files().GetTempFileName("C:\\work\\", "a", 0xBEEF), "C:\\work\\aBEEF.tmp");
    // Only the low 16 bits count, as on Windows.
    EXPECT_EQ(Files().GetTempFileName("C:\\work", "arc", 0x1ABCD), "C:\\work\\arcABCD.tmp");
}

TEST_F(FileSystemOperationsTest, TempFileNameWithoutANumberCreatesAFreeFile)
{
    // With number 0 the name gets one to four uppercase hex digits, which fits a 16-bit value.
    const std::regex form(R"(C:\\work\\lmx[0-9A-F]{1,4}\.tmp)");
    std::set<std::string> names;
    for (int i = 0; i < 20; ++i) {
        // Each call with 0 must choose a name not yet taken, because the files from earlier calls
        // already exist.
        const auto name = Files().GetTempFileName("C:\\work", "lmx", 0);
        ASSERT_TRUE(name);
        EXPECT_TRUE(std::regex_match(*name, form)) << *name;
        EXPECT_TRUE(Files().FileExists(*name)) << *name;
        // The created file is empty.
        EXPECT_EQ(Files().GetFileSize(*name), 0u);
        names.insert(*name);
    }
    // Twenty calls gave twenty distinct names, so no call reused a name from an earlier one.
    EXPECT_EQ(names.size(), 20u);
    // The file is closed: it can be opened exclusively.
    EXPECT_TRUE(Open(*names.begin(), GENERIC_READ | GENERIC_WRITE, 0));
}

TEST_F(FileSystemOperationsTest, TempFileNameNeedsAFolder)
{
    // A missing folder gives ERROR_DIRECTORY rather than PATH_NOT_FOUND.
    EXPECT_FALSE(Files().GetTempFileName("C:\\missing", "tmp", 0));
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
}

// ---- whole files

TEST_F(FileSystemOperationsTest, WholeFileRoundTrip)
{
    // The length constructor keeps the embedded NUL: 8 + 8 bytes of lines, 1 NUL and 6 bytes of
    // "binary" make 23, so a round trip that stops at the NUL would fail.
    const std::string data("line 1\r\nline 2\r\n\0binary", 23);
    ASSERT_TRUE(Files().WriteWholeFileAtomic("C:\\work\\whole.dat", data));
    EXPECT_EQ(Files().ReadWholeFile("C:\\WORK\\WHOLE.DAT"), data);
    // Rewriting through a differently cased path keeps the stored name, whole.dat, and leaves no
    // temporary file beside it.
    ASSERT_TRUE(Files().WriteWholeFileAtomic("C:\\work\\WHOLE.dat", "replaced"));
    EXPECT_EQ(ReadHostFile(Host("work/whole.dat")), "replaced"); // the stored name stays
    EXPECT_EQ(HostNames(Host("work")), std::set<std::string>{"whole.dat"});
    // ReadWholeFile gives an empty result and sets FILE_NOT_FOUND for a missing file.
    EXPECT_FALSE(Files().ReadWholeFile("C:\\work\\missing.dat"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FileSystemOperationsTest, AtomicWriteKeepsAttributesAndCreationTime)
{
    WriteFile("C:\\work\\settings.ini", "old");
    ASSERT_TRUE(Files().SetFileAttributes("C:\\work\\settings.ini", FILE_ATTRIBUTE_HIDDEN));
    const FileTime creation{128000000000000000};
    ASSERT_TRUE(Files().SetFileTimes("C:\\work\\settings.ini", &creation, nullptr, nullptr));
    // The atomic write replaces the file, yet HIDDEN and the creation time survive, and ARCHIVE is
    // added.
    ASSERT_TRUE(Files().WriteWholeFileAtomic("C:\\work\\settings.ini", "new"));
    EXPECT_EQ(Files().GetFileAttributes("C:\\work\\settings.ini"), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(Files().GetFileTimes("C:\\work\\settings.ini")->creationTime, creation);
}

TEST_F(FileSystemOperationsTest, AtomicWriteThatCannotRenameLeavesTheOldFileAndNoTemporary)
{
    WriteFile("C:\\work\\busy.ini", "old contents");
    // Held without delete sharing: the file may not be replaced.
    auto holder = Open("C:\\work\\busy.ini", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(holder);
    EXPECT_FALSE(Files().WriteWholeFileAtomic("C:\\work\\busy.ini", "new contents"));
    // The refusal shows up as a sharing violation; the old contents stay and no temporary file is
    // left in the folder.
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(ReadHostFile(Host("work/busy.ini")), "old contents");
    EXPECT_EQ(HostNames(Host("work")), std::set<std::string>{"busy.ini"});
    holder.reset();
    // Once the holder is closed, the same write goes through.
    EXPECT_TRUE(Files().WriteWholeFileAtomic("C:\\work\\busy.ini", "new contents"));
    EXPECT_EQ(ReadHostFile(Host("work/busy.ini")), "new contents");
}

TEST_F(FileSystemOperationsTest, AtomicWriteOnAFullDiskLeavesTheOldFileAndNoTemporary)
{
    WriteFile("C:\\work\\big.dat", "old");
    // The test expects kCapacity bytes to be more than the drive can take, so the write fails with
    // ERROR_DISK_FULL.
    const std::string tooBig(kCapacity, 'x');
    EXPECT_FALSE(Files().WriteWholeFileAtomic("C:\\work\\big.dat", tooBig));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    EXPECT_EQ(ReadHostFile(Host("work/big.dat")), "old");
    // The failed write removes its temporary file, so only big.dat remains, with its old contents.
    EXPECT_EQ(HostNames(Host("work")), std::set<std::string>{"big.dat"});
}

TEST_F(FileSystemOperationsTest, AppendToFileCreatesAppendsAndLetsGo)
{
    // The first call creates the missing file. The second, through an uppercase path, appends to
    // the same file, as the combined contents show.
    ASSERT_TRUE(Files().AppendToFile("C:\\work\\log.txt", "one\r\n"));
    ASSERT_TRUE(Files().AppendToFile("C:\\WORK\\LOG.TXT", "two\r\n"));
    EXPECT_EQ(ReadHostFile(Host("work/log.txt")), "one\r\ntwo\r\n");
    // An exclusive open succeeds, so AppendToFile did not keep the file open after returning.
    EXPECT_TRUE(Open("C:\\work\\log.txt", GENERIC_READ | GENERIC_WRITE, 0)); // not held
    // AppendToFile creates the file but not its folder; a missing folder gives PATH_NOT_FOUND.
    EXPECT_FALSE(Files().AppendToFile("C:\\missing\\log.txt", "x"));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

} // namespace
} // namespace lumexa::test
