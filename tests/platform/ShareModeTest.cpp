/*
 * Checks that the FileSystem layer enforces share modes on C:\work\shared.txt, which SetUp
 * rewrites before each test. The table test opens a first handle and then a second, and expects
 * the second either to open or to fail with ERROR_SHARING_VIOLATION. Other tests show that closing
 * a handle releases its share mode and that delete and rename need every open handle to share
 * delete. They also show that the rules hold between FileSystem instances and against another
 * process that holds an exclusive open or a byte-range lock through HoldingChild.
 */
#include <functional>
#include <memory>
#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/FileSystem.h"
#include "platform/FileSystemTest.h"
#include "platform/LastError.h"
#include "support/HoldingChild.h"
#include "support/TempDir.h"

namespace lumexa::test {
namespace {

using namespace platform;

// Serves as the access mask in the delete-access rows of the table below.
constexpr std::uint32_t DELETE = 0x00010000;
// A second handle that shares everything can only be refused by the other holder's access, its
// share mode or a lock, so each failure in these tests points at that holder.
constexpr std::uint32_t SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

class ShareModeTest : public FileSystemFixture
{
protected:
    void SetUp() override { WriteFile("C:\\work\\shared.txt", "contents"); }
};

TEST_F(ShareModeTest, SecondHandleInTheSameProcessMeetsTheFirstOnesShareMode)
{
    // The table expects each side's access to be allowed by the other side's share mode. For
    // "writer after reader that shares only read", the first handle shares SR only, so the
    // second's W is refused. Access 0 conflicts with nothing in either order.
    struct Case
    {
        const char* name;
        std::uint32_t firstAccess;
        std::uint32_t firstShare;
        std::uint32_t secondAccess;
        std::uint32_t secondShare;
        bool opens;
    };
    const std::uint32_t R = GENERIC_READ;
    const std::uint32_t W = GENERIC_WRITE;
    const std::uint32_t SR = FILE_SHARE_READ;
    const std::uint32_t SW = FILE_SHARE_WRITE;
    const std::uint32_t SD = FILE_SHARE_DELETE;
    const Case cases[] = {
        {"readers sharing read", R, SR, R, SR, true},
        {"writer after reader that shares only read", R, SR, W, SR | SW, false},
        {"writer after reader that shares write", R, SR | SW, W, SR | SW, true},
        {"reader after writer, sharing write", W, SR, R, SR | SW, true},
        {"reader after writer, not sharing write", W, SR, R, SR, false},
        {"reader after exclusive reader", R, 0, R, SR | SW, false},
        {"exclusive reader after reader", R, SR, R, 0, false},
        {"writers sharing write", W, SW, W, SW, true},
        {"writer after writer that shares only read", W, SR, W, SR | SW, false},
        {"no-access handle denies nothing", 0, 0, R, SR, true},
        {"no access after exclusive handle", R | W, 0, 0, 0, true},
        {"delete access after handle not sharing delete", R, SR, DELETE, SR | SW | SD, false},
        {"delete access after handle sharing delete", R, SR | SD, DELETE, SR | SW | SD, true},
        {"reader after delete-access handle that shares all", DELETE, SR | SW | SD, R, SR, false},
        {"reader after delete-access handle, sharing delete", DELETE, SR | SW | SD, R, SR | SD, true},
        {"read-write handles sharing all", R | W, SR | SW | SD, R | W, SR | SW | SD, true},
    };
    for (const Case& c : cases) {
        // Both handles go out of scope at the end of each iteration, so every case starts with the
        // file unopened.
        auto first = Open("C:\\work\\shared.txt", c.firstAccess, c.firstShare);
        ASSERT_TRUE(first) << "case: " << c.name << " (first handle)";
        // Clearing the last error first means a refused open must set ERROR_SHARING_VIOLATION
        // itself; a value left from an earlier case cannot pass the check.
        SetLastError(0);
        auto second = Open("C:\\work\\shared.txt", c.secondAccess, c.secondShare);
        EXPECT_EQ(second != nullptr, c.opens) << "case: " << c.name;
        if (!c.opens) {
            EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION) << "case: " << c.name;
        }
    }
}

TEST_F(ShareModeTest, ClosingAHandleReleasesItsShareMode)
{
    auto exclusive = Open("C:\\work\\shared.txt", GENERIC_READ | GENERIC_WRITE, 0);
    ASSERT_TRUE(exclusive);
    EXPECT_FALSE(Open("C:\\work\\shared.txt", GENERIC_READ, SHARE_ALL));
    // Resetting the pointer closes the handle, and the same open that was just refused then
    // succeeds.
    exclusive.reset();
    EXPECT_TRUE(Open("C:\\work\\shared.txt", GENERIC_READ, SHARE_ALL));
}

TEST_F(ShareModeTest, DeleteAndRenameNeedEveryHandleToShareDelete)
{
    struct Case
    {
        const char* name;
        std::uint32_t share;
        bool allowed;
    };
    const Case cases[] = {
        {"read and write shared", FILE_SHARE_READ | FILE_SHARE_WRITE, false},
        {"nothing shared", 0, false},
        {"delete shared", FILE_SHARE_READ | FILE_SHARE_DELETE, true},
    };
    for (const Case& c : cases) {
        // The file is rewritten for each case because the allowed case renames it away and then
        // deletes the renamed copy.
        WriteFile("C:\\work\\victim.txt", "v");
        auto holder = Open("C:\\work\\victim.txt", GENERIC_READ, c.share);
        ASSERT_TRUE(holder) << "case: " << c.name;
        // Renaming needs delete sharing from the holder. Only the row that shares delete lets the
        // move through; the refused rows must also refuse DeleteFile and leave the host file in
        // place.
        EXPECT_EQ(Files().MoveFile("C:\\work\\victim.txt", "C:\\work\\renamed.txt"), c.allowed) << "case: " << c.name;
        if (!c.allowed) {
            EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION) << "case: " << c.name;
            EXPECT_FALSE(Files().DeleteFile("C:\\work\\victim.txt")) << "case: " << c.name;
            EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION) << "case: " << c.name;
            EXPECT_TRUE(HostExists(Host("work/victim.txt"))) << "case: " << c.name;
        } else {
            EXPECT_TRUE(Files().DeleteFile("C:\\work\\renamed.txt")) << "case: " << c.name;
            EXPECT_FALSE(HostExists(Host("work/renamed.txt"))) << "case: " << c.name;
        }
        // The holder is closed before the final DeleteFile so the refused rows can remove
        // victim.txt. In the allowed row the file is already gone, and the call's result is
        // ignored.
        holder.reset();
        Files().DeleteFile("C:\\work\\victim.txt");
    }
}

