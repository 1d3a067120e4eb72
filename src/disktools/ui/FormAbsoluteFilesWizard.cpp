#include "disktools/ui/FormAbsoluteFilesWizard.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/ConfirmFlag.h"
#include "core/EraseSummary.h"
#include "core/Helpers.h"
#include "core/MessageTable.h"
#include "core/ui/FrmFileProperties.h"
#include "core/ui/PageText.h"
#include "core/ui/ShellContextMenu.h"
#include "disktools/ui/FormFileDialog.h"
#include "platform/Dialogs.h"
#include "platform/FileSystem.h"
#include "platform/Machine.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "platform/Text.h"
#include "platform/Types.h"

namespace lumexa::disktools::ui {

namespace {

using core::ui::Text;

constexpr int PathRole = Qt::UserRole;
constexpr int KindRole = Qt::UserRole + 1;
constexpr int PlaceholderKind = 255;
constexpr int IndexRole = Qt::UserRole + 2;

const char* const ColumnKeys[FileColumnCount] = {
    "strFL_CAPTION502",
    "strFH_CAPTION506",
    "strFH_CAPTION503",
    "strFH_CAPTION504",
    "strQRZ_CAPTION580",
    "strQRZ_CAPTION588",
    "strLX_CAPTION797",
    "strQRZ_CAPTION590",
    "strQRZ_CAPTION591",
    "strQRZ_CAPTION592",
    "strQRZ_CAPTION593",
};

std::string ItemPath(const QTreeWidgetItem* item)
{
    return item->data(0, PathRole).toString().toStdString();
}

bool IsPlaceholder(const QTreeWidgetItem* item)
{
    return item->data(0, KindRole).toInt() == PlaceholderKind;
}

// Byte counts in units of 10^9 with two decimals, the unit named by the binary magnitude.
QString DriveSize(std::uint64_t bytes)
{
    const char* unit = bytes < (1ull << 20) ? " KB" : bytes < (1ull << 30) ? " MB" : bytes < (1ull << 40) ? " GB" : "";
    return QString::number(static_cast<double>(bytes) / 1e9, 'f', 2) + QString::fromLatin1(unit);
}

std::string Replace(std::string text, const std::string& value)
{
    const std::size_t at = text.find("%d");
    if (at != std::string::npos)
        text.replace(at, 2, value);
    return text;
}

void FillRow(QTreeWidgetItem* item, const TFileInfo& info)
{
    for (int c = 0; c < FileColumnCount; ++c)
        item->setText(c, QString::fromStdString(ColumnText(info, static_cast<TFileColumn>(c))));
}

} // namespace

TFormAbsoluteFilesWizard::TFormAbsoluteFilesWizard(QWidget* parent, std::function<TTempOption()> options)
    : TFloatingForm(parent)
    , m_options(options ? std::move(options) : [] { return TTempOption::Load(); })
{
    setObjectName(QStringLiteral("TFormAbsoluteFilesWizard"));
    auto* layout = new QVBoxLayout(this);
    m_steps = new QStackedWidget(this);
    m_steps->setObjectName(QStringLiteral("Wizard"));
    layout->addWidget(m_steps);
    BuildDrivePage();
    BuildResultsPage();
    BuildRemovedPage();
    Retranslate();
    FillRoots();
    RestoreStoredRoots();
    UpdateButtons();
}

TFormAbsoluteFilesWizard::~TFormAbsoluteFilesWizard()
{
    // Threads that free themselves must not call back into a window that is gone.
    if (m_scan) {
        m_scan->OnFile = nullptr;
        m_scan->OnFolder = nullptr;
        m_scan->OnDone = nullptr;
        m_scan->Terminate();
    }
    if (m_remover)
        m_remover->Terminate();
}

void TFormAbsoluteFilesWizard::BuildDrivePage()
{
    auto* page = new QWidget(m_steps);
    page->setObjectName(QStringLiteral("SelectDriveAndOptions"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(Text("strQRZ_CAPTION618"), page));
    m_drives = new QTreeWidget(page);
    m_drives->setObjectName(QStringLiteral("tvDrives"));
    m_drives->setColumnCount(3);
    m_drives->setHeaderLabels({Text("strFL_CAPTION502"), Text("strLX_CAPTION781"), Text("strQRZ_CAPTION584")});
    layout->addWidget(m_drives);
    auto* row = new QHBoxLayout;
    m_start = new QPushButton(Text("strLX_CAPTION785"), page);
    m_start->setObjectName(QStringLiteral("btnStartSearch"));
    m_stop = new QPushButton(Text("strQRZ_CAPTION586"), page);
    m_stop->setObjectName(QStringLiteral("btnStopSearch"));
    m_searching = new QLabel(page);
    m_searching->setObjectName(QStringLiteral("lblSearching"));
    row->addWidget(m_start);
    row->addWidget(m_stop);
    row->addWidget(m_searching, 1);
    layout->addLayout(row);
    m_steps->addWidget(page);
    connect(m_start, &QPushButton::clicked, this, &TFormAbsoluteFilesWizard::StartSearch);
    connect(m_stop, &QPushButton::clicked, this, &TFormAbsoluteFilesWizard::StopSearch);
    connect(m_drives, &QTreeWidget::itemExpanded, this, &TFormAbsoluteFilesWizard::ExpandNode);
    connect(m_drives, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (m_updatingTree || column != 0)
            return;
        SetNodeChecked(item, item->checkState(0) != Qt::Unchecked);
    });
}

void TFormAbsoluteFilesWizard::BuildResultsPage()
{
    auto* page = new QWidget(m_steps);
    page->setObjectName(QStringLiteral("SearchResults"));
    auto* layout = new QVBoxLayout(page);
    m_resultTree = new QTreeWidget(page);
    m_resultTree->setObjectName(QStringLiteral("tvResults"));
    m_resultTree->setColumnCount(FileColumnCount);
    m_resultTree->setRootIsDecorated(false);
    m_resultTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_resultTree->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(m_resultTree);
    m_total = new QLabel(page);
    m_total->setObjectName(QStringLiteral("lblTotal"));
    layout->addWidget(m_total);
    auto* row = new QHBoxLayout;
    m_back = new QPushButton(Text("strQRZ_CAPTION595"), page);
    m_back->setObjectName(QStringLiteral("btnBack"));
    m_eraseOptions = new QPushButton(Text("strQRZ_CAPTION596"), page);
    m_eraseOptions->setObjectName(QStringLiteral("btnEraseOptions"));
    m_eraseOptions->setMenu(BuildEraseMenu());
    m_listOptions = new QPushButton(Text("strQRZ_CAPTION518"), page);
    m_listOptions->setObjectName(QStringLiteral("btnOptions"));
    m_listOptions->setMenu(BuildListMenu());
    m_stopRemoval = new QPushButton(Text("strLX_CAPTION578"), page);
    m_stopRemoval->setObjectName(QStringLiteral("btnStop"));
    for (QPushButton* b : {m_back, m_eraseOptions, m_listOptions, m_stopRemoval})
        row->addWidget(b);
    row->addStretch(1);
    layout->addLayout(row);
    m_steps->addWidget(page);
    connect(m_back, &QPushButton::clicked, this, &TFormAbsoluteFilesWizard::Back);
    connect(m_stopRemoval, &QPushButton::clicked, this, [this] {
        if (m_remover)
            m_remover->Terminate();
    });
    connect(m_resultTree->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        SortBy(static_cast<TFileColumn>(column));
    });
    connect(m_resultTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (m_updatingTree || column != 0)
            return;
        const auto index = static_cast<std::size_t>(item->data(0, IndexRole).toULongLong());
        if (index < m_checked.size())
            m_checked[index] = item->checkState(0) == Qt::Checked;
        UpdateButtons();
    });
    connect(m_resultTree, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (!m_remover)
            m_listOptions->menu()->exec(m_resultTree->viewport()->mapToGlobal(at));
    });
}

