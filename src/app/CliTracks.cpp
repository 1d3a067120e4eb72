/*
 * Subcommands that run the Tracks Eraser (analyze, erase) and read its run reports, the erased
 * item report (reports) and the statistics file (stats). A cleaning run builds the erase list,
 * wires a TRunPrinter to the cleaner thread's events, and waits for the thread. The printer tracks
 * the current row under a mutex and prints each row as it finishes, or gathers everything into one
 * JSON document. Each action runs only after CLI11 has parsed and validated its options and
 * TCliContext::OpenMachine has succeeded. The dates given on the command line are checked by
 * validators, so later code may dereference a parsed day directly.
 */
#include <bitset>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <istream>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/CliSupport.h"
#include "cleaners/Cleaners.h"
#include "core/EraseSummary.h"
#include "core/GeneralCleanerThread.h"
#include "core/Helpers.h"
#include "core/Items.h"
#include "core/MessageTable.h"
#include "core/RunReports.h"
#include "core/SecureDeleteHelpers.h"
#include "core/SettingsManager.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"

// The Tracks Eraser, the report pages and the statistics page without windows: a cleaning run
// of every enabled item (analyze, erase), the run reports of a day and the erased item report
// (reports), and the statistics file (stats).
namespace lumexa::app {

namespace {

using nlohmann::ordered_json;
using platform::Machine;

constexpr std::uint8_t kLastRunItem = core::ItemLastRun;

// ---------------------------------------------------------------------------------------------
// Dates and times of the command line.

// "YYYY-MM-DD" exactly, and a real date.
std::optional<platform::TDateTime> ParseDay(const std::string& text)
{
    // `used` receives the count of characters consumed (%n). Requiring it to be 10, together with
    // size 10, rejects any trailing text.
    int y = 0, m = 0, d = 0, used = 0;
    // The dashes are also checked at positions 4 and 7 of the text itself. Validity of the date is
    // then left to EncodeDateTime, whose empty result passes straight through as a rejection.
    if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &y, &m, &d, &used) != 3 || used != 10 ||
        text[4] != '-' || text[7] != '-')
        return std::nullopt;
    return platform::EncodeDateTime(y, m, d);
}

// "HH:MM:SS" exactly, and a real time of day.
bool IsTimeOfDay(const std::string& text)
{
    int h = 0, m = 0, s = 0, used = 0;
    if (text.size() != 8 || std::sscanf(text.c_str(), "%2d:%2d:%2d%n", &h, &m, &s, &used) != 3 || used != 8 ||
        text[2] != ':' || text[5] != ':')
        return false;
    // A fixed day is used only so that EncodeDateTime can judge the hour, minute and second; the
    // date part plays no role.
    return platform::EncodeDateTime(2000, 1, 1, h, m, s).has_value();
}

// A CLI11 validator passes on an empty string and fails with the returned text, so a bad --date
// stops parsing before any action runs.
const CLI::Validator kDayValidator(
    [](std::string& text) { return ParseDay(text) ? std::string() : "\"" + text + "\" is not a date YYYY-MM-DD"; },
    "YYYY-MM-DD");

const CLI::Validator kTimeValidator(
    [](std::string& text) { return IsTimeOfDay(text) ? std::string() : "\"" + text + "\" is not a time HH:MM:SS"; },
    "HH:MM:SS");

platform::TDateTime Today()
{
    // std::floor keeps only the whole-day part of the clock's value. The result is then a day like
    // the ones ParseDay returns, which the report lookups expect.
    return std::floor(Machine::Current().Clock().Now());
}

std::string DayText(platform::TDateTime day)
{
    return platform::FormatDateTime("yyyy-mm-dd", day, Machine::Current().Clock().UserLocale());
}

// ---------------------------------------------------------------------------------------------
// analyze / erase

// One row of the Tracks Eraser list, as the page shows it.
struct TRunRow
{
    // A copy of the erase list row, holding the item number and caption that are printed.
    core::TEraseListRow row;
    // The last total reported by OnProgress while this row was current; it is zeroed whenever the
    // row starts.
    std::uint64_t size = 0;
    bool started = false;
    bool finished = false;
};

