/*
 * A three-step wizard on a stacked widget: it lists the backups found, then the entries of the
 * chosen backup with a check box each, then the entries restored. Each step runs on a self-freeing
 * TRestorer thread, and deleting a backup runs on a TRemover; both report through a shared
 * TRestoreRelay that appends straight into m_backups, m_entries with its parallel m_checked, and
 * m_restored. When a step ends, StepEnded or RemovalEnded clears the thread pointer and rebuilds
 * the lists from those vectors. Every tree item stores its vector index, so check marks, the
 * chosen backup and header sorts all map back to the vectors.
 */
#include "disktools/ui/FormRestoreWiz.h"

#include <algorithm>
#include <utility>

#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/Helpers.h"
#include "core/MessageTable.h"
#include "core/SecureDeleteHelpers.h"
#include "core/ui/PageText.h"
#include "disktools/AbsoluteCleaner.h"
#include "disktools/Remover.h"
#include "platform/Dialogs.h"
#include "platform/Text.h"
#include "platform/WindowsPath.h"

namespace lumexa::disktools::ui {

namespace {

using core::ui::Text;

// The item data role holding a row's index into its backing vector.
constexpr int IndexRole = Qt::UserRole;
// Plain deletion, the remover's "Erase Permanently".
constexpr int DeleteTag = 1;
// Indices for SortBy's per-list sort state; they also match the order the three pages are added to
// the stacked widget, which setCurrentIndex relies on.
constexpr int BackupsList = 0;
constexpr int EntriesList = 1;
constexpr int RestoredList = 2;

// The columns the three lists show, in order; the second is "Backup info" on the backup list
// and "Folder" on the other two.
constexpr TFileColumn Columns[] = {
    TFileColumn::Name,
    TFileColumn::Folder,
    TFileColumn::Type,
    TFileColumn::Size,
    TFileColumn::Modified,
    TFileColumn::Attributes,
    TFileColumn::Creation,
    TFileColumn::LastWrite,
    TFileColumn::LastAccess,
};
// ColumnKeys is declared with this size, so a column added to Columns needs a matching caption
// key.
constexpr int ColumnCount = static_cast<int>(std::size(Columns));
const char* const ColumnKeys[ColumnCount] = {
    "strFL_CAPTION502",
    "strFH_CAPTION506",
    "strFH_CAPTION503",
    "strFH_CAPTION504",
    "strQRZ_CAPTION580",
    "strQRZ_CAPTION588",
    "strQRZ_CAPTION591",
    "strQRZ_CAPTION592",
    "strQRZ_CAPTION593",
};

// Splits the entry's full path into a folder without trailing slash and a bare name, and copies
// size, attributes and times, so the shared TFileInfo formatting and sorting can serve restore
// entries.
TFileInfo InfoOf(const TRestoreEntry& entry)
{
    TFileInfo info;
    info.folder = core::ExcludeTrailingSlash(platform::ParentFolder(entry.path));
    info.data.name = platform::FileNameOf(entry.path);
    info.data.size = entry.size;
    info.data.attributes = entry.attributes;
    info.data.creationTime = entry.creationTime;
    info.data.lastAccessTime = entry.lastAccessTime;
    info.data.lastWriteTime = entry.lastWriteTime;
    return info;
}

// Lower-cases the extension first, so "A.ZIP" counts too; only the icon of a backup row depends on
// it.
bool IsZip(const std::string& path)
{
    return platform::LowerCase(core::ExtractFileExt(path)) == ".zip";
}

// Only the first "%d" is replaced; a message such as "%d files" with "12" becomes "12 files", and
// a text without the marker comes back unchanged.
std::string Replace(std::string text, const std::string& value)
{
    const std::size_t at = text.find("%d");
    if (at != std::string::npos)
        text.replace(at, 2, value);
    return text;
}

// Column 1 of the backup list shows the damage text or the entry count instead of a folder; every
// other cell is formatted by ColumnText from InfoOf.
QString CellText(const TRestoreEntry& entry, int column, bool backup)
{
    if (backup && column == 1)
        return entry.damaged
                   ? Text("strLX_CAPTION1500")
                   : QString::fromStdString(Replace(core::Msg("strQRZ_CAPTION665"), std::to_string(entry.count)));
    const TFileColumn shown = Columns[column];
    const TFileInfo info = InfoOf(entry);
    // A time the backup does not hold is shown empty rather than as 1601.
    const platform::FileTime time = shown == TFileColumn::Creation     ? entry.creationTime
                                    : shown == TFileColumn::LastAccess ? entry.lastAccessTime
                                                                       : entry.lastWriteTime;
    // Modified falls to lastWriteTime in the choice above, so it blanks together with LastWrite;
    // for columns that are not times the chosen time is ignored.
    const bool isTime = shown == TFileColumn::Creation || shown == TFileColumn::LastAccess ||
                        shown == TFileColumn::LastWrite || shown == TFileColumn::Modified;
    if (isTime && time.ticks == 0)
        return {};
    return QString::fromStdString(ColumnText(info, shown));
}

// The order a header click gives, as the result lists of the scanner wizards sort; the
// backups' file counts sort as numbers (a damaged backup below every readable one).
std::vector<std::size_t> SortOrder(const std::vector<TRestoreEntry>& rows, int column, bool ascending, bool backups)
{
    // order[k] ends up as the index in rows of the row that goes to place k; it starts as the
    // identity.
    std::vector<std::size_t> order(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        order[i] = i;
    // Damaged backups key as -1, below any count: counts 5, damaged, 2 ascending give order {1, 2,
    // 0}; stable_sort keeps equal counts in their present order.
    if (backups && column == 1) {
        auto key = [&](std::size_t i) { return rows[i].damaged ? -1 : static_cast<std::int64_t>(rows[i].count); };
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return ascending ? key(a) < key(b) : key(b) < key(a);
        });
        return order;
    }
    std::vector<TFileInfo> infos;
    infos.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        infos.push_back(InfoOf(rows[i]));
        infos.back().iconIndex = static_cast<int>(i); // carries each row's place through the sort
    }
    // The indices carried in iconIndex are read back as the permutation: if sizes 30, 10, 20 come
    // out ordered 10, 20, 30, order becomes {1, 2, 0}.
    SortFileInfos(infos, Columns[column], ascending);
    for (std::size_t i = 0; i < infos.size(); ++i)
        order[i] = static_cast<std::size_t>(infos[i].iconIndex);
    return order;
}