void TFormAbsoluteFilesWizard::BuildRemovedPage()
{
    auto* page = new QWidget(m_steps);
    page->setObjectName(QStringLiteral("DeleteResuls"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(Text("strQRZ_CAPTION597"), page));
    m_removedTree = new QTreeWidget(page);
    m_removedTree->setObjectName(QStringLiteral("tvRemoved"));
    m_removedTree->setColumnCount(FileColumnCount);
    m_removedTree->setRootIsDecorated(false);
    layout->addWidget(m_removedTree);
    m_method = new QLabel(page);
    m_method->setObjectName(QStringLiteral("lblMethod"));
    m_removedTotal = new QLabel(page);
    m_removedTotal->setObjectName(QStringLiteral("lblRemovedTotal"));
    layout->addWidget(m_method);
    layout->addWidget(m_removedTotal);
    auto* again = new QPushButton(Text("strQRZ_CAPTION600"), page);
    again->setObjectName(QStringLiteral("btnNewSearch"));
    layout->addWidget(again);
    m_steps->addWidget(page);
    connect(again, &QPushButton::clicked, this, &TFormAbsoluteFilesWizard::NewSearch);
}

QMenu* TFormAbsoluteFilesWizard::BuildEraseMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("mnuEraseOptions"));
    auto add = [this](QMenu* into, const char* key, int tag) {
        QAction* action = into->addAction(Text(key));
        action->setObjectName(QStringLiteral("mnuErase%1").arg(tag));
        action->setData(tag);
        connect(action, &QAction::triggered, this, [this, tag] { Erase(tag); });
    };
    auto secure = [&](QMenu* into, int dod, int gutmann, int nsa, int gost) {
        QMenu* sub = into->addMenu(Text("strQRZ_CAPTION615"));
        add(sub, "strQRZ_CAPTION545", dod);
        add(sub, "strQRZ_CAPTION546", gutmann);
        add(sub, "strQRZ_CAPTION547", nsa);
        add(sub, "strQRZ_CAPTION616", gost);
    };
    add(menu, "strQRZ_CAPTION610", 0);
    add(menu, "strQRZ_CAPTION611", 1);
    QMenu* backup = menu->addMenu(Text("strQRZ_CAPTION612"));
    add(backup, "strQRZ_CAPTION614", 2);
    add(backup, "strQRZ_CAPTION611", 3);
    secure(backup, 9, 10, 11, 16);
    QMenu* zip = menu->addMenu(Text("strQRZ_CAPTION613"));
    add(zip, "strQRZ_CAPTION614", 4);
    add(zip, "strQRZ_CAPTION611", 5);
    secure(zip, 12, 13, 14, 17);
    secure(menu, 6, 7, 8, 15);
    return menu;
}

