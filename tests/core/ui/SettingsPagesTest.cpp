/*
 * Drives three settings pages directly, without the main window: program options, the browser
 * protector and the startup manager. Each page reads the settings store or the fake machine's
 * registry when it is built or shown. For the options page the checks show that it writes back
 * only when PageLeft or SaveSchedule is called. The fixture offers registry helpers, and the
 * startup manager fixture adds helpers that read and select rows of its list. Message boxes and
 * folder choices go through the fake dialogs, whose answers must be queued before the click that
 * raises them.
 */
#include <memory>
#include <optional>
#include <string>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTreeWidget>

#include "UiTest.h"
#include "core/IEProtector.h"
#include "core/SecureDeleteOptions.h"
#include "core/SettingsManager.h"
#include "core/ui/FrmIEProtector.h"
#include "core/ui/FrmProgramOptions.h"
#include "core/ui/FrmWindowsStartUpManager.h"
#include "platform/Registry.h"

namespace lumexa::test {

using core::TSettingsManager;
using core::ui::TFrmIEProtector;
using core::ui::TFrmProgramOptions;
using core::ui::TFrmWindowsStartUpManager;
using platform::HKEY;
using platform::HKEY_CURRENT_USER;
using platform::HKEY_LOCAL_MACHINE;

namespace {
// These are the four run keys the options page and the startup manager look through; ClearRunKeys
// deletes each of them under both roots.
constexpr const char* RunKey = R"(Software\Microsoft\Windows\CurrentVersion\Run)";
constexpr const char* RunOnceKey = R"(Software\Microsoft\Windows\CurrentVersion\RunOnce)";
constexpr const char* RunServicesKey = R"(Software\Microsoft\Windows\CurrentVersion\RunServices)";
constexpr const char* RunServicesOnceKey = R"(Software\Microsoft\Windows\CurrentVersion\RunServicesOnce)";
// The startup manager keeps one subkey here per disabled entry, named after the entry, holding the
// root, key path and command line it needs to put the entry back.
constexpr const char* DisabledKey = R"(SOFTWARE\Orvanta\Lumexa\Settings\DWSUPD)";

// Looks a child up by object name; a miss is recorded as a non-fatal failure that names the
// widget, and null is returned.
template <typename T> T* Find(QWidget& page, const char* name)
{
    T* widget = page.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}
} // namespace

class SettingsPagesTest : public UiTest
{
protected:
    // Returns nullopt both when the key is missing and when the value can't be read as a string,
    // so the tests use a false result as "no such value".
    std::optional<std::string> StringValue(HKEY root, const std::string& path, const std::string& name)
    {
        const auto key = machine().Registry().Open(root, path);
        std::string value;
        if (!key || key->GetString(name, value) != platform::RegRead::Ok)
            return std::nullopt;
        return value;
    }
    // Creates the key path if needed; an ASSERT failing inside this void helper ends only the
    // helper, not the calling test.
    void SetStringValue(HKEY root, const std::string& path, const std::string& name, const std::string& value)
    {
        const auto key = machine().Registry().Create(root, path);
        ASSERT_TRUE(key);
        ASSERT_TRUE(key->SetString(name, value));
    }
    bool KeyExists(HKEY root, const std::string& path) { return machine().Registry().KeyExists(root, path); }
    // A fresh machine may come with run entries of its own; these tests start from none.
    void ClearRunKeys()
    {
        // Each deletion's result is discarded, because a key that is already absent is the state
        // wanted.
        for (const HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
            for (const char* path : {RunKey, RunOnceKey, RunServicesKey, RunServicesOnceKey})
                (void)machine().Registry().DeleteKey(root, path);
    }
    std::vector<std::string> BoxTexts()
    {
        std::vector<std::string> texts;
        for (const auto& shown : dialogs().Shown())
            texts.push_back(shown.text);
        return texts;
    }
};

// ---- "Program Settings"

TEST_F(SettingsPagesTest, ProgramOptionsLoadTheStoreAndLeavingStoresWhatIsShown)
{
    // Seeds the store before the page reads it; the checks below pair item 25 with chkStartInTray,
    // 30 with chkDisableLogging, 1 = 3 with rbWeekly, 8 with spnWeeks, 12 with chkWednesday, 9
    // with the weekly time, 33 with secure erasing and 34 = 3 with rbNSA.
    ASSERT_TRUE(TSettingsManager::WriteBool(25, true));
    ASSERT_TRUE(TSettingsManager::WriteBool(30, true));
    ASSERT_TRUE(TSettingsManager::WriteInteger(1, 3));
    ASSERT_TRUE(TSettingsManager::WriteInteger(8, 2));
    ASSERT_TRUE(TSettingsManager::WriteBool(12, true));
    ASSERT_TRUE(TSettingsManager::WriteTime(9, *platform::EncodeDateTime(1899, 12, 30, 8, 30)));
    ASSERT_TRUE(TSettingsManager::WriteBool(33, true));
    ASSERT_TRUE(TSettingsManager::WriteInteger(34, 3));

    TFrmProgramOptions page;
    EXPECT_EQ(page.windowTitle(), QStringLiteral("Program Settings"));
    EXPECT_TRUE(Find<QCheckBox>(page, "chkStartInTray")->isChecked());
    EXPECT_TRUE(Find<QCheckBox>(page, "chkDisableLogging")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>(page, "chkShowSplash")->isChecked());
    EXPECT_TRUE(Find<QRadioButton>(page, "rbWeekly")->isChecked());
    EXPECT_EQ(Find<QSpinBox>(page, "spnWeeks")->value(), 2);
    EXPECT_TRUE(Find<QCheckBox>(page, "chkWednesday")->isChecked());
    EXPECT_EQ(Find<QTimeEdit>(page, "dtpWeeklyTime")->time(), QTime(8, 30));
    // A time never stored shows noon.
    EXPECT_EQ(Find<QTimeEdit>(page, "dtpDailyTime")->time(), QTime(12, 0));
    EXPECT_TRUE(Find<QCheckBox>(page, "chkEnableSecureErasing")->isChecked());
    EXPECT_TRUE(Find<QRadioButton>(page, "rbNSA")->isChecked());
    // While a method other than Custom is chosen, the group holding the pass count is disabled;
    // choosing rbCustom enables it, as checked after the switch.
    EXPECT_FALSE(Find<QSpinBox>(page, "spnOverwriteTimes")->parentWidget()->isEnabled()); // custom group
    // The page opens on its first tab whatever was seeded.
    EXPECT_EQ(Find<QTabWidget>(page, "pgcProgramOptions")->currentIndex(), 0);

    // "Custom" with five passes of zeros, a daily schedule every 3 days at 07:15, both automatic boxes.
    Find<QCheckBox>(page, "chkStartInTray")->setChecked(false);
    Find<QCheckBox>(page, "chkCloseAfterErasing")->setChecked(true);
    Find<QRadioButton>(page, "rbCustom")->setChecked(true);
    EXPECT_TRUE(Find<QSpinBox>(page, "spnOverwriteTimes")->parentWidget()->isEnabled());
    Find<QSpinBox>(page, "spnOverwriteTimes")->setValue(5);
    Find<QRadioButton>(page, "rbZeroCharacters")->setChecked(true);
    Find<QCheckBox>(page, "chkEnableSchedule")->setChecked(true);
    Find<QRadioButton>(page, "rbDaily")->setChecked(true);
    Find<QSpinBox>(page, "spnDays")->setValue(3);
    Find<QTimeEdit>(page, "dtpDailyTime")->setTime(QTime(7, 15));
    Find<QCheckBox>(page, "chkOnWindowsStartup")->setChecked(true);
    Find<QCheckBox>(page, "chkOnWindowsShutdown")->setChecked(true);
    // PageLeft writes every control back to the store, and the checks that follow trace each edit.
    page.PageLeft();

    // Item 25 turns false with the unticked tray box, 28 true with close-after-erasing, and 1 goes
    // from 3 to 2 for rbDaily. Item 5 becomes 3 days and item 7 holds 07:15, while 8 and 12 keep
    // their weekly values although the daily kind is now chosen.
    EXPECT_FALSE(TSettingsManager::ReadBool(25));
    EXPECT_TRUE(TSettingsManager::ReadBool(28));
    EXPECT_TRUE(TSettingsManager::ReadBool(30));
    // The erasing choice is read back through TSecureDeleteOptions, so the method, pass count and
    // pattern are checked as that type decodes them, not as raw items.
    core::TSecureDeleteOptions options;
    options.Load();
    EXPECT_EQ(options.Method, core::MethodCustom);
    EXPECT_EQ(options.OverwriteTimes, 5);
    EXPECT_EQ(options.OverwritePattern, core::PatternZeros);
    EXPECT_TRUE(TSettingsManager::ReadBool(0));
    EXPECT_EQ(TSettingsManager::ReadInteger(1), 2);
    EXPECT_EQ(TSettingsManager::ReadInteger(5), 3);
    EXPECT_EQ(TSettingsManager::ReadTime(7), *platform::EncodeDateTime(1899, 12, 30, 7, 15));
    EXPECT_EQ(TSettingsManager::ReadInteger(8), 2);
    EXPECT_TRUE(TSettingsManager::ReadBool(12));
    EXPECT_TRUE(TSettingsManager::ReadBool(23));
    EXPECT_TRUE(TSettingsManager::ReadBool(24));
    // A valid visit raises no message box at all.
    EXPECT_TRUE(dialogs().Shown().empty());
}

TEST_F(SettingsPagesTest, AnInvalidPasswordEntryStoresNothingOfTheVisit)
{
    struct TCase
    {
        const char* password;
        const char* confirmation;
        const char* message;
    };
    // Each case is a rejected entry with the box text it must raise: a password or confirmation of
    // spaces alone counts as empty, while the equality check is case- and space-sensitive.
    const TCase cases[] = {
        {"  ", "secret", "Please enter your password"},
        {"secret", " ", "Please confirm your password"},
        {"secret", "Secret", "Passwords are not the same"},
        {"secret", "secret ", "Passwords are not the same"}, // compared untrimmed
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.message);
        // The store is reset in each round because each round must find it unchanged after a
        // rejected visit; the page is also built fresh per case.
        ASSERT_TRUE(TSettingsManager::WriteBool(31, false));
        ASSERT_TRUE(TSettingsManager::WriteString(32, "old"));
        ASSERT_TRUE(TSettingsManager::WriteBool(25, false));
        ASSERT_TRUE(TSettingsManager::WriteBool(0, false));
        const std::size_t boxesBefore = dialogs().Shown().size();

        TFrmProgramOptions page;
        Find<QCheckBox>(page, "chkEnablePassword")->setChecked(true);
        Find<QLineEdit>(page, "edtPassword")->setText(QString::fromLatin1(c.password));
        Find<QLineEdit>(page, "edtConfirmPassword")->setText(QString::fromLatin1(c.confirmation));
        // Unrelated controls are changed too, so the checks show that a rejected password stops
        // the whole save, not only the password items.
        Find<QCheckBox>(page, "chkStartInTray")->setChecked(true);
        Find<QCheckBox>(page, "chkEnableSchedule")->setChecked(true);
        page.PageLeft();

        // Exactly one message box is added per rejected visit, and it carries that case's text.
        ASSERT_EQ(dialogs().Shown().size(), boxesBefore + 1);
        EXPECT_EQ(dialogs().Shown().back().text, c.message);
        EXPECT_FALSE(TSettingsManager::ReadBool(31));
        EXPECT_EQ(TSettingsManager::ReadString(32), "old");
        EXPECT_FALSE(TSettingsManager::ReadBool(25));
        EXPECT_FALSE(TSettingsManager::ReadBool(0));
        // No start-up value appears under the machine-wide Run key either.
        EXPECT_FALSE(StringValue(HKEY_LOCAL_MACHINE, RunKey, "Lumexa"));
    }
}

TEST_F(SettingsPagesTest, WithThePasswordOffTheConfirmationIsWhatIsStored)
{
    TFrmProgramOptions page;
    Find<QCheckBox>(page, "chkEnablePassword")->setChecked(false);
    // With the switch off, the group holding both fields is disabled, yet the fields still take
    // text set from code.
    EXPECT_FALSE(Find<QLineEdit>(page, "edtPassword")->parentWidget()->isEnabled());
    Find<QLineEdit>(page, "edtPassword")->setText(QStringLiteral("first"));
    Find<QLineEdit>(page, "edtConfirmPassword")->setText(QStringLiteral("second"));
    EXPECT_EQ(Find<QLineEdit>(page, "edtPassword")->maxLength(), 30);
    EXPECT_EQ(Find<QLineEdit>(page, "edtPassword")->echoMode(), QLineEdit::Password);
    // With the switch off, leaving raises no box although the fields differ, and item 32 takes the
    // confirmation text, "second", not the password field's "first".
    page.PageLeft();
    EXPECT_TRUE(dialogs().Shown().empty());
    EXPECT_EQ(TSettingsManager::ReadString(32), "second");

    // A valid entry is stored and switches the gate on.
    Find<QCheckBox>(page, "chkEnablePassword")->setChecked(true);
    Find<QLineEdit>(page, "edtPassword")->setText(QStringLiteral("same"));
    Find<QLineEdit>(page, "edtConfirmPassword")->setText(QStringLiteral("same"));
    page.PageLeft();
    // The same page object is left a second time, and it writes again from its current controls.
    EXPECT_TRUE(TSettingsManager::ReadBool(31));
    EXPECT_EQ(TSettingsManager::ReadString(32), "same");
}

TEST_F(SettingsPagesTest, TheStartUpBoxIsTheProgramsEntryInAnyRunKey)
{
    // With the run keys empty, the box starts unticked.
    ClearRunKeys();
    {
        TFrmProgramOptions page;
        EXPECT_FALSE(Find<QCheckBox>(page, "chkLoadAtStartup")->isChecked());
        Find<QCheckBox>(page, "chkLoadAtStartup")->setChecked(true);
        // Ticking writes a value under the machine-wide Run key whose data is the executable's
        // path; each page dies at its brace, so the next one reads the registry afresh.
        page.PageLeft();
    }
    EXPECT_EQ(StringValue(HKEY_LOCAL_MACHINE, RunKey, "Lumexa"), machine().ExecutablePath());
    {
        TFrmProgramOptions page;
        EXPECT_TRUE(Find<QCheckBox>(page, "chkLoadAtStartup")->isChecked());
        Find<QCheckBox>(page, "chkLoadAtStartup")->setChecked(false);
        page.PageLeft();
    }
    // Unticking on a page that found the machine-wide value deletes that value.
    EXPECT_FALSE(StringValue(HKEY_LOCAL_MACHINE, RunKey, "Lumexa"));

    // An entry of that name in another run key ticks the box, and unticking leaves it there.
    SetStringValue(HKEY_CURRENT_USER, RunOnceKey, "Lumexa", "elsewhere.exe");
    TFrmProgramOptions page;
    EXPECT_TRUE(Find<QCheckBox>(page, "chkLoadAtStartup")->isChecked());
    Find<QCheckBox>(page, "chkLoadAtStartup")->setChecked(false);
    page.PageLeft();
    EXPECT_EQ(StringValue(HKEY_CURRENT_USER, RunOnceKey, "Lumexa"), "elsewhere.exe");
    // PageShown reads the registry again, and the user RunOnce entry that unticking left in place
    // ticks the box once more.
    page.PageShown();
    EXPECT_TRUE(Find<QCheckBox>(page, "chkLoadAtStartup")->isChecked());
}

TEST_F(SettingsPagesTest, StoredIntervalsOutsideThePagesRangesShowClamped)
{
    struct TCase
    {
        std::uint8_t item;
        int stored;
        const char* control;
        int shown;
    };
    // Each case stores an out-of-range value and gives the value the control must show: cmbHours
    // has 23 entries, indices 0 to 22, so 40 shows 22 and -3 shows 0, while spnDays runs 1 to 365
    // and spnWeeks 1 to 52.
    const TCase cases[] = {
        {4, 40, "cmbHours", 22},
        {4, -3, "cmbHours", 0},
        {5, 0, "spnDays", 1},
        {5, 1000, "spnDays", 365},
        {8, 99, "spnWeeks", 52},
        {8, -1, "spnWeeks", 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.control) + " stored " + std::to_string(c.stored));
        ASSERT_TRUE(TSettingsManager::WriteInteger(c.item, c.stored));
        TFrmProgramOptions page;
        // cmbHours is the only combo box among these controls; the other two are spin boxes.
        if (auto* list = page.findChild<QComboBox*>(QString::fromLatin1(c.control))) {
            EXPECT_EQ(list->count(), 23);
            EXPECT_EQ(list->currentIndex(), c.shown);
        } else {
            EXPECT_EQ(Find<QSpinBox>(page, c.control)->value(), c.shown);
        }
        // SaveSchedule writes what is shown, so the clamped value replaces the out-of-range one in
        // the store.
        page.SaveSchedule();
        EXPECT_EQ(TSettingsManager::ReadInteger(c.item), c.shown);
    }
    TFrmProgramOptions page;
    // Index i is labelled i + 1 hours: index 0 reads "1 Hour" and index 22 reads "23 Hours".
    EXPECT_EQ(Find<QComboBox>(page, "cmbHours")->itemText(0), QStringLiteral("1 Hour"));
    EXPECT_EQ(Find<QComboBox>(page, "cmbHours")->itemText(22), QStringLiteral("23 Hours"));
}

