/*
 * Checks, through a started program's main window and the language manager singleton, that
 * switching the language retranslates widgets already on screen and stores the choice in the
 * registry. It also checks that a stored language is applied at start and that an unknown stored
 * code falls back to English. The last test checks that the tray's language submenu offers one
 * checkable action per language and switches the program when one is triggered. The manager and
 * the message table are process-wide, so each test sets or stores the language it then checks.
 */
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include "UiTest.h"
#include "core/LanguageChoice.h"
#include "core/MessageTable.h"
#include "core/ui/FrmMain.h"
#include "core/ui/LanguageManager.h"
#include "core/ui/Program.h"
#include "core/ui/TrayIcon.h"
#include "platform/Machine.h"
#include "platform/Registry.h"

namespace lumexa::test {

using core::TLanguage;
using core::ui::TLanguageManager;

class LanguageTest : public UiTest
{
};

TEST_F(LanguageTest, ChangingTheLanguageRetranslatesShownTextsAndIsStored)
{
    core::ui::TProgram program;
    // Start returns an optional error, so an empty result means the program started.
    ASSERT_FALSE(program.Start({}).has_value());
    auto* home = program.MainWindow()->findChild<QToolButton*>(QStringLiteral("btnHome"));
    auto* item = program.MainWindow()->findChild<QToolButton*>(QStringLiteral("navAbout"));
    ASSERT_NE(home, nullptr);
    // Before any switch the home button shows the English caption, which the German check further
    // down must no longer match.
    EXPECT_EQ(home->text(), QStringLiteral("Home"));

    // Each expected caption comes from the message table for that language rather than a fixed
    // string, so the loop holds for every entry of AllLanguages.
    for (const TLanguage language : core::AllLanguages) {
        TLanguageManager::Instance().SetLanguage(language);
        const auto& table = core::TMessageTable::Instance();
        EXPECT_EQ(home->text().toStdString(), table.Text("strLX_CAPTION557", language))
            << "language: " << core::LanguageCode(language);
        EXPECT_EQ(item->text().toStdString(), table.Text("strLX_CAPTION543", language))
            << "language: " << core::LanguageCode(language);
        // SetLanguage stores the choice as well as retranslating, so StoredLanguage reads the same
        // language back in each round.
        EXPECT_EQ(core::StoredLanguage(), language);
    }
    // German is set last so that the stored registry value can be checked as its code "de".
    TLanguageManager::Instance().SetLanguage(TLanguage::German);
    EXPECT_NE(home->text(), QStringLiteral("Home"));
    std::string stored;
    const auto key = machine().Registry().Open(platform::HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvanta\\Lumexa");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->GetString("Language", stored), platform::RegRead::Ok);
    EXPECT_EQ(stored, "de");
}

TEST_F(LanguageTest, StoredLanguageIsAppliedAtStart)
{
    // The language is stored before the program exists, so Start must read it and retranslate
    // before grpHelp's caption is compared.
    ASSERT_TRUE(core::StoreLanguage(TLanguage::Spanish));
    core::ui::TProgram program;
    ASSERT_FALSE(program.Start({}).has_value());
    EXPECT_EQ(TLanguageManager::Instance().Language(), TLanguage::Spanish);
    EXPECT_EQ(program.MainWindow()->findChild<QToolButton*>(QStringLiteral("grpHelp"))->text().toStdString(),
              core::TMessageTable::Instance().Text("strLX_CAPTION516", TLanguage::Spanish));
}

TEST_F(LanguageTest, UnknownStoredCodeMeansEnglish)
{
    const auto key = machine().Registry().Create(platform::HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvanta\\Lumexa");
    ASSERT_TRUE(key && key->SetString("Language", "xx"));
    // A code that matches no language reads back as no language at all, not as an error.
    EXPECT_EQ(core::StoredLanguage(), std::nullopt);
    // The message table is put on French first, so an English result shows that
    // ApplyStoredLanguage replaced the current language rather than keeping it.
    core::TMessageTable::Instance().SetLanguage(TLanguage::French);
    TLanguageManager::Instance().ApplyStoredLanguage();
    EXPECT_EQ(TLanguageManager::Instance().Language(), TLanguage::English);
}

TEST_F(LanguageTest, TrayMenuOffersEveryLanguage)
{
    core::ui::TProgram program;
    ASSERT_FALSE(program.Start({}).has_value());
    QMenu* menu = program.MainWindow()->Tray().Menu()->findChild<QMenu*>(QStringLiteral("mnuLanguage"));
    ASSERT_NE(menu, nullptr);
    // The submenu must hold exactly one action per language, LanguageCount in all.
    ASSERT_EQ(menu->actions().size(), static_cast<qsizetype>(core::LanguageCount));
    // Actions are named actLanguage_ plus the language code; the trigger must switch the manager,
    // move the check mark off English and retitle the main window.
    menu->findChild<QAction*>(QStringLiteral("actLanguage_ja"))->trigger();
    EXPECT_EQ(TLanguageManager::Instance().Language(), TLanguage::Japanese);
    EXPECT_TRUE(menu->findChild<QAction*>(QStringLiteral("actLanguage_ja"))->isChecked());
    EXPECT_FALSE(menu->findChild<QAction*>(QStringLiteral("actLanguage_en"))->isChecked());
    EXPECT_EQ(program.MainWindow()->windowTitle().toStdString(),
              core::TMessageTable::Instance().Text("strLX_CAPTION500", TLanguage::Japanese));
}

} // namespace lumexa::test
