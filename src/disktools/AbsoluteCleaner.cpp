/*
 * Scans root folders on a worker thread for files the temp options call obsolete, and supplies the
 * column text and sort order used to list them. The constructor narrows the roots with ScanRoots
 * and builds a matcher from the checked masks and folders. Execute walks each root with
 * WalkFolder, stopping between roots and inside the walk once the thread is terminated. Each match
 * becomes a TFileInfo with an icon index and version data and is handed to OnFile through
 * Synchronize, as entered folders are to OnFolder; OnDone follows the same way.
 */
#include "disktools/AbsoluteCleaner.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/Helpers.h"
#include "core/SecureDeleteHelpers.h"
#include "disktools/FolderWalk.h"
#include "platform/Clock.h"
#include "platform/Machine.h"
#include "platform/ShellIcons.h"
#include "platform/Text.h"
#include "platform/Types.h"

namespace lumexa::disktools {

namespace {

// The extension is upper-cased without its dot: "report.txt" gives "TXT", and a name without an
// extension gives an empty type.
std::string TypeOf(const TFileInfo& info)
{
    const std::string ext = core::ExtractFileExt(info.data.name);
    return platform::UpperCase(ext.empty() ? ext : ext.substr(1));
}

// Each set attribute adds a letter and a space, so read-only plus archive gives "R A ".
std::string AttributesText(std::uint32_t attributes)
{
    std::string text;
    if (attributes & platform::FILE_ATTRIBUTE_READONLY)
        text += "R ";
    if (attributes & platform::FILE_ATTRIBUTE_HIDDEN)
        text += "H ";
    if (attributes & platform::FILE_ATTRIBUTE_SYSTEM)
        text += "S ";
    if (attributes & platform::FILE_ATTRIBUTE_ARCHIVE)
        text += "A ";
    return text;
}

// The text is empty unless there is a description; with an empty company name it starts with " (".
std::string FileInfoText(const core::TFileVersion& version)
{
    if (version.FileDescription.empty())
        return {};
    return version.CompanyName + " (" + version.FileDescription + ")";
}

// The dates use the user's locale, with the time added only when withTime is set.
std::string TimeText(platform::FileTime time, bool withTime)
{
    const platform::Locale& locale = platform::Machine::Current().Clock().UserLocale();
    const platform::TDateTime value = platform::FileTimeToDateTime(time);
    return withTime ? platform::FormatDateTime("ddddd tt", value, locale)
                    : platform::FormatDateTime("ddddd", value, locale);
}

// <0, 0, >0 by the value the column shows.
int Compare(const TFileInfo& a, const TFileInfo& b, TFileColumn column)
{
    // The three-way comparison uses only operator<, so it works for any ordered field type.
    auto three = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (column) {
    case TFileColumn::Size:
        return three(a.data.size, b.data.size);
    case TFileColumn::Modified:
        return three(a.data.lastWriteTime, b.data.lastWriteTime);
    case TFileColumn::Creation:
        return three(a.data.creationTime, b.data.creationTime);
    case TFileColumn::LastAccess:
        return three(a.data.lastAccessTime, b.data.lastAccessTime);
    case TFileColumn::LastWrite:
        // The converted values are floored, so two writes on the same day compare equal and keep
        // their order under the stable sort.
        return three(std::floor(platform::FileTimeToDateTime(a.data.lastWriteTime)),
                     std::floor(platform::FileTimeToDateTime(b.data.lastWriteTime)));
    default:
        return platform::CompareNoCase(ColumnText(a, column), ColumnText(b, column));
    }
}

} // namespace

// Each column's text is built from the TFileInfo alone; no file is read here.
std::string ColumnText(const TFileInfo& info, TFileColumn column)
{
    switch (column) {
    case TFileColumn::Name:
        return info.data.name;
    case TFileColumn::Folder:
        return info.folder;
    case TFileColumn::Type:
        return TypeOf(info);
    case TFileColumn::Size:
        return core::FormatSizeShort("%d", static_cast<std::int64_t>(info.data.size));
    case TFileColumn::Modified:
        return TimeText(info.data.lastWriteTime, true);
    case TFileColumn::Attributes:
        return AttributesText(info.data.attributes);
    case TFileColumn::Version:
        return info.version.FileVersion;
    case TFileColumn::FileInfo:
        return FileInfoText(info.version);
    case TFileColumn::Creation:
        return TimeText(info.data.creationTime, true);
    case TFileColumn::LastWrite:
        return TimeText(info.data.lastWriteTime, false);
    case TFileColumn::LastAccess:
        return TimeText(info.data.lastAccessTime, true);
    }
    // A column value outside the enumerators gives empty text.
    return {};
}

void SortFileInfos(std::vector<TFileInfo>& files, TFileColumn column, bool ascending)
{
    // Sorts the whole vector.
    SortFileInfos(files, files.size(), column, ascending);
}

void SortFileInfos(std::vector<TFileInfo>& files, std::size_t count, TFileColumn column, bool ascending)
{
    // Only the first count entries are sorted; any entries past them keep their places at the end.
    count = std::min(count, files.size());
    const auto end = files.begin() + static_cast<std::ptrdiff_t>(count);
    // Text columns compare folded texts; they are computed once per entry, not per comparison.
    const bool byText = column == TFileColumn::Name || column == TFileColumn::Folder || column == TFileColumn::Type ||
                        column == TFileColumn::Attributes || column == TFileColumn::Version ||
                        column == TFileColumn::FileInfo;
    // Non-text columns sort in place. Descending tests c > 0 rather than inverting the order, so
    // equal entries keep their order either way.
    if (!byText) {
        std::stable_sort(files.begin(), end, [&](const TFileInfo& a, const TFileInfo& b) {
            const int c = Compare(a, b, column);
            return ascending ? c < 0 : c > 0;
        });
        return;
    }
    // Each key holds the folded text and the entry's original index, so ties stay in their
    // original order after the stable sort.
    std::vector<std::pair<std::string, std::size_t>> keys;
    keys.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        keys.emplace_back(platform::FoldCase(ColumnText(files[i], column)), i);
    std::stable_sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
        return ascending ? a.first < b.first : b.first < a.first;
    });
    // The vector is rebuilt by moving entries. For example, with count 3 of 5 and keys ordered
    // 2,0,1, the result is entries 2,0,1,3,4.
    std::vector<TFileInfo> sorted;
    sorted.reserve(files.size());
    for (const auto& key : keys)
        sorted.push_back(std::move(files[key.second]));
    for (std::size_t i = count; i < files.size(); ++i)
        sorted.push_back(std::move(files[i]));
    files = std::move(sorted);
}