TEST_F(SettingsPagesTest, StatisticsShowTheLastAndNextRun)
{
    // The machine's clock stands at 2009-10-30 17:05:09.
    ASSERT_TRUE(TSettingsManager::WriteDate(21, *platform::EncodeDateTime(2009, 10, 30, 10, 15)));
    // Item 1 = 1 with item 4 = 0, which cmbHours shows as "1 Hour", puts the next run one hour
    // after the stored last run, so 10:15:00 becomes 11:15:00.
    ASSERT_TRUE(TSettingsManager::WriteInteger(1, 1));
    ASSERT_TRUE(TSettingsManager::WriteInteger(4, 0));
    TFrmProgramOptions page;
    // Both labels show month/day/year followed by the time with seconds.
    EXPECT_EQ(Find<QLabel>(page, "lblLastRun")->text(), QStringLiteral("10/30/2009 10:15:00"));
    EXPECT_EQ(Find<QLabel>(page, "lblNextRun")->text(), QStringLiteral("10/30/2009 11:15:00"));

    // A once-time that has passed will not come: "Save Schedule" refreshes the statistics.
    Find<QRadioButton>(page, "rbOnce")->setChecked(true);
    // The chosen date and time lie before the machine clock, so the next-run label turns to dashes
    // and item 2 keeps the chosen day with no time part.
    Find<QDateEdit>(page, "dtpOnceDate")->setDate(QDate(2009, 10, 29));
    Find<QTimeEdit>(page, "dtpOnceTime")->setTime(QTime(9, 0));
    page.SaveSchedule();
    EXPECT_EQ(Find<QLabel>(page, "lblNextRun")->text(), QStringLiteral("------------"));
    EXPECT_EQ(TSettingsManager::ReadDate(2), *platform::EncodeDateTime(2009, 10, 29));

    // A kind the page cannot show says why there is no next run.
    ASSERT_TRUE(TSettingsManager::WriteInteger(1, 7));
    page.PageShown();
    EXPECT_TRUE(Find<QRadioButton>(page, "rbOnce")->isChecked());
    EXPECT_TRUE(Find<QLabel>(page, "lblNextRun")->text().startsWith(QStringLiteral("Frequency not supported")));
}

