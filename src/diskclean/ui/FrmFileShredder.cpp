/*
 * Implements the shredder page. The rows live in m_rows and are copied into the tree widget by
 * RebuildRows after every change. Paths arrive from the browse menu and from drops on the list
 * viewport, and the Delete key removes the selected rows. StartShredding builds a TShredderJob
 * from the rows and tags it with an incremented job number; its callbacks emit JobErasing and
 * JobEnded, which reach OnJobErasing and OnJobEnded through queued connections. While m_job is
 * set, starting, leaving, closing, dropping, AddPaths and removal are refused, and OnJobEnded
 * returns the page to idle with an empty list.
 */
#include "diskclean/ui/FrmFileShredder.h"

#include <QAction>
#include <QCloseEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QThread>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "core/MessageTable.h"
#include "core/SecureDeleteHelpers.h"
#include "diskclean/FileShredderThread.h"
#include "diskclean/ShredderJob.h"
#include "platform/Dialogs.h"
#include "platform/FileSystem.h"
#include "platform/Machine.h"
#include "platform/Thread.h"
#include "platform/WindowsPath.h"

namespace lumexa::diskclean::ui {

namespace {

// Looks up a message-table key and converts the text for use on widgets.
QString Text(const char* key)
{
    return QString::fromStdString(core::Msg(key));
}

// Shows an OK-only message box with the given text and icon, and the caption looked up by its key.
void Box(const std::string& text, platform::MessageIcon icon, const char* captionKey)
{
    platform::Dialogs().MessageBox({text, core::Msg(captionKey), icon, platform::MessageButtons::Ok});
}

} // namespace

TFrmFileShredder::TFrmFileShredder(QWidget* parent)
    : TFloatingForm(parent)
{
    setObjectName(QStringLiteral("FrmFileShredder"));
    BuildWidgets();
    // Every worker event takes this one queued hop, so the page changes here, in order.
    connect(this, &TFrmFileShredder::JobErasing, this, &TFrmFileShredder::OnJobErasing, Qt::QueuedConnection);
    connect(this, &TFrmFileShredder::JobEnded, this, &TFrmFileShredder::OnJobEnded, Qt::QueuedConnection);
    Retranslate();
}

TFrmFileShredder::~TFrmFileShredder()
{
    StopJob();
}

void TFrmFileShredder::StopJob()
{
    if (!m_job)
        return;
    // Bumping the number before stopping makes any JobErasing or JobEnded already queued for this
    // job fail the number check in OnJobErasing and OnJobEnded, so they never touch the page.
    ++m_jobNumber;
    m_job->Stop();
    // The worker's end goes through this thread (OnTerminate), so it keeps handling events
    // until the worker is done.
    while (!m_job->Thread().Finished()) {
        platform::ProcessMessages();
        QThread::yieldCurrentThread();
    }
    // The reset comes only after the worker reports finished, so the job object is never destroyed
    // under a running thread.
    m_job.reset();
}

void TFrmFileShredder::BuildWidgets()
{
    auto* layout = new QVBoxLayout(this);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lstShredder"));
    m_list->setColumnCount(4);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Drag events arrive at the viewport, so both widgets accept drops and the viewport gets the
    // event filter for drops, while the filter on the list itself catches the Delete key.
    m_list->setAcceptDrops(true);
    m_list->viewport()->setAcceptDrops(true);
    m_list->viewport()->installEventFilter(this);
    m_list->installEventFilter(this);
    layout->addWidget(m_list, 1);

    auto* bottom = new QHBoxLayout;
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("StatusBar"));
    bottom->addWidget(m_status, 1);
    m_browseMenu = new QMenu(this);
    m_browseFiles = m_browseMenu->addAction(QString());
    m_browseFiles->setObjectName(QStringLiteral("mnuFiles"));
    m_browseFolders = m_browseMenu->addAction(QString());
    m_browseFolders->setObjectName(QStringLiteral("mnuFolders"));
    connect(m_browseFiles, &QAction::triggered, this, &TFrmFileShredder::BrowseFiles);
    connect(m_browseFolders, &QAction::triggered, this, &TFrmFileShredder::BrowseFolders);
    m_browse = new QToolButton(this);
    m_browse->setObjectName(QStringLiteral("btnBrowse"));
    m_browse->setMenu(m_browseMenu);
    m_browse->setPopupMode(QToolButton::InstantPopup);
    m_start = new QPushButton(this);
    m_start->setObjectName(QStringLiteral("btnStartShredding"));
    m_start->setProperty("accent", true);
    connect(m_start, &QPushButton::clicked, this, &TFrmFileShredder::StartShredding);
    bottom->addWidget(m_browse);
    bottom->addWidget(m_start);
    layout->addLayout(bottom);
}

