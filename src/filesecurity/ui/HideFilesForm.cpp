/*
 * Runs a four-page wizard that hides listed files and folders inside a carrier file. Page 0
 * collects the sources, page 1 takes the options and prepares the payload, page 2 picks the
 * carrier and its quality and hides, and page 3 reports success. Next drives the pages, and the
 * prepare and hide steps run on THiderStep's worker through StartStep. The source and the
 * container report through m_step to whichever bar m_stepBar names. While m_busy is set the worker
 * uses m_source and m_container, so methods that touch them refuse or disable their controls.
 */
#include "filesecurity/ui/HideFilesForm.h"

#include <algorithm>

#include <QAction>
#include <QDropEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "core/MessageTable.h"
#include "filesecurity/ui/HiderStep.h"
#include "filesecurity/ui/HidingOptionsFrame.h"
#include "platform/Dialogs.h"
#include "platform/FileSystem.h"
#include "platform/Machine.h"
#include "platform/Text.h"
#include "platform/WindowsPath.h"

namespace lumexa::filesecurity::ui {

namespace {

using platform::DialogResult;
using platform::MessageButtons;
using platform::MessageIcon;

// Looks a message key up and hands the text to Qt.
QString Text(const char* key)
{
    return QString::fromStdString(core::Msg(key));
}

// A message box that, unless told otherwise, has one Ok button and the hider's usual caption key.
DialogResult Box(const std::string& text,
                 MessageIcon icon,
                 MessageButtons buttons = MessageButtons::Ok,
                 const char* caption = "strFH_MESSAGE_HEADER005")
{
    return platform::Dialogs().MessageBox({text, core::Msg(caption), icon, buttons});
}

void SetRed(QLabel* label, bool red)
{
    // An empty style sheet returns the label to its default colour.
    label->setStyleSheet(red ? QStringLiteral("color: red;") : QString());
}

} // namespace

THideFilesForm::THideFilesForm(QWidget* parent)
    : TFloatingForm(parent)
    , m_source(std::make_unique<hider::TMainSource>())
{
    setObjectName(QStringLiteral("THideFilesForm"));
    // The defaults before the options file is read: no cipher or hash chosen, no password.
    m_params.Crypto = {"", -1, -1};
    m_params = hider::LoadHiderOptions();
    // Must exist before BuildWidgets, whose connections take m_step as their sender.
    m_step = new THiderStep(this);
    BuildWidgets();
    Retranslate();
    // Needs the widgets built: it clears the list, resets the bars and shows page 0. It also
    // replaces the source made in the initializer with a fresh one.
    StartOver();
}

THideFilesForm::~THideFilesForm()
{
    // The worker uses the source and the container, which go with this window.
    m_step->Stop();
}

void THideFilesForm::BuildWidgets()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 8);
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("pages"));
    layout->addWidget(m_pages, 1);

    // 1. sources
    auto* sources = new QWidget(m_pages);
    auto* sourcesLayout = new QVBoxLayout(sources);
    m_sources = new QTreeWidget(sources);
    m_sources->setObjectName(QStringLiteral("lv_sources"));
    // Name, parent folder, kind and size, as AddSource fills them; only the folder column
    // stretches.
    m_sources->setColumnCount(4);
    m_sources->setRootIsDecorated(false);
    m_sources->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_sources->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_sources->header()->setStretchLastSection(false);
    m_sources->setAcceptDrops(true);
    m_sources->viewport()->setAcceptDrops(true);
    // The viewport receives the drag and drop events and the tree itself receives the Delete key,
    // so the filter watches both.
    m_sources->viewport()->installEventFilter(this);
    m_sources->installEventFilter(this);
    sourcesLayout->addWidget(m_sources, 1);
    auto* sourceButtons = new QHBoxLayout;
    m_browse = new QToolButton(sources);
    m_browse->setObjectName(QStringLiteral("btnBrowse"));
    m_browse->setPopupMode(QToolButton::InstantPopup);
    auto* browseMenu = new QMenu(m_browse);
    m_browseFiles = browseMenu->addAction(QString());
    m_browseFiles->setObjectName(QStringLiteral("mnuFiles"));
    m_browseFolders = browseMenu->addAction(QString());
    m_browseFolders->setObjectName(QStringLiteral("mnuFolders"));
    m_browse->setMenu(browseMenu);
    m_delete = new QPushButton(sources);
    m_delete->setObjectName(QStringLiteral("btnDeleteSelected"));
    sourceButtons->addWidget(m_browse);
    sourceButtons->addWidget(m_delete);
    sourceButtons->addStretch(1);
    sourcesLayout->addLayout(sourceButtons);
    m_pages->addWidget(sources);

    // 2. options
    auto* options = new QWidget(m_pages);
    auto* optionsLayout = new QVBoxLayout(options);
    m_options = new THidingOptionsFrame(options);
    optionsLayout->addWidget(m_options);
    m_prepareProgress = new QProgressBar(options);
    m_prepareProgress->setObjectName(QStringLiteral("pbPrepare"));
    optionsLayout->addWidget(m_prepareProgress);
    optionsLayout->addStretch(1);
    m_pages->addWidget(options);

    // 3. container
    auto* container = new QWidget(m_pages);
    auto* grid = new QGridLayout(container);
    m_selectContainer = new QPushButton(container);
    m_selectContainer->setObjectName(QStringLiteral("btnSelectContainer"));
    grid->addWidget(m_selectContainer, 0, 0);
    auto addRow = [&](int row, QLabel*& caption, QLabel*& value, const char* name) {
        caption = new QLabel(container);
        value = new QLabel(container);
        value->setObjectName(QString::fromLatin1(name));
        grid->addWidget(caption, row, 0);
        grid->addWidget(value, row, 1);
    };
    addRow(1, m_pathCaption, m_path, "lblContainerPath");
    addRow(2, m_typeCaption, m_type, "lblContainerType");
    addRow(3, m_sizeCaption, m_size, "lblContainerSize");
    addRow(4, m_minSizeCaption, m_minSize, "lblMinContainerSize");
    // The button's text doubles as the open or closed state of the quality group, which Refresh
    // reads.
    m_qualityButton = new QPushButton(QStringLiteral(">>"), container);
    m_qualityButton->setObjectName(QStringLiteral("btnQuality"));
    grid->addWidget(m_qualityButton, 5, 0);
    m_quality = new QGroupBox(container);
    m_quality->setObjectName(QStringLiteral("grpQuality"));
    auto* qualityLayout = new QHBoxLayout(m_quality);
    m_bestQuality = new QLabel(m_quality);
    m_slider = new QSlider(Qt::Horizontal, m_quality);
    m_slider->setObjectName(QStringLiteral("sbr_payload_ratio"));
    m_bestSize = new QLabel(m_quality);
    qualityLayout->addWidget(m_bestQuality);
    qualityLayout->addWidget(m_slider, 1);
    qualityLayout->addWidget(m_bestSize);
    grid->addWidget(m_quality, 6, 0, 1, 2);
    m_hideProgress = new QProgressBar(container);
    m_hideProgress->setObjectName(QStringLiteral("pbHide"));
    grid->addWidget(m_hideProgress, 7, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(8, 1);
    m_pages->addWidget(container);

    // 4. success
    auto* success = new QWidget(m_pages);
    auto* successLayout = new QVBoxLayout(success);
    m_success = new QLabel(success);
    m_success->setObjectName(QStringLiteral("lblSuccess"));
    m_successText = new QLabel(success);
    m_successText->setObjectName(QStringLiteral("lblSuccessText"));
    m_successText->setWordWrap(true);
    successLayout->addWidget(m_success);
    successLayout->addWidget(m_successText);
    successLayout->addStretch(1);
    m_pages->addWidget(success);

    auto* buttons = new QHBoxLayout;
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("stbStatus"));
    m_back = new QPushButton(this);
    m_back->setObjectName(QStringLiteral("btnBack"));
    m_next = new QPushButton(this);
    m_next->setObjectName(QStringLiteral("btnNext"));
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    // Stays hidden until StartStep starts a step that can be cancelled.
    m_cancel->hide();
    buttons->addWidget(m_status, 1);
    buttons->addWidget(m_back);
    buttons->addWidget(m_next);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    connect(m_browseFiles, &QAction::triggered, this, &THideFilesForm::BrowseFiles);
    connect(m_browseFolders, &QAction::triggered, this, &THideFilesForm::BrowseFolders);
    connect(m_delete, &QPushButton::clicked, this, &THideFilesForm::DeleteSelected);
    connect(m_selectContainer, &QPushButton::clicked, this, &THideFilesForm::SelectContainer);
    connect(m_next, &QPushButton::clicked, this, &THideFilesForm::Next);
    connect(m_back, &QPushButton::clicked, this, &THideFilesForm::Back);
    // Only asks the step to stop; the button is disabled so it cannot be clicked twice, and the
    // step's end handler hides it.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_step->Cancel();
        m_cancel->setEnabled(false);
    });
    // m_stepBar is null between steps, so progress that arrives after a step ended is dropped.
    connect(m_step, &THiderStep::Progress, this, [this](int percent) {
        if (m_stepBar)
            m_stepBar->setValue(percent);
    });
    connect(m_step, &THiderStep::Status, this, [this](const QString& text) { SetStatus(text.toStdString()); });
    connect(m_options, &THidingOptionsFrame::Changed, this, &THideFilesForm::UpdateButtons);
    // Flips ">>" and "<<" first, because Refresh decides from the new text whether the quality
    // group shows.
    connect(m_qualityButton, &QPushButton::clicked, this, [this] {
        m_qualityButton->setText(m_qualityButton->text() == QStringLiteral(">>") ? QStringLiteral("<<")
                                                                                 : QStringLiteral(">>"));
        Refresh();
    });
    // Refresh sets the slider under a signal blocker, so this reacts only to the user's moves. A
    // value equal to the container's current quality is ignored.
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        if (m_container && value != m_container->GetQuality()) {
            m_container->SetQuality(value);
            Refresh();
        }
    });
}

