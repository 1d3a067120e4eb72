/*
 * Writes and reads the cleaning run's report files. The writers build one line per erased object
 * with RunReportLine or WindowCopyLine, and ReportFileName gives the name that ParseReportName
 * later turns back into a date, so the digit positions of the two must agree. The readers find
 * report files through ReportNamesIn, which keeps only names that parse. They split the file text
 * with Lines, then cut each line with TakeField for the leading number (and plug-in name) and with
 * TakeNameAndSize for the rest. ReadRunReport fills the four viewer lists, and ReadItemReport
 * reads one item's rows from the newest window copy.
 */
#include "core/RunReports.h"

#include <algorithm>
#include <charconv>

#include "core/MessageTable.h"
#include "core/SecureDeleteHelpers.h"
#include "platform/FileSystem.h"
#include "platform/Machine.h"
#include "platform/Shell.h"
#include "platform/Text.h"

namespace lumexa::core {

namespace {

using platform::Machine;

// The length of the formatted name before ".rep". ParseReportName reads only these characters, so
// anything after them is ignored.
constexpr std::size_t ReportNameLength = 19; // yyyy_mm_dd_hh_nn_ss

// Accepts only a non-empty run of ASCII digits, so signs and spaces fail. A value too large for
// int fails through the error code of from_chars.
bool ParseDigits(std::string_view text, int& value)
{
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    return std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc();
}

// Unlike ParseDigits, this needs from_chars to consume the whole text: "12x" fails, and so does
// "-3" for an unsigned size. An int may come back negative, which callers check.
template <typename Number> bool ParseNumber(std::string_view text, Number& value)
{
    if (text.empty())
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// The lines of a report file, without their CR LF ends.
std::vector<std::string_view> Lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // A blank line, or one holding only CR, is dropped, so "a\r\n\r\nb" yields "a" and "b".
        if (!line.empty())
            lines.push_back(line);
        // A last line without LF is still kept before the loop stops.
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Cuts the text up to the next "%" off `line`; false when there is no "%".
bool TakeField(std::string_view& line, std::string_view& field)
{
    // Example: with "2%Foo%C:\a.txt%10" the field becomes "2" and the line becomes
    // "Foo%C:\a.txt%10".
    const std::size_t percent = line.find('%');
    if (percent == std::string_view::npos)
        return false;
    field = line.substr(0, percent);
    line.remove_prefix(percent + 1);
    return true;
}

// The object's name and size at the end of a line: the size follows the last "%" (names are
// written without "%", but a file of an older build may still hold one).
bool TakeNameAndSize(std::string_view line, std::string_view& name, std::uint64_t& size)
{
    // This uses rfind, not find: in "C:\a%b%12" the name is "C:\a%b" and the size is 12. An empty
    // name, or a size holding anything but digits, fails the line.
    const std::size_t percent = line.rfind('%');
    if (percent == std::string_view::npos)
        return false;
    name = line.substr(0, percent);
    return !name.empty() && ParseNumber(line.substr(percent + 1), size);
}

std::vector<std::string> ReportNamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    // The pattern is glued straight onto the folder, so the folder must end in "\". A failed
    // search yields an empty list.
    auto find = Machine::Current().Files().FindFirstFile(folder + "*.rep");
    if (!find)
        return names;
    do {
        const platform::FindData& entry = find->Data();
        // Folders, and .rep files whose names do not parse, are left out, so callers may
        // dereference ParseReportName on any name returned.
        if (!(entry.attributes & platform::FILE_ATTRIBUTE_DIRECTORY) && ParseReportName(entry.name))
            names.push_back(entry.name);
    } while (find->Next());
    return names;
}

} // namespace

std::string ReportFileName(platform::TDateTime start)
{
    // Example: a start of 5 March 2024 14:30:09 gives "2024_03_05_14_30_09.rep", the layout that
    // ParseReportName reads back.
    return platform::FormatDateTime("yyyy_mm_dd_hh_nn_ss", start, Machine::Current().Clock().UserLocale()) + ".rep";
}

std::string SanitizeLoggedName(std::string_view name)
{
    // Keeps each logged name on one line and inside one field, since "%" is the separator and CR
    // LF ends a line. Example: "a%b" becomes "a-b".
    std::string clean(name);
    std::replace_if(
        clean.begin(), clean.end(), [](char c) { return c == '%' || c == '\r' || c == '\n'; }, '-');
    return clean;
}

std::string RunReportLine(int group, std::string_view pluginName, std::string_view name, std::uint64_t size)
{
    std::string line = std::to_string(group) + "%";
    // The plug-in field is written only for GroupPlugins, and ReadRunReport takes a second field
    // only for that group, so the two must agree.
    if (group == GroupPlugins) {
        line += pluginName;
        line += '%';
    }
    line += name;
    line += '%';
    line += std::to_string(size);
    line += "\r\n";
    return line;
}

std::string WindowCopyLine(std::uint8_t item, std::string_view pluginName, std::string_view name, std::uint64_t size)
{
    std::string line = std::to_string(item) + "%";
    // Same layout as RunReportLine but keyed by item; ReadItemReport expects the plug-in field
    // exactly when the item is PluginItem.
    if (item == PluginItem) {
        line += pluginName;
        line += '%';
    }
    line += name;
    line += '%';
    line += std::to_string(size);
    line += "\r\n";
    return line;
}

std::optional<platform::TDateTime> ParseReportName(std::string_view fileName)
{
    if (fileName.size() < ReportNameLength)
        return std::nullopt;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // Digits are read at fixed places: in "2024_03_05_14_30_09" the year is at 0..3, month 5..6,
    // day 8..9, hour 11..12, minute 14..15 and second 17..18.
    if (!ParseDigits(fileName.substr(0, 4), year) || !ParseDigits(fileName.substr(5, 2), month) ||
        !ParseDigits(fileName.substr(8, 2), day) || !ParseDigits(fileName.substr(11, 2), hour) ||
        !ParseDigits(fileName.substr(14, 2), minute) || !ParseDigits(fileName.substr(17, 2), second))
        return std::nullopt;
    return platform::EncodeDateTime(year, month, day, hour, minute, second);
}

std::string ReportsFolder()
{
    return Machine::Current().ProgramFolder() + "Reports\\";
}

std::vector<std::string> ListReportTimes(platform::TDateTime date)
{
    const platform::DateTimeParts wanted = platform::DecodeDateTime(date);
    std::vector<std::string> times;
    for (const std::string& name : ReportNamesIn(ReportsFolder())) {
        // Safe to dereference, because ReportNamesIn kept only names that parse. Only year, month
        // and day are compared, so the time part of `date` does not matter.
        const platform::DateTimeParts parts = platform::DecodeDateTime(*ParseReportName(name));
        if (parts.year != wanted.year || parts.month != wanted.month || parts.day != wanted.day)
            continue;
        // Characters 11..18 hold "hh_nn_ss": "2024_03_05_14_30_09.rep" gives "14:30:09".
        std::string time = name.substr(11, 8);
        std::replace(time.begin(), time.end(), '_', ':');
        times.push_back(std::move(time));
    }
    return times;
}

std::string RunReportPath(platform::TDateTime date, std::string_view time)
{
    std::string name(time);
    // The inverse of ListReportTimes: "14:30:09" becomes "14_30_09", and with the date's
    // "yyyy_mm_dd_" prefix the path ends in "2024_03_05_14_30_09.rep".
    std::replace(name.begin(), name.end(), ':', '_');
    return ReportsFolder() + platform::FormatDateTime("yyyy_mm_dd_", date, Machine::Current().Clock().UserLocale()) +
           name + ".rep";
}

TReportRow SplitLoggedPath(std::string_view path, std::uint64_t size)
{
    // Example: "C:\Temp\a.txt" gives caption "a.txt" and path "C:\Temp\". A name without "\" is
    // all caption, with an empty path.
    const std::size_t slash = path.rfind('\\');
    if (slash == std::string_view::npos)
        return {std::string(path), "", size};
    return {std::string(path.substr(slash + 1)), std::string(path.substr(0, slash + 1)), size};
}

bool ReadRunReport(const std::string& path, std::string_view search, TReportLists& lists)
{
    const auto text = Machine::Current().Files().ReadWholeFile(path);
    if (!text)
        return false;
    // The mask and the caption are both lowercased, so the match ignores case; a search for "abc"
    // becomes "*abc*".
    const std::string mask = search.empty() ? std::string() : platform::LowerCase("*" + std::string(search) + "*");
    for (std::string_view line : Lines(*text)) {
        std::string_view field;
        int group = 0;
        // Only groups 0..3 pass, which keeps the index into the four lists in range. A line that
        // fails any step is skipped, not treated as an error.
        if (!TakeField(line, field) || !ParseNumber(field, group) || group < 0 || group >= 4)
            continue;
        // The plug-in name of a plug-in line is cut off and not kept; the row holds just the
        // object.
        if (group == GroupPlugins && !TakeField(line, field))
            continue;
        std::string_view name;
        std::uint64_t size = 0;
        if (!TakeNameAndSize(line, name, size))
            continue;
        TReportRow row = SplitLoggedPath(name, size);
        if (!mask.empty() && !MatchesValueMask(platform::LowerCase(row.caption), mask))
            continue;
        // Rows are appended to whatever the lists already hold, so several reports can be read
        // into the same lists.
        lists[static_cast<std::size_t>(group)].push_back(std::move(row));
    }
    return true;
}

std::vector<std::string> WindowCopies()
{
    // An empty temporary path yields no copies rather than a search for a bare "*.rep".
    const std::string folder = Machine::Current().Shell().TempPath();
    std::vector<std::string> paths;
    if (folder.empty())
        return paths;
    for (const std::string& name : ReportNamesIn(folder))
        paths.push_back(folder + name);
    return paths;
}

std::optional<std::string> NewestWindowCopy()
{
    std::optional<std::string> newest;
    platform::TDateTime newestTime = 0;
    for (const std::string& path : WindowCopies()) {
        // The name after the last "\" always parses, since WindowCopies took it from
        // ReportNamesIn. With >=, an equal time later in the list wins. The starting 0 of
        // newestTime never counts, because the first path is taken through !newest.
        const platform::TDateTime time = *ParseReportName(path.substr(path.rfind('\\') + 1));
        if (!newest || time >= newestTime) {
            newest = path;
            newestTime = time;
        }
    }
    return newest;
}

std::vector<TReportRow> ReadItemReport(std::string_view caption, std::uint8_t item)
{
    std::vector<TReportRow> rows;
    const auto path = NewestWindowCopy();
    if (!path)
        return rows;
    const auto text = Machine::Current().Files().ReadWholeFile(*path);
    if (!text)
        return rows;
    // Both sides are uppercased, so the plug-in caption match ignores case.
    const std::string wantedCaption = platform::UpperCase(caption);
    for (std::string_view line : Lines(*text)) {
        std::string_view field;
        int number = 0;
        // The number is compared with the item as an int, so a line of any other item, or one with
        // a bad number, is skipped.
        if (!TakeField(line, field) || !ParseNumber(field, number) || number != item)
            continue;
        // The caption is rebuilt with PluginRowCaption, the same text the Tracks Eraser row shows,
        // so a row and its lines match.
        if (item == PluginItem &&
            (!TakeField(line, field) || platform::UpperCase(PluginRowCaption(field)) != wantedCaption))
            continue;
        std::string_view name;
        std::uint64_t size = 0;
        if (TakeNameAndSize(line, name, size))
            rows.push_back(SplitLoggedPath(name, size));
    }
    return rows;
}

std::string PluginRowCaption(std::string_view pluginName)
{
    return Msg("strLX_CAPTION583") + std::string(pluginName);
}

} // namespace lumexa::core
