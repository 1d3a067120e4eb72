#pragma once

#include "core/ui/FloatingForm.h"
#include "disktools/BrokenShortcut.h"

class QCheckBox;

// "Broken Shortcuts Options" (page 9): the kinds of drive whose shortcut targets the broken
// shortcuts scan ignores, kept in Software\ShortcutOption beside the wizard's locations.
namespace lumexa::disktools::ui {

inline constexpr int ShortcutOptionPage = 9;

class TFormShortcutOption : public core::ui::TFloatingForm
{
    Q_OBJECT

public:
    explicit TFormShortcutOption(QWidget* parent = nullptr);

    // Stores the three check boxes.
    void PageLeft() override;

    // The stored options with this page's three values in place of the stored ones.
    TShortcutOption Options() const;
    void SetOptions(const TShortcutOption& options);

protected:
    void Retranslate() override;

private:
    QCheckBox* m_cdrom = nullptr;
    QCheckBox* m_removable = nullptr;
    QCheckBox* m_network = nullptr;
};

} // namespace lumexa::disktools::ui
