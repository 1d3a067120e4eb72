/*
 * Builds the scanners' filter from four comma lists and answers file and folder tests against
 * them. Each list is split once at construction. An empty argument leaves its list absent, which
 * means no restriction for an include list and nothing excluded for an exclude list.
 */
#include "disktools/Matcher.h"

#include <algorithm>

#include "core/Helpers.h"
#include "core/SecureDeleteHelpers.h"
#include "platform/Text.h"

namespace lumexa::disktools {

namespace {

std::optional<std::vector<std::string>> ListOf(std::string_view text, bool fold)
{
    if (text.empty())
        return std::nullopt;
    std::vector<std::string> list = core::SplitList(text, ',');
    if (fold)
        for (std::string& entry : list)
            entry = platform::FoldCase(entry);
    return list;
}

bool AnyMaskMatches(const std::vector<std::string>& masks, std::string_view foldedName)
{
    return std::any_of(
        masks.begin(), masks.end(), [&](const std::string& mask) { return core::MatchesValueMask(foldedName, mask); });
}

bool UnderAny(const std::optional<std::vector<std::string>>& folders, std::string_view path)
{
    return folders && std::any_of(folders->begin(), folders->end(), [&](const std::string& folder) {
               return core::IsUnderFolder(path, folder);
           });
}

} // namespace

bool MatchesMask(std::string_view name, std::string_view mask)
{
    // Both sides are folded on every call, whereas TMatcher folds its masks once at construction.
    return core::MatchesValueMask(platform::FoldCase(name), platform::FoldCase(mask));
}

TMatcher::TMatcher(std::string_view includeMasks,
                   std::string_view excludeMasks,
                   std::string_view includeFolders,
                   std::string_view excludeFolders)
    : m_includeMasks(ListOf(includeMasks, true))
    , m_excludeMasks(ListOf(excludeMasks, true))
    , m_includeFolders(ListOf(includeFolders, false))
    , m_excludeFolders(ListOf(excludeFolders, false))
{}

bool TMatcher::AcceptsFile(std::string_view name) const
{
    // With neither mask list present, no folding is needed and every name is accepted at once.
    if (!m_includeMasks && !m_excludeMasks)
        return true;
    const std::string folded = platform::FoldCase(name);
    // Example: with include *.txt and exclude a*, notes.TXT passes, a.txt fails on the exclude
    // list, and b.doc fails on the include list.
    if (m_includeMasks && !AnyMaskMatches(*m_includeMasks, folded))
        return false;
    return !(m_excludeMasks && AnyMaskMatches(*m_excludeMasks, folded));
}

bool TMatcher::InIncludedFolders(std::string_view path) const
{
    return UnderAny(m_includeFolders, path);
}

bool TMatcher::InExcludedFolders(std::string_view path) const
{
    return UnderAny(m_excludeFolders, path);
}

bool TMatcher::AcceptsFolder(std::string_view path) const
{
    // An absent exclude list never rejects, because UnderAny is false for it; a path under both
    // lists is rejected, so exclusion wins.
    return (!m_includeFolders || InIncludedFolders(path)) && !InExcludedFolders(path);
}

} // namespace lumexa::disktools
