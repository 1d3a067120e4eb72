/*
 * Shows the address a chosen proxy presents, its country, the machine's public address and this
 * computer's identity fields, and lets the user pick a proxy and turn concealment on and off. The
 * constructor opens the proxy list, creates the proxifier and, only when the list opened, the
 * updater, then builds the widgets and starts a thread that fetches the public address and posts
 * it back to the GUI thread. One second later StartUpStep may offer a list update and turns
 * concealment back on if it was on before. Start and Stop end in UpdateButtons, which derives the
 * buttons' enabled states from the proxifier's Active flag. The destructor stops the thread, the
 * updater and the proxifier, then saves the settings.
 */
#include "identity/ui/FrmIPConcealer.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/MessageTable.h"
#include "core/ui/Application.h"
#include "core/ui/EventWait.h"
#include "core/ui/FrmMain.h"
#include "core/ui/PageText.h"
#include "identity/Proxifier.h"
#include "identity/ProxyList.h"
#include "identity/ProxyUpdater.h"
#include "identity/Settings.h"
#include "platform/Dialogs.h"
#include "platform/Host.h"
#include "platform/Machine.h"

namespace lumexa::identity::ui {

using core::Msg;
using core::ui::Text;

namespace {

// StartUpStep runs from the event loop this long after the constructor returns, so its dialogs
// come after the window is built.
constexpr int StartUpDelayMs = 1000;
constexpr const char* ConcealerCaption = "strVCS_MESSAGE_HEADER005";

// True only for a Yes answer; any other result counts as no.
bool AskConcealer(const std::string& text)
{
    return platform::Dialogs().MessageBox(
               {text, Msg(ConcealerCaption), platform::MessageIcon::Question, platform::MessageButtons::YesNo}) ==
           platform::DialogResult::Yes;
}

void InformConcealer(const std::string& text)
{
    platform::Dialogs().MessageBox(
        {text, Msg(ConcealerCaption), platform::MessageIcon::Information, platform::MessageButtons::Ok});
}

// The value can be selected with the mouse, so it can be copied but not edited.
QLabel* Value(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Where Debian's famfamfam-flag-png keeps its pictures, one per lower-case alpha-2 code.
constexpr const char* FlagsFolder = "/usr/share/flags/countries/16x11/";

} // namespace

// A flag of 16 by 11 pixels is centred on a transparent 16 by 16 square: (16 - 16) / 2 = 0 across
// and (16 - 11) / 2 = 2 down. A malformed code or a missing file still gives a blank icon, and it
// is cached too, so each code is looked up on disk once per process.
QIcon FlagIcon(const std::string& alpha2)
{
    static QHash<QString, QIcon> cache;
    const QString code = QString::fromStdString(alpha2).toLower();
    if (const auto found = cache.constFind(code); found != cache.constEnd())
        return *found;
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPixmap flag;
    // Only plain codes name a file: nothing from the list reaches the path otherwise.
    const bool plain = code.size() == 2 && code[0].isLetter() && code[1].isLetter();
    if (plain && flag.load(QString::fromLatin1(FlagsFolder) + code + QStringLiteral(".png"))) {
        QPainter painter(&picture);
        painter.drawPixmap((16 - flag.width()) / 2, (16 - flag.height()) / 2, flag);
    }
    return *cache.insert(code, QIcon(picture));
}

TFrmIPConcealer::TFrmIPConcealer(QWidget* parent)
    : TFloatingForm(parent)
    , m_settings(std::make_unique<TSettings>())
{
    setObjectName(QStringLiteral("TFrmIPConcealer"));
    // When the list cannot be opened the error is shown and m_proxies stays empty; every later use
    // of the list checks it, and no updater is created.
    if (auto opened = TDMProxy::Open(platform::Machine::Current()))
        m_proxies = std::move(*opened);
    else
        core::ui::TApplication::ShowUnhandledError(opened.ErrorMessage());
    // Constructed after m_settings, which the initializer list has already filled, because the
    // proxifier is given a reference to it.
    m_proxifier = std::make_unique<TProxifier>(*m_settings);
    if (m_proxies)
        m_updater = std::make_unique<TProxyUpdater>(*m_settings, *m_proxies);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    auto* grid = new QGridLayout;
    // Each call appends a caption and its value label as one grid row below the rows already
    // added.
    const auto row = [&](QLabel*& caption, QLabel*& value, const char* name) {
        caption = new QLabel(this);
        value = Value(this, name);
        const int at = grid->rowCount();
        grid->addWidget(caption, at, 0);
        grid->addWidget(value, at, 1);
    };
    row(m_maskedIpCaption, m_maskedIp, "lblMaskedIP");
    row(m_countryCaption, m_country, "lblCountry");
    row(m_machineIpCaption, m_machineIp, "lblMachineIP");
    row(m_computerCaption, m_computer, "lblComputerName");
    row(m_userCaption, m_user, "lblUserName");
    row(m_workgroupCaption, m_workgroup, "lblWorkgroup");
    row(m_macCaption, m_mac, "lblMACAddress");
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    m_selectIp = new QToolButton(this);
    m_selectIp->setObjectName(QStringLiteral("btnSelectIP"));
    m_selectIp->setPopupMode(QToolButton::InstantPopup);
    m_proxyMenu = new QMenu(m_selectIp);
    m_proxyMenu->setObjectName(QStringLiteral("pmiSelectProxy"));
    m_selectIp->setMenu(m_proxyMenu);
    m_start = new QPushButton(this);
    m_start->setObjectName(QStringLiteral("btnStart"));
    m_stop = new QPushButton(this);
    m_stop->setObjectName(QStringLiteral("btnStop"));
    buttons->addWidget(m_selectIp, 1);
    buttons->addWidget(m_start);
    buttons->addWidget(m_stop);
    layout->addLayout(buttons);
    m_disconnecting = new QLabel(this);
    m_disconnecting->setObjectName(QStringLiteral("lblDisconnecting"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("pbDisconnecting"));
    m_disconnecting->hide();
    m_progress->hide();
    layout->addWidget(m_disconnecting);
    layout->addWidget(m_progress);
    layout->addStretch(1);
    // The window's own menu (right button): "S&top", "Settin&gs" (nothing of its own) and "&Exit".
    m_stopAction = new QAction(this);
    m_stopAction->setObjectName(QStringLiteral("actStop"));
    m_settingsAction = new QAction(this);
    m_settingsAction->setObjectName(QStringLiteral("actSettings"));
    m_exitAction = new QAction(this);
    m_exitAction->setObjectName(QStringLiteral("actExit"));
    // With ActionsContextMenu, these actions form the window's right-button menu.
    addActions({m_stopAction, m_settingsAction, m_exitAction});
    setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(m_stopAction, &QAction::triggered, this, &TFrmIPConcealer::Stop);
    connect(m_exitAction, &QAction::triggered, this, &TFrmIPConcealer::Exit);
    // Start's result is only needed by callers that act on failure; the button ignores it.
    connect(m_start, &QPushButton::clicked, this, [this] { (void)Start(); });
    connect(m_stop, &QPushButton::clicked, this, &TFrmIPConcealer::Stop);

    // The program may not close while the list is being updated.
    if (auto* main = qobject_cast<core::ui::TFrmMain*>(parent)) {
        // The lambda captures this, which is why the destructor sets the hook back to nullptr
        // before the window goes.
        main->CanCloseProgram = [this] {
            if (!Busy())
                return true;
            InformConcealer(Msg("strVCS_MESSAGE_CONTENT004"));
            return false;
        };
    }

    Retranslate();
    const QString loading = Text("strVCS_CAPTION002");
    m_maskedIp->setText(loading);
    m_country->setText(loading);
    m_machineIp->setText(loading);
    const platform::MachineConfig& config = platform::Machine::Current().Config();
    m_computer->setText(QString::fromStdString(config.computer));
    m_user->setText(QString::fromStdString(config.user));
    m_workgroup->setText(QString::fromStdString(config.workgroup));
    m_mac->setText(QString::fromStdString(config.macAddress.empty() ? platform::HostMacAddress() : config.macAddress));
    // The address the world sees, from the vendor's echo page, without holding the window up.
    const std::string echo = UpdateUrl(config.ipEchoServer, "sp/getmyip.php");
    // The thread uses this, so the destructor sets m_closing, which HttpGet is given, and joins
    // before any member is destroyed. The text is posted with a queued connection so the label is
    // set on the GUI thread; when the fetch fails, the loading text stays.
    m_echo = std::thread([this, echo] {
        const auto body = HttpGet(echo, {}, &m_closing);
        if (body)
            QMetaObject::invokeMethod(
                this, [this, text = QString::fromStdString(*body)] { ShowMachineIp(text); }, Qt::QueuedConnection);
    });
    UpdateButtons();
    QTimer::singleShot(StartUpDelayMs, this, &TFrmIPConcealer::StartUpStep);
}

TFrmIPConcealer::~TFrmIPConcealer()
{
    // Set before the join so that a fetch still in progress can stop instead of holding the
    // destructor up.
    m_closing.store(true);
    if (m_echo.joinable())
        m_echo.join();
    if (auto* main = qobject_cast<core::ui::TFrmMain*>(parentWidget()))
        main->CanCloseProgram = nullptr;
    if (m_updater)
        m_updater->SetActive(false);
    (void)m_proxifier->SetActive(false, false);
    (void)m_settings->Save();
}

void TFrmIPConcealer::ShowMachineIp(const QString& text)
{
    m_machineIp->setText(text);
}

bool TFrmIPConcealer::Busy() const
{
    return m_updater && m_updater->Running();
}

void TFrmIPConcealer::StartUpStep()
{
    BuildProxyMenu();
    SelectProxy(m_settings->RemoteProxyID(), false);
    // The stored status is read through its own read-only settings object, not through m_settings.
    const bool wasOn = TSettings(TSettingsAccess::ReadOnly).IPConcealStatus();
    // An update is offered when concealment was on or the list holds no proxy at all (MaxProxyId
    // 0). After it the menu is rebuilt and the stored choice applied again, since the list may
    // have changed.
    if (m_proxies && (wasOn || m_proxies->MaxProxyId() == 0) && AskConcealer(Msg("strVCS_MESSAGE_CONTENT002"))) {
        RunUpdate();
        InformConcealer(Msg("strVCS_MESSAGE_CONTENT003"));
        BuildProxyMenu();
        SelectProxy(m_settings->RemoteProxyID(), false);
    }
    if (wasOn)
        (void)Start();
    UpdateButtons();
}

void TFrmIPConcealer::RunUpdate()
{
    if (!m_updater)
        return;
    m_updater->SetActive(true);
    // Keeps the event loop running until the updater stops; meanwhile Busy is true and
    // CanCloseProgram refuses to close.
    core::ui::WaitHandlingEvents([this] { return !m_updater->Running(); }, 100);
    m_updater->SetActive(false);
}

// The first action must be the no-proxy item, since SelectProxy checks or unchecks
// actions().front(). Premium proxies come first, then public ones, each under a submenu per
// location. A proxy whose location is not among its half's locations gets no item, though its
// country is still recorded for the select button's icon.
void TFrmIPConcealer::BuildProxyMenu()
{
    m_proxyMenu->clear();
    m_countryOfProxy.clear();
    QAction* none = m_proxyMenu->addAction(Text("strVCS_CAPTION001"));
    none->setObjectName(QStringLiteral("miNoProxy"));
    none->setCheckable(true);
    none->setChecked(m_selectedId <= 0);
    connect(none, &QAction::triggered, this, [this] { SelectProxy(0, false); });
    m_proxyMenu->addSeparator();
    if (!m_proxies)
        return;
    const TProxyMenu menu = m_proxies->Menu();
    for (const bool free : {false, true}) {
        const TProxyMenuHalf& half = free ? menu.Public : menu.Premium;
        QMenu* sub = m_proxyMenu->addMenu(Text(free ? "strVCS_CAPTION517" : "strVCS_CAPTION516"));
        sub->setObjectName(free ? QStringLiteral("miPublicProxies") : QStringLiteral("miPremiumProxies"));
        std::vector<std::pair<std::string, QMenu*>> locations;
        for (const auto& [location, count] : half.Locations)
            locations.emplace_back(location, sub->addMenu(QString::fromStdString(location)));
        for (const TProxyListEntry& proxy : half.Proxies) {
            m_countryOfProxy[proxy.Id] = proxy.Alpha2;
            for (const auto& [location, submenu] : locations) {
                if (location != proxy.Location)
                    continue;
                QAction* item = submenu->addAction(FlagIcon(proxy.Alpha2), QString::fromStdString(proxy.Caption));
                item->setData(proxy.Id);
                item->setEnabled(proxy.Enabled);
                connect(item, &QAction::triggered, this, [this, id = proxy.Id] { SelectProxy(id, false); });
                break;
            }
        }
    }
}

// Unless keepSettings is set, the choice goes through identity::SelectProxy with the settings, and
// an id the list does not know is passed on as 0. The window then shows the proxy that call
// returns, or the no-proxy captions when there is none.
void TFrmIPConcealer::SelectProxy(int id, bool keepSettings)
{
    std::optional<TProxyInfo> proxy = id > 0 && m_proxies ? m_proxies->GetProxy(id) : std::nullopt;
    if (!keepSettings && m_proxies)
        proxy = identity::SelectProxy(*m_settings, *m_proxies, proxy ? id : 0);
    m_selectedId = proxy ? id : 0;
    if (!m_proxyMenu->actions().isEmpty())
        m_proxyMenu->actions().front()->setChecked(m_selectedId <= 0);
    if (proxy) {
        m_selectIp->setText(QString::fromStdString(proxy->Name));
        const auto country = m_countryOfProxy.find(id);
        m_selectIp->setIcon(country != m_countryOfProxy.end() ? FlagIcon(country->second) : QIcon());
        m_maskedIp->setText(QString::fromStdString(proxy->Host));
        m_country->setText(QString::fromStdString(proxy->CountryName));
    } else {
        m_selectIp->setText(Text("strVCS_CAPTION001"));
        m_selectIp->setIcon(QIcon());
        m_maskedIp->setText(Text("strVCS_CAPTION001"));
        m_country->clear();
    }
}

// Running browser names are listed one per line under the question. A failed activation shows its
// error and returns false; failures for single browsers are shown but still return true, as
// concealment is on.
bool TFrmIPConcealer::Start()
{
    BuildProxyMenu();
    // Browsers that run ignore or overwrite the change: offer to close them.
    if (const auto running = m_proxifier->RunningBrowsers(); !running.empty()) {
        std::string names;
        for (const std::string& name : running)
            names += "\n" + name;
        const bool close =
            platform::Dialogs().MessageBox({Msg("strVCS_CAPTION534") + "\n" + names,
                                            Msg("strVCS_CAPTION533"),
                                            platform::MessageIcon::Question,
                                            platform::MessageButtons::YesNo}) == platform::DialogResult::Yes;
        if (close)
            m_proxifier->CloseBrowsers();
    }
    if (const platform::Status started = m_proxifier->SetActive(true); !started) {
        core::ui::TApplication::ShowUnhandledError(started.ErrorMessage());
        UpdateButtons();
        return false;
    }
    if (!m_proxifier->BrowserFailures().empty())
        core::ui::TApplication::ShowUnhandledError(m_proxifier->BrowserFailures());
    UpdateButtons();
    return true;
}

// The progress bar and label are shown and hidden within this one call, around the blocking
// deactivation.
void TFrmIPConcealer::Stop()
{
    m_disconnecting->show();
    m_progress->show();
    m_progress->setValue(50);
    (void)m_proxifier->SetActive(false);
    m_progress->setValue(100);
    m_disconnecting->hide();
    m_progress->hide();
    UpdateButtons();
}

// The flag is shared so the detached thread can still read it after this window is gone. It checks
// after 500 ms and again 3500 ms later, 4 s after Exit began; std::_Exit ends the process without
// destructors or exit handlers.
void TFrmIPConcealer::Exit()
{
    // Restoring the browsers must not keep the program from ending: if it hangs, the watchdog
    // ends the process four seconds later.
    auto stopped = std::make_shared<std::atomic<bool>>(false);
    std::thread([stopped] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        if (stopped->load())
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(3500));
        if (!stopped->load())
            std::_Exit(0);
    }).detach();
    Stop();
    stopped->store(true);
    // Closing is asked through the main window, so its CanCloseProgram hook still applies.
    if (auto* main = qobject_cast<core::ui::TFrmMain*>(parentWidget()))
        (void)main->TryClose();
}

// Every enabled state follows the proxifier alone; the proxy choice can only be changed while
// concealment is on.
void TFrmIPConcealer::UpdateButtons()
{
    const bool on = m_proxifier->Active();
    m_start->setEnabled(!on);
    m_stop->setEnabled(on);
    m_stopAction->setEnabled(on);
    m_selectIp->setEnabled(on);
}

// When a proxy is selected, the select button keeps that proxy's name instead of the translated
// caption.
void TFrmIPConcealer::Retranslate()
{
    setWindowTitle(Text("strVCS_CAPTION500"));
    m_maskedIpCaption->setText(Text("strVCS_CAPTION501"));
    m_countryCaption->setText(Text("strVCS_CAPTION502"));
    m_machineIpCaption->setText(Text("strVCS_CAPTION503"));
    m_computerCaption->setText(Text("strVCS_CAPTION504"));
    m_userCaption->setText(Text("strVCS_CAPTION505"));
    m_workgroupCaption->setText(Text("strVCS_CAPTION506"));
    m_macCaption->setText(Text("strVCS_CAPTION507"));
    m_start->setText(Text("strVCS_CAPTION508"));
    m_stop->setText(Text("strVCS_CAPTION509"));
    m_disconnecting->setText(Text("strVCS_CAPTION515"));
    m_stopAction->setText(Text("strVCS_CAPTION512"));
    m_settingsAction->setText(Text("strVCS_CAPTION513"));
    m_exitAction->setText(Text("strVCS_CAPTION514"));
    if (m_selectedId <= 0)
        m_selectIp->setText(Text("strVCS_CAPTION001"));
}

} // namespace lumexa::identity::ui
