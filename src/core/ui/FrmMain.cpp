/*
 * Builds and runs the borderless main window: a title bar and a navigation bar drive a stacked
 * page area whose index equals the page number, while m_pages tracks each page's window, whether
 * it is docked and which page is active. Navigation items reach TriggerItem, which checks
 * availability and the settings password before it shows a page, runs a platform command or calls
 * a modal opener. RegisterPage and SetModalWindow make items usable, and both refresh the group
 * bar's availability. Closing goes through closeEvent, which asks CanCloseProgram and the active
 * page, then hides page windows, stops the tips timer and the background work, and emits
 * ProgramClosed.
 */
#include "core/ui/FrmMain.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QSessionManager>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/BackgroundWork.h"
#include "core/EraseSummary.h"
#include "core/Helpers.h"
#include "core/Items.h"
#include "core/MessageTable.h"
#include "core/SettingsManager.h"
#include "core/TipPool.h"
#include "core/ui/FrmPassword.h"
#include "core/ui/FrmTip.h"
#include "core/ui/GroupBar.h"
#include "core/ui/HomePage.h"
#include "core/ui/ShellCommands.h"
#include "core/ui/TitleBar.h"
#include "core/ui/TrayIcon.h"
#include "platform/Clock.h"
#include "platform/Machine.h"

