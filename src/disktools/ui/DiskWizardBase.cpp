/*
 * Base of the disk wizards, a three-page QStackedWidget: drive choice (0), search results (1) and
 * removed files (2). The drive tree loads folders lazily through placeholder children and keeps
 * tri-state check marks that respect the folders SkipMatcher excludes; the checked roots go to
 * CreateScan and are stored in the registry when the page is left. The scan thread reports through
 * FolderReported, AddResult and ScanEnded, which fill m_results with the parallel m_checked flags.
 * Only the first m_visible results are shown; hiding and filtering move entries behind that
 * prefix. Erase starts a self-freeing TRemover, which reports FileRemoved, RemovalFinished and
 * RemovalEnded and ends on the removed page.
 */
#include "disktools/ui/DiskWizardBase.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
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
#include "platform/ShellIcons.h"
#include "platform/Text.h"
#include "platform/Types.h"

namespace lumexa::disktools::ui {

namespace {

using core::ui::Text;

// PathRole holds the full path of a drive node or result row; rows without one are skipped by
// SelectedPaths.
constexpr int PathRole = Qt::UserRole;
// On top-level drive nodes this holds the drive type; on the dummy child of an unexpanded node it
// holds PlaceholderKind.
constexpr int KindRole = Qt::UserRole + 1;
constexpr int PlaceholderKind = 255;
// Index into m_results and m_checked, set only on result rows, so the itemChanged handler can
// write a click back.
constexpr int IndexRole = Qt::UserRole + 2;

// One caption key per result column, in TFileColumn order; Retranslate gives both file trees these
// headers.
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

// A placeholder is the dummy child NewNode adds so the expander shows before the folder is read;
// ExpandNode replaces it.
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
    // Only the first "%d" is replaced, so a text with two placeholders is filled by two calls in
    // order: "%d files, %d bytes" with "3" and then "4096" gives "3 files, 4096 bytes".
    const std::size_t at = text.find("%d");
    if (at != std::string::npos)
        text.replace(at, 2, value);
    return text;
}

} // namespace

const char* ShellIconName(int iconIndex)
{
    // The theme names come from the freedesktop icon naming; Generic and any value outside the
    // enum fall through to "text-x-generic".
    switch (static_cast<platform::ShellIconKind>(iconIndex)) {
    case platform::ShellIconKind::Folder:
        return "folder";
    case platform::ShellIconKind::Executable:
        return "application-x-executable";
    case platform::ShellIconKind::Link:
        return "emblem-symbolic-link";
    case platform::ShellIconKind::Document:
        return "x-office-document";
    case platform::ShellIconKind::Image:
        return "image-x-generic";
    case platform::ShellIconKind::Audio:
        return "audio-x-generic";
    case platform::ShellIconKind::Video:
        return "video-x-generic";
    case platform::ShellIconKind::Archive:
        return "package-x-generic";
    case platform::ShellIconKind::Text:
        return "text-x-generic";
    case platform::ShellIconKind::Generic:
        break;
    }
    return "text-x-generic";
}

QIcon ShellIcon(int iconIndex)
{
    // A theme may lack an icon (or there is no theme at all, as offscreen): the style's own
    // file, folder and link icons stand in.
    QStyle::StandardPixmap fallback = QStyle::SP_FileIcon;
    if (iconIndex == static_cast<int>(platform::ShellIconKind::Folder))
        fallback = QStyle::SP_DirIcon;
    else if (iconIndex == static_cast<int>(platform::ShellIconKind::Link))
        fallback = QStyle::SP_FileLinkIcon;
    else if (iconIndex == static_cast<int>(platform::ShellIconKind::Executable))
        fallback = QStyle::SP_ComputerIcon;
    return QIcon::fromTheme(QString::fromLatin1(ShellIconName(iconIndex)),
                            QApplication::style()->standardIcon(fallback));
}

QIcon DriveIcon(int driveType)
{
    QStyle::StandardPixmap pixmap = QStyle::SP_DriveHDIcon;
    // Fixed and any other unlisted type keep the hard-disk icon.
    switch (static_cast<platform::DriveType>(driveType)) {
    case platform::DriveType::Removable:
        pixmap = QStyle::SP_DriveFDIcon;
        break;
    case platform::DriveType::CdRom:
        pixmap = QStyle::SP_DriveCDIcon;
        break;
    case platform::DriveType::Remote:
        pixmap = QStyle::SP_DriveNetIcon;
        break;
    case platform::DriveType::RamDisk:
        pixmap = QStyle::SP_ComputerIcon;
        break;
    default:
        break;
    }
    return QApplication::style()->standardIcon(pixmap);
}

