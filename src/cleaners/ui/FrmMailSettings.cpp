/*
 * A settings page that decides which mail stores a cleaning run keeps, with one tab per client and
 * an enable box at the top of each tab. PageShown reads each client's enable flag, enables a
 * client's panel only when that client is installed, and rebuilds every list. For Outlook Express
 * it fills a pair of file lists; for Windows Mail, Outlook (through MAPI), Eudora and Thunderbird
 * it builds folder trees whose nodes carry a stored identifier and are ticked when the stored
 * SafeList names them. Save writes every enable flag, but writes a client's lists only when that
 * client is installed. The two search buttons open the modal pickers and then refill their tab.
 */
#include "cleaners/ui/FrmMailSettings.h"

#include <functional>
#include <map>

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "cleaners/MailStores.h"
#include "cleaners/ui/FrmMailIdentities.h"
#include "core/Helpers.h"
#include "core/Items.h"
#include "core/MessageTable.h"
#include "core/SettingsManager.h"
#include "platform/Dialogs.h"
#include "platform/Machine.h"
#include "platform/MapiStore.h"
#include "platform/Text.h"
#include "platform/WindowsPath.h"

namespace lumexa::cleaners::ui {

namespace {

// Tree nodes keep their stored identifier under this role, apart from the caption they show;
// TickListed and CheckedData both read it.
constexpr int DataRole = Qt::UserRole;

QString Text(const char* key)
{
    return QString::fromStdString(core::Msg(key));
}

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

std::string S(const QString& text)
{
    return text.toStdString();
}

// The tabs in the page's order, with their panels' and enable boxes' names and the client.
struct TTab
{
    const char* name;
    const char* panel;
    const char* box;
    TMailClient client;
    const char* captionKey;
};
// The entries appear in tab order. Retranslate indexes this array by tab index, and WinMailTab
// relies on the Windows Mail entry being second.
constexpr TTab Tabs[] = {
    {"tsOutlook", "pnlOutlook", "chkEnableOutlook", TMailClient::Outlook, "strLX_CAPTION731"},
    {"tsWinMail", "pnlWinMail", "chkEnableWinMail", TMailClient::WinMail, "strLX_CAPTION732"},
    {"tsThunderBird", "pnlThunderBird", "chkEnableThunderBird", TMailClient::ThunderBird, "strLX_CAPTION733"},
    {"tsEudora", "pnlEudora", "chkEnableEudora", TMailClient::Eudora, "strLX_CAPTION734"},
    {"tsOExpress", "pnlOExpress", "chkEnableOExpress", TMailClient::OutlookExpress, "strLX_CAPTION735"},
};
// The caption key of each client's enable box, in item order 115..119.
constexpr const char* BoxCaptions[] = {
    "strLX_CAPTION737", "strLX_CAPTION738", "strLX_CAPTION739", "strLX_CAPTION740", "strLX_CAPTION741"};
// The Windows Mail tab is part of the page but not shown, as designed.
constexpr int WinMailTab = 1;

QTreeWidget* NewTree(QWidget* parent, const char* name)
{
    auto* tree = new QTreeWidget(parent);
    tree->setObjectName(QString::fromLatin1(name));
    tree->setHeaderHidden(true);
    return tree;
}

// Every node starts out checkable and unticked. Callers remove the checkable flag from nodes whose
// tick must stay fixed.
QTreeWidgetItem*
NewNode(QTreeWidget* tree, QTreeWidgetItem* parent, const std::string& caption, const std::string& data)
{
    auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    node->setText(0, Q(caption));
    node->setData(0, DataRole, Q(data));
    node->setFlags(node->flags() | Qt::ItemIsUserCheckable);
    node->setCheckState(0, Qt::Unchecked);
    return node;
}

// Pre-order walk: a node is visited before its children, so collected data lists each parent ahead
// of its subfolders.
void ForEachNode(QTreeWidgetItem* node, const std::function<void(QTreeWidgetItem*)>& visit)
{
    visit(node);
    for (int i = 0; i < node->childCount(); ++i)
        ForEachNode(node->child(i), visit);
}

void ForEachNode(const QTreeWidget& tree, const std::function<void(QTreeWidgetItem*)>& visit)
{
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        ForEachNode(tree.topLevelItem(i), visit);
}

// Ticks the nodes whose data a stored line names (ignoring case).
void TickListed(QTreeWidget& tree, const std::vector<std::string>& lines)
{
    // A node whose checkable flag was removed is never ticked, even when a stored line names it.
    ForEachNode(tree, [&](QTreeWidgetItem* node) {
        if ((node->flags() & Qt::ItemIsUserCheckable) &&
            core::ListContainsText(lines, S(node->data(0, DataRole).toString())))
            node->setCheckState(0, Qt::Checked);
    });
    // Expanding everything keeps ticked nodes deep in the tree visible.
    tree.expandAll();
}

bool ListHas(const QListWidget& list, const std::string& text)
{
    for (int i = 0; i < list.count(); ++i)
        if (platform::EqualsNoCase(S(list.item(i)->text()), text))
            return true;
    return false;
}

std::vector<std::string> ListLines(const QListWidget& list)
{
    std::vector<std::string> lines;
    for (int i = 0; i < list.count(); ++i)
        lines.push_back(S(list.item(i)->text()));
    return lines;
}

// Adds the mail folders under id to parent, recursing with depth + 1. The root call uses depth 0,
// and recursion stops once depth passes MailWalkMaxDepth. A folder whose default item type is not
// mail is skipped together with its whole subtree, and a failed folder query counts as no folders.
void BuildOutlookTree(
    QTreeWidget* tree, platform::MapiStore& store, QTreeWidgetItem* parent, const std::string& id, int depth)
{
    if (depth > MailWalkMaxDepth)
        return;
    for (const platform::MapiFolder& folder : store.Folders(id).value_or(std::vector<platform::MapiFolder>{})) {
        if (folder.defaultItemType != platform::olMailItem)
            continue;
        QTreeWidgetItem* node = NewNode(tree, parent, folder.name, folder.entryId);
        BuildOutlookTree(tree, store, node, folder.entryId, depth + 1);
    }
}

} // namespace

// Nodes with no check state, such as the Thunderbird account nodes, never report Checked, so they
// never appear in the result.
std::vector<std::string> CheckedData(const QTreeWidget& tree)
{
    std::vector<std::string> data;
    ForEachNode(tree, [&](QTreeWidgetItem* node) {
        if (node->checkState(0) == Qt::Checked)
            data.push_back(S(node->data(0, DataRole).toString()));
    });
    return data;
}

TFrmMailSettings::TFrmMailSettings(QWidget* parent)
    : TFloatingForm(parent)
{
    setObjectName(QStringLiteral("TFrmMailSettings"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("pgcMail"));
    layout->addWidget(m_tabs, 1);
    // There are five slots indexed by the client's enum value, each pairing a client's enable box
    // with its panel; PageShown, Save and Retranslate walk them in that index order.
    m_clients.resize(5);
    for (const TTab& tab : Tabs) {
        QWidget* panel = nullptr;
        QCheckBox* box = nullptr;
        // Tab captions are left empty here and set by Retranslate.
        m_tabs->addTab(AddTab(tab.panel, panel, box, tab.box), QString());
        m_clients[static_cast<std::size_t>(tab.client)] = {box, panel};
        // This cast holds because AddTab always gives the panel a QVBoxLayout.
        QVBoxLayout* panelLayout = static_cast<QVBoxLayout*>(panel->layout());
        switch (tab.client) {
        case TMailClient::Outlook:
            m_outlookTree = NewTree(panel, "tvOutlook");
            panelLayout->addWidget(m_outlookTree, 1);
            break;
        case TMailClient::WinMail:
            m_winMailTree = NewTree(panel, "tvWinMail");
            panelLayout->addWidget(m_winMailTree, 1);
            break;
        case TMailClient::Eudora:
            m_eudoraTree = NewTree(panel, "tvEudora");
            panelLayout->addWidget(m_eudoraTree, 1);
            break;
        case TMailClient::ThunderBird:
            BuildThunderBirdTab(panel);
            break;
        case TMailClient::OutlookExpress:
            BuildOutlookExpressTab(panel);
            break;
        }
    }
    // The Windows Mail tab is hidden but still built, and its tree is still loaded and saved
    // whenever that client is installed.
    m_tabs->setTabVisible(WinMailTab, false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_save = new QPushButton(this);
    m_save->setObjectName(QStringLiteral("btnSave"));
    buttons->addWidget(m_save);
    layout->addLayout(buttons);
    connect(m_save, &QPushButton::clicked, this, &TFrmMailSettings::Save);
    // A click is the user's own tick (the box has the focus), never a load.
    connect(m_clients[0].first, &QCheckBox::clicked, this, &TFrmMailSettings::ConfirmOutlookExpress);
    Retranslate();
}

// Builds one tab and hands back its panel and enable box through the reference parameters. The box
// is the first widget in the panel's layout, so anything added later sits below it.
QWidget* TFrmMailSettings::AddTab(const char* name, QWidget*& panel, QCheckBox*& box, const char* boxName)
{
    auto* tab = new QWidget(m_tabs);
    auto* tabLayout = new QVBoxLayout(tab);
    panel = new QWidget(tab);
    panel->setObjectName(QString::fromLatin1(name));
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    box = new QCheckBox(panel);
    box->setObjectName(QString::fromLatin1(boxName));
    panelLayout->addWidget(box);
    tabLayout->addWidget(panel, 1);
    return tab;
}

// The path field is read-only and is filled from the stored setting or by the identity search; the
// user name field can be edited.
void TFrmMailSettings::BuildThunderBirdTab(QWidget* panel)
{
    auto* grid = new QGridLayout;
    m_tbUserLabel = new QLabel(panel);
    m_tbUser = new QLineEdit(panel);
    m_tbUser->setObjectName(QStringLiteral("edtTBUserName"));
    m_tbPathLabel = new QLabel(panel);
    m_tbPath = new QLineEdit(panel);
    m_tbPath->setObjectName(QStringLiteral("edtTBPath"));
    m_tbPath->setReadOnly(true);
    m_tbSearch = new QPushButton(panel);
    m_tbSearch->setObjectName(QStringLiteral("btnTBSearch"));
    grid->addWidget(m_tbUserLabel, 0, 0);
    grid->addWidget(m_tbUser, 0, 1);
    grid->addWidget(m_tbSearch, 0, 2);
    grid->addWidget(m_tbPathLabel, 1, 0);
    grid->addWidget(m_tbPath, 1, 1, 1, 2);
    auto* layout = static_cast<QVBoxLayout*>(panel->layout());
    layout->addLayout(grid);
    m_thunderBirdTree = NewTree(panel, "tvThunderBird");
    layout->addWidget(m_thunderBirdTree, 1);
    connect(m_tbSearch, &QPushButton::clicked, this, &TFrmMailSettings::SearchThunderBirdIdentities);
}

void TFrmMailSettings::BuildOutlookExpressTab(QWidget* panel)
{
    auto* grid = new QGridLayout;
    m_oeUserLabel = new QLabel(panel);
    m_oeUser = new QLineEdit(panel);
    m_oeUser->setObjectName(QStringLiteral("edtOEUserName"));
    m_oePathLabel = new QLabel(panel);
    m_oePath = new QLineEdit(panel);
    m_oePath->setObjectName(QStringLiteral("edtOEPath"));
    m_oePath->setReadOnly(true);
    m_oeSearch = new QPushButton(panel);
    m_oeSearch->setObjectName(QStringLiteral("btnOESearch"));
    grid->addWidget(m_oeUserLabel, 0, 0);
    grid->addWidget(m_oeUser, 0, 1);
    grid->addWidget(m_oeSearch, 0, 2);
    grid->addWidget(m_oePathLabel, 1, 0);
    grid->addWidget(m_oePath, 1, 1, 1, 2);
    auto* layout = static_cast<QVBoxLayout*>(panel->layout());
    layout->addLayout(grid);

    auto* lists = new QGridLayout;
    m_safeLabel = new QLabel(panel);
    m_deleteLabel = new QLabel(panel);
    m_safeList = new QListWidget(panel);
    m_safeList->setObjectName(QStringLiteral("lstSafe"));
    m_safeList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_deleteList = new QListWidget(panel);
    m_deleteList->setObjectName(QStringLiteral("lstDelete"));
    m_deleteList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* moves = new QVBoxLayout;
    // Pairs each member pointer with an object name, so a single loop creates the four move
    // buttons.
    const std::pair<QPushButton**, const char*> buttons[] = {
        {&m_add, "btnAdd"}, {&m_addAll, "btnAddAll"}, {&m_remove, "btnRemove"}, {&m_removeAll, "btnRemoveAll"}};
    moves->addStretch(1);
    for (const auto& [button, name] : buttons) {
        *button = new QPushButton(panel);
        (*button)->setObjectName(QString::fromLatin1(name));
        moves->addWidget(*button);
    }
    moves->addStretch(1);
    m_add->setText(QStringLiteral(">"));
    m_addAll->setText(QStringLiteral(">>"));
    m_remove->setText(QStringLiteral("<"));
    m_removeAll->setText(QStringLiteral("<<"));
    lists->addWidget(m_safeLabel, 0, 0);
    lists->addWidget(m_deleteLabel, 0, 2);
    lists->addWidget(m_safeList, 1, 0);
    lists->addLayout(moves, 1, 1);
    lists->addWidget(m_deleteList, 1, 2);
    layout->addLayout(lists, 1);
    // m_deleteList is the list loaded from, and saved as, the "safelist" setting. The > and >>
    // buttons move entries into it, and < and << move them back.
    connect(m_add, &QPushButton::clicked, this, [this] { MoveEntries(m_safeList, m_deleteList, false); });
    connect(m_addAll, &QPushButton::clicked, this, [this] { MoveEntries(m_safeList, m_deleteList, true); });
    connect(m_remove, &QPushButton::clicked, this, [this] { MoveEntries(m_deleteList, m_safeList, false); });
    connect(m_removeAll, &QPushButton::clicked, this, [this] { MoveEntries(m_deleteList, m_safeList, true); });
    connect(m_oeSearch, &QPushButton::clicked, this, &TFrmMailSettings::SearchOEIdentities);
    // Sets the buttons for the lists, which are still empty at this point.
    UpdateMoveButtons();
}

// Each enable box sits inside its client's panel, so the box of a client that is not installed is
// shown but disabled.
void TFrmMailSettings::PageShown()
{
    for (std::size_t i = 0; i < m_clients.size(); ++i) {
        const auto client = static_cast<TMailClient>(i);
        m_clients[i].first->setChecked(core::TSettingsManager::ReadBool(MailItemOf(client)));
        m_clients[i].second->setEnabled(MailClientInstalled(client));
    }
    LoadOutlookExpress();
    LoadWindowsMail();
    LoadOutlook();
    LoadEudora();
    LoadThunderBird();
}

void TFrmMailSettings::LoadOutlookExpress()
{
    m_safeList->clear();
    m_deleteList->clear();
    // Stored entries fill the delete list first. ListOEStore then adds only the store files that
    // neither list already holds, so each file appears once.
    if (MailClientInstalled(TMailClient::OutlookExpress)) {
        m_oeUser->setText(Q(ReadMailSetting(OutlookExpressKey, "username")));
        m_oePath->setText(Q(ReadMailSetting(OutlookExpressKey, "path")));
        for (const std::string& line : SplitMailList(ReadMailSetting(OutlookExpressKey, "safelist")))
            m_deleteList->addItem(Q(line));
        ListOEStore(S(m_oePath->text()));
    }
    UpdateMoveButtons();
}

void TFrmMailSettings::ListOEStore(const std::string& folder)
{
    // ListOEDatabaseFiles refuses an empty or relative folder, which would list the current
    // folder or a whole drive.
    for (const std::string& name : ListOEDatabaseFiles(folder))
        if (!ListHas(*m_deleteList, name) && !ListHas(*m_safeList, name))
            m_safeList->addItem(Q(name));
    UpdateMoveButtons();
}

void TFrmMailSettings::LoadWindowsMail()
{
    m_winMailTree->clear();
    if (!MailClientInstalled(TMailClient::WinMail))
        return;
    std::map<std::string, QTreeWidgetItem*> nodes;
    // A node is nested under its parent only when the parent was listed before it. For example,
    // "Inbox\Sub" goes under "Inbox" if "Inbox" came first. A path with no backslash finds itself
    // as its own parent, which is not yet in the map, so it becomes a top-level node.
    for (const std::string& relative : ListWindowsMailFolders(WindowsMailStoreRoot())) {
        const std::string parent = relative.substr(0, relative.rfind('\\'));
        // Keys are upper-cased, so paths that differ only in case match the same node.
        const auto found = nodes.find(platform::UpperCase(parent));
        QTreeWidgetItem* node = NewNode(
            m_winMailTree, found == nodes.end() ? nullptr : found->second, platform::FileNameOf(relative), relative);
        nodes[platform::UpperCase(relative)] = node;
    }
    TickListed(*m_winMailTree, SplitMailList(ReadMailSetting(WinMailKey, "SafeList")));
}

void TFrmMailSettings::LoadOutlook()
{
    m_outlookTree->clear();
    if (!MailClientInstalled(TMailClient::Outlook))
        return;
    platform::MapiStore store(platform::Machine::Current());
    // Without the automation object the tree stays empty, as when Outlook cannot start.
    if (!store.Installed())
        return;
    // An empty id asks the store for its top-level folders.
    BuildOutlookTree(m_outlookTree, store, nullptr, {}, 0);
    TickListed(*m_outlookTree, SplitMailList(ReadMailSetting(MsOutlookKey, "SafeList")));
}

void TFrmMailSettings::LoadEudora()
{
    m_eudoraTree->clear();
    if (!MailClientInstalled(TMailClient::Eudora))
        return;
    TEudoraInfo info(TEudoraInfo::EudoraFolder());
    std::map<std::string, QTreeWidgetItem*> nodes;
    info.OnMailbox = [&](const std::string& path, const std::string& folder) {
        // Paths no longer than the Eudora folder, such as the folder itself, are skipped.
        if (path.size() <= folder.size())
            return;
        const std::string relative = path.substr(folder.size());
        const auto parent = nodes.find(platform::UpperCase(relative.substr(0, relative.rfind('\\'))));
        const std::string name = platform::FileNameOf(relative);
        // The caption drops the last four characters, so "Work.fol" shows as "Work". Names of four
        // characters or fewer are shown whole.
        QTreeWidgetItem* node = NewNode(m_eudoraTree,
                                        parent == nodes.end() ? nullptr : parent->second,
                                        name.size() > 4 ? name.substr(0, name.size() - 4) : name,
                                        relative);
        // A folder holds mailboxes; only mailboxes are emptied, so its tick is fixed.
        if (platform::EndsWithNoCase(relative, ".fol"))
            node->setFlags(node->flags() & ~Qt::ItemIsUserCheckable);
        nodes[platform::UpperCase(relative)] = node;
    };
    info.Walk(info.Folder());
    TickListed(*m_eudoraTree, SplitMailList(ReadMailSetting(EudoraKey, "SafeList")));
}

void TFrmMailSettings::LoadThunderBird()
{
    m_thunderBirdTree->clear();
    if (!MailClientInstalled(TMailClient::ThunderBird))
        return;
    // Stored values are used only when both fields are empty, so a profile just picked by the
    // search is not overwritten when the page is shown again.
    if (m_tbPath->text().isEmpty() && m_tbUser->text().isEmpty()) {
        m_tbPath->setText(Q(ReadMailSetting(ThunderBirdKey, "path")));
        m_tbUser->setText(Q(ReadMailSetting(ThunderBirdKey, "username")));
    }
    // Trailing separators are removed first, so appending "\Mail" never produces a doubled
    // separator.
    const std::string profile = platform::WithoutTrailingSeparators(S(m_tbPath->text()));
    // An unusable profile path leaves the tree empty.
    if (!IsUsableStorePath(profile))
        return;
    TThunderBirdInfo info(profile + "\\Mail");
    // A mailbox and the ".sbd" folder of its subfolders are one node, keyed by the stored form.
    std::map<std::string, QTreeWidgetItem*> accounts;
    std::map<std::string, QTreeWidgetItem*> nodes;
    info.OnMailbox = [&](const std::string& path, const std::string& root) {
        if (path.size() <= root.size())
            return;
        const std::string relative = path.substr(root.size());
        // The relative path starts with a separator, and the account is its first segment: "\Local
        // Folders\Inbox" gives the account "\Local Folders", shown as "Local Folders". A path with
        // no later separator is taken whole as the account.
        const std::string account = relative.substr(0, relative.find('\\', 1));
        QTreeWidgetItem*& accountNode = accounts[account];
        if (!accountNode) {
            // Account nodes lose both the checkable flag and their check state, so they show no
            // box and CheckedData never returns their empty data.
            accountNode = NewNode(m_thunderBirdTree, nullptr, account.substr(1), {});
            accountNode->setFlags(accountNode->flags() & ~Qt::ItemIsUserCheckable);
            accountNode->setData(0, Qt::CheckStateRole, QVariant());
        }
        const std::string stored = ThunderBirdStoredLine(relative);
        if (nodes.contains(platform::UpperCase(stored)))
            return;
        // The parent's stored form is looked up; when it is not found, the node goes straight
        // under its account node.
        const std::string parentData = ThunderBirdStoredLine(relative.substr(0, relative.rfind('\\')));
        const auto parent = nodes.find(platform::UpperCase(parentData));
        const std::string caption = ThunderBirdMailboxOfLine(platform::FileNameOf(stored));
        nodes[platform::UpperCase(stored)] =
            NewNode(m_thunderBirdTree, parent == nodes.end() ? accountNode : parent->second, caption, stored);
    };
    info.Walk();
    TickListed(*m_thunderBirdTree, SplitMailList(ReadMailSetting(ThunderBirdKey, "SafeList")));
}

// The result of each WriteBool is discarded.
void TFrmMailSettings::Save()
{
    for (std::size_t i = 0; i < m_clients.size(); ++i)
        (void)core::TSettingsManager::WriteBool(MailItemOf(static_cast<TMailClient>(i)),
                                                m_clients[i].first->isChecked());
    // A client whose lists were not built (not installed) keeps what is stored for it: its empty
    // tree would otherwise erase a selection made elsewhere.
    if (MailClientInstalled(TMailClient::OutlookExpress))
        WriteMailSettings(OutlookExpressKey,
                          {{"username", S(m_oeUser->text())},
                           {"path", S(m_oePath->text())},
                           {"safelist", JoinMailList(ListLines(*m_deleteList))}});
    if (MailClientInstalled(TMailClient::WinMail))
        WriteMailSettings(WinMailKey, {{"SafeList", JoinMailList(CheckedData(*m_winMailTree))}});
    if (MailClientInstalled(TMailClient::Outlook))
        WriteMailSettings(MsOutlookKey, {{"SafeList", JoinMailList(CheckedData(*m_outlookTree))}});
    if (MailClientInstalled(TMailClient::Eudora))
        WriteMailSettings(EudoraKey, {{"SafeList", JoinMailList(CheckedData(*m_eudoraTree))}});
    if (MailClientInstalled(TMailClient::ThunderBird))
        WriteMailSettings(ThunderBirdKey,
                          {{"SafeList", JoinMailList(CheckedData(*m_thunderBirdTree))},
                           {"username", S(m_tbUser->text())},
                           {"path", S(m_tbPath->text())}});
}

// The lists are cleared before the picker opens. If nothing is picked they stay empty, while the
// user and path fields keep their old text.
void TFrmMailSettings::SearchOEIdentities()
{
    m_safeList->clear();
    m_deleteList->clear();
    UpdateMoveButtons();
    const TOEInfo info;
    const std::optional<TOEIdentity> identity = TFrmOEIdentities::Choose(info, this);
    if (!identity)
        return;
    m_oeUser->setText(Q(identity->userName));
    m_oePath->setText(Q(identity->storeRoot));
    ListOEStore(identity->storeRoot);
}

// Cancelling the picker changes nothing. Otherwise the fields are filled and the tree is rebuilt
// from them, and because the fields are no longer empty, LoadThunderBird keeps them instead of
// reloading the stored values.
void TFrmMailSettings::SearchThunderBirdIdentities()
{
    const std::optional<TThunderBirdProfile> profile = TFrmThunderBirdIdentities::Choose(this);
    if (!profile)
        return;
    m_tbPath->setText(Q(profile->path));
    m_tbUser->setText(Q(profile->userName));
    LoadThunderBird();
}

// The index moves on only past an entry that stays, because taking an item shifts the next one
// into the same place. For example, with A, B and C where A and C are selected: A is taken at 0, B
// is kept and the index moves to 1, then C is taken. The target gets A and C in that order, as
// text only.
void TFrmMailSettings::MoveEntries(QListWidget* from, QListWidget* to, bool all)
{
    // In list order, so the moved entries keep theirs.
    for (int i = 0; i < from->count();) {
        if (!all && !from->item(i)->isSelected()) {
            ++i;
            continue;
        }
        QListWidgetItem* item = from->takeItem(i);
        to->addItem(item->text());
        delete item;
    }
    UpdateMoveButtons();
}

void TFrmMailSettings::UpdateMoveButtons()
{
    m_add->setEnabled(m_safeList->count() > 0);
    m_addAll->setEnabled(m_safeList->count() > 0);
    m_remove->setEnabled(m_deleteList->count() > 0);
    m_removeAll->setEnabled(m_deleteList->count() > 0);
}

// This only asks on a tick. Answering No unticks the Outlook Express box, and setChecked does not
// emit clicked, so the question is not asked again.
void TFrmMailSettings::ConfirmOutlookExpress(bool checked)
{
    if (!checked)
        return;
    platform::MessageBoxRequest request;
    request.text = core::Msg("strLX_MESSAGE533") + "\n" + core::Msg("strLX_MESSAGE534");
    request.caption = core::Msg("strLX_CAPTION730");
    request.icon = platform::MessageIcon::Question;
    request.buttons = platform::MessageButtons::YesNo;
    if (platform::Dialogs().MessageBox(request) == platform::DialogResult::No)
        m_clients[static_cast<std::size_t>(TMailClient::OutlookExpress)].first->setChecked(false);
}

// The tab index also indexes Tabs, and the hidden tab is counted as well. Box captions are indexed
// by the client's slot.
void TFrmMailSettings::Retranslate()
{
    setWindowTitle(Text("strLX_CAPTION730"));
    for (int i = 0; i < m_tabs->count(); ++i)
        m_tabs->setTabText(i, Text(Tabs[i].captionKey));
    for (std::size_t i = 0; i < m_clients.size(); ++i)
        m_clients[i].first->setText(Text(BoxCaptions[i]));
    m_save->setText(Text("strLX_CAPTION736"));
    m_safeLabel->setText(Text("strLX_CAPTION742"));
    m_deleteLabel->setText(Text("strLX_CAPTION743"));
    m_oeSearch->setText(Text("strLX_CAPTION744"));
    m_tbSearch->setText(Text("strLX_CAPTION744"));
    m_oeUserLabel->setText(Text("strLX_CAPTION746"));
    m_tbUserLabel->setText(Text("strLX_CAPTION746"));
    m_oePathLabel->setText(Text("strLX_CAPTION596"));
    m_tbPathLabel->setText(Text("strLX_CAPTION596"));
}

} // namespace lumexa::cleaners::ui
