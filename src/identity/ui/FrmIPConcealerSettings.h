#pragma once

#include "core/ui/FloatingForm.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTimer;

// "IP Concealer Settings" (page 25): the local port, the browsers to redirect, the proxy choice,
// and the proxy-list update. It works on the objects of the "IP Concealer" window.
namespace lumexa::identity::ui {

inline constexpr int IPConcealerSettingsPage = 25;

class TFrmIPConcealer;

class TFrmIPConcealerSettings : public core::ui::TFloatingForm
{
    Q_OBJECT

public:
    TFrmIPConcealerSettings(TFrmIPConcealer& concealer, QWidget* parent = nullptr);

    void PageShown() override;
    void PageLeft() override;

    // Fills the page from the settings: port, browsers, proxy choice, "Total downloaded:".
    void LoadForm();
    // "Apply": stops a running concealer, stores everything, starts it again.
    void Apply();
    // "Update Proxies": asks, stops the concealer and starts the update.
    void UpdateProxies();
    // The 500 ms refresh of the counter and the update display (public for the tests).
    void Refresh();

protected:
    void Retranslate() override;

private:
    void FinishUpdate();
    void UpdateLists();

    TFrmIPConcealer& m_concealer;
    QTabWidget* m_tabs = nullptr;
    QLabel* m_browsersText = nullptr;
    QListWidget* m_browsers = nullptr;
    QLabel* m_updateCaption = nullptr;
    QLabel* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_update = nullptr;
    QButtonGroup* m_choice = nullptr;
    QRadioButton* m_noProxy = nullptr;
    QRadioButton* m_premium = nullptr;
    QRadioButton* m_public = nullptr;
    QComboBox* m_premiumList = nullptr;
    QComboBox* m_publicList = nullptr;
    QLabel* m_portCaption = nullptr;
    QSpinBox* m_port = nullptr;
    QLabel* m_downloadedCaption = nullptr;
    QLabel* m_downloaded = nullptr;
    QPushButton* m_apply = nullptr;
    QTimer* m_timer = nullptr;
    bool m_loaded = false;
    bool m_updating = false;
};

} // namespace lumexa::identity::ui
