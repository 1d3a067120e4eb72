/*
 * Single shared owner of the current language: reading it asks the message table, and SetLanguage
 * changes the table, stores the choice and sends QEvent::LanguageChange synchronously to every
 * widget before emitting LanguageChanged. CreateMenu builds a menu of exclusive, checkable
 * language entries whose title and check marks are reset on each LanguageChanged.
 */
#include "core/ui/LanguageManager.h"

#include <QActionGroup>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QWidget>

#include "core/LanguageChoice.h"

namespace lumexa::core::ui {

TLanguageManager& TLanguageManager::Instance()
{
    static TLanguageManager* const instance = new TLanguageManager; // lives until the process ends
    return *instance;
}

TLanguage TLanguageManager::Language() const
{
    return TMessageTable::Instance().Language();
}

void TLanguageManager::ApplyStoredLanguage()
{
    core::ApplyStoredLanguage();
}

void TLanguageManager::SetLanguage(TLanguage language)
{
    TMessageTable::Instance().SetLanguage(language);
    // A user without rights to HKEY_LOCAL_MACHINE still gets the language for this run.
    (void)StoreLanguage(language);
    // A stack event works here because sendEvent delivers it synchronously; hidden widgets are
    // reached as well, since allWidgets lists them all.
    QEvent event(QEvent::LanguageChange);
    for (QWidget* widget : QApplication::allWidgets())
        QCoreApplication::sendEvent(widget, &event);
    emit LanguageChanged();
}

QMenu* TLanguageManager::CreateMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("mnuLanguage"));
    // The action group makes the entries exclusive, so checking one unchecks the others.
    auto* group = new QActionGroup(menu);
    for (const TLanguage language : AllLanguages) {
        QAction* action = menu->addAction(QString::fromStdString(std::string(LanguageName(language))));
        action->setObjectName(QStringLiteral("actLanguage_") +
                              QString::fromStdString(std::string(LanguageCode(language))));
        action->setCheckable(true);
        action->setChecked(language == Language());
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, language] { SetLanguage(language); });
    }
    // Pairs the group's actions with AllLanguages by position and stops at the shorter list, then
    // checks only the entry of the current language.
    auto update = [menu, group, this] {
        menu->setTitle(QString::fromStdString(Msg("strLX_CAPTION901")));
        const auto actions = group->actions();
        for (std::size_t i = 0; i < AllLanguages.size() && i < static_cast<std::size_t>(actions.size()); ++i)
            actions[static_cast<qsizetype>(i)]->setChecked(AllLanguages[i] == Language());
    };
    update();
    // The menu is the connection's context, so the update stops when the menu is destroyed.
    connect(this, &TLanguageManager::LanguageChanged, menu, update);
    return menu;
}

} // namespace lumexa::core::ui