TEST_F(ShareModeTest, ShareModesHoldBetweenFileSystemInstances)
{
    // A second FileSystem over the same Config must see the first instance's handles, so share
    // state cannot be kept per instance.
    FileSystem other(Config(), nullptr);
    auto held = other.CreateFile("C:\\work\\shared.txt", GENERIC_READ, FILE_SHARE_READ, Disposition::OpenExisting);
    ASSERT_TRUE(held);
    // The held handle shares read only, so a writer is refused even though it shares everything,
    // while a reader passes.
    EXPECT_FALSE(Open("C:\\work\\shared.txt", GENERIC_WRITE, SHARE_ALL));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_TRUE(Open("C:\\work\\shared.txt", GENERIC_READ, SHARE_ALL));
}

// Another program's byte-range lock on the data, as SQLite takes it on an open database.
std::function<bool()> LockBytes(const std::string& host, short type)
{
    // The lambda captures by value, so it keeps the host path and lock type after the caller's
    // strings are gone. It reports true only when the open succeeds and the non-blocking F_SETLK
    // takes the lock.
    return [host, type] {
        const int fd = ::open(host.c_str(), O_RDWR);
        struct flock lock = {};
        lock.l_type = type;
        lock.l_whence = SEEK_SET;
        lock.l_start = 0x40000000; // SQLite's lock bytes
        lock.l_len = 1;
        return fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0;
    };
}