// Copies values[order[k]] into place k, so order must list each index of values once: {a, b, c}
// with {1, 2, 0} gives {b, c, a}.
template <typename T> void Permute(std::vector<T>& values, const std::vector<std::size_t>& order)
{
    std::vector<T> sorted;
    sorted.reserve(values.size());
    for (std::size_t from : order)
        sorted.push_back(values[from]);
    values = std::move(sorted);
}

} // namespace

// What a step's thread reports to. It belongs to the thread (through its OnTerminate) and so
// outlives the window when the window goes first; every call runs on the window's thread.
class TRestoreRelay : public IRestorerHost, public IRemoverHost
{
public:
    // The mode tells StepEnded which step finished; `selected` is only read back by
    // GetSelectedFiles when a TRemover uses the relay.
    TRestoreRelay(TFormRestoreWiz* window, TRestoreMode mode, std::string selected = {})
        : m_window(window)
        , m_mode(mode)
        , m_selected(std::move(selected))
    {}

    // After this every callback drops its data; m_window being a QPointer also turns null on its
    // own when the window is destroyed.
    void Detach() { m_window = nullptr; }
    // m_failed is true when any error was reported during the step.
    void Ended()
    {
        if (m_window)
            m_window->StepEnded(m_mode, m_failed);
    }