void THideFilesForm::Retranslate()
{
    m_sources->setHeaderLabels(
        {Text("strFH_CAPTION501"), Text("strFH_CAPTION502"), Text("strFH_CAPTION503"), Text("strFH_CAPTION504")});
    m_browse->setText(Text("strFH_CAPTION507"));
    m_browseFiles->setText(Text("strFH_CAPTION508"));
    m_browseFolders->setText(Text("strFH_CAPTION509"));
    m_delete->setText(Text("strFH_CAPTION512"));
    m_selectContainer->setText(Text("strFH_CAPTION513"));
    m_pathCaption->setText(Text("strFH_CAPTION502") + QStringLiteral(":"));
    m_typeCaption->setText(Text("strFH_CAPTION535"));
    m_sizeCaption->setText(Text("strFH_CAPTION515"));
    m_minSizeCaption->setText(Text("strFH_CAPTION516"));
    m_quality->setTitle(Text("strFH_CAPTION519"));
    m_bestQuality->setText(Text("strFH_CAPTION517"));
    m_bestSize->setText(Text("strFH_CAPTION518"));
    m_success->setText(Text("strFH_CAPTION520"));
    m_successText->setText(Text("strFH_CAPTION521"));
    m_back->setText(Text("strFH_CAPTION522"));
    // Page 3 gets its own caption on the Next button, and every other page gets the same one.
    m_next->setText(Text(CurrentPage() == 3 ? "strFH_CAPTION024" : "strFH_CAPTION025"));
    m_cancel->setText(Text("strLX_CAPTION920"));
}