TEST_F(SettingsPagesTest, TickingSecureErasingByHandAsksFirst)
{
    TFrmProgramOptions page;
    auto* box = Find<QCheckBox>(page, "chkEnableSecureErasing");
    ASSERT_FALSE(box->isChecked());
    // Each answer is queued before the click that raises its box; No leaves the box unticked and
    // Yes ticks it.
    dialogs().QueueAnswer(platform::DialogResult::No);
    box->click();
    EXPECT_FALSE(box->isChecked());
    dialogs().QueueAnswer(platform::DialogResult::Yes);
    box->click();
    EXPECT_TRUE(box->isChecked());
    // Both attempts to tick asked once each, with Yes/No buttons.
    ASSERT_EQ(dialogs().Shown().size(), 2u);
    EXPECT_EQ(dialogs().Shown().front().buttons, platform::MessageButtons::YesNo);
    // Unticking asks nothing.
    box->click();
    EXPECT_EQ(dialogs().Shown().size(), 2u);
    // The box ends unticked, so leaving stores item 33 as false.
    page.PageLeft();
    EXPECT_FALSE(TSettingsManager::ReadBool(33));
}

// ---- "IE Protector"

TEST_F(SettingsPagesTest, LeavingTheProtectorPageWritesLiveValuesTheSwitchAndTheCopies)
{
    // Item 44 seeds the start page field and item 38 the protector switch.
    ASSERT_TRUE(TSettingsManager::WriteString(44, "http://before.example/"));
    ASSERT_TRUE(TSettingsManager::WriteBool(38, false));
    TFrmIEProtector page;
    EXPECT_EQ(page.windowTitle(), QStringLiteral("IE Protector"));
    EXPECT_EQ(Find<QLineEdit>(page, "edtStartPage")->text(), QStringLiteral("http://before.example/"));
    EXPECT_FALSE(Find<QCheckBox>(page, "chkEnableProtector")->isChecked());

    // Disabled: the values and copies are written all the same.
    Find<QLineEdit>(page, "edtStartPage")->setText(QStringLiteral("http://mine.example/"));
    Find<QLineEdit>(page, "edtTitle")->setText(QString());
    // With the switch off, leaving still writes the edited start page to item 44 and the same text
    // to item 52, the copy kept for protection; item 38 stays false.
    page.PageLeft();
    EXPECT_EQ(TSettingsManager::ReadString(44), "http://mine.example/");
    EXPECT_EQ(TSettingsManager::ReadString(52), "http://mine.example/");
    EXPECT_FALSE(TSettingsManager::ReadBool(38));

    // Enabled: another program's change is put back, and the empty title protects nothing.
    Find<QCheckBox>(page, "chkEnableProtector")->setChecked(true);
    page.PageLeft();
    EXPECT_TRUE(TSettingsManager::ReadBool(38));
    // After the page is left with the switch on, items 44 and 45 are overwritten; ProtectOnce
    // restores 44 to the saved text but leaves 45, whose field was saved empty.
    ASSERT_TRUE(TSettingsManager::WriteString(44, "http://hijack.example/"));
    ASSERT_TRUE(TSettingsManager::WriteString(45, "Hijacked"));
    core::TIEProtector protector;
    protector.ProtectOnce();
    EXPECT_EQ(TSettingsManager::ReadString(44), "http://mine.example/");
    EXPECT_EQ(TSettingsManager::ReadString(45), "Hijacked");
}

