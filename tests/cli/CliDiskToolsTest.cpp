/*
 * Tests the scan obsolete and remove commands through the CLI on a throwaway machine. Junk files
 * are written straight into the host tree behind drive C:. The commands are then checked by their
 * JSON or text output, exit codes and registry settings, and by what is left on disk and in the
 * erase summary file. Registry values that the commands must read are written through a second
 * opening of the machine inside the test. The roots for a scan come from the arguments, from the
 * wizard's stored choice, or from the fixed drives.
 */
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "CliFixture.h"
#include "platform/FileSystem.h"
#include "platform/Machine.h"
#include "platform/Registry.h"
#include "platform/Types.h"
#include "support/MachineTest.h"
#include "support/TempDir.h"

namespace lumexa::app {
namespace {

// lumexa-cli scan obsolete and remove on a throwaway machine; junk lies on drive C: (the
// machine's own) and in a host folder beside it (drive Z:).
class CliDiskToolsTest : public CliFixture
{
protected:
    // Maps a path relative to drive C: to its host file under the machine root; for example,
    // Junk/a.tmp becomes <root>/drive_c/Junk/a.tmp.
    std::string DriveC(const std::string& relative) const { return m_root + "/drive_c/" + relative; }
    void Put(const std::string& hostPath, const std::string& contents = "junk")
    {
        // Parent folders are created first so that paths several levels deep can be written in one
        // call.
        std::filesystem::create_directories(std::filesystem::path(hostPath).parent_path());
        test::WriteHostFile(hostPath, contents);
    }
    // Keeps the files' order as the command printed it, so comparisons also check the order of the
    // results.
    static std::vector<std::string> Paths(const nlohmann::json& doc)
    {
        std::vector<std::string> paths;
        for (const auto& file : doc["files"])
            paths.push_back(file["path"]);
        return paths;
    }
    nlohmann::json ScanJson(std::vector<std::string> roots)
    {
        // The subcommand and --json go before the roots, so an empty list makes the command choose
        // its own roots.
        roots.insert(roots.begin(), {"scan", "obsolete", "--json"});
        const CliRun run = Cli(roots);
        EXPECT_EQ(run.code, 0) << run.err;
        // Parsing without exceptions turns bad output into a discarded value; callers then fail on
        // is_object or on the path comparison instead of throwing.
        return nlohmann::json::parse(run.out, nullptr, false);
    }
};

TEST_F(CliDiskToolsTest, ScanFindsJunkByTheDefaultMasksAndNeverFollowsLinks)
{
    // These ten bytes plus four each for deep/b.BAK and setuplog.txt ("junk" by default) give the
    // expected size of 18.
    Put(DriveC("Junk/a.tmp"), "0123456789");
    Put(DriveC("Junk/keep.txt"));
    Put(DriveC("Junk/deep/b.BAK"));
    Put(DriveC("Junk/readme")); // "*.*"-like masks need a dot; none matches
    // Expected in the results despite its .txt extension, unlike keep.txt, so matching depends on
    // the whole name and not only on the extension.
    Put(DriveC("Junk/setuplog.txt"));
    const std::string outside = m_dir.Path() + "/outside";
    Put(outside + "/linked.tmp");
    // Both links point outside C:\Junk; linked.tmp must not appear through either the folder link
    // or the file link.
    std::filesystem::create_directory_symlink(outside, DriveC("Junk/link"));
    std::filesystem::create_symlink(outside + "/linked.tmp", DriveC("Junk/filelink.tmp"));

    const nlohmann::json doc = ScanJson({R"(C:\Junk)"});
    ASSERT_TRUE(doc.is_object());
    EXPECT_EQ(Paths(doc),
              (std::vector<std::string>{R"(C:\Junk\a.tmp)", R"(C:\Junk\deep\b.BAK)", R"(C:\Junk\setuplog.txt)"}))
        << doc.dump();
    EXPECT_EQ(doc["count"], 3);
    EXPECT_EQ(doc["size"], 18);
    EXPECT_EQ(doc["roots"], nlohmann::json::array({R"(C:\Junk)"}));

    const CliRun text = Cli({"scan", "obsolete", R"(C:\Junk\deep)"});
    EXPECT_EQ(text.code, 0) << text.err;
    // In text mode, each file is printed as its size and path, followed by a count and a total
    // line.
    EXPECT_EQ(text.out, "4 C:\\Junk\\deep\\b.BAK\n1 file(s), 4 B\n");
}

TEST_F(CliDiskToolsTest, ScanRootsComeFromTheArgumentsTheWizardOrTheFixedDrives)
{
    Put(DriveC("a/x.tmp"));
    Put(DriveC("b/y.tmp"));
    Put(DriveC("b/c/z.tmp"));
    // A root inside another is scanned once.
    EXPECT_EQ(Paths(ScanJson({R"(C:\b\c)", R"(C:\b\)"})),
              (std::vector<std::string>{R"(C:\b\c\z.tmp)", R"(C:\b\y.tmp)"}));
    // Without roots: the machine's fixed drives, never Z: (the host).
    const std::vector<std::string> all = Paths(ScanJson({}));
    // Other fixed drives may hold matching files too, so this checks only that x.tmp is present
    // and that every result is on C:.
    EXPECT_NE(std::find(all.begin(), all.end(), R"(C:\a\x.tmp)"), all.end());
    for (const std::string& path : all)
        EXPECT_EQ(path.substr(0, 2), "C:") << path;
    // The wizard's stored drives and folders win over the fixed drives.
    {
        auto machine = test::OpenMachine(m_root);
        ASSERT_TRUE(machine);
        auto& registry = machine->Registry();
        // C:\nowhere does not exist, and only x.tmp under C:\a is expected, so a stored root that
        // is missing is skipped without an error.
        ASSERT_TRUE(registry.Create(platform::HKEY_LOCAL_MACHINE, R"(Software\Drives\Absolute)")
                        ->SetString("Disk", R"(C:\a,C:\nowhere)"));
        EXPECT_EQ(Paths(ScanJson({})), std::vector<std::string>{R"(C:\a\x.tmp)"});
        // Folders to skip and the masks come from the obsolete files cleaner's settings.
        auto options = registry.Create(platform::HKEY_LOCAL_MACHINE, R"(Software\TempOption)");
        // The quoted entry keeps a comma inside one folder name; the result below shows C:\b\c
        // skipped while C:\b itself is still scanned.
        ASSERT_TRUE(options->SetString("Folders", R"("C:\b, old",C:\b\c)"));
        ASSERT_TRUE(options->SetString("CklFolders", "1,"));
    }
    EXPECT_EQ(Paths(ScanJson({R"(C:\b)"})), std::vector<std::string>{R"(C:\b\y.tmp)"});
}

TEST_F(CliDiskToolsTest, UsageErrorsExitWithTwo)
{
    // Each line is refused before any work is done: no scan kind, an unknown kind, no --tag, a
    // refused tag value, an unknown --for or --in-use value, or no path.
    const std::vector<std::vector<std::string>> bad = {
        {"scan"},
        {"scan", "nothing"},
        {"remove", "C:\\a.tmp"},
        {"remove", "--tag", "18", "--yes", "C:\\a.tmp"},
        {"remove", "--tag", "1", "--for", "everything", "--yes", "C:\\a.tmp"},
        {"remove", "--tag", "1", "--in-use", "wait", "--yes", "C:\\a.tmp"},
        {"remove", "--tag", "1", "--yes"},
    };
    for (const auto& args : bad) {
        const CliRun run = Cli(args);
        EXPECT_EQ(run.code, 2) << args[0] << " " << (args.size() > 1 ? args[1] : "") << ": " << run.err;
    }
    // A missing root is a failure at run time with code 1, not a usage error, and the message
    // names the root.
    const CliRun missing = Cli({"scan", "obsolete", R"(C:\nowhere)"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find(R"(C:\nowhere)"), std::string::npos);
}

TEST_F(CliDiskToolsTest, RemoveNeedsConfirmationAndRecordsTheStatistics)
{
    Put(DriveC("r/a.tmp"), "0123456789");
    Put(DriveC("r/b.tmp"), "01234");
    // No --yes and no answer: nothing is removed.
    CliRun run = Cli({"remove", "--tag", "1", R"(C:\r\a.tmp)"});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("nothing was removed"), std::string::npos) << run.err;
    EXPECT_TRUE(std::filesystem::exists(DriveC("r/a.tmp")));
    // The question answered yes.
    run = Cli({"remove", "--tag", "1", R"(C:\r\a.tmp)"}, "y\n");
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.err.find("Delete selected files?"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(DriveC("r/a.tmp")));
    // --yes, the duplicates counter, a zip first.
    run = Cli({"remove", "--tag", "5", "--for", "duplicates", "--yes", R"(C:\r\b.tmp)"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out,
              "removed C:\\r\\b.tmp\n1 of 1 file(s) removed, 5 bytes; method: ZIP Files First Then > Erase "
              "Permanently\n");
    EXPECT_TRUE(std::filesystem::exists(m_root + "/drive_c/Program Files/Lumexa/Backup/LXB_2009_10_30_17_5_9.zip") ||
                !std::filesystem::is_empty(m_root + "/drive_c/Program Files/Lumexa/Backup"));
    const std::string stats = test::ReadHostFile(m_root + "/drive_c/Program Files/Lumexa/Reports/EraseSummary.ini");
    // a.tmp's 10 bytes go to ObsoleteCleaner, and b.tmp's 5 bytes go to DuplicateCleaner because
    // of --for duplicates.
    EXPECT_NE(stats.find("ObsoleteCleaner=10"), std::string::npos) << stats;
    EXPECT_NE(stats.find("DuplicateCleaner=5"), std::string::npos) << stats;
}

TEST_F(CliDiskToolsTest, RemoveReportsFilesItCouldNotRemove)
{
    Put(DriveC("f/there.tmp"), "abc");
    Put(DriveC("f/held.tmp"), "held");
    auto machine = test::OpenMachine(m_root);
    ASSERT_TRUE(machine);
    // Opening with no sharing keeps held.tmp in use for both passes of the loop, because the
    // handle lives until the test ends.
    auto held = machine->Files().CreateFile(
        R"(C:\f\held.tmp)", platform::GENERIC_READ, platform::FILE_SHARE_NONE, platform::Disposition::OpenExisting);
    ASSERT_TRUE(held);

    // Both in-use modes must fail on held.tmp and leave it in place; only the message differs.
    for (const char* inUse : {"skip", "try"}) {
        SCOPED_TRACE(inUse);
        // Written again on each pass, because the pass before removed it.
        Put(DriveC("f/there.tmp"), "abc");
        const CliRun run = Cli({"remove",
                                "--tag",
                                "6",
                                "--in-use",
                                inUse,
                                "--yes",
                                R"(C:\f\gone.tmp)",
                                R"(C:\f\there.tmp)",
                                R"(C:\f\held.tmp)"});
        EXPECT_EQ(run.code, 1);
        EXPECT_NE(run.err.find(std::string(R"(C:\f\held.tmp is in use; )") +
                               (std::string(inUse) == "skip" ? "skipped" : "trying anyway")),
                  std::string::npos)
            << run.err;
        // gone.tmp never existed and held.tmp stays, so 2 of the 3 named files are not removed.
        EXPECT_NE(run.err.find("2 file(s) were not removed"), std::string::npos) << run.err;
        EXPECT_NE(run.out.find("removed C:\\f\\there.tmp\n1 of 3 file(s) removed, 3 bytes"), std::string::npos)
            << run.out;
        EXPECT_TRUE(std::filesystem::exists(DriveC("f/held.tmp")));
    }
}

} // namespace
} // namespace lumexa::app
