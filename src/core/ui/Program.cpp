/*
 * Runs the program's start-up and builds its windows. Start returns a value when the program must
 * end at once, and nullopt when the caller should run the event loop. Start first applies the
 * stored language and may show the splash. It then takes a named mutex so only one instance runs.
 * It creates the main window and its pages, refuses non-administrators on NT, and starts
 * background work and the instance server. CreateWindows wires each page's signals to the main
 * window and sets an error handler that lives as long as the program object.
 */
#include "core/ui/Program.h"

#include "core/ConfirmFlag.h"
#include "core/Items.h"
#include "core/MessageTable.h"
#include "core/SettingsManager.h"
#include "core/ui/Application.h"
#include "core/ui/ErrorDialog.h"
#include "core/ui/FrmAboutUs.h"
#include "core/ui/FrmIEProtector.h"
#include "core/ui/FrmMain.h"
#include "core/ui/FrmProgramOptions.h"
#include "core/ui/FrmRepEraseSummary.h"
#include "core/ui/FrmRepErasedFilesFolders.h"
#include "core/ui/FrmTracksEraser.h"
#include "core/ui/FrmWindowsStartUpManager.h"
#include "core/ui/InstanceServer.h"
#include "core/ui/LanguageManager.h"
#include "core/ui/SplashScreen.h"
#include "platform/Dialogs.h"
#include "platform/Machine.h"
#include "platform/NamedMutex.h"

namespace lumexa::core::ui {

namespace {
constexpr std::uint8_t StartInTrayItem = ItemStartInTray;
constexpr std::uint8_t SplashItem = ItemSplashScreen;
constexpr std::uint8_t ReinstallItem = ItemReinstall;
constexpr std::string_view MutexName = "LumexaMUTEX";
} // namespace

TProgram::TProgram(TProgramOptions options)
    : m_options(std::move(options))
{}

// The error handler holds a raw pointer to m_errorDialog, so it is cleared here, before the
// members (and that dialog) are destroyed.
TProgram::~TProgram()
{
    TApplication::SetErrorHandler(nullptr);
}

bool TProgram::IsReinstall(const QStringList& arguments)
{
    return !arguments.isEmpty() && arguments.front() == QLatin1String("reinstall");
}

// Stores the current time under the reinstall item; whether the write succeeds is ignored.
void TProgram::RecordReinstall()
{
    (void)TSettingsManager::WriteDate(ReinstallItem, platform::Machine::Current().Clock().Now());
}

std::optional<int> TProgram::Start(const QStringList& arguments)
{
    // A "reinstall" first argument only records the time and ends with 0, before any language,
    // splash or window work.
    if (IsReinstall(arguments)) {
        RecordReinstall();
        return 0;
    }
    platform::Machine& machine = platform::Machine::Current();
    TLanguageManager::Instance().ApplyStoredLanguage();

    if (TSettingsManager::ReadBool(SplashItem)) {
        TSplashScreen splash;
        splash.ShowFor(m_options.splashMilliseconds);
    }

    bool alreadyExisted = false;
    // alreadyExisted reports whether another process created the mutex first, which marks a
    // running instance.
    m_mutex = platform::NamedMutex::Create(machine, MutexName, alreadyExisted);
    if (!m_mutex || alreadyExisted) {
        // The handle is dropped so this process keeps no hold on the name before it ends.
        m_mutex.reset();
        platform::Dialogs().MessageBox({Msg("strLX_MESSAGE011"),
                                        Msg("strLX_MESSAGE_HEADER500"),
                                        platform::MessageIcon::Information,
                                        platform::MessageButtons::Ok});
        // Asks the instance already running to come forward, then this one ends with 0.
        TInstanceServer::NotifyRunningInstance(machine.Root());
        return 0;
    }

    CreateWindows();

    // Checked after CreateWindows, so on this path the windows exist but are never shown; they go
    // with the program object when it is destroyed.
    if (machine.OsVersion().nt && !machine.Config().administrator) {
        platform::Dialogs().MessageBox({Msg("strLX_MESSAGE500"),
                                        Msg("strLX_MESSAGE_HEADER500"),
                                        platform::MessageIcon::Error,
                                        platform::MessageButtons::Ok});
        return 1;
    }

    m_main->StartBackgroundWork();
    m_server = std::make_unique<TInstanceServer>(machine.Root());
    // A later start that finds the mutex taken reaches this server, which brings the main window
    // to the front.
    QObject::connect(m_server.get(), &TInstanceServer::ActivationRequested, m_main.get(), &TFrmMain::BringToFront);
    m_server->Listen();

    if (TSettingsManager::ReadBool(StartInTrayItem))
        m_main->StartInTray();
    else
        m_main->show();
    m_main->ShowPage(HomePage);
    // nullopt tells the caller the windows are up and the event loop must run.
    return std::nullopt;
}

void TProgram::CreateWindows()
{
    // The main window first: its creation loads the texts the other windows show.
    m_main = std::make_unique<TFrmMain>();
    // The disk cleaners' confirm flag is read once, when the main window is created.
    ReadConfirmFlag();
    m_errorDialog = std::make_unique<TErrorDialog>(m_main.get());
    TApplication::SetErrorHandler(
        [dialog = m_errorDialog.get()](const std::string& text) { dialog->ShowError(QString::fromStdString(text)); });
    // The page windows of the tools, each registered with its page, in the order of creation.
    auto* tracksEraser = new TFrmTracksEraser(m_main.get());
    QObject::connect(tracksEraser, &TFrmTracksEraser::StatisticsChanged, m_main.get(), &TFrmMain::RefreshSummary);
    // Queued so TryClose runs from the event loop after the tracks eraser's signal has returned,
    // not inside its handler.
    QObject::connect(tracksEraser,
                     &TFrmTracksEraser::CloseProgramRequested,
                     m_main.get(),
                     &TFrmMain::TryClose,
                     Qt::QueuedConnection);
    m_main->RegisterPage(TracksEraserPage, tracksEraser);
    m_main->RegisterPage(AboutPage, new TFrmAboutUs(m_main.get()));
    m_main->RegisterPage(ProgramOptionsPage, new TFrmProgramOptions(m_main.get()));
    m_main->RegisterPage(IEProtectorPage, new TFrmIEProtector(m_main.get()));
    m_main->RegisterPage(StartUpManagerPage, new TFrmWindowsStartUpManager(m_main.get()));
    // Pages supplied through the options come after the built-in tool pages and before the report
    // pages.
    for (const auto& [page, create] : m_options.extraPages)
        m_main->RegisterPage(page, create(m_main.get()));
    for (const auto& [action, open] : m_options.modalWindows)
        m_main->SetModalWindow(action, [main = m_main.get(), open = open] { open(main); });
    m_main->RegisterPage(ErasedFilesPage, new TFrmRepErasedFilesFolders(m_main.get()));
    // The statistics page feeds the same RefreshSummary slot as the tracks eraser, so either one
    // can update the main window's summary.
    auto* statistics = new TFrmRepEraseSummary(m_main.get());
    QObject::connect(statistics, &TFrmRepEraseSummary::StatisticsChanged, m_main.get(), &TFrmMain::RefreshSummary);
    m_main->RegisterPage(ProgramStatisticsPage, statistics);
}

} // namespace lumexa::core::ui