struct TRunArgs
{
    bool json = false;
    bool yes = false;
    // Left empty when --items is absent, which means the enabled items are used and no restriction
    // applies.
    std::string items; // analyze --items: these trace items instead of the enabled ones
};

// "--items 92,93,Cookies": item numbers or catalogue names (ignoring case), trace items only.
// nullopt after saying which entry is not one.
std::optional<std::bitset<136>> ParseItems(TCliContext& context, const std::string& list)
{
    // Bits are set by item number, so duplicate entries collapse. The check below keeps every set
    // bit at 127 or lower.
    std::bitset<136> items;
    for (const std::string& entry : core::SplitList(list, ',')) {
        const std::string text = platform::Trim(entry);
        std::optional<int> item;
        // Up to three digits are read as a number. Anything else is looked up by name among items
        // 0..127 that are trace items; the first case-insensitive match wins.
        if (!text.empty() && text.size() <= 3 && text.find_first_not_of("0123456789") == std::string::npos) {
            item = std::stoi(text);
        } else {
            for (int i = 0; i < 128 && !item; ++i)
                if (core::IsTraceItem(static_cast<std::uint8_t>(i)) &&
                    platform::EqualsNoCase(core::ItemInfo(static_cast<std::uint8_t>(i)).name, text))
                    item = i;
        }
        // Numbers above 127 and non-trace items are refused as well as unknown names. One bad
        // entry rejects the whole list, and the caller turns that into exit code 2.
        if (!item || *item > 127 || !core::IsTraceItem(static_cast<std::uint8_t>(*item))) {
            context.err << "lumexa-cli: --items: " << (text.empty() ? "an empty entry" : "'" + text + "'")
                        << " is no trace item (see: lumexa-cli catalogue)\n";
            return std::nullopt;
        }
        items.set(static_cast<std::size_t>(*item));
    }
    return items;
}

// Follows a run's events as the Tracks Eraser page does (current row, its size and state) and
// prints each row when it is done. Events arrive on the cleaner's thread; the lock keeps the
// rows and the output whole.
class TRunPrinter
{
public:
    // m_rows is filled once here and never resized afterwards. That keeps the m_current pointer
    // into it valid for the whole run.
    TRunPrinter(TCliContext& context, std::vector<core::TEraseListRow> rows, bool json)
        : m_context(context)
        , m_json(json)
    {
        for (auto& row : rows)
            m_rows.push_back({std::move(row)});
    }

    // The handlers capture `this`, so the printer must outlive every event. RunTracks ensures this
    // by waiting for the thread and by declaring the printer before the run.
    void Wire(core::TGeneralCleannerThread& run)
    {
        run.OnItemStarted = [this](std::uint8_t item) {
            std::lock_guard lock(m_mutex);
            // Start is called with the lock already held; Finish, below, takes the lock itself.
            Start([item](const TRunRow& row) { return row.row.item == item; });
        };
        run.OnPluginStarted = [this](const std::string& name) {
            std::lock_guard lock(m_mutex);
            // Plug-in rows are matched by comparing the caption built for the plug-in name with
            // the row caption, both upper-cased. The comparison therefore ignores case.
            const std::string caption = platform::UpperCase(core::PluginRowCaption(name));
            Start([&caption](const TRunRow& row) {
                return row.row.item == core::PluginItem && platform::UpperCase(row.row.caption) == caption;
            });
        };
        run.OnItemFinished = [this](std::uint8_t) { Finish(); };
        run.OnPluginFinished = [this](const std::string&) { Finish(); };
        run.OnProgress = [this](std::uint8_t, std::uint64_t total) {
            std::lock_guard lock(m_mutex);
            if (m_current)
                m_current->size = total;
        };
        run.OnObject = [this](const std::string& name,
                              const std::string& pluginName,
                              std::uint8_t item,
                              bool success,
                              std::uint64_t size) {
            // Objects are gathered only for JSON output, and objects with an empty name are
            // skipped. m_json never changes after construction, so it is read before taking the
            // lock.
            if (!m_json || name.empty())
                return;
            std::lock_guard lock(m_mutex);
            m_objects.push_back(
                {{"name", name}, {"item", item}, {"plugin", pluginName}, {"success", success}, {"size", size}});
        };
    }

