#pragma once

#include <array>

#include "core/ui/FloatingForm.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QTimeEdit;

// "Program Settings" (page 18, "Settings" -> "Preferences"): the program's own behaviour (start-up,
// logging, the settings password), the secure-erasing method of the tracks eraser and the file
// shredder, and the cleaning schedule. Everything is read when the page is shown and stored when
// it is left; an invalid password entry stores nothing of the visit.
namespace lumexa::core::ui {

inline constexpr int ProgramOptionsPage = 18;

class TFrmProgramOptions : public TFloatingForm
{
    Q_OBJECT

public:
    explicit TFrmProgramOptions(QWidget* parent = nullptr);

    void PageShown() override;
    void PageLeft() override;

    // "Save Schedule": the schedule tab's items, then the statistics again.
    void SaveSchedule();

protected:
    void Retranslate() override;

private:
    QWidget* BuildOptionsTab();
    QWidget* BuildSecureErasingTab();
    QWidget* BuildScheduleTab();
    QWidget* BuildStatistics();

    void Load();
    // False (with the reason shown and the focus on the field) when the password entry is invalid.
    bool PasswordEntryValid();
    void Save();
    void ShowStatistics();
    void UpdateGroups();
    void SecureErasingClicked(bool checked);

    QTabWidget* m_tabs = nullptr;

    // "Program Options"
    QCheckBox* m_startInTray = nullptr;
    QCheckBox* m_splash = nullptr;
    QCheckBox* m_showSummary = nullptr;
    QCheckBox* m_closeAfterErasing = nullptr;
    QCheckBox* m_showTips = nullptr;
    QCheckBox* m_enablePassword = nullptr;
    QCheckBox* m_disableLogging = nullptr;
    QCheckBox* m_explorerMenu = nullptr;
    QCheckBox* m_loadAtStartup = nullptr;
    QGroupBox* m_passwordGroup = nullptr;
    QLabel* m_passwordLabel = nullptr;
    QLabel* m_confirmLabel = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_confirm = nullptr;

    // "Secure Erasing"
    QCheckBox* m_secureErasing = nullptr;
    QButtonGroup* m_methods = nullptr;
    std::array<QRadioButton*, 5> m_methodButtons{};
    QGroupBox* m_customGroup = nullptr;
    QLabel* m_passesLabel = nullptr;
    QSpinBox* m_passes = nullptr;
    QCheckBox* m_scramble = nullptr;
    QButtonGroup* m_patterns = nullptr;
    std::array<QRadioButton*, 3> m_patternButtons{};

    // "Tracks Erasing Schedule"
    QCheckBox* m_scheduleEnabled = nullptr;
    QGroupBox* m_intervalGroup = nullptr;
    QButtonGroup* m_kinds = nullptr;
    std::array<QRadioButton*, 4> m_kindButtons{};
    QStackedWidget* m_kindPages = nullptr;
    QLabel* m_onceLabel = nullptr;
    QDateEdit* m_onceDate = nullptr;
    QLabel* m_onceTimeLabel = nullptr;
    QTimeEdit* m_onceTime = nullptr;
    QLabel* m_hourlyLabel = nullptr;
    QComboBox* m_hours = nullptr;
    QLabel* m_hourlyNote = nullptr;
    QLabel* m_dailyLabel = nullptr;
    QSpinBox* m_days = nullptr;
    QLabel* m_daysUnit = nullptr;
    QLabel* m_dailyTimeLabel = nullptr;
    QTimeEdit* m_dailyTime = nullptr;
    QLabel* m_weeklyLabel = nullptr;
    QSpinBox* m_weeks = nullptr;
    QLabel* m_weeksUnit = nullptr;
    QLabel* m_weeklyTimeLabel = nullptr;
    QTimeEdit* m_weeklyTime = nullptr;
    QLabel* m_onDaysLabel = nullptr;
    std::array<QCheckBox*, 7> m_weekdays{};
    QGroupBox* m_autoGroup = nullptr;
    QCheckBox* m_onStartup = nullptr;
    QCheckBox* m_onShutdown = nullptr;
    QPushButton* m_saveSchedule = nullptr;

    // "Statistics"
    QGroupBox* m_statistics = nullptr;
    QLabel* m_lastRunCaption = nullptr;
    QLabel* m_lastRun = nullptr;
    QLabel* m_nextRunCaption = nullptr;
    QLabel* m_nextRun = nullptr;
};

} // namespace lumexa::core::ui
