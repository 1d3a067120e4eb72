/*
 * Tests the browser watcher. One part is a case-insensitive lookup that maps a process image name
 * to a cleaner item. The other is a polling thread that compares process snapshots and reports
 * each image whose last process has gone. The fixture scripts the machine's process list, takes
 * one snapshot per Check call and collects what OnImageEnded reports, so each Check returns only
 * the images that ended since the previous one. Further tests show that the unscripted snapshot
 * and IsRunning come from the host, and that a stopped watcher thread finishes promptly.
 */
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/GeneralCleanerThread.h"
#include "core/ProcessHookThread.h"
#include "platform/Machine.h"
#include "platform/Processes.h"
#include "support/MachineTest.h"

namespace lumexa::core {
namespace {

using platform::ProcessEntry;

TEST(WatchedBrowserTest, WindowsAndHostNamesInAnyCase)
{
    struct Case
    {
        const char* image;
        bool watched;
        std::uint8_t item;
        int cleaner;
    };
    // The ".exe" suffix is optional and case is ignored, so "FireFox.exe" and "firefox" both give
    // item 125; anything after the suffix, as in "firefox.exe.bak", is not watched.
    const Case cases[] = {
        {"IEXPLORE.EXE", true, 121, CleanerInternetExplorer},
        {"iexplore.exe", true, 121, CleanerInternetExplorer},
        {"FireFox.exe", true, 125, CleanerFireFox},
        {"firefox", true, 125, CleanerFireFox},
        {"firefox-esr", true, 125, CleanerFireFox},
        {"NAVIGATOR.EXE", true, 123, CleanerNetscape},
        {"opera", true, 124, CleanerOpera},
        // Nothing acts on Chrome's closing.
        {"chrome.exe", false, 0, 0},
        {"chromium", false, 0, 0},
        {"firefox.exe.bak", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        const auto browser = WatchedBrowser(c.image);
        // ASSERT rather than EXPECT: when the lookup disagrees, the item and cleaner fields are
        // never read from an empty optional.
        ASSERT_EQ(browser.has_value(), c.watched) << c.image;
        if (browser) {
            EXPECT_EQ(browser->item, c.item) << c.image;
            EXPECT_EQ(browser->cleaner, c.cleaner) << c.image;
        }
    }
}

class ProcessHookTest : public test::MachineTest
{
protected:
    // Replaces the host's process list for every later snapshot and IsRunning call, until
    // SetScripted(std::nullopt) is passed.
    void Running(std::vector<ProcessEntry> processes) { machine().Processes().SetScripted(std::move(processes)); }
    std::vector<std::string> Check()
    {
        // Cleared first so each call returns only what this one CheckOnce reported.
        ended.clear();
        watcher.CheckOnce();
        return ended;
    }

    std::vector<std::string> ended;
    TProcessHookThread watcher;

    void SetUp() override
    {
        test::MachineTest::SetUp();
        // Registered before any CheckOnce; without it the ended images would not be collected.
        watcher.OnImageEnded = [this](const std::string& image) { ended.push_back(image); };
    }
};

TEST_F(ProcessHookTest, ABrowserHasEndedWhenItsLastProcessHas)
{
    Running({{"bash", 10}, {"firefox-esr", 20}, {"firefox-esr", 21}, {"firefox-esr", 22}});
    // The first CheckOnce only records a baseline, so nothing can count as ended before a process
    // was seen running.
    EXPECT_EQ(Check(), std::vector<std::string>{}) << "the first snapshot reports nothing";

    // A tab's content process ends: Firefox still runs.
    Running({{"bash", 10}, {"firefox-esr", 20}, {"firefox-esr", 22}});
    EXPECT_EQ(Check(), std::vector<std::string>{});

    Running({{"bash", 10}, {"opera", 30}});
    // pids 20 and 22 both vanish here, yet the image is reported a single time, and not again at
    // the next check.
    EXPECT_EQ(Check(), std::vector<std::string>{"firefox-esr"}) << "once, though two processes ended";
    EXPECT_EQ(Check(), std::vector<std::string>{});

    // Two programs ending between two snapshots are both reported.
    Running({{"sleep", 40}});
    std::vector<std::string> both = Check();
    // Sorted because this test does not fix the order in which several ended images are reported.
    std::sort(both.begin(), both.end());
    EXPECT_EQ(both, (std::vector<std::string>{"bash", "opera"}));
}

TEST_F(ProcessHookTest, TheHostsSnapshotNamesProcessesByTheirExecutable)
{
    const std::vector<ProcessEntry> processes = machine().Processes().Snapshot();
    const auto self = std::find_if(
        processes.begin(), processes.end(), [](const ProcessEntry& process) { return process.pid == ::getpid(); });
    ASSERT_NE(self, processes.end());
    // The host snapshot carries the executable's own name, here that of the test binary.
    EXPECT_EQ(self->image, "core_tests");
}

TEST_F(ProcessHookTest, WhetherAProcessRunsFollowsTheHostOrTheScript)
{
    EXPECT_TRUE(machine().Processes().IsRunning(::getpid()));
    EXPECT_FALSE(machine().Processes().IsRunning(0));
    Running({{"firefox-esr", 20}});
    EXPECT_TRUE(machine().Processes().IsRunning(20));
    // While a script is set, only scripted pids count, so even this process reads as not running.
    EXPECT_FALSE(machine().Processes().IsRunning(::getpid())) << "the script stands for the host";
    machine().Processes().SetScripted(std::nullopt);
    EXPECT_TRUE(machine().Processes().IsRunning(::getpid()));
}

TEST_F(ProcessHookTest, AStoppedWatcherEndsWithoutWaitingOutItsSleep)
{
    Running({{"bash", 10}});
    // Resume starts the polling thread; Terminate must interrupt its sleep for WaitFor to return
    // promptly.
    watcher.Resume();
    watcher.Terminate();
    watcher.WaitFor();
    EXPECT_TRUE(watcher.Finished());
}

} // namespace
} // namespace lumexa::core
