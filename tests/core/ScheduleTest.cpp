/*
 * Tests how the next cleaning run is derived from stored settings for the hourly, daily, weekly
 * and once kinds, and how the background checker uses it. The fixture fixes the machine clock and
 * writes the enable flag (item 0), the kind (item 1) and the last run (item 21) through
 * TSettingsManager. It then builds a fresh TSchedule for each query, so every Next call reads the
 * settings as they stand. Results are compared as whole minutes, and a schedule that cannot be
 * computed comes back as its error text. The checker tests show that OnDue fires on every check
 * while a run is due, and that a bad schedule is logged only once.
 */
#include "core/Schedule.h"

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "core/SettingsManager.h"
#include "platform/Clock.h"
#include "platform/Machine.h"
#include "support/MachineTest.h"

namespace lumexa::core {
namespace {

using platform::TDateTime;

// .value() throws on an invalid date, so a mistyped case fails loudly instead of yielding a zero
// date.
TDateTime At(int year, int month, int day, int hour = 0, int minute = 0)
{
    return platform::EncodeDateTime(year, month, day, hour, minute).value();
}

TDateTime TimeOfDay(int hour, int minute)
{
    // A time of day as a fraction of a day, as the time items store it: 18:30 gives 1110 / 1440 =
    // 0.77083.
    return (hour * 60 + minute) / (24.0 * 60);
}

// Minutes are what the schedule stores; comparing them keeps floating-point noise out.
std::string Minute(TDateTime value)
{
    // Half a second is added before decoding, so a value that floating point leaves just under a
    // minute, such as 10:14:59.9999, still reads as 10:15.
    const platform::DateTimeParts p = platform::DecodeDateTime(value + 0.5 / (24 * 3600));
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", p.year, p.month, p.day, p.hour, p.minute);
    return text;
}

class ScheduleTest : public test::MachineTest
{
protected:
    void SetNow(TDateTime now) { machine().Clock().SetFixed(now); }
    void Set(int kind, TDateTime lastRun)
    {
        // The lastRun date goes to item 21, the same item that TSchedule::SaveLastRun moves
        // forward in the checker test.
        ASSERT_TRUE(TSettingsManager::WriteBool(0, true));
        ASSERT_TRUE(TSettingsManager::WriteInteger(1, kind));
        ASSERT_TRUE(TSettingsManager::WriteDate(21, lastRun));
    }
    void Weekdays(std::initializer_list<std::uint8_t> items)
    {
        // Items 10..16 are the seven weekdays; all are cleared first so days left on by an earlier
        // case do not leak in.
        for (std::uint8_t item = 10; item <= 16; ++item)
            ASSERT_TRUE(TSettingsManager::WriteBool(item, false));
        for (const std::uint8_t item : items)
            ASSERT_TRUE(TSettingsManager::WriteBool(item, true));
    }
    std::string Next(bool keepPastOnceTime = true)
    {
        // keepPastOnceTime decides whether a once-time already in the past comes back as is or as
        // NeverRun.
        const auto next = TSchedule(keepPastOnceTime).GetNextRun();
        return next ? Minute(*next) : "error: " + next.ErrorMessage();
    }
};

TEST_F(ScheduleTest, HourlyIsTheLastRunPlusTheChosenHours)
{
    SetNow(At(2026, 12, 7, 10, 30));
    Set(ScheduleHourly, At(2026, 12, 7, 10, 15));
    ASSERT_TRUE(TSettingsManager::WriteInteger(4, 0));
    // Item 4 holds one less than the hours between runs: 0 gives 10:15 + 1 h = 11:15, and 22 gives
    // 10:15 + 23 h = 09:15 the next day.
    EXPECT_EQ(Next(), "2026-12-07 11:15");
    ASSERT_TRUE(TSettingsManager::WriteInteger(4, 22));
    EXPECT_EQ(Next(), "2026-12-08 09:15");

    // Never run: due at once.
    ASSERT_TRUE(TSettingsManager::WriteDate(21, 0));
    ASSERT_TRUE(TSettingsManager::WriteInteger(4, 0));
    TScheduleChecker checker;
    int due = 0;
    checker.OnDue = [&due] { ++due; };
    EXPECT_TRUE(checker.CheckOnce());
    EXPECT_EQ(due, 1);
}

TEST_F(ScheduleTest, DailyCountsWholeDaysFromTheLastRun)
{
    SetNow(At(2026, 12, 8, 12, 0));
    Set(ScheduleDaily, At(2026, 12, 7, 23, 0)); // a Monday, late
    ASSERT_TRUE(TSettingsManager::WriteInteger(5, 2));
    ASSERT_TRUE(TSettingsManager::WriteTime(7, TimeOfDay(8, 0)));
    // Item 5 counts days from the date of the last run, not from its hour: 7 December plus 2 days
    // is the 9th, at the item 7 time of 08:00, although the run at 23:00 was only 33 hours
    // earlier.
    EXPECT_EQ(Next(), "2026-12-09 08:00");
    // No time stored: noon.
    ASSERT_TRUE(TSettingsManager::WriteTime(7, 0));
    EXPECT_EQ(Next(), "2026-12-09 12:00");
}

TEST_F(ScheduleTest, WeeklyFindsTheNextEnabledDayAfterTheLastRun)
{
    struct Case
    {
        const char* name;
        TDateTime lastRun;
        TDateTime now;
        int weeks;
        std::initializer_list<std::uint8_t> days;
        const char* next;
    };
    // 2026-12-09 is a Wednesday; item 10 is Monday, 12 Wednesday, 13 Thursday, 16 Sunday.
    const Case cases[] = {
        {"last run on the only day", At(2026, 12, 9, 9, 0), At(2026, 12, 9, 10, 0), 1, {12}, "2026-12-16 18:30"},
        {"a later day of the same week",
         At(2026, 12, 7, 9, 0),
         At(2026, 12, 7, 10, 0),
         1,
         {10, 13},
         "2026-12-10 18:30"},
        {"every second week", At(2026, 12, 7, 9, 0), At(2026, 12, 7, 10, 0), 2, {10, 13}, "2026-12-17 18:30"},
        {"the week wraps after Sunday", At(2026, 12, 13, 9, 0), At(2026, 12, 13, 10, 0), 1, {10}, "2026-12-14 18:30"},
        {"Sunday, the last day of the week",
         At(2026, 12, 7, 9, 0),
         At(2026, 12, 7, 10, 0),
         1,
         {16},
         "2026-12-13 18:30"},
        {"last run weeks ago", At(2026, 11, 2, 9, 0), At(2026, 12, 9, 10, 0), 1, {12}, "2026-11-11 18:30"},
    };
    // With weeks = 2 the Thursday of the last run's own week (the 10th) is skipped, giving the
    // 17th. A last run weeks ago yields 11 November, a date already past, rather than a date after
    // now.
    for (const Case& c : cases) {
        SetNow(c.now);
        Set(ScheduleWeekly, c.lastRun);
        // Item 8 holds the week interval and item 9 the time of day for every weekly case.
        ASSERT_TRUE(TSettingsManager::WriteInteger(8, c.weeks));
        ASSERT_TRUE(TSettingsManager::WriteTime(9, TimeOfDay(18, 30)));
        Weekdays(c.days);
        EXPECT_EQ(Next(), c.next) << c.name;
    }
    Weekdays({});
    // With no weekday enabled there is no next run, and NeverRun comes back instead of an error.
    EXPECT_EQ(Next(), Minute(NeverRun())) << "no weekday set";
    // Pins the sentinel date that stands for "never" in every comparison above.
    EXPECT_EQ(Minute(NeverRun()), "3000-12-31 00:00");
}

TEST_F(ScheduleTest, OnceIsItsDateAndTimeAndNeverOnceItHasPassedForThePage)
{
    SetNow(At(2026, 12, 9, 10, 0));
    Set(ScheduleOnce, 0);
    // Item 2 holds the once date and item 3 the once time; here 09:45 has already passed at the
    // fixed 10:00.
    ASSERT_TRUE(TSettingsManager::WriteDate(2, At(2026, 12, 9)));
    ASSERT_TRUE(TSettingsManager::WriteTime(3, TimeOfDay(9, 45)));
    EXPECT_EQ(Next(true), "2026-12-09 09:45") << "the checker still finds it due";
    EXPECT_EQ(Next(false), Minute(NeverRun())) << "the page shows a passed once-time as never";
    ASSERT_TRUE(TSettingsManager::WriteTime(3, TimeOfDay(11, 0)));
    EXPECT_EQ(Next(false), "2026-12-09 11:00");
    // No date: today; no time: noon.
    ASSERT_TRUE(TSettingsManager::WriteDate(2, 0));
    ASSERT_TRUE(TSettingsManager::WriteTime(3, 0));
    EXPECT_EQ(Next(false), "2026-12-09 12:00");
}

TEST_F(ScheduleTest, KindsAndIntervalsOutsideThePagesRangesFail)
{
    SetNow(At(2026, 12, 9, 10, 0));
    struct Case
    {
        int kind;
        std::uint8_t item;
        int value;
        const char* error;
    };
    // A message names the item, the bad value and the accepted range; a kind outside the known
    // ones gives only the generic text.
    const Case cases[] = {
        {4, 4, 0, "Frequency not supported"},
        {-1, 4, 0, "Frequency not supported"},
        {ScheduleHourly, 4, 23, "Frequency not supported: item 4 is 23, not 0..22"},
        {ScheduleHourly, 4, -1, "Frequency not supported: item 4 is -1, not 0..22"},
        {ScheduleDaily, 5, 0, "Frequency not supported: item 5 is 0, not 1..365"},
        {ScheduleDaily, 5, 366, "Frequency not supported: item 5 is 366, not 1..365"},
        {ScheduleWeekly, 8, 0, "Frequency not supported: item 8 is 0, not 1..52"},
        {ScheduleWeekly, 8, 53, "Frequency not supported: item 8 is 53, not 1..52"},
    };
    // One weekday is enabled, so the weekly cases fail on their interval alone and not on a
    // missing day.
    Weekdays({12});
    for (const Case& c : cases) {
        // Only the item under test is rewritten; the expected messages show that each kind checks
        // just its own interval item.
        Set(c.kind, At(2026, 12, 1));
        ASSERT_TRUE(TSettingsManager::WriteInteger(c.item, c.value));
        EXPECT_EQ(Next(), std::string("error: ") + c.error) << c.kind << " " << int(c.item) << "=" << c.value;
    }
}

TEST_F(ScheduleTest, TheCheckerCallsWhileDueAndLogsABadScheduleOnce)
{
    // The log file the checker writes on the test machine, read back at the end to count entries.
    const std::string log = R"(C:\Program Files\Lumexa\Lumexa.exe.log)";
    SetNow(At(2026, 12, 9, 12, 0));
    Set(ScheduleHourly, At(2026, 12, 9, 10, 0));
    ASSERT_TRUE(TSettingsManager::WriteInteger(4, 0));
    TScheduleChecker checker;
    int due = 0;
    checker.OnDue = [&due] { ++due; };

    EXPECT_TRUE(checker.CheckOnce());
    // CheckOnce does not record a run itself; only SaveLastRun moves the last run forward.
    EXPECT_TRUE(checker.CheckOnce()) << "due until a run updates the last run";
    ASSERT_TRUE(TSchedule::SaveLastRun(At(2026, 12, 9, 12, 0)));
    // Last run 12:00 plus one hour: not due at 12:00, but due at 13:01.
    EXPECT_FALSE(checker.CheckOnce());
    SetNow(At(2026, 12, 9, 13, 1));
    EXPECT_TRUE(checker.CheckOnce());
    ASSERT_TRUE(TSettingsManager::WriteBool(0, false));
    EXPECT_FALSE(checker.CheckOnce()) << "disabled";
    // Three due checks: two before the save and one at 13:01; the disabled check does not call
    // OnDue.
    EXPECT_EQ(due, 3);

    ASSERT_TRUE(TSettingsManager::WriteBool(0, true));
    // Kind 7 is outside the supported kinds, so every check fails without calling OnDue.
    ASSERT_TRUE(TSettingsManager::WriteInteger(1, 7));
    for (int check = 0; check < 3; ++check)
        EXPECT_FALSE(checker.CheckOnce());
    ASSERT_TRUE(TSettingsManager::WriteInteger(1, ScheduleHourly));
    EXPECT_TRUE(checker.CheckOnce()) << "a mended schedule is honoured at the next check";
    const std::string text = ReadFile(log);
    const std::string entry = "The cleaning schedule was not checked: Frequency not supported";
    ASSERT_NE(text.find(entry), std::string::npos) << text;
    // Searching again from just past the first hit finds no second copy, although three checks
    // failed.
    EXPECT_EQ(text.find(entry, text.find(entry) + 1), std::string::npos) << "logged once: " << text;
}

// A stop wakes the checker from its 20-second wait: destroying a running one returns.
TEST_F(ScheduleTest, AStoppedCheckerEndsWithoutWaitingOutItsSleep)
{
    TScheduleChecker checker;
    checker.OnDue = [] {};
    // Resume starts the checker thread; Terminate has to wake it for WaitFor to return.
    checker.Resume();
    checker.Terminate();
    checker.WaitFor();
    EXPECT_TRUE(checker.Finished());
}

} // namespace
} // namespace lumexa::core