    void BackupFound(const TRestoreEntry& backup) override
    {
        if (m_window)
            m_window->m_backups.push_back(backup);
    }
    // Each entry arrives checked, which keeps m_checked exactly as long as m_entries.
    void EntryFound(const TRestoreEntry& entry) override
    {
        if (!m_window)
            return;
        m_window->m_entries.push_back(entry);
        m_window->m_checked.push_back(true);
    }
    void EntryRestored(const TRestoreEntry& entry) override
    {
        if (m_window)
            m_window->m_restored.push_back(entry);
    }
    // The failure is recorded even after Detach, but logged only while the window still exists.
    void RestoreError(const std::string& message) override
    {
        m_failed = true;
        if (m_window)
            core::LogError(message, true);
    }

    // The remover gets a list of one path, the backup chosen in DeleteBackup.
    std::string GetSelectedFiles() override { return core::JoinList({m_selected}, ','); }
    void RemovalEnded() override
    {
        if (m_window)
            m_window->RemovalEnded();
    }
    void FileRemoved(const std::string& path) override
    {
        if (m_window)
            m_window->BackupRemoved(path);
    }
    // Progress and totals are ignored; the backup list is updated from FileRemoved and rebuilt at
    // RemovalEnded instead.
    void ShowProgress(const std::string&) override {}
    void RemovalFinished(std::int64_t, int) override {}
    // Asks whether to go on with a file in use, true only on OK; the question is shown whether or
    // not the window still exists.
    bool FileInUse(const std::string& path) override
    {
        return platform::Dialogs().MessageBox({InUseText(path),
                                               core::Msg("strQRZ_MESSAGE_HEADER501"),
                                               platform::MessageIcon::Warning,
                                               platform::MessageButtons::OkCancel}) == platform::DialogResult::Ok;
    }
    void RemovalError(const std::string& message) override
    {
        m_failed = true;
        if (m_window)
            core::LogError(message, true);
    }

private:
    QPointer<TFormRestoreWiz> m_window;
    TRestoreMode m_mode;
    std::string m_selected;
    bool m_failed = false;
};

// The pages are added in the order 0, 1, 2 that setCurrentIndex uses, and Retranslate runs only
// once all three lists exist because it sets their headers.
TFormRestoreWiz::TFormRestoreWiz(QWidget* parent)
    : TFloatingForm(parent)
    , m_zipIcon(style()->standardIcon(QStyle::SP_DriveFDIcon))
    , m_backupIcon(style()->standardIcon(QStyle::SP_FileIcon))
{
    setObjectName(QStringLiteral("TFormRestoreWiz"));
    auto* layout = new QVBoxLayout(this);
    m_steps = new QStackedWidget(this);
    m_steps->setObjectName(QStringLiteral("Wizard"));
    layout->addWidget(m_steps);
    BuildBackupPage();
    BuildEntriesPage();
    BuildRestoredPage();
    // The animation runs while a step's thread works.
    m_animation = new QProgressBar(this);
    m_animation->setObjectName(QStringLiteral("aniRestore"));
    // A range of 0 to 0 makes the bar an endless busy indicator rather than a percentage.
    m_animation->setRange(0, 0);
    m_animation->setTextVisible(false);
    m_animation->hide();
    layout->addWidget(m_animation);
    Retranslate();
    UpdateButtons();
}

TFormRestoreWiz::~TFormRestoreWiz()
{
    // A step still running reports to nobody from now on and stops at its next record.
    if (m_relay)
        m_relay->Detach();
    // The thread frees itself, so it is only asked to stop and never deleted here.
    if (m_restorer)
        m_restorer->Terminate();
}

// Qt's own sorting stays off: SortBy reorders the backing vectors and rebuilds, so the index
// stored in each item keeps matching its vector slot.
QTreeWidget* TFormRestoreWiz::NewList(QWidget* page, const char* name)
{
    auto* list = new QTreeWidget(page);
    list->setObjectName(QString::fromLatin1(name));
    list->setColumnCount(ColumnCount);
    list->setRootIsDecorated(false);
    list->setSortingEnabled(false);
    list->header()->setSectionsClickable(true);
    return list;
}

