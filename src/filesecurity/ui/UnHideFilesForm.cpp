/*
 * Drives the unhide wizard from the loaded container's state: Nothing leads to unhiding the
 * carrier, Encrypted to the passphrase page, Archive to the extract page and Unpacked to the
 * success page. Next dispatches on that state to Unhide, Decrypt or Extract, and each of these
 * hands its work to THiderStep through StartStep. While a step runs, m_busy is set, the controls
 * are disabled and the container cannot be replaced. When the worker finishes, the step's own
 * ending runs on this thread, followed by StepEnded, which drops a container whose state has
 * become Failed. The container's status, progress and cancel callbacks are routed through the
 * step.
 */
#include "filesecurity/ui/UnHideFilesForm.h"

#include <memory>
#include <utility>

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/MessageTable.h"
#include "filesecurity/ui/HiderStep.h"
#include "filesecurity/ui/HidingOptionsFrame.h"
#include "platform/Dialogs.h"
#include "platform/FileSystem.h"
#include "platform/Machine.h"
#include "platform/Shell.h"
#include "platform/WindowsPath.h"

namespace lumexa::filesecurity::ui {

namespace {

using hider::TUnhideState;
using platform::DialogResult;
using platform::MessageButtons;
using platform::MessageIcon;

// Message text by key, converted for Qt widgets.
QString Text(const char* key)
{
    return QString::fromStdString(core::Msg(key));
}

// Shows a message box with the hider's default caption key; callers pass another caption key for
// decrypt and extract messages.
DialogResult Box(const std::string& text,
                 MessageIcon icon,
                 MessageButtons buttons = MessageButtons::Ok,
                 const char* caption = "strFH_MESSAGE_HEADER005")
{
    return platform::Dialogs().MessageBox({text, core::Msg(caption), icon, buttons});
}

} // namespace

TUnHideFilesForm::TUnHideFilesForm(QWidget* parent)
    : TFloatingForm(parent)
{
    setObjectName(QStringLiteral("TUnHideFilesForm"));
    // The saved options are loaded here and again after each unhide, before the passphrase and
    // extract pages are shown.
    m_params = hider::LoadHiderOptions();
    // The step must exist before BuildWidgets, which connects its Progress and Status signals.
    m_step = new THiderStep(this);
    BuildWidgets();
    Retranslate();
    // ShowPage also sets the Next caption and the first button state.
    ShowPage(0);
}

TUnHideFilesForm::~TUnHideFilesForm()
{
    // The worker uses the container, which goes with this window.
    m_step->Stop();
}

// Builds the four stacked pages in the order their indices are used: 0 carrier, 1 passphrase, 2
// extract folder, 3 success. Retranslate and ShowPage compare against 3 to recognise the success
// page.
void TUnHideFilesForm::BuildWidgets()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 8);
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("pages"));
    layout->addWidget(m_pages, 1);

    // 1. container
    auto* container = new QWidget(m_pages);
    auto* grid = new QGridLayout(container);
    m_pathCaption = new QLabel(container);
    m_path = new QLineEdit(container);
    m_path->setObjectName(QStringLiteral("edtContainer"));
    m_selectContainer = new QPushButton(QStringLiteral("..."), container);
    m_selectContainer->setObjectName(QStringLiteral("btnSelectContainer"));
    m_sizeCaption = new QLabel(container);
    m_size = new QLabel(container);
    m_size->setObjectName(QStringLiteral("lblContainerSize"));
    m_typeCaption = new QLabel(container);
    m_type = new QLabel(container);
    m_type->setObjectName(QStringLiteral("lblContainerType"));
    grid->addWidget(m_pathCaption, 0, 0);
    grid->addWidget(m_path, 0, 1);
    grid->addWidget(m_selectContainer, 0, 2);
    grid->addWidget(m_sizeCaption, 1, 0);
    grid->addWidget(m_size, 1, 1);
    grid->addWidget(m_typeCaption, 2, 0);
    grid->addWidget(m_type, 2, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(3, 1);
    m_pages->addWidget(container);

    // 2. decrypt
    auto* decrypt = new QWidget(m_pages);
    auto* decryptLayout = new QVBoxLayout(decrypt);
    m_options = new THidingOptionsFrame(decrypt);
    decryptLayout->addWidget(m_options);
    decryptLayout->addStretch(1);
    m_pages->addWidget(decrypt);

    // 3. extract
    auto* extract = new QWidget(m_pages);
    auto* extractGrid = new QGridLayout(extract);
    m_extractCaption = new QLabel(extract);
    m_extractPath = new QLineEdit(extract);
    m_extractPath->setObjectName(QStringLiteral("edtExtractPath"));
    m_browse = new QPushButton(extract);
    m_browse->setObjectName(QStringLiteral("btnBrowse"));
    m_addContainerName = new QCheckBox(extract);
    m_addContainerName->setObjectName(QStringLiteral("cbx_add_container_name"));
    extractGrid->addWidget(m_extractCaption, 0, 0, 1, 2);
    extractGrid->addWidget(m_extractPath, 1, 0);
    extractGrid->addWidget(m_browse, 1, 1);
    extractGrid->addWidget(m_addContainerName, 2, 0, 1, 2);
    extractGrid->setRowStretch(3, 1);
    m_pages->addWidget(extract);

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

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("pbUnhide"));
    layout->addWidget(m_progress);
    auto* buttons = new QHBoxLayout;
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("stbStatus"));
    m_next = new QPushButton(this);
    m_next->setObjectName(QStringLiteral("btnNext"));
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    // Cancel is shown only while a cancellable step runs; StartStep sets its visibility.
    m_cancel->hide();
    buttons->addWidget(m_status, 1);
    buttons->addWidget(m_next);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    connect(m_selectContainer, &QPushButton::clicked, this, &TUnHideFilesForm::SelectContainer);
    connect(m_next, &QPushButton::clicked, this, &TUnHideFilesForm::Next);
    // Cancel only asks the worker to stop; the button stays disabled until StartStep enables it
    // again for the next step.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_step->Cancel();
        m_cancel->setEnabled(false);
    });
    connect(m_step, &THiderStep::Progress, m_progress, &QProgressBar::setValue);
    // Status text goes through SetStatus, which keeps the current caption when the text is empty.
    connect(m_step, &THiderStep::Status, this, [this](const QString& text) { SetStatus(text.toStdString()); });
    // Typing a carrier path or a folder, or editing the options, re-evaluates whether Next may be
    // pressed.
    connect(m_path, &QLineEdit::textChanged, this, &TUnHideFilesForm::UpdateButtons);
    connect(m_extractPath, &QLineEdit::textChanged, this, &TUnHideFilesForm::UpdateButtons);
    connect(m_options, &THidingOptionsFrame::Changed, this, &TUnHideFilesForm::UpdateButtons);
    // A cancelled folder dialog leaves the field as it was.
    connect(m_browse, &QPushButton::clicked, this, [this] {
        if (const auto folder =
                platform::Dialogs().SelectFolder(core::Msg("strFH_CAPTION538"), m_extractPath->text().toStdString()))
            m_extractPath->setText(QString::fromStdString(*folder));
    });
}

