/*
 * Runs the lock, unlock and ciphers commands of lumexa-cli in-process on files the fixture writes
 * under a host folder. The tests cover several things. A lock replaces each file with a ".lxe"
 * file and an unlock brings the file back. Progress, summary and error lines must match the
 * expected wording. The optional backup zip must be written before anything is enciphered. A run
 * that meets any bad path or password must change nothing at all, not even the good paths given
 * with it. The tests read results from the exit code, the captured streams and the host files, and
 * the backup zips from the machine's program folder.
 */
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "CliFixture.h"
#include "app/Cli.h"
#include "support/TempDir.h"

namespace lumexa::app {
namespace {

// Runs lumexa-cli in-process on a throwaway machine; the files to lock lie in a host folder
// beside it (drive Z:).
class CliLockerTest : public CliFixture
{
protected:
    void SetUp() override
    {
        CliFixture::SetUp();
        // Creating the nested folders first lets the tests write files at any depth below them.
        std::filesystem::create_directories(m_files + "/sub/deeper");
        // The password file ends in a newline, which must not become part of the password.
        test::WriteHostFile(m_password, "correct horse\n");
    }

    // Unlike the hider tests, Host here names paths inside m_files.
    std::string Host(const std::string& name) const { return m_files + "/" + name; }
    bool HostExists(const std::string& name) const { return std::filesystem::exists(Host(name)); }
    // The Windows path the machine gives a host file (drive Z: is the host's root).
    std::string Windows(const std::string& name) const { return WindowsPathOf(Host(name)); }

    // Host folder of the machine's "LockerBackups".
    std::string Backups() const { return Root() + "/drive_c/Program Files/Lumexa/LockerBackups"; }