int THideFilesForm::CurrentPage() const
{
    return m_pages->currentIndex();
}

bool THideFilesForm::CanLeavePage()
{
    if (!m_busy)
        return true;
    Box(core::Msg("strFH_MESSAGE018"), MessageIcon::Information);
    return false;
}

bool THideFilesForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_sources && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        DeleteSelected();
        return true;
    }
    // Drags are accepted only when idle and carrying URLs; anything else falls through to the base
    // filter.
    if (watched == m_sources->viewport() && (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove)) {
        auto* drag = static_cast<QDropEvent*>(event);
        if (!m_busy && drag->mimeData()->hasUrls()) {
            drag->acceptProposedAction();
            return true;
        }
    }
    // Drops are not checked for m_busy here because AddSource refuses every path while a step
    // runs.
    if (watched == m_sources->viewport() && event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        platform::FileSystem& files = platform::Machine::Current().Files();
        // Shell drops carry host files, which the machine reaches through drive Z:.
        for (const QUrl& url : drop->mimeData()->urls())
            if (url.isLocalFile())
                AddSource(files.FromUserPath(url.toLocalFile().toStdString()));
        drop->acceptProposedAction();
        return true;
    }
    return TFloatingForm::eventFilter(watched, event);
}

bool THideFilesForm::AddSource(const std::string& path)
{
    // The worker may be building the payload from the list.
    if (m_busy)
        return false;
    // Duplicates are judged by file name alone, so a second file of the same name from another
    // folder is refused without a message.
    const QString name = QString::fromStdString(platform::FileNameOf(path));
    for (int i = 0; i < m_sources->topLevelItemCount(); ++i)
        if (m_sources->topLevelItem(i)->text(0) == name)
            return false;
    if (const platform::Status added = m_source->AddItem(path); !added) {
        Box(added.ErrorMessage(), MessageIcon::Error);
        return false;
    }
    // The new item is the last one in the source, so list row i and source item i stay the same
    // item; DeleteSelected depends on this.
    const std::size_t index = m_source->Count() - 1;
    const hider::TSourceItem& item = m_source->Item(index);
    auto* row = new QTreeWidgetItem(m_sources);
    row->setText(0, QString::fromStdString(item.Name));
    row->setText(1, QString::fromStdString(platform::ParentFolder(item.Path)));
    row->setText(2, Text(item.Kind == hider::TSourceKind::Folder ? "strFH_CAPTION506" : "strFH_CAPTION505"));
    row->setText(3, QString::fromStdString(hider::FormatHiderSize(item.Size)));
    UpdateButtons();
    return true;
}