QMenu* TFormAbsoluteFilesWizard::BuildListMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("mnuOptions"));
    auto add = [&](const char* key, auto slot) {
        connect(menu->addAction(Text(key)), &QAction::triggered, this, slot);
    };
    add("strQRZ_CAPTION601", [this] { ViewSelected(); });
    add("strLX_CAPTION728", [this] { SelectAll(); });
    add("strQRZ_CAPTION603", [this] { SelectNone(); });
    add("strQRZ_CAPTION604", [this] { InvertSelection(); });
    add("strQRZ_CAPTION605", [this] { HideChecked(); });
    add("strQRZ_CAPTION606", [this] {
        const QPoint at = mapFromGlobal(QCursor::pos());
        for (QTreeWidgetItem* item : m_resultTree->selectedItems())
            core::ui::ShowShellContextMenu(this, at.x(), at.y(), item->data(0, PathRole).toString().toStdString());
    });
    add("strQRZ_CAPTION607", [this] {
        for (QTreeWidgetItem* item : m_resultTree->selectedItems()) {
            core::ui::TFrmFileProperties properties(item->data(0, PathRole).toString().toStdString(), this);
            properties.exec();
        }
    });
    add("strQRZ_CAPTION608", [this] { ViewAll(); });
    add("strQRZ_CAPTION609", [this] {
        if (const auto mask = TFormFileDialog::Ask(this, ""))
            FilterByMask(*mask);
    });
    return menu;
}

void TFormAbsoluteFilesWizard::Retranslate()
{
    setWindowTitle(Text("strQRZ_CAPTION617"));
    QStringList headers;
    for (const char* key : ColumnKeys)
        headers << Text(key);
    m_resultTree->setHeaderLabels(headers);
    m_removedTree->setHeaderLabels(headers);
}

TMatcher TFormAbsoluteFilesWizard::SkipMatcher() const
{
    return TMatcher("", "", "", m_options().GetCheckedFolders());
}

QTreeWidgetItem*
TFormAbsoluteFilesWizard::NewNode(QTreeWidgetItem* parent, const std::string& name, const std::string& path)
{
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_drives);
    item->setText(0, QString::fromStdString(name));
    item->setData(0, PathRole, QString::fromStdString(path));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
    auto* placeholder = new QTreeWidgetItem(item);
    placeholder->setData(0, KindRole, PlaceholderKind);
    return item;
}

