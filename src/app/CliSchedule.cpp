/*
 * Implements the schedule subcommands. show reads the enabled flag, the kind, the last and next
 * run times and the two automatic-run flags. set checks every option, writes the kind and that
 * kind's own items, and writes item 0 last to enable the schedule. off clears item 0, and
 * on-startup and on-shutdown write items 23 and 24. Parsed values go into one TScheduleArgs that
 * the subcommands' options share and the dispatched handler reads after parsing. Each handler
 * first opens the machine through the context and returns 1 if that fails.
 */
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/CliSupport.h"
#include "core/Schedule.h"
#include "core/SettingsManager.h"
#include "platform/Clock.h"
#include "platform/Text.h"

// The schedule of the program options without the page: show "Last Run:" and "Next Run:", set a
// schedule (the items the page stores, and item 0), switch it off, and the two automatic runs.
namespace lumexa::app {

namespace {

using core::TSettingsManager;

// Values for show and set. One instance is shared through a shared_ptr, so CLI11 can bind its
// fields and the handler can read them once parsing is done.
struct TScheduleArgs
{
    std::string kind;
    std::string date;
    std::string time;
    // Daily and weekly write this as is, and hourly writes it minus one. everyGiven tells an
    // explicit --every apart from this default of 1, because the once rejection and the range
    // check apply only when it was given.
    int every = 1;
    bool everyGiven = false;
    std::string days;
    std::string state;
    bool json = false;
};

// The position of each name is the weekday flag index. mon is 0 and goes to item 10, and sun is 6
// and goes to item 16.
constexpr std::string_view DayNames[7] = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};

// Both forms take their times from one ScheduleTimes call. The text form leaves out the kind and
// the two automatic-run flags that the JSON form adds.
int Show(TCliContext& context, const TScheduleArgs& args)
{
    const core::TScheduleTimes times = core::ScheduleTimes();
    if (args.json) {
        nlohmann::ordered_json doc{{"enabled", core::TSchedule::IsEnabled()},
                                   {"kind", core::TSchedule::GetKind()},
                                   {"lastRun", times.lastRun},
                                   {"nextRun", times.nextRun},
                                   {"onStartup", TSettingsManager::ReadBool(23)},
                                   {"onShutdown", TSettingsManager::ReadBool(24)}};
        context.out << doc.dump(2) << "\n";
        return 0;
    }
    context.out << "Enabled: " << (core::TSchedule::IsEnabled() ? "yes" : "no") << "\n"
                << "Last Run: " << times.lastRun << "\n"
                << "Next Run: " << times.nextRun << "\n";
    return 0;
}

// The trailing %c makes any text after the day raise the count to 4, so "YYYY-MM-DDx" is rejected
// and only exactly three matched numbers pass. Month and day ranges are not checked here.
std::optional<platform::TDateTime> ParseDate(const std::string& text)
{
    int year = 0, month = 0, day = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &tail) != 3)
        return std::nullopt;
    return platform::EncodeDateTime(year, month, day);
}

// Returns the time as a fraction of a day. For example, "06:30" gives (6*60+30)/1440 = 390/1440 ≈
// 0.271. Trailing text, or an hour or minute outside 0..23 or 0..59, gives nullopt.
std::optional<platform::TDateTime> ParseTime(const std::string& text)
{
    int hour = -1, minute = -1;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%2d:%2d%c", &hour, &minute, &tail) != 2 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59)
        return std::nullopt;
    return (hour * 60 + minute) / (24.0 * 60);
}

// "mon,wed" to the seven weekday flags, Monday first; nullopt for an unknown day.
std::optional<std::vector<bool>> ParseDays(const std::string& text)
{
    // Names are trimmed and compared without case, so " Mon , WED" sets flags 0 and 2. A repeated
    // day just sets its flag again.
    std::vector<bool> days(7, false);
    for (const std::string& piece : platform::SplitAt(text, ',')) {
        const std::string name = platform::Trim(piece);
        const auto found = std::find_if(std::begin(DayNames), std::end(DayNames), [&](std::string_view day) {
            return platform::EqualsNoCase(day, name);
        });
        if (found == std::end(DayNames))
            return std::nullopt;
        days[static_cast<std::size_t>(found - std::begin(DayNames))] = true;
    }
    return days;
}

