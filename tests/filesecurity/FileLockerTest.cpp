/*
 * Tests locking files into ".lxe" files and unlocking them back. Round trips check the exact
 * layout: ParseLockHeader reads the header fields, and the body is compared with TBodyCipher's own
 * output for the stored salt and initial vector. Failure cases check that refused locks and
 * unlocks leave every file as it was, and they check the attempted and done counters in State().
 * The walk functions CollectLockTargets, HasLockTarget and CollectRunTargets are checked for
 * order, filters, stop requests and never following symbolic links. The TFilesEncDec and
 * TFolderEncDec workers are checked for progress, row ticks and how a run ends. All files live on
 * the machine's C: drive, backed by a host folder reached through HostPath.
 */
#include "filesecurity/FileLocker/FileLocker.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filesecurity/FileLocker/EncDec.h"
#include "filesecurity/FileLocker/LockTargets.h"
#include "filesecurity/crypto/BodyCipher.h"
#include "filesecurity/crypto/Catalogue.h"
#include "filesecurity/crypto/LockHeader.h"
#include "filesecurity/crypto/PasswordCheck.h"
#include "platform/FileSystem.h"
#include "platform/Types.h"
#include "support/MachineTest.h"
#include "support/Noise.h"

namespace lumexa::filesecurity {
namespace {

// Catalogue indices of the cipher and hash that most tests use. The empty-file test shows that
// kRijndael's block is 16 bytes.
constexpr std::size_t kRijndael = 8;
constexpr std::size_t kSha256 = 6;

// Copies a string's characters into a byte vector, so they can be compared with the parser's and
// the body cipher's bytes.
std::vector<std::uint8_t> Bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

class FileLockerTest : public test::MachineTest
{
protected:
    // Locks and unlocks each length with one cipher and hash and checks the layout on the way:
    // the header fields, the exact size (32 + B + length) and a body equal to the body cipher's
    // own output for the stored salt and initial vector.
    // Locks and unlocks each length with one cipher and hash and checks the layout on the way:
    // the header fields, the exact size (32 + B + length) and a body equal to the body cipher's
    // own output for the stored salt and initial vector.
    void CheckRoundTrips(std::size_t cipher, std::size_t hash, bool large);
};

// Covers lengths 0 and 1, one either side of a block and 8192 with its neighbours, plus 1 MiB + 3
// when large is set. For example, with b = 16 the lengths are 0, 1, 15, 16, 17, 8191, 8192 and
// 8193, and a 17-byte file must lock into 32 + 16 + 17 = 65 bytes.
void FileLockerTest::CheckRoundTrips(std::size_t cipher, std::size_t hash, bool large)
{
    const std::size_t b = CipherCatalogue()[cipher].blockBytes;
    std::vector<std::size_t> lengths{0, 1, b - 1, b, b + 1, 8191, 8192, 8193};
    if (large)
        lengths.push_back((1u << 20) + 3);
    const std::string name =
        std::string(CipherCatalogue()[cipher].name) + "/" + std::string(HashCatalogue()[hash].name);
    for (const std::size_t length : lengths) {
        SCOPED_TRACE(name + " length " + std::to_string(length));
        // The seed mixes length, cipher and hash, so each case locks different content. For length
        // 17, cipher 8 and hash 6 the seed is 17 + 248 + 6 = 271.
        const std::string plain = test::Noise(length, static_cast<unsigned>(length + cipher * 31 + hash));
        WriteFile("C:\\data\\f.bin", plain);
        // A new locker for each length, so State() counts only this one lock and one unlock: 2
        // attempted and 2 done.
        TFileLocker locker(cipher, hash, "s3cret");
        ASSERT_EQ(locker.LockFile("C:\\data\\f.bin").outcome, TLockOutcome::Done);
        EXPECT_FALSE(Exists("C:\\data\\f.bin"));
        const std::string locked = ReadFile("C:\\data\\f.bin.lxe");
        ASSERT_EQ(locked.size(), 32 + b + length);
        // Only the first kLargestHeaderSize bytes go to the parser.
        const THeaderParse parse = ParseLockHeader(Bytes(locked.substr(0, kLargestHeaderSize)));
        ASSERT_EQ(parse.status, THeaderStatus::Ok);
        EXPECT_EQ(parse.header.cipherIndex, cipher);
        EXPECT_EQ(parse.header.hashIndex, hash);
        // The stored table index lies in 1..99, and the stored check must equal
        // StoredPasswordCheck for that same index.
        EXPECT_GE(parse.header.tableIndex, 1);
        EXPECT_LE(parse.header.tableIndex, 99);
        EXPECT_EQ(parse.header.check, StoredPasswordCheck("s3cret", parse.header.tableIndex));
        // The body comparison skips the 1 MiB length, which is only round-tripped.
        if (length <= 8193) {
            // A fresh enciphering body cipher built from the stored salt and iv must produce
            // exactly the bytes from offset 32 + b to the end.
            auto body = TBodyCipher::Create(
                cipher, hash, parse.header.salt, "s3cret", parse.header.iv, TBodyCipher::TDirection::Encipher);
            std::vector<std::uint8_t> expected;
            body->Update(Bytes(plain), expected);
            body->Finish(expected);
            EXPECT_EQ(Bytes(locked.substr(32 + b)), expected);
        }
        // Unlocking removes the .lxe and writes back the original bytes under the plain name.
        ASSERT_EQ(locker.UnlockFile("C:\\data\\f.bin.lxe").outcome, TLockOutcome::Done);
        EXPECT_FALSE(Exists("C:\\data\\f.bin.lxe"));
        EXPECT_EQ(ReadFile("C:\\data\\f.bin"), plain);
        EXPECT_EQ(locker.State().filesAttempted, 2);
        EXPECT_EQ(locker.State().filesDone, 2);
        EXPECT_FALSE(locker.State().wrongParameters);
    }
}

TEST_F(FileLockerTest, EveryCipherWithSha256RoundTripsEveryLength)
{
    // Every cipher with SHA-256, each including the 1 MiB length.
    for (std::size_t cipher = 0; cipher < kCipherCount; ++cipher)
        CheckRoundTrips(cipher, kSha256, true);
}

TEST_F(FileLockerTest, EveryHashWithRijndaelRoundTripsEveryLength)
{
    // Every hash with Rijndael. Only hash 0 also runs the 1 MiB length.
    for (std::size_t hash = 0; hash < kHashCount; ++hash)
        CheckRoundTrips(kRijndael, hash, hash == 0);
}

TEST_F(FileLockerTest, EmptyFileLocksInto40Or48Bytes)
{
    struct Case
    {
        std::size_t cipher;
        // An empty file locks into 32 + B bytes: 40 for ciphers 0 and 3 (8-byte blocks) and 48 for
        // kRijndael and 11 (16-byte blocks).
        std::size_t size;
    } cases[] = {{0, 40}, {3, 40}, {kRijndael, 48}, {11, 48}};
    for (const Case& c : cases) {
        WriteFile("C:\\e.txt", "");
        TFileLocker locker(c.cipher, kSha256, "pw");
        ASSERT_EQ(locker.LockFile("C:\\e.txt").outcome, TLockOutcome::Done) << "case: " << c.cipher;
        EXPECT_EQ(ReadFile("C:\\e.txt.lxe").size(), c.size) << "case: " << c.cipher;
        ASSERT_EQ(locker.UnlockFile("C:\\e.txt.lxe").outcome, TLockOutcome::Done) << "case: " << c.cipher;
        EXPECT_EQ(ReadFile("C:\\e.txt"), "") << "case: " << c.cipher;
    }
}

TEST_F(FileLockerTest, PasswordBytesAreUtf8)
{
    const std::string password = "p\xC3\xA4sswort"; // "pässwort": ä is two bytes in UTF-8
    WriteFile("C:\\u.txt", "umlaut");
    TFileLocker locker(kRijndael, kSha256, password);
    ASSERT_EQ(locker.LockFile("C:\\u.txt").outcome, TLockOutcome::Done);
    const std::string locked = ReadFile("C:\\u.txt.lxe");
    const THeaderParse parse = ParseLockHeader(Bytes(locked));
    ASSERT_EQ(parse.status, THeaderStatus::Ok);
    // The stored check is computed over the password's UTF-8 bytes.
    EXPECT_EQ(parse.header.check, StoredPasswordCheck(password, parse.header.tableIndex));
    // 9 bytes give 12 Base64 characters; 8 characters would give 12 too, so check the key.
    auto body = TBodyCipher::Create(
        kRijndael, kSha256, parse.header.salt, password, parse.header.iv, TBodyCipher::TDirection::Decipher);
    std::vector<std::uint8_t> plain;
    // The body starts at 48 = 32 + 16, the offset for Rijndael's 16-byte block.
    body->Update(Bytes(locked.substr(48)), plain);
    body->Finish(plain);
    EXPECT_EQ(std::string(plain.begin(), plain.end()), "umlaut");
}

TEST_F(FileLockerTest, WrongParametersLeaveTheLockedFileUntouched)
{
    WriteFile("C:\\w\\doc.txt", test::Noise(1000));
    {
        // The locker is destroyed with this block, before the unlock attempts.
        TFileLocker locker(kRijndael, kSha256, "right");
        ASSERT_EQ(locker.LockFile("C:\\w\\doc.txt").outcome, TLockOutcome::Done);
    }
    const std::string locked = ReadFile("C:\\w\\doc.txt.lxe");
    struct Case
    {
        const char* name;
        std::size_t cipher;
        std::size_t hash;
        const char* password;
    } cases[] = {
        {"wrong password", kRijndael, kSha256, "wrong"},
        {"wrong cipher", 11, kSha256, "right"},
        {"wrong hash", kRijndael, 5, "right"},
        {"empty password", kRijndael, kSha256, ""},
    };
    // Each case uses a fresh locker, so 1 attempted and 0 done belong to that one unlock. The
    // locked file must stay byte for byte, and no plain doc.txt may appear beside it.
    for (const Case& c : cases) {
        TFileLocker locker(c.cipher, c.hash, c.password);
        const TLockResult result = locker.UnlockFile("C:\\w\\doc.txt.lxe");
        EXPECT_EQ(result.outcome, TLockOutcome::WrongParameters) << "case: " << c.name;
        EXPECT_TRUE(locker.State().wrongParameters) << "case: " << c.name;
        EXPECT_EQ(locker.State().filesAttempted, 1) << "case: " << c.name;
        EXPECT_EQ(locker.State().filesDone, 0) << "case: " << c.name;
        EXPECT_EQ(ReadFile("C:\\w\\doc.txt.lxe"), locked) << "case: " << c.name;
        EXPECT_EQ(Names("C:\\w"), std::vector<std::string>{"doc.txt.lxe"}) << "case: " << c.name;
    }
}

TEST_F(FileLockerTest, DamagedHeaderIsRejectedLikeAWrongPassword)
{
    WriteFile("C:\\d.txt", "payload");
    {
        TFileLocker locker(kRijndael, kSha256, "pw");
        ASSERT_EQ(locker.LockFile("C:\\d.txt").outcome, TLockOutcome::Done);
    }
    const std::string good = ReadFile("C:\\d.txt.lxe");
    // Each case writes one byte, named in its label: byte 0 is the table index, 1 the cipher
    // index, 2 the hash index and 3 the check length. The values 0, 101, 12, 10 and 21 must each
    // be rejected. The last case writes good[0] back unchanged and only cuts the file to 40 bytes.
    struct Case
    {
        const char* name;
        std::size_t offset;
        char value;
        std::size_t cut; // 0 keeps the whole file
    } cases[] = {
        {"table index 0", 0, 0, 0},
        {"table index 101", 0, 101, 0},
        {"cipher index 12", 1, 12, 0},
        {"hash index 10", 2, 10, 0},
        {"check length 21", 3, 21, 0},
        {"cut in the header", 0, good[0], 40},
    };
    for (const Case& c : cases) {
        std::string damaged = good;
        damaged[c.offset] = c.value;
        if (c.cut)
            damaged.resize(c.cut);
        WriteFile("C:\\d.txt.lxe", damaged);
        TFileLocker locker(kRijndael, kSha256, "pw");
        const TLockResult result = locker.UnlockFile("C:\\d.txt.lxe");
        // A damaged header counts as wrong parameters, with "damaged header" in the reason. The
        // damaged file stays as written, and no plain file appears.
        EXPECT_EQ(result.outcome, TLockOutcome::WrongParameters) << "case: " << c.name;
        EXPECT_NE(result.reason.find("damaged header"), std::string::npos) << "case: " << c.name;
        EXPECT_TRUE(locker.State().wrongParameters) << "case: " << c.name;
        EXPECT_EQ(ReadFile("C:\\d.txt.lxe"), damaged) << "case: " << c.name;
        EXPECT_FALSE(Exists("C:\\d.txt")) << "case: " << c.name;
    }
}

TEST_F(FileLockerTest, TakenFinalNameKeepsBothFilesAndFails)
{
    // Locking onto an existing ".lxe".
    WriteFile("C:\\t\\a.txt", "new data");
    WriteFile("C:\\t\\a.txt.lxe", "someone else's file");
    TFileLocker locker(kRijndael, kSha256, "pw");
    // Locking fails when the .lxe name is already taken. Neither file changes, and nothing counts
    // as done.
    EXPECT_EQ(locker.LockFile("C:\\t\\a.txt").outcome, TLockOutcome::Failed);
    EXPECT_EQ(ReadFile("C:\\t\\a.txt"), "new data");
    EXPECT_EQ(ReadFile("C:\\t\\a.txt.lxe"), "someone else's file");
    EXPECT_EQ(locker.State().filesDone, 0);

    // Unlocking onto an existing plain file.
    WriteFile("C:\\t\\b.txt", "locked data");
    ASSERT_EQ(locker.LockFile("C:\\t\\b.txt").outcome, TLockOutcome::Done);
    const std::string locked = ReadFile("C:\\t\\b.txt.lxe");
    // The plain name is taken again after locking, so the unlock has nowhere to write.
    WriteFile("C:\\t\\b.txt", "a newer b.txt");
    EXPECT_EQ(locker.UnlockFile("C:\\t\\b.txt.lxe").outcome, TLockOutcome::Failed);
    EXPECT_EQ(ReadFile("C:\\t\\b.txt"), "a newer b.txt");
    EXPECT_EQ(ReadFile("C:\\t\\b.txt.lxe"), locked);
    // 3 attempts (the failed lock, the good lock and the failed unlock), of which only the good
    // lock is done.
    EXPECT_EQ(locker.State().filesAttempted, 3);
    EXPECT_EQ(locker.State().filesDone, 1);
    EXPECT_EQ(Names("C:\\t"), (std::vector<std::string>{"a.txt", "a.txt.lxe", "b.txt", "b.txt.lxe"}));
}

TEST_F(FileLockerTest, InputThatCannotBeDeletedRestoresTheStateBefore)
{
    WriteFile("C:\\h\\a.txt", "held");
    TFileLocker locker(kRijndael, kSha256, "pw");
    {
        // Another program reads the file and does not share deletion.
        auto holder = machine().Files().CreateFile("C:\\h\\a.txt",
                                                   platform::GENERIC_READ,
                                                   platform::FILE_SHARE_READ | platform::FILE_SHARE_WRITE,
                                                   platform::Disposition::OpenExisting);
        ASSERT_TRUE(holder);
        const TLockResult result = locker.LockFile("C:\\h\\a.txt");
        EXPECT_EQ(result.outcome, TLockOutcome::Failed);
        // The lock fails because the plain file cannot be deleted, and the .lxe it wrote is
        // removed again, leaving only a.txt.
        EXPECT_NE(result.reason.find("cannot delete"), std::string::npos) << result.reason;
        EXPECT_EQ(Names("C:\\h"), std::vector<std::string>{"a.txt"});
    }
    // Once the holder is closed, the same locker locks the file normally.
    ASSERT_EQ(locker.LockFile("C:\\h\\a.txt").outcome, TLockOutcome::Done);
    const std::string locked = ReadFile("C:\\h\\a.txt.lxe");
    {
        auto holder = machine().Files().CreateFile("C:\\h\\a.txt.lxe",
                                                   platform::GENERIC_READ,
                                                   platform::FILE_SHARE_READ | platform::FILE_SHARE_WRITE,
                                                   platform::Disposition::OpenExisting);
        ASSERT_TRUE(holder);
        // Unlocking fails the same way while the .lxe is held. The plain file it wrote is removed
        // again, and the locked file keeps its bytes.
        const TLockResult result = locker.UnlockFile("C:\\h\\a.txt.lxe");
        EXPECT_EQ(result.outcome, TLockOutcome::Failed);
        EXPECT_NE(result.reason.find("cannot delete"), std::string::npos) << result.reason;
    }
    EXPECT_EQ(Names("C:\\h"), std::vector<std::string>{"a.txt.lxe"});
    EXPECT_EQ(ReadFile("C:\\h\\a.txt.lxe"), locked);
    // 3 attempts (failed lock, lock, failed unlock), of which 1 is done.
    EXPECT_EQ(locker.State().filesAttempted, 3);
    EXPECT_EQ(locker.State().filesDone, 1);
}

TEST_F(FileLockerTest, PasswordLongerThanTheCheckKeepsTheLockedFile)
{
    const std::string password = "0123456789abcdefXYZ"; // 19 bytes: the check covers 15
    WriteFile("C:\\k.txt", "keep me");
    TFileLocker locker(kRijndael, kSha256, password);
    ASSERT_EQ(locker.LockFile("C:\\k.txt").outcome, TLockOutcome::Done);
    const std::string locked = ReadFile("C:\\k.txt.lxe");

    // The right password deciphers, and the locked file stays with a reason.
    TLockResult result = locker.UnlockFile("C:\\k.txt.lxe");
    // The right password restores the content, but the result is KeptLocked, and the reason names
    // the 15 checked bytes.
    EXPECT_EQ(result.outcome, TLockOutcome::KeptLocked);
    EXPECT_NE(result.reason.find("15"), std::string::npos);
    // Not done: the window and the CLI must not call the file unlocked.
    EXPECT_EQ(locker.State().filesAttempted, 2);
    // The one file done is the lock, not this unlock.
    EXPECT_EQ(locker.State().filesDone, 1);
    EXPECT_EQ(ReadFile("C:\\k.txt"), "keep me");
    EXPECT_EQ(ReadFile("C:\\k.txt.lxe"), locked);

    // Why: a wrong password sharing the first 15 bytes passes the check and gives nonsense;
    // the kept locked file is then the only good copy.
    machine().Files().DeleteFile("C:\\k.txt");
    // This password shares the first 15 bytes "0123456789abcde", so it passes the check.
    TFileLocker wrong(kRijndael, kSha256, "0123456789abcde-wrong");
    result = wrong.UnlockFile("C:\\k.txt.lxe");
    EXPECT_EQ(result.outcome, TLockOutcome::KeptLocked);
    // The plain file now holds other bytes, while the locked file is unchanged.
    EXPECT_NE(ReadFile("C:\\k.txt"), "keep me");
    EXPECT_EQ(ReadFile("C:\\k.txt.lxe"), locked);

    // 15 bytes are fully checked: the locked file goes.
    machine().Files().DeleteFile("C:\\k.txt");
    machine().Files().DeleteFile("C:\\k.txt.lxe");
    WriteFile("C:\\k.txt", "fifteen");
    // A password of exactly 15 bytes is fully covered by the check, so the unlock is Done and the
    // .lxe is removed.
    TFileLocker exact(kRijndael, kSha256, "0123456789abcde");
    ASSERT_EQ(exact.LockFile("C:\\k.txt").outcome, TLockOutcome::Done);
    EXPECT_EQ(exact.UnlockFile("C:\\k.txt.lxe").outcome, TLockOutcome::Done);
    EXPECT_FALSE(Exists("C:\\k.txt.lxe"));
}

TEST_F(FileLockerTest, FilesOf4GiBAreRefusedBeforeAnythingIsWritten)
{
    WriteFile("C:\\big\\huge.bin", "x");
    // A sparse host file: the format's body length is 32 bits.
    std::filesystem::resize_file(HostPath("C:\\big\\huge.bin"), 0x100000000ull);
    TFileLocker locker(kRijndael, kSha256, "pw");
    const TLockResult result = locker.LockFile("C:\\big\\huge.bin");
    EXPECT_EQ(result.outcome, TLockOutcome::Failed);
    EXPECT_NE(result.reason.find("4 GiB"), std::string::npos);
    // The refusal writes nothing: only the original file is in the folder.
    EXPECT_EQ(Names("C:\\big"), std::vector<std::string>{"huge.bin"});
}

TEST_F(FileLockerTest, CollectLockTargetsTakesFilesInListingOrderBeforeSubfolders)
{
    WriteFile("C:\\f\\z.txt", "");
    WriteFile("C:\\f\\a.txt", "");
    WriteFile("C:\\f\\b.lxe", "");
    WriteFile("C:\\f\\c.LXE", "");
    WriteFile("C:\\f\\m\\d.txt", "");
    WriteFile("C:\\f\\m\\d.txt.lxe", "");
    WriteFile("C:\\f\\m\\n\\e.txt", "");
    WriteFile("C:\\f\\.hidden\\h.txt", "");
    WriteFile("C:\\f\\.hidden\\h.lxe", "");
    // z.txt is hidden and read-only but is still taken for locking.
    machine().Files().SetFileAttributes("C:\\f\\z.txt",
                                        platform::FILE_ATTRIBUTE_HIDDEN | platform::FILE_ATTRIBUTE_READONLY);

    std::vector<std::string> lock;
    // Lock mode takes the files of a folder before its subfolders: a, c and z first, then m, then
    // m\n. It leaves out b.lxe but takes c.LXE, so the extension test is case-sensitive. Nothing
    // under .hidden is taken in either mode.
    CollectLockTargets("C:\\f", TLockMode::Lock, lock);
    EXPECT_EQ(lock,
              (std::vector<std::string>{
                  "C:\\f\\a.txt", "C:\\f\\c.LXE", "C:\\f\\z.txt", "C:\\f\\m\\d.txt", "C:\\f\\m\\n\\e.txt"}));
    // Results are appended to what the vector already holds. The trailing backslash in the folder
    // path gives the same paths, without a doubled separator.
    std::vector<std::string> unlock{"kept"};
    CollectLockTargets("C:\\f\\", TLockMode::Unlock, unlock);
    EXPECT_EQ(unlock, (std::vector<std::string>{"kept", "C:\\f\\b.lxe", "C:\\f\\m\\d.txt.lxe"}));
}

// A tree with ways out: a link to a folder outside, a link to a file outside, a loop of two
// folder links and a dangling link. Only C:\\tree\\a.txt and C:\\tree\\sub\\b.txt belong to it.
class LockLinksTest : public FileLockerTest
{
protected:
    void SetUp() override
    {
        // The base SetUp runs first, so the machine and its host folder exist before the files and
        // links are made.
        FileLockerTest::SetUp();
        WriteFile("C:\\tree\\a.txt", "inside");
        WriteFile("C:\\tree\\sub\\b.txt", "inside too");
        WriteFile("C:\\outside\\victim.txt", "outside");
        WriteFile("C:\\other\\c.txt", "other");
        // The links are real host symbolic links made through HostPath, so the walk meets them as
        // such.
        std::filesystem::create_directory_symlink(HostPath("C:\\outside"), HostPath("C:\\tree\\dirlink"));
        std::filesystem::create_symlink(HostPath("C:\\outside\\victim.txt"), HostPath("C:\\tree\\filelink"));
        // tree\sub\loop -> other, other\back -> tree: following either would walk forever.
        std::filesystem::create_directory_symlink(HostPath("C:\\other"), HostPath("C:\\tree\\sub\\loop"));
        std::filesystem::create_directory_symlink(HostPath("C:\\tree"), HostPath("C:\\other\\back"));
        // Points at a file that does not exist.
        std::filesystem::create_symlink(HostPath("C:\\nowhere.txt"), HostPath("C:\\tree\\dangling.txt"));
    }

