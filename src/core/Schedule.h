#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/Clock.h"
#include "platform/Result.h"
#include "platform/Thread.h"

// The cleaning schedule the user sets in the program options, kept in the settings store: item 0
// enabled, item 1 the kind (0 Once, 1 Hourly, 2 Daily, 3 Weekly), the kind's date, time,
// interval and weekdays (items 2..16), and the last run (items 21 and 22).
namespace lumexa::core {

inline constexpr int ScheduleOnce = 0;
inline constexpr int ScheduleHourly = 1;
inline constexpr int ScheduleDaily = 2;
inline constexpr int ScheduleWeekly = 3;

// What the options page offers: hourly every 1..23 hours (stored as the list index 0..22), daily
// every 1..365 days, weekly every 1..52 weeks.
inline constexpr int MaxHourlyIndex = 22;
inline constexpr int MaxDailyInterval = 365;
inline constexpr int MaxWeeklyInterval = 52;

// 31 December 3000: the next run of a schedule that will not run again.
platform::TDateTime NeverRun();

// "Last Run:" and "Next Run:" as the options page shows them: "mm/dd/yyyy hh:mm:ss" with the
// separators of the machine's locale; the next run "------------" when it will not come, or the
// reason it cannot be computed.
struct TScheduleTimes
{
    std::string lastRun;
    std::string nextRun;
    bool nextRunKnown = false;
};
TScheduleTimes ScheduleTimes();

class TSchedule
{
public:
    // The schedule checker keeps a once-time that has passed (it is due until a run updates the
    // last run); the options page shows such a time as never.
    explicit TSchedule(bool keepPastOnceTime);

    static bool IsEnabled();
    static int GetKind();
    static platform::TDateTime GetLastRun();
    // After every run, with the current time.
    static bool SaveLastRun(platform::TDateTime when);

    // The time of the next run by the machine's clock. Fails with "Frequency not supported" for a
    // kind outside 0..3, and names the item for an interval outside what the options page offers.
    platform::Result<platform::TDateTime> GetNextRun() const;

private:
    bool m_keepPastOnceTime;
};

// Checks the schedule every 20 seconds and calls OnDue (on this thread) while a run is due: the
// schedule is enabled, the clock is past the next run and the next run is after the last run.
// A schedule that cannot be read (a bad kind or interval) is skipped at that check and logged
// once per bad value; the checker goes on, so a schedule mended meanwhile is honoured.
class TScheduleChecker : public platform::TThread
{
public:
    std::function<void()> OnDue;

    // Created suspended.
    TScheduleChecker();
    ~TScheduleChecker() override;

    // One check, as the thread makes it every 20 seconds: true when OnDue was called.
    bool CheckOnce();

protected:
    void Execute() override;
};

} // namespace lumexa::core