void TFrmFileShredder::Retranslate()
{
    setWindowTitle(Text("strQRZ_CAPTION500"));
    m_list->setHeaderLabels(
        {Text("strQRZ_CAPTION501"), Text("strQRZ_CAPTION502"), Text("strQRZ_CAPTION503"), Text("strQRZ_CAPTION504")});
    m_browse->setText(Text("strQRZ_CAPTION508"));
    m_browseFiles->setText(Text("strQRZ_CAPTION509"));
    m_browseFolders->setText(Text("strQRZ_CAPTION510"));
    m_start->setText(Text("strQRZ_CAPTION507"));
    // Rows are rebuilt here because their type column is looked up by message key and follows the
    // language.
    RebuildRows();
}

void TFrmFileShredder::RebuildRows()
{
    // The tree is cleared and refilled from m_rows in order, so a tree row's index equals its
    // index in m_rows, which OnRemoveSelectedItems depends on.
    m_list->clear();
    for (const TShredderRow& row : m_rows.Rows()) {
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(0, QString::fromStdString(row.name));
        item->setText(1, Text(row.folder ? "strQRZ_CAPTION506" : "strQRZ_CAPTION505"));
        item->setText(2, QString::fromStdString(row.path));
        item->setText(3, QString::fromStdString(row.sizeText));
    }
}

void TFrmFileShredder::AddFolder(const std::string& path)
{
    // The warning comes first; the folder is added all the same.
    if (const std::string warning = FolderWarning(path); !warning.empty())
        Box(core::Msg(warning), platform::MessageIcon::Warning, "strQRZ_MESSAGE_HEADER501");
    m_rows.AddFolder(path);
}

void TFrmFileShredder::AddPaths(const std::vector<std::string>& paths)
{
    if (m_job)
        return;
    platform::FileSystem& files = platform::Machine::Current().Files();
    for (const std::string& path : paths) {
        // Each path is converted from the user's form and made full before the directory test;
        // folders go through AddFolder and its warning.
        const std::string full = files.FullPath(files.FromUserPath(path));
        if (files.DirectoryExists(full))
            AddFolder(full);
        else
            m_rows.AddDropped(full); // a path that names nothing is refused here
    }
    // One rebuild covers the whole batch of paths.
    RebuildRows();
}

void TFrmFileShredder::BrowseFiles()
{
    platform::FileDialogRequest request;
    request.title = core::Msg("strQRZ_CAPTION511");
    request.filter = core::Msg("strQRZ_CAPTION512");
    request.multiSelect = true;
    request.mustExist = true;
    // Each chosen path is added as a file; the list is rebuilt even when the dialog returned none.
    for (const std::string& path : platform::Dialogs().OpenFiles(request))
        m_rows.AddFile(path);
    RebuildRows();
}

void TFrmFileShredder::BrowseFolders()
{
    // The list is rebuilt only when a folder was actually chosen.
    if (const auto folder = platform::Dialogs().SelectFolder(core::Msg("strQRZ_CAPTION510"), {})) {
        AddFolder(*folder);
        RebuildRows();
    }
}

void TFrmFileShredder::OnRemoveSelectedItems()
{
    if (m_job)
        return;
    std::vector<std::size_t> selected;
    // Tree indices map straight to m_rows indices; they are passed in selection order, unsorted.
    for (QTreeWidgetItem* item : m_list->selectedItems())
        selected.push_back(static_cast<std::size_t>(m_list->indexOfTopLevelItem(item)));
    m_rows.RemoveAt(std::move(selected));
    RebuildRows();
}