    // Rows whose cleaner never started keep "N/A" and "Pending", as on the page.
    void PrintPending()
    {
        if (m_json)
            return;
        for (const TRunRow& row : m_rows)
            if (!row.started)
                Print(row);
    }

    ordered_json Json() const
    {
        ordered_json rows = ordered_json::array();
        for (const TRunRow& row : m_rows) {
            ordered_json entry{{"item", row.row.item}, {"name", row.row.caption}};
            // A row that never started has a null size in JSON rather than 0, so "never scanned"
            // stays apart from "scanned, nothing found".
            entry["size"] = row.started ? ordered_json(row.size) : ordered_json(nullptr);
            entry["size_text"] = SizeText(row);
            entry["state"] = StateText(row);
            rows.push_back(std::move(entry));
        }
        return {{"rows", rows}, {"objects", m_objects}};
    }

private:
    // Restarting a row that was already done clears its finished flag and size. The row that
    // matches first becomes current.
    template <typename Match> void Start(Match match)
    {
        for (TRunRow& row : m_rows)
            if (match(row)) {
                m_current = &row;
                row.started = true;
                row.finished = false;
                row.size = 0;
                return;
            }
        // No such row: the current row stays, as on the page.
    }

    void Finish()
    {
        std::lock_guard lock(m_mutex);
        // Without a current row, or when the row has already finished, nothing happens. This stops
        // a repeated finish event from printing a row twice.
        if (!m_current || m_current->finished)
            return;
        m_current->finished = true;
        if (!m_json)
            Print(*m_current);
    }

    void Print(const TRunRow& row)
    {
        // Each row is flushed so that output appears while the run is still going, not only when
        // it ends.
        m_context.out << static_cast<int>(row.row.item) << "\t" << row.row.caption << "\t" << SizeText(row) << "\t"
                      << StateText(row) << "\n"
                      << std::flush;
    }

    static std::string SizeText(const TRunRow& row)
    {
        return row.started ? core::FormatSize(row.size) : core::Msg("strLX_CAPTION579");
    }
    static std::string StateText(const TRunRow& row)
    {
        if (row.finished)
            return core::Msg("strLX_CAPTION582");
        return core::Msg(row.started ? "strLX_CAPTION581" : "strLX_CAPTION580");
    }

    TCliContext& m_context;
    bool m_json;
    std::mutex m_mutex;
    std::vector<TRunRow> m_rows;
    TRunRow* m_current = nullptr;
    ordered_json m_objects = ordered_json::array();
};

// The close-your-applications notice, answered on stdin. True to go on.
bool Confirmed(TCliContext& context)
{
    // The notice and the prompt go to err, so stdout stays free for JSON or row output.
    context.err << core::Msg("strLX_MESSAGE505") << "\n"
                << core::Msg("strLX_MESSAGE506") << "\n"
                << "Erase now? [y/N] " << std::flush;
    std::string answer;
    // At end of input the answer stays empty and counts as "no", so a closed stdin never erases
    // anything.
    if (!std::getline(context.in, answer))
        context.err << "\n"; // no answer at all: end the prompt's line
    answer = platform::LowerCase(platform::Trim(answer));
    return answer == "y" || answer == "yes";
}

