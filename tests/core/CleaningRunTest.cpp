/*
 * Tests TGeneralCleannerThread, the run that drives the installed cleaners, on a simulated
 * machine. Each test installs TScriptCleaner factories in cleaner slots. The run creates those
 * cleaners, and each script calls the Do* report methods as a real cleaner would. The run turns
 * these calls into window-copy lines in the temp folder, report lines under Reports, EraseSummary
 * statistics and the per-item progress events recorded here. TLatch lets a test hold a cleaner
 * mid-run to check stopping and the one-active-run rule.
 */
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/EraseSummary.h"
#include "core/GeneralCleanerThread.h"
#include "core/RunReports.h"
#include "core/SecureCleaner.h"
#include "core/SettingsManager.h"
#include "platform/Machine.h"
#include "platform/Shell.h"
#include "support/MachineTest.h"

namespace lumexa::core {
namespace {

using namespace std::chrono_literals;

// Folder the runs write their report and EraseSummary.ini under.
const std::string Reports = R"(C:\Program Files\Lumexa\Reports\)";
// Name each run in these tests gets for both its report and its window copy, as ReportPath and
// WindowCopyPath confirm.
const std::string RunName = "2009_10_30_17_05_09.rep";

// A cleaner whose work is the test's: it reports what the test scripts, as a real cleaner
// of the slot would.
class TScriptCleaner : public TSecureCleaner
{
public:
    using TWork = std::function<void(TScriptCleaner&)>;
    // Built with options 2, but the run can still set Options.Method before Execute, as the
    // analysis test shows.
    explicit TScriptCleaner(TWork work)
        : TSecureCleaner(TSecureDeleteOptions(2))
        , m_work(std::move(work))
    {}
    // Stops the thread and waits for it before m_work and the base go away, so a script still
    // running never touches a destroyed cleaner.
    ~TScriptCleaner() override { StopAndWait(); }

    // Reports one whole item: it sets CurrentItem first, since the run files each object under it,
    // then reports started, each object with the same success flag, and finished.
    void Item(std::uint8_t item, const std::vector<std::pair<std::string, std::uint64_t>>& objects, bool success = true)
    {
        CurrentItem = item;
        DoItemStarted(item);
        for (const auto& [name, size] : objects)
            DoReportErased(name, success, size);
        DoItemFinished(item);
    }

protected:
    // Runs the script once unless a stop came before the thread began, then marks the thread
    // terminated so its waiters return.
    void Execute() override
    {
        if (!Terminated() && m_work)
            m_work(*this);
        SetTerminatedFlag();
    }

private:
    TWork m_work;
};

// A one-shot signal between threads.
class TLatch
{
public:
    // Once set, the latch stays set, and notify_all wakes every waiter.
    void Set()
    {
        std::lock_guard lock(m_mutex);
        m_set = true;
        m_changed.notify_all();
    }
    // True if the latch was set before the timeout runs out; a latch set earlier returns at once.
    bool WaitFor(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [this] { return m_set; });
    }
    bool IsSet()
    {
        std::lock_guard lock(m_mutex);
        return m_set;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_set = false;
};

class CleaningRunTest : public test::MachineTest
{
protected:
    // Factories and the plugin source are global, so every slot is cleared before the machine is
    // torn down, and no test's cleaners reach the next.
    void TearDown() override
    {
        for (int number = 0; number < CleanerCount; ++number)
            SetCleanerFactory(number, nullptr);
        SetSelectedPluginsSource(nullptr);
        test::MachineTest::TearDown();
    }

    static void Install(int slot, TScriptCleaner::TWork work)
    {
        // The factory copies the script, so each cleaner the run creates is a fresh TScriptCleaner
        // running the same work.
        SetCleanerFactory(slot, [work] { return std::make_unique<TScriptCleaner>(work); });
    }

