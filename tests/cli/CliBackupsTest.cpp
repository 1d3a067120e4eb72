/*
 * Drives the lumexa-cli backups commands end to end against a throwaway machine folder from
 * CliFixture, checking exit codes, JSON and text output, and the host files on drive C:. Each test
 * creates files with Put, runs commands through Cli, then inspects the Backup folder and the
 * restored files. A new backup is found by comparing BackupNames before and after a remove, so the
 * tests never depend on how backup names are formed. Usage mistakes are expected to exit with 2
 * and refused operations with 1.
 */
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "CliFixture.h"
#include "support/TempDir.h"

namespace lumexa::app {
namespace {

// lumexa-cli backups on a throwaway machine: backups made by `remove --tag 3` (".bcf") and
// `--tag 5` (zip), each followed by a plain deletion, all on drive C:.
class CliBackupsTest : public CliFixture
{
protected:
    // Maps a forward-slash path relative to drive C: onto its host folder, e.g. "docs/a.txt"
    // becomes m_root + "/drive_c/docs/a.txt".
    std::string DriveC(const std::string& relative) const { return m_root + "/drive_c/" + relative; }
    std::string BackupDir() const { return DriveC("Program Files/Lumexa/Backup"); }
    void Put(const std::string& relative, const std::string& contents)
    {
        // Creates missing parent folders first so that writing into a fresh tree such as docs/
        // does not fail.
        std::filesystem::create_directories(std::filesystem::path(DriveC(relative)).parent_path());
        test::WriteHostFile(DriveC(relative), contents);
    }
    std::vector<std::string> BackupNames() const
    {
        std::vector<std::string> names;
        // The Backup folder may not exist before the first backup, and without this check
        // directory_iterator would throw.
        if (std::filesystem::exists(BackupDir()))
            for (const auto& entry : std::filesystem::directory_iterator(BackupDir()))
                names.push_back(entry.path().filename().string());
        // Sorted so the result does not depend on directory iteration order.
        std::sort(names.begin(), names.end());
        return names;
    }
    nlohmann::json Json(const std::vector<std::string>& args)
    {
        const CliRun run = Cli(args);
        EXPECT_EQ(run.code, 0) << run.err;
        // Parsing without exceptions yields a discarded value on malformed output, so a broken
        // reply fails the expectations that follow instead of aborting the test.
        return nlohmann::json::parse(run.out, nullptr, false);
    }
};

TEST_F(CliBackupsTest, ListShowRestoreAndDeleteABackupOfEachKind)
{
    // Each pass makes, inspects, restores and finally deletes one backup, so the folder holds no
    // backup from the previous pass.
    for (const std::string tag : {"3", "5"}) {
        SCOPED_TRACE("tag " + tag);
        Put("docs/a.txt", "first");
        Put("docs/b.txt", "second file");
        const std::vector<std::string> before = BackupNames();
        ASSERT_EQ(Cli({"remove", "--tag", tag, "--yes", R"(C:\docs\a.txt)", R"(C:\docs\b.txt)"}).code, 0);
        std::vector<std::string> after = BackupNames();
        // Exactly one new file must appear; the loop below picks the one name that is absent from
        // the earlier snapshot.
        ASSERT_EQ(after.size(), before.size() + 1);
        std::string name;
        for (const std::string& made : after)
            if (std::find(before.begin(), before.end(), made) == before.end())
                name = made;

        const nlohmann::json list = Json({"backups", "list", "--json"});
        bool listed = false;
        for (const auto& backup : list["backups"])
            if (backup["name"] == name) {
                listed = true;
                // Both removed files are counted in the backup.
                EXPECT_EQ(backup["files"], 2);
                EXPECT_EQ(backup["damaged"], false);
                // Tag 3 writes the .bcf format and tag 5 a zip, and the list reports this as the
                // backup's type.
                EXPECT_EQ(backup["type"], tag == "3" ? "bcf" : "zip");
            }
        EXPECT_TRUE(listed) << list.dump();

        const nlohmann::json show = Json({"backups", "show", name, "--json"});
        ASSERT_EQ(show["entries"].size(), 2u) << show.dump();
        EXPECT_EQ(show["entries"][0]["path"], R"(C:\docs\a.txt)");
        EXPECT_EQ(show["entries"][1]["path"], R"(C:\docs\b.txt)");
        // 11 is the length of "second file".
        EXPECT_EQ(show["entries"][1]["size"], 11);

        // One entry by name (any case), then all of them by the backup's host path.
        CliRun run = Cli({"backups", "restore", name, R"(c:\DOCS\b.txt)"});
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_NE(run.out.find("1 of 1 file(s) restored"), std::string::npos) << run.out;
        // Only the named entry comes back, so a.txt stays deleted.
        EXPECT_FALSE(std::filesystem::exists(DriveC("docs/a.txt")));
        EXPECT_EQ(test::ReadHostFile(DriveC("docs/b.txt")), "second file");
        // Overwriting b.txt shows that the full restore replaces existing files with the backed-up
        // contents.
        Put("docs/b.txt", "changed");
        run = Cli({"backups", "restore", BackupDir() + "/" + name});
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(test::ReadHostFile(DriveC("docs/a.txt")), "first");
        EXPECT_EQ(test::ReadHostFile(DriveC("docs/b.txt")), "second file");

        run = Cli({"backups", "restore", name, R"(C:\docs\other.txt)"});
        // Naming an entry that the backup does not hold fails with exit code 1.
        EXPECT_EQ(run.code, 1);
        EXPECT_NE(run.err.find("is not in"), std::string::npos) << run.err;

        run = Cli({"backups", "delete", name});
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_FALSE(std::filesystem::exists(BackupDir() + "/" + name));
    }
}

TEST_F(CliBackupsTest, ADamagedBackupIsListedAsDamagedAndRestoresNothing)
{
    Put("docs/a.txt", "current");
    // A .bcf file whose contents the tool must report as damaged.
    Put("Program Files/Lumexa/Backup/LXB_2020_1_1_0_0_0.bcf", std::string("\x05\x00\x00\x00", 4) + "short");
    const nlohmann::json list = Json({"backups", "list", "--json"});
    ASSERT_EQ(list["backups"].size(), 1u) << list.dump();
    EXPECT_EQ(list["backups"][0]["damaged"], true);
    // The text output says damaged as well.
    EXPECT_NE(Cli({"backups", "list"}).out.find("damaged"), std::string::npos);

    for (const std::vector<std::string>& args : {std::vector<std::string>{"backups", "show", "LXB_2020_1_1_0_0_0.bcf"},
                                                 {"backups", "restore", "LXB_2020_1_1_0_0_0.bcf"}}) {
        const CliRun run = Cli(args);
        EXPECT_EQ(run.code, 1) << args[1];
        EXPECT_NE(run.err.find("damaged"), std::string::npos) << run.err;
    }
    // The refused restore must leave the current file untouched.
    EXPECT_EQ(test::ReadHostFile(DriveC("docs/a.txt")), "current");
}

TEST_F(CliBackupsTest, UsageAndWhatIsNotABackup)
{
    // A missing subcommand, a missing backup name and an extra argument to list are all usage
    // errors with exit code 2.
    const std::vector<std::vector<std::string>> usage = {
        {"backups"}, {"backups", "show"}, {"backups", "restore"}, {"backups", "delete"}, {"backups", "list", "x"}};
    for (const auto& args : usage)
        EXPECT_EQ(Cli(args).code, 2) << (args.size() > 1 ? args[1] : args[0]);

    Put("docs/keep.txt", "not a backup");
    // Each failure pairs arguments with a phrase its error message must contain: a missing backup,
    // a folder, and an ordinary file that is not a backup.
    const struct
    {
        std::vector<std::string> args;
        const char* says;
    } failures[] = {
        {{"backups", "show", "LXB_missing.bcf"}, "does not exist"},
        {{"backups", "restore", R"(C:\docs)"}, "is a folder"},
        {{"backups", "delete", R"(C:\docs\keep.txt)"}, "is not a backup"},
    };
    for (const auto& failure : failures) {
        const CliRun run = Cli(failure.args);
        EXPECT_EQ(run.code, 1) << failure.args[1];
        EXPECT_NE(run.err.find(failure.says), std::string::npos) << run.err;
    }
    // The refused delete must not remove the ordinary file.
    EXPECT_TRUE(std::filesystem::exists(DriveC("docs/keep.txt")));
}

} // namespace
} // namespace lumexa::app
