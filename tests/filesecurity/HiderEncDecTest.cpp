/*
 * Checks TEncDec, the hider's cipher step, against the locked-file format it shares with
 * TFileLocker. Each catalogue cipher must round-trip through Encrypt and Decrypt, files must pass
 * both ways between the two classes, and progress is reported per piece. Encrypt writes a sibling
 * with a ".lxe" suffix and removes the source; Decrypt replaces the last extension with ".zp1" and
 * removes the enciphered file. A wrong cipher, hash, password or a bad header sets WrongParameters
 * and gives one fixed message. Name clashes and undeletable sources leave every file as it was and
 * do not set it.
 */
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filesecurity/FileHider/EncDec.h"
#include "filesecurity/FileLocker/FileLocker.h"
#include "filesecurity/crypto/Catalogue.h"
#include "filesecurity/crypto/LockHeader.h"
#include "platform/FileSystem.h"
#include "platform/Types.h"
#include "support/MachineTest.h"
#include "support/Noise.h"

namespace lumexa::filesecurity::hider {
namespace {

// Catalogue indexes for tests that need one fixed cipher and hash; TEncDec and TFileLocker both
// take them, so both must read the same catalogue.
constexpr std::size_t kRijndael = 8;
constexpr std::size_t kSha256 = 6;

using HiderEncDecTest = test::MachineTest;

TEST_F(HiderEncDecTest, RoundTripsEveryCipherInTheLockedFileFormat)
{
    // Two full pieces and a partial one: the chaining crosses pieces and the tail rule applies.
    const std::string plain = test::Noise(2 * 8192 + 21);
    // Runs once per catalogue cipher, writing the source again each time because the previous pass
    // deleted its output at the end.
    for (std::size_t cipher = 0; cipher < kCipherCount; ++cipher) {
        const std::string name = std::string(CipherCatalogue()[cipher].name);
        WriteFile(R"(C:\Hide\data.zp1)", plain);
        TEncDec encdec(cipher, kSha256, "p4ss");
        const platform::Result<std::string> locked = encdec.Encrypt(R"(C:\Hide\data.zp1)");
        ASSERT_TRUE(locked) << "case: " << name << ": " << locked.ErrorMessage();
        // Encrypt appends ".lxe" to the whole name rather than replacing ".zp1".
        EXPECT_EQ(*locked, R"(C:\Hide\data.zp1.lxe)") << "case: " << name;
        // Only the locked file remains: the source was deleted once the enciphered copy was
        // written.
        EXPECT_EQ(Names(R"(C:\Hide)"), std::vector<std::string>{"data.zp1.lxe"}) << "case: " << name;
        const std::string file = ReadFile(*locked);
        // The cipher keeps the length, so the file is the header plus exactly the plain bytes: 2 *
        // 8192 + 21 = 16405 bytes of plain text give 16405 + LockHeaderSize(cipher).
        ASSERT_EQ(file.size(), plain.size() + LockHeaderSize(cipher)) << "case: " << name;
        // Header bytes 1 and 2 carry the cipher and hash indexes the file was written with.
        EXPECT_EQ(static_cast<std::uint8_t>(file[1]), cipher) << "case: " << name;
        EXPECT_EQ(static_cast<std::uint8_t>(file[2]), kSha256) << "case: " << name;

        // The hider extracts the enciphered archive under a name of its own before deciphering.
        ASSERT_TRUE(machine().Files().MoveFile(*locked, R"(C:\Hide\payload.lxe)"));
        const platform::Result<std::string> back = encdec.Decrypt(R"(C:\Hide\payload.lxe)");
        ASSERT_TRUE(back) << "case: " << name << ": " << back.ErrorMessage();
        // "payload.lxe" loses its last extension and gains ".zp1", so the result follows the
        // current name and not the one used when encrypting.
        EXPECT_EQ(*back, R"(C:\Hide\payload.zp1)") << "case: " << name;
        EXPECT_EQ(ReadFile(*back), plain) << "case: " << name;
        // The enciphered input is gone after a successful Decrypt.
        EXPECT_EQ(Names(R"(C:\Hide)"), std::vector<std::string>{"payload.zp1"}) << "case: " << name;
        // Empties C:\Hide so the next cipher starts from the same single source file.
        ASSERT_TRUE(machine().Files().DeleteFile(*back));
    }
}

// Files cross between the two classes in both directions with the same cipher, hash and password,
// so their formats must agree.
TEST_F(HiderEncDecTest, ReadsWhatTheLockerWritesAndTheLockerReadsWhatItWrites)
{
    const std::string plain = test::Noise(5000, 9);
    WriteFile(R"(C:\Hide\from-locker)", plain);
    TFileLocker locker(kRijndael, kSha256, "shared");
    // The locker appends ".lxe", leaving from-locker.lxe for the hider to read.
    ASSERT_EQ(locker.LockFile(R"(C:\Hide\from-locker)").outcome, TLockOutcome::Done);
    TEncDec encdec(kRijndael, kSha256, "shared");
    const platform::Result<std::string> fromLocker = encdec.Decrypt(R"(C:\Hide\from-locker.lxe)");
    ASSERT_TRUE(fromLocker) << fromLocker.ErrorMessage();
    // The last extension (".lxe") becomes ".zp1".
    EXPECT_EQ(*fromLocker, R"(C:\Hide\from-locker.zp1)");
    EXPECT_EQ(ReadFile(*fromLocker), plain);

    ASSERT_TRUE(encdec.Encrypt(*fromLocker));
    // Unlocking strips only the ".lxe" suffix, restoring from-locker.zp1 and removing the locked
    // file, as the next two checks show.
    ASSERT_EQ(locker.UnlockFile(R"(C:\Hide\from-locker.zp1.lxe)").outcome, TLockOutcome::Done);
    EXPECT_EQ(ReadFile(R"(C:\Hide\from-locker.zp1)"), plain);
    EXPECT_FALSE(Exists(R"(C:\Hide\from-locker.zp1.lxe)"));
}

// Encrypt and Decrypt each report only 50 to 100, in pieces of 8192 bytes. The expected lists fit
// 50 + 50 * k / n, truncated, after k of n whole pieces, then one more 100 for a partial tail: n =
// 3 gives 66, 83, 100, and the 100-byte tail repeats 100. With no whole piece only the final 100
// appears, even for an empty file.
TEST_F(HiderEncDecTest, ReportsTheSecondHalfOfTheProgressPieceByPiece)
{
    struct Case
    {
        const char* name;
        std::size_t length;
        std::vector<int> expected;
    } cases[] = {
        {"three pieces and a tail", 3 * 8192 + 100, {66, 83, 100, 100}},
        {"two whole pieces", 2 * 8192, {75, 100}},
        {"a tail only", 10, {100}},
        {"empty", 0, {100}},
    };
    for (const Case& c : cases) {
        WriteFile(R"(C:\Hide\p.zp1)", test::Noise(c.length));
        TEncDec encdec(0, 0, "pw");
        std::vector<int> progress;
        encdec.OnProgress = [&](int percent) { progress.push_back(percent); };
        const platform::Result<std::string> locked = encdec.Encrypt(R"(C:\Hide\p.zp1)");
        ASSERT_TRUE(locked) << "case: " << c.name << ": " << locked.ErrorMessage();
        EXPECT_EQ(progress, c.expected) << "case: " << c.name << " (encrypt)";
        // Cleared between calls because the same callback serves both directions.
        progress.clear();
        const platform::Result<std::string> back = encdec.Decrypt(*locked);
        ASSERT_TRUE(back) << "case: " << c.name << ": " << back.ErrorMessage();
        EXPECT_EQ(progress, c.expected) << "case: " << c.name << " (decrypt)";
        ASSERT_TRUE(machine().Files().DeleteFile(*back));
    }
}

// Every way a locked file can fail to match the parameters must give the same hider message, set
// WrongParameters and leave the folder untouched, including the file that was tried.
TEST_F(HiderEncDecTest, RefusesWrongParametersWithTheHiderMessageAndKeepsTheFile)
{
    WriteFile(R"(C:\Hide\a.zp1)", test::Noise(3000));
    ASSERT_TRUE(TEncDec(kRijndael, kSha256, "right").Encrypt(R"(C:\Hide\a.zp1)"));
    const std::string locked = ReadFile(R"(C:\Hide\a.zp1.lxe)");
    std::string damaged = locked;
    damaged[0] = 0; // table index 0 is never written
    WriteFile(R"(C:\Hide\damaged.lxe)", damaged);
    // Twenty bytes, fewer than a header, so the header itself cannot be read.
    WriteFile(R"(C:\Hide\short.lxe)", locked.substr(0, 20));
    struct Case
    {
        const char* name;
        std::size_t cipher;
        std::size_t hash;
        const char* password;
        const char* file;
    } cases[] = {
        {"wrong password", kRijndael, kSha256, "wrong", R"(C:\Hide\a.zp1.lxe)"},
        {"other cipher", 11, kSha256, "right", R"(C:\Hide\a.zp1.lxe)"},
        {"other hash", kRijndael, 5, "right", R"(C:\Hide\a.zp1.lxe)"},
        {"damaged header", kRijndael, kSha256, "right", R"(C:\Hide\damaged.lxe)"},
        {"shorter than a header", kRijndael, kSha256, "right", R"(C:\Hide\short.lxe)"},
    };
    // Taken before any attempt: a failed Decrypt must neither leave a partial ".zp1" nor delete
    // its input.
    const std::vector<std::string> before = Names(R"(C:\Hide)");
    for (const Case& c : cases) {
        TEncDec encdec(c.cipher, c.hash, c.password);
        const platform::Result<std::string> result = encdec.Decrypt(c.file);
        EXPECT_FALSE(result) << "case: " << c.name;
        EXPECT_TRUE(encdec.WrongParameters()) << "case: " << c.name;
        EXPECT_EQ(result.ErrorMessage(),
                  "Wrong Parameters to Decrypt the files, please check your Cipher, Hash or password then try again")
            << "case: " << c.name;
        EXPECT_EQ(Names(R"(C:\Hide)"), before) << "case: " << c.name;
    }
    // Byte-level check that the rejected attempts did not rewrite the locked file.
    EXPECT_EQ(ReadFile(R"(C:\Hide\a.zp1.lxe)"), locked);
}

// Failures outside the parameters leave WrongParameters false and keep the source, whichever step
// failed.
TEST_F(HiderEncDecTest, NeverLosesTheSourceWhenTheOutputCannotTakeItsPlace)
{
    // The output's name is taken: nothing changes.
    WriteFile(R"(C:\Hide\a.zp1)", "archive");
    WriteFile(R"(C:\Hide\a.zp1.lxe)", "someone else's");
    TEncDec encdec(0, 0, "pw");
    const platform::Result<std::string> taken = encdec.Encrypt(R"(C:\Hide\a.zp1)");
    EXPECT_FALSE(taken);
    // Encrypt refuses to overwrite an existing output instead of replacing it.
    EXPECT_NE(taken.ErrorMessage().find("already exists"), std::string::npos) << taken.ErrorMessage();
    EXPECT_EQ(ReadFile(R"(C:\Hide\a.zp1)"), "archive");
    EXPECT_EQ(ReadFile(R"(C:\Hide\a.zp1.lxe)"), "someone else's");
    EXPECT_FALSE(encdec.WrongParameters());

    // A read-only source cannot be deleted: the enciphered copy goes again and the source stays.
    WriteFile(R"(C:\Ro\b.zp1)", "keep me");
    // Read-only makes the final delete of the source fail after the enciphered copy has been
    // written.
    ASSERT_TRUE(machine().Files().SetFileAttributes(R"(C:\Ro\b.zp1)", platform::FILE_ATTRIBUTE_READONLY));
    const platform::Result<std::string> readOnly = encdec.Encrypt(R"(C:\Ro\b.zp1)");
    EXPECT_FALSE(readOnly);
    EXPECT_NE(readOnly.ErrorMessage().find(R"(cannot delete C:\Ro\b.zp1)"), std::string::npos)
        << readOnly.ErrorMessage();
    // The enciphered copy b.zp1.lxe was removed again, so only the source remains.
    EXPECT_EQ(Names(R"(C:\Ro)"), std::vector<std::string>{"b.zp1"});
    EXPECT_EQ(ReadFile(R"(C:\Ro\b.zp1)"), "keep me");

    // Deciphering onto an existing archive is refused the same way.
    WriteFile(R"(C:\Dec\c)", "x");
    ASSERT_TRUE(encdec.Encrypt(R"(C:\Dec\c)"));
    WriteFile(R"(C:\Dec\c.zp1)", "newer archive");
    const platform::Result<std::string> occupied = encdec.Decrypt(R"(C:\Dec\c.lxe)");
    EXPECT_FALSE(occupied);
    EXPECT_FALSE(encdec.WrongParameters()) << occupied.ErrorMessage();
    EXPECT_EQ(ReadFile(R"(C:\Dec\c.zp1)"), "newer archive");
    // Both the enciphered file and the foreign archive remain.
    EXPECT_EQ(Names(R"(C:\Dec)"), (std::vector<std::string>{"c.lxe", "c.zp1"}));
}

// ArchiveNameOf works on the last path component only: a dot in a folder name such as "dir.x" is
// not an extension, and a name without one simply gains ".zp1".
TEST_F(HiderEncDecTest, ArchiveNameReplacesTheLastExtension)
{
    const std::pair<std::string, std::string> cases[] = {
        {R"(C:\a.zp1.lxe)", R"(C:\a.zp1.zp1)"},
        {R"(C:\a.lxe)", R"(C:\a.zp1)"},
        {R"(C:\dir.x\data)", R"(C:\dir.x\data.zp1)"},
        {R"(C:\noext)", R"(C:\noext.zp1)"},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(ArchiveNameOf(path), expected) << "case: " << path;
}

} // namespace
} // namespace lumexa::filesecurity::hider