void TFormAbsoluteFilesWizard::FillRoots()
{
    m_updatingTree = true;
    platform::FileSystem& files = platform::Machine::Current().Files();
    for (const std::string& root : files.GetLogicalDriveStrings()) {
        const platform::DriveType type = files.GetDriveType(root);
        if (type == platform::DriveType::CdRom)
            continue;
        const std::string drive = root.substr(0, 2);
        std::string shown = drive;
        QTreeWidgetItem* item = NewNode(nullptr, drive, drive);
        item->setData(0, KindRole, static_cast<int>(type));
        if (type == platform::DriveType::Fixed || type == platform::DriveType::Remote ||
            type == platform::DriveType::RamDisk) {
            const auto volume = files.GetVolumeInformation(root);
            shown = (volume ? volume->label : std::string()) + " (" + drive + ")";
            if (const auto space = files.GetDiskFreeSpaceEx(root)) {
                item->setText(1, DriveSize(space->totalBytes));
                item->setText(2, DriveSize(space->freeBytesAvailableToCaller));
            }
        }
        item->setText(0, QString::fromStdString(shown));
    }
    m_updatingTree = false;
}

void TFormAbsoluteFilesWizard::ExpandNode(QTreeWidgetItem* item)
{
    if (!item || item->childCount() == 0 || !IsPlaceholder(item->child(0)))
        return;
    m_updatingTree = true;
    delete item->takeChild(0);
    const std::string path = ItemPath(item);
    const TMatcher skip = SkipMatcher();
    auto find =
        platform::Machine::Current().Files().FindFirstFileEx(path + "\\*", platform::FindSearch::LimitToDirectories);
    bool excludedBelow = false;
    if (find) {
        do {
            const platform::FindData& entry = find->Data();
            if (entry.name == "." || entry.name == ".." || !(entry.attributes & platform::FILE_ATTRIBUTE_DIRECTORY))
                continue;
            // Hidden and system folders are not offered, nor links and mount points, which
            // lead out of the drive.
            if (entry.attributes & (platform::FILE_ATTRIBUTE_HIDDEN | platform::FILE_ATTRIBUTE_SYSTEM |
                                    platform::FILE_ATTRIBUTE_REPARSE_POINT))
                continue;
            const std::string childPath = path + "\\" + entry.name;
            QTreeWidgetItem* child = NewNode(item, entry.name, childPath);
            if (skip.InExcludedFolders(childPath)) {
                excludedBelow = true;
                continue;
            }
            child->setCheckState(0, item->checkState(0) == Qt::Unchecked ? Qt::Unchecked : Qt::Checked);
        } while (find->Next());
    }
    if (excludedBelow && item->checkState(0) != Qt::Unchecked)
        for (QTreeWidgetItem* node = item; node; node = node->parent())
            node->setCheckState(0, Qt::PartiallyChecked);
    m_updatingTree = false;
}