TEST_F(SettingsPagesTest, FolderButtonsStartInTheFieldsFolderOrOnC)
{
    TFrmIEProtector page;
    // The start page and title fields have no browse button; only the folder field used below has
    // one.
    EXPECT_EQ(page.findChild<QPushButton*>(QStringLiteral("btnStartPage")), nullptr);
    EXPECT_EQ(page.findChild<QPushButton*>(QStringLiteral("btnTitle")), nullptr);
    auto* cache = Find<QLineEdit>(page, "edtCache");

    cache->setText(QStringLiteral(R"(C:\No Such Folder)"));
    dialogs().QueuePaths({R"(C:\WINDOWS)"});
    Click(&page, "btnCache");
    EXPECT_EQ(cache->text(), QStringLiteral(R"(C:\WINDOWS)"));
    // This time the field's folder exists; a cancelled choice keeps the text.
    Click(&page, "btnCache");
    EXPECT_EQ(cache->text(), QStringLiteral(R"(C:\WINDOWS)"));

    const auto& requests = dialogs().FolderRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], std::make_pair(std::string("Select Folder"), std::string(R"(C:\)")));
    EXPECT_EQ(requests[1], std::make_pair(std::string("Select Folder"), std::string(R"(C:\WINDOWS)")));
}

// ---- "Windows Startup Manager"