void TUnHideFilesForm::Retranslate()
{
    m_pathCaption->setText(Text("strFH_CAPTION534"));
    m_sizeCaption->setText(Text("strFH_CAPTION515"));
    m_typeCaption->setText(Text("strFH_CAPTION535"));
    m_extractCaption->setText(Text("strFH_CAPTION537"));
    m_browse->setText(Text("strFH_CAPTION507"));
    m_addContainerName->setText(Text("strFH_CAPTION539"));
    m_success->setText(Text("strFH_CAPTION520"));
    m_successText->setText(Text("strFH_CAPTION540"));
    // Captions are read again on a language change; the Next caption depends on whether the
    // success page is current.
    m_next->setText(Text(CurrentPage() == 3 ? "strFH_CAPTION024" : "strFH_CAPTION025"));
    m_cancel->setText(Text("strLX_CAPTION920"));
}

int TUnHideFilesForm::CurrentPage() const
{
    return m_pages->currentIndex();
}

// While a step runs, the page cannot be left; the user is told so instead.
bool TUnHideFilesForm::CanLeavePage()
{
    if (!m_busy)
        return true;
    Box(core::Msg("strFH_MESSAGE022"), MessageIcon::Information);
    return false;
}

// Ignored while a step runs. Only the first chosen file is loaded, and nothing happens when the
// dialog is cancelled.
void TUnHideFilesForm::SelectContainer()
{
    if (m_busy)
        return;
    platform::FileDialogRequest request;
    request.title = core::Msg("strFH_CAPTION534");
    request.filter = core::Msg("strFH_CAPTION514");
    const std::vector<std::string> chosen = platform::Dialogs().OpenFiles(request);
    if (!chosen.empty())
        LoadContainer(chosen.front());
}