// Trailing slashes are removed and empty roots dropped. A root is also dropped if an earlier root
// has the exact same string, or if IsUnderFolder places it under another root. For example,
// "C:\A\", "C:\A\B" and "C:\A" leave only "C:\A".
std::vector<std::string> ScanRoots(const std::vector<std::string>& roots)
{
    std::vector<std::string> cleaned;
    for (const std::string& root : roots) {
        std::string r = core::ExcludeTrailingSlash(root);
        if (!r.empty())
            cleaned.push_back(std::move(r));
    }
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < cleaned.size(); ++i) {
        bool inside = false;
        for (std::size_t j = 0; j < cleaned.size() && !inside; ++j) {
            if (i == j)
                continue;
            // The same root twice: the first stays.
            if (cleaned[i] == cleaned[j])
                inside = j < i;
            else
                inside = core::IsUnderFolder(cleaned[i], cleaned[j]);
        }
        if (!inside)
            kept.push_back(cleaned[i]);
    }
    return kept;
}

TAbsoluteCleaner::TAbsoluteCleaner(std::vector<std::string> roots, TTempOption options)
    : TThread(true)
    , m_roots(ScanRoots(roots))
    , m_options(std::move(options))
    , m_matcher(m_options.GetCheckedMasks(), "", "", m_options.GetCheckedFolders())
{}

TAbsoluteCleaner::~TAbsoluteCleaner()
{
    StopAndWait();
}

void TAbsoluteCleaner::Execute()
{
    // Termination is checked between roots; inside a root the walk's stopped hook does the same.
    for (const std::string& root : m_roots) {
        if (Terminated())
            break;
        ScanFolder(root);
    }
    // OnDone runs even after a stop, so the caller always hears that the scan ended.
    if (OnDone)
        Synchronize([this] { OnDone(); });
}

void TAbsoluteCleaner::ScanFolder(const std::string& folder)
{
    TWalkHooks hooks;
    hooks.stopped = [this] { return Terminated(); };
    if (OnFolder)
        hooks.folderEntered = [this](const std::string& entered) { Synchronize([&] { OnFolder(entered); }); };
    // Links the walk skips are counted, not reported.
    hooks.linkSkipped = [this] { ++m_skippedLinks; };
    hooks.file = [this](const std::string& parent, const platform::FindData& entry) {
        // m_buffer is handed to the check for every file, so the same buffer is reused for each.
        if (!m_options.IsObsoleteCandidate(parent, entry, m_buffer))
            return;
        // The version field starts empty and is filled from the file's full path on the next line.
        TFileInfo info{parent, entry, platform::ShellIconIndex(entry.name, entry.attributes), {}};
        info.version = core::GetFileVersionInfo(info.FullPath());
        if (OnFile)
            Synchronize([&] { OnFile(std::move(info)); });
    };
    WalkFolder(folder, m_matcher, hooks);
}

} // namespace lumexa::disktools