void TFormRestoreWiz::BuildBackupPage()
{
    auto* page = new QWidget(m_steps);
    page->setObjectName(QStringLiteral("SelectDriveAndOptions"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(Text("strQRZ_CAPTION658"), page));
    m_backupList = NewList(page, "tvBackups");
    m_backupList->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(m_backupList);
    auto* row = new QHBoxLayout;
    m_restoreSelected = new QPushButton(Text("strQRZ_CAPTION661"), page);
    m_restoreSelected->setObjectName(QStringLiteral("btnRestoreSelected"));
    m_deleteBackup = new QPushButton(Text("strQRZ_CAPTION663"), page);
    m_deleteBackup->setObjectName(QStringLiteral("btnDeleteBackup"));
    row->addWidget(m_deleteBackup);
    row->addStretch(1);
    row->addWidget(m_restoreSelected);
    layout->addLayout(row);
    m_steps->addWidget(page);
    connect(m_restoreSelected, &QPushButton::clicked, this, &TFormRestoreWiz::RestoreSelected);
    connect(m_deleteBackup, &QPushButton::clicked, this, &TFormRestoreWiz::DeleteBackup);
    connect(m_backupList->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        SortBy(BackupsList, column);
    });
    // Double-clicking a backup behaves like its Restore Selected button.
    connect(m_backupList, &QTreeWidget::itemDoubleClicked, this, [this] { RestoreSelected(); });
}

void TFormRestoreWiz::BuildEntriesPage()
{
    auto* page = new QWidget(m_steps);
    page->setObjectName(QStringLiteral("SearchResults"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(Text("strQRZ_CAPTION659"), page));
    m_entryList = NewList(page, "tvEntries");
    m_entryList->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(m_entryList);
    m_total = new QLabel(page);
    m_total->setObjectName(QStringLiteral("lblTotal"));
    layout->addWidget(m_total);
    auto* row = new QHBoxLayout;
    m_back = new QPushButton(Text("strQRZ_CAPTION595"), page);
    m_back->setObjectName(QStringLiteral("btnBack"));
    m_options = new QPushButton(Text("strQRZ_CAPTION518"), page);
    m_options->setObjectName(QStringLiteral("btnOptions"));
    m_options->setMenu(BuildEntryMenu());
    m_stop = new QPushButton(Text("strLX_CAPTION578"), page);
    m_stop->setObjectName(QStringLiteral("btnStop"));
    m_restore = new QPushButton(Text("strQRZ_CAPTION662"), page);
    m_restore->setObjectName(QStringLiteral("btnRestore"));
    for (QPushButton* b : {m_back, m_options, m_stop})
        row->addWidget(b);
    row->addStretch(1);
    row->addWidget(m_restore);
    layout->addLayout(row);
    m_steps->addWidget(page);
    connect(m_back, &QPushButton::clicked, this, &TFormRestoreWiz::Back);
    connect(m_restore, &QPushButton::clicked, this, &TFormRestoreWiz::Restore);
    connect(m_stop, &QPushButton::clicked, this, &TFormRestoreWiz::Stop);
    connect(
        m_entryList->header(), &QHeaderView::sectionClicked, this, [this](int column) { SortBy(EntriesList, column); });
    // ShowEntries setting check states fires this too, hence the m_updatingList guard; only column
    // 0 holds the check box, and an index beyond m_checked is ignored.
    connect(m_entryList, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (m_updatingList || column != 0)
            return;
        const auto index = static_cast<std::size_t>(item->data(0, IndexRole).toULongLong());
        if (index < m_checked.size())
            m_checked[index] = item->checkState(0) == Qt::Checked;
        UpdateButtons();
    });
    // The context menu reuses the Options button's menu and is not shown while a step runs.
    connect(m_entryList, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (!Busy())
            m_options->menu()->exec(m_entryList->viewport()->mapToGlobal(at));
    });
}