void TDiskWizardBase::FillRow(QTreeWidgetItem* item, const TFileInfo& info) const
{
    for (int c = 0; c < FileColumnCount; ++c)
        item->setText(c, QString::fromStdString(ColumnText(info, static_cast<TFileColumn>(c))));
    // A negative iconIndex means none was stored, so the kind is worked out from the file's name
    // and attributes.
    item->setIcon(0,
                  ShellIcon(info.iconIndex >= 0 ? info.iconIndex
                                                : platform::ShellIconIndex(info.data.name, info.data.attributes)));
}

std::string TDiskWizardBase::Fill(std::string text, const std::string& value)
{
    return Replace(std::move(text), value);
}

TDiskWizardBase::TDiskWizardBase(QWidget* parent, const TDiskWizardTexts& texts)
    : TFloatingForm(parent)
    , m_texts(texts)
{
    setObjectName(QString::fromLatin1(texts.objectName));
}

void TDiskWizardBase::Build()
{
    // The pages are added in the order drive, results, removed; the setCurrentIndex calls 0, 1 and
    // 2 elsewhere depend on it.
    auto* layout = new QVBoxLayout(this);
    m_steps = new QStackedWidget(this);
    m_steps->setObjectName(QStringLiteral("Wizard"));
    layout->addWidget(m_steps);
    BuildDrivePage();
    BuildResultsPage();
    BuildRemovedPage();
    // Retranslate needs both file trees, so it runs only after the results and removed pages
    // exist.
    Retranslate();
    // Roots are filled and restored only when BuildChoice created a drive tree; StoreChoice and
    // StartSearch make the same check.
    if (m_drives) {
        FillRoots();
        RestoreStoredRoots();
    }
    UpdateButtons();
}

TDiskWizardBase::~TDiskWizardBase()
{
    // Threads that free themselves must not call back into a window that is gone.
    if (m_scan) {
        // The scan is detached before Terminate, so a report it sends while stopping has no window
        // to reach.
        m_detachScan();
        m_scan->Terminate();
    }
    if (m_remover)
        m_remover->Terminate();
}

void TDiskWizardBase::BuildDrivePage()
{
    auto* page = new QWidget(m_steps);
    page->setObjectName(QStringLiteral("SelectDriveAndOptions"));
    auto* layout = new QVBoxLayout(page);
    if (m_texts.prompt) {
        m_prompt = new QLabel(Text(m_texts.prompt), page);
        m_prompt->setObjectName(QStringLiteral("lblPrompt"));
        layout->addWidget(m_prompt);
    }
    // BuildChoice places its widgets between the prompt and the start/stop row.
    BuildChoice(page, layout);
    auto* row = new QHBoxLayout;
    m_start = new QPushButton(Text("strLX_CAPTION785"), page);
    m_start->setObjectName(QStringLiteral("btnStartSearch"));
    m_stop = new QPushButton(Text("strQRZ_CAPTION586"), page);
    m_stop->setObjectName(QStringLiteral("btnStopSearch"));
    m_searchAnimation = new QProgressBar(page);
    m_searchAnimation->setObjectName(QStringLiteral("aniSearch"));
    // A 0..0 range makes the bar an endless busy indicator; it is shown only while its thread
    // runs, by SetAnimation.
    m_searchAnimation->setRange(0, 0);
    m_searchAnimation->setTextVisible(false);
    m_searchAnimation->hide();
    m_searching = new QLabel(page);
    m_searching->setObjectName(QStringLiteral("lblSearching"));
    row->addWidget(m_start);
    row->addWidget(m_stop);
    row->addWidget(m_searchAnimation);
    row->addWidget(m_searching, 1);
    layout->addLayout(row);
    m_steps->addWidget(page);
    connect(m_start, &QPushButton::clicked, this, &TDiskWizardBase::StartSearch);
    connect(m_stop, &QPushButton::clicked, this, &TDiskWizardBase::StopSearch);
}

void TDiskWizardBase::BuildChoice(QWidget* page, QVBoxLayout* layout)
{
    m_drives = new QTreeWidget(page);
    m_drives->setObjectName(QStringLiteral("tvDrives"));
    m_drives->setColumnCount(3);
    m_drives->setHeaderLabels({Text("strFL_CAPTION502"), Text("strLX_CAPTION781"), Text("strQRZ_CAPTION584")});
    layout->addWidget(m_drives);
    connect(m_drives, &QTreeWidget::itemExpanded, this, &TDiskWizardBase::ExpandNode);
    connect(m_drives, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        // setCheckState inside the wizard emits itemChanged too; m_updatingTree stops those echoes
        // from re-entering SetNodeChecked. A partial mark counts as checked here.
        if (m_updatingTree || column != 0)
            return;
        SetNodeChecked(item, item->checkState(0) != Qt::Unchecked);
    });
}