void THideFilesForm::BrowseFiles()
{
    platform::FileDialogRequest request;
    request.title = core::Msg("strFH_CAPTION510");
    request.filter = core::Msg("strFH_CAPTION511");
    request.multiSelect = true;
    for (const std::string& path : platform::Dialogs().OpenFiles(request))
        AddSource(path);
}

void THideFilesForm::BrowseFolders()
{
    if (const auto folder = platform::Dialogs().SelectFolder(core::Msg("strFH_CAPTION509"), {}))
        AddSource(*folder);
}

void THideFilesForm::DeleteSelected()
{
    if (m_busy || m_sources->selectedItems().isEmpty())
        return;
    if (Box(core::Msg("strFH_MESSAGE014"), MessageIcon::Question, MessageButtons::YesNo) != DialogResult::Yes)
        return;
    // The list and the source keep the same order: remove from the last row up.
    std::vector<int> rows;
    for (QTreeWidgetItem* item : m_sources->selectedItems())
        rows.push_back(m_sources->indexOfTopLevelItem(item));
    // Removing from the bottom keeps the other indices valid: with rows 1 and 3 selected, row 3
    // goes first; removing row 1 first would move row 3 to 2.
    std::sort(rows.rbegin(), rows.rend());
    for (const int row : rows) {
        m_source->DeleteItem(static_cast<std::size_t>(row));
        delete m_sources->takeTopLevelItem(row);
    }
    UpdateButtons();
}