class StartUpManagerTest : public SettingsPagesTest
{
protected:
    // Each test starts with no run entries and no disabled records, so the list holds exactly the
    // entries the test creates.
    void SetUp() override
    {
        SettingsPagesTest::SetUp();
        ClearRunKeys();
        (void)machine().Registry().DeleteKey(HKEY_LOCAL_MACHINE, DisabledKey);
    }
    static QTreeWidget* List(TFrmWindowsStartUpManager& page) { return Find<QTreeWidget>(page, "lstPrograms"); }
    // Renders each row as its four columns joined by "|": name, status, command line and location.
    static std::vector<std::string> Rows(TFrmWindowsStartUpManager& page)
    {
        std::vector<std::string> rows;
        QTreeWidget* list = List(page);
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = list->topLevelItem(i);
            rows.push_back((row->text(0) + "|" + row->text(1) + "|" + row->text(2) + "|" + row->text(3)).toStdString());
        }
        return rows;
    }
    // Clears the selection first, so the rows given become the whole selection.
    static void Select(TFrmWindowsStartUpManager& page, const std::vector<int>& rows)
    {
        List(page)->clearSelection();
        for (const int row : rows)
            List(page)->topLevelItem(row)->setSelected(true);
    }
};

TEST_F(StartUpManagerTest, DisablingAndEnablingARunOnceEntryPutsItBack)
{
    SetStringValue(HKEY_CURRENT_USER, RunOnceKey, "Updater", "upd.exe /once");
    SetStringValue(HKEY_LOCAL_MACHINE, RunKey, "Agent", "agent.exe");
    TFrmWindowsStartUpManager page;
    EXPECT_EQ(page.windowTitle(), QStringLiteral("Windows Startup Manager"));
    const QTreeWidgetItem* header = List(page)->headerItem();
    EXPECT_EQ(header->text(0), QStringLiteral("Program Name"));
    EXPECT_EQ(header->text(1), QStringLiteral("Status"));
    EXPECT_EQ(header->text(2), QStringLiteral("Command Line"));
    EXPECT_EQ(header->text(3), QStringLiteral("Location"));
    // The user RunOnce entry is listed before the machine Run entry, and Location joins the root's
    // name, a backslash and the key path.
    EXPECT_EQ(Rows(page),
              (std::vector<std::string>{
                  std::string("Updater|Active|upd.exe /once|HKEY_CURRENT_USER\\") + RunOnceKey,
                  std::string("Agent|Active|agent.exe|HKEY_LOCAL_MACHINE\\") + RunKey,
              }));

    Select(page, {0});
    dialogs().QueueAnswer(platform::DialogResult::Yes);
    // Disable deletes the run value and records it under DisabledKey; the row then shows as
    // Disabled at the end of the list, which is why the next step selects index 1.
    Click(&page, "btnDisable");
    EXPECT_EQ(dialogs().Shown().back().text, "Are you sure you want to disable this startup items?");
    EXPECT_FALSE(StringValue(HKEY_CURRENT_USER, RunOnceKey, "Updater"));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, std::string(DisabledKey) + "\\Updater"));
    EXPECT_EQ(Rows(page).back(), std::string("Updater|Disabled|upd.exe /once|HKEY_CURRENT_USER\\") + RunOnceKey);

    Select(page, {1});
    dialogs().QueueAnswer(platform::DialogResult::Yes);
    // Enable writes the value back under its original root and key and deletes the record.
    Click(&page, "btnEnable");
    EXPECT_EQ(dialogs().Shown().back().text, "Are you sure you want to enable this startup items?");
    EXPECT_EQ(StringValue(HKEY_CURRENT_USER, RunOnceKey, "Updater"), "upd.exe /once");
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, std::string(DisabledKey) + "\\Updater"));
}

