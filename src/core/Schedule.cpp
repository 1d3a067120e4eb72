/*
 * Works out when the next scheduled cleaning is due from values in the settings store, and polls
 * that on a thread. GetNextRun reads the kind and its items and returns a TDateTime, or an error
 * that names a bad interval. In that value the whole part is the day and the fraction is the time
 * of day. ScheduleTimes formats it together with the last run for the options page.
 * TScheduleChecker asks for it every 20 seconds and calls OnDue; the checker's test that the next
 * run lies after the last run is what stops OnDue from repeating once a run saves its time with
 * SaveLastRun.
 */
#include "core/Schedule.h"

#include <cmath>
#include <string>
#include <string_view>

#include "core/Helpers.h"
#include "core/MessageTable.h"
#include "core/SettingsManager.h"
#include "platform/Machine.h"

namespace lumexa::core {

namespace {

using platform::TDateTime;

// 20 seconds between checks; Execute sleeps before the first one.
constexpr int CheckIntervalMs = 20'000;

TDateTime DayOf(TDateTime value)
{
    // Drops the time of day: 14:00 on a day is that day plus about 0.5833, and floor keeps only
    // the day.
    return std::floor(value);
}

// A stored time of day; 12:00 when none is stored.
TDateTime TimeOrNoon(std::uint8_t item)
{
    // An unset time reads as 0 and becomes noon. Otherwise only the fraction is kept, so any date
    // part stored with the time is dropped.
    const TDateTime stored = TSettingsManager::ReadTime(item);
    if (stored == 0)
        return 0.5;
    return stored - std::floor(stored);
}

// The weekday item of a day: Monday 10 .. Sunday 16.
std::uint8_t WeekdayItem(TDateTime day)
{
    const int dayOfWeek = platform::DecodeDateTime(day).dayOfWeek; // 0 Sunday .. 6 Saturday
    // Monday (1) maps to item 10, Saturday (6) to item 15 and Sunday (0) to item 16, matching the
    // items 10..16 read in the weekly case.
    return static_cast<std::uint8_t>(dayOfWeek == 0 ? 16 : 9 + dayOfWeek);
}

TDateTime MondayOnOrBefore(TDateTime day)
{
    const int dayOfWeek = platform::DecodeDateTime(day).dayOfWeek;
    // Sunday steps back six days and Wednesday steps back two.
    return day - (dayOfWeek == 0 ? 6 : dayOfWeek - 1);
}

// The first of from, from+1 .. from+6 whose weekday is set and which is after `lastRunDay`;
// from+7 when none is.
TDateTime FirstEnabledDayFrom(TDateTime from, TDateTime lastRunDay)
{
    for (int offset = 0; offset < 7; ++offset) {
        const TDateTime day = from + offset;
        // The test day > lastRunDay keeps the day of the last run, and any day before it, from
        // being picked again.
        if (day > lastRunDay && TSettingsManager::ReadBool(WeekdayItem(day)))
            return day;
    }
    return from + 7;
}

platform::Error IntervalNotSupported(std::uint8_t item, int value, int low, int high)
{
    // Example: a daily interval of 400 gives the message text followed by ": item 5 is 400, not
    // 1..365".
    return platform::Fail(Msg("strLX_EXCEPTION_MESSAGE500") + ": item " + std::to_string(item) + " is " +
                          std::to_string(value) + ", not " + std::to_string(low) + ".." + std::to_string(high));
}

TDateTime Now()
{
    return platform::Machine::Current().Clock().Now();
}

} // namespace

TDateTime NeverRun()
{
    // Computed once and kept in a static, so every comparison against NeverRun sees the same
    // value.
    static const TDateTime never = platform::EncodeDateTime(3000, 12, 31).value_or(401768);
    return never;
}

TScheduleTimes ScheduleTimes()
{
    const platform::Locale& locale = platform::Machine::Current().Clock().UserLocale();
    constexpr std::string_view format = "mm/dd/yyyy hh:nn:ss";
    TScheduleTimes times;
    times.lastRun = platform::FormatDateTime(format, TSchedule::GetLastRun(), locale);
    // With false, a once-time that has already passed shows as "------------" here, while the
    // checker still treats it as due.
    const auto next = TSchedule(false).GetNextRun();
    // On failure the reason replaces the date and nextRunKnown stays false.
    if (!next) {
        times.nextRun = next.ErrorMessage();
    } else if (*next >= NeverRun()) {
        times.nextRun = "------------";
    } else {
        times.nextRun = platform::FormatDateTime(format, *next, locale);
        times.nextRunKnown = true;
    }
    return times;
}

TSchedule::TSchedule(bool keepPastOnceTime)
    : m_keepPastOnceTime(keepPastOnceTime)
{}

bool TSchedule::IsEnabled()
{
    return TSettingsManager::ReadBool(0);
}

int TSchedule::GetKind()
{
    return TSettingsManager::ReadInteger(1, ScheduleOnce);
}

TDateTime TSchedule::GetLastRun()
{
    // The date and the time are kept in two items and added back into one value.
    return TSettingsManager::ReadDate(21, 0) + TSettingsManager::ReadTime(22);
}

bool TSchedule::SaveLastRun(TDateTime when)
{
    return TSettingsManager::WriteDate(21, when);
}

platform::Result<TDateTime> TSchedule::GetNextRun() const
{
    const TDateTime lastRun = GetLastRun();
    switch (GetKind()) {
    case ScheduleOnce: {
        const TDateTime date = TSettingsManager::ReadDate(2, 0);
        // With no stored date the once-run falls on today. Example: no date, time 14:00 and now
        // 15:00 give today at 14:00, already passed, so the options page's schedule returns
        // NeverRun while the checker's keeps 14:00.
        const TDateTime next = (date != 0 ? DayOf(date) : DayOf(Now())) + TimeOrNoon(3);
        if (!m_keepPastOnceTime && Now() > next)
            return NeverRun();
        return next;
    }
    case ScheduleHourly: {
        const int index = TSettingsManager::ReadInteger(4, 0);
        if (index < 0 || index > MaxHourlyIndex)
            return IntervalNotSupported(4, index, 0, MaxHourlyIndex);
        // List index 2 means every 3 hours: lastRun + 3/24 of a day.
        return lastRun + (index + 1) / 24.0;
    }
    case ScheduleDaily: {
        const int days = TSettingsManager::ReadInteger(5, 0);
        if (days < 1 || days > MaxDailyInterval)
            return IntervalNotSupported(5, days, 1, MaxDailyInterval);
        // Example: a last run on the 5th at 09:15, 2 days and time item 18:00 give the 7th at
        // 18:00, whatever the hour of the last run.
        return DayOf(lastRun) + days + TimeOrNoon(7);
    }
    case ScheduleWeekly: {
        // With no weekday set there is no day to run on, so the schedule never runs again.
        bool anyDay = false;
        for (std::uint8_t item = 10; item <= 16; ++item)
            anyDay = anyDay || TSettingsManager::ReadBool(item);
        if (!anyDay)
            return NeverRun();
        const int weeks = TSettingsManager::ReadInteger(8, 0);
        if (weeks < 1 || weeks > MaxWeeklyInterval)
            return IntervalNotSupported(8, weeks, 1, MaxWeeklyInterval);
        const TDateTime lastRunDay = DayOf(lastRun);
        const TDateTime monday = MondayOnOrBefore(lastRunDay);
        TDateTime candidate = 0;
        // The rest of the last run's week, from its Monday, is searched only when today is less
        // than a week after the last run's day; otherwise candidate stays 0. Example: a last run
        // on a Wednesday, 1 week, only Friday set and now the Thursday give the Friday two days
        // later, at time item 9.
        if (DayOf(Now()) - lastRunDay < 7)
            candidate = FirstEnabledDayFrom(monday, lastRunDay);
        // Seven or more days apart either way: a candidate left at 0 lies far before.
        if (std::abs(candidate - monday) >= 7)
            candidate = FirstEnabledDayFrom(monday + 7.0 * weeks, lastRunDay);
        return candidate + 7.0 * (weeks - 1) + TimeOrNoon(9);
    }
    default:
        // A kind outside 0..3 fails without naming the item.
        return platform::Fail(Msg("strLX_EXCEPTION_MESSAGE500"));
    }
}

TScheduleChecker::TScheduleChecker()
    : TThread(true)
{}

TScheduleChecker::~TScheduleChecker()
{
    // Stops the thread and waits for it before the object goes away, since Execute calls CheckOnce
    // on this object.
    StopAndWait();
}

bool TScheduleChecker::CheckOnce()
{
    if (!TSchedule::IsEnabled() || !OnDue)
        return false;
    // With true, a passed once-time stays due until a run moves the last run past it.
    const TSchedule schedule(true);
    const auto next = schedule.GetNextRun();
    if (!next) {
        // Every 20 seconds the same bad value would fail again: one log entry per value.
        LogErrorOnce("schedule", next.ErrorMessage(), "The cleaning schedule was not checked: " + next.ErrorMessage());
        return false;
    }
    // Once a run saves a last run later than next, the second test fails and OnDue stops firing
    // for that time.
    if (Now() > *next && *next > TSchedule::GetLastRun()) {
        OnDue();
        return true;
    }
    return false;
}

void TScheduleChecker::Execute()
{
    // The loop sleeps first, so the first check comes 20 seconds after the thread starts, and it
    // ends when the sleep reports termination.
    while (SleepUnlessTerminated(CheckIntervalMs))
        CheckOnce();
    SetTerminatedFlag();
}

} // namespace lumexa::core