void TFormRestoreWiz::BuildRestoredPage()
{
    auto* page = new QWidget(m_steps);
    page->setObjectName(QStringLiteral("DeleteResuls"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(Text("strQRZ_CAPTION660"), page));
    m_restoredList = NewList(page, "tvRestored");
    layout->addWidget(m_restoredList);
    m_restoredTotal = new QLabel(page);
    m_restoredTotal->setObjectName(QStringLiteral("lblRestoredTotal"));
    layout->addWidget(m_restoredTotal);
    auto* row = new QHBoxLayout;
    m_backAgain = new QPushButton(Text("strQRZ_CAPTION595"), page);
    m_backAgain->setObjectName(QStringLiteral("btnBackRestored"));
    row->addWidget(m_backAgain);
    row->addStretch(1);
    layout->addLayout(row);
    m_steps->addWidget(page);
    connect(m_backAgain, &QPushButton::clicked, this, &TFormRestoreWiz::Back);
    connect(m_restoredList->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        SortBy(RestoredList, column);
    });
}

// Each action rewrites every flag in m_checked and then rebuilds the entry list through
// ShowEntries.
QMenu* TFormRestoreWiz::BuildEntryMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("mnuOptions"));
    auto add = [&](const char* name, const char* key, auto slot) {
        QAction* action = menu->addAction(Text(key));
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, slot);
    };
    add("mnuSelectAll", "strLX_CAPTION728", [this] { SelectAll(); });
    add("mnuSelectNone", "strQRZ_CAPTION603", [this] { SelectNone(); });
    add("mnuInvertSelection", "strQRZ_CAPTION604", [this] { InvertSelection(); });
    return menu;
}

// The backup list shares the other headers except column 1, which becomes the backup info caption.
void TFormRestoreWiz::Retranslate()
{
    setWindowTitle(Text("strQRZ_CAPTION657"));
    QStringList headers;
    for (const char* key : ColumnKeys)
        headers << Text(key);
    m_entryList->setHeaderLabels(headers);
    m_restoredList->setHeaderLabels(headers);
    headers[1] = Text("strQRZ_CAPTION664");
    m_backupList->setHeaderLabels(headers);
}

// Each showing goes back to the first step and scans for backups afresh, unless a step is still
// running.
void TFormRestoreWiz::PageShown()
{
    if (Busy())
        return;
    m_steps->setCurrentIndex(0);
    ListBackups();
}

// All three vectors and lists are emptied first because the thread only appends; otherwise rows
// from an earlier scan or backup would remain.
void TFormRestoreWiz::ListBackups()
{
    if (Busy())
        return;
    m_backups.clear();
    m_entries.clear();
    m_checked.clear();
    m_restored.clear();
    ShowBackups();
    ShowEntries();
    ShowRestored();
    Start(TRestoreMode::ListBackups, {}, {});
}

// The relay is shared by m_relay and the OnTerminate closure, so it lives as long as the thread;
// m_restorer is a plain pointer that StepEnded clears before the thread frees itself.
void TFormRestoreWiz::Start(TRestoreMode mode, std::string backup, std::vector<std::string> selection)
{
    auto relay = std::make_shared<TRestoreRelay>(this, mode);
    auto restorer = std::make_unique<TRestorer>(*relay, mode, std::move(backup), std::move(selection));
    // The thread holds its relay until it deletes itself, after this last report.
    restorer->OnTerminate = [relay] { relay->Ended(); };
    restorer->SetFreeOnTerminate(true);
    m_relay = relay;
    m_restorer = restorer.release();
    UpdateButtons();
    // UpdateButtons runs before the thread starts, so the controls are already disabled when the
    // first report comes in.
    m_restorer->Resume();
}

void TFormRestoreWiz::StepEnded(TRestoreMode mode, bool failed)
{
    // Both are cleared before anything else so UpdateButtons below sees no running step.
    m_restorer = nullptr;
    m_relay.reset();
    switch (mode) {
    case TRestoreMode::ListBackups:
        ShowBackups();
        break;
    case TRestoreMode::ListEntries:
        // A backup that cannot be read has said why; the choice stays open.
        if (!failed)
            m_steps->setCurrentIndex(1);
        ShowEntries();
        break;
    // The restored page is shown even after a failure, listing whatever did get restored.
    case TRestoreMode::Restore:
        ShowRestored();
        m_steps->setCurrentIndex(2);
        break;
    }
    UpdateButtons();
}