void THideFilesForm::SelectContainer()
{
    if (m_busy)
        return;
    // Repeats until the carrier holds the payload, the dialog is cancelled, a load fails or the
    // user declines. A carrier that is too small stays loaded even when the user declines.
    for (;;) {
        platform::FileDialogRequest request;
        request.title = core::Msg("strFH_CAPTION534");
        request.filter = core::Msg("strFH_CAPTION514");
        const std::vector<std::string> chosen = platform::Dialogs().OpenFiles(request);
        if (chosen.empty() || !LoadContainer(chosen.front()))
            return;
        if (m_container->GetCapacity() >= m_source->PayloadSize())
            return;
        if (Box(core::Msg("strFH_MESSAGE012") + "\n" + core::Msg("strFH_MESSAGE500"),
                MessageIcon::Question,
                MessageButtons::YesNo) != DialogResult::Yes)
            return;
    }
}

bool THideFilesForm::LoadContainer(const std::string& path)
{
    // The worker may be hiding with the current one.
    if (m_busy)
        return false;
    // A null result means no container type takes this path, and it returns without a message.
    std::unique_ptr<hider::TBaseContainer> container = hider::CreateContainer(path);
    if (!container)
        return false;
    if (const platform::Status loaded = container->LoadContainer(); !loaded) {
        Box(loaded.ErrorMessage(), MessageIcon::Error, MessageButtons::Ok, "strFH_MESSAGE_HEADER005");
        return false;
    }
    // The previous container is replaced only after the new one loaded, so a failed load keeps the
    // old one.
    m_container = std::move(container);
    // The container reports on the worker's thread during a hide.
    m_container->OnStatus = [this](const std::string& text) { m_step->ReportStatus(text); };
    m_container->OnProgress = [this](int percent) { m_step->ReportProgress(percent); };
    m_container->CancelRequested = [this] { return m_step->CancelRequested(); };
    // The slider's current position carries over to the new carrier; Refresh then sets the range
    // and shows the quality the container actually kept.
    m_container->SetQuality(m_slider->value());
    Refresh();
    return true;
}

void THideFilesForm::Refresh()
{
    // The quality choice is offered only when the container allows more than one level.
    const bool quality = m_container && m_container->GetMaxQuality() > 1;
    if (m_container) {
        const std::uint64_t payload = m_source->PayloadSize();
        m_type->setText(QString::fromStdString(m_container->TypeName()));
        m_path->setText(QString::fromStdString(m_container->CarrierPath()));
        m_size->setText(QString::fromStdString(hider::FormatHiderSize(m_container->GetContainerFileSize())));
        m_minSize->setText(
            QString::fromStdString(hider::FormatHiderSize(m_container->GetRequiredContainerSize(payload))));
        const QSignalBlocker block(m_slider);
        // The upper bound is at least 1, so the range stays valid when the container reports a
        // maximum of 0 or less.
        m_slider->setRange(1, std::max(1, m_container->GetMaxQuality()));
        m_slider->setValue(m_container->GetQuality());
        // The size turns red when the carrier's capacity is below the payload size.
        SetRed(m_size, m_container->GetCapacity() < payload);
    } else {
        // With no carrier loaded the page shows placeholder captions, and the size shows in red.
        m_path->setText(Text("strFH_CAPTION021"));
        m_size->setText(Text("strFH_CAPTION022"));
        SetRed(m_size, true);
        m_type->setText(Text("strFH_CAPTION023"));
        m_minSize->clear();
    }
    // The quality is offered for bitmaps and waves only; its group shows while the button reads "<<".
    m_qualityButton->setVisible(quality);
    m_quality->setVisible(quality && m_qualityButton->text() == QStringLiteral("<<"));
    UpdateButtons();
}

