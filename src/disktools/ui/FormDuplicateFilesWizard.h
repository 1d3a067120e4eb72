#pragma once

#include <functional>
#include <string>
#include <vector>

#include "disktools/DuplicateOption.h"
#include "disktools/ui/DiskWizardBase.h"

class QProgressBar;

// "Duplicate Files Cleaner Wizard" (page 2): the disk wizards' three steps over the duplicate
// files scan, with "Group Files", which turns the result list into one parent per file name.
namespace lumexa::disktools::ui {

inline constexpr int DuplicateFilesWizardPage = 2;

class TFormDuplicateFilesWizard : public TDiskWizardBase
{
    Q_OBJECT

public:
    // `options` gives the settings at the moment a scan starts (the settings page's controls);
    // without it the stored settings serve.
    explicit TFormDuplicateFilesWizard(QWidget* parent = nullptr, std::function<TDuplicateOption()> options = {});

    // "Group Files": one parent per distinct name (letter case ignored) among the visible
    // results, in order of first appearance, each result under its name's parent.
    void GroupFiles();
    bool Grouped() const { return m_grouped; }
    void SortBy(TFileColumn column) override;
    void PageShown() override;

protected:
    void AddResultButtons(QWidget* page, QHBoxLayout* row) override;
    TMatcher SkipMatcher() const override;
    void CreateScan(const std::vector<std::string>& roots) override;
    void ScanFinished() override;
    void ShowResults() override;
    void ClearResults() override;
    void UpdateButtons() override;

private:
    // While "Folders Named..." is selected, ticks the folders to search in the tree.
    void TickSearchFolders();

    std::function<TDuplicateOption()> m_options;
    QPushButton* m_group = nullptr;
    QProgressBar* m_grouping = nullptr;
    bool m_grouped = false;
    bool m_nameAscending = false;
};

} // namespace lumexa::disktools::ui
