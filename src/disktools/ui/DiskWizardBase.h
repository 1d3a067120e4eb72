#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/EraseSummary.h"
#include "core/ui/FloatingForm.h"
#include "disktools/AbsoluteCleaner.h"
#include "disktools/Matcher.h"
#include "disktools/Remover.h"
#include "platform/ShellIcons.h"
#include "platform/Thread.h"

class QHBoxLayout;
class QIcon;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

// The three steps the disk cleaner's wizards share: the choice of where to look (a drive tree
// unless a wizard offers its own), the results with their filters, hiding, menus and removal,
// and what was removed. Each wizard supplies its texts, its registry key, its scanner and its
// statistics counter; the scan and the removal run on worker threads and the window only shows
// what they report.
namespace lumexa::disktools::ui {

// What tells one wizard from another: message keys, the stored tree and the counter.
struct TDiskWizardTexts
{
    const char* objectName;      // the window's object name (its class name)
    const char* title;           // window title
    const char* prompt;          // above the choice on the first page; none when the choice says it
    const char* removedPageName; // object name of the third page
    const char* leaveScanning;   // Yes/No question when the page is left during a scan
    const char* leaveRemoving;   // the same during a removal
    const char* excludedFolder;  // warning when a folder to skip is checked in the tree
    const char* confirmRecycle;  // OK/Cancel question before a removal to the recycle bin
    const char* confirmDelete;   // the same for every other method
    const char* drivesKey;       // HKEY_LOCAL_MACHINE key of the stored tree ("Disk"); none without a tree
    core::TDiskCleanerKind counter;
};

// The freedesktop icon name of a shell icon index (platform/ShellIcons.h), and the icon the
// result lists show for it: the theme's, else the style's.
const char* ShellIconName(int iconIndex);
QIcon ShellIcon(int iconIndex);
// The icon of a drive of that machine drive type in the tree.
QIcon DriveIcon(int driveType);

class TDiskWizardBase : public core::ui::TFloatingForm, public IRemoverHost
{
    Q_OBJECT

public:
    ~TDiskWizardBase() override;

    void PageShown() override;
    void PageLeft() override;
    bool CanLeavePage() override;

    // Drive tree (absent when the wizard offers its own choice).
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
    // The busy animation: runs while a scan or a removal does.
    bool Animating() const;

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
    virtual void ViewAll();
    void FilterByMask(const std::string& mask);
    void ViewSelected();
    virtual void SortBy(TFileColumn column);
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
    TDiskWizardBase(QWidget* parent, const TDiskWizardTexts& texts);

    // Builds the three pages; each wizard calls it once from its constructor, when its own
    // hooks below can be called.
    void Build();

    // The first page's choice: the drive tree unless overridden.
    virtual void BuildChoice(QWidget* page, QVBoxLayout* layout);
    // Buttons a wizard adds to the results page's row.
    virtual void AddResultButtons(QWidget* /*page*/, QHBoxLayout* /*row*/) {}
    // Whether something is chosen to scan ("Start Search" is enabled exactly then).
    virtual bool HasChoice() const;
    // Stores the choice on leaving the page: the tree's roots under the wizard's key.
    virtual void StoreChoice();
    // Folders the tree refuses to check.
    virtual TMatcher SkipMatcher() const;
    // Starts the wizard's scanner: it creates it and hands it to Launch.
    virtual void CreateScan(const std::vector<std::string>& roots) = 0;
    // A file the scanner reports: appended, checked, and visible.
    virtual void AddResult(TFileInfo info);
    // Called at the end of a scan, before the results are shown.
    virtual void ScanFinished() {}
    // Fills the result tree from the visible entries.
    virtual void ShowResults();
    // The list menu's target: the selected rows' paths.
    virtual std::vector<std::string> SelectedPaths() const;
    // Clears both lists (a new search, a scan, showing the page).
    virtual void ClearResults();
    void Retranslate() override;

    // Wires a scanner's reports to the window, lets it free itself and starts it.
    template <class TScan> void Launch(std::unique_ptr<TScan> scan)
    {
        scan->OnFolder = [this](const std::string& folder) { FolderReported(folder); };
        scan->OnFile = [this](TFileInfo info) {
            if (info.iconIndex < 0)
                info.iconIndex = platform::ShellIconIndex(info.data.name, info.data.attributes);
            AddResult(std::move(info));
        };
        scan->OnDone = [this] { ScanEnded(); };
        TScan* raw = scan.get();
        m_detachScan = [raw] {
            raw->OnFolder = nullptr;
            raw->OnFile = nullptr;
            raw->OnDone = nullptr;
        };
        scan->SetFreeOnTerminate(true);
        m_scan = scan.release();
        UpdateButtons();
        m_scan->Resume();
    }
    void FolderReported(const std::string& folder);
    void ScanEnded();
    virtual void UpdateButtons();
    void ShowRemoved();
    // A row of the result tree for results[index], under `parent` or at the top.
    QTreeWidgetItem* NewResultRow(QTreeWidgetItem* parent, std::size_t index);
    // "Total %d files" with the number of results.
    void ShowTotal();
    void FillRow(QTreeWidgetItem* item, const TFileInfo& info) const;
    // Replaces the first "%d" of a text.
    static std::string Fill(std::string text, const std::string& value);

    const TDiskWizardTexts m_texts;
    QStackedWidget* m_steps = nullptr;
    QTreeWidget* m_drives = nullptr;
    QLabel* m_searching = nullptr;
    QTreeWidget* m_resultTree = nullptr;
    QLabel* m_total = nullptr;
    QPushButton* m_listOptions = nullptr;
    bool m_updatingTree = false;

    std::vector<TFileInfo> m_results;
    std::vector<bool> m_checked;
    std::size_t m_visible = 0;
    std::vector<TFileInfo> m_removed;

private:
    void BuildDrivePage();
    void BuildResultsPage();
    void BuildRemovedPage();
    void FillRoots();
    void RestoreStoredRoots();
    void SetAnimation(bool on);
    QTreeWidgetItem* NewNode(QTreeWidgetItem* parent, const std::string& name, const std::string& path);
    QMenu* BuildEraseMenu();
    QMenu* BuildListMenu();

    QPushButton* m_start = nullptr;
    QPushButton* m_stop = nullptr;
    QProgressBar* m_searchAnimation = nullptr;
    QProgressBar* m_removeAnimation = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_eraseOptions = nullptr;
    QPushButton* m_stopRemoval = nullptr;
    QTreeWidget* m_removedTree = nullptr;
    QLabel* m_removedTotal = nullptr;
    QLabel* m_method = nullptr;
    QLabel* m_prompt = nullptr;

    TFileColumn m_sortColumn = TFileColumn::Name;
    bool m_sortAscending = false;
    platform::TThread* m_scan = nullptr; // frees itself; cleared when it reports its end
    std::function<void()> m_detachScan;
    TRemover* m_remover = nullptr; // the same
};

} // namespace lumexa::disktools::ui
