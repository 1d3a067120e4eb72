#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "core/ui/FloatingForm.h"

class QAction;
class QIcon;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace lumexa::identity {
class TDMProxy;
class TProxifier;
class TProxyUpdater;
class TSettings;
} // namespace lumexa::identity

// "IP Concealer" (page 5): the machine's identity and the masked address, the proxy menu, and
// "Start"/"Stop" of the concealer. It owns what the concealer is made of (the settings, the proxy
// list, the proxifier, the updater); the settings page works on the same objects.
namespace lumexa::identity::ui {

inline constexpr int IPConcealerPage = 5;

// The country's flag (Debian's famfamfam-flag-png, read when first asked for), centred on 16 x 16;
// an empty "unknown" picture for a country without one or where the flags are not installed.
QIcon FlagIcon(const std::string& alpha2);

class TFrmIPConcealer : public core::ui::TFloatingForm
{
    Q_OBJECT

public:
    explicit TFrmIPConcealer(QWidget* parent = nullptr);
    // Switches the concealer off and saves the settings; IPConcealStatus stays as it was, so a
    // concealer left on comes on again at the next start.
    ~TFrmIPConcealer() override;

    // One second after creation: the proxy menu, the stored proxy, the update question and the
    // automatic start (public for the tests, which do not wait for the timer).
    void StartUpStep();
    // "Start" and "Stop". Start shows the failure (the error window) and leaves the concealer off.
    bool Start();
    void Stop();
    // "&Exit": switches the concealer off (a watchdog ends the process if that hangs for four
    // seconds) and closes the program.
    void Exit();
    // Shows a proxy (id > 0 and listed) or "No IP Selected"; unless `keepSettings`, the settings
    // take the choice.
    void SelectProxy(int id, bool keepSettings);
    // Rebuilds the proxy menu from the list.
    void BuildProxyMenu();
    // True while the proxy list is being updated (the program may not close then).
    bool Busy() const;
    // Runs an update and waits for it, the window repainting meanwhile.
    void RunUpdate();

    TSettings& Settings() { return *m_settings; }
    TDMProxy* Proxies() { return m_proxies.get(); }
    TProxifier& Proxifier() { return *m_proxifier; }
    TProxyUpdater* Updater() { return m_updater.get(); }

protected:
    void Retranslate() override;

private:
    void UpdateButtons();
    void ShowMachineIp(const QString& text);

    std::unique_ptr<TSettings> m_settings;
    std::unique_ptr<TDMProxy> m_proxies;
    std::unique_ptr<TProxifier> m_proxifier;
    std::unique_ptr<TProxyUpdater> m_updater;

    QLabel* m_maskedIpCaption = nullptr;
    QLabel* m_maskedIp = nullptr;
    QLabel* m_countryCaption = nullptr;
    QLabel* m_country = nullptr;
    QLabel* m_machineIpCaption = nullptr;
    QLabel* m_machineIp = nullptr;
    QLabel* m_computerCaption = nullptr;
    QLabel* m_computer = nullptr;
    QLabel* m_userCaption = nullptr;
    QLabel* m_user = nullptr;
    QLabel* m_workgroupCaption = nullptr;
    QLabel* m_workgroup = nullptr;
    QLabel* m_macCaption = nullptr;
    QLabel* m_mac = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_stop = nullptr;
    QToolButton* m_selectIp = nullptr;
    QMenu* m_proxyMenu = nullptr;
    QAction* m_stopAction = nullptr;
    QAction* m_settingsAction = nullptr;
    QAction* m_exitAction = nullptr;
    QLabel* m_disconnecting = nullptr;
    QProgressBar* m_progress = nullptr;
    int m_selectedId = 0;
    // The country code of every proxy on the menu, for the flag of the one chosen.
    std::map<int, std::string> m_countryOfProxy;
    // The request for the machine's address as the world sees it; ended when the window goes.
    std::atomic<bool> m_closing{false};
    std::thread m_echo;
};

} // namespace lumexa::identity::ui