    // The four links as full paths, in the order the walks report them as skipped.
    const std::vector<std::string> m_links{
        "C:\\tree\\dangling.txt", "C:\\tree\\dirlink", "C:\\tree\\filelink", "C:\\tree\\sub\\loop"};
};

TEST_F(LockLinksTest, WalksNeverEnterOrTakeLinksAndListThemAsSkipped)
{
    for (const TLockMode mode : {TLockMode::Lock, TLockMode::Unlock}) {
        std::vector<std::string> list, skipped;
        // Both modes skip the same four links. Lock takes only the two files inside the tree, and
        // Unlock finds no .lxe at all.
        CollectLockTargets("C:\\tree", mode, list, &skipped);
        EXPECT_EQ(skipped, m_links);
        if (mode == TLockMode::Lock)
            EXPECT_EQ(list, (std::vector<std::string>{"C:\\tree\\a.txt", "C:\\tree\\sub\\b.txt"}));
        else
            EXPECT_TRUE(list.empty());
    }
    // The folder check stops at the first file and never looks through a link either.
    EXPECT_TRUE(HasLockTarget("C:\\tree", TLockMode::Lock));
    std::filesystem::create_directory(HostPath("C:\\linksonly"));
    std::filesystem::create_directory_symlink(HostPath("C:\\outside"), HostPath("C:\\linksonly\\to"));
    // A folder holding only a link has nothing to lock.
    EXPECT_FALSE(HasLockTarget("C:\\linksonly", TLockMode::Lock));
    // The tree holds no .lxe files.
    EXPECT_FALSE(HasLockTarget("C:\\tree", TLockMode::Unlock));

    // A stop request ends the walk before the next folder.
    std::vector<std::string> list;
    // A stop callback that always answers true leaves the list empty.
    CollectLockTargets("C:\\tree", TLockMode::Lock, list, nullptr, [] { return true; });
    EXPECT_TRUE(list.empty());

    // A file row joins its folder and name as C:\other\c.txt, and a folder row with folder "C:"
    // walks C:\tree. Files follow the row order, perRow counts 1 and 2, and skipped lists the
    // links met by the folder walk.
    const TRunTargets targets = CollectRunTargets(
        {{"c.txt", "C:\\other\\", TLockRowType::File, true}, {"tree", "C:", TLockRowType::Folder, true}},
        TLockMode::Lock);
    EXPECT_EQ(targets.files, (std::vector<std::string>{"C:\\other\\c.txt", "C:\\tree\\a.txt", "C:\\tree\\sub\\b.txt"}));
    EXPECT_EQ(targets.perRow, (std::vector<int>{1, 2}));
    EXPECT_EQ(targets.skipped, m_links);
}

TEST_F(LockLinksTest, AFolderRunLocksOnlyWhatLiesInsideTheTree)
{
    std::vector<TLockRow> rows{{"tree", "C:", TLockRowType::Folder, true}};
    // Arguments are rows, total 2 and start 0, then cipher, hash, mode and password. Resume starts
    // the run, and WaitFor blocks until it ends.
    TFolderEncDec worker(rows, 2, 0, kRijndael, kSha256, TLockMode::Lock, "pw");
    worker.Resume();
    worker.WaitFor();
    EXPECT_EQ(worker.State().filesDone, 2);
    EXPECT_EQ(ReadFile("C:\\outside\\victim.txt"), "outside");
    EXPECT_EQ(Names("C:\\outside"), std::vector<std::string>{"victim.txt"});
    EXPECT_EQ(Names("C:\\other"), (std::vector<std::string>{"back", "c.txt"}));
    // Only a.txt was locked at the top level. Every link is still there, and the file link is
    // still a link, not a locked file.
    EXPECT_EQ(Names("C:\\tree"), (std::vector<std::string>{"a.txt.lxe", "dangling.txt", "dirlink", "filelink", "sub"}));
    EXPECT_TRUE(std::filesystem::is_symlink(HostPath("C:\\tree\\filelink")));
}

TEST_F(LockLinksTest, ALinkGivenDirectlyIsRefusedWithItsTarget)
{
    TFileLocker locker(kRijndael, kSha256, "pw");
    TLockResult result = locker.LockFile("C:\\tree\\filelink");
    EXPECT_EQ(result.outcome, TLockOutcome::Failed);
    // The reason names the link and the file it points to.
    EXPECT_EQ(result.reason,
              "C:\\tree\\filelink is a symbolic link to C:\\outside\\victim.txt; links are not followed");
    EXPECT_EQ(ReadFile("C:\\outside\\victim.txt"), "outside");
    EXPECT_TRUE(std::filesystem::is_symlink(HostPath("C:\\tree\\filelink")));
    EXPECT_FALSE(Exists("C:\\tree\\filelink.lxe"));

    // Unlocking through a link is refused the same way, and the locked file stays.
    ASSERT_EQ(locker.LockFile("C:\\other\\c.txt").outcome, TLockOutcome::Done);
    // A link named like a locked file, pointing at the real c.txt.lxe.
    std::filesystem::create_symlink(HostPath("C:\\other\\c.txt.lxe"), HostPath("C:\\tree\\l.lxe"));
    result = locker.UnlockFile("C:\\tree\\l.lxe");
    EXPECT_EQ(result.outcome, TLockOutcome::Failed);
    EXPECT_NE(result.reason.find("symbolic link to C:\\other\\c.txt.lxe"), std::string::npos) << result.reason;
    EXPECT_TRUE(Exists("C:\\other\\c.txt.lxe"));
    // No plain file named after the link is created.
    EXPECT_FALSE(Exists("C:\\tree\\l"));
    // The one file done is the lock of c.txt.
    EXPECT_EQ(locker.State().filesDone, 1);
}

// Callback reports collected in the order the worker sends them.
struct TRunLog
{
    std::vector<int> progress;
    std::vector<std::pair<std::size_t, bool>> ticks;
    std::vector<TLockOutcome> outcomes;
};

// Builds the worker with Rijndael and SHA-256 and hooks every callback into log before Resume, so
// no report is missed. It then waits for the run to end and returns the final state.
template <class TWorker>
TLockRunState
RunWorker(std::vector<TLockRow> rows, int total, int start, TLockMode mode, const std::string& password, TRunLog& log)
{
    TWorker worker(std::move(rows), total, start, kRijndael, kSha256, mode, password);
    worker.OnProgress = [&](int percent) { log.progress.push_back(percent); };
    worker.OnRowTicked = [&](std::size_t row, bool ticked) { log.ticks.emplace_back(row, ticked); };
    worker.OnFileDone = [&](const std::string&, const TLockResult& result) { log.outcomes.push_back(result.outcome); };
    worker.Resume();
    worker.WaitFor();
    return worker.State();
}

TEST_F(FileLockerTest, ReadOnlySourceEndsTheRunAndLeavesLaterFilesAlone)
{
    WriteFile("C:\\r\\1.txt", "one");
    WriteFile("C:\\r\\2.txt", "two");
    WriteFile("C:\\r\\3.txt", "three");
    ASSERT_TRUE(machine().Files().SetFileAttributes("C:\\r\\2.txt", platform::FILE_ATTRIBUTE_READONLY));
    std::vector<TLockRow> rows{{"1.txt", "C:\\r\\", TLockRowType::File, true},
                               {"r", "C:", TLockRowType::Folder, true},
                               {"2.txt", "C:\\r\\", TLockRowType::File, true},
                               {"3.txt", "C:\\r\\", TLockRowType::File, true}};
    TRunLog log;
    // TFilesEncDec takes only file rows, so the folder row is passed over. The read-only 2.txt
    // ends the run with RunEnded, and 3.txt is never attempted. Progress is the attempted count
    // against total 3: 1 * 100 / 3 = 33 and 2 * 100 / 3 = 66.
    const TLockRunState state = RunWorker<TFilesEncDec>(rows, 3, 0, TLockMode::Lock, "pw", log);
    EXPECT_EQ(state.filesAttempted, 2);
    EXPECT_EQ(state.filesDone, 1);
    EXPECT_EQ(log.outcomes, (std::vector<TLockOutcome>{TLockOutcome::Done, TLockOutcome::RunEnded}));
    EXPECT_EQ(log.progress, (std::vector<int>{33, 66})); // truncated, not rounded
    EXPECT_EQ(Names("C:\\r"), (std::vector<std::string>{"1.txt.lxe", "2.txt", "3.txt"}));
    EXPECT_EQ(ReadFile("C:\\r\\3.txt"), "three");
}

TEST_F(FileLockerTest, UnlockRunsTickRowsAndUntickRejectedOnes)
{
    WriteFile("C:\\u\\a.txt", "a");
    WriteFile("C:\\u\\b.txt", "b");
    WriteFile("C:\\g\\c.txt", "c");
    WriteFile("C:\\g\\s\\d.txt", "d");
    {
        TFileLocker locker(kRijndael, kSha256, "pw");
        for (const char* path : {"C:\\u\\a.txt", "C:\\g\\c.txt", "C:\\g\\s\\d.txt"})
            ASSERT_EQ(locker.LockFile(path).outcome, TLockOutcome::Done) << path;
        TFileLocker other(kRijndael, kSha256, "other");
        // b.txt is locked with another password, so the "pw" run rejects it.
        ASSERT_EQ(other.LockFile("C:\\u\\b.txt").outcome, TLockOutcome::Done);
    }
    std::vector<TLockRow> rows{{"a.txt.lxe", "C:\\u\\", TLockRowType::File, false},
                               {"b.txt.lxe", "C:\\u\\", TLockRowType::File, false},
                               {"g", "C:\\", TLockRowType::Folder, false}};
    TRunLog files;
    TLockRunState state = RunWorker<TFilesEncDec>(rows, 4, 0, TLockMode::Unlock, "pw", files);
    EXPECT_EQ(state.filesAttempted, 2);
    EXPECT_EQ(state.filesDone, 1);
    EXPECT_TRUE(state.wrongParameters);
    // Row 0 is ticked once. Row 1 is ticked when started and unticked when rejected.
    EXPECT_EQ(files.ticks, (std::vector<std::pair<std::size_t, bool>>{{0, true}, {1, true}, {1, false}}));
    // Two files against total 4 give 25 and 50.
    EXPECT_EQ(files.progress, (std::vector<int>{25, 50}));

    TRunLog folders;
    // TFolderEncDec starts at 2 and takes only the folder row. Its two files c.txt and d.txt give
    // (2 + 1) * 100 / 4 = 75 and (2 + 2) * 100 / 4 = 100, and the state counts only this run.
    state = RunWorker<TFolderEncDec>(rows, 4, 2, TLockMode::Unlock, "pw", folders);
    EXPECT_EQ(state.filesAttempted, 2);
    EXPECT_EQ(state.filesDone, 2);
    EXPECT_FALSE(state.wrongParameters);
    EXPECT_EQ(folders.ticks, (std::vector<std::pair<std::size_t, bool>>{{2, true}}));
    EXPECT_EQ(folders.progress, (std::vector<int>{75, 100}));
    EXPECT_EQ(ReadFile("C:\\u\\a.txt"), "a");
    // The rejected b.txt.lxe stays locked.
    EXPECT_TRUE(Exists("C:\\u\\b.txt.lxe"));
    EXPECT_EQ(ReadFile("C:\\g\\c.txt"), "c");
    EXPECT_EQ(ReadFile("C:\\g\\s\\d.txt"), "d");
}

} // namespace
} // namespace lumexa::filesecurity