int RunTracks(TCliContext& context, bool analysis, const TRunArgs& args, const std::bitset<136>* chosen)
{
    // With --items the list is built from the chosen items only; otherwise it is built from the
    // enabled ones.
    std::vector<core::TEraseListRow> rows = chosen ? core::BuildEraseList(*chosen) : core::BuildEraseList();
    if (rows.empty()) {
        context.Fail(core::Msg(analysis ? "strLX_MESSAGE504" : "strLX_MESSAGE503"));
        context.err << "Enable trace items first, e.g.: lumexa-cli settings set 92 true (see: lumexa-cli catalogue)\n";
        return 1;
    }
    // Only erase asks for confirmation, and --yes skips the question. analyze never prompts.
    if (!analysis && !args.yes && !Confirmed(context))
        return context.Fail("cancelled; nothing was erased");

    TRunPrinter printer(context, std::move(rows), args.json);
    core::TGeneralCleannerThread run(true, analysis);
    // The same set restricts the cleaner thread, so it cleans exactly the rows listed above.
    if (chosen)
        run.RestrictTo(*chosen);
    printer.Wire(run);
    run.Resume();
    // The thread has to be finished before pending rows are printed and before the run's results
    // are read below.
    run.WaitFor();
    printer.PrintPending();

    // The run's time is stored even when objects failed. A failure to store it is only a warning
    // and does not change the exit code.
    if (!core::TSettingsManager::WriteDate(kLastRunItem, Machine::Current().Clock().Now()))
        context.err << "lumexa-cli: warning: the run's time could not be stored (item 21)\n";

    const std::uint64_t failed = run.FailedObjects();
    if (args.json) {
        ordered_json doc{{"analysis", analysis}};
        // update merges the printer's "rows" and "objects" keys into the document next to
        // "analysis".
        doc.update(printer.Json());
        doc["failed"] = failed;
        doc["window_copy"] = run.WindowCopyPath();
        // Only an erase run has a report path; analyze output lacks the "report" key.
        if (!analysis)
            doc["report"] = run.ReportPath();
        context.out << doc.dump(2) << "\n";
    }
    if (!analysis && core::RestartWanted())
        context.err << core::Msg("strLX_MESSAGE507") << "\n"
                    << "lumexa-cli does not restart Windows; restart the machine with: lumexa-cli machine reboot\n";
    // Failed objects give exit code 1 after all output has been written, including the JSON
    // document.
    if (failed > 0)
        return context.Fail(std::to_string(failed) + " object(s) could not be " + (analysis ? "read" : "erased"));
    return 0;
}

// ---------------------------------------------------------------------------------------------
// reports

struct TReportArgs
{
    std::string date;
    std::string time;
    std::string search;
    std::string caption;
    int item = 0;
    bool json = false;
};

// A non-empty date has already passed kDayValidator, so dereferencing ParseDay's result here
// cannot meet an empty optional.
platform::TDateTime DayOf(const TReportArgs& args)
{
    return args.date.empty() ? Today() : *ParseDay(args.date);
}

int ReportsList(TCliContext& context, const TReportArgs& args)
{
    const std::vector<std::string> times = core::ListReportTimes(DayOf(args));
    if (times.empty())
        return context.Fail(core::Msg("strLX_MESSAGE511") + " (" + DayText(DayOf(args)) + ")");
    for (const std::string& time : times)
        context.out << time << "\n";
    return 0;
}

ordered_json RowsJson(const std::vector<core::TReportRow>& rows)
{
    ordered_json list = ordered_json::array();
    for (const core::TReportRow& row : rows)
        list.push_back({{"file_name", row.caption},
                        {"path", row.path},
                        {"size", row.size},
                        {"size_text", core::FormatSize(row.size)}});
    return list;
}

void PrintRows(std::ostream& out, const std::vector<core::TReportRow>& rows)
{
    out << core::Msg("strLX_CAPTION593") << "\t" << core::Msg("strLX_CAPTION596") << "\t"
        << core::Msg("strLX_CAPTION573") << "\n";
    for (const core::TReportRow& row : rows)
        out << row.caption << "\t" << row.path << "\t" << core::FormatSize(row.size) << "\n";
}