void TDiskWizardBase::BuildResultsPage()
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
    // Each erase action is bound to its numeric tag, which Erase receives.
    m_eraseOptions->setMenu(BuildEraseMenu());
    m_listOptions = new QPushButton(Text("strQRZ_CAPTION518"), page);
    m_listOptions->setObjectName(QStringLiteral("btnOptions"));
    m_listOptions->setMenu(BuildListMenu());
    m_stopRemoval = new QPushButton(Text("strLX_CAPTION578"), page);
    m_stopRemoval->setObjectName(QStringLiteral("btnStop"));
    for (QPushButton* b : {m_back, m_eraseOptions, m_listOptions, m_stopRemoval})
        row->addWidget(b);
    // AddResultButtons lets a derived wizard put its own buttons after the standard four.
    AddResultButtons(page, row);
    m_removeAnimation = new QProgressBar(page);
    m_removeAnimation->setObjectName(QStringLiteral("aniRemove"));
    m_removeAnimation->setRange(0, 0);
    m_removeAnimation->setTextVisible(false);
    m_removeAnimation->hide();
    row->addWidget(m_removeAnimation);
    row->addStretch(1);
    layout->addLayout(row);
    m_steps->addWidget(page);
    connect(m_back, &QPushButton::clicked, this, &TDiskWizardBase::Back);
    connect(m_stopRemoval, &QPushButton::clicked, this, [this] {
        if (m_remover)
            m_remover->Terminate();
    });
    connect(m_resultTree->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        SortBy(static_cast<TFileColumn>(column));
    });
    // Results that were hidden keep their entries in m_checked, and only clicks on indexed rows
    // are written back.
    connect(m_resultTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        // Group parents stand for no result.
        if (m_updatingTree || column != 0 || !item->data(0, IndexRole).isValid())
            return;
        const auto index = static_cast<std::size_t>(item->data(0, IndexRole).toULongLong());
        if (index < m_checked.size())
            m_checked[index] = item->checkState(0) == Qt::Checked;
        UpdateButtons();
    });
    connect(m_resultTree, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The list menu is not offered while a removal runs, which also disables the buttons it
        // could change.
        if (!m_remover)
            m_listOptions->menu()->exec(m_resultTree->viewport()->mapToGlobal(at));
    });
}

void TDiskWizardBase::BuildRemovedPage()
{
    auto* page = new QWidget(m_steps);
    page->setObjectName(QString::fromLatin1(m_texts.removedPageName));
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
    connect(again, &QPushButton::clicked, this, &TDiskWizardBase::NewSearch);
}

QMenu* TDiskWizardBase::BuildEraseMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("mnuEraseOptions"));
    // The 18 actions carry the tags 0 to 17, each exactly once; the tag alone tells Erase and
    // MethodOfTag which entry was chosen.
    auto add = [this](QMenu* into, const char* key, int tag) {
        QAction* action = into->addAction(Text(key));
        action->setObjectName(QStringLiteral("mnuErase%1").arg(tag));
        action->setData(tag);
        connect(action, &QAction::triggered, this, [this, tag] { Erase(tag); });
    };
    // The same four-entry submenu is built three times, each with its own tags.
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

QMenu* TDiskWizardBase::BuildListMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("mnuOptions"));
    auto add = [&](const char* key, const char* name, auto slot) {
        QAction* action = menu->addAction(Text(key));
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, slot);
    };
    add("strQRZ_CAPTION601", "mnuViewSelected", [this] { ViewSelected(); });
    add("strLX_CAPTION728", "mnuSelectAll", [this] { SelectAll(); });
    add("strQRZ_CAPTION603", "mnuSelectNone", [this] { SelectNone(); });
    add("strQRZ_CAPTION604", "mnuInvertSelection", [this] { InvertSelection(); });
    add("strQRZ_CAPTION605", "mnuHideChecked", [this] { HideChecked(); });
    add("strQRZ_CAPTION606", "mnuExplorerMenu", [this] {
        // The cursor is mapped into this window's coordinates, and one shell menu opens per
        // selected path in turn.
        const QPoint at = mapFromGlobal(QCursor::pos());
        for (const std::string& path : SelectedPaths())
            core::ui::ShowShellContextMenu(this, at.x(), at.y(), path);
    });
    add("strQRZ_CAPTION607", "mnuProperties", [this] {
        // The properties dialogs are modal and open one after another, one for each selected path.
        for (const std::string& path : SelectedPaths()) {
            core::ui::TFrmFileProperties properties(path, this);
            properties.exec();
        }
    });
    add("strQRZ_CAPTION608", "mnuViewAll", [this] { ViewAll(); });
    add("strQRZ_CAPTION609", "mnuFilterByMask", [this] {
        // A cancelled dialog returns no mask and leaves the list as it is.
        if (const auto mask = TFormFileDialog::Ask(this, ""))
            FilterByMask(*mask);
    });
    return menu;
}

