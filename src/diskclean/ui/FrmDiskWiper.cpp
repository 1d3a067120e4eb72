/*
 * Builds the disk wiper window as two stacked pages: a checkable list of wipeable drives and a
 * progress page. Start collects the checked roots, asks for confirmation with one
 * FillConfirmationLine per root, and runs a TWipeThread. Its callbacks emit signals tagged with a
 * run number, and queued connections bring them to the window's thread, where handlers drop any
 * event of an older run. OnWipeEnded joins the worker, offers a restart, rebuilds the list and
 * returns to the first page. m_run and m_runNumber are the state that Running, Stop, Close and
 * CanLeavePage consult.
 */
#include "diskclean/ui/FrmDiskWiper.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/DriveInfo.h"
#include "core/GeneralCleanerThread.h"
#include "core/MessageTable.h"
#include "core/SecureDeleteOptions.h"
#include "diskclean/WipeThread.h"
#include "diskclean/ui/FrmWipeOptions.h"
#include "platform/Dialogs.h"
#include "platform/FileSystem.h"
#include "platform/Machine.h"
#include "platform/Thread.h"

namespace lumexa::diskclean::ui {

namespace {

// Column 0 of each drive item carries its root under this role; Start reads it back, so the shown
// name never has to be parsed.
constexpr int RootRole = Qt::UserRole;

QString Text(const char* key)
{
    return QString::fromStdString(core::Msg(key));
}

platform::DialogResult Ask(const std::string& text, platform::MessageIcon icon, platform::MessageButtons buttons)
{
    // Every dialog of this window carries the same caption.
    return platform::Dialogs().MessageBox({text, core::Msg("strQRZ_CAPTION514"), icon, buttons});
}

} // namespace

TFrmDiskWiper::TFrmDiskWiper(QWidget* parent)
    : TFloatingForm(parent)
    , OpenOptions([](QWidget* owner) { TFrmWipeOptions::Open(owner); })
{
    setObjectName(QStringLiteral("FrmDiskWiper"));
    BuildWidgets();
    // Every worker event takes this one queued hop, so the labels change here, in order.
    connect(this, &TFrmDiskWiper::WipeProgress, this, &TFrmDiskWiper::OnWipeProgress, Qt::QueuedConnection);
    connect(this, &TFrmDiskWiper::WipeFailed, this, &TFrmDiskWiper::OnWipeFailed, Qt::QueuedConnection);
    connect(this, &TFrmDiskWiper::WipeEnded, this, &TFrmDiskWiper::OnWipeEnded, Qt::QueuedConnection);
    Retranslate();
}

TFrmDiskWiper::~TFrmDiskWiper()
{
    if (m_run) {
        // The run number is raised first, so events still queued from the ending run, OnWipeEnded
        // included, are ignored by their handlers.
        ++m_runNumber;
        m_run->Terminate();
        WaitForRun();
    }
}

void TFrmDiskWiper::WaitForRun()
{
    // The worker's end goes through this thread (OnTerminate), so it keeps handling events
    // until the worker, its clean-up included, is done.
    while (m_run && !m_run->Finished()) {
        platform::ProcessMessages();
        QThread::yieldCurrentThread();
    }
    if (m_run)
        m_run->WaitFor();
}

bool TFrmDiskWiper::Running() const
{
    // A finished run still held in m_run counts as not running; Start and OnWipeEnded join it
    // later.
    return m_run && !m_run->Finished();
}

void TFrmDiskWiper::BuildWidgets()
{
    auto* layout = new QVBoxLayout(this);
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("pgWizard"));
    layout->addWidget(m_pages);

    auto* welcome = new QWidget(m_pages);
    welcome->setObjectName(QStringLiteral("pgWelcome"));
    auto* welcomeLayout = new QVBoxLayout(welcome);
    m_drives = new QTreeWidget(welcome);
    m_drives->setObjectName(QStringLiteral("lstDrives"));
    m_drives->setColumnCount(3);
    m_drives->setRootIsDecorated(false);
    welcomeLayout->addWidget(m_drives, 1);
    auto* welcomeButtons = new QHBoxLayout;
    welcomeButtons->addStretch(1);
    m_options = new QPushButton(welcome);
    m_options->setObjectName(QStringLiteral("btnOptions"));
    m_start = new QPushButton(welcome);
    m_start->setObjectName(QStringLiteral("btnStart"));
    m_start->setProperty("accent", true);
    welcomeButtons->addWidget(m_options);
    welcomeButtons->addWidget(m_start);
    welcomeLayout->addLayout(welcomeButtons);
    m_pages->addWidget(welcome);

