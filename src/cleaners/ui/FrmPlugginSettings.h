#pragma once

#include <vector>

#include "cleaners/Plugins.h"
#include "core/ui/FloatingForm.h"

class QAction;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

// "Plug-ins Settings" (page 24): which plug-ins of "Plugins" a cleaning run erases. The list
// shows the plug-ins of the chosen category, ticked when selected; "View" stores the ticks and
// lists the chosen category; leaving the page stores the ticks. Only a tick the user changed is
// written, and never into a file that did not load completely (that would drop every entry after
// the error): the user is told its selection could not be saved.
namespace lumexa::cleaners::ui {

inline constexpr int PluginsSettingsPage = 24;

class TFrmPlugginSettings : public core::ui::TFloatingForm
{
    Q_OBJECT

public:
    explicit TFrmPlugginSettings(QWidget* parent = nullptr);

    void PageShown() override;
    void PageLeft() override;

protected:
    void Retranslate() override;

private:
    // Lists the plug-ins under the chosen category.
    void ListPlugins();
    // Writes the ticks that differ from what was listed; one box per file that cannot be saved.
    void SaveSelection();
    void View();
    void CheckAll(bool checked);
    void ShowInformation();

    QLabel* m_categoryLabel = nullptr;
    QComboBox* m_category = nullptr;
    QPushButton* m_view = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton* m_selectAll = nullptr;
    QPushButton* m_removeAll = nullptr;
    QAction* m_information = nullptr;
    // The listed plug-ins, row for row, with the tick each had when listed.
    std::vector<TPluginListEntry> m_listed;
};

} // namespace lumexa::cleaners::ui
