#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The filter of the disk scanners (obsolete files, duplicates, broken shortcuts): file-name
// masks to include and exclude, and folders to include and exclude.
namespace lumexa::disktools {

// The disk cleaner's own mask rules, never the directory-search ones: "*" any run, "?" one
// character, "[a-z]" and "[!a-z]" one character of (or not of) a set, letters without regard to
// case, every other character literally, the dot included ("*.*" needs a dot). A set without
// its closing "]" matches nothing.
bool MatchesMask(std::string_view name, std::string_view mask);

class TMatcher
{
public:
    // Each argument is comma text (SplitList); an empty one leaves that list absent.
    TMatcher(std::string_view includeMasks,
             std::string_view excludeMasks,
             std::string_view includeFolders,
             std::string_view excludeFolders);

    // (No include masks, or the name matches one) and the name matches no exclude mask. The
    // name is a file name alone, never its folder.
    bool AcceptsFile(std::string_view name) const;
    // IsUnderFolder for some entry of the list; false when the list is absent.
    bool InIncludedFolders(std::string_view path) const;
    bool InExcludedFolders(std::string_view path) const;
    // (No include folders, or InIncludedFolders) and not InExcludedFolders.
    bool AcceptsFolder(std::string_view path) const;

private:
    // Masks are kept case-folded, so a name is folded once per test.
    std::optional<std::vector<std::string>> m_includeMasks;
    std::optional<std::vector<std::string>> m_excludeMasks;
    std::optional<std::vector<std::string>> m_includeFolders;
    std::optional<std::vector<std::string>> m_excludeFolders;
};

} // namespace lumexa::disktools