void THideFilesForm::UpdateButtons()
{
    // While a step runs the worker owns the source and the container: nothing here reads them.
    for (QWidget* control : std::initializer_list<QWidget*>{
             m_back, m_browse, m_selectContainer, m_slider, m_qualityButton, m_options, m_sources})
        control->setEnabled(!m_busy);
    // While busy, Next and Delete are disabled and Back keeps its visibility.
    if (m_busy) {
        m_next->setEnabled(false);
        m_delete->setEnabled(false);
        return;
    }
    const int page = CurrentPage();
    bool next = true;
    // Page 0 needs at least one source with a nonzero total size. Page 1 needs matching passwords
    // only when encrypting. Page 2 needs a carrier whose capacity is strictly above the payload.
    // Page 3 always allows Next, which starts over.
    if (page == 0)
        next = m_source->Count() > 0 && m_source->GetTotalSize() > 0;
    else if (page == 1)
        next = !m_options->Encrypt() || m_options->PasswordsMatch();
    else if (page == 2)
        next = m_container && m_source->PayloadSize() < m_container->GetCapacity();
    m_next->setEnabled(next);
    // Back shows only on the options and container pages.
    m_back->setVisible(page == 1 || page == 2);
    // m_busy is false on this path, so Delete is always enabled when idle, even with nothing
    // selected; DeleteSelected checks the selection itself.
    m_delete->setEnabled(!m_busy);
}

void THideFilesForm::ShowPage(int page)
{
    m_pages->setCurrentIndex(page);
    // The same caption choice as in Retranslate, made again because the page changed.
    m_next->setText(Text(page == 3 ? "strFH_CAPTION024" : "strFH_CAPTION025"));
    Refresh();
}

void THideFilesForm::StartOver()
{
    // Drops the carrier and all sources, clears both bars and closes the quality group, so the
    // wizard restarts from an empty page 0.
    m_container.reset();
    m_source = std::make_unique<hider::TMainSource>();
    m_sources->clear();
    m_prepareProgress->setValue(0);
    m_hideProgress->setValue(0);
    m_qualityButton->setText(QStringLiteral(">>"));
    ShowPage(0);
}

void THideFilesForm::SetStatus(const std::string& text)
{
    // The completion captions stay until the next step instead of a pause that blocks.
    if (!text.empty())
        m_status->setText(QString::fromStdString(text));
}

void THideFilesForm::StartStep(std::function<platform::Status()> work,
                               QProgressBar* bar,
                               bool cancellable,
                               std::function<void(const platform::Status&)> ended)
{
    // m_busy is set before UpdateButtons so the controls are disabled before the worker starts.
    m_busy = true;
    m_stepBar = bar;
    m_cancel->setEnabled(true);
    m_cancel->setVisible(cancellable);
    UpdateButtons();
    // The wrapper clears the busy state and the bar, and then calls the caller's handler. The
    // handler therefore runs on an idle page and can change pages or start over.
    m_step->Start(std::move(work), [this, ended = std::move(ended)](const platform::Status& result) {
        m_busy = false;
        m_stepBar = nullptr;
        m_cancel->hide();
        UpdateButtons();
        ended(result);
    });
}

void THideFilesForm::Prepare()
{
    // A copy, so m_params stays unchanged when the frame rejects its input.
    hider::TParams params = m_params;
    if (!m_options->GetParams(params))
        return;
    m_params = params;
    // The options are saved before the step runs, so they are kept even when preparing fails.
    hider::SaveHiderOptions(m_params, true);
    // The source reports on the worker's thread.
    m_source->OnProgress = [this](int percent) { m_step->ReportProgress(percent); };
    m_source->OnStatus = [this](const std::string& text) { m_step->ReportStatus(text); };
    // The raw source pointer stays valid for the step: m_source is replaced only while idle, and
    // the destructor stops the step first.
    StartStep([source = m_source.get(), params] { return source->Prepare(params); },
              m_prepareProgress,
              false,
              [this](const platform::Status& prepared) {
                  if (!prepared) {
                      // The wizard starts over with an empty list.
                      StartOver();
                      Box(prepared.ErrorMessage(), MessageIcon::Error);
                      return;
                  }
                  ShowPage(2);
              });
}

