/*
 * Checks how TBackgroundWork behaves on a simulated machine from MachineTest. It covers which
 * process owns the background work per machine, the start-up run that comes once per boot and only
 * with setting 23, and the session-end hook that runs only with setting 24. Record points OnEvent
 * at a mutex-guarded list, because the lines arrive on the runs' thread. A saved last run from
 * TSchedule shows that the hook's run reached its end.
 */
#include "core/BackgroundWork.h"

#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Schedule.h"
#include "core/SettingsManager.h"
#include "platform/Host.h"
#include "platform/Machine.h"
#include "support/MachineTest.h"

namespace lumexa::core {
namespace {

class BackgroundWorkTest : public test::MachineTest
{
protected:
    // The events raised, in order; they come from the runs' thread.
    void Record(TBackgroundWork& work)
    {
        work.OnEvent = [this](const std::string& line) {
            std::lock_guard lock(m_mutex);
            m_events.push_back(line);
        };
    }
    std::vector<std::string> Events()
    {
        // Returns a copy taken under the lock, so the caller can compare it while the runs' thread
        // may still append.
        std::lock_guard lock(m_mutex);
        return m_events;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_events;
};

TEST_F(BackgroundWorkTest, OneProcessPerMachineOwnsTheWork)
{
    auto first = std::make_unique<TBackgroundWork>();
    EXPECT_EQ(first->Acquire(machine()), TBackgroundOwner::ThisProcess);
    EXPECT_EQ(first->Acquire(machine()), TBackgroundOwner::ThisProcess); // asking again keeps it
    {
        TBackgroundWork second;
        // first already holds the machine's lock, so a second object on the same machine is
        // refused.
        EXPECT_EQ(second.Acquire(machine()), TBackgroundOwner::OtherProcess);
    }
    // Started and stopped: the lock goes with the object.
    first->Start();
    first->Stop();
    // Destroying the owner releases the lock, which lets a new object acquire it.
    first.reset();
    TBackgroundWork third;
    EXPECT_EQ(third.Acquire(machine()), TBackgroundOwner::ThisProcess);
}

TEST_F(BackgroundWorkTest, TheStartUpRunComesOncePerBootAndOnlyWithItem23)
{
    // The once-per-boot rule keys on the boot id, so nothing here can be checked without one.
    if (platform::HostBootId().empty())
        GTEST_SKIP() << "this host does not tell its boot id (/proc/sys/kernel/random/boot_id)";
    ASSERT_TRUE(TSettingsManager::WriteDate(21, 0));
    {
        TBackgroundWork work;
        // Setting 23 is off, so no start-up run is queued.
        EXPECT_FALSE(work.QueueStartupRun());
    }
    ASSERT_TRUE(TSettingsManager::WriteBool(23, true));
    {
        TBackgroundWork work;
        Record(work);
        EXPECT_TRUE(work.QueueStartupRun());
        work.WaitIdle();
        EXPECT_EQ(Events(),
                  (std::vector<std::string>{
                      "start-up: erasing", "run started: every enabled item", "run finished: every enabled item"}));
    }
    // The hook's run saves the last run.
    EXPECT_EQ(TSchedule::GetLastRun(), machine().Clock().Now());
    // The boot id is stored in the machine's state, so a later object on the same boot declines to
    // queue again.
    EXPECT_EQ(machine().ReadStateRecord("startup-run-boot"), platform::HostBootId());
    TBackgroundWork again;
    EXPECT_FALSE(again.QueueStartupRun());
}

TEST_F(BackgroundWorkTest, TheSessionsEndRunsTheHookOnlyWithItem24)
{
    ASSERT_TRUE(TSettingsManager::WriteDate(21, 0));
    TBackgroundWork work;
    Record(work);
    EXPECT_FALSE(work.RunShutdownHook());
    EXPECT_EQ(TSchedule::GetLastRun(), 0);

    ASSERT_TRUE(TSettingsManager::WriteBool(24, true));
    // Runs synchronously, so the last run is already saved when this returns true.
    EXPECT_TRUE(work.RunShutdownHook());
    // It returns when the run is over.
    EXPECT_EQ(TSchedule::GetLastRun(), machine().Clock().Now());
    EXPECT_EQ(Events().front(), "session ending: erasing first");
    EXPECT_EQ(Events().back(), "run finished: every enabled item");

    // Once stopped, nothing runs any more.
    work.Stop();
    // After Stop, the hook runs no more even with 24 set.
    EXPECT_FALSE(work.RunShutdownHook());
}

} // namespace
} // namespace lumexa::core
