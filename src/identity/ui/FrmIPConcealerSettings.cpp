/*
 * Builds the concealer's settings page in three tabs: the browsers, the proxy choice with the list
 * update, and the port with the download counter. It writes the choices back through the concealer
 * window's settings, proxifier and proxy list. LoadForm fills the widgets once, on the first
 * PageShown. Apply stops an active proxifier, stores the port, the browser ticks and the proxy id,
 * saves, and starts the proxifier again. A 500 ms timer drives Refresh, which updates the counter
 * and, during an update, the status and progress; two seconds after the updater stops,
 * FinishUpdate rebuilds the concealer's menu and reloads the page.
 */
#include "identity/ui/FrmIPConcealerSettings.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/MessageTable.h"
#include "core/ui/PageText.h"
#include "identity/Browsers.h"
#include "identity/Proxifier.h"
#include "identity/ProxyList.h"
#include "identity/ProxyUpdater.h"
#include "identity/Settings.h"
#include "identity/ui/FrmIPConcealer.h"
#include "platform/Dialogs.h"

namespace lumexa::identity::ui {

using core::Msg;
using core::ui::Text;

namespace {

// Period of the Refresh timer, so the download counter and the update display are at most this
// much behind the real values.
constexpr int RefreshMs = 500;
// Item data role on the browser rows that holds the browser's EnabledEntry string, by which Apply
// finds the browser again.
constexpr int BrowserRole = Qt::UserRole + 1;
// The radio buttons' ids are the RemoteProxyType they stand for.
constexpr int ChoiceNone = RemoteProxyNone;
constexpr int ChoicePremium = RemoteProxyPremium;
constexpr int ChoicePublic = RemoteProxyPublic;

// True for the three browsers whose EnabledEntry names the shared system-proxy setting, which
// Apply switches together.
bool IsSystemProxyBrowser(const TBrowserImpl& browser)
{
    const std::string& entry = browser.EnabledEntry();
    return entry == "UseProxyIE" || entry == "UseProxySafari" || entry == "UseProxyChrome";
}

// Refills a combo with one flagged item per entry, with the entry's Id as item data, and selects
// the item whose Id equals `selected`. If several match, the last one wins. If none matches, the
// first item is selected, or nothing when the list is empty. For example, ids 4, 9 and 12 with
// selected 9 give index 1, and selected 0 gives index 0.
void Fill(QComboBox* list, const std::vector<TProxyListEntry>& entries, int selected)
{
    list->clear();
    int index = -1;
    for (const TProxyListEntry& entry : entries) {
        if (entry.Id == selected)
            index = list->count();
        list->addItem(FlagIcon(entry.Alpha2), QString::fromStdString(entry.Caption), entry.Id);
    }
    list->setCurrentIndex(index >= 0 ? index : (list->count() > 0 ? 0 : -1));
}

} // namespace

// Creates every widget with empty texts; Retranslate at the end sets all captions, so it must stay
// after the last widget is made. The form holds a reference to the concealer window, which must
// outlive it.
TFrmIPConcealerSettings::TFrmIPConcealerSettings(TFrmIPConcealer& concealer, QWidget* parent)
    : TFloatingForm(parent)
    , m_concealer(concealer)
{
    setObjectName(QStringLiteral("TSettingsForm"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    // Retranslate names the tabs by index 0 to 2, so the three addTab calls below must keep this
    // order.
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("pgcSettings"));

    auto* browsersTab = new QWidget(m_tabs);
    auto* browsersLayout = new QVBoxLayout(browsersTab);
    m_browsersText = new QLabel(browsersTab);
    m_browsersText->setWordWrap(true);
    m_browsers = new QListWidget(browsersTab);
    m_browsers->setObjectName(QStringLiteral("clbBrowsers"));
    browsersLayout->addWidget(m_browsersText);
    browsersLayout->addWidget(m_browsers, 1);
    m_tabs->addTab(browsersTab, QString());

    auto* updateTab = new QWidget(m_tabs);
    auto* updateLayout = new QGridLayout(updateTab);
    m_updateCaption = new QLabel(updateTab);
    m_status = new QLabel(updateTab);
    m_status->setObjectName(QStringLiteral("lblUpdateStatus"));
    m_progress = new QProgressBar(updateTab);
    m_progress->setObjectName(QStringLiteral("pbUpdate"));
    m_update = new QPushButton(updateTab);
    m_update->setObjectName(QStringLiteral("btnUpdateProxies"));
    // Status and progress stay hidden until Refresh sees an update in progress.
    m_status->hide();
    m_progress->hide();
    updateLayout->addWidget(m_updateCaption, 0, 0, 1, 2);
    updateLayout->addWidget(m_status, 1, 0, 1, 2);
    updateLayout->addWidget(m_progress, 2, 0);
    updateLayout->addWidget(m_update, 2, 1);
    // The group makes the three radio buttons exclusive, and Apply reads the checked one back
    // through checkedId.
    m_choice = new QButtonGroup(this);
    m_noProxy = new QRadioButton(updateTab);
    m_noProxy->setObjectName(QStringLiteral("rbNoProxy"));
    m_premium = new QRadioButton(updateTab);
    m_premium->setObjectName(QStringLiteral("rbPremiumProxies"));
    m_public = new QRadioButton(updateTab);
    m_public->setObjectName(QStringLiteral("rbPublicProxies"));
    m_choice->addButton(m_noProxy, ChoiceNone);
    m_choice->addButton(m_premium, ChoicePremium);
    m_choice->addButton(m_public, ChoicePublic);
    m_premiumList = new QComboBox(updateTab);
    m_premiumList->setObjectName(QStringLiteral("cmbPremiumProxies"));
    m_publicList = new QComboBox(updateTab);
    m_publicList->setObjectName(QStringLiteral("cmbPublicProxies"));
    updateLayout->addWidget(m_noProxy, 3, 0, 1, 2);
    updateLayout->addWidget(m_premium, 4, 0);
    updateLayout->addWidget(m_premiumList, 4, 1);
    updateLayout->addWidget(m_public, 5, 0);
    updateLayout->addWidget(m_publicList, 5, 1);
    updateLayout->setRowStretch(6, 1);
    updateLayout->setColumnStretch(1, 1);
    m_tabs->addTab(updateTab, QString());

    auto* advancedTab = new QWidget(m_tabs);
    auto* advancedLayout = new QGridLayout(advancedTab);
    m_portCaption = new QLabel(advancedTab);
    m_port = new QSpinBox(advancedTab);
    m_port->setObjectName(QStringLiteral("spnPort"));
    // The full TCP port range, so the uint16_t cast in Apply never truncates.
    m_port->setRange(0, 65535);
    m_downloadedCaption = new QLabel(advancedTab);
    m_downloaded = new QLabel(advancedTab);
    m_downloaded->setObjectName(QStringLiteral("lblTotalDownloaded"));
    advancedLayout->addWidget(m_portCaption, 0, 0);
    advancedLayout->addWidget(m_port, 0, 1);
    advancedLayout->addWidget(m_downloadedCaption, 1, 0);
    advancedLayout->addWidget(m_downloaded, 1, 1);
    advancedLayout->setRowStretch(2, 1);
    advancedLayout->setColumnStretch(2, 1);
    m_tabs->addTab(advancedTab, QString());
    layout->addWidget(m_tabs, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_apply = new QPushButton(this);
    m_apply->setObjectName(QStringLiteral("btnApply"));
    buttons->addWidget(m_apply);
    layout->addLayout(buttons);

    connect(m_apply, &QPushButton::clicked, this, &TFrmIPConcealerSettings::Apply);
    connect(m_update, &QPushButton::clicked, this, &TFrmIPConcealerSettings::UpdateProxies);
    // Any toggle re-runs UpdateLists, so only the combo of the checked choice can be edited.
    connect(m_choice, &QButtonGroup::idToggled, this, [this] { UpdateLists(); });
    // The timer runs for the form's whole life, including while the page is hidden.
    m_timer = new QTimer(this);
    m_timer->setInterval(RefreshMs);
    connect(m_timer, &QTimer::timeout, this, &TFrmIPConcealerSettings::Refresh);
    m_timer->start();
    Retranslate();
}

// Loads only on the first visit, so later visits keep what the user left unapplied until
// FinishUpdate calls LoadForm again.
void TFrmIPConcealerSettings::PageShown()
{
    if (!m_loaded)
        LoadForm();
}

void TFrmIPConcealerSettings::PageLeft()
{
    // keepSettings is true, so the concealer window shows the stored proxy again without writing
    // to the settings.
    m_concealer.SelectProxy(m_concealer.Settings().RemoteProxyID(), true);
}

void TFrmIPConcealerSettings::LoadForm()
{
    // Set first, so a direct call also stops PageShown from loading again.
    m_loaded = true;
    TSettings& settings = m_concealer.Settings();
    m_port->setValue(settings.LocalProxyPort());
    m_browsers->clear();
    // Only installed browsers get a row; the version is appended after a space only when it is not
    // empty.
    for (const auto& browser : m_concealer.Proxifier().Tracker().Browsers()) {
        if (!browser->Installed())
            continue;
        auto* item = new QListWidgetItem(
            QString::fromStdString(browser->Name() + (browser->Version().empty() ? "" : " " + browser->Version())),
            m_browsers);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(browser->Enabled() ? Qt::Checked : Qt::Unchecked);
        item->setData(BrowserRole, QString::fromStdString(browser->EnabledEntry()));
    }
    // Any type other than premium or public falls back to the no-proxy button.
    const int type = settings.RemoteProxyType();
    (type == ChoicePremium ? m_premium : type == ChoicePublic ? m_public : m_noProxy)->setChecked(true);
    // Without a proxy list the combos keep their old contents. Both combos look up the same stored
    // id, and the one that lacks it falls back to its first item.
    if (TDMProxy* proxies = m_concealer.Proxies()) {
        Fill(m_premiumList, proxies->ComboEntries(false), settings.RemoteProxyID());
        Fill(m_publicList, proxies->ComboEntries(true), settings.RemoteProxyID());
    }
    // Called directly because setChecked emits idToggled only when a button's state actually
    // changes.
    UpdateLists();
    m_downloaded->setText(QString::fromStdString(FormatDownloaded(settings.Downloaded())));
}

void TFrmIPConcealerSettings::UpdateLists()
{
    m_premiumList->setEnabled(m_premium->isChecked());
    m_publicList->setEnabled(m_public->isChecked());
}

void TFrmIPConcealerSettings::Apply()
{
    TSettings& settings = m_concealer.Settings();
    TProxifier& proxifier = m_concealer.Proxifier();
    // The proxifier is stopped before any setting is written and restarted only if it was active,
    // so Start runs with the new values.
    const bool wasOn = proxifier.Active();
    if (wasOn)
        m_concealer.Stop();
    settings.SetLocalProxyPort(static_cast<std::uint16_t>(m_port->value()));

    // The three system-proxy browsers share one setting: ticking any of them redirects all three.
    const auto& browsers = proxifier.Tracker().Browsers();
    // First pass: systemProxy becomes true if any row of the three system-proxy browsers is
    // ticked. The second pass then also switches system-proxy browsers that are not installed and
    // have no row.
    bool systemProxy = false;
    for (int i = 0; i < m_browsers->count(); ++i) {
        const QListWidgetItem* item = m_browsers->item(i);
        const std::string entry = item->data(BrowserRole).toString().toStdString();
        for (const auto& browser : browsers)
            if (browser->EnabledEntry() == entry && IsSystemProxyBrowser(*browser) && item->checkState() == Qt::Checked)
                systemProxy = true;
    }
    for (const auto& browser : browsers)
        if (IsSystemProxyBrowser(*browser))
            (void)browser->SetEnabled(systemProxy);
    // Each row then writes its own tick to every browser with the same EnabledEntry. This pass
    // runs after the shared one, so a row's tick is the value its browser ends with.
    for (int i = 0; i < m_browsers->count(); ++i) {
        const QListWidgetItem* item = m_browsers->item(i);
        const std::string entry = item->data(BrowserRole).toString().toStdString();
        for (const auto& browser : browsers)
            if (browser->EnabledEntry() == entry)
                (void)browser->SetEnabled(item->checkState() == Qt::Checked);
    }

    const int choice = m_choice->checkedId();
    const QComboBox* list = choice == ChoicePremium ? m_premiumList : choice == ChoicePublic ? m_publicList : nullptr;
    // The id comes from the combo of the checked choice. No proxy, or a combo with no current
    // item, gives 0.
    const int id = list && list->currentIndex() >= 0 ? list->currentData().toInt() : 0;
    // Without a proxy list the id is not stored, but the port and browsers are still saved;
    // failures from SelectProxy and Save are ignored.
    if (TDMProxy* proxies = m_concealer.Proxies())
        (void)identity::SelectProxy(settings, *proxies, id);
    (void)settings.Save();
    if (wasOn)
        (void)m_concealer.Start();
}

void TFrmIPConcealerSettings::UpdateProxies()
{
    TProxyUpdater* updater = m_concealer.Updater();
    // Does nothing when there is no updater, an update is already running, or the user answers no.
    if (!updater || updater->Running() || !core::ui::AskYesNo(Msg("strVCS_MESSAGE_CONTENT009")))
        return;
    if (m_concealer.Proxifier().Active())
        m_concealer.Stop();
    // m_updating gates the update part of Refresh; Refresh clears it once the updater stops.
    m_updating = true;
    updater->SetActive(true);
    // Called at once, so the status and progress appear without waiting for the next timer tick.
    Refresh();
}

void TFrmIPConcealerSettings::Refresh()
{
    // The counter is refreshed on every tick, whether or not an update is in progress.
    m_downloaded->setText(QString::fromStdString(FormatDownloaded(m_concealer.Settings().Downloaded())));
    TProxyUpdater* updater = m_concealer.Updater();
    if (!updater || !m_updating)
        return;
    m_status->show();
    m_progress->show();
    m_status->setText(QString::fromStdString(updater->Status()));
    m_progress->setValue(updater->Percent());
    if (!updater->Running()) {
        // Cleared before scheduling, so later ticks return early and FinishUpdate is scheduled
        // only once per update.
        m_updating = false;
        // The display stays one more moment before the page takes the new list.
        QTimer::singleShot(2000, this, &TFrmIPConcealerSettings::FinishUpdate);
    }
}

// Relies on Updater() still being non-null, as Refresh saw it. It saves the settings, rebuilds the
// concealer's menu and shows the stored proxy again before LoadForm refills the combos from the
// new list.
void TFrmIPConcealerSettings::FinishUpdate()
{
    m_status->hide();
    m_progress->hide();
    m_concealer.Updater()->SetActive(false);
    // The updater found the chosen proxy again by its address, or chose none.
    TSettings& settings = m_concealer.Settings();
    (void)settings.Save();
    m_concealer.BuildProxyMenu();
    m_concealer.SelectProxy(settings.RemoteProxyID(), true);
    if (TDMProxy* proxies = m_concealer.Proxies())
        proxies->ClearFavorites();
    LoadForm();
    core::ui::Inform(Msg("strVCS_MESSAGE_CONTENT008"));
}

// The update tab and the update button share one caption id.
void TFrmIPConcealerSettings::Retranslate()
{
    setWindowTitle(Text("strVCS_CAPTION518"));
    m_tabs->setTabText(0, Text("strVCS_CAPTION519"));
    m_tabs->setTabText(1, Text("strVCS_CAPTION521"));
    m_tabs->setTabText(2, Text("strVCS_CAPTION525"));
    m_browsersText->setText(Text("strVCS_CAPTION520"));
    m_updateCaption->setText(Text("strVCS_CAPTION522"));
    m_update->setText(Text("strVCS_CAPTION521"));
    m_noProxy->setText(Text("strVCS_CAPTION523"));
    m_premium->setText(Text("strVCS_CAPTION524"));
    m_public->setText(Text("strVCS_CAPTION517"));
    m_portCaption->setText(Text("strVCS_CAPTION526"));
    m_downloadedCaption->setText(Text("strVCS_CAPTION527"));
    m_apply->setText(Text("strVCS_CAPTION528"));
}

} // namespace lumexa::identity::ui