// The kind is the position of the lowered --kind in kinds, and the code uses it as the
// core::Schedule* value and as the index into most. CLI11's IsMember check on --kind is what keeps
// it inside the list.
int Set(TCliContext& context, const TScheduleArgs& args)
{
    static const std::vector<std::string> kinds{"once", "hourly", "daily", "weekly"};
    const int kind =
        static_cast<int>(std::find(kinds.begin(), kinds.end(), platform::LowerCase(args.kind)) - kinds.begin());
    // Everything is checked before anything is written, so a mistyped option changes nothing.
    std::optional<platform::TDateTime> date;
    std::optional<platform::TDateTime> time;
    std::optional<std::vector<bool>> days;
    if (!args.date.empty() && !(date = ParseDate(args.date)))
        return context.Usage("--date wants YYYY-MM-DD, not " + args.date);
    if (!args.time.empty() && !(time = ParseTime(args.time)))
        return context.Usage("--time wants HH:MM, not " + args.time);
    if (!args.days.empty() && !(days = ParseDays(args.days)))
        return context.Usage("--days wants mon,tue,wed,thu,fri,sat,sun, not " + args.days);
    // Every interval starts at 1; the page's limits end them (hourly: 1..23 hours, the list index plus 1).
    const int most[] = {0, core::MaxHourlyIndex + 1, core::MaxDailyInterval, core::MaxWeeklyInterval};
    // For once, most[kind] is 0, so a given --every would fail the range check anyway. This
    // earlier test gives the clearer message.
    if (args.everyGiven && kind == core::ScheduleOnce)
        return context.Usage("--every does not apply to a once schedule");
    // For example, --kind daily --every 400 fails when 400 exceeds MaxDailyInterval. Without
    // --every, the default of 1 is never range-checked.
    if (args.everyGiven && (args.every < 1 || args.every > most[kind]))
        return context.Usage("--every for " + args.kind + " is 1.." + std::to_string(most[kind]));
    if (!args.date.empty() && kind != core::ScheduleOnce)
        return context.Usage("--date applies to a once schedule only");
    if (!args.days.empty() && kind != core::ScheduleWeekly)
        return context.Usage("--days applies to a weekly schedule only");
    // days is filled only when --days was given, so this check also guards the *days dereference
    // in the weekly write loop.
    if (kind == core::ScheduleWeekly && !days)
        return context.Usage("a weekly schedule needs --days");

    // The && chain stops writing at the first failed item. Item 0, which enables the schedule, is
    // written only after every kind item has been stored.
    bool written = TSettingsManager::WriteInteger(1, kind);
    switch (kind) {
    case core::ScheduleOnce:
        written = written && TSettingsManager::WriteDate(2, date.value_or(0)) &&
                  TSettingsManager::WriteTime(3, time.value_or(0));
        break;
    case core::ScheduleHourly:
        // Hourly stores the list index, not the hour count, so --every 3 writes 2.
        written = written && TSettingsManager::WriteInteger(4, args.every - 1);
        break;
    case core::ScheduleDaily:
        written = written && TSettingsManager::WriteInteger(5, args.every) &&
                  TSettingsManager::WriteTime(7, time.value_or(0));
        break;
    default:
        written = written && TSettingsManager::WriteInteger(8, args.every) &&
                  TSettingsManager::WriteTime(9, time.value_or(0));
        // Day d goes to item 10+d, so Monday's flag lands at item 10 and Sunday's at item 16.
        for (std::uint8_t day = 0; day < 7; ++day)
            written = written && TSettingsManager::WriteBool(static_cast<std::uint8_t>(10 + day), (*days)[day]);
        break;
    }
    if (!written || !TSettingsManager::WriteBool(0, true))
        return context.Fail("cannot store the schedule in the settings");
    // The times are read again after the writes, so the printed next run reflects the newly stored
    // schedule.
    const core::TScheduleTimes times = core::ScheduleTimes();
    context.out << "Next Run: " << times.nextRun << "\n";
    return 0;
}

