#include "cleaners/MailCleaner.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string_view>

#include "cleaners/MailStores.h"
#include "core/Helpers.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Machine.h"
#include "platform/MapiStore.h"
#include "platform/Text.h"
#include "platform/WindowsPath.h"

namespace lumexa::cleaners {

namespace {

using platform::FindData;

constexpr std::uint32_t KeptOutAttributes =
    platform::FILE_ATTRIBUTE_READONLY | platform::FILE_ATTRIBUTE_HIDDEN | platform::FILE_ATTRIBUTE_SYSTEM;

// The part of `path` after `root`, beginning with "\"; empty when `path` does not lie below it.
std::string RelativeName(const std::string& path, const std::string& root)
{
    if (path.size() <= root.size() || !platform::StartsWithNoCase(path, root) || path[root.size()] != '\\')
        return {};
    return path.substr(root.size());
}

} // namespace

TMailCleaner::TMailCleaner(std::uint8_t source, bool, std::uintptr_t)
    : TSecureCleaner(source)
    , m_eudoraList(SplitMailList(ReadMailSetting(EudoraKey, "safelist")))
{
    for (const std::string& line : SplitMailList(ReadMailSetting(ThunderBirdKey, "safelist")))
        m_thunderBirdList.push_back(ThunderBirdMailboxOfLine(line));
}

TMailCleaner::~TMailCleaner()
{
    StopAndWait();
}

void TMailCleaner::Execute()
{
    RunItems(FirstItem, LastItem, [this](std::uint8_t item) { CleanItem(item); });
    SetTerminatedFlag();
}

void TMailCleaner::CleanItem(std::uint8_t item)
{
    switch (static_cast<TMailClient>(item - FirstItem)) {
    case TMailClient::OutlookExpress:
        CleanOutlookExpress();
        break;
    case TMailClient::Outlook:
        CleanOutlook();
        break;
    case TMailClient::Eudora:
        CleanEudora();
        break;
    case TMailClient::ThunderBird:
        CleanThunderBird();
        break;
    case TMailClient::WinMail:
        CleanWindowsMail();
        break;
    }
}

void TMailCleaner::EmptyMailbox(const std::string& path)
{
    const bool erased = SecureDeleteFile(path, true, {});
    if (Analysing() || !erased)
        return;
    // Failures are ignored: the mailbox is gone either way, and the client makes a new one.
    platform::Machine::Current().Files().CreateFile(path,
                                                    platform::GENERIC_WRITE,
                                                    platform::FILE_SHARE_READ | platform::FILE_SHARE_WRITE |
                                                        platform::FILE_SHARE_DELETE,
                                                    platform::Disposition::CreateAlways);
}

void TMailCleaner::CleanOutlookExpress()
{
    const std::string store = platform::WithoutTrailingSeparators(ReadMailSetting(OutlookExpressKey, "path"));
    if (!IsUsableStorePath(store))
        return;
    const std::vector<std::string> selected = SplitMailList(ReadMailSetting(OutlookExpressKey, "safelist"));
    platform::FileSystem& files = platform::Machine::Current().Files();

    std::vector<std::string> names;
    if (auto find = files.FindFirstFile(store + "\\*.dbx")) {
        do {
            const FindData& entry = find->Data();
            if (!(entry.attributes & (platform::FILE_ATTRIBUTE_DIRECTORY | platform::FILE_ATTRIBUTE_REPARSE_POINT)))
                names.push_back(entry.name);
        } while (find->Next());
    }
    for (const std::string& name : names) {
        if (Terminated())
            return;
        const std::string path = store + "\\" + name;
        // Outlook Express marks its databases hidden or read-only at times; an analysis changes
        // nothing, attributes included.
        const std::uint32_t attributes = files.GetFileAttributes(path);
        if (!Analysing() && attributes != platform::INVALID_FILE_ATTRIBUTES && (attributes & KeptOutAttributes))
            files.SetFileAttributes(path, attributes & ~KeptOutAttributes);
        // folders.dbx is the index of every other database: Outlook Express cannot start
        // without it.
        if (platform::EqualsNoCase(name, "folders.dbx") || !core::ListContainsText(selected, name))
            continue;
        EmptyMailbox(path);
    }
}

namespace {

// One walk of Outlook's folders, each inside its own guard: a folder whose work fails is
// reported as not erased and skipped with its subfolders, and the walk goes on.
class TOutlookWalk
{
public:
    TOutlookWalk(core::TSecureCleaner& cleaner, platform::MapiStore& store, std::vector<std::string> list)
        : m_cleaner(cleaner)
        , m_store(store)
        , m_list(std::move(list))
    {}