bool TUnHideFilesForm::LoadContainer(const std::string& path)
{
    // The worker may be using the current one.
    if (m_busy)
        return false;
    // A path the factory does not take returns false without a message. A carrier that fails to
    // load shows its error. In both cases the current container stays.
    std::unique_ptr<hider::TBaseContainer> container = hider::CreateContainer(path);
    if (!container)
        return false;
    if (const platform::Status loaded = container->LoadContainer(); !loaded) {
        Box(loaded.ErrorMessage(), MessageIcon::Error, MessageButtons::Ok, "strFH_MESSAGE_HEADER005");
        return false;
    }
    // Only a loaded container replaces the previous one, which is destroyed here.
    m_container = std::move(container);
    // The container reports on the worker's thread during a step.
    m_container->OnStatus = [this](const std::string& text) { m_step->ReportStatus(text); };
    m_container->OnProgress = [this](int percent) { m_step->ReportProgress(percent); };
    m_container->CancelRequested = [this] { return m_step->CancelRequested(); };
    // The fields show the container's own carrier path, size and type; setting the path text also
    // runs UpdateButtons through its signal.
    m_path->setText(QString::fromStdString(m_container->CarrierPath()));
    m_size->setText(QString::fromStdString(hider::FormatHiderSize(m_container->GetContainerFileSize())));
    m_type->setText(QString::fromStdString(m_container->TypeName()));
    UpdateButtons();
    return true;
}

// Next is allowed per state: Nothing needs a carrier path, Encrypted needs matching non-empty
// passphrases, Archive needs an existing extract folder, Unpacked always passes and Failed never
// does. With no container, Next stays disabled.
void TUnHideFilesForm::UpdateButtons()
{
    // While a step runs the worker owns the container: nothing here reads it.
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_selectContainer, m_options, m_extractPath, m_browse, m_addContainerName})
        control->setEnabled(!m_busy);
    if (m_busy) {
        m_next->setEnabled(false);
        return;
    }
    bool next = false;
    if (m_container) {
        switch (m_container->State()) {
        case TUnhideState::Nothing:
            next = !m_path->text().isEmpty();
            break;
        case TUnhideState::Encrypted:
            next = m_options->PasswordsMatch();
            break;
        case TUnhideState::Archive:
            next = !m_extractPath->text().isEmpty() &&
                   platform::Machine::Current().Files().DirectoryExists(m_extractPath->text().toStdString());
            break;
        case TUnhideState::Unpacked:
            next = true;
            break;
        case TUnhideState::Failed:
            break;
        }
    }
    m_next->setEnabled(next);
}

void TUnHideFilesForm::ShowPage(int page)
{
    m_pages->setCurrentIndex(page);
    // The success page has its own Next caption, since pressing Next there starts over with a new
    // carrier.
    m_next->setText(Text(page == 3 ? "strFH_CAPTION024" : "strFH_CAPTION025"));
    UpdateButtons();
}

void TUnHideFilesForm::SetStatus(const std::string& text)
{
    // The completion captions stay until the next step instead of a pause that blocks.
    if (!text.empty())
        m_status->setText(QString::fromStdString(text));
}