TEST_F(ShareModeTest, FileHeldByAnotherProcessCannotBeOpenedDeletedOrRenamed)
{
    // Holding must be true before the checks below, or the refusals would prove nothing about the
    // other process.
    HoldingChild child(OpenExclusively(Config(), "C:\\work\\shared.txt"));
    ASSERT_TRUE(child.Holding());
    EXPECT_FALSE(Open("C:\\work\\shared.txt", GENERIC_READ, SHARE_ALL));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_FALSE(Files().DeleteFile("C:\\work\\shared.txt"));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    // DeleteFileIfUnused is refused with the same error as a plain delete while the child holds
    // the file.
    EXPECT_FALSE(Files().DeleteFileIfUnused("C:\\work\\shared.txt"));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_FALSE(Files().MoveFile("C:\\work\\shared.txt", "C:\\work\\moved.txt"));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_TRUE(HostExists(Host("work/shared.txt")));

    // After Release, the same path opens, renames and deletes, so none of the refusals above came
    // from the file itself.
    ASSERT_TRUE(child.Release());
    EXPECT_TRUE(Open("C:\\work\\shared.txt", GENERIC_READ, SHARE_ALL));
    EXPECT_TRUE(Files().MoveFile("C:\\work\\shared.txt", "C:\\work\\moved.txt"));
    EXPECT_TRUE(Files().DeleteFile("C:\\work\\moved.txt"));
}

TEST_F(ShareModeTest, LocksVanishWhenTheHoldingProcessDies)
{
    HoldingChild child(OpenExclusively(Config(), "C:\\work\\shared.txt"));
    ASSERT_TRUE(child.Holding());
    EXPECT_FALSE(Open("C:\\work\\shared.txt", GENERIC_READ, SHARE_ALL));
    // After the kill, an exclusive read-write open with share 0 succeeds, so nothing of the dead
    // process's hold remains.
    ASSERT_TRUE(child.Kill());
    EXPECT_TRUE(Open("C:\\work\\shared.txt", GENERIC_READ | GENERIC_WRITE, 0));
}

TEST_F(ShareModeTest, AnotherProgramsByteRangeLockKeepsTheFileInUse)
{
    struct Case
    {
        const char* name;
        short lock;
        bool readerOpens;
    };
    // A write lock keeps every data access out; a read lock lets readers in, not writers.
    const Case cases[] = {{"write lock", F_WRLCK, false}, {"read lock", F_RDLCK, true}};
    for (const Case& c : cases) {
        // The child locks the host path directly, outside the layer, and a fresh child is made for
        // each lock type.
        HoldingChild child(LockBytes(Host("work/shared.txt"), c.lock));
        ASSERT_TRUE(child.Holding()) << "case: " << c.name;
        EXPECT_EQ(Open("C:\\work\\shared.txt", GENERIC_READ, SHARE_ALL) != nullptr, c.readerOpens)
            << "case: " << c.name;
        // Both lock types keep writers and deletion out; the two lock types differ only in whether
        // a reader opens.
        EXPECT_FALSE(Open("C:\\work\\shared.txt", GENERIC_WRITE, SHARE_ALL)) << "case: " << c.name;
        EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION) << "case: " << c.name;
        EXPECT_FALSE(Files().DeleteFile("C:\\work\\shared.txt")) << "case: " << c.name;
        EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION) << "case: " << c.name;
        EXPECT_FALSE(Files().DeleteFileIfUnused("C:\\work\\shared.txt")) << "case: " << c.name;
        EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION) << "case: " << c.name;
        ASSERT_TRUE(child.Release()) << "case: " << c.name;
        // Once the lock is released, the writer that was refused a moment earlier opens.
        EXPECT_TRUE(Open("C:\\work\\shared.txt", GENERIC_WRITE, SHARE_ALL)) << "case: " << c.name;
    }
    // The test deletes shared.txt at the end, which shows that no lock from either case remains.
    EXPECT_TRUE(Files().DeleteFile("C:\\work\\shared.txt"));
}

TEST_F(ShareModeTest, ChildCannotTakeAFileTheParentHolds)
{
    // The parent's handle shares read only, so the child's exclusive open must fail. Release then
    // reports that failure as false.
    auto held = Open("C:\\work\\shared.txt", GENERIC_READ, FILE_SHARE_READ);
    ASSERT_TRUE(held);
    HoldingChild child(OpenExclusively(Config(), "C:\\work\\shared.txt"));
    EXPECT_FALSE(child.Holding());
    EXPECT_FALSE(child.Release()); // the child reports its failure through its exit status
}

} // namespace
} // namespace lumexa::test