void TFrmFileShredder::StartShredding()
{
    if (m_job)
        return;
    if (m_rows.Empty()) {
        Box(core::Msg("strQRZ_MESSAGE503"), platform::MessageIcon::Information, "strQRZ_MESSAGE_HEADER500");
        return;
    }
    // The job is built from the rows' file and folder lists as they stand at the click.
    m_job = std::make_unique<TShredderJob>(m_rows.Files(), m_rows.Folders());
    // Each callback captures this number by value, so every event carries the number of the job
    // that raised it.
    const int job = ++m_jobNumber;
    m_job->Erasing = [this, job](const std::string& path, std::uint64_t size, std::uint64_t) {
        emit JobErasing(job, QString::fromStdString(path), size); // copies only: nothing shared
    };
    // JobEnded is emitted from OnTerminate; the queued connection defers the handling to
    // OnJobEnded on this thread.
    m_job->Thread().OnTerminate = [this, job] { emit JobEnded(job); };
    // Controls are disabled before Start, so no add, browse or second start can slip in once the
    // worker runs.
    SetIdle(false);
    m_job->Start();
}

void TFrmFileShredder::OnJobErasing(int job, const QString& path, quint64 size)
{
    // Events from an earlier or stopped job are dropped.
    if (job != m_jobNumber)
        return;
    const std::string name = platform::FileNameOf(path.toStdString());
    // The status shows the caption, the file name without its folder and the formatted size in
    // brackets.
    m_status->setText(Text("strQRZ_CAPTION513") + QString::fromStdString(name + "  [" + core::FormatSize(size) + "]"));
}

void TFrmFileShredder::OnJobEnded(int job)
{
    // A job stopped by StopJob never reaches the code below, because its number no longer matches.
    if (job != m_jobNumber || !m_job)
        return;
    m_job->Finish(); // records the statistic
    m_job.reset();
    SetIdle(true);
    m_status->clear();
    // The list is emptied only after a job ends on its own, so every row shown afterwards is new.
    m_rows.Clear();
    RebuildRows();
    // StatisticsChanged follows Finish, so listeners read the statistic that Finish just recorded.
    emit StatisticsChanged();
    emit ShreddingEnded();
}

void TFrmFileShredder::SetIdle(bool idle)
{
    m_start->setEnabled(idle);
    m_browse->setEnabled(idle);
    m_list->setEnabled(idle);
}

void TFrmFileShredder::PageLeft()
{
    emit StatisticsChanged();
}

bool TFrmFileShredder::CanLeavePage()
{
    // With no job the page may always be left; during a job the user gets a message and stays.
    if (!m_job)
        return true;
    Box(core::Msg("strQRZ_MESSAGE504"), platform::MessageIcon::Information, "strQRZ_MESSAGE_HEADER500");
    return false;
}

void TFrmFileShredder::closeEvent(QCloseEvent* event)
{
    // The Close command is ignored while a job runs.
    if (m_job) {
        event->ignore();
        return;
    }
    TFloatingForm::closeEvent(event);
}

bool TFrmFileShredder::eventFilter(QObject* watched, QEvent* event)
{
    // Delete on the list removes the selected rows; returning true consumes the key.
    if (watched == m_list && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        OnRemoveSelectedItems();
        return true;
    }
    // A drag is accepted only when it carries URLs and no job runs; any other drag goes to the
    // base filter.
    if (watched == m_list->viewport() && (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove)) {
        auto* drag = static_cast<QDropEvent*>(event);
        if (!m_job && drag->mimeData()->hasUrls()) {
            drag->acceptProposedAction();
            return true;
        }
    }
    if (watched == m_list->viewport() && event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        std::vector<std::string> paths;
        // Shell drops carry host files, taken whole and converted to the machine's drives.
        for (const QUrl& url : drop->mimeData()->urls())
            if (url.isLocalFile())
                paths.push_back(url.toLocalFile().toStdString());
        // AddPaths itself also ignores the drop while a job runs.
        AddPaths(paths);
        drop->acceptProposedAction();
        return true;
    }
    return TFloatingForm::eventFilter(watched, event);
}

} // namespace lumexa::diskclean::ui