    void Walk(const std::string& parentEntryId, int depth)
    {
        if (depth > MailWalkMaxDepth)
            return;
        const auto folders = m_store.Folders(parentEntryId);
        if (!folders)
            return;
        for (const platform::MapiFolder& folder : *folders) {
            if (m_cleaner.Terminated())
                return;
            if (folder.defaultItemType != platform::olMailItem)
                continue;
            if (core::ListContainsText(m_list, folder.entryId) && !EmptyFolder(folder))
                continue;
            Walk(folder.entryId, depth + 1);
        }
    }

private:
    // A Delete that reported success but left the item where it was.
    bool StillFirst(const platform::MapiFolder& folder, const platform::MapiItem& item)
    {
        const auto items = m_store.Items(folder.entryId);
        return items && !items->empty() && items->front().entryId == item.entryId;
    }

    // False when the folder failed (its subfolders are then skipped).
    bool EmptyFolder(const platform::MapiFolder& folder)
    {
        const auto items = m_store.Items(folder.entryId);
        if (!items)
            return false;
        std::uint64_t total = 0;
        if (m_cleaner.Analysing()) {
            for (const platform::MapiItem& item : *items)
                total += item.size;
        } else {
            // At most as many rounds as the folder held at the start: an item whose Delete
            // does nothing would otherwise stay first for ever.
            for (std::size_t round = 0; round < items->size(); ++round) {
                const auto current = m_store.Items(folder.entryId);
                if (!current || current->empty())
                    break;
                const platform::MapiItem first = current->front();
                if (!m_store.DeleteItem(first.entryId) || StillFirst(folder, first)) {
                    m_cleaner.DoReportErased(folder.name, false, total);
                    return false;
                }
                total += first.size;
                // The copy that went to the deleted-items folder keeps the EntryID; errors
                // (a store without that folder removed it already) are ignored.
                if (m_store.GetItemFromID(first.entryId))
                    m_store.DeleteItem(first.entryId);
            }
        }
        if (total > 0)
            m_cleaner.DoReportErased(folder.name, true, total);
        return true;
    }

    core::TSecureCleaner& m_cleaner;
    platform::MapiStore& m_store;
    std::vector<std::string> m_list;
};

} // namespace

void TMailCleaner::CleanOutlook()
{
    platform::MapiStore store(platform::Machine::Current());
    // CreateOleObject("Outlook.Application") fails without Outlook: the item ends quietly.
    if (!store.Installed())
        return;
    TOutlookWalk walk(*this, store, SplitMailList(ReadMailSetting(MsOutlookKey, "SafeList")));
    walk.Walk({}, 0);
}

void TMailCleaner::CleanEudora()
{
    TEudoraInfo info(TEudoraInfo::EudoraFolder());
    if (info.Folder().empty())
        return;
    platform::FileSystem& files = platform::Machine::Current().Files();
    std::vector<std::string> mailboxes;
    info.Stopped = [this] { return Terminated(); };
    info.OnMailbox = [&](const std::string& path, const std::string& folder) {
        const std::string relative = RelativeName(path, folder);
        if (!relative.empty() && core::ListContainsText(m_eudoraList, relative) && files.FileExists(path))
            mailboxes.push_back(path);
    };
    info.Walk(info.Folder());
    for (const std::string& mailbox : mailboxes) {
        if (Terminated())
            return;
        EmptyMailbox(mailbox);
    }
}

void TMailCleaner::CleanThunderBird()
{
    const std::string profile = platform::WithoutTrailingSeparators(ReadMailSetting(ThunderBirdKey, "path"));
    if (!IsUsableStorePath(profile))
        return;
    TThunderBirdInfo info(profile + "\\Mail");
    platform::FileSystem& files = platform::Machine::Current().Files();
    std::vector<std::string> mailboxes;
    info.Stopped = [this] { return Terminated(); };
    info.OnMailbox = [&](const std::string& path, const std::string& root) {
        const std::string relative = RelativeName(path, root);
        if (!relative.empty() && core::ListContainsText(m_thunderBirdList, relative) && files.FileExists(path))
            mailboxes.push_back(path);
    };
    info.Walk();
    for (const std::string& mailbox : mailboxes) {
        if (Terminated())
            return;
        EmptyMailbox(mailbox);
    }
}

void TMailCleaner::CleanWindowsMail()
{
    const std::string root = WindowsMailStoreRoot();
    if (root.empty())
        return;
    std::set<std::string> kept;
    for (const std::string& line : SplitMailList(ReadMailSetting(WinMailKey, "SafeList")))
        kept.insert(platform::UpperCase(root + line));
    for (const std::string& relative : ListWindowsMailFolders(root)) {
        if (Terminated())
            return;
        const std::string folder = root + relative;
        // The client's folders stay, emptied or not: Windows Mail keeps its folder list in them.
        if (!kept.contains(platform::UpperCase(folder)))
            SweepFolder(folder, "*.eml", {}, {}, false, false);
    }
}

} // namespace lumexa::cleaners