TEST_F(StartUpManagerTest, RemoveDeletesTheRunValueOrTheDisabledRecord)
{
    SetStringValue(HKEY_CURRENT_USER, RunKey, "Active", "a.exe");
    SetStringValue(HKEY_CURRENT_USER, RunKey, "Parked", "p.exe");
    TFrmWindowsStartUpManager page;
    // Row 1 is Parked; disabling it first means Remove later meets one active row and one disabled
    // row.
    Select(page, {1});
    dialogs().QueueAnswer(platform::DialogResult::Yes);
    Click(&page, "btnDisable");
    ASSERT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, std::string(DisabledKey) + "\\Parked"));

    // No: nothing changes. Nothing selected: nothing is asked.
    Select(page, {0, 1});
    dialogs().QueueAnswer(platform::DialogResult::No);
    // Answering No leaves both rows and their registry entries as they were.
    Click(&page, "btnRemove");
    EXPECT_EQ(Rows(page).size(), 2u);
    const std::size_t asked = dialogs().Shown().size();
    List(page)->clearSelection();
    // With nothing selected, Remove raises no box.
    Click(&page, "btnRemove");
    EXPECT_EQ(dialogs().Shown().size(), asked);

    Select(page, {0, 1});
    dialogs().QueueAnswer(platform::DialogResult::Yes);
    // For the active row, Remove deletes the run value; for the disabled row, it deletes the
    // record; both rows leave the list.
    Click(&page, "btnRemove");
    EXPECT_EQ(dialogs().Shown().back().text, "Are you sure you want to delete this startup items?");
    EXPECT_FALSE(StringValue(HKEY_CURRENT_USER, RunKey, "Active"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, std::string(DisabledKey) + "\\Parked"));
    EXPECT_TRUE(Rows(page).empty());
}