// Uses the current row, falling back to the first, and returns the vector index stored in it; -1
// only when the list is empty.
int TFormRestoreWiz::ChosenBackup() const
{
    if (m_backupList->topLevelItemCount() == 0)
        return -1;
    const QTreeWidgetItem* current = m_backupList->currentItem();
    if (!current)
        current = m_backupList->topLevelItem(0);
    return current->data(0, IndexRole).toInt();
}

void TFormRestoreWiz::RestoreSelected()
{
    const int chosen = ChosenBackup();
    if (Busy() || chosen < 0)
        return;
    // The path is kept in m_backup for the later Restore step, which sends it back to the
    // restorer.
    m_backup = m_backups[static_cast<std::size_t>(chosen)].path;
    m_entries.clear();
    m_checked.clear();
    m_restored.clear();
    ShowEntries();
    ShowRestored();
    Start(TRestoreMode::ListEntries, m_backup, {});
}

void TFormRestoreWiz::Restore()
{
    std::vector<std::string> selection;
    // Paths are gathered in the list's present order, sorted or not.
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_checked[i])
            selection.push_back(m_entries[i].path);
    // An empty selection would mean every entry to the restorer.
    if (Busy() || selection.empty())
        return;
    m_restored.clear();
    ShowRestored();
    Start(TRestoreMode::Restore, m_backup, std::move(selection));
}

void TFormRestoreWiz::Stop()
{
    // Only a restore thread can be stopped; a removal has no stop, and m_stop is enabled only
    // while m_restorer is set.
    if (m_restorer)
        m_restorer->Terminate();
}

void TFormRestoreWiz::Back()
{
    if (!Busy())
        m_steps->setCurrentIndex(0);
}

void TFormRestoreWiz::DeleteBackup()
{
    const int chosen = ChosenBackup();
    if (Busy() || chosen < 0)
        return;
    // The relay's mode is never reported here: OnTerminate does nothing, and the removal ends
    // through RemovalEnded instead.
    auto relay = std::make_shared<TRestoreRelay>(
        this, TRestoreMode::ListBackups, m_backups[static_cast<std::size_t>(chosen)].path);
    auto remover = std::make_unique<TRemover>(*relay, DeleteTag);
    // The empty closure only keeps the relay alive as long as the remover thread.
    remover->OnTerminate = [relay] {};
    remover->SetFreeOnTerminate(true);
    m_relay = relay;
    m_remover = remover.release();
    UpdateButtons();
    m_remover->Resume();
}

// Drops the first backup with exactly that path; a path not listed leaves the vector as it is, and
// the list is rebuilt at RemovalEnded.
void TFormRestoreWiz::BackupRemoved(const std::string& path)
{
    const auto at = std::find_if(
        m_backups.begin(), m_backups.end(), [&](const TRestoreEntry& backup) { return backup.path == path; });
    if (at != m_backups.end())
        m_backups.erase(at);
}

void TFormRestoreWiz::RemovalEnded()
{
    m_remover = nullptr;
    m_relay.reset();
    ShowBackups();
    UpdateButtons();
}

void TFormRestoreWiz::ShowBackups()
{
    // The first row is made current afterwards so ChosenBackup and the buttons have a backup to
    // act on.
    m_backupList->clear();
    for (std::size_t i = 0; i < m_backups.size(); ++i) {
        auto* item = new QTreeWidgetItem(m_backupList);
        for (int c = 0; c < ColumnCount; ++c)
            item->setText(c, CellText(m_backups[i], c, true));
        item->setIcon(0, IsZip(m_backups[i].path) ? m_zipIcon : m_backupIcon);
        item->setData(0, IndexRole, static_cast<int>(i));
    }
    if (m_backupList->topLevelItemCount() > 0)
        m_backupList->setCurrentItem(m_backupList->topLevelItem(0));
    UpdateButtons();
}

