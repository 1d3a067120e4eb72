#pragma once

#include <string>

#include "core/SettingsManager.h"
#include "core/ui/FloatingForm.h"

class QPushButton;
class QTreeWidget;

// "Windows Startup Manager" (page 21): the programs Windows starts at log-on from the six run
// keys, and the ones Lumexa keeps disabled, with "Refresh", "Enable", "Disable" and "Remove".
namespace lumexa::core::ui {

inline constexpr int StartUpManagerPage = 21;

enum class TStartUpAction
{
    Enable,
    Disable,
    Remove,
};

class TFrmWindowsStartUpManager : public TFloatingForm
{
    Q_OBJECT

public:
    explicit TFrmWindowsStartUpManager(QWidget* parent = nullptr);

    // Fills the list afresh: the active programs, then the disabled ones.
    void Refresh();
    // Asks, then acts on every selected row in list order, then fills the list again.
    void Act(TStartUpAction action);

protected:
    void Retranslate() override;

private:
    QTreeWidget* m_list = nullptr;
    QPushButton* m_refresh = nullptr;
    QPushButton* m_enable = nullptr;
    QPushButton* m_disable = nullptr;
    QPushButton* m_remove = nullptr;
    // The records the rows were made from; a row keeps its index. Acting on a row starts from its
    // record, never from the texts shown (a root the list cannot name would give a wrong key).
    TStartUpProgramArr m_records;
};

} // namespace lumexa::core::ui