    auto* progress = new QWidget(m_pages);
    progress->setObjectName(QStringLiteral("pgProgress"));
    auto* progressLayout = new QVBoxLayout(progress);
    // Each call adds its label to the layout, so the order of the calls below sets the page's
    // order.
    auto label = [&](const char* name) {
        auto* l = new QLabel(progress);
        l->setObjectName(QString::fromLatin1(name));
        progressLayout->addWidget(l);
        return l;
    };
    m_overall = label("lblOverall");
    m_method = label("lblMethod");
    m_progress = new QProgressBar(progress);
    m_progress->setObjectName(QStringLiteral("pbProgress"));
    // The range matches the worker's percent, which CountWrite and Report keep between 0 and 100.
    m_progress->setRange(0, 100);
    progressLayout->addWidget(m_progress);
    m_currentDrive = label("lblCurrentDrive");
    m_percent = label("lblProgress");
    m_status = label("lblStatus");
    m_written = label("lblWritten");
    m_free = label("lblFreeSpace");
    progressLayout->addStretch(1);
    auto* progressButtons = new QHBoxLayout;
    progressButtons->addStretch(1);
    m_stop = new QPushButton(progress);
    m_stop->setObjectName(QStringLiteral("btnStop"));
    m_close = new QPushButton(progress);
    m_close->setObjectName(QStringLiteral("btnClose"));
    progressButtons->addWidget(m_stop);
    progressButtons->addWidget(m_close);
    progressLayout->addLayout(progressButtons);
    m_pages->addWidget(progress);

    connect(m_options, &QPushButton::clicked, this, &TFrmDiskWiper::Options);
    connect(m_start, &QPushButton::clicked, this, &TFrmDiskWiper::Start);
    connect(m_stop, &QPushButton::clicked, this, &TFrmDiskWiper::Stop);
    connect(m_close, &QPushButton::clicked, this, &TFrmDiskWiper::Close);
}

void TFrmDiskWiper::Retranslate()
{
    setWindowTitle(Text("strQRZ_CAPTION514"));
    m_drives->setHeaderLabels({Text("strQRZ_CAPTION515"), Text("strQRZ_CAPTION516"), Text("strQRZ_CAPTION517")});
    m_options->setText(Text("strQRZ_CAPTION518"));
    m_start->setText(Text("strQRZ_CAPTION519"));
    m_stop->setText(Text("strQRZ_CAPTION520"));
    m_close->setText(Text("strQRZ_CAPTION521"));
}

void TFrmDiskWiper::PageShown()
{
    // During a run the list is left alone, so the checked drives stay as they were; otherwise the
    // drives are scanned again.
    if (!Running())
        RebuildDrives();
}

void TFrmDiskWiper::RebuildDrives()
{
    m_drives->clear();
    // The fixed drives, as designed, and the removable ones, in the system's order; a drive
    // whose free space belongs to a larger file system is not offered.
    for (const std::string& root : platform::Machine::Current().Files().GetLogicalDriveStrings()) {
        // The same check the worker repeats, so only drives it would accept are offered.
        if (!WipeableDrive(root))
            continue;
        const core::TDriveInfo info(root);
        auto* item = new QTreeWidgetItem(m_drives);
        item->setText(0, QString::fromStdString(info.GetDisplayName()));
        item->setText(1, QString::fromStdString(info.GetFreeBytesText()));
        item->setText(2, QString::fromStdString(info.GetTotalBytesText()));
        item->setData(0, RootRole, QString::fromStdString(root));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Every drive starts unchecked, so nothing is wiped until the user checks it.
        item->setCheckState(0, Qt::Unchecked);
    }
}

void TFrmDiskWiper::Options()
{
    if (OpenOptions)
        OpenOptions(this);
}

void TFrmDiskWiper::Start()
{
    if (Running())
        return;
    // A finished earlier run is joined and released before a new one is built.
    if (m_run) {
        m_run->WaitFor();
        m_run.reset();
    }
    std::vector<std::string> roots;
    for (int i = 0; i < m_drives->topLevelItemCount(); ++i)
        if (m_drives->topLevelItem(i)->checkState(0) == Qt::Checked)
            roots.push_back(m_drives->topLevelItem(i)->data(0, RootRole).toString().toStdString());
    // With nothing checked, an information message is shown and no run starts.
    if (roots.empty()) {
        Ask(core::Msg("strQRZ_MESSAGE505"), platform::MessageIcon::Information, platform::MessageButtons::Ok);
        return;
    }
    std::string question =
        core::Msg("strQRZ_MESSAGE506") + "\n" + core::Msg("strQRZ_MESSAGE507") + "\n\n" + core::Msg("strLX_CAPTION970");
    // One confirmation line per checked root, in list order.
    for (const std::string& root : roots)
        question += "\n" + FillConfirmationLine(root);
    if (Ask(question, platform::MessageIcon::Question, platform::MessageButtons::YesNo) != platform::DialogResult::Yes)
        return;

    // The default constructor loads the wiper's own profile, so the method named below is the one
    // used.
    m_run = std::make_unique<TWipeThread>();
    m_run->Drives = roots;
    // Each lambda copies this run number, and the handlers compare it with m_runNumber.
    const int run = ++m_runNumber;
    m_run->Progress =
        [this,
         run](std::uint8_t state, int percent, const std::string& root, std::uint64_t written, std::uint64_t freeNow) {
            // Runs on the worker thread; the queued connection carries the values to
            // OnWipeProgress.
            emit WipeProgress(run, state, percent, QString::fromStdString(root), written, freeNow);
        };
    m_run->DriveFailed = [this, run](int code, const std::string& subject) {
        emit WipeFailed(run, code, QString::fromStdString(subject));
    };
    m_run->OnTerminate = [this, run] { emit WipeEnded(run); };
    // The method name is shown before the run starts.
    m_method->setText(QString::fromStdString(m_run->Options.GetMethodName()));
    PrepareProgressPage();
    // Drives and all callbacks are set before this last step, so the worker finds them in place.
    m_run->Resume();
}

