/*
 * Exercises the shred and wipe commands on a throwaway machine. The shred tests write files into a
 * host temporary folder, then check the printed lines, the report file written to drive C: and the
 * shredder counter of the erase summary. The wipe tests first shrink drive C: by rewriting
 * machine.ini so that a known amount is free. They then check the progress lines, the confirmation
 * prompt, a failing result and the drives that are refused. Machine and LeaveFreeOnC open the
 * machine inside the test process, and TearDown clears the current machine afterwards.
 */
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CliFixture.h"
#include "core/EraseSummary.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/Machine.h"
#include "support/MachineTest.h"
#include "support/TempDir.h"

namespace lumexa::app {
namespace {

// Every output check is a substring search, so the assertions do not depend on the order of lines
// or on other lines around the expected text.
bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class CliDiskCleanTest : public CliFixture
{
protected:
    // Opens the machine in the test, as a second process would, and makes it current.
    std::shared_ptr<platform::Machine> Machine()
    {
        // Dropping the current machine first releases any earlier opening before the directory is
        // opened again; the new opening is then made current so that code reading the current
        // machine works on it.
        platform::Machine::SetCurrent(nullptr);
        auto machine = test::OpenMachine(Root());
        platform::Machine::SetCurrent(machine);
        return machine;
    }

    // Cuts drive C: down so that `free` bytes are free on it, and sets a quota when given.
    void LeaveFreeOnC(std::uint64_t free, std::uint64_t quota = 0)
    {
        // Used bytes are measured on the machine as it is, so a capacity of used + free leaves
        // exactly `free` bytes free; for example, 5 MiB used and free = 2 MiB gives a capacity of
        // 7 MiB.
        std::uint64_t used = 0;
        {
            auto machine = Machine();
            const auto space = machine->Files().GetDiskFreeSpaceEx("C:\\");
            ASSERT_TRUE(space);
            used = space->totalBytes - space->totalFreeBytes;
            // Releasing it as current inside the block lets the opening end with the block, before
            // machine.ini is rewritten on the host side.
            platform::Machine::SetCurrent(nullptr);
        }
        auto ini = platform::IniDocument::Parse(test::ReadHostFile(Root() + "/machine.ini"));
        ini.Set("drive.C", "capacity", std::to_string(used + free));
        // The quota is always written, as 0 when none is given, which replaces any earlier value
        // in the file.
        ini.Set("drive.C", "quota", std::to_string(quota));
        test::WriteHostFile(Root() + "/machine.ini", ini.Serialize());
    }

    void TearDown() override { platform::Machine::SetCurrent(nullptr); }
};

TEST_F(CliDiskCleanTest, ShredErasesFilesAndFoldersWritesTheReportAndTheStatistic)
{
    const test::TempDir host;
    test::WriteHostFile(host / "a.txt", "12345");
    test::WriteHostFile(host / "tree/b.txt", "123");
    test::WriteHostFile(host / "tree/sub/c.txt", "12");
    const CliRun run = Cli({"shred",
                            "--method",
                            "5",
                            "--passes",
                            "1",
                            "--pattern",
                            "zero",
                            host / "a.txt",
                            host / "tree",
                            host / "missing.txt"});
    // The exit code 1 comes from missing.txt alone; the two existing items are still shredded, as
    // the checks below show.
    EXPECT_EQ(run.code, 1) << run.err;
    EXPECT_TRUE(Has(run.out, "Method: Custom - User Defined (1 pass(es) of zeros)\n")) << run.out;
    EXPECT_TRUE(Has(run.out, "erased 5 " + WindowsPathOf(host / "a.txt") + "\n")) << run.out;
    EXPECT_TRUE(Has(run.out, "erased 3 " + WindowsPathOf(host / "tree/b.txt") + "\n")) << run.out;
    // 5 + 3 + 2 bytes: a.txt plus the two files found by walking into tree and its subfolder.
    EXPECT_TRUE(Has(run.out, "Shredded 10 B (10 bytes)\n")) << run.out;
    EXPECT_TRUE(Has(run.err, host / "missing.txt" + ": no such file or folder")) << run.err;
    EXPECT_TRUE(Has(run.err, "1 file(s) or folder(s) could not be shredded")) << run.err;
    EXPECT_FALSE(std::filesystem::exists(host / "a.txt"));
    EXPECT_FALSE(std::filesystem::exists(host / "tree"));

    auto machine = Machine();
    const std::string reportLine = "Report: ";
    const std::size_t at = run.out.find(reportLine);
    ASSERT_NE(at, std::string::npos) << run.out;
    // The path runs from just after "Report: " to the end of that line, so its length is the
    // newline position minus the start of the path.
    const std::string report = run.out.substr(at + reportLine.size(), run.out.find('\n', at) - at - reportLine.size());
    EXPECT_TRUE(report.starts_with("C:\\Program Files\\Lumexa\\Reports\\Custom Erasing\\")) << report;
    const std::string lines = machine->Files().ReadWholeFile(report).value_or("");
    // Each report line is a Windows path, a comma and a byte count, ended by CRLF; files inside
    // shredded folders are listed one by one.
    EXPECT_TRUE(Has(lines, WindowsPathOf(host / "a.txt") + ",5\r\n")) << lines;
    EXPECT_TRUE(Has(lines, WindowsPathOf(host / "tree/sub/c.txt") + ",2\r\n")) << lines;
    // The shredder counter holds the same 10 bytes that the shred run printed.
    EXPECT_EQ(core::TEraseSummary().FShredder, 10);
}

TEST_F(CliDiskCleanTest, ShredWithNothingToShredSaysSo)
{
    const CliRun run = Cli({"shred", Dir().Path() + "/nothing-here"});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(Has(run.err, "You must select at least one file or folder to shred")) << run.err;
    // A refused method is a usage error with code 2, while a path with nothing to shred gives 1.
    EXPECT_EQ(Cli({"shred", "--method", "6", Dir().Path()}).code, 2) << "analysis is no shredding method";
}

TEST_F(CliDiskCleanTest, WipeFillsTheFreeSpaceShowsProgressAndPrintsTheRestartNotice)
{
    // 2u << 20 is 2,097,152 bytes, the free space that the first progress line shows and the last
    // one shows as written.
    LeaveFreeOnC(2u << 20);
    const CliRun run = Cli({"wipe", "--method", "5", "--passes", "1", "--pattern", "zero", "c", "--yes"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(Has(run.out, "Method: Custom - User Defined (1 pass(es) of zeros)\n")) << run.out;
    EXPECT_TRUE(Has(run.out,
                    "C:\\  Current Status: FILLING UNUSED SPACE  Progress: 0%  Written: 0 Bytes  "
                    "Free Space Available: 2,097,152 Bytes\n"))
        << run.out;
    EXPECT_TRUE(Has(run.out, "Current Status: WIPING UNUSED SPACE  Progress: 100%  Written: 2,097,152 Bytes"))
        << run.out;
    EXPECT_TRUE(Has(run.out, "Done! ")) << run.out;
    EXPECT_TRUE(Has(run.err, "To complete the Disk Wipe process, you need to restart your computer.")) << run.err;
    EXPECT_TRUE(Has(run.err, "lumexa-cli machine reboot")) << run.err;
    // After the wipe, no CleanDir folder is left on drive C: of the host tree.
    EXPECT_FALSE(std::filesystem::exists(Root() + "/drive_c/CleanDir"));
}

TEST_F(CliDiskCleanTest, WipeAsksFirstNamingWhatItWillFill)
{
    LeaveFreeOnC(1u << 20);
    // The answer "n" on standard input cancels the wipe, so the exit code is 1 and no progress
    // line reaches standard output.
    const CliRun run = Cli({"wipe", "C:\\"}, "n\n");
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(Has(run.err, "C:\\  1.00 MB (1,048,576 bytes) free on the machine's virtual drive")) << run.err;
    EXPECT_TRUE(Has(run.err, "Do you want to continue? [y/N]")) << run.err;
    EXPECT_TRUE(Has(run.err, "cancelled; nothing was written")) << run.err;
    EXPECT_FALSE(Has(run.out, "FILLING")) << run.out;
}

TEST_F(CliDiskCleanTest, WipeGivesResultCodesAsTheirMessages)
{
    // With 2 MiB free but a quota of 1 MiB, the wipe is expected to end with the not-enough-room
    // message and a count of one failed drive.
    LeaveFreeOnC(2u << 20, 1u << 20);
    const CliRun run = Cli({"wipe", "C:", "--yes", "--method", "5"});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(Has(run.err, "lumexa-cli: There is not enough room on the disk to complete the process C:\\\n"))
        << run.err;
    EXPECT_TRUE(Has(run.err, "1 drive(s) could not be wiped")) << run.err;
}

TEST_F(CliDiskCleanTest, WipeRefusesWhatItMustNotFill)
{
    const test::TempDir host;
    ASSERT_EQ(Cli({"machine", "drive", "add", "E", host.Path()}).code, 0);
    // E: is a folder drive and R: a CD-ROM drive, both on the same host folder, so that the cases
    // below can check the type rule apart from the folder rule.
    ASSERT_EQ(Cli({"machine", "drive", "add", "R", host.Path(), "--type", "cdrom"}).code, 0);
    struct Case
    {
        std::string drive;
        int code;
        std::string message;
    };
    const Case cases[] = {
        {"E:", 1, "of the file system mounted at"},
        {"R", 1, "only fixed and removable drives are wiped"},
        {"Q:\\", 1, "Q:\\ is no drive of this machine"},
        {"C:\\Windows", 2, "is no drive"},
    };
    for (const Case& c : cases) {
        const CliRun run = Cli({"wipe", c.drive, "--yes"});
        EXPECT_EQ(run.code, c.code) << c.drive << "\n" << run.err;
        EXPECT_TRUE(Has(run.err, c.message)) << c.drive << "\n" << run.err;
    }
    // Every case must be refused before anything is written, so the shared host folder stays
    // empty.
    EXPECT_TRUE(std::filesystem::is_empty(host.Path()));
}

} // namespace
} // namespace lumexa::app
