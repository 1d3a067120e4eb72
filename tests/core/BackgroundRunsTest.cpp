#include "core/BackgroundRuns.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/Schedule.h"
#include "core/SettingsManager.h"
#include "platform/Machine.h"
#include "support/MachineTest.h"

namespace lumexa::core {
namespace {

// A runner the test holds: each run waits until the test lets it end (or it is asked to stop).
class THeldRunner
{
public:
    TBackgroundRuns::TRunner Runner()
    {
        return [this](const TRunRequest& request, const std::atomic<bool>& stop) {
            std::unique_lock lock(m_mutex);
            int cleaner = 0;
            while (cleaner < CleanerCount && !request.cleaners.test(static_cast<std::size_t>(cleaner)))
                ++cleaner;
            m_started.push_back(request.hook ? "hook" : "cleaner " + std::to_string(cleaner));
            m_changed.notify_all();
            // The stop flag comes with no notification of ours: look at it now and then.
            while (m_release == 0 && !stop.load())
                m_changed.wait_for(lock, std::chrono::milliseconds(10));
            if (m_release > 0)
                --m_release;
        };
    }
    void Release()
    {
        std::lock_guard lock(m_mutex);
        ++m_release;
        m_changed.notify_all();
    }
    // Waits (bounded, for a runner that never starts) until `count` runs have started.
    std::vector<std::string> Started(std::size_t count)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_started.size() >= count; });
        return m_started;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_started;
    int m_release = 0;
};

class BackgroundRunsTest : public test::MachineTest
{
};

TEST_F(BackgroundRunsTest, RunsQueueOneAtATimeAndRepeatsMerge)
{
    THeldRunner held;
    std::vector<std::string> events;
    std::mutex eventsMutex;
    {
        TBackgroundRuns runs(held.Runner());
        runs.OnEvent = [&](const std::string& line) {
            std::lock_guard lock(eventsMutex);
            events.push_back(line);
        };
        ASSERT_TRUE(runs.QueueHookRun());
        ASSERT_EQ(held.Started(1), std::vector<std::string>{"hook"});
        // A due schedule checked again while its run goes on starts nothing more.
        EXPECT_FALSE(runs.QueueHookRun());
        // Two browser exits of one cleaner while a run goes on: one run of it.
        EXPECT_TRUE(runs.QueueCleanerRun(CleanerFireFox));
        EXPECT_FALSE(runs.QueueCleanerRun(CleanerFireFox));
        EXPECT_TRUE(runs.QueueCleanerRun(CleanerOpera));
        EXPECT_FALSE(runs.QueueCleanerRun(CleanerCount)) << "no such cleaner";

        held.Release();
        EXPECT_EQ(held.Started(2), (std::vector<std::string>{"hook", "cleaner 6"})) << "never two at once";
        EXPECT_TRUE(runs.QueueHookRun()) << "the hook's run has ended";
        held.Release();
        held.Release();
        held.Release();
        runs.WaitIdle();
        EXPECT_EQ(held.Started(4), (std::vector<std::string>{"hook", "cleaner 6", "cleaner 5", "hook"}));
    }
    std::lock_guard lock(eventsMutex);
    EXPECT_EQ(events,
              (std::vector<std::string>{"run started: every enabled item",
                                        "run finished: every enabled item",
                                        "run started: cleaner 6",
                                        "run finished: cleaner 6",
                                        "run started: cleaner 5",
                                        "run finished: cleaner 5",
                                        "run started: every enabled item",
                                        "run finished: every enabled item"}));
}

TEST_F(BackgroundRunsTest, StopDropsWhatIsQueuedAndEndsTheRunningRun)
{
    THeldRunner held;
    TBackgroundRuns runs(held.Runner());
    std::vector<std::string> events;
    runs.OnEvent = [&events](const std::string& line) { events.push_back(line); };
    ASSERT_TRUE(runs.QueueCleanerRun(CleanerInternetExplorer));
    ASSERT_EQ(held.Started(1).size(), 1u);
    ASSERT_TRUE(runs.QueueCleanerRun(CleanerFireFox));

    runs.Stop();
    runs.WaitIdle();

    EXPECT_EQ(held.Started(1), std::vector<std::string>{"cleaner 2"});
    EXPECT_EQ(events, (std::vector<std::string>{"run started: cleaner 2", "run stopped: cleaner 2"}));
}

// Closing a browser queues a run of its cleaner only when its "Erase Tracks on Closing" is set;
// Chrome's closing starts nothing.
TEST_F(BackgroundRunsTest, AClosedBrowserQueuesItsCleanerWhenItsSettingIsSet)
{
    THeldRunner held;
    TBackgroundRuns runs(held.Runner());
    EXPECT_FALSE(QueueRunForClosedBrowser(runs, "firefox-esr")) << "item 125 not set";
    ASSERT_TRUE(TSettingsManager::WriteBool(125, true));
    ASSERT_TRUE(TSettingsManager::WriteBool(126, true));
    EXPECT_FALSE(QueueRunForClosedBrowser(runs, "chrome.exe"));
    EXPECT_FALSE(QueueRunForClosedBrowser(runs, "chromium"));
    EXPECT_TRUE(QueueRunForClosedBrowser(runs, "FIREFOX.EXE"));
    EXPECT_EQ(held.Started(1), std::vector<std::string>{"cleaner 6"});
    held.Release();
    runs.WaitIdle();
}

// The real runner: the hook's run saves the last run when it ends (no cleaner is installed here,
// so it ends at once); a browser's run does not.
TEST_F(BackgroundRunsTest, TheHooksRunSavesTheLastRun)
{
    const platform::TDateTime now = machine().Clock().Now();
    std::atomic<bool> stop{false};
    RunInBackground(TRunRequest{false, TCleanerSet().set(CleanerFireFox)}, stop);
    EXPECT_EQ(TSchedule::GetLastRun(), 0);
    RunInBackground(TRunRequest{true, {}}, stop);
    EXPECT_DOUBLE_EQ(TSchedule::GetLastRun(), now);
}

} // namespace
} // namespace lumexa::core