void TFormRestoreWiz::ShowEntries()
{
    // Guards the itemChanged handler while check states are set below; m_checked must be as long
    // as m_entries here.
    m_updatingList = true;
    m_entryList->clear();
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        auto* item = new QTreeWidgetItem(m_entryList);
        for (int c = 0; c < ColumnCount; ++c)
            item->setText(c, CellText(m_entries[i], c, false));
        // Stored as qulonglong to match the toULongLong read in the itemChanged handler.
        item->setData(0, IndexRole, static_cast<qulonglong>(i));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, m_checked[i] ? Qt::Checked : Qt::Unchecked);
    }
    m_total->setText(QString::fromStdString(Replace(core::Msg("strQRZ_CAPTION594"), std::to_string(m_entries.size()))));
    m_updatingList = false;
    UpdateButtons();
}

void TFormRestoreWiz::ShowRestored()
{
    m_restoredList->clear();
    for (const TRestoreEntry& entry : m_restored) {
        auto* item = new QTreeWidgetItem(m_restoredList);
        for (int c = 0; c < ColumnCount; ++c)
            item->setText(c, CellText(entry, c, false));
    }
    m_restoredTotal->setText(
        QString::fromStdString(Replace(core::Msg("strQRZ_CAPTION594"), std::to_string(m_restored.size()))));
}

void TFormRestoreWiz::UpdateButtons()
{
    const bool busy = Busy();
    const bool anyBackup = !m_backups.empty();
    m_restoreSelected->setEnabled(!busy && anyBackup);
    m_deleteBackup->setEnabled(!busy && anyBackup);
    m_backupList->setEnabled(!busy);
    const bool anyChecked = std::find(m_checked.begin(), m_checked.end(), true) != m_checked.end();
    m_restore->setEnabled(!busy && anyChecked);
    // Stop depends on the restorer alone, not on Busy, so it stays off during a removal.
    m_stop->setEnabled(m_restorer != nullptr);
    m_entryList->setEnabled(!busy);
    m_back->setEnabled(!busy);
    m_options->setEnabled(!busy);
    m_backAgain->setEnabled(!busy);
    // The busy bar is visible exactly while the other controls are disabled.
    m_animation->setVisible(busy);
}

void TFormRestoreWiz::SetEntryChecked(std::size_t index, bool checked)
{
    // An index out of range is ignored, but the list is rebuilt either way.
    if (index < m_checked.size())
        m_checked[index] = checked;
    ShowEntries();
}

bool TFormRestoreWiz::IsEntryChecked(std::size_t index) const
{
    return index < m_checked.size() && m_checked[index];
}

void TFormRestoreWiz::SelectAll()
{
    std::fill(m_checked.begin(), m_checked.end(), true);
    ShowEntries();
}

void TFormRestoreWiz::SelectNone()
{
    std::fill(m_checked.begin(), m_checked.end(), false);
    ShowEntries();
}

void TFormRestoreWiz::InvertSelection()
{
    // vector<bool>::flip inverts every flag in place.
    m_checked.flip();
    ShowEntries();
}

void TFormRestoreWiz::SortBy(int list, int column)
{
    if (list < BackupsList || list > RestoredList || column < 0 || column >= ColumnCount || Busy())
        return;
    // A second click on the same column flips the direction; a new column always starts ascending,
    // so clicking Size twice gives ascending then descending.
    m_sortAscending[list] = column == m_sortColumn[list] ? !m_sortAscending[list] : true;
    m_sortColumn[list] = column;
    std::vector<TRestoreEntry>& rows = list == BackupsList ? m_backups : list == EntriesList ? m_entries : m_restored;
    const std::vector<std::size_t> order = SortOrder(rows, column, m_sortAscending[list], list == BackupsList);
    Permute(rows, order);
    // m_checked is reordered with the same permutation so each flag stays with its entry.
    if (list == EntriesList) {
        std::vector<bool> checked;
        for (std::size_t from : order)
            checked.push_back(m_checked[from]);
        m_checked = std::move(checked);
    }
    list == BackupsList ? ShowBackups() : list == EntriesList ? ShowEntries() : ShowRestored();
}

} // namespace lumexa::disktools::ui
