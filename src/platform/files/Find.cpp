// FindFirstFile / FindNextFile and the directory-search wildcard rules.
#include <algorithm>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Text.h"
#include "platform/files/FileSystemImpl.h"
#include "platform/files/WindowsPaths.h"

namespace lumexa::platform {

namespace {

// Decodes UTF-8 into code points, so that "?" stands for one character, not one byte. An
// invalid byte stands for itself.
std::u32string CodePoints(std::string_view text)
{
    std::u32string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = lead < 0x80             ? 1
                             : (lead & 0xE0) == 0xC0 ? 2
                             : (lead & 0xF0) == 0xE0 ? 3
                             : (lead & 0xF8) == 0xF0 ? 4
                                                     : 0;
        char32_t cp = length == 1 ? lead : length == 2 ? (lead & 0x1Fu) : length == 3 ? (lead & 0x0Fu) : (lead & 0x07u);
        bool valid = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            cp = (cp << 6) | (next & 0x3Fu);
        }
        if (!valid) {
            out += static_cast<char32_t>(0xDC00 + lead); // a stand-in no valid text produces
            ++i;
            continue;
        }
        out += cp;
        i += length;
    }
    return out;
}

// "*" any run (also empty), "?" exactly one character, everything else itself.
bool WildcardMatch(std::u32string_view name, std::u32string_view mask)
{
    std::size_t n = 0;
    std::size_t m = 0;
    std::size_t star = std::u32string_view::npos;
    std::size_t resume = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == U'?' || mask[m] == name[n])) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == U'*') {
            star = m++;
            resume = n;
        } else if (star != std::u32string_view::npos) {
            m = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == U'*')
        ++m;
    return m == mask.size();
}

struct Entry
{
    std::string name; // as the program sees it
    std::string host; // as the host spells it
    std::string sortKey;
};

class DirectorySearch final : public FindHandle
{
public:
    DirectorySearch(FileSystem::Impl& impl,
                    const files::HostTarget& folder,
                    int folderFd,
                    std::vector<Entry> entries,
                    bool foldersOnly,
                    bool dosAttributes)
        : m_impl(impl)
        , m_drive(folder.drive)
        , m_folderPath(folder.fullPath)
        , m_folderHost(folder.host)
        , m_folderFd(folderFd)
        , m_entries(std::move(entries))
        , m_foldersOnly(foldersOnly)
        , m_dosAttributes(dosAttributes)
    {
        ::fstat(m_folderFd, &m_folderStat);
    }
    ~DirectorySearch() override { ::close(m_folderFd); }
    DirectorySearch(const DirectorySearch&) = delete;
    DirectorySearch& operator=(const DirectorySearch&) = delete;

    const FindData& Data() const override { return m_data; }

    bool Next() override
    {
        ++m_index;
        if (Load())
            return true;
        return Fail(ERROR_NO_MORE_FILES);
    }

    bool DeleteFileIfUnused() override
    {
        if (m_index >= m_entries.size())
            return Fail(ERROR_FILE_NOT_FOUND);
        const Entry& entry = m_entries[m_index];
        if (entry.host == "." || entry.host == "..")
            return Fail(ERROR_ACCESS_DENIED);
        const std::string path = m_folderPath + (m_folderPath.ends_with('\\') ? "" : "\\") + entry.name;
        return m_impl.DeleteEntryIfUnused(m_drive, m_folderHost, files::EntryRef{m_folderFd, entry.host.c_str()}, path);
    }