namespace lumexa::core::ui {

namespace {
constexpr std::uint8_t ShowTipsItem = ItemShowTips;
constexpr int TipsDelayMs = 2500;

platform::Machine& CurrentMachine()
{
    return platform::Machine::Current();
}
} // namespace

TFrmMain::TFrmMain(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TFrmMain"));
    // The frame paints the rounded corners (radius 20); what lies outside them stays clear.
    setAttribute(Qt::WA_TranslucentBackground);
    BuildWidgets();
    ConnectSignals();
    // The tips window appears once, 2500 ms after construction, and only when the show-tips item
    // is set; otherwise m_tipsTimer stays null.
    if (TSettingsManager::ReadBool(ShowTipsItem)) {
        m_tipsTimer = new QTimer(this);
        m_tipsTimer->setObjectName(QStringLiteral("tmrTips"));
        m_tipsTimer->setSingleShot(true);
        m_tipsTimer->setInterval(TipsDelayMs);
        connect(m_tipsTimer, &QTimer::timeout, this, &TFrmMain::ShowTipWindow);
        m_tipsTimer->start();
    }
    // This runs before any page window or modal opener is registered, so items that need one are
    // reported unavailable until RegisterPage or SetModalWindow supplies it.
    UpdateAvailability();
    UpdatePageCommands();
    Retranslate(); // shows the summary too
}

TFrmMain::~TFrmMain()
{
    // Stopping here covers destruction without a close event; after closeEvent has stopped the
    // work, m_background is already null and this does nothing more.
    StopBackgroundWork();
    // A floated page window has no parent; it goes with the main window all the same.
    for (int page = 1; page < PageCount; ++page)
        if (TFloatingForm* window = m_pages.Window(page); window && window->Floating())
            delete window;
}

void TFrmMain::BuildWidgets()
{
    resize(1000, 700);
    setMinimumSize(900, 640);
    // The outer layout has no margins, so the frame covers the whole window.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QWidget(this);
    frame->setObjectName(QStringLiteral("pnlFrame"));
    frame->setAttribute(Qt::WA_StyledBackground);
    outer->addWidget(frame);

    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_title = new TTitleBar(frame);
    layout->addWidget(m_title);

    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    m_groupBar = new TGroupBar(frame);
    m_groupBar->setFixedWidth(250);
    body->addWidget(m_groupBar);
    m_pageArea = new QStackedWidget(frame);
    m_pageArea->setObjectName(QStringLiteral("pnlPages"));
    m_pageArea->setAttribute(Qt::WA_StyledBackground);
    // One empty container per page, added in page order so that the stack index and the page
    // number coincide; ShowPage relies on this when it calls setCurrentIndex(page) and when it
    // docks a window into PageWidget(page).
    for (int page = 0; page < PageCount; ++page) {
        auto* pageWidget = new QWidget(m_pageArea);
        pageWidget->setObjectName(QStringLiteral("page%1").arg(page));
        pageWidget->setProperty("pageNumber", page);
        auto* pageLayout = new QVBoxLayout(pageWidget);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        m_pageArea->addWidget(pageWidget);
    }
    m_home = new THomePage(PageWidget(HomePage));
    PageWidget(HomePage)->layout()->addWidget(m_home);
    body->addWidget(m_pageArea, 1);
    layout->addLayout(body, 1);

    m_tray = new TTrayIcon(this);
    // The tray may open the main window only when that window is hidden or minimised and the
    // window of page 1 is not floating.
    m_tray->CanOpen = [this] {
        const TFloatingForm* wizard = m_pages.Window(1);
        return (!isVisible() || isMinimized()) && !(wizard && wizard->Floating());
    };
    m_tray->Show();
}

void TFrmMain::ConnectSignals()
{
    connect(m_title, &TTitleBar::HomeClicked, this, [this] { ShowPage(HomePage); });
    connect(m_title, &TTitleBar::PopupClicked, this, &TFrmMain::PopupWindow);
    connect(m_title, &TTitleBar::MinimizeClicked, this, &TFrmMain::MinimizeApplication);
    connect(m_title, &TTitleBar::CloseClicked, this, &TFrmMain::TryClose);
    connect(m_groupBar, &TGroupBar::ItemTriggered, this, &TFrmMain::TriggerItem);
    connect(m_groupBar, &TGroupBar::GroupClosed, this, [this] { ShowPage(HomePage); });

    connect(m_home, &THomePage::SupportHomeClicked, this, [] { OpenSupportHome(CurrentMachine()); });
    connect(m_home, &THomePage::FaqClicked, this, [] { OpenFaq(CurrentMachine()); });
    connect(m_home, &THomePage::SupportTicketClicked, this, [] { OpenSupportTicket(CurrentMachine()); });
    connect(m_home, &THomePage::LiveUpdateClicked, this, [] { RunLiveUpdate(CurrentMachine()); });

    connect(m_tray, &TTrayIcon::OpenRequested, this, &TFrmMain::RestoreFromTray);
    connect(m_tray, &TTrayIcon::HelpContentsRequested, this, [] { OpenHelpFile(CurrentMachine()); });
    connect(m_tray, &TTrayIcon::OnlineSupportRequested, this, [] { OpenSupportHome(CurrentMachine()); });
    connect(m_tray, &TTrayIcon::OnlineFaqRequested, this, [] { OpenFaq(CurrentMachine()); });
    connect(m_tray, &TTrayIcon::SupportTicketRequested, this, [] { OpenSupportTicket(CurrentMachine()); });
    connect(m_tray, &TTrayIcon::ExitRequested, this, &TFrmMain::TryClose);
}

QWidget* TFrmMain::PageWidget(int page) const
{
    // Out-of-range page numbers give null instead of reaching the stack.
    return TPageTable::Valid(page) ? m_pageArea->widget(page) : nullptr;
}

void TFrmMain::RegisterPage(int page, TFloatingForm* window)
{
    // A registered window stays hidden until ShowPage docks and shows it; docking it back after it
    // floated out brings the main window up again.
    m_pages.Register(page, window);
    if (window) {
        window->hide();
        window->OnDockedAgain = [this] { RestoreApplication(); };
    }
    UpdateAvailability();
}

void TFrmMain::SetModalWindow(TNavAction action, std::function<void()> open)
{
    // A later call for the same action replaces the earlier opener.
    m_modals[action] = std::move(open);
    UpdateAvailability();
}

bool TFrmMain::ItemAvailable(const TNavItem& item) const
{
    // Page items need a registered window, modal tools need a registered opener, and the other
    // three actions are always available.
    switch (item.action) {
    case TNavAction::Page:
        return m_pages.HasWindow(item.page);
    case TNavAction::PluginsWizard:
    case TNavAction::ProfilesManager:
        return m_modals.contains(item.action);
    case TNavAction::PerformanceMonitor:
    case TNavAction::SystemRestore:
    case TNavAction::Help:
        break;
    }
    return true;
}

void TFrmMain::UpdateAvailability()
{
    m_groupBar->UpdateAvailability([this](const TNavItem& item) { return ItemAvailable(item); });
}

void TFrmMain::UpdatePageCommands()
{
    m_title->SetPageCommandsEnabled(ActivePage() != HomePage);
}

bool TFrmMain::ShowPage(int page, int mode)
{
    if (!TPageTable::Valid(page))
        return false;
    if (TFloatingForm* window = m_pages.Window(page)) {
        if (!m_pages.Docked(page)) {
            // Docking happens only on the first show or after the window floated out; later shows
            // reuse the docked window.
            window->DockInto(PageWidget(page), this);
            m_pages.SetDocked(page);
        }
        window->SetPageMode(mode);
        window->show();
    }
    // The window is docked, given its mode and shown before the page table is asked to switch; the
    // stack and the page commands change only when SwitchTo succeeds.
    if (!m_pages.SwitchTo(page))
        return false;
    m_pageArea->setCurrentIndex(page);
    UpdatePageCommands();
    return true;
}

void TFrmMain::TriggerItem(int group, int item)
{
    // Both indices are range-checked against the navigation table, so out-of-range signals do
    // nothing.
    const auto groups = NavigationGroups();
    if (group < 0 || group >= static_cast<int>(groups.size()))
        return;
    const auto items = groups[static_cast<std::size_t>(group)].items;
    if (item < 0 || item >= static_cast<int>(items.size()))
        return;
    const TNavItem& chosen = items[static_cast<std::size_t>(item)];
    if (!ItemAvailable(chosen))
        return;
    // Gated items ask for the settings password only after the availability check passes, so an
    // unavailable item never shows the dialog.
    if (chosen.gated && !CheckSettingsPassword())
        return;
    switch (chosen.action) {
    case TNavAction::Page:
        ShowPage(chosen.page, chosen.mode);
        break;
    case TNavAction::PerformanceMonitor:
        OpenPerformanceMonitor(CurrentMachine());
        break;
    case TNavAction::SystemRestore:
        OpenSystemRestore(CurrentMachine());
        break;
    case TNavAction::Help:
        OpenHelpFile(CurrentMachine());
        break;
    case TNavAction::PluginsWizard:
    case TNavAction::ProfilesManager:
        // The opener exists here because ItemAvailable found this action in m_modals; without that
        // check, operator[] would insert an empty function and call it.
        m_modals[chosen.action]();
        break;
    }
}

bool TFrmMain::CheckSettingsPassword()
{
    // While the gate is open, no dialog is shown; a cancelled dialog leaves the gate locked and
    // refuses the item.
    if (m_gate.Open())
        return true;
    TFrmPassword dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    m_gate.Unlock();
    return true;
}

bool TFrmMain::AnyPageFloating() const
{
    for (int page = 1; page < PageCount; ++page)
        if (const TFloatingForm* window = m_pages.Window(page); window && window->Floating())
            return true;
    return false;
}

void TFrmMain::PopupWindow()
{
    TFloatingForm* window = m_pages.Window(ActivePage());
    // Nothing happens on the home page, for a page without a window, or for a window that is
    // already floating.
    if (ActivePage() == HomePage || !window || window->Floating())
        return;
    // Once the page has floated out, the main window minimises.
    window->FloatOut();
    MinimizeApplication();
}

void TFrmMain::MinimizeApplication()
{
    if (TTrayIcon::Available())
        hide(); // only the notification-area icon remains
    else
        showMinimized(); // no notification area: keep a taskbar entry to come back by
}

void TFrmMain::RestoreApplication()
{
    // Clearing the minimised state first, then showNormal, raise and activateWindow, brings the
    // window back whether it was hidden or minimised.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    showNormal();
    raise();
    activateWindow();
}

void TFrmMain::RestoreFromTray()
{
    // While any page window floats, the tray's Open leaves the main window hidden, in line with
    // CanOpen.
    if (AnyPageFloating())
        return;
    RestoreApplication();
}

void TFrmMain::BringToFront()
{
    // The first floating page window, in page order, comes forward instead of the main window.
    for (int page = 1; page < PageCount; ++page)
        if (TFloatingForm* window = m_pages.Window(page); window && window->Floating()) {
            window->showNormal();
            window->raise();
            window->activateWindow();
            return;
        }
    RestoreApplication();
}

void TFrmMain::StartInTray()
{
    MinimizeApplication();
}

bool TFrmMain::TryClose()
{
    return close();
}

void TFrmMain::closeEvent(QCloseEvent* event)
{
    // The checks and the shutdown steps run once; after m_closing is set, later close events are
    // accepted straight away.
    if (!m_closing) {
        // An unset CanCloseProgram allows closing; either refusal ignores the event and leaves
        // everything running.
        const bool programMayClose = !CanCloseProgram || CanCloseProgram();
        if (!programMayClose || !m_pages.CanLeaveActivePage()) {
            event->ignore();
            return;
        }
        m_closing = true;
        for (int page = 1; page < PageCount; ++page)
            if (TFloatingForm* window = m_pages.Window(page))
                window->hide();
        if (m_tip)
            m_tip->close();
        if (m_tipsTimer)
            m_tipsTimer->stop();
        StopBackgroundWork();
    }
    event->accept();
    QWidget::closeEvent(event);
    // ProgramClosed is emitted on every accepted close event.
    emit ProgramClosed();
}

void TFrmMain::StartBackgroundWork()
{
    // A second call, or a call made while closing, does nothing.
    if (m_background || m_closing)
        return;
    auto work = std::make_unique<core::TBackgroundWork>();
    // The runs' thread posts behind whatever the window is doing; a window gone meanwhile
    // drops the call.
    work->OnRunEnded = [this] { QMetaObject::invokeMethod(this, &TFrmMain::RefreshSummary, Qt::QueuedConnection); };
    // Acquire reports who does the work. Only with ThisProcess is the object kept and started; in
    // the other cases it is destroyed when this function returns, and the home page shows a note.
    m_backgroundOwner = work->Acquire(CurrentMachine());
    if (*m_backgroundOwner == core::TBackgroundOwner::ThisProcess) {
        m_background = std::move(work);
        m_background->QueueStartupRun();
        m_background->Start();
        // The desktop session's commit-data request runs the shutdown hook through SessionEnding.
        connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { SessionEnding(); });
    }
    ShowBackgroundNote();
}