void TFrmDiskWiper::PrepareProgressPage()
{
    m_progress->setValue(0);
    m_currentDrive->setText(Text("strQRZ_CAPTION527"));
    m_percent->setText(Text("strQRZ_CAPTION528"));
    m_status->setText(Text("strQRZ_CAPTION529"));
    m_written->setText(Text("strQRZ_CAPTION530"));
    m_free->setText(Text("strQRZ_CAPTION531"));
    m_overall->setText(Text("strQRZ_CAPTION528"));
    m_close->setEnabled(false);
    m_stop->setEnabled(true);
    // Page 1 is the progress page; Close and OnWipeEnded switch back to page 0.
    m_pages->setCurrentIndex(1);
}

void TFrmDiskWiper::OnWipeProgress(
    int run, int state, int percent, const QString& root, quint64 written, quint64 freeNow)
{
    // Events of an earlier run are dropped.
    if (run != m_runNumber)
        return;
    // The signal carries the state as int, and it is narrowed back for the text lookups.
    const auto wipeState = static_cast<std::uint8_t>(state);
    m_progress->setValue(percent);
    m_currentDrive->setText(Text("strQRZ_CAPTION522") + root);
    m_percent->setText(Text("strQRZ_CAPTION523") + QString::number(percent) + QLatin1Char('%'));
    m_status->setText(QString::fromStdString(WipeStatusText(wipeState)));
    m_overall->setText(QString::fromStdString(WipeCaptionText(wipeState)));
    m_written->setText(Text("strQRZ_CAPTION524") + QString::fromStdString(GroupDigits(written)) +
                       Text("strQRZ_CAPTION525"));
    m_free->setText(Text("strQRZ_CAPTION526") + QString::fromStdString(GroupDigits(freeNow)) +
                    Text("strQRZ_CAPTION525"));
}

void TFrmDiskWiper::OnWipeFailed(int run, int code, const QString& subject)
{
    if (run != m_runNumber)
        return;
    // The subject (a drive root, or the work folder in the way) is added directly after the result
    // message.
    Ask(WipeResultMessage(code) + subject.toStdString(),
        platform::MessageIcon::Information,
        platform::MessageButtons::Ok);
}

void TFrmDiskWiper::OnWipeEnded(int run)
{
    // Only the current run's end is handled, and only while it is still held.
    if (run != m_runNumber || !m_run)
        return;
    // The worker is joined before the page changes, so a new Start finds no live thread.
    m_run->WaitFor();
    m_stop->setEnabled(false);
    m_overall->setText(Text("strQRZ_CAPTION542"));
    // Only a Yes answer shows the second message and calls RestartWindows.
    if (Ask(core::Msg("strQRZ_MESSAGE508"), platform::MessageIcon::Information, platform::MessageButtons::YesNo) ==
        platform::DialogResult::Yes) {
        Ask(core::Msg("strQRZ_MESSAGE509"), platform::MessageIcon::Information, platform::MessageButtons::Ok);
        core::RestartWindows();
    }
    RebuildDrives();
    m_close->setEnabled(true);
    m_pages->setCurrentIndex(0);
    // The list is rebuilt with the new free space, and the first page is shown again before
    // RunEnded is emitted.
    emit RunEnded();
}

void TFrmDiskWiper::Stop()
{
    // Terminate asks the worker to stop; its end still arrives through OnWipeEnded, which restores
    // the page.
    if (Running())
        m_run->Terminate();
}

void TFrmDiskWiper::Close()
{
    // While a run is going, Close does nothing; the page changes only once the run is over.
    if (!Running())
        m_pages->setCurrentIndex(0);
}

bool TFrmDiskWiper::CanLeavePage()
{
    if (!Running())
        return true;
    if (Ask(core::Msg("strQRZ_MESSAGE517"), platform::MessageIcon::Question, platform::MessageButtons::YesNo) !=
        platform::DialogResult::Yes)
        return false;
    // Leaving is allowed after a Yes; the run is asked to stop, and its end is still handled by
    // OnWipeEnded.
    m_run->Terminate();
    return true;
}

} // namespace lumexa::diskclean::ui