// Used by off and by the two automatic-run subcommands. Only the one item is written, and the rest
// of the schedule stays as it was.
int SetFlag(TCliContext& context, std::uint8_t item, bool value)
{
    if (!TSettingsManager::WriteBool(item, value))
        return context.Fail("cannot store item " + std::to_string(item));
    return 0;
}

} // namespace

void AddScheduleCommands(CLI::App& app, TCliContext& context, TCliDispatch& dispatch)
{
    CLI::App* schedule = app.add_subcommand("schedule", "Show and set the cleaning schedule of the program options");
    schedule->require_subcommand(1);
    // One args object backs both show and set. Only one subcommand runs per invocation, so their
    // values never overwrite each other.
    auto args = std::make_shared<TScheduleArgs>();

    CLI::App* show = schedule->add_subcommand("show", "\"Last Run:\" and \"Next Run:\" as the options page shows them");
    show->add_flag("--json", args->json, "Print one JSON document");
    dispatch.On(show, [&context, args] { return context.OpenMachine() ? Show(context, *args) : 1; });

    CLI::App* set = schedule->add_subcommand("set", "Store a schedule and enable it");
    set->add_option("--kind", args->kind, "once, hourly, daily or weekly")
        ->required()
        ->check(CLI::IsMember({"once", "hourly", "daily", "weekly"}, CLI::ignore_case));
    set->add_option("--date", args->date, "Once: the day, YYYY-MM-DD (default: today)");
    set->add_option("--time", args->time, "Once, daily, weekly: the time, HH:MM (default 12:00)");
    // The each callback runs once per given value. That is how everyGiven separates an explicit
    // "--every 1" from the default.
    set->add_option("--every", args->every, "Hourly: 1..23 hours; daily: 1..365 days; weekly: 1..52 weeks (default 1)")
        ->each([args](const std::string&) { args->everyGiven = true; });
    set->add_option("--days", args->days, "Weekly: the days, e.g. mon,wed,fri");
    dispatch.On(set, [&context, args] { return context.OpenMachine() ? Set(context, *args) : 1; });

    CLI::App* off = schedule->add_subcommand("off", "Disable the schedule (item 0)");
    dispatch.On(off, [&context] { return context.OpenMachine() ? SetFlag(context, 0, false) : 1; });

    // Each pass registers one subcommand whose STATE string lives in its own shared_ptr, so the
    // handler can still read it after parsing.
    for (const auto& [name, item, help] :
         {std::tuple{"on-startup", std::uint8_t{23}, "Erase when Lumexa starts (item 23)"},
          std::tuple{"on-shutdown", std::uint8_t{24}, "Erase when the session ends (item 24)"}}) {
        CLI::App* flag = schedule->add_subcommand(name, help);
        auto state = std::make_shared<std::string>();
        flag->add_option("STATE", *state, "on or off")
            ->required()
            ->check(CLI::IsMember({"on", "off"}, CLI::ignore_case));
        // item is copied into a plain variable because a lambda cannot capture a structured
        // binding before C++20.
        const std::uint8_t flagItem = item;
        dispatch.On(flag, [&context, state, flagItem] {
            // Any case of "on" gives true. IsMember has already limited STATE to on or off, so
            // every other value means off.
            return context.OpenMachine() ? SetFlag(context, flagItem, platform::EqualsNoCase(*state, "on")) : 1;
        });
    }
}

} // namespace lumexa::app