void TFrmMain::SessionEnding()
{
    if (m_background)
        m_background->RunShutdownHook();
}

void TFrmMain::StopBackgroundWork()
{
    // A run in progress ends at its next object, keeping the statistics of what it erased.
    if (m_background)
        m_background->Stop();
    // Reset destroys the work object; with m_background null, a repeated call does nothing
    // further.
    m_background.reset();
}

void TFrmMain::ShowBackgroundNote()
{
    const char* key = nullptr;
    // Only OtherProcess and NoLock have a note; ThisProcess, or no owner yet, clears the note.
    if (m_backgroundOwner == core::TBackgroundOwner::OtherProcess)
        key = "strLX_CAPTION960";
    else if (m_backgroundOwner == core::TBackgroundOwner::NoLock)
        key = "strLX_CAPTION961";
    m_home->SetBackgroundNote(key ? QString::fromStdString(Msg(key)) : QString());
}

void TFrmMain::showEvent(QShowEvent* event)
{
    ShowRandomTip();
    QWidget::showEvent(event);
}

void TFrmMain::changeEvent(QEvent* event)
{
    // A language change resets every caption. For a minimise, the hide is posted with a zero
    // delay, so it runs after this state change has been handled.
    if (event->type() == QEvent::LanguageChange) {
        Retranslate();
    } else if (event->type() == QEvent::WindowStateChange && isMinimized() && TTrayIcon::Available()) {
        // Minimised by the window manager: go to the notification area as the image does.
        QTimer::singleShot(0, this, &QWidget::hide);
    }
    QWidget::changeEvent(event);
}