bool TFormAbsoluteFilesWizard::SetNodeChecked(QTreeWidgetItem* item, bool checked)
{
    const TMatcher skip = SkipMatcher();
    m_updatingTree = true;
    bool refused = false;
    if (checked && skip.InExcludedFolders(ItemPath(item))) {
        refused = true;
        item->setCheckState(0, Qt::Unchecked);
        platform::Dialogs().MessageBox({core::Msg("strQRZ_MESSAGE523"),
                                        core::Msg("strQRZ_MESSAGE_HEADER501"),
                                        platform::MessageIcon::Warning,
                                        platform::MessageButtons::Ok});
        m_updatingTree = false;
        UpdateButtons();
        return false;
    }
    // A node with a folder to skip below it (expanded) cannot be checked whole: it is unchecked.
    std::function<bool(QTreeWidgetItem*)> hasExcluded = [&](QTreeWidgetItem* node) {
        for (int i = 0; i < node->childCount(); ++i) {
            QTreeWidgetItem* child = node->child(i);
            if (IsPlaceholder(child))
                continue;
            if (skip.InExcludedFolders(ItemPath(child)) || hasExcluded(child))
                return true;
        }
        return false;
    };
    // Whether the node was mixed before this click: its children disagree.
    bool mixedBefore = false;
    {
        int on = 0, total = 0;
        for (int i = 0; i < item->childCount(); ++i) {
            QTreeWidgetItem* child = item->child(i);
            if (IsPlaceholder(child))
                continue;
            ++total;
            on += child->checkState(0) == Qt::Checked ? 1 : 0;
            mixedBefore = mixedBefore || child->checkState(0) == Qt::PartiallyChecked;
        }
        mixedBefore = mixedBefore || (on > 0 && on < total);
    }
    if (checked && mixedBefore && hasExcluded(item))
        checked = false;
    const Qt::CheckState state = checked ? Qt::Checked : Qt::Unchecked;
    std::function<void(QTreeWidgetItem*)> down = [&](QTreeWidgetItem* node) {
        node->setCheckState(0, state);
        for (int i = 0; i < node->childCount(); ++i) {
            QTreeWidgetItem* child = node->child(i);
            if (IsPlaceholder(child) || (checked && skip.InExcludedFolders(ItemPath(child))))
                continue;
            down(child);
        }
    };
    down(item);
    // A node checked with a folder to skip below it is mixed, as are its ancestors.
    std::function<void(QTreeWidgetItem*)> settle = [&](QTreeWidgetItem* node) {
        bool excludedBelow = false;
        for (int i = 0; i < node->childCount(); ++i) {
            QTreeWidgetItem* child = node->child(i);
            if (IsPlaceholder(child))
                continue;
            settle(child);
            excludedBelow = excludedBelow || child->checkState(0) != Qt::Checked;
        }
        if (checked && excludedBelow)
            node->setCheckState(0, Qt::PartiallyChecked);
    };
    settle(item);
    for (QTreeWidgetItem* parent = item->parent(); parent; parent = parent->parent()) {
        int on = 0, total = 0;
        bool mixed = false;
        for (int i = 0; i < parent->childCount(); ++i) {
            QTreeWidgetItem* child = parent->child(i);
            if (IsPlaceholder(child))
                continue;
            ++total;
            on += child->checkState(0) == Qt::Checked ? 1 : 0;
            mixed = mixed || child->checkState(0) == Qt::PartiallyChecked;
        }
        parent->setCheckState(0,
                              mixed || (on > 0 && on < total) ? Qt::PartiallyChecked
                              : on == total && total > 0      ? Qt::Checked
                                                              : Qt::Unchecked);
    }
    m_updatingTree = false;
    UpdateButtons();
    return !refused;
}

QTreeWidgetItem* TFormAbsoluteFilesWizard::FindNode(const std::string& path, bool expand)
{
    const std::vector<std::string> parts = core::SplitList(core::ExcludeTrailingSlash(path), '\\');
    if (parts.empty())
        return nullptr;
    QTreeWidgetItem* node = nullptr;
    for (int i = 0; i < m_drives->topLevelItemCount(); ++i)
        if (platform::EqualsNoCase(ItemPath(m_drives->topLevelItem(i)), parts[0]))
            node = m_drives->topLevelItem(i);
    for (std::size_t p = 1; node && p < parts.size(); ++p) {
        if (expand)
            ExpandNode(node);
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < node->childCount() && !next; ++i)
            if (!IsPlaceholder(node->child(i)) &&
                platform::EqualsNoCase(node->child(i)->text(0).toStdString(), parts[p]))
                next = node->child(i);
        node = next;
    }
    return node;
}

std::vector<std::string> TFormAbsoluteFilesWizard::ScanRootsOfTree() const
{
    std::vector<std::string> roots;
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* node) {
        if (IsPlaceholder(node))
            return;
        if (node->checkState(0) == Qt::Checked) {
            roots.push_back(ItemPath(node));
            return;
        }
        if (node->checkState(0) == Qt::PartiallyChecked)
            for (int i = 0; i < node->childCount(); ++i)
                walk(node->child(i));
    };
    for (int i = 0; i < m_drives->topLevelItemCount(); ++i)
        walk(m_drives->topLevelItem(i));
    return ScanRoots(roots);
}

void TFormAbsoluteFilesWizard::RestoreStoredRoots()
{
    auto key = platform::Machine::Current().Registry().Open(platform::HKEY_LOCAL_MACHINE, DrivesKey);
    std::string text;
    if (!key || key->GetString("Disk", text) != platform::RegRead::Ok)
        return;
    for (const std::string& path : core::SplitList(text, ','))
        if (QTreeWidgetItem* node = FindNode(path, true))
            SetNodeChecked(node, true);
}

