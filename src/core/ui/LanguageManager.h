#pragma once

#include <QObject>

#include "core/MessageTable.h"

class QMenu;
class QWidget;

// The language of every shown text; the choice is kept as core/LanguageChoice.h says. Changing it
// sends QEvent::LanguageChange to every widget, whose windows then reload their texts from the
// message table, and emits LanguageChanged.
namespace lumexa::core::ui {

class TLanguageManager : public QObject
{
    Q_OBJECT

public:
    static TLanguageManager& Instance();

    TLanguage Language() const;
    // Reads the stored choice and makes it current; English when none is stored.
    void ApplyStoredLanguage();
    // Makes the language current, stores it and retranslates every window.
    void SetLanguage(TLanguage language);

    // A "Language" menu with one checkable entry per language, kept in step with the choice.
    QMenu* CreateMenu(QWidget* parent);

signals:
    void LanguageChanged();

private:
    TLanguageManager() = default;
};

} // namespace lumexa::core::ui