int ReportsShow(TCliContext& context, const TReportArgs& args)
{
    const platform::TDateTime day = DayOf(args);
    std::vector<std::string> times;
    if (!args.time.empty()) {
        // A single --time must name an existing report file. When --time is absent, every report
        // of that day is read.
        if (!Machine::Current().Files().FileExists(core::RunReportPath(day, args.time)))
            return context.Fail("no report of " + DayText(day) + " at " + args.time +
                                " (see: lumexa-cli reports list --date " + DayText(day) + ")");
        times.push_back(args.time);
    } else {
        times = core::ListReportTimes(day);
    }
    if (times.empty())
        return context.Fail(core::Msg("strLX_MESSAGE511") + " (" + DayText(day) + ")");

    core::TReportLists lists;
    for (const std::string& time : times)
        core::ReadRunReport(core::RunReportPath(day, time), args.search, lists);

    // The three tables below are indexed by list position, so each needs one entry per list in
    // lists, and in the same order.
    static constexpr const char* kListCaptions[] = {
        "strLX_CAPTION594", "strLX_CAPTION535", "strLX_CAPTION517", "strLX_CAPTION595"};
    static constexpr const char* kListKeys[] = {"browser", "windows", "plugins", "email"};
    static constexpr const char* kCountTexts[] = {
        "strLX_MESSAGE512", "strLX_MESSAGE513", "strLX_MESSAGE514", "strLX_MESSAGE515"};
    std::size_t total = 0;
    // total is the sum over all lists, used in both the JSON counts and the closing text line.
    for (const auto& rows : lists)
        total += rows.size();

    if (args.json) {
        ordered_json doc{{"date", DayText(day)}, {"reports", times}};
        ordered_json listDoc = ordered_json::object();
        ordered_json counts = ordered_json::object();
        for (std::size_t i = 0; i < lists.size(); ++i) {
            listDoc[kListKeys[i]] = RowsJson(lists[i]);
            counts[kListKeys[i]] = lists[i].size();
        }
        counts["total"] = total;
        doc["lists"] = listDoc;
        doc["counts"] = counts;
        context.out << doc.dump(2) << "\n";
        return 0;
    }
    for (std::size_t i = 0; i < lists.size(); ++i) {
        context.out << "[" << core::Msg(kListCaptions[i]) << "]\n";
        PrintRows(context.out, lists[i]);
        context.out << "\n";
    }
    for (std::size_t i = 0; i < lists.size(); ++i)
        context.out << lists[i].size() << core::Msg(kCountTexts[i]) << "\n";
    context.out << "\n" << total << core::Msg("strLX_MESSAGE516") << "\n";
    return 0;
}