    // Runs to the end, recording the run's events in order.
    void Run(TGeneralCleannerThread& run)
    {
        // These callbacks fire on the run's thread, so Record takes the mutex.
        run.OnItemStarted = [this](std::uint8_t item) { Record("started " + std::to_string(item)); };
        run.OnItemFinished = [this](std::uint8_t item) { Record("finished " + std::to_string(item)); };
        run.OnPluginStarted = [this](const std::string& name) { Record("plugin started " + name); };
        run.OnPluginFinished = [this](const std::string& name) { Record("plugin finished " + name); };
        // OnProgress gets the item and its running total of sizes, for example 10 then 30 for
        // objects of 10 and 20.
        run.OnProgress = [this](std::uint8_t item, std::uint64_t total) {
            Record("progress " + std::to_string(item) + " " + std::to_string(total));
        };
        // Resume starts the thread and WaitFor blocks until it ends, so Events is complete once
        // this returns.
        run.Resume();
        run.WaitFor();
    }

    void Record(const std::string& event)
    {
        std::lock_guard lock(m_eventsMutex);
        m_events.push_back(event);
    }
    std::vector<std::string> Events()
    {
        std::lock_guard lock(m_eventsMutex);
        return m_events;
    }

    // The window copy lives in the machine's temp folder; the report and the statistics live under
    // Reports.
    std::string WindowCopy() { return machine().Shell().TempPath() + RunName; }
    std::string Report() { return Reports + RunName; }
    std::string Summary() { return Reports + "EraseSummary.ini"; }

private:
    std::mutex m_eventsMutex;
    std::vector<std::string> m_events;
};

TEST_F(CleaningRunTest, TheListHoldsTheEnabledItemsInRunOrder)
{
    // With no item enabled and no plugins, the list is empty.
    EXPECT_TRUE(BuildEraseList().empty());

    for (std::uint8_t item : {115, 55, 110, 92, 89, 109})
        TSettingsManager::WriteBool(item, true);
    // Each selected plugin adds its own row with item 120 and the caption "Pluggin: " plus its
    // name.
    SetSelectedPluginsSource([] { return std::vector<std::string>{"Acme", "Zeta"}; });
    std::vector<std::string> captions;
    std::vector<int> items;
    for (const TEraseListRow& row : BuildEraseList()) {
        captions.push_back(row.caption);
        items.push_back(row.item);
    }
    // The run fixes the order, not the order the items were enabled in: 115 was written first but
    // comes last, after both plugin rows.
    EXPECT_EQ(items, (std::vector<int>{92, 109, 110, 55, 89, 120, 120, 115}));
    EXPECT_EQ(captions.front(), "Temp Folder");
    EXPECT_EQ(captions[5], "Pluggin: Acme");
    EXPECT_EQ(captions[6], "Pluggin: Zeta");
}

TEST_F(CleaningRunTest, ErasedObjectsReachBothLogsTheStatisticsAndTheRows)
{
    Install(CleanerWindows, [](TScriptCleaner& c) {
        c.Item(92, {{R"(C:\Temp\a.tmp)", 10}, {R"(C:\Temp\b.tmp)", 20}});
        c.Item(93, {{R"(C:\Recent\r.lnk)", 5}});
    });
    Install(CleanerInternetExplorer, [](TScriptCleaner& c) { c.Item(55, {{"http://a.example/", 7}}); });
    Install(CleanerMail, [](TScriptCleaner& c) { c.Item(115, {{R"(C:\Mail\x.dbx)", 3'000'000'000ULL}}); });

    TGeneralCleannerThread run(true, false);
    Run(run);

    // Window-copy lines are item%name%size ending in CRLF. The report puts the object's group in
    // place of the item: 92 and 93 give 1, 55 gives 0 and 115 gives 3.
    EXPECT_EQ(ReadFile(WindowCopy()),
              "92%C:\\Temp\\a.tmp%10\r\n92%C:\\Temp\\b.tmp%20\r\n93%C:\\Recent\\r.lnk%5\r\n"
              "55%http://a.example/%7\r\n115%C:\\Mail\\x.dbx%3000000000\r\n");
    EXPECT_EQ(ReadFile(Report()),
              "1%C:\\Temp\\a.tmp%10\r\n1%C:\\Temp\\b.tmp%20\r\n1%C:\\Recent\\r.lnk%5\r\n"
              "0%http://a.example/%7\r\n3%C:\\Mail\\x.dbx%3000000000\r\n");
    EXPECT_EQ(run.ReportPath(), Report());
    EXPECT_EQ(run.WindowCopyPath(), WindowCopy());

    const TEraseSummary summary;
    // The counters are per group in that same index order: group 0 gets 7, group 1 gets
    // 10+20+5=35, group 2 gets nothing, and group 3 gets 3,000,000,000, which needs 64 bits.
    EXPECT_EQ(summary.LastJob, (TGroupCounters{7, 35, 0, 3'000'000'000LL}));
    EXPECT_EQ(summary.Total, (TGroupCounters{7, 35, 0, 3'000'000'000LL}));
    // The last erase date is the day of the machine's clock, the same date as in RunName.
    EXPECT_EQ(summary.LastEraseDate, *platform::EncodeDateTime(2009, 10, 30));
    // The run's own totals match what it saved as the last job.
    EXPECT_EQ(run.RunTotals(), summary.LastJob);

    EXPECT_EQ(Events(),
              (std::vector<std::string>{"started 92",
                                        "progress 92 10",
                                        "progress 92 30",
                                        "finished 92",
                                        "started 93",
                                        "progress 93 5",
                                        "finished 93",
                                        "started 55",
                                        "progress 55 7",
                                        "finished 55",
                                        "started 115",
                                        "progress 115 3000000000",
                                        "finished 115"}));
    EXPECT_EQ(run.FailedObjects(), 0u);
}

TEST_F(CleaningRunTest, AFailedObjectCountsInTheRowOnly)
{
    Install(CleanerWindows, [](TScriptCleaner& c) {
        c.CurrentItem = 92;
        c.DoItemStarted(92);
        // A failed object counts toward the row's progress, 40, but is written to neither log, is
        // left out of the statistics and is counted in FailedObjects.
        c.DoReportErased(R"(C:\Temp\kept.tmp)", false, 40);
        c.DoReportErased(R"(C:\Temp\gone.tmp)", true, 2);
        c.DoItemFinished(92);
    });
    TGeneralCleannerThread run(true, false);
    Run(run);

    EXPECT_EQ(ReadFile(WindowCopy()), "92%C:\\Temp\\gone.tmp%2\r\n");
    EXPECT_EQ(ReadFile(Report()), "1%C:\\Temp\\gone.tmp%2\r\n");
    EXPECT_EQ(TEraseSummary().Total[GroupWindows], 2);
    // Progress adds every size, whatever its flag: 40, then 40+2=42.
    EXPECT_EQ(Events(), (std::vector<std::string>{"started 92", "progress 92 40", "progress 92 42", "finished 92"}));
    EXPECT_EQ(run.FailedObjects(), 1u);
}

TEST_F(CleaningRunTest, AnalysisWritesOnlyTheWindowCopy)
{
    std::uint8_t method = 0;
    Install(CleanerWindows, [&method](TScriptCleaner& c) {
        // Captures the method the run set on the cleaner before Execute.
        method = c.Options.Method;
        c.Item(92, {{R"(C:\Temp\a.tmp)", 10}});
    });
    TGeneralCleannerThread run(true, true);
    Run(run);

    EXPECT_EQ(method, MethodAnalysis);
    EXPECT_EQ(ReadFile(WindowCopy()), "92%C:\\Temp\\a.tmp%10\r\n");
    // Analysis leaves neither a report nor statistics.
    EXPECT_FALSE(Exists(Report()));
    EXPECT_FALSE(Exists(Summary()));
}

TEST_F(CleaningRunTest, WithLoggingDisabledTheStatisticsAreSavedEmpty)
{
    // Turns logging off, by this file's test name, for the runs that start after it.
    TSettingsManager::WriteBool(30, true);
    Install(CleanerWindows, [](TScriptCleaner& c) { c.Item(92, {{R"(C:\Temp\a.tmp)", 10}}); });
    TGeneralCleannerThread run(true, false);
    Run(run);

    EXPECT_FALSE(Exists(Report()));
    EXPECT_EQ(ReadFile(WindowCopy()), "92%C:\\Temp\\a.tmp%10\r\n");
    const TEraseSummary summary;
    // Statistics are still saved, with an empty last job but with the date set.
    EXPECT_EQ(summary.LastJob, TGroupCounters{});
    EXPECT_EQ(summary.LastEraseDate, *platform::EncodeDateTime(2009, 10, 30));
}

TEST_F(CleaningRunTest, NamesNeverBreakTheLineFormat)
{
    // '%', CR and LF each become '-', so 50%off followed by CRLF and now gives 50-off--now. The
    // empty name is dropped altogether.
    Install(CleanerWindows, [](TScriptCleaner& c) { c.Item(92, {{"C:\\Temp\\50%off\r\nnow.txt", 1}, {"", 99}}); });
    TGeneralCleannerThread run(true, false);
    Run(run);

    EXPECT_EQ(ReadFile(WindowCopy()), "92%C:\\Temp\\50-off--now.txt%1\r\n");
    EXPECT_EQ(ReadFile(Report()), "1%C:\\Temp\\50-off--now.txt%1\r\n");
    // The empty name changed nothing, not even the row's total.
    EXPECT_EQ(Events(), (std::vector<std::string>{"started 92", "progress 92 1", "finished 92"}));
}

TEST_F(CleaningRunTest, PluginObjectsCarryThePluginName)
{
    Install(CleanerPlugin, [](TScriptCleaner& c) {
        // Plugin objects go under PluginItem (120), with the plugin's name, cleaned like any name,
        // placed between the item and the object name. The events keep the raw name.
        c.CurrentItem = PluginItem;
        c.DoPluginStarted("Acme%Co");
        c.DoReportErased(R"(C:\Acme\trace.log)", true, 4);
        c.DoPluginFinished("Acme%Co");
        c.DoPluginStarted("Zeta");
        c.DoReportErased(R"(C:\Zeta\z.log)", true, 6);
        c.DoPluginFinished("Zeta");
    });
    TGeneralCleannerThread run(true, false);
    Run(run);

    EXPECT_EQ(ReadFile(WindowCopy()), "120%Acme-Co%C:\\Acme\\trace.log%4\r\n120%Zeta%C:\\Zeta\\z.log%6\r\n");
    EXPECT_EQ(ReadFile(Report()), "2%Acme-Co%C:\\Acme\\trace.log%4\r\n2%Zeta%C:\\Zeta\\z.log%6\r\n");
    EXPECT_EQ(TEraseSummary().Total[GroupPlugins], 10);
    EXPECT_EQ(Events(),
              (std::vector<std::string>{"plugin started Acme%Co",
                                        "progress 120 4",
                                        "plugin finished Acme%Co",
                                        "plugin started Zeta",
                                        "progress 120 6",
                                        "plugin finished Zeta"}));
}

TEST_F(CleaningRunTest, DetailsAreLoggedAsErased)
{
    Install(CleanerInternetExplorer, [](TScriptCleaner& c) {
        c.CurrentItem = 57;
        c.DoItemStarted(57);
        // Only the first text and the size reach the report; the other texts and the false flag
        // leave no trace in it.
        c.DoReportDetail("Cookie:user@example.com/", "second", "third", 57, false, 300);
        c.DoItemFinished(57);
    });
    TGeneralCleannerThread run(true, false);
    Run(run);
    EXPECT_EQ(ReadFile(Report()), "0%Cookie:user@example.com/%300\r\n");
}

TEST_F(CleaningRunTest, DetailsKeepSizesPastFourGiBInEveryLogTheStatisticsAndTheRow)
{
    // This is 5 × 2^30, more than 32 bits hold, so every path here must keep 64-bit sizes.
    constexpr std::int64_t FiveGiB = 5'368'709'120;
    Install(CleanerInternetExplorer, [](TScriptCleaner& c) {
        c.CurrentItem = 56;
        c.DoItemStarted(56);
        c.DoReportDetail(R"(C:\Cache\movie.bin)", "http://a.example/movie.bin", "", 56, true, FiveGiB);
        c.DoReportDetail(R"(C:\Cache\small.gif)", "http://a.example/small.gif", "", 56, true, 300);
        c.DoItemFinished(56);
    });
    TGeneralCleannerThread run(true, false);
    Run(run);

    EXPECT_EQ(ReadFile(WindowCopy()), "56%C:\\Cache\\movie.bin%5368709120\r\n56%C:\\Cache\\small.gif%300\r\n");
    EXPECT_EQ(ReadFile(Report()), "0%C:\\Cache\\movie.bin%5368709120\r\n0%C:\\Cache\\small.gif%300\r\n");
    EXPECT_EQ(TEraseSummary().Total[GroupInternet], FiveGiB + 300);
    // The second progress value is 5368709120 + 300 = 5368709420.
    EXPECT_EQ(
        Events(),
        (std::vector<std::string>{"started 56", "progress 56 5368709120", "progress 56 5368709420", "finished 56"}));
}

TEST_F(CleaningRunTest, EachLineIsInBothReportsBeforeTheNextObjectAndOthersMayAppend)
{
    std::vector<std::string> seen;
    Install(CleanerWindows, [this, &seen](TScriptCleaner& c) {
        c.CurrentItem = 92;
        c.DoItemStarted(92);
        c.DoReportErased(R"(C:\Temp\a.tmp)", true, 1);
        // The run holds both files open: they can be read, and appended to by another writer.
        seen.push_back(ReadFile(WindowCopy()));
        seen.push_back(ReadFile(Report()));
        // The other writer's line lands between ours, because the run appends instead of rewriting
        // the file.
        EXPECT_TRUE(machine().Files().AppendToFile(WindowCopy(), "92%C:\\other run.tmp%5\r\n"));
        c.DoReportErased(R"(C:\Temp\b.tmp)", true, 2);
        // The window copy now holds a, the other line and b; the report holds only this run's two
        // lines.
        seen.push_back(ReadFile(WindowCopy()));
        seen.push_back(ReadFile(Report()));
        c.DoItemFinished(92);
    });
    TGeneralCleannerThread run(true, false);
    Run(run);

    const std::vector<std::string> expected{
        "92%C:\\Temp\\a.tmp%1\r\n",
        "1%C:\\Temp\\a.tmp%1\r\n",
        "92%C:\\Temp\\a.tmp%1\r\n92%C:\\other run.tmp%5\r\n92%C:\\Temp\\b.tmp%2\r\n",
        "1%C:\\Temp\\a.tmp%1\r\n1%C:\\Temp\\b.tmp%2\r\n",
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(ReadFile(WindowCopy()), expected[2]);
    EXPECT_EQ(ReadFile(Report()), expected[3]);
}

TEST_F(CleaningRunTest, DisablingLoggingDuringARunCountsFromTheNextRun)
{
    Install(CleanerWindows, [](TScriptCleaner& c) {
        c.Item(92, {{R"(C:\Temp\a.tmp)", 10}});
        // Flips setting 30 between the two items; the logs below show that each run reads it only
        // at its start.
        TSettingsManager::WriteBool(30, !TSettingsManager::ReadBool(30));
        c.Item(93, {{R"(C:\Recent\r.lnk)", 5}});
    });
    {
        TGeneralCleannerThread run(true, false); // logging on at its start: on for the whole run
        Run(run);
    }
    EXPECT_EQ(ReadFile(Report()), "1%C:\\Temp\\a.tmp%10\r\n1%C:\\Recent\\r.lnk%5\r\n");
    EXPECT_EQ(TEraseSummary().Total[GroupWindows], 15);

    ASSERT_TRUE(TSettingsManager::ReadBool(30));
    TGeneralCleannerThread second(true, false); // logging off at its start: off throughout
    Run(second);
    // The report and the totals are unchanged: the second run, with logging off at its start,
    // added nothing even after it turned logging back on.
    EXPECT_EQ(ReadFile(Report()), "1%C:\\Temp\\a.tmp%10\r\n1%C:\\Recent\\r.lnk%5\r\n");
    EXPECT_EQ(TEraseSummary().Total[GroupWindows], 15);
    EXPECT_FALSE(TSettingsManager::ReadBool(30));
}

TEST_F(CleaningRunTest, OnlyChosenAndInstalledCleanersRun)
{
    std::vector<std::string> ran;
    std::vector<std::string> kept;
    Install(CleanerWindows, [&ran](TScriptCleaner&) { ran.push_back("windows"); });
    Install(CleanerOpera, [&ran, &kept](TScriptCleaner& c) {
        ran.push_back("opera");
        // KeptFiles lists the files the run tells the cleaner to leave alone.
        kept = c.KeptFiles;
    });
    Install(CleanerMail, [&ran](TScriptCleaner&) { ran.push_back("mail"); });

    // An earlier run's .rep in the temp folder must also be in KeptFiles.
    const std::string earlier = machine().Shell().TempPath() + "2009_10_29_09_00_00.rep";
    WriteFile(earlier, "92%C:\\old.tmp%1\r\n");
    TGeneralCleannerThread run(true, false);
    // Taking Windows out of CleanerSet keeps its installed cleaner from running.
    run.CleanerSet.reset(CleanerWindows);
    EXPECT_EQ(run.Cleaner(CleanerOffice), nullptr) << "no cleaner is installed in that slot";
    ASSERT_NE(run.Cleaner(CleanerOpera), nullptr);
    Run(run);

    EXPECT_EQ(ran, (std::vector<std::string>{"opera", "mail"}));
    EXPECT_EQ(kept, (std::vector<std::string>{earlier, WindowCopy()})) << "sweeps never erase the window copies";
    EXPECT_EQ(ReadFile(WindowCopy()), "") << "the window copy exists from the start";
}

TEST_F(CleaningRunTest, StopHaltsTheRunButKeepsItAliveWhileItsCleanerReports)
{
    TLatch started;
    bool officeRan = false;
    Install(CleanerWindows, [&started](TScriptCleaner& c) {
        c.CurrentItem = 92;
        c.DoItemStarted(92);
        c.DoReportErased(R"(C:\Temp\first.tmp)", true, 1);
        started.Set();
        // Holds the cleaner until the stop request reaches it.
        while (!c.Terminated())
            std::this_thread::sleep_for(1ms);
        // A cleaner may still be in the middle of a file when it sees the request.
        c.DoReportErased(R"(C:\Temp\last.tmp)", true, 2);
    });
    Install(CleanerOffice, [&officeRan](TScriptCleaner&) { officeRan = true; });

    auto run = std::make_unique<TGeneralCleannerThread>(true, false);
    run->Resume();
    ASSERT_TRUE(started.WaitFor(10s));
    // Stop asks the cleaner to end; destroying the run below waits until the cleaner's last report
    // is written.
    run->Stop();
    EXPECT_TRUE(run->Stopped());
    run.reset(); // waits for the cleaner: under the address sanitizer a late report would be caught

    // The stop ends the run before Office's slot is reached.
    EXPECT_FALSE(officeRan);
    EXPECT_FALSE(Exists(Summary())) << "a stopped run saves no statistics";
    // The line reported after the stop still lands in the report.
    EXPECT_EQ(ReadFile(Report()), "1%C:\\Temp\\first.tmp%1\r\n1%C:\\Temp\\last.tmp%2\r\n");
}

// The daemon's stop: the run ends at its next object and what it erased is counted.
TEST_F(CleaningRunTest, StopKeepingStatisticsSavesWhatWasErased)
{
    TLatch started;
    Install(CleanerWindows, [&started](TScriptCleaner& c) {
        c.CurrentItem = 92;
        c.DoItemStarted(92);
        c.DoReportErased(R"(C:\Temp\first.tmp)", true, 1);
        started.Set();
        while (!c.Terminated())
            std::this_thread::sleep_for(1ms);
    });
    TGeneralCleannerThread run(true, false);
    run.Resume();
    ASSERT_TRUE(started.WaitFor(10s));
    // Unlike Stop, this saves the statistics: the one object, of size 1, in group 1.
    run.StopKeepingStatistics();
    run.WaitFor();

    EXPECT_TRUE(run.Stopped());
    ASSERT_TRUE(Exists(Summary())) << "the statistics were saved";
    EXPECT_EQ(TEraseSummary().LastJob, (TGroupCounters{0, 1, 0, 0}));
}

TEST_F(CleaningRunTest, ARunWaitsForTheActiveOneAndBothTotalsCount)
{
    TLatch firstStarted;
    TLatch releaseFirst;
    TLatch firstDone;
    TLatch secondStarted;
    bool overlapped = false;
    Install(CleanerWindows, [&](TScriptCleaner& c) {
        // One script serves both runs: the first call holds until released, and the second records
        // whether the first had already finished.
        if (!firstStarted.IsSet()) {
            firstStarted.Set();
            releaseFirst.WaitFor(10s);
            c.Item(92, {{R"(C:\Temp\one.tmp)", 100}});
            firstDone.Set();
        } else {
            overlapped = !firstDone.IsSet();
            secondStarted.Set();
            c.Item(92, {{R"(C:\Temp\two.tmp)", 23}});
        }
    });

    TGeneralCleannerThread first(true, false);
    first.Resume();
    ASSERT_TRUE(firstStarted.WaitFor(10s));
    TGeneralCleannerThread second(true, false);
    second.Resume();
    // The second run waits while the first is active; 200ms without a start shows it.
    EXPECT_FALSE(secondStarted.WaitFor(200ms)) << "the second run started while the first was active";
    releaseFirst.Set();
    first.WaitFor();
    second.WaitFor();

    EXPECT_FALSE(overlapped);
    const TEraseSummary summary;
    // Total sums both runs, 100+23=123, while LastJob holds only the later run's 23.
    EXPECT_EQ(summary.Total[GroupWindows], 123);
    EXPECT_EQ(summary.LastJob[GroupWindows], 23);
}

TEST_F(CleaningRunTest, AStoppedWaitingRunNeverStarts)
{
    TLatch firstStarted;
    TLatch releaseFirst;
    int runs = 0;
    Install(CleanerWindows, [&](TScriptCleaner&) {
        ++runs;
        firstStarted.Set();
        releaseFirst.WaitFor(10s);
    });
    TGeneralCleannerThread first(true, false);
    first.Resume();
    ASSERT_TRUE(firstStarted.WaitFor(10s));
    {
        TGeneralCleannerThread waiting(true, false);
        waiting.Resume();
        // Stopped while waiting behind first, this run ends without starting its cleaner, so runs
        // stays 1.
        waiting.Stop();
        waiting.WaitFor();
        EXPECT_TRUE(waiting.Terminated());
    }
    releaseFirst.Set();
    first.WaitFor();
    EXPECT_EQ(runs, 1);
}

TEST_F(CleaningRunTest, RestartIsWantedForIndexDatPagingFileOrRunHistory)
{
    // With nothing enabled, no restart is wanted.
    EXPECT_FALSE(RestartWanted());
    // Each of 61, 109 and 94 alone makes a restart wanted; each is cleared again before the next
    // is tried.
    for (std::uint8_t item : {61, 109, 94}) {
        TSettingsManager::WriteBool(item, true);
        EXPECT_TRUE(RestartWanted()) << "item " << int(item);
        TSettingsManager::WriteBool(item, false);
    }
    TSettingsManager::WriteBool(92, true);
    // Item 92 alone wants no restart.
    EXPECT_FALSE(RestartWanted());
}

TEST_F(CleaningRunTest, RestartingWindowsGoesThroughTheMachine)
{
    // The restart goes through the simulated machine, whose journal's last line holds RESTART.
    RestartWindows();
    const auto journal = machine().JournalLines();
    ASSERT_GE(journal.size(), 2u);
    EXPECT_NE(journal.back().find("RESTART"), std::string::npos);
}

} // namespace
} // namespace lumexa::core