void TDiskWizardBase::Retranslate()
{
    setWindowTitle(Text(m_texts.title));
    if (m_prompt && m_texts.prompt)
        m_prompt->setText(Text(m_texts.prompt));
    QStringList headers;
    for (const char* key : ColumnKeys)
        headers << Text(key);
    // Both file trees share the same column headers.
    m_resultTree->setHeaderLabels(headers);
    m_removedTree->setHeaderLabels(headers);
}

TMatcher TDiskWizardBase::SkipMatcher() const
{
    return TMatcher("", "", "", "");
}

std::vector<std::string> TDiskWizardBase::SelectedPaths() const
{
    std::vector<std::string> paths;
    // Rows with an empty path are skipped; the context menu uses these paths.
    for (QTreeWidgetItem* item : m_resultTree->selectedItems())
        if (!item->data(0, PathRole).toString().isEmpty())
            paths.push_back(ItemPath(item));
    return paths;
}

QTreeWidgetItem* TDiskWizardBase::NewNode(QTreeWidgetItem* parent, const std::string& name, const std::string& path)
{
    // Nodes without a parent become top-level drives.
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_drives);
    item->setText(0, QString::fromStdString(name));
    item->setData(0, PathRole, QString::fromStdString(path));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
    // Every new node gets a placeholder, even a folder with no subfolders, so it can be expanded
    // once; an empty folder then simply shows no children.
    auto* placeholder = new QTreeWidgetItem(item);
    placeholder->setData(0, KindRole, PlaceholderKind);
    return item;
}