TEST_F(StartUpManagerTest, ARowIsActedOnFromItsRecordNotFromItsTexts)
{
    // A disabled entry of a root the list has no name for: its Location shows the key path only,
    // which read back as text would name a key under HKEY_LOCAL_MACHINE.
    const std::string keyPath = R"(.DEFAULT\Software\Microsoft\Windows\CurrentVersion\Run)";
    {
        // The record stores the HKEY_USERS handle as a DWORD in RootKey, the key under it in
        // KeyPath and the value data in CommandLine.
        const auto key = machine().Registry().Create(HKEY_LOCAL_MACHINE, std::string(DisabledKey) + "\\Odd");
        ASSERT_TRUE(key);
        ASSERT_TRUE(key->SetDword("RootKey", static_cast<std::uint32_t>(platform::HKEY_USERS)));
        ASSERT_TRUE(key->SetString("KeyPath", keyPath));
        ASSERT_TRUE(key->SetString("CommandLine", "odd.exe"));
    }
    TFrmWindowsStartUpManager page;
    // The list has no root name for HKEY_USERS, so Location shows the bare key path.
    ASSERT_EQ(Rows(page), (std::vector<std::string>{"Odd|Disabled|odd.exe|" + keyPath}));
    Select(page, {0});
    dialogs().QueueAnswer(platform::DialogResult::Yes);
    Click(&page, "btnEnable");
    // Enable takes the root from the record, so the value lands under HKEY_USERS and not under the
    // HKEY_LOCAL_MACHINE key the text alone would name.
    EXPECT_EQ(StringValue(platform::HKEY_USERS, keyPath, "Odd"), "odd.exe");
    EXPECT_FALSE(StringValue(HKEY_LOCAL_MACHINE, R"(Software\Microsoft\Windows\CurrentVersion\Run)", "Odd"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, std::string(DisabledKey) + "\\Odd"));
}

} // namespace lumexa::test
