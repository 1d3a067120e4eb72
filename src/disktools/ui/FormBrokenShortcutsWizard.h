#pragma once

#include <string>
#include <vector>

#include "disktools/BrokenShortcut.h"
#include "disktools/ui/DiskWizardBase.h"

class QCheckBox;

// "Broken Shortcuts Cleaner Wizard" (page 3): the disk wizards' three steps, with the three
// locations of Software\ShortcutOption (desktop, recent documents, Start menu) in place of the
// drive tree, and the broken shortcuts scan.
namespace lumexa::disktools::ui {

inline constexpr int BrokenShortcutsWizardPage = 3;

class TFormBrokenShortcutsWizard : public TDiskWizardBase
{
    Q_OBJECT

public:
    explicit TFormBrokenShortcutsWizard(QWidget* parent = nullptr);

    // The stored options with the locations the check boxes hold now.
    TShortcutOption Options() const;

protected:
    void BuildChoice(QWidget* page, QVBoxLayout* layout) override;
    bool HasChoice() const override;
    void StoreChoice() override;
    void CreateScan(const std::vector<std::string>& roots) override;
    void Retranslate() override;

private:
    QCheckBox* m_desktop = nullptr;
    QCheckBox* m_recent = nullptr;
    QCheckBox* m_startMenu = nullptr;
    QLabel* m_desktopHint = nullptr;
};

} // namespace lumexa::disktools::ui