void TDiskWizardBase::FillRoots()
{
    // Guarded so the item changes below do not count as user clicks.
    m_updatingTree = true;
    platform::FileSystem& files = platform::Machine::Current().Files();
    for (const std::string& root : files.GetLogicalDriveStrings()) {
        const platform::DriveType type = files.GetDriveType(root);
        // CD-ROM drives are never offered.
        if (type == platform::DriveType::CdRom)
            continue;
        // "C:\" becomes "C:", the node's name and path; FindNode matches the first part of a path
        // against it.
        const std::string drive = root.substr(0, 2);
        std::string shown = drive;
        QTreeWidgetItem* item = NewNode(nullptr, drive, drive);
        item->setData(0, KindRole, static_cast<int>(type));
        item->setIcon(0, DriveIcon(static_cast<int>(type)));
        if (type == platform::DriveType::Fixed || type == platform::DriveType::Remote ||
            type == platform::DriveType::RamDisk) {
            const auto volume = files.GetVolumeInformation(root);
            // The shown name becomes "label (C:)", or " (C:)" when the volume cannot be read; the
            // path stays "C:".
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

void TDiskWizardBase::ExpandNode(QTreeWidgetItem* item)
{
    // Only a node whose first child is still the placeholder is read, so each folder is listed
    // once, however often it is expanded.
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
            // The listing may still return files, so the directory attribute is checked again.
            if (entry.name == "." || entry.name == ".." || !(entry.attributes & platform::FILE_ATTRIBUTE_DIRECTORY))
                continue;
            // Hidden and system folders are not offered, nor links and mount points, which
            // lead out of the drive.
            if (entry.attributes & (platform::FILE_ATTRIBUTE_HIDDEN | platform::FILE_ATTRIBUTE_SYSTEM |
                                    platform::FILE_ATTRIBUTE_REPARSE_POINT))
                continue;
            const std::string childPath = path + "\\" + entry.name;
            QTreeWidgetItem* child = NewNode(item, entry.name, childPath);
            // Excluded folders are added but left unchecked, whatever their parent's state.
            if (skip.InExcludedFolders(childPath)) {
                excludedBelow = true;
                continue;
            }
            // A checked or partly checked parent passes a full check to its new children.
            child->setCheckState(0, item->checkState(0) == Qt::Unchecked ? Qt::Unchecked : Qt::Checked);
        } while (find->Next());
    }
    // For example, expanding a checked C: that holds an excluded folder turns C: and every
    // ancestor partial, since part of it will not be scanned.
    if (excludedBelow && item->checkState(0) != Qt::Unchecked)
        for (QTreeWidgetItem* node = item; node; node = node->parent())
            node->setCheckState(0, Qt::PartiallyChecked);
    m_updatingTree = false;
}

// Returns false, after a warning, when the node itself is an excluded folder; otherwise pushes the
// state down to the loaded descendants and works the ancestors' states out again.
bool TDiskWizardBase::SetNodeChecked(QTreeWidgetItem* item, bool checked)
{
    const TMatcher skip = SkipMatcher();
    m_updatingTree = true;
    bool refused = false;
    // Refusing to check an excluded folder leaves it unchecked and changes nothing else.
    if (checked && skip.InExcludedFolders(ItemPath(item))) {
        refused = true;
        item->setCheckState(0, Qt::Unchecked);
        platform::Dialogs().MessageBox({core::Msg(m_texts.excludedFolder),
                                        core::Msg("strQRZ_MESSAGE_HEADER501"),
                                        platform::MessageIcon::Warning,
                                        platform::MessageButtons::Ok});
        m_updatingTree = false;
        UpdateButtons();
        return false;
    }
    // A node with a folder to skip below it (expanded) cannot be checked whole: it is unchecked.
    std::function<bool(QTreeWidgetItem*)> hasExcluded = [&](QTreeWidgetItem* node) {
        // Only loaded children are searched; folders behind a placeholder are not known yet.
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
        // For example, three children with one checked, or any partial child, count as mixed.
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
    // A click on a mixed node is a request to check it; with an excluded folder below it, checking
    // would settle back to partial with no visible change, so the click unchecks the node instead
    // and the user can still clear it.
    if (checked && mixedBefore && hasExcluded(item))
        checked = false;
    const Qt::CheckState state = checked ? Qt::Checked : Qt::Unchecked;
    std::function<void(QTreeWidgetItem*)> down = [&](QTreeWidgetItem* node) {
        node->setCheckState(0, state);
        for (int i = 0; i < node->childCount(); ++i) {
            QTreeWidgetItem* child = node->child(i);
            // When checking, excluded children are skipped and stay unchecked, together with
            // everything below them.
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
    // Each ancestor is recomputed from its loaded children: any partial or some but not all
    // checked gives partial, all checked gives checked, none gives unchecked.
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

QTreeWidgetItem* TDiskWizardBase::FindNode(const std::string& path, bool expand)
{
    // "C:\Windows\Temp\" gives the parts "C:", "Windows" and "Temp"; a path with no parts finds
    // nothing.
    const std::vector<std::string> parts = core::SplitList(core::ExcludeTrailingSlash(path), '\\');
    if (parts.empty())
        return nullptr;
    QTreeWidgetItem* node = nullptr;
    for (int i = 0; m_drives && i < m_drives->topLevelItemCount(); ++i)
        if (platform::EqualsNoCase(ItemPath(m_drives->topLevelItem(i)), parts[0]))
            node = m_drives->topLevelItem(i);
    for (std::size_t p = 1; node && p < parts.size(); ++p) {
        // With `expand`, each step loads its folder first, so a stored path can be reached even if
        // the node was never opened.
        if (expand)
            ExpandNode(node);
        QTreeWidgetItem* next = nullptr;
        // Folders below a drive are matched by their shown name, without regard to case.
        for (int i = 0; i < node->childCount() && !next; ++i)
            if (!IsPlaceholder(node->child(i)) &&
                platform::EqualsNoCase(node->child(i)->text(0).toStdString(), parts[p]))
                next = node->child(i);
        node = next;
    }
    return node;
}

std::vector<std::string> TDiskWizardBase::ScanRootsOfTree() const
{
    std::vector<std::string> roots;
    // A checked node yields its own path and is not descended; a partial one is searched child by
    // child; an unchecked one and placeholders yield nothing.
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
    for (int i = 0; m_drives && i < m_drives->topLevelItemCount(); ++i)
        walk(m_drives->topLevelItem(i));
    return ScanRoots(roots);
}

void TDiskWizardBase::RestoreStoredRoots()
{
    auto key = platform::Machine::Current().Registry().Open(platform::HKEY_LOCAL_MACHINE, m_texts.drivesKey);
    std::string text;
    if (!key || key->GetString("Disk", text) != platform::RegRead::Ok)
        return;
    // The stored list is the one StoreChoice wrote; each node is checked through SetNodeChecked,
    // which may warn about a folder that is now excluded, and paths no longer in the tree are
    // skipped.
    for (const std::string& path : core::SplitList(text, ','))
        if (QTreeWidgetItem* node = FindNode(path, true))
            SetNodeChecked(node, true);
}

void TDiskWizardBase::PageShown()
{
    // Results stay as they are while a scan or removal runs.
    if (m_remover || m_scan)
        return;
    ClearResults();
    m_steps->setCurrentIndex(0);
    ShowResults();
    UpdateButtons();
}

void TDiskWizardBase::ClearResults()
{
    m_results.clear();
    m_checked.clear();
    m_visible = 0;
    m_removed.clear();
}

void TDiskWizardBase::PageLeft()
{
    StoreChoice();
    if (OnStatisticsChanged)
        OnStatisticsChanged();
}

void TDiskWizardBase::StoreChoice()
{
    if (!m_drives || !m_texts.drivesKey)
        return;
    // The registry's "Disk" value holds the checked roots, comma-separated; RestoreStoredRoots
    // reads it back when the page is built again.
    if (auto key = platform::Machine::Current().Registry().Create(platform::HKEY_LOCAL_MACHINE, m_texts.drivesKey))
        (void)key->SetString("Disk", core::JoinList(ScanRootsOfTree(), ','));
}

bool TDiskWizardBase::HasChoice() const
{
    return !ScanRootsOfTree().empty();
}

bool TDiskWizardBase::Animating() const
{
    return !m_searchAnimation->isHidden() || !m_removeAnimation->isHidden();
}

void TDiskWizardBase::SetAnimation(bool on)
{
    // Each bar shows only while its own thread exists, so SetAnimation(true) after creating a
    // thread shows only that thread's bar.
    m_searchAnimation->setVisible(on && m_scan);
    m_removeAnimation->setVisible(on && m_remover);
}

bool TDiskWizardBase::CanLeavePage()
{
    // Leaving during a scan stops the scan, and leaving during a removal terminates the remover,
    // but only after a yes; a no keeps the user on the page.
    if (m_scan) {
        if (!core::ui::AskYesNo(core::Msg(m_texts.leaveScanning)))
            return false;
        StopSearch();
        return true;
    }
    if (m_remover) {
        if (!core::ui::AskYesNo(core::Msg(m_texts.leaveRemoving)))
            return false;
        m_remover->Terminate();
        return true;
    }
    return true;
}

void TDiskWizardBase::UpdateButtons()
{
    const bool busy = m_scan || m_remover;
    m_start->setEnabled(!busy && HasChoice());
    m_stop->setEnabled(m_scan != nullptr);
    if (m_drives)
        m_drives->setEnabled(!m_scan);
    bool anyChecked = false;
    // Only visible results count, so hidden checked entries do not enable the erase menu.
    for (std::size_t i = 0; i < m_visible && !anyChecked; ++i)
        anyChecked = m_checked[i];
    m_eraseOptions->setEnabled(!m_remover && anyChecked);
    m_back->setEnabled(!m_remover);
    m_listOptions->setEnabled(!m_remover);
    m_resultTree->setEnabled(!m_remover);
    m_stopRemoval->setEnabled(m_remover != nullptr);
}

void TDiskWizardBase::StartSearch()
{
    if (m_scan || m_remover || !HasChoice())
        return;
    m_results.clear();
    m_checked.clear();
    m_visible = 0;
    // Without a drive tree the scan gets an empty list of roots.
    CreateScan(m_drives ? ScanRootsOfTree() : std::vector<std::string>{});
    SetAnimation(true);
}

void TDiskWizardBase::FolderReported(const std::string& folder)
{
    m_searching->setText(QString::fromStdString(folder));
}

void TDiskWizardBase::AddResult(TFileInfo info)
{
    // Every new result starts checked, and setting m_visible to the full count makes all of them
    // visible.
    m_results.push_back(std::move(info));
    m_checked.push_back(true);
    m_visible = m_results.size();
}

void TDiskWizardBase::StopSearch()
{
    if (m_scan)
        m_scan->Terminate();
}

void TDiskWizardBase::ScanEnded()
{
    // Clearing the pointers first lets UpdateButtons re-enable Start and the drive tree.
    m_scan = nullptr;
    m_detachScan = nullptr;
    SetAnimation(false);
    m_searching->clear();
    ScanFinished();
    m_steps->setCurrentIndex(1);
    ShowResults();
    UpdateButtons();
}

void TDiskWizardBase::ShowResults()
{
    // The tree is rebuilt from the visible prefix only; the guard keeps the new check marks from
    // being written back as clicks.
    m_updatingTree = true;
    m_resultTree->clear();
    for (std::size_t i = 0; i < m_visible; ++i)
        NewResultRow(nullptr, i);
    ShowTotal();
    m_updatingTree = false;
    UpdateButtons();
}

QTreeWidgetItem* TDiskWizardBase::NewResultRow(QTreeWidgetItem* parent, std::size_t index)
{
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_resultTree);
    FillRow(item, m_results[index]);
    item->setData(0, PathRole, QString::fromStdString(m_results[index].FullPath()));
    // The row keeps its index, so sorting, hiding or removing must be followed by a rebuild to
    // keep rows and indexes in step.
    item->setData(0, IndexRole, static_cast<qulonglong>(index));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, m_checked[index] ? Qt::Checked : Qt::Unchecked);
    return item;
}

void TDiskWizardBase::ShowTotal()
{
    // The total counts all results, including hidden ones.
    m_total->setText(QString::fromStdString(Replace(core::Msg("strQRZ_CAPTION594"), std::to_string(m_results.size()))));
}

void TDiskWizardBase::ShowRemoved()
{
    m_removedTree->clear();
    for (const TFileInfo& info : m_removed)
        FillRow(new QTreeWidgetItem(m_removedTree), info);
}

void TDiskWizardBase::Back()
{
    if (!m_remover)
        m_steps->setCurrentIndex(0);
}

void TDiskWizardBase::NewSearch()
{
    ClearResults();
    ShowResults();
    ShowRemoved();
    m_steps->setCurrentIndex(0);
}

void TDiskWizardBase::SetChecked(std::size_t index, bool checked)
{
    // Hidden entries are not changed, but the tree is rebuilt either way.
    if (index < m_visible)
        m_checked[index] = checked;
    ShowResults();
}

bool TDiskWizardBase::IsChecked(std::size_t index) const
{
    // Unlike SetChecked, this answers for hidden entries too.
    return index < m_checked.size() && m_checked[index];
}

void TDiskWizardBase::SelectAll()
{
    // Only the visible prefix is changed; hidden entries keep their marks. SelectNone and
    // InvertSelection follow the same rule.
    std::fill(m_checked.begin(), m_checked.begin() + static_cast<std::ptrdiff_t>(m_visible), true);
    ShowResults();
}

void TDiskWizardBase::SelectNone()
{
    std::fill(m_checked.begin(), m_checked.begin() + static_cast<std::ptrdiff_t>(m_visible), false);
    ShowResults();
}

void TDiskWizardBase::InvertSelection()
{
    for (std::size_t i = 0; i < m_visible; ++i)
        m_checked[i] = !m_checked[i];
    ShowResults();
}

void TDiskWizardBase::HideChecked()
{
    // Each hidden entry moves to the end of the list (after those hidden before); the visible
    // ones keep their order.
    std::vector<TFileInfo> results, hidden;
    std::vector<bool> checked, hiddenChecked;
    // For example, visible [a checked, b, c checked] with hidden [d] gives [b, d, a, c] and
    // m_visible 1: a and c now follow d.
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

void TDiskWizardBase::ViewAll()
{
    m_visible = m_results.size();
    ShowResults();
}

void TDiskWizardBase::FilterByMask(const std::string& mask)
{
    // Entries whose name does not match the mask are moved behind the visible ones, each keeping
    // its check mark.
    const TMatcher matcher(core::JoinList({mask}, ','), "", "", "");
    const std::vector<bool> saved = m_checked;
    // Hide what does not match: mark those, hide them, then restore the check marks.
    std::vector<bool> marks(m_checked.size(), false);
    // For example, with mask "*.tmp", visible [x.tmp, y.log] and hidden [z] gives [x.tmp, z,
    // y.log] and m_visible 1.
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

void TDiskWizardBase::SortBy(TFileColumn column)
{
    // Clicking the same column again reverses the order; clicking a new column sorts it ascending.
    m_sortAscending = column == m_sortColumn ? !m_sortAscending : true;
    m_sortColumn = column;
    // The check marks travel with their entries: each entry carries its place for the sort.
    std::vector<int> icons;
    // iconIndex briefly holds each entry's old position so its check mark can follow it; the real
    // icon indexes are kept aside and put back after the sort.
    for (std::size_t i = 0; i < m_results.size(); ++i) {
        icons.push_back(m_results[i].iconIndex);
        m_results[i].iconIndex = static_cast<int>(i);
    }
    SortFileInfos(m_results, m_visible, column, m_sortAscending);
    std::vector<bool> checked(m_checked.size());
    for (std::size_t i = 0; i < m_results.size(); ++i) {
        // For example, if old entry 2 sorts to place 0, place 0 takes m_checked[2] and icons[2].
        const auto from = static_cast<std::size_t>(m_results[i].iconIndex);
        checked[i] = m_checked[from];
        m_results[i].iconIndex = icons[from];
    }
    m_checked = std::move(checked);
    ShowResults();
}

void TDiskWizardBase::ViewSelected()
{
    platform::Shell& shell = platform::Machine::Current().Shell();
    for (QTreeWidgetItem* item : m_resultTree->selectedItems()) {
        const std::string path = ItemPath(item);
        constexpr int NoAssociation = 31; // SE_ERR_NOASSOC
        const int result = shell.ShellExecute("open", path);
        // ShellExecute results above 32 mean success.
        if (result > 32)
            continue;
        if (result == NoAssociation)
            shell.ShellExecute("open", "rundll32.exe", "shell32.dll, OpenAs_RunDLL \"" + path + "\"");
        else
            core::LogError("Error ShellExecute: " + path, false);
    }
}

void TDiskWizardBase::Erase(int tag)
{
    // Ignored while a scan or removal is already running.
    if (m_remover || m_scan)
        return;
    // The confirmation is asked only when ConfirmFlag is set, with recycle-bin wording for methods
    // whose removal is RecycleBin.
    if (core::ConfirmFlag()) {
        const bool recycle = MethodOfTag(tag).removal == TRemoval::RecycleBin;
        const platform::DialogResult answer =
            platform::Dialogs().MessageBox({core::Msg(recycle ? m_texts.confirmRecycle : m_texts.confirmDelete),
                                            core::Msg("strQRZ_MESSAGE_HEADER502"),
                                            platform::MessageIcon::Question,
                                            platform::MessageButtons::OkCancel});
        if (answer != platform::DialogResult::Ok)
            return;
    }
    auto remover = std::make_unique<TRemover>(*this, tag);
    remover->SetFreeOnTerminate(true);
    // The thread frees itself on termination, so only the raw pointer is kept; RemovalEnded clears
    // it, and nothing else may delete it.
    m_remover = remover.release();
    UpdateButtons();
    SetAnimation(true);
    m_remover->Resume();
}

std::string TDiskWizardBase::GetSelectedFiles()
{
    std::vector<std::string> paths;
    // Only visible checked entries are sent to the remover, comma-separated.
    for (std::size_t i = 0; i < m_visible; ++i)
        if (m_checked[i])
            paths.push_back(m_results[i].FullPath());
    return core::JoinList(paths, ',');
}

void TDiskWizardBase::FileRemoved(const std::string& path)
{
    // Only the first entry with this exact full path is moved to m_removed; shrinking m_visible
    // keeps the hidden entries behind the prefix.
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

void TDiskWizardBase::ShowProgress(const std::string& text)
{
    m_total->setText(QString::fromStdString(text));
}

void TDiskWizardBase::RemovalFinished(std::int64_t bytes, int tag)
{
    // The first Replace fills the caption's first "%d" with the removed count and the second fills
    // the next one with the byte total.
    std::string total = Replace(core::Msg("strQRZ_CAPTION598"), std::to_string(m_removed.size()));
    total = Replace(std::move(total), std::to_string(bytes));
    m_removedTotal->setText(QString::fromStdString(total));
    m_method->setText(QString::fromStdString(core::Msg("strQRZ_CAPTION599") + MethodCaption(tag)));
    // The counter and statistics are updated only when some bytes were removed.
    if (bytes != 0) {
        (void)core::TEraseSummary::SaveDiskCleanerCount(bytes, m_texts.counter);
        if (OnStatisticsChanged)
            OnStatisticsChanged();
    }
}

void TDiskWizardBase::RemovalEnded()
{
    // Clearing the pointer first lets the rebuilt lists and buttons leave the busy state; the
    // removed page is shown last.
    m_remover = nullptr;
    SetAnimation(false);
    ShowResults();
    ShowRemoved();
    m_steps->setCurrentIndex(2);
    UpdateButtons();
}

bool TDiskWizardBase::FileInUse(const std::string& path)
{
    // True when the user answers Ok to the in-use warning, false on Cancel.
    return platform::Dialogs().MessageBox({InUseText(path),
                                           core::Msg("strQRZ_MESSAGE_HEADER501"),
                                           platform::MessageIcon::Warning,
                                           platform::MessageButtons::OkCancel}) == platform::DialogResult::Ok;
}

void TDiskWizardBase::RemovalError(const std::string& message)
{
    platform::Dialogs().MessageBox(
        {message, core::Msg("strLX_MESSAGE_HEADER501"), platform::MessageIcon::Error, platform::MessageButtons::Ok});
}

} // namespace lumexa::disktools::ui