void TFrmMain::Retranslate()
{
    // The constructor also calls this, which is where the summary and the background note first
    // appear.
    setWindowTitle(QString::fromStdString(Msg("strLX_CAPTION500")));
    ShowBackgroundNote();
    // The size units follow the language.
    RefreshSummary();
}

void TFrmMain::ShowRandomTip()
{
    // Each show of the main window picks a new tip; when there is no tip, the home page's tip text
    // is cleared.
    const auto tip = RandomTip(CurrentMachine());
    m_home->SetTip(tip ? QString::fromStdString(*tip) : QString());
}

void TFrmMain::RefreshSummary()
{
    const TEraseSummary summary;
    // The eight values follow the order of the home page's summary slots: the last run's Internet,
    // Windows, Plug-ins and E-Mail totals, then the four cleaners.
    const std::array<std::int64_t, SummaryValueCount> values{summary.LastJob[GroupInternet],
                                                             summary.LastJob[GroupWindows],
                                                             summary.LastJob[GroupPlugins],
                                                             summary.LastJob[GroupEMail],
                                                             summary.ObsoleteCleaner,
                                                             summary.DuplicateCleaner,
                                                             summary.BSCleaner,
                                                             summary.FShredder};
    for (std::size_t i = 0; i < values.size(); ++i)
        m_home->SetSummaryValue(i, QString::fromStdString(FormatByteCount("%d", values[i])));
    // A zero date, meaning no erase recorded yet, shows as an empty text; otherwise the date is
    // formatted in the user's locale.
    const std::string date = summary.LastEraseDate == 0
                                 ? std::string()
                                 : platform::FormatDateTime("dddd, mmmm dd, yyyy",
                                                            summary.LastEraseDate,
                                                            CurrentMachine().Clock().UserLocale());
    m_home->SetLastEraseDate(QString::fromStdString(date));
}

TFrmTip& TFrmMain::TipWindow()
{
    // Created on first use with the main window as parent, and reused afterwards.
    if (!m_tip)
        m_tip = new TFrmTip(this);
    return *m_tip;
}

void TFrmMain::ShowTipWindow()
{
    // The timer is stopped in case the window was asked for before the delay ran out.
    if (m_tipsTimer)
        m_tipsTimer->stop();
    TFrmTip& tip = TipWindow();
    tip.show();
    tip.raise();
}

} // namespace lumexa::core::ui