// m_busy is set and the buttons are disabled before the worker starts, so no click can start a
// second step or replace the container in between.
void TUnHideFilesForm::StartStep(std::function<platform::Status()> work,
                                 bool cancellable,
                                 std::function<void(const platform::Status&)> ended)
{
    m_busy = true;
    // Enabled again here because a Cancel click disables it.
    m_cancel->setEnabled(true);
    m_cancel->setVisible(cancellable);
    UpdateButtons();
    // The ending clears the busy state first, so that the step's ending and StepEnded can show
    // pages and enable buttons; StepEnded always runs after the step's own ending.
    m_step->Start(std::move(work), [this, ended = std::move(ended)](const platform::Status& result) {
        m_busy = false;
        m_cancel->hide();
        UpdateButtons();
        ended(result);
        StepEnded();
    });
}

// Also called from Next when no step started, so the Failed check covers both paths.
void TUnHideFilesForm::StepEnded()
{
    if (m_container && m_container->State() == TUnhideState::Failed) {
        Box(core::Msg("strFH_MESSAGE039"), MessageIcon::Error);
        // The carrier is unchanged: it can be chosen again.
        m_container.reset();
        m_path->setEnabled(true);
    }
    UpdateButtons();
}

// Only this step is cancellable. The container is captured as a raw pointer; LoadContainer refuses
// while busy and the destructor stops the worker first, so it is not replaced or destroyed while
// the work runs.
bool TUnHideFilesForm::Unhide()
{
    // The carrier field is locked once unhiding begins; Unhidden or StepEnded enable it again.
    m_path->setEnabled(false);
    StartStep([container = m_container.get()] { return container->UnhideData(); },
              true,
              [this](const platform::Status& done) { Unhidden(done); });
    return true;
}

void TUnHideFilesForm::Unhidden(const platform::Status& done)
{
    // Only a failure after a cancel request counts as cancelled. Any other failure is shown, and
    // the state is still inspected.
    if (!done && m_step->CancelRequested()) {
        // Nothing was kept and the carrier is as it was: it can be unhidden again.
        m_progress->setValue(0);
        m_status->setText(Text("strLX_MESSAGE1800"));
        m_path->setEnabled(true);
        return;
    }
    if (!done)
        Box(done.ErrorMessage(), MessageIcon::Error);
    const TUnhideState state = m_container->State();
    // Nothing, Unpacked and Failed leave the page as it is; a Failed state is then handled by
    // StepEnded.
    if (state != TUnhideState::Encrypted && state != TUnhideState::Archive)
        return;
    // The options file again, for the passphrase page and the extract page.
    m_params = hider::LoadHiderOptions();
    m_options->LoadParams(m_params);
    m_options->SetDecryptMode(Text("strFH_CAPTION536"));
    platform::FileSystem& files = platform::Machine::Current().Files();
    m_extractPath->setText(QString::fromStdString(
        files.DirectoryExists(m_params.UnHiding.ExtractPath) ? m_params.UnHiding.ExtractPath : "C:\\"));
    m_addContainerName->setChecked(m_params.UnHiding.AddContainerName);
    m_progress->setValue(0);
    // Encrypted goes to the passphrase page (1), and Archive straight to the extract page (2).
    ShowPage(state == TUnhideState::Encrypted ? 1 : 2);
}

bool TUnHideFilesForm::Decrypt()
{
    // Works on a copy, so a failed passphrase check leaves m_params unchanged; returning false
    // then makes Next run StepEnded.
    hider::TParams params = m_params;
    if (!m_options->GetParams(params))
        return false;
    m_params = params;
    hider::SaveHiderOptions(m_params, false);
    // The crypto options are copied into the work, so the worker never reads this window's
    // members.
    StartStep([container = m_container.get(), crypto = m_params.Crypto] { return container->DecryptPayload(crypto); },
              false,
              [this](const platform::Status& done) {
                  if (!done)
                      Box(done.ErrorMessage(), MessageIcon::Error, MessageButtons::Ok, "strFH_MESSAGE_HEADER008");
                  // Only an Archive state moves on to the extract page; otherwise the passphrase
                  // page stays.
                  if (m_container->State() == TUnhideState::Archive)
                      ShowPage(2);
              });
    return true;
}

