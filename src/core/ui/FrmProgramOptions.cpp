/*
 * Builds the Program Options page: three tabs, for general options, secure erasing and the
 * schedule, above a box showing the last and next scheduled runs. Load fills every control from
 * the settings items, the secure-delete options and the list of start-up programs. Save writes
 * them back, but first checks the password entry and stores nothing when that check fails.
 * PageShown reloads the controls on each visit and PageLeft saves; the schedule tab's button saves
 * only the schedule, through SaveSchedule. UpdateGroups keeps the password, custom-method and
 * interval boxes enabled only while the choice each depends on is set.
 */
#include "core/ui/FrmProgramOptions.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "core/Items.h"
#include "core/MessageTable.h"
#include "core/Schedule.h"
#include "core/SecureDeleteOptions.h"
#include "core/SettingsManager.h"
#include "core/ui/PageText.h"
#include "platform/Machine.h"
#include "platform/Registry.h"
#include "platform/Text.h"

namespace lumexa::core::ui {

namespace {

// The boxes of the first tab with their items, 25..31.
constexpr std::uint8_t StartInTrayItem = ItemStartInTray;
constexpr std::uint8_t SplashItem = ItemSplashScreen;
constexpr std::uint8_t ShowSummaryItem = 27;
constexpr std::uint8_t CloseAfterErasingItem = ItemCloseAfterErase;
constexpr std::uint8_t ShowTipsItem = ItemShowTips;
constexpr std::uint8_t DisableLoggingItem = ItemDisableLogging;
constexpr std::uint8_t PasswordEnabledItem = ItemPasswordEnabled;
constexpr std::uint8_t PasswordItem = ItemPassword;
// Both password edits accept at most 30 characters.
constexpr int PasswordMaxLength = 30;

// The schedule's items.
constexpr std::uint8_t ScheduleEnabledItem = 0;
constexpr std::uint8_t ScheduleKindItem = 1;
constexpr std::uint8_t OnceDateItem = 2;
constexpr std::uint8_t OnceTimeItem = 3;
constexpr std::uint8_t HourlyIndexItem = 4;
constexpr std::uint8_t DailyIntervalItem = 5;
constexpr std::uint8_t DailyTimeItem = 7;
constexpr std::uint8_t WeeklyIntervalItem = 8;
constexpr std::uint8_t WeeklyTimeItem = 9;
// Monday's item; the other six days follow it, so day i of the week, counting Monday as 0, is item
// 10 + i, and Sunday is item 16.
constexpr std::uint8_t MondayItem = 10;
constexpr std::uint8_t OnStartupItem = 23;
constexpr std::uint8_t OnShutdownItem = 24;

// The program's own start-up entry.
constexpr std::string_view RunKeyPath = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// ProgramStartsWithWindows recognises the entry by this name only.
constexpr std::string_view StartupName = "Lumexa";

// The method radios in their order on the page, with the method each stands for.
constexpr std::array<std::uint8_t, 5> MethodOfButton{MethodDoD, MethodGutmann, MethodNsa, MethodGost, MethodCustom};

// Object names of the day boxes, Monday first, in the same order as the day items from MondayItem
// on.
constexpr std::array<const char*, 7> WeekdayNames{
    "chkMonday", "chkTuesday", "chkWednesday", "chkThursday", "chkFriday", "chkSaturday", "chkSunday"};

// The start-up entry for this executable under the machine-wide Run key, marked active; Save
// passes it to SaveStartupProgram or DeleteStartupProgram depending on the box.
TStartUpProgram ProgramStartupRecord()
{
    TStartUpProgram record;
    record.RootKey = platform::HKEY_LOCAL_MACHINE;
    record.RootName = TSettingsManager::GetRootKeyName(record.RootKey);
    record.KeyPath = std::string(RunKeyPath);
    record.Name = std::string(StartupName);
    record.CommandLine = platform::Machine::Current().ExecutablePath();
    record.State = std::string(StartUpStateActive);
    return record;
}

// Any start-up program with StartupName as its name counts, whatever its command line or root key.
bool ProgramStartsWithWindows()
{
    TStartUpProgramArr list;
    TSettingsManager::ReadStartupPrograms(list);
    return std::any_of(
        list.begin(), list.end(), [](const TStartUpProgram& program) { return program.Name == StartupName; });
}

// A stored time of 0 shows as noon.
QTime TimeOrNoon(std::uint8_t item)
{
    // A stored 0 gives 12:00, which Save then writes back as a real time.
    const platform::TDateTime stored = TSettingsManager::ReadTime(item);
    return stored == 0 ? QTime(12, 0) : ToQTime(stored);
}

// Sets the object name and returns the same widget, so creating and naming fit in one expression.
template <typename T> T* Named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// QSpinBox clamps any value set outside [minimum, maximum] into the range, and Load relies on that
// for stored values.
QSpinBox* SpinBox(QWidget* parent, const char* name, int minimum, int maximum)
{
    auto* spin = Named(new QSpinBox(parent), name);
    spin->setRange(minimum, maximum);
    return spin;
}

// A named time edit that shows hours and minutes only.
QTimeEdit* TimeEdit(QWidget* parent, const char* name)
{
    auto* edit = Named(new QTimeEdit(parent), name);
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    return edit;
}

} // namespace

TFrmProgramOptions::TFrmProgramOptions(QWidget* parent)
    : TFloatingForm(parent)
{
    setObjectName(QStringLiteral("TFrmProgramOptions"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    m_tabs = Named(new QTabWidget(this), "pgcProgramOptions");
    m_tabs->addTab(BuildOptionsTab(), QString());
    m_tabs->addTab(BuildSecureErasingTab(), QString());
    m_tabs->addTab(BuildScheduleTab(), QString());
    layout->addWidget(m_tabs, 1);
    // The statistics box sits below the tabs, so it stays visible on every tab.
    layout->addWidget(BuildStatistics());
    Retranslate();
    Load();
    // The constructor repeats what PageShown does, so the page is filled even before it is first
    // shown.
    m_tabs->setCurrentIndex(0);
    ShowStatistics();
}

QWidget* TFrmProgramOptions::BuildOptionsTab()
{
    auto* tab = new QWidget(m_tabs);
    auto* layout = new QVBoxLayout(tab);
    m_startInTray = Named(new QCheckBox(tab), "chkStartInTray");
    m_splash = Named(new QCheckBox(tab), "chkShowSplash");
    m_showSummary = Named(new QCheckBox(tab), "chkShowEraseSummary");
    m_closeAfterErasing = Named(new QCheckBox(tab), "chkCloseAfterErasing");
    m_showTips = Named(new QCheckBox(tab), "chkShowTips");
    m_enablePassword = Named(new QCheckBox(tab), "chkEnablePassword");
    m_disableLogging = Named(new QCheckBox(tab), "chkDisableLogging");
    m_explorerMenu = Named(new QCheckBox(tab), "chkExplorerMenu");
    m_loadAtStartup = Named(new QCheckBox(tab), "chkLoadAtStartup");
    for (QCheckBox* box : {m_startInTray,
                           m_splash,
                           m_showSummary,
                           m_closeAfterErasing,
                           m_showTips,
                           m_enablePassword,
                           m_disableLogging,
                           m_explorerMenu,
                           m_loadAtStartup})
        layout->addWidget(box);
    // Kept on the page, as designed, but not offered: nothing acts on them here.
    m_showSummary->hide();
    m_showTips->hide();
    m_explorerMenu->hide();

    m_passwordGroup = Named(new QGroupBox(tab), "grpPassword");
    auto* grid = new QGridLayout(m_passwordGroup);
    m_passwordLabel = new QLabel(m_passwordGroup);
    m_confirmLabel = new QLabel(m_passwordGroup);
    m_password = Named(new QLineEdit(m_passwordGroup), "edtPassword");
    m_confirm = Named(new QLineEdit(m_passwordGroup), "edtConfirmPassword");
    for (QLineEdit* edit : {m_password, m_confirm}) {
        edit->setEchoMode(QLineEdit::Password);
        edit->setMaxLength(PasswordMaxLength);
    }
    grid->addWidget(m_passwordLabel, 0, 0);
    grid->addWidget(m_password, 0, 1);
    grid->addWidget(m_confirmLabel, 1, 0);
    grid->addWidget(m_confirm, 1, 1);
    layout->addWidget(m_passwordGroup);
    layout->addStretch(1);
    // Toggling the password box enables or disables the password group at once.
    connect(m_enablePassword, &QCheckBox::toggled, this, &TFrmProgramOptions::UpdateGroups);
    return tab;
}

QWidget* TFrmProgramOptions::BuildSecureErasingTab()
{
    auto* tab = new QWidget(m_tabs);
    auto* layout = new QVBoxLayout(tab);
    m_secureErasing = Named(new QCheckBox(tab), "chkEnableSecureErasing");
    layout->addWidget(m_secureErasing);
    // Only a click asks: loading the page sets the box without a question.
    connect(m_secureErasing, &QCheckBox::clicked, this, &TFrmProgramOptions::SecureErasingClicked);

    // The method radios use the method values as ids, so checkedId yields the method to store and
    // button(method) finds the radio to check.
    m_methods = new QButtonGroup(this);
    constexpr std::array<const char*, 5> methodNames{"rbDOD", "rbGutmann", "rbNSA", "rbGOST", "rbCustom"};
    for (std::size_t i = 0; i < m_methodButtons.size(); ++i) {
        m_methodButtons[i] = Named(new QRadioButton(tab), methodNames[i]);
        m_methods->addButton(m_methodButtons[i], MethodOfButton[i]);
        layout->addWidget(m_methodButtons[i]);
    }
    // Any method change re-evaluates the groups, so the custom settings are enabled only while the
    // custom method is chosen.
    connect(m_methods, &QButtonGroup::idToggled, this, [this] { UpdateGroups(); });

    m_customGroup = Named(new QGroupBox(tab), "grpCustom");
    auto* custom = new QVBoxLayout(m_customGroup);
    auto* passesRow = new QHBoxLayout;
    m_passesLabel = new QLabel(m_customGroup);
    // Passes range from 1 to MaxOverwriteTimes.
    m_passes = SpinBox(m_customGroup, "spnOverwriteTimes", 1, MaxOverwriteTimes);
    passesRow->addWidget(m_passesLabel);
    passesRow->addWidget(m_passes);
    passesRow->addStretch(1);
    custom->addLayout(passesRow);
    m_scramble = Named(new QCheckBox(m_customGroup), "chkScrambleNames");
    custom->addWidget(m_scramble);
    // Each pattern id is the radio's position, 0 to 2, and that position is the stored
    // OverwritePattern.
    m_patterns = new QButtonGroup(this);
    constexpr std::array<const char*, 3> patternNames{"rbRandomCharacters", "rbZeroCharacters", "rbOneCharacters"};
    for (std::size_t i = 0; i < m_patternButtons.size(); ++i) {
        m_patternButtons[i] = Named(new QRadioButton(m_customGroup), patternNames[i]);
        m_patterns->addButton(m_patternButtons[i], static_cast<int>(i));
        custom->addWidget(m_patternButtons[i]);
    }
    layout->addWidget(m_customGroup);
    layout->addStretch(1);
    return tab;
}

QWidget* TFrmProgramOptions::BuildScheduleTab()
{
    auto* tab = new QWidget(m_tabs);
    auto* layout = new QVBoxLayout(tab);
    m_scheduleEnabled = Named(new QCheckBox(tab), "chkEnableSchedule");
    layout->addWidget(m_scheduleEnabled);
    connect(m_scheduleEnabled, &QCheckBox::toggled, this, &TFrmProgramOptions::UpdateGroups);

    m_intervalGroup = Named(new QGroupBox(tab), "grpScheduleInterval");
    auto* interval = new QHBoxLayout(m_intervalGroup);
    auto* kinds = new QVBoxLayout;
    m_kinds = new QButtonGroup(this);
    constexpr std::array<const char*, 4> kindNames{"rbOnce", "rbHourly", "rbDaily", "rbWeekly"};
    // Kind ids 0 to 3 equal the index of the kind's page in m_kindPages, because the pages below
    // are added in the same order.
    for (std::size_t i = 0; i < m_kindButtons.size(); ++i) {
        m_kindButtons[i] = Named(new QRadioButton(m_intervalGroup), kindNames[i]);
        m_kinds->addButton(m_kindButtons[i], static_cast<int>(i));
        kinds->addWidget(m_kindButtons[i]);
    }
    kinds->addStretch(1);
    interval->addLayout(kinds);

    m_kindPages = Named(new QStackedWidget(m_intervalGroup), "pgcScheduleKind");
    // Once
    auto* once = new QWidget(m_kindPages);
    auto* onceGrid = new QGridLayout(once);
    m_onceLabel = new QLabel(once);
    m_onceDate = Named(new QDateEdit(once), "dtpOnceDate");
    m_onceDate->setCalendarPopup(true);
    m_onceTimeLabel = new QLabel(once);
    m_onceTime = TimeEdit(once, "dtpOnceTime");
    onceGrid->addWidget(m_onceLabel, 0, 0);
    onceGrid->addWidget(m_onceDate, 0, 1);
    onceGrid->addWidget(m_onceTimeLabel, 1, 0);
    onceGrid->addWidget(m_onceTime, 1, 1);
    onceGrid->setRowStretch(2, 1);
    onceGrid->setColumnStretch(3, 1);
    m_kindPages->addWidget(once);
    // Hourly
    auto* hourly = new QWidget(m_kindPages);
    auto* hourlyGrid = new QGridLayout(hourly);
    m_hourlyLabel = new QLabel(hourly);
    m_hours = Named(new QComboBox(hourly), "cmbHours");
    m_hourlyNote = Named(new QLabel(hourly), "lblHourlyNote");
    m_hourlyNote->setWordWrap(true);
    hourlyGrid->addWidget(m_hourlyLabel, 0, 0);
    hourlyGrid->addWidget(m_hours, 0, 1);
    hourlyGrid->addWidget(m_hourlyNote, 1, 0, 1, 4);
    hourlyGrid->setRowStretch(2, 1);
    hourlyGrid->setColumnStretch(3, 1);
    m_kindPages->addWidget(hourly);
    // Daily
    auto* daily = new QWidget(m_kindPages);
    auto* dailyGrid = new QGridLayout(daily);
    m_dailyLabel = new QLabel(daily);
    m_days = SpinBox(daily, "spnDays", 1, MaxDailyInterval);
    m_daysUnit = new QLabel(daily);
    m_dailyTimeLabel = new QLabel(daily);
    m_dailyTime = TimeEdit(daily, "dtpDailyTime");
    dailyGrid->addWidget(m_dailyLabel, 0, 0);
    dailyGrid->addWidget(m_days, 0, 1);
    dailyGrid->addWidget(m_daysUnit, 0, 2);
    dailyGrid->addWidget(m_dailyTimeLabel, 1, 0);
    dailyGrid->addWidget(m_dailyTime, 1, 1);
    dailyGrid->setRowStretch(2, 1);
    dailyGrid->setColumnStretch(3, 1);
    m_kindPages->addWidget(daily);
    // Weekly
    auto* weekly = new QWidget(m_kindPages);
    auto* weeklyGrid = new QGridLayout(weekly);
    m_weeklyLabel = new QLabel(weekly);
    m_weeks = SpinBox(weekly, "spnWeeks", 1, MaxWeeklyInterval);
    m_weeksUnit = new QLabel(weekly);
    m_weeklyTimeLabel = new QLabel(weekly);
    m_weeklyTime = TimeEdit(weekly, "dtpWeeklyTime");
    m_onDaysLabel = new QLabel(weekly);
    weeklyGrid->addWidget(m_weeklyLabel, 0, 0);
    weeklyGrid->addWidget(m_weeks, 0, 1);
    weeklyGrid->addWidget(m_weeksUnit, 0, 2);
    weeklyGrid->addWidget(m_weeklyTimeLabel, 1, 0);
    weeklyGrid->addWidget(m_weeklyTime, 1, 1);
    weeklyGrid->addWidget(m_onDaysLabel, 2, 0);
    auto* days = new QHBoxLayout;
    for (std::size_t i = 0; i < m_weekdays.size(); ++i) {
        m_weekdays[i] = Named(new QCheckBox(weekly), WeekdayNames[i]);
        days->addWidget(m_weekdays[i]);
    }
    weeklyGrid->addLayout(days, 3, 0, 1, 4);
    weeklyGrid->setRowStretch(4, 1);
    weeklyGrid->setColumnStretch(3, 1);
    m_kindPages->addWidget(weekly);
    interval->addWidget(m_kindPages, 1);
    // idToggled fires for the radio that loses its check as well; only the newly checked radio
    // switches the page.
    connect(m_kinds, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            m_kindPages->setCurrentIndex(id);
    });
    layout->addWidget(m_intervalGroup);

    m_autoGroup = Named(new QGroupBox(tab), "grpAutoErase");
    auto* automatic = new QVBoxLayout(m_autoGroup);
    m_onStartup = Named(new QCheckBox(m_autoGroup), "chkOnWindowsStartup");
    m_onShutdown = Named(new QCheckBox(m_autoGroup), "chkOnWindowsShutdown");
    automatic->addWidget(m_onStartup);
    automatic->addWidget(m_onShutdown);
    layout->addWidget(m_autoGroup);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_saveSchedule = Named(new QPushButton(tab), "btnSaveSchedule");
    buttons->addWidget(m_saveSchedule);
    layout->addLayout(buttons);
    layout->addStretch(1);
    // Saves the schedule alone, without the password check and without the other tabs.
    connect(m_saveSchedule, &QPushButton::clicked, this, &TFrmProgramOptions::SaveSchedule);
    return tab;
}

QWidget* TFrmProgramOptions::BuildStatistics()
{
    m_statistics = Named(new QGroupBox(this), "grpStatistics");
    auto* grid = new QGridLayout(m_statistics);
    m_lastRunCaption = new QLabel(m_statistics);
    m_lastRun = Named(new QLabel(m_statistics), "lblLastRun");
    m_nextRunCaption = new QLabel(m_statistics);
    m_nextRun = Named(new QLabel(m_statistics), "lblNextRun");
    grid->addWidget(m_lastRunCaption, 0, 0);
    grid->addWidget(m_lastRun, 0, 1);
    grid->addWidget(m_nextRunCaption, 1, 0);
    grid->addWidget(m_nextRun, 1, 1);
    grid->setColumnStretch(1, 1);
    return m_statistics;
}

// Each visit rereads the settings, so changes made elsewhere since the last visit appear, and the
// page opens on the first tab.
void TFrmProgramOptions::PageShown()
{
    Load();
    m_tabs->setCurrentIndex(0);
    ShowStatistics();
}

void TFrmProgramOptions::PageLeft()
{
    // Leaving the page always calls Save; Save itself may decline to store anything.
    Save();
}

void TFrmProgramOptions::Load()
{
    // This box reflects the start-up programs list, not a settings item.
    m_loadAtStartup->setChecked(ProgramStartsWithWindows());
    m_startInTray->setChecked(TSettingsManager::ReadBool(StartInTrayItem));
    m_splash->setChecked(TSettingsManager::ReadBool(SplashItem));
    m_showSummary->setChecked(TSettingsManager::ReadBool(ShowSummaryItem));
    m_closeAfterErasing->setChecked(TSettingsManager::ReadBool(CloseAfterErasingItem));
    m_showTips->setChecked(TSettingsManager::ReadBool(ShowTipsItem));
    m_disableLogging->setChecked(TSettingsManager::ReadBool(DisableLoggingItem));
    m_enablePassword->setChecked(TSettingsManager::ReadBool(PasswordEnabledItem));
    const QString password = QString::fromStdString(TSettingsManager::ReadString(PasswordItem));
    m_password->setText(password);
    // Both edits get the stored password, so an unchanged entry passes the match check in Save.
    m_confirm->setText(password);

    TSecureDeleteOptions options(SecureDeleteSourceItems);
    options.Load();
    m_secureErasing->setChecked(options.EnableSecureErasing);
    // A stored method outside the accepted range checks the DoD radio instead.
    const bool known = options.Method >= MethodGutmann && options.Method <= MethodCustom;
    m_methods->button(known ? options.Method : MethodDoD)->setChecked(true);
    // A pattern past the third falls back to the first radio; for example, a stored 5 checks
    // random characters.
    m_patternButtons[options.OverwritePattern < m_patternButtons.size() ? options.OverwritePattern : 0]->setChecked(
        true);
    m_scramble->setChecked(options.ScrambleNames);
    // Overwrite counts outside 1 to MaxOverwriteTimes are clamped by the spin box.
    m_passes->setValue(options.OverwriteTimes);

    m_scheduleEnabled->setChecked(TSettingsManager::ReadBool(ScheduleEnabledItem));
    const int kind = TSettingsManager::ReadInteger(ScheduleKindItem, ScheduleOnce);
    // A stored kind outside Hourly to Weekly checks the Once radio.
    m_kindButtons[static_cast<std::size_t>(kind >= ScheduleHourly && kind <= ScheduleWeekly ? kind : ScheduleOnce)]
        ->setChecked(true);
    const platform::TDateTime onceDate = TSettingsManager::ReadDate(OnceDateItem, 0);
    // An unset date, read as 0, shows today's date instead.
    m_onceDate->setDate(ToQDate(onceDate != 0 ? onceDate : platform::Machine::Current().Clock().Now()));
    m_onceTime->setTime(TimeOrNoon(OnceTimeItem));
    m_dailyTime->setTime(TimeOrNoon(DailyTimeItem));
    m_weeklyTime->setTime(TimeOrNoon(WeeklyTimeItem));
    // Values stored outside what the page offers (by hand, or by another program) show clamped
    // into its range; saving stores the value shown.
    m_hours->setCurrentIndex(std::clamp(TSettingsManager::ReadInteger(HourlyIndexItem, 0), 0, MaxHourlyIndex));
    // For example, a stored 0, which is also the default read here, shows as 1, the spin box
    // minimum; saving then stores 1.
    m_days->setValue(TSettingsManager::ReadInteger(DailyIntervalItem, 0));
    m_weeks->setValue(TSettingsManager::ReadInteger(WeeklyIntervalItem, 0));
    // Day i reads item MondayItem + i, the same items SaveSchedule writes.
    for (std::size_t i = 0; i < m_weekdays.size(); ++i)
        m_weekdays[i]->setChecked(TSettingsManager::ReadBool(static_cast<std::uint8_t>(MondayItem + i)));
    m_onStartup->setChecked(TSettingsManager::ReadBool(OnStartupItem));
    m_onShutdown->setChecked(TSettingsManager::ReadBool(OnShutdownItem));
    // This is called last because setChecked emits no toggle when the value is unchanged, so the
    // group states could otherwise be left over from an earlier visit.
    UpdateGroups();
}

bool TFrmProgramOptions::PasswordEntryValid()
{
    // With the password switched off, the fields are not checked, and whatever they hold is still
    // saved.
    if (!m_enablePassword->isChecked())
        return true;
    // Each refusal returns to the options tab, shows the message and puts the focus into the field
    // to correct.
    const auto refuse = [this](const char* key, QLineEdit* field) {
        m_tabs->setCurrentIndex(0);
        Inform(Msg(key));
        field->setFocus();
        return false;
    };
    // A text of spaces only counts as empty, but the match check compares the untrimmed texts.
    if (m_password->text().trimmed().isEmpty())
        return refuse("strLX_MESSAGE518", m_password);
    if (m_confirm->text().trimmed().isEmpty())
        return refuse("strLX_MESSAGE519", m_confirm);
    if (m_password->text() != m_confirm->text())
        return refuse("strLX_MESSAGE520", m_password);
    return true;
}

void TFrmProgramOptions::Save()
{
    // An invalid password entry stores nothing of this visit; the page is left all the same.
    if (!PasswordEntryValid())
        return;

    // A failed start-up change is reported, and the remaining settings are still written.
    const TStartUpProgram record = ProgramStartupRecord();
    const TStartUpResult result = m_loadAtStartup->isChecked() ? TSettingsManager::SaveStartupProgram(record)
                                                               : TSettingsManager::DeleteStartupProgram(record);
    if (!result)
        Inform(result.message);

    (void)TSettingsManager::WriteBool(StartInTrayItem, m_startInTray->isChecked());
    (void)TSettingsManager::WriteBool(SplashItem, m_splash->isChecked());
    (void)TSettingsManager::WriteBool(ShowSummaryItem, m_showSummary->isChecked());
    (void)TSettingsManager::WriteBool(CloseAfterErasingItem, m_closeAfterErasing->isChecked());
    (void)TSettingsManager::WriteBool(ShowTipsItem, m_showTips->isChecked());
    (void)TSettingsManager::WriteBool(DisableLoggingItem, m_disableLogging->isChecked());
    (void)TSettingsManager::WriteBool(PasswordEnabledItem, m_enablePassword->isChecked());
    // The confirmation is written last, so it is what stays.
    (void)TSettingsManager::WriteString(PasswordItem, m_password->text().toStdString());
    (void)TSettingsManager::WriteString(PasswordItem, m_confirm->text().toStdString());

    // Loading first means any option not set below keeps its stored value.
    TSecureDeleteOptions options(SecureDeleteSourceItems);
    options.Load();
    options.EnableSecureErasing = m_secureErasing->isChecked();
    // The checked radio's id is the method itself.
    options.Method = static_cast<std::uint8_t>(m_methods->checkedId());
    // With no pattern radio checked, checkedId is -1, and pattern 0 is stored.
    options.OverwritePattern = static_cast<std::uint8_t>(std::max(m_patterns->checkedId(), 0));
    options.ScrambleNames = m_scramble->isChecked();
    options.OverwriteTimes = m_passes->value();
    options.Save();

    // The schedule is saved last, which also refreshes the statistics box.
    SaveSchedule();
}

void TFrmProgramOptions::SaveSchedule()
{
    (void)TSettingsManager::WriteBool(ScheduleEnabledItem, m_scheduleEnabled->isChecked());
    (void)TSettingsManager::WriteInteger(ScheduleKindItem, std::max(m_kinds->checkedId(), 0));
    (void)TSettingsManager::WriteDate(OnceDateItem, FromQDate(m_onceDate->date()));
    (void)TSettingsManager::WriteTime(OnceTimeItem, FromQTime(m_onceTime->time()));
    (void)TSettingsManager::WriteInteger(HourlyIndexItem, std::max(m_hours->currentIndex(), 0));
    (void)TSettingsManager::WriteInteger(DailyIntervalItem, m_days->value());
    (void)TSettingsManager::WriteInteger(WeeklyIntervalItem, m_weeks->value());
    (void)TSettingsManager::WriteTime(DailyTimeItem, FromQTime(m_dailyTime->time()));
    (void)TSettingsManager::WriteTime(WeeklyTimeItem, FromQTime(m_weeklyTime->time()));
    for (std::size_t i = 0; i < m_weekdays.size(); ++i)
        (void)TSettingsManager::WriteBool(static_cast<std::uint8_t>(MondayItem + i), m_weekdays[i]->isChecked());
    (void)TSettingsManager::WriteBool(OnStartupItem, m_onStartup->isChecked());
    (void)TSettingsManager::WriteBool(OnShutdownItem, m_onShutdown->isChecked());
    // The last and next runs are recomputed from the values just written.
    ShowStatistics();
}

void TFrmProgramOptions::ShowStatistics()
{
    // ScheduleTimes supplies both runs as ready-made texts.
    const TScheduleTimes times = ScheduleTimes();
    m_lastRun->setText(QString::fromStdString(times.lastRun));
    m_nextRun->setText(QString::fromStdString(times.nextRun));
}

void TFrmProgramOptions::UpdateGroups()
{
    // Each group follows the one control it depends on; Load and the three toggle connections call
    // this.
    m_passwordGroup->setEnabled(m_enablePassword->isChecked());
    m_customGroup->setEnabled(m_methods->checkedId() == MethodCustom);
    m_intervalGroup->setEnabled(m_scheduleEnabled->isChecked());
}

void TFrmProgramOptions::SecureErasingClicked(bool checked)
{
    // Only switching on asks. Answering No unchecks the box again, and since setChecked fires
    // toggled rather than clicked, this slot does not run a second time.
    if (checked && !AskYesNo(Msg("strLX_MESSAGE521")))
        m_secureErasing->setChecked(false);
}

void TFrmProgramOptions::Retranslate()
{
    setWindowTitle(Text("strLX_CAPTION599"));
    m_tabs->setTabText(0, Text("strLX_CAPTION600"));
    m_tabs->setTabText(1, Text("strLX_CAPTION612"));
    m_tabs->setTabText(2, Text("strLX_CAPTION624"));

    m_startInTray->setText(Text("strLX_CAPTION601"));
    m_splash->setText(Text("strLX_CAPTION602"));
    m_showSummary->setText(Text("strLX_CAPTION603"));
    m_closeAfterErasing->setText(Text("strLX_CAPTION604"));
    m_showTips->setText(Text("strLX_CAPTION605"));
    m_enablePassword->setText(Text("strLX_CAPTION606"));
    m_disableLogging->setText(Text("strLX_CAPTION607"));
    m_explorerMenu->setText(Text("strLX_CAPTION608"));
    m_loadAtStartup->setText(Text("strLX_CAPTION609"));
    m_passwordGroup->setTitle(Text("strLX_CAPTION610"));
    m_passwordLabel->setText(Text("strLX_CAPTION559"));
    m_confirmLabel->setText(Text("strLX_CAPTION611"));

    m_secureErasing->setText(Text("strLX_CAPTION613"));
    constexpr std::array<const char*, 5> methodKeys{
        "strLX_CAPTION614", "strLX_CAPTION615", "strLX_CAPTION616", "strLX_CAPTION617", "strLX_CAPTION618"};
    for (std::size_t i = 0; i < m_methodButtons.size(); ++i)
        m_methodButtons[i]->setText(Text(methodKeys[i]));
    // The custom group reuses the custom radio's caption.
    m_customGroup->setTitle(Text("strLX_CAPTION618"));
    m_passesLabel->setText(Text("strLX_CAPTION619"));
    m_scramble->setText(Text("strLX_CAPTION620"));
    constexpr std::array<const char*, 3> patternKeys{"strLX_CAPTION621", "strLX_CAPTION622", "strLX_CAPTION623"};
    for (std::size_t i = 0; i < m_patternButtons.size(); ++i)
        m_patternButtons[i]->setText(Text(patternKeys[i]));

    m_scheduleEnabled->setText(Text("strLX_CAPTION625"));
    m_intervalGroup->setTitle(Text("strLX_CAPTION626"));
    constexpr std::array<const char*, 4> kindKeys{
        "strLX_CAPTION627", "strLX_CAPTION628", "strLX_CAPTION629", "strLX_CAPTION630"};
    for (std::size_t i = 0; i < m_kindButtons.size(); ++i)
        m_kindButtons[i]->setText(Text(kindKeys[i]));
    m_onceLabel->setText(Text("strLX_CAPTION631"));
    // The three time labels share one caption, as do the three interval labels below.
    for (QLabel* label : {m_onceTimeLabel, m_dailyTimeLabel, m_weeklyTimeLabel})
        label->setText(Text("strLX_CAPTION632"));
    for (QLabel* label : {m_hourlyLabel, m_dailyLabel, m_weeklyLabel})
        label->setText(Text("strLX_CAPTION633"));
    // Rebuilding the list loses the selection, so the index is kept and set again; before the
    // first fill it is -1 and becomes 0.
    const int hourIndex = m_hours->currentIndex();
    m_hours->clear();
    m_hours->addItem(Text("strLX_CAPTION634"));
    // Entry 0 has its own caption; each entry i from 1 up to MaxHourlyIndex shows i + 1 hours. For
    // example, index 3 shows 4.
    for (int hours = 2; hours <= MaxHourlyIndex + 1; ++hours)
        m_hours->addItem(QString::fromStdString(Msg("strLX_CAPTION635", {std::to_string(hours)})));
    m_hours->setCurrentIndex(std::max(hourIndex, 0));
    m_hourlyNote->setText(Text("strLX_CAPTION636"));
    m_daysUnit->setText(Text("strLX_CAPTION637"));
    m_weeksUnit->setText(Text("strLX_CAPTION638"));
    m_onDaysLabel->setText(Text("strLX_CAPTION639"));
    constexpr std::array<const char*, 7> dayKeys{"strLX_CAPTION640",
                                                 "strLX_CAPTION641",
                                                 "strLX_CAPTION642",
                                                 "strLX_CAPTION643",
                                                 "strLX_CAPTION644",
                                                 "strLX_CAPTION645",
                                                 "strLX_CAPTION646"};
    for (std::size_t i = 0; i < m_weekdays.size(); ++i)
        m_weekdays[i]->setText(Text(dayKeys[i]));
    m_autoGroup->setTitle(Text("strLX_CAPTION647"));
    m_onStartup->setText(Text("strLX_CAPTION648"));
    m_onShutdown->setText(Text("strLX_CAPTION649"));
    m_saveSchedule->setText(Text("strLX_CAPTION650"));

    m_statistics->setTitle(Text("strLX_CAPTION651"));
    m_lastRunCaption->setText(Text("strLX_CAPTION652"));
    m_nextRunCaption->setText(Text("strLX_CAPTION653"));
}

} // namespace lumexa::core::ui