void TFormAbsoluteFilesWizard::PageShown()
{
    if (m_remover || m_scan)
        return;
    m_results.clear();
    m_checked.clear();
    m_visible = 0;
    m_removed.clear();
    m_steps->setCurrentIndex(0);
    ShowResults();
    UpdateButtons();
}

void TFormAbsoluteFilesWizard::PageLeft()
{
    if (auto key = platform::Machine::Current().Registry().Create(platform::HKEY_LOCAL_MACHINE, DrivesKey))
        (void)key->SetString("Disk", core::JoinList(ScanRootsOfTree(), ','));
    if (OnStatisticsChanged)
        OnStatisticsChanged();
}

bool TFormAbsoluteFilesWizard::CanLeavePage()
{
    if (m_scan) {
        if (!core::ui::AskYesNo(core::Msg("strQRZ_MESSAGE524")))
            return false;
        StopSearch();
        return true;
    }
    if (m_remover) {
        if (!core::ui::AskYesNo(core::Msg("strLX_MESSAGE1000")))
            return false;
        m_remover->Terminate();
        return true;
    }
    return true;
}

void TFormAbsoluteFilesWizard::UpdateButtons()
{
    const bool busy = m_scan || m_remover;
    m_start->setEnabled(!busy && !ScanRootsOfTree().empty());
    m_stop->setEnabled(m_scan != nullptr);
    m_drives->setEnabled(!m_scan);
    bool anyChecked = false;
    for (std::size_t i = 0; i < m_visible && !anyChecked; ++i)
        anyChecked = m_checked[i];
    m_eraseOptions->setEnabled(!m_remover && anyChecked);
    m_back->setEnabled(!m_remover);
    m_listOptions->setEnabled(!m_remover);
    m_resultTree->setEnabled(!m_remover);
    m_stopRemoval->setEnabled(m_remover != nullptr);
}

void TFormAbsoluteFilesWizard::StartSearch()
{
    const std::vector<std::string> roots = ScanRootsOfTree();
    if (m_scan || m_remover || roots.empty())
        return;
    m_results.clear();
    m_checked.clear();
    m_visible = 0;
    auto scan = std::make_unique<TAbsoluteCleaner>(roots, m_options());
    scan->OnFolder = [this](const std::string& folder) { m_searching->setText(QString::fromStdString(folder)); };
    scan->OnFile = [this](TFileInfo info) {
        m_results.push_back(std::move(info));
        m_checked.push_back(true);
        m_visible = m_results.size();
    };
    scan->OnDone = [this] { ScanEnded(); };
    scan->SetFreeOnTerminate(true);
    m_scan = scan.release();
    UpdateButtons();
    m_scan->Resume();
}

void TFormAbsoluteFilesWizard::StopSearch()
{
    if (m_scan)
        m_scan->Terminate();
}

void TFormAbsoluteFilesWizard::ScanEnded()
{
    m_scan = nullptr;
    m_searching->clear();
    m_steps->setCurrentIndex(1);
    ShowResults();
    UpdateButtons();
}

void TFormAbsoluteFilesWizard::ShowResults()
{
    m_updatingTree = true;
    m_resultTree->clear();
    for (std::size_t i = 0; i < m_visible; ++i) {
        auto* item = new QTreeWidgetItem(m_resultTree);
        FillRow(item, m_results[i]);
        item->setData(0, PathRole, QString::fromStdString(m_results[i].FullPath()));
        item->setData(0, IndexRole, static_cast<qulonglong>(i));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, m_checked[i] ? Qt::Checked : Qt::Unchecked);
    }
    m_total->setText(QString::fromStdString(Replace(core::Msg("strQRZ_CAPTION594"), std::to_string(m_results.size()))));
    m_updatingTree = false;
    UpdateButtons();
}

void TFormAbsoluteFilesWizard::ShowRemoved()
{
    m_removedTree->clear();
    for (const TFileInfo& info : m_removed)
        FillRow(new QTreeWidgetItem(m_removedTree), info);
}

void TFormAbsoluteFilesWizard::Back()
{
    if (!m_remover)
        m_steps->setCurrentIndex(0);
}