int ReportsItem(TCliContext& context, const TReportArgs& args, bool captionGiven)
{
    // CLI11 has limited the value to 0..255, so this conversion keeps it unchanged.
    const auto item = static_cast<std::uint8_t>(args.item);
    // A plug-in row cannot be named from the item number alone, so --caption is required for the
    // plug-in item. Its absence gives usage exit code 2.
    if (item == core::PluginItem && !captionGiven) {
        return context.Usage("item 120 needs --caption \"" + core::PluginRowCaption("NAME") + "\" (the plug-in's row)");
    }
    // Without a window copy left by a run there is nothing to read, so the command fails before
    // looking up the caption.
    const auto windowCopy = core::NewestWindowCopy();
    if (!windowCopy)
        return context.Fail("no run has left a report in the temporary folder (run: lumexa-cli analyze)");
    // captionGiven comes from the option's count, not from the string, so an explicitly empty
    // --caption is still used as given.
    const std::string caption = captionGiven ? args.caption : core::TSettingsManager::GetItemName(item);
    const std::vector<core::TReportRow> rows = core::ReadItemReport(caption, item);
    if (args.json) {
        const ordered_json doc{
            {"report", *windowCopy}, {"item", args.item}, {"caption", caption}, {"rows", RowsJson(rows)}};
        context.out << doc.dump(2) << "\n";
        return 0;
    }
    PrintRows(context.out, rows);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// stats

// Totals are bytes; a file written by an older build may hold a total that wrapped negative,
// shown as such rather than as an enormous size.
std::string SignedSize(std::int64_t n)
{
    // The magnitude is computed in unsigned arithmetic, which also holds for the most negative
    // value. For example, n = -1024 becomes 2^64-1024, and 0 minus that is 1024, so "-" followed
    // by the size of 1024 is shown.
    return n < 0 ? "-" + core::FormatSize(0 - static_cast<std::uint64_t>(n))
                 : core::FormatSize(static_cast<std::uint64_t>(n));
}

std::string Count(std::int64_t n)
{
    return core::FormatByteCount("%d", n);
}

int StatsShow(TCliContext& context, bool json)
{
    // Its fields are read right after construction, with no separate load call.
    const core::TEraseSummary summary;
    // A zero LastEraseDate means no erase was recorded. It shows dashes in text output and null as
    // "last_erase_date" in JSON.
    const std::string lastErase = summary.LastEraseDate == 0
                                      ? std::string("-----")
                                      : platform::FormatDateTime("dddd, mmmm dd, yyyy",
                                                                 summary.LastEraseDate,
                                                                 Machine::Current().Clock().UserLocale());
    if (json) {
        // The same four group keys serve both the running total and the last job.
        auto groups = [](const core::TGroupCounters& c) {
            return ordered_json{{"internet", c[core::GroupInternet]},
                                {"windows", c[core::GroupWindows]},
                                {"plugins", c[core::GroupPlugins]},
                                {"email", c[core::GroupEMail]}};
        };
        ordered_json doc{{"total", groups(summary.Total)},
                         {"last_job", groups(summary.LastJob)},
                         {"disk_cleaner",
                          {{"obsolete_files", summary.ObsoleteCleaner},
                           {"duplicate_files", summary.DuplicateCleaner},
                           {"broken_shortcuts", summary.BSCleaner},
                           {"files_shredder", summary.FShredder}}},
                         {"files_protected", summary.FLock}};
        doc["last_erase_date"] =
            summary.LastEraseDate == 0 ? ordered_json(nullptr) : ordered_json(DayText(summary.LastEraseDate));
        doc["last_erase_text"] = lastErase;
        context.out << doc.dump(2) << "\n";
        return 0;
    }
    std::ostream& out = context.out;
    auto line = [&out](const char* key, const std::string& value) {
        out << "  " << core::Msg(key) << ": " << value << "\n";
    };
    out << core::Msg("strLX_CAPTION584") << "\n";
    line("strLX_CAPTION534", SignedSize(summary.Total[core::GroupInternet]));
    line("strLX_CAPTION535", SignedSize(summary.Total[core::GroupWindows]));
    line("strLX_CAPTION517", SignedSize(summary.Total[core::GroupPlugins]));
    line("strLX_CAPTION585", SignedSize(summary.Total[core::GroupEMail]));
    out << core::Msg("strLX_CAPTION586") << "\n";
    line("strLX_CAPTION546", Count(summary.ObsoleteCleaner));
    line("strLX_CAPTION547", Count(summary.DuplicateCleaner));
    line("strLX_CAPTION548", Count(summary.BSCleaner));
    line("strLX_CAPTION549", Count(summary.FShredder));
    out << core::Msg("strLX_CAPTION587") << "\n";
    line("strLX_CAPTION588", Count(summary.FLock));
    out << core::Msg("strLX_CAPTION550") << "\n";
    out << "  " << lastErase << "\n";
    return 0;
}

int StatsReset(TCliContext& context)
{
    // A failed delete reports the file's name and exits with 1.
    if (!core::TEraseSummary::Reset())
        return context.Fail("cannot delete " + core::TEraseSummary::GetFileName());
    return 0;
}

void AddRunCommand(CLI::App& app, TCliContext& context, TCliDispatch& dispatch, bool analysis)
{
    // Held in a shared_ptr because the action lambda runs after this function has returned, once
    // CLI11 has parsed.
    auto args = std::make_shared<TRunArgs>();
    CLI::App* command = analysis
                            ? app.add_subcommand("analyze", "Find the traces of every enabled item; change nothing")
                            : app.add_subcommand("erase", "Erase the traces of every enabled item (the Tracks Eraser)");
    command->add_flag("--json", args->json, "Print one JSON document: the rows and every object");
    if (!analysis)
        command->add_flag("--yes", args->yes, "Do not ask to close running applications first");
    else
        command->add_option("--items",
                            args->items,
                            "Analyse these trace items (numbers or names, comma-separated) instead of the enabled "
                            "ones; nothing is stored as enabled");
    dispatch.On(command, [&context, args, analysis] {
        std::optional<std::bitset<136>> chosen;
        // An invalid --items list has already been explained on err by ParseItems, and gives exit
        // code 2 without opening the machine.
        if (!args->items.empty() && !(chosen = ParseItems(context, args->items)))
            return 2;
        // A null pointer tells RunTracks to use the enabled items and leave the run unrestricted.
        return context.OpenMachine() ? RunTracks(context, analysis, *args, chosen ? &*chosen : nullptr) : 1;
    });
}

} // namespace