    // Fills Data() from the entry at the current index, skipping entries that went away since
    // the folder was read; false at the end.
    bool Load()
    {
        for (; m_index < m_entries.size(); ++m_index) {
            const Entry& entry = m_entries[m_index];
            struct stat st = {};
            if (::fstatat(m_folderFd, entry.host.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            const std::string host = HostOf(entry.host);
            // A folder on another file system (a mount point) is a reparse point to walkers.
            const bool mountPoint =
                entry.host != "." && entry.host != ".." && S_ISDIR(st.st_mode) && st.st_dev != m_folderStat.st_dev;
            // The attributes are read relative to the open folder: the full host path of every
            // entry would be walked again component by component.
            m_data =
                m_impl.Describe(host, st, mountPoint, files::EntryRef{m_folderFd, entry.host.c_str()}, m_dosAttributes);
            if (m_foldersOnly && !(m_data.attributes & FILE_ATTRIBUTE_DIRECTORY))
                continue;
            m_data.name = entry.name;
            return true;
        }
        return false;
    }

private:
    std::string HostOf(const std::string& name) const
    {
        if (name == ".")
            return m_folderHost;
        if (name == "..") {
            const std::size_t slash = m_folderHost.rfind('/');
            return slash == 0 || slash == std::string::npos ? std::string("/") : m_folderHost.substr(0, slash);
        }
        return m_folderHost == "/" ? "/" + name : m_folderHost + "/" + name;
    }

    FileSystem::Impl& m_impl;
    std::size_t m_drive;
    std::string m_folderPath; // the folder's full Windows path
    std::string m_folderHost;
    int m_folderFd;
    struct stat m_folderStat = {};
    std::vector<Entry> m_entries;
    std::size_t m_index = 0;
    bool m_foldersOnly;
    bool m_dosAttributes;
    FindData m_data;
};

// What readdir's type says an entry cannot be a folder (a link may point to one; an unknown
// type is looked at).
bool NeverAFolder(unsigned char type)
{
    return type != DT_DIR && type != DT_LNK && type != DT_UNKNOWN;
}

// A directory-search mask, folded and decoded once: a listing of many thousands of names then
// decodes only the names, into one buffer.
class FindMask
{
public:
    explicit FindMask(std::string_view mask)
        : m_empty(mask.empty())
        , m_all(mask == "*" || mask == "*.*")
        , m_pattern(CodePoints(FoldCase(mask)))
    {
        // A trailing "." asks for names without an extension: "*." is every name without a dot.
        m_withoutExtension =
            !m_pattern.empty() && m_pattern.back() == U'.' && m_pattern.find_first_not_of(U'.') != std::u32string::npos;
        if (m_withoutExtension)
            m_pattern.pop_back();
        // A trailing ".*" also takes a name without an extension: "History Index*.*" finds
        // "History Index".
        m_alsoWithoutDot = !m_withoutExtension && m_pattern.size() >= 2 && m_pattern.ends_with(U".*");
    }

    bool Matches(std::string_view name)
    {
        if (m_empty || name.empty())
            return false;
        if (m_all)
            return true;
        Fold(name);
        const bool dotted = m_name.find(U'.') != std::u32string::npos;
        const bool dotsOnly = m_name.find_first_not_of(U'.') == std::u32string::npos; // "." and ".."
        if (m_withoutExtension)
            return (!dotted || dotsOnly) && WildcardMatch(m_name, m_pattern);
        if (WildcardMatch(m_name, m_pattern))
            return true;
        return !dotted && m_alsoWithoutDot &&
               WildcardMatch(m_name, std::u32string_view(m_pattern.data(), m_pattern.size() - 2));
    }

private:
    // The name's folded code points into m_name; an ASCII name (nearly every one) folds here
    // without building a string first.
    void Fold(std::string_view name)
    {
        if (std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
            m_name.resize(name.size());
            std::transform(name.begin(), name.end(), m_name.begin(), [](char c) {
                return static_cast<char32_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
            });
            return;
        }
        m_name = CodePoints(FoldCase(name));
    }

    bool m_empty;
    bool m_all;
    std::u32string m_pattern;
    bool m_withoutExtension = false;
    bool m_alsoWithoutDot = false;
    std::u32string m_name;
};

} // namespace

bool FileSystem::MatchesFindMask(std::string_view name, std::string_view mask)
{
    return FindMask(mask).Matches(name);
}

std::unique_ptr<FindHandle> FileSystem::FindFirstFile(std::string_view pattern)
{
    return FindFirstFileEx(pattern, FindSearch::NameMatch);
}

std::unique_ptr<FindHandle>
FileSystem::FindFirstFileEx(std::string_view pattern, FindSearch search, std::uint32_t additionalFlags)
{
    const bool foldersOnly = search == FindSearch::LimitToDirectories;
    const std::string full = m_impl->FullPath(pattern);
    const std::size_t slash = full.rfind('\\');
    if (slash == std::string::npos) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return nullptr;
    }
    const std::string mask = full.substr(slash + 1);
    const std::string folderPath = full.substr(0, slash <= 2 ? 3 : slash);
    const auto folder = m_impl->Resolve(folderPath);
    if (!folder)
        return nullptr;
    const int folderFd = folder->exists ? ::open(folder->host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    if (folderFd < 0) {
        SetLastError(folder->exists && errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
        return nullptr;
    }
    if (mask.empty()) {
        ::close(folderFd);
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }

    std::vector<Entry> entries;
    FindMask matcher(mask);
    // A mask without wildcards names one entry: look it up before reading the whole folder, as
    // callers ask for one file's data in folders of many thousands. A miss still scans, since
    // the entry may differ in case or the mask may carry a trailing dot. The mask is matched
    // against the names the program sees, so a private-use stand-in in it is a character, never
    // the wildcard the host's name holds.
    const std::string maskHost = files::HostNameOfWindows(mask);
    struct stat exact = {};
    if (mask.find_first_of("*?") == std::string::npos && mask != "." && mask != ".." &&
        files::WindowsNameOfHost(maskHost) == mask &&
        ::fstatat(folderFd, maskHost.c_str(), &exact, AT_SYMLINK_NOFOLLOW) == 0)
        entries.push_back(Entry{mask, maskHost, UpperCase(mask)});
    else if (DIR* dir = ::fdopendir(::dup(folderFd))) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view host(entry->d_name);
            if (host == "." || host == ".." || (foldersOnly && NeverAFolder(entry->d_type)))
                continue;
            // Names the host has but no Windows name can stand for are not shown.
            auto name = files::WindowsNameOfHost(host);
            if (name && matcher.Matches(*name)) {
                std::string sortKey = UpperCase(*name);
                entries.push_back(Entry{std::move(*name), std::string(host), std::move(sortKey)});
            }
        }
        ::closedir(dir);
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.sortKey != b.sortKey ? a.sortKey < b.sortKey : a.name < b.name;
    });
    // "." and ".." come first, except at a drive root, which has neither.
    if (!folder->isRoot) {
        for (const char* dots : {"..", "."}) {
            if (matcher.Matches(dots))
                entries.insert(entries.begin(), Entry{dots, dots, dots});
        }
    }
    auto found = std::make_unique<DirectorySearch>(
        *m_impl, *folder, folderFd, std::move(entries), foldersOnly, !(additionalFlags & FIND_EX_HOST_ATTRIBUTES_ONLY));
    if (!found->Load()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    return found;
}

} // namespace lumexa::platform