    std::string m_files = m_dir.Path() + "/files";
    std::string m_password = m_dir.Path() + "/password.txt";
};

TEST_F(CliLockerTest, LockThenUnlockRestoresFilesAndFolders)
{
    const std::string one(10000, 'x');
    test::WriteHostFile(Host("one.txt"), one);
    test::WriteHostFile(Host("sub/two.txt"), "two");
    test::WriteHostFile(Host("sub/deeper/three.txt"), "");

    // The folder "sub" comes before "one.txt" on the command line, yet the checks below expect the
    // loose file to be processed first.
    const CliRun lock = Cli({"lock",
                             "--cipher",
                             "Twofish",
                             "--hash",
                             "Haval (256bit, 5 passes)",
                             "--password-file",
                             m_password,
                             Host("sub"),
                             Host("one.txt")});
    EXPECT_EQ(lock.code, 0) << lock.err;
    // Files first, then the folder's files; the progress counts all three.
    EXPECT_NE(lock.out.find("one.txt [33%]\n"), std::string::npos) << lock.out;
    EXPECT_NE(lock.out.find("two.txt [66%]\n"), std::string::npos) << lock.out;
    EXPECT_NE(lock.out.find("three.txt [100%]\n"), std::string::npos) << lock.out;
    EXPECT_NE(lock.out.find("3 file(s) locked, 0 failed"), std::string::npos) << lock.out;
    EXPECT_LT(lock.out.find("one.txt"), lock.out.find("two.txt"));
    EXPECT_FALSE(HostExists("one.txt"));
    // A locked file is 48 bytes larger than the plain one, so even the empty three.txt becomes 48
    // bytes.
    EXPECT_EQ(std::filesystem::file_size(Host("one.txt.lxe")), 10000u + 48u);
    EXPECT_EQ(std::filesystem::file_size(Host("sub/deeper/three.txt.lxe")), 48u);

    // The password from standard input, with a CRLF line end, is the same password.
    const CliRun unlock =
        Cli({"unlock", "--cipher", "11", "--hash", "0", "--password-stdin", Host("one.txt.lxe"), Host("sub")},
            "correct horse\r\n");
    EXPECT_EQ(unlock.code, 0) << unlock.err;
    EXPECT_NE(unlock.out.find("3 file(s) decrypted, 0 files could not be decrypted because of wrong parameters"),
              std::string::npos)
        << unlock.out;
    EXPECT_EQ(test::ReadHostFile(Host("one.txt")), one);
    EXPECT_EQ(test::ReadHostFile(Host("sub/two.txt")), "two");
    EXPECT_EQ(test::ReadHostFile(Host("sub/deeper/three.txt")), "");
    // A successful unlock removes the ".lxe" file it came from.
    EXPECT_FALSE(HostExists("one.txt.lxe"));
    EXPECT_FALSE(HostExists("sub/two.txt.lxe"));
}

TEST_F(CliLockerTest, WrongPasswordFailsAndKeepsTheLockedFile)
{
    test::WriteHostFile(Host("a.txt"), "secret");
    ASSERT_EQ(
        Cli({"lock", "--cipher", "Rijndael", "--hash", "SHA256", "--password-file", m_password, Host("a.txt")}).code,
        0);
    const std::string locked = test::ReadHostFile(Host("a.txt.lxe"));
    const CliRun run =
        Cli({"unlock", "--cipher", "Rijndael", "--hash", "SHA256", "--password-stdin", Host("a.txt.lxe")}, "wrong");
    EXPECT_EQ(run.code, 1);
    // The full standard output is compared: a rejected line per file, then a summary that counts
    // the rejection apart from plain failures.
    EXPECT_EQ(run.out,
              "rejected " + Windows("a.txt.lxe") +
                  ": wrong password, cipher or hash [100%]\n"
                  "0 file(s) decrypted, 1 files could not be decrypted because of wrong parameters, 0 failed\n");
    EXPECT_NE(run.err.find("Wrong Parameters entered....Failed to unlock files"), std::string::npos) << run.err;
    // A wrong password must leave the locked file unchanged and create no plain file.
    EXPECT_EQ(test::ReadHostFile(Host("a.txt.lxe")), locked);
    EXPECT_FALSE(HostExists("a.txt"));
}

TEST_F(CliLockerTest, TakenNameFailsTheLockAndLongPasswordKeepsTheLockedFile)
{
    test::WriteHostFile(Host("a.txt"), "mine");
    test::WriteHostFile(Host("a.txt.lxe"), "not mine");
    // "a.txt.lxe" already exists as an unrelated file, so the lock has nowhere to write and must
    // fail without touching either file.
    const CliRun taken =
        Cli({"lock", "--cipher", "DES", "--hash", "MD5", "--password-file", m_password, Host("a.txt")});
    EXPECT_EQ(taken.code, 1);
    EXPECT_NE(taken.out.find("failed " + Windows("a.txt")), std::string::npos) << taken.out;
    EXPECT_NE(taken.err.find("Cannot encrypt data in selected files or folders"), std::string::npos) << taken.err;
    EXPECT_EQ(test::ReadHostFile(Host("a.txt")), "mine");
    EXPECT_EQ(test::ReadHostFile(Host("a.txt.lxe")), "not mine");

    test::WriteHostFile(Host("b.txt"), "long");
    // The same 27-character password locks and unlocks, yet the unlock is expected to end in the
    // kept state.
    const std::string password = "a password of 27 characters";
    ASSERT_EQ(Cli({"lock", "--cipher", "DES", "--hash", "MD5", "--password-stdin", Host("b.txt")}, password).code, 0);
    const CliRun kept =
        Cli({"unlock", "--cipher", "DES", "--hash", "MD5", "--password-stdin", Host("b.txt.lxe")}, password);
    // Deciphered but kept locked is not unlocked: the command says so and fails.
    EXPECT_EQ(kept.code, 1) << kept.err;
    // A "kept" line means the plain file was written but the ".lxe" remains; the summary counts it
    // in a separate column.
    EXPECT_NE(kept.out.find("kept " + Windows("b.txt.lxe") + ": "), std::string::npos) << kept.out;
    EXPECT_NE(kept.out.find("0 file(s) decrypted, 0 files could not be decrypted because of wrong parameters, 0 "
                            "failed, 1 written but kept locked\n"),
              std::string::npos)
        << kept.out;
    EXPECT_NE(kept.err.find("delete its .lxe yourself"), std::string::npos) << kept.err;
    // The deciphered contents are on disk even though the run exits with 1.
    EXPECT_EQ(test::ReadHostFile(Host("b.txt")), "long");
    EXPECT_TRUE(HostExists("b.txt.lxe"));
}

// The lock backup: a zip in "LockerBackups" of the machine's program folder, made before
// anything is enciphered.
TEST_F(CliLockerTest, BackupArchivesTheFilesBeforeLockingThem)
{
    test::WriteHostFile(Host("one.txt"), "first file");
    test::WriteHostFile(Host("sub/two.txt"), std::string(5000, 't'));
    // A file that already ends in ".lxe" is skipped by a folder run and left out of the backup, so
    // the zip holds 2 files.
    test::WriteHostFile(Host("sub/three.txt.lxe"), "locked already");
    const CliRun run = Cli({"lock",
                            "--cipher",
                            "Rijndael",
                            "--hash",
                            "SHA256",
                            "--password-file",
                            m_password,
                            "--backup",
                            Host("one.txt"),
                            Host("sub")});
    ASSERT_EQ(run.code, 0) << run.err;
    // rfind(..., 0) == 0 is a starts-with check: the backup line must be the first output.
    EXPECT_EQ(run.out.rfind("backup C:\\Program Files\\Lumexa\\LockerBackups\\", 0), 0u) << run.out;
    EXPECT_NE(run.out.find(".zip (2 file(s))\n"), std::string::npos) << run.out;
    EXPECT_LT(run.out.find("backup "), run.out.find("locked ")) << run.out;
    EXPECT_TRUE(HostExists("one.txt.lxe"));
    EXPECT_TRUE(HostExists("sub/two.txt.lxe"));

    std::vector<std::string> archives;
    // Exactly one archive is expected in the folder after one backup.
    for (const auto& entry : std::filesystem::directory_iterator(Backups()))
        archives.push_back(entry.path().string());
    ASSERT_EQ(archives.size(), 1u);
    const std::string zip = test::ReadHostFile(archives[0]);
    // Every zip begins with the local file header signature "PK\x03\x04".
    EXPECT_EQ(zip.rfind("PK\x03\x04", 0), 0u);
    // Entry names are the Windows paths without the drive (Z: is the host's root).
    const std::string folder = m_files.substr(1);
    EXPECT_NE(zip.find(folder + "/one.txt"), std::string::npos);
    EXPECT_NE(zip.find(folder + "/sub/two.txt"), std::string::npos);
    EXPECT_EQ(zip.find("three.txt.lxe"), std::string::npos) << "a locked file is not backed up";
}

TEST_F(CliLockerTest, BackupThatCannotBeWrittenLocksNothing)
{
    test::WriteHostFile(Host("one.txt"), "first file");
    std::filesystem::remove_all(Backups());
    // A plain file sits where the backup folder must go, so the backup cannot be created.
    test::WriteHostFile(Backups(), "a file where the folder belongs");
    const CliRun run = Cli({"lock",
                            "--cipher",
                            "Rijndael",
                            "--hash",
                            "SHA256",
                            "--password-file",
                            m_password,
                            "--backup",
                            Host("one.txt")});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("cannot create the folder C:\\Program Files\\Lumexa\\LockerBackups"), std::string::npos)
        << run.err;
    // Because the backup comes first, its failure stops the run before any file is enciphered.
    EXPECT_NE(run.err.find("nothing was locked"), std::string::npos) << run.err;
    EXPECT_EQ(test::ReadHostFile(Host("one.txt")), "first file");
    EXPECT_FALSE(HostExists("one.txt.lxe"));
}

TEST_F(CliLockerTest, BadArgumentsFail)
{
    test::WriteHostFile(Host("a.txt"), "x");
    struct Case
    {
        const char* name;
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {"unknown cipher", {"lock", "--cipher", "Rot13", "--hash", "SHA256", "--password-stdin"}, "no cipher named"},
        {"cipher index too big", {"lock", "--cipher", "12", "--hash", "SHA256", "--password-stdin"}, "no cipher named"},
        {"unknown hash", {"lock", "--cipher", "DES", "--hash", "SHA3", "--password-stdin"}, "no hash named"},
        {"no password", {"lock", "--cipher", "DES", "--hash", "MD5"}, "--password-file"},
        {"missing password file",
         {"lock", "--cipher", "DES", "--hash", "MD5", "--password-file", "/nonexistent/pw"},
         "cannot read the password file"},
    };
    for (Case& c : cases) {
        // Every case locks the same real file and gets "pw" on standard input, so only the named
        // fault can make it fail.
        c.args.push_back(Host("a.txt"));
        const CliRun run = Cli(c.args, "pw");
        EXPECT_EQ(run.code, 1) << "case: " << c.name;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << "case: " << c.name << ": " << run.err;
        // A rejected argument must leave the file unlocked.
        EXPECT_EQ(test::ReadHostFile(Host("a.txt")), "x") << "case: " << c.name;
    }
}

TEST_F(CliLockerTest, PathsAndPasswordsTheRunCannotTakeChangeNothing)
{
    test::WriteHostFile(Host("a.txt"), "x");
    test::WriteHostFile(Host("old.txt.lxe"), "locked before");
    // outside/victim.txt is reached only through the links, and the checks after each case show it
    // is never locked through them.
    test::WriteHostFile(Host("outside/victim.txt"), "victim");
    test::WriteHostFile(Host("one/docs/d.txt"), "d");
    test::WriteHostFile(Host("two/docs/e.txt"), "e");
    // two/a.txt shares its name with a.txt, which every case also passes, and this clash must fail
    // the whole run.
    test::WriteHostFile(Host("two/a.txt"), "same name as a.txt");
    test::WriteHostFile(Host("locked/f.txt.lxe"), "locked before");
    std::filesystem::create_symlink(Host("outside/victim.txt"), Host("link.txt"));
    std::filesystem::create_directory_symlink(Host("outside"), Host("dirlink"));
    struct Case
    {
        const char* name;
        const char* command;
        std::vector<std::string> paths;
        const char* password;
        std::string message;
    } cases[] = {
        {"empty password", "lock", {Host("a.txt")}, "\n", "the password is empty"},
        {"locked already", "lock", {Host("old.txt.lxe")}, "pw", " already ends in .lxe: it is not locked again"},
        {"not locked", "unlock", {Host("a.txt")}, "pw", " does not end in .lxe: it is not a locked file"},
        {"link to a file",
         "lock",
         {Host("link.txt")},
         "pw",
         Windows("link.txt") + ": a symbolic link to " + Windows("outside/victim.txt")},
        {"link to a folder",
         "lock",
         {Host("dirlink")},
         "pw",
         Windows("dirlink") + ": a symbolic link to " + Windows("outside")},
        {"missing", "lock", {Host("gone.txt")}, "pw", ": no such file or folder"},
        // The pages' folder and file rules, in the pages' words.
        {"two folders of one name",
         "lock",
         {Host("one/docs"), Host("two/docs")},
         "pw",
         "Folder already exists in the folder to be encrypted List."},
        {"a folder inside a given one",
         "lock",
         {Host("two"), Host("two/docs")},
         "pw",
         "Folder " + Windows("two/docs") + " is already included in folder " + Windows("two")},
        {"a folder with nothing to lock",
         "lock",
         {Host("locked")},
         "pw",
         "All files inside this folder are already encrypted...can't add this folder."},
        {"two files of one name", "lock", {Host("two/a.txt")}, "pw", "a file of that name is given already"},
    };
    for (const Case& c : cases) {
        // A good path beside the bad ones: it is not locked either.
        std::vector<std::string> args{c.command, "--cipher", "DES", "--hash", "MD5", "--password-stdin", Host("a.txt")};
        args.insert(args.end(), c.paths.begin(), c.paths.end());
        const CliRun run = Cli(args, c.password);
        EXPECT_EQ(run.code, 1) << "case: " << c.name;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << "case: " << c.name << ": " << run.err;
        if (std::string_view(c.name) != "empty password") {
            EXPECT_NE(run.err.find("nothing was "), std::string::npos) << "case: " << c.name << ": " << run.err;
        }
        EXPECT_EQ(test::ReadHostFile(Host("a.txt")), "x") << "case: " << c.name;
        // Each case must leave the shared files as they were, so the next case starts from the
        // same state.
        EXPECT_FALSE(HostExists("a.txt.lxe")) << "case: " << c.name;
        EXPECT_EQ(test::ReadHostFile(Host("old.txt.lxe")), "locked before") << "case: " << c.name;
        EXPECT_EQ(test::ReadHostFile(Host("outside/victim.txt")), "victim") << "case: " << c.name;
        EXPECT_EQ(test::ReadHostFile(Host("one/docs/d.txt")), "d") << "case: " << c.name;
        // The link itself must survive, not be replaced by a locked file.
        EXPECT_TRUE(std::filesystem::is_symlink(Host("link.txt"))) << "case: " << c.name;
    }
}

TEST_F(CliLockerTest, FolderRunsSkipLinksAndLoops)
{
    test::WriteHostFile(Host("tree/a.txt"), "a");
    test::WriteHostFile(Host("outside/victim.txt"), "victim");
    // tree/out leads outside the tree, tree/loop points back at the tree itself, and
    // tree/victim.txt is a file link; a folder run must follow none of them.
    std::filesystem::create_directory_symlink(Host("outside"), Host("tree/out"));
    std::filesystem::create_directory_symlink(Host("tree"), Host("tree/loop"));
    std::filesystem::create_symlink(Host("outside/victim.txt"), Host("tree/victim.txt"));
    const CliRun run = Cli(
        {"lock", "--cipher", "Rijndael", "--hash", "SHA256", "--password-file", m_password, "--backup", Host("tree")});
    ASSERT_EQ(run.code, 0) << run.err;
    // Each link gets its own "skipped" line naming its Windows path.
    for (const char* link : {"tree/loop", "tree/out", "tree/victim.txt"})
        EXPECT_NE(run.out.find("skipped " + Windows(link) + " (a link or mount point: not followed)\n"),
                  std::string::npos)
            << run.out;
    // Only tree/a.txt is a real file of the tree, so exactly one file is locked.
    EXPECT_NE(run.out.find("1 file(s) locked, 0 failed"), std::string::npos) << run.out;
    EXPECT_TRUE(HostExists("tree/a.txt.lxe"));
    EXPECT_EQ(test::ReadHostFile(Host("outside/victim.txt")), "victim");
    EXPECT_FALSE(HostExists("outside/victim.txt.lxe"));
    // The file link stays a link and its target stays plain.
    EXPECT_TRUE(std::filesystem::is_symlink(Host("tree/victim.txt")));
    // The backup holds the tree's own file only.
    std::vector<std::string> archives;
    for (const auto& entry : std::filesystem::directory_iterator(Backups()))
        archives.push_back(entry.path().string());
    ASSERT_EQ(archives.size(), 1u);
    const std::string zip = test::ReadHostFile(archives[0]);
    EXPECT_NE(zip.find("tree/a.txt"), std::string::npos);
    // The backup must not hold the linked file's contents or name.
    EXPECT_EQ(zip.find("victim"), std::string::npos);
}

TEST_F(CliLockerTest, CiphersListsBothCatalogues)
{
    const CliRun run = Cli({"ciphers", "--json"});
    ASSERT_EQ(run.code, 0) << run.err;
    const nlohmann::json doc = nlohmann::json::parse(run.out);
    // 12 ciphers and 10 hashes: index 8 is Rijndael, matching the options index used in the hider
    // test, and hash index 0 is Haval, matching the unlock by index above.
    ASSERT_EQ(doc["ciphers"].size(), 12u);
    ASSERT_EQ(doc["hashes"].size(), 10u);
    EXPECT_EQ(doc["ciphers"][8]["name"], "Rijndael");
    EXPECT_EQ(doc["ciphers"][8]["blockBits"], 128);
    EXPECT_EQ(doc["ciphers"][8]["largestKeyBits"], 256);
    EXPECT_EQ(doc["ciphers"][7]["largestKeyBits"], 1024);
    EXPECT_EQ(doc["hashes"][0]["name"], "Haval (256bit, 5 passes)");
    EXPECT_EQ(doc["hashes"][9]["digestBits"], 192);
    // The JSON also gives the rule for the effective key size as text containing "min(".
    EXPECT_NE(doc["effectiveKeyRule"].get<std::string>().find("min("), std::string::npos);

    const CliRun text = Cli({"ciphers"});
    EXPECT_EQ(text.code, 0);
    // In the text listing, cipher rows carry two numbers after the name and hash rows carry one.
    EXPECT_NE(text.out.find("  5  Thin Ice  64  64\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("  3  RipeMD-128  128\n"), std::string::npos) << text.out;
}

} // namespace
} // namespace lumexa::app