void AddTracksCommands(CLI::App& app, TCliContext& context, TCliDispatch& dispatch)
{
    // The cleaners plug into the run's slots once per process; tests may replace a slot later.
    static std::once_flag installed;
    // call_once makes a second registration, for example a second root app in tests, leave the
    // installed cleaners alone.
    std::call_once(installed, [] { cleaners::InstallCleaners(); });

    AddRunCommand(app, context, dispatch, true);
    AddRunCommand(app, context, dispatch, false);

    // list, show and item all share one argument object. Only one of them runs per command line,
    // because require_subcommand(1) allows exactly one.
    auto args = std::make_shared<TReportArgs>();
    CLI::App* reports = app.add_subcommand("reports", "Read the run reports and the erased item report");
    reports->require_subcommand(1);

    CLI::App* list = reports->add_subcommand("list", "The run times of one day");
    list->add_option("--date", args->date, "The day (default: today on the machine's clock)")->check(kDayValidator);
    dispatch.On(list, [&context, args] { return context.OpenMachine() ? ReportsList(context, *args) : 1; });

    CLI::App* show = reports->add_subcommand("show", "The erased files of a day's runs, or of one run");
    show->add_option("--date", args->date, "The day")->required()->check(kDayValidator);
    show->add_option("--time", args->time, "Only the run of this time (see: reports list)")->check(kTimeValidator);
    show->add_option("--search", args->search, "Only files whose name contains this text (wildcards allowed)");
    show->add_flag("--json", args->json, "Print one JSON document");
    dispatch.On(show, [&context, args] { return context.OpenMachine() ? ReportsShow(context, *args) : 1; });

    CLI::App* item = reports->add_subcommand("item", "What the newest run found or erased for one item");
    item->add_option("ITEM", args->item, "Item number (120 for a plug-in)")->required()->check(CLI::Range(0, 255));
    // The Option pointer is kept so the action can tell whether --caption was given at all.
    CLI::Option* caption = item->add_option("--caption",
                                            args->caption,
                                            "The row's caption (default: the item's name; for 120 "
                                            "\"Pluggin: NAME\")");
    item->add_flag("--json", args->json, "Print one JSON document");
    dispatch.On(item, [&context, args, caption] {
        return context.OpenMachine() ? ReportsItem(context, *args, caption->count() > 0) : 1;
    });

    // The flag's storage sits on the heap so it outlives this function, like the other argument
    // objects.
    auto json = std::make_shared<bool>(false);
    CLI::App* stats = app.add_subcommand("stats", "The erase statistics (Reports\\EraseSummary.ini)");
    stats->require_subcommand(1);
    CLI::App* statsShow = stats->add_subcommand("show", "Totals per group, disk cleaners, last erase date");
    statsShow->add_flag("--json", *json, "Print one JSON document (raw byte counts)");
    dispatch.On(statsShow, [&context, json] { return context.OpenMachine() ? StatsShow(context, *json) : 1; });
    CLI::App* statsReset = stats->add_subcommand("reset", "Delete the statistics file");
    dispatch.On(statsReset, [&context] { return context.OpenMachine() ? StatsReset(context) : 1; });
}

} // namespace lumexa::app