void THideFilesForm::Hide()
{
    if (!m_container) {
        Box(core::Msg("strFH_MESSAGE008"), MessageIcon::Information, MessageButtons::Ok, "strFH_MESSAGE_HEADER003");
        return;
    }
    const std::string carrier = m_container->CarrierPath();
    platform::FileDialogRequest request;
    request.title = core::Msg("strFH_CAPTION500");
    request.filter = m_container->GetFileFilter();
    // Offers the carrier's name with "__" in front, in the same folder: C:\pics\a.bmp proposes
    // C:\pics\__a.bmp.
    request.proposedName = platform::JoinPath(platform::ParentFolder(carrier), "__" + platform::FileNameOf(carrier));
    request.mustExist = false;
    const std::optional<std::string> chosen = platform::Dialogs().SaveFile(request);
    if (!chosen)
        return;
    platform::FileSystem& files = platform::Machine::Current().Files();
    const std::string name = hider::HideOutputName(files.FullPath(*chosen), carrier);
    // Compared case-folded on full paths, so the output cannot be the carrier itself under another
    // spelling.
    if (platform::FoldCase(name) == platform::FoldCase(files.FullPath(carrier))) {
        Box(core::Msg("strFH_MESSAGE015"), MessageIcon::Error);
        return;
    }
    bool replace = false;
    if (files.FileExists(name)) {
        if (Box(core::Msg("strFH_MESSAGE009") + name + core::Msg("strFH_MESSAGE501") + "\n" +
                    core::Msg("strFH_MESSAGE016"),
                MessageIcon::Question,
                MessageButtons::YesNo) != DialogResult::Yes)
            return;
        // The old file goes only once the new one is complete (see TBaseContainer::Hide).
        replace = true;
    }
    // Checked only after both dialogs, so the user may pick a name before learning the payload is
    // not ready.
    if (!m_source->Ready()) {
        Box(core::Msg("strFH_MESSAGE011"), MessageIcon::Information);
        return;
    }
    StartStep(
        [container = m_container.get(), payload = m_source->PayloadPath(), name, params = m_params, replace] {
            return container->Hide(payload, name, params, replace);
        },
        m_hideProgress,
        true,
        [this](const platform::Status& hidden) {
            // A failure after Cancel is told apart by CancelRequested and reported in the status
            // line only, with no box.
            if (!hidden && m_step->CancelRequested()) {
                // Nothing was written: the page stays, ready for another try.
                m_hideProgress->setValue(0);
                m_status->setText(Text("strLX_MESSAGE1800"));
                return;
            }
            // Any other failure shows the error in a box, and the page and the carrier stay for
            // another try.
            if (!hidden) {
                Box(hidden.ErrorMessage(), MessageIcon::Error);
                return;
            }
            // After a successful hide the carrier and sources are dropped, so the next run starts
            // empty.
            m_container.reset();
            m_source = std::make_unique<hider::TMainSource>();
            m_sources->clear();
            ShowPage(3);
        });
}

void THideFilesForm::Next()
{
    // The enabled state carries UpdateButtons' rule for the current page, so a refused step cannot
    // start.
    if (m_busy || !m_next->isEnabled())
        return;
    switch (CurrentPage()) {
    case 0:
        // The options frame is loaded from the saved parameters each time page 1 is entered from
        // page 0.
        m_options->LoadParams(m_params);
        m_prepareProgress->setValue(0);
        ShowPage(1);
        break;
    case 1:
        Prepare();
        break;
    case 2:
        Hide();
        break;
    default:
        StartOver();
        break;
    }
}

void THideFilesForm::Back()
{
    if (m_busy)
        return;
    if (CurrentPage() == 1) {
        ShowPage(0);
    } else if (CurrentPage() == 2) {
        // Going back from the container page calls Release on the source; Next on page 1 then runs
        // Prepare again.
        m_source->Release();
        m_prepareProgress->setValue(0);
        ShowPage(1);
    }
}

} // namespace lumexa::filesecurity::ui
