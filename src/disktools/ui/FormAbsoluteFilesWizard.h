#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/ui/FloatingForm.h"
#include "disktools/AbsoluteCleaner.h"
#include "disktools/Remover.h"
#include "disktools/TempOption.h"

class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

// "Obsolete and Junk Files Cleaner Wizard" (page 1), in three steps: the drive tree
// ("SelectDriveAndOptions"), the results with their filters, hiding, menus and removal
// ("SearchResults"), and what was removed ("DeleteResuls"). The scan and the removal run on
// worker threads; the window only shows what they report.
namespace lumexa::disktools::ui {

inline constexpr int AbsoluteFilesWizardPage = 1;
inline constexpr const char* DrivesKey = "Software\\Drives\\Absolute";

class TFormAbsoluteFilesWizard : public core::ui::TFloatingForm, public IRemoverHost
{
    Q_OBJECT

public:
    // `options` gives the criteria at the moment a scan starts (the settings page's controls);
    // without it the stored criteria serve.
    explicit TFormAbsoluteFilesWizard(QWidget* parent = nullptr, std::function<TTempOption()> options = {});
    ~TFormAbsoluteFilesWizard() override;

    void PageShown() override;
    void PageLeft() override;
    bool CanLeavePage() override;

    // Drive tree.
    void ExpandNode(QTreeWidgetItem* item);
    // Checks or unchecks a node as the user does; false when refused (a folder to skip).
    bool SetNodeChecked(QTreeWidgetItem* item, bool checked);
    QTreeWidgetItem* FindNode(const std::string& path, bool expand);
    std::vector<std::string> ScanRootsOfTree() const;

    // Steps.
    void StartSearch();
    void StopSearch();
    void Back();
    void NewSearch();
    bool Scanning() const { return m_scan != nullptr; }
    bool Removing() const { return m_remover != nullptr; }

    // The result list: entries, how many are visible, and which are checked.
    const std::vector<TFileInfo>& Results() const { return m_results; }
    std::size_t VisibleCount() const { return m_visible; }
    const std::vector<TFileInfo>& RemovedFiles() const { return m_removed; }
    void SetChecked(std::size_t index, bool checked);
    bool IsChecked(std::size_t index) const;
    void SelectAll();
    void SelectNone();
    void InvertSelection();
    void HideChecked();
    void ViewAll();
    void FilterByMask(const std::string& mask);
    void ViewSelected();
    void SortBy(TFileColumn column);
    // "Erase Options": starts a removal with that tag (after the confirm question when the
    // confirm flag is on).
    void Erase(int tag);

    // IRemoverHost.
    std::string GetSelectedFiles() override;
    void RemovalEnded() override;
    void FileRemoved(const std::string& path) override;
    void ShowProgress(const std::string& text) override;
    void RemovalFinished(std::int64_t bytes, int tag) override;
    bool FileInUse(const std::string& path) override;
    void RemovalError(const std::string& message) override;

    // Called when a removal changed the statistics (the main window refreshes its summary).
    std::function<void()> OnStatisticsChanged;

protected:
    void Retranslate() override;

private:
    void BuildDrivePage();
    void BuildResultsPage();
    void BuildRemovedPage();
    void FillRoots();
    void RestoreStoredRoots();
    void UpdateButtons();
    void ShowResults();
    void ShowRemoved();
    void ScanEnded();
    QTreeWidgetItem* NewNode(QTreeWidgetItem* parent, const std::string& name, const std::string& path);
    TMatcher SkipMatcher() const;
    QMenu* BuildEraseMenu();
    QMenu* BuildListMenu();

    std::function<TTempOption()> m_options;
    QStackedWidget* m_steps = nullptr;
    QTreeWidget* m_drives = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_stop = nullptr;
    QLabel* m_searching = nullptr;
    QTreeWidget* m_resultTree = nullptr;
    QLabel* m_total = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_eraseOptions = nullptr;
    QPushButton* m_listOptions = nullptr;
    QPushButton* m_stopRemoval = nullptr;
    QTreeWidget* m_removedTree = nullptr;
    QLabel* m_removedTotal = nullptr;
    QLabel* m_method = nullptr;
    bool m_updatingTree = false;

    std::vector<TFileInfo> m_results;
    std::vector<bool> m_checked;
    std::size_t m_visible = 0;
    std::vector<TFileInfo> m_removed;
    TFileColumn m_sortColumn = TFileColumn::Name;
    bool m_sortAscending = false;
    TAbsoluteCleaner* m_scan = nullptr; // frees itself; cleared when it reports its end
    TRemover* m_remover = nullptr;      // the same
};

} // namespace lumexa::disktools::ui
