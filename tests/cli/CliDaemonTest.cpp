/*
 * Runs the CLI's daemon command through the CliFixture helper, which returns the command's exit
 * code, standard output and standard error. The tests cover one pass over the due schedules, the
 * limit of one background process per machine through a named mutex, and the printed autostart
 * unit. TearDown clears the process-wide current machine so that no test inherits one.
 */
#include <string>

#include <gtest/gtest.h>

#include "CliFixture.h"
#include "platform/Machine.h"
#include "platform/NamedMutex.h"
#include "support/MachineTest.h"

namespace lumexa::app {
namespace {

class CliDaemonTest : public CliFixture
{
protected:
    // Runs after every test, including one that fails early, so the next test starts with no
    // current machine.
    void TearDown() override { platform::Machine::SetCurrent(nullptr); }
};

TEST_F(CliDaemonTest, OnceRunsADueScheduleAndSavesTheLastRun)
{
    ASSERT_EQ(Cli({"schedule", "set", "--kind", "hourly"}).code, 0); // never run: due at once
    const CliRun first = Cli({"daemon", "--once"});
    ASSERT_EQ(first.code, 0) << first.err;
    EXPECT_NE(first.out.find(" schedule due: erasing\n"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find(" run started: every enabled item\n"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find(" run finished: every enabled item\n"), std::string::npos) << first.out;
    EXPECT_NE(Cli({"settings", "get", "21"}).out.substr(0, 4), "1899") << "the last run was saved";

    // Run at once after the first pass, so the schedule saved by that pass must not be due yet.
    const CliRun second = Cli({"daemon", "--once"});
    ASSERT_EQ(second.code, 0) << second.err;
    EXPECT_EQ(second.out, "") << "due again only an hour after the run";
}

TEST_F(CliDaemonTest, OnlyOneProcessRunsTheBackgroundWorkOfAMachine)
{
    const auto machine = test::OpenMachine(Root());
    ASSERT_TRUE(machine);
    bool taken = false;
    // The test process takes the mutex itself and keeps it in `held`, so the daemon started by Cli
    // cannot take it and must exit with 1.
    const auto held = platform::NamedMutex::Create(*machine, "LumexaBackground", taken);
    ASSERT_TRUE(held && held->Owned());

    const CliRun run = Cli({"daemon", "--once"});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("another Lumexa process already runs"), std::string::npos) << run.err;
}

TEST_F(CliDaemonTest, PrintAutostartGivesAUserUnitForThisMachine)
{
    const CliRun run = Cli({"daemon", "--print-autostart"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("[Service]\nExecStart="), std::string::npos) << run.out;
    // The unit's command names this fixture's machine folder, so the daemon it starts works on the
    // same machine.
    EXPECT_NE(run.out.find(" --machine " + Root() + " daemon\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("WantedBy=default.target"), std::string::npos) << run.out;
}

} // namespace
} // namespace lumexa::app