bool TUnHideFilesForm::Extract()
{
    std::string path = m_extractPath->text().toStdString();
    if (!path.empty() && path.back() != '\\') {
        path += '\\';
        m_extractPath->setText(QString::fromStdString(path));
    }
    platform::FileSystem& files = platform::Machine::Current().Files();
    // A missing folder returns false with no message; UpdateButtons normally keeps Next disabled
    // in that case.
    if (!files.DirectoryExists(path))
        return false;
    m_params.UnHiding.ExtractPath = path;
    m_params.UnHiding.AddContainerName = m_addContainerName->isChecked();
    // The folder and the name option are saved before extraction starts, whatever its outcome.
    hider::SaveHiderOptions(m_params, true);
    // With the option ticked, the target is the chosen folder joined with the carrier's file name,
    // and EnsureFolder must be able to create it.
    const std::string target = m_params.UnHiding.AddContainerName
                                   ? platform::JoinPath(path, platform::FileNameOf(m_container->CarrierPath()))
                                   : path;
    if (const platform::Status made = hider::EnsureFolder(target); !made) {
        Box(made.ErrorMessage(), MessageIcon::Error, MessageButtons::Ok, "strFH_MESSAGE021");
        return false;
    }
    // The count is shared between the work, which writes it on the worker, and the ending, which
    // reads it on this thread after the work has finished.
    auto count = std::make_shared<std::size_t>(0);
    StartStep(
        [container = m_container.get(), target, count]() -> platform::Status {
            platform::Result<std::size_t> unpacked = container->ExtractArchive(target);
            if (!unpacked)
                return std::move(unpacked).TakeError();
            *count = *unpacked;
            return {};
        },
        false,
        [this, target, count](const platform::Status& done) { Extracted(done, target, *count); });
    return true;
}

void TUnHideFilesForm::Extracted(const platform::Status& done, const std::string& target, std::size_t count)
{
    if (!done) {
        Box(done.ErrorMessage(), MessageIcon::Error);
        return;
    }
    // Zero files gets a plain notice. Otherwise the count is shown with a question, and Yes opens
    // the target folder through the shell.
    if (count == 0) {
        Box(core::Msg("strFH_MESSAGE005") + "0.",
            MessageIcon::Information,
            MessageButtons::Ok,
            "strFH_MESSAGE_HEADER007");
    } else if (Box(core::Msg("strFH_MESSAGE005") + std::to_string(count) + ".\r" + core::Msg("strFH_MESSAGE502"),
                   MessageIcon::Question,
                   MessageButtons::YesNo,
                   "strFH_MESSAGE_HEADER007") == DialogResult::Yes) {
        platform::Machine::Current().Shell().ShellExecute("open", target);
    }
    // Only an Unpacked state moves to the success page.
    if (m_container->State() == TUnhideState::Unpacked) {
        ShowPage(3);
        m_progress->show();
    }
}

void TUnHideFilesForm::Next()
{
    // Does nothing while busy; without a container, it tells the user to choose one.
    if (m_busy)
        return;
    if (!m_container) {
        Box(core::Msg("strFH_MESSAGE515"), MessageIcon::Error);
        return;
    }
    bool started = false;
    switch (m_container->State()) {
    case TUnhideState::Nothing:
        started = Unhide();
        break;
    case TUnhideState::Encrypted:
        started = Decrypt();
        break;
    case TUnhideState::Archive:
        started = Extract();
        break;
    // Unpacked resets the window for another carrier: the container is dropped and the carrier
    // fields cleared before returning to the first page.
    case TUnhideState::Unpacked:
        m_progress->setValue(0);
        m_path->clear();
        m_path->setEnabled(true);
        m_container.reset();
        m_size->clear();
        m_type->clear();
        ShowPage(0);
        break;
    case TUnhideState::Failed:
        break;
    }
    // A step that started ends in StepEnded once its worker is done.
    if (!started)
        StepEnded();
}

} // namespace lumexa::filesecurity::ui