void TFormAbsoluteFilesWizard::NewSearch()
{
    m_results.clear();
    m_checked.clear();
    m_visible = 0;
    m_removed.clear();
    ShowResults();
    ShowRemoved();
    m_steps->setCurrentIndex(0);
}

void TFormAbsoluteFilesWizard::SetChecked(std::size_t index, bool checked)
{
    if (index < m_visible)
        m_checked[index] = checked;
    ShowResults();
}

bool TFormAbsoluteFilesWizard::IsChecked(std::size_t index) const
{
    return index < m_checked.size() && m_checked[index];
}

void TFormAbsoluteFilesWizard::SelectAll()
{
    std::fill(m_checked.begin(), m_checked.begin() + static_cast<std::ptrdiff_t>(m_visible), true);
    ShowResults();
}

void TFormAbsoluteFilesWizard::SelectNone()
{
    std::fill(m_checked.begin(), m_checked.begin() + static_cast<std::ptrdiff_t>(m_visible), false);
    ShowResults();
}

void TFormAbsoluteFilesWizard::InvertSelection()
{
    for (std::size_t i = 0; i < m_visible; ++i)
        m_checked[i] = !m_checked[i];
    ShowResults();
}

void TFormAbsoluteFilesWizard::HideChecked()
{
    // Each hidden entry moves to the end of the list (after those hidden before); the visible
    // ones keep their order.
    std::vector<TFileInfo> results, hidden;
    std::vector<bool> checked, hiddenChecked;
    for (std::size_t i = 0; i < m_visible; ++i) {
        (m_checked[i] ? hidden : results).push_back(std::move(m_results[i]));
        (m_checked[i] ? hiddenChecked : checked).push_back(m_checked[i]);
    }
    const std::size_t visible = results.size();
    for (std::size_t i = m_visible; i < m_results.size(); ++i) {
        results.push_back(std::move(m_results[i]));
        checked.push_back(m_checked[i]);
    }
    for (std::size_t i = 0; i < hidden.size(); ++i) {
        results.push_back(std::move(hidden[i]));
        checked.push_back(hiddenChecked[i]);
    }
    m_results = std::move(results);
    m_checked = std::move(checked);
    m_visible = visible;
    ShowResults();
}

void TFormAbsoluteFilesWizard::ViewAll()
{
    m_visible = m_results.size();
    ShowResults();
}

void TFormAbsoluteFilesWizard::FilterByMask(const std::string& mask)
{
    const TMatcher matcher(core::JoinList({mask}, ','), "", "", "");
    const std::vector<bool> saved = m_checked;
    // Hide what does not match: mark those, hide them, then restore the check marks.
    std::vector<bool> marks(m_checked.size(), false);
    for (std::size_t i = 0; i < m_visible; ++i)
        marks[i] = !matcher.AcceptsFile(m_results[i].data.name);
    std::vector<std::pair<TFileInfo, bool>> keep, drop;
    for (std::size_t i = 0; i < m_visible; ++i)
        (marks[i] ? drop : keep).emplace_back(std::move(m_results[i]), saved[i]);
    std::vector<TFileInfo> results;
    std::vector<bool> checked;
    for (auto& [info, c] : keep) {
        results.push_back(std::move(info));
        checked.push_back(c);
    }
    const std::size_t visible = results.size();
    for (std::size_t i = m_visible; i < m_results.size(); ++i) {
        results.push_back(std::move(m_results[i]));
        checked.push_back(saved[i]);
    }
    for (auto& [info, c] : drop) {
        results.push_back(std::move(info));
        checked.push_back(c);
    }
    m_results = std::move(results);
    m_checked = std::move(checked);
    m_visible = visible;
    ShowResults();
}

void TFormAbsoluteFilesWizard::SortBy(TFileColumn column)
{
    m_sortAscending = column == m_sortColumn ? !m_sortAscending : true;
    m_sortColumn = column;
    // The check marks travel with their entries: each entry carries its place for the sort.
    std::vector<int> icons;
    for (std::size_t i = 0; i < m_results.size(); ++i) {
        icons.push_back(m_results[i].iconIndex);
        m_results[i].iconIndex = static_cast<int>(i);
    }
    SortFileInfos(m_results, m_visible, column, m_sortAscending);
    std::vector<bool> checked(m_checked.size());
    for (std::size_t i = 0; i < m_results.size(); ++i) {
        const auto from = static_cast<std::size_t>(m_results[i].iconIndex);
        checked[i] = m_checked[from];
        m_results[i].iconIndex = icons[from];
    }
    m_checked = std::move(checked);
    ShowResults();
}

