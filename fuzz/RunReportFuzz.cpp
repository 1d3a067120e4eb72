// libFuzzer target for the readers of the cleaning run's reports: a run report
// ("Reports\*.rep", ReadRunReport, read by the report pages and `tracks report`) and a window
// copy in the temporary folder (ReadItemReport). Report files lie in folders any program may
// write, so whatever they hold must read without a crash.
//
// The input is split at its first NUL byte into the file text and a search text. Checked
// properties:
// - reading succeeds; every row splits into a caption without "\" and a folder that is empty or
//   ends in "\"; with a plain search, every caption holds it (any case);
// - a line written by the run for a name (the search text) reads back first in its group, as
//   that name and size, whatever follows it in the file;
// - the window copy's rows split the same way.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzMachine.h"
#include "core/RunReports.h"
#include "platform/Machine.h"
#include "platform/Shell.h"
#include "platform/Text.h"

using namespace lumexa;

namespace {

constexpr const char* kTarget = "run_report_fuzz";

void CheckRow(const core::TReportRow& row, std::string_view input)
{
    if (row.caption.find('\\') != std::string::npos || (!row.path.empty() && row.path.back() != '\\'))
        fuzz::Abort(kTarget, "a row that does not split at the last \"\\\"", input);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    platform::FileSystem& files = fuzz::ThrowawayMachine().Files();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    const std::string_view text = input.substr(0, split);
    const std::string_view search = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
    const std::string report = fuzz::ThrowawayFolder(kTarget) + "\\2009_10_30_17_05_09.rep";

    if (!files.WriteWholeFileAtomic(report, text))
        fuzz::Abort(kTarget, "cannot write the input");
    core::TReportLists lists;
    if (!core::ReadRunReport(report, search, lists))
        fuzz::Abort(kTarget, "a report that exists does not read", input);
    // A plain search (printable ASCII, no wildcard) is found in every caption kept.
    const bool plain = std::all_of(
        search.begin(), search.end(), [](char c) { return c >= ' ' && c <= '~' && c != '*' && c != '?' && c != '['; });
    const std::string wanted = platform::LowerCase(search);
    for (const auto& list : lists)
        for (const core::TReportRow& row : list) {
            CheckRow(row, input);
            if (plain && platform::LowerCase(row.caption).find(wanted) == std::string::npos)
                fuzz::Abort(kTarget, "a row that does not hold the search text", input);
        }

    const std::string name = core::SanitizeLoggedName(search);
    if (!name.empty()) {
        const int group = static_cast<int>(size % 4);
        const std::string line = core::RunReportLine(group, "Fuzz plug-in", name, 4096);
        if (!files.WriteWholeFileAtomic(report, line + std::string(text)))
            fuzz::Abort(kTarget, "cannot write the input");
        core::TReportLists withLine;
        if (!core::ReadRunReport(report, "", withLine))
            fuzz::Abort(kTarget, "a report that exists does not read", input);
        const core::TReportRow expected = core::SplitLoggedPath(name, 4096);
        const auto& rows = withLine[static_cast<std::size_t>(group)];
        if (rows.empty() || rows.front().caption != expected.caption || rows.front().path != expected.path ||
            rows.front().size != 4096)
            fuzz::Abort(kTarget, "a line the run wrote does not read back", line);
    }
    files.DeleteFile(report);

    // The same text as the newest window copy of the temporary folder.
    const std::string copy = fuzz::ThrowawayMachine().Shell().TempPath() + "2009_10_30_17_05_09.rep";
    if (!files.WriteWholeFileAtomic(copy, text))
        fuzz::Abort(kTarget, "cannot write the input");
    const std::uint8_t item = size > 0 ? data[0] : core::PluginItem;
    for (const core::TReportRow& row : core::ReadItemReport(core::PluginRowCaption(search), item))
        CheckRow(row, input);
    files.DeleteFile(copy);
    (void)core::ParseReportName(search);
    return 0;
}