void TFormAbsoluteFilesWizard::ViewSelected()
{
    platform::Shell& shell = platform::Machine::Current().Shell();
    for (QTreeWidgetItem* item : m_resultTree->selectedItems()) {
        const std::string path = ItemPath(item);
        constexpr int NoAssociation = 31; // SE_ERR_NOASSOC
        const int result = shell.ShellExecute("open", path);
        if (result > 32)
            continue;
        if (result == NoAssociation)
            shell.ShellExecute("open", "rundll32.exe", "shell32.dll, OpenAs_RunDLL \"" + path + "\"");
        else
            core::LogError("Error ShellExecute: " + path, false);
    }
}

void TFormAbsoluteFilesWizard::Erase(int tag)
{
    if (m_remover || m_scan)
        return;
    if (core::ConfirmFlag()) {
        const bool recycle = MethodOfTag(tag).removal == TRemoval::RecycleBin;
        const platform::DialogResult answer =
            platform::Dialogs().MessageBox({core::Msg(recycle ? "strQRZ_MESSAGE521" : "strQRZ_MESSAGE522"),
                                            core::Msg("strQRZ_MESSAGE_HEADER502"),
                                            platform::MessageIcon::Question,
                                            platform::MessageButtons::OkCancel});
        if (answer != platform::DialogResult::Ok)
            return;
    }
    auto remover = std::make_unique<TRemover>(*this, tag);
    remover->SetFreeOnTerminate(true);
    m_remover = remover.release();
    UpdateButtons();
    m_remover->Resume();
}

std::string TFormAbsoluteFilesWizard::GetSelectedFiles()
{
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < m_visible; ++i)
        if (m_checked[i])
            paths.push_back(m_results[i].FullPath());
    return core::JoinList(paths, ',');
}

void TFormAbsoluteFilesWizard::FileRemoved(const std::string& path)
{
    for (std::size_t i = 0; i < m_results.size(); ++i) {
        if (m_results[i].FullPath() != path)
            continue;
        m_removed.push_back(std::move(m_results[i]));
        m_results.erase(m_results.begin() + static_cast<std::ptrdiff_t>(i));
        m_checked.erase(m_checked.begin() + static_cast<std::ptrdiff_t>(i));
        if (i < m_visible)
            --m_visible;
        break;
    }
}

void TFormAbsoluteFilesWizard::ShowProgress(const std::string& text)
{
    m_total->setText(QString::fromStdString(text));
}

void TFormAbsoluteFilesWizard::RemovalFinished(std::int64_t bytes, int tag)
{
    std::string total = Replace(core::Msg("strQRZ_CAPTION598"), std::to_string(m_removed.size()));
    total = Replace(std::move(total), std::to_string(bytes));
    m_removedTotal->setText(QString::fromStdString(total));
    m_method->setText(QString::fromStdString(core::Msg("strQRZ_CAPTION599") + MethodCaption(tag)));
    if (bytes != 0) {
        (void)core::TEraseSummary::SaveDiskCleanerCount(bytes, core::KindObsoleteCleaner);
        if (OnStatisticsChanged)
            OnStatisticsChanged();
    }
}

void TFormAbsoluteFilesWizard::RemovalEnded()
{
    m_remover = nullptr;
    ShowResults();
    ShowRemoved();
    m_steps->setCurrentIndex(2);
    UpdateButtons();
}

bool TFormAbsoluteFilesWizard::FileInUse(const std::string& path)
{
    return platform::Dialogs().MessageBox({InUseText(path),
                                           core::Msg("strQRZ_MESSAGE_HEADER501"),
                                           platform::MessageIcon::Warning,
                                           platform::MessageButtons::OkCancel}) == platform::DialogResult::Ok;
}

void TFormAbsoluteFilesWizard::RemovalError(const std::string& message)
{
    platform::Dialogs().MessageBox(
        {message, core::Msg("strLX_MESSAGE_HEADER501"), platform::MessageIcon::Error, platform::MessageButtons::Ok});
}

} // namespace lumexa::disktools::ui
