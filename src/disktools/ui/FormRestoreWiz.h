#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QIcon>

#include "core/ui/FloatingForm.h"
#include "disktools/Restorer.h"

class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTreeWidget;

// "Restore Backups Wizard" (page 10), in three steps: the backups in "Backup" of the program
// folder ("SelectDriveAndOptions"), the files inside the chosen one ("SearchResults") and the
// files written back ("DeleteResuls"). Each step runs on its own TRestorer thread; the window
// only shows what it reports. "Delete Backup File" runs the remover with plain deletion.
namespace lumexa::disktools {
class TRemover;
}

namespace lumexa::disktools::ui {

inline constexpr int RestoreWizPage = 10;

class TRestoreRelay;

class TFormRestoreWiz : public core::ui::TFloatingForm
{
    Q_OBJECT

public:
    explicit TFormRestoreWiz(QWidget* parent = nullptr);
    ~TFormRestoreWiz() override;

    // Entering the page: the first step, lists cleared, the backups listed afresh.
    void PageShown() override;

    // The steps and buttons.
    void ListBackups();
    void RestoreSelected(); // "Restore Selected >": lists the chosen backup's files
    void Restore();         // writes the checked files back
    void Stop();
    void Back();
    void DeleteBackup();
    // The entry list's menu.
    void SelectAll();
    void SelectNone();
    void InvertSelection();
    // A header click on the list of that step (0 backups, 1 entries, 2 restored files).
    void SortBy(int list, int column);

    bool Busy() const { return m_restorer != nullptr || m_remover != nullptr; }
    const std::vector<TRestoreEntry>& Backups() const { return m_backups; }
    const std::vector<TRestoreEntry>& Entries() const { return m_entries; }
    const std::vector<TRestoreEntry>& RestoredFiles() const { return m_restored; }
    void SetEntryChecked(std::size_t index, bool checked);
    bool IsEntryChecked(std::size_t index) const;

protected:
    void Retranslate() override;

private:
    friend class TRestoreRelay;

    void BuildBackupPage();
    void BuildEntriesPage();
    void BuildRestoredPage();
    QMenu* BuildEntryMenu();
    QTreeWidget* NewList(QWidget* page, const char* name);
    // Starts a step on a new restorer; the window hears of its end through StepEnded.
    void Start(TRestoreMode mode, std::string backup, std::vector<std::string> selection);
    // The backup "Restore Selected >" and "Delete Backup File" act on: the current row, or
    // the first; -1 for an empty list.
    int ChosenBackup() const;
    void ShowBackups();
    void ShowEntries();
    void ShowRestored();
    void UpdateButtons();

    // Reports, on this window's thread.
    void StepEnded(TRestoreMode mode, bool failed);
    void BackupRemoved(const std::string& path);
    void RemovalEnded();

    QStackedWidget* m_steps = nullptr;
    QTreeWidget* m_backupList = nullptr;
    QTreeWidget* m_entryList = nullptr;
    QTreeWidget* m_restoredList = nullptr;
    QPushButton* m_restoreSelected = nullptr;
    QPushButton* m_deleteBackup = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_restore = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_options = nullptr;
    QPushButton* m_backAgain = nullptr;
    QLabel* m_total = nullptr;
    QLabel* m_restoredTotal = nullptr;
    QProgressBar* m_animation = nullptr;
    QIcon m_zipIcon;
    QIcon m_backupIcon;
    bool m_updatingList = false;

    std::vector<TRestoreEntry> m_backups;
    std::vector<TRestoreEntry> m_entries;
    std::vector<bool> m_checked;
    std::vector<TRestoreEntry> m_restored;
    std::string m_backup; // the backup whose entries are listed
    int m_sortColumn[3] = {0, 0, 0};
    bool m_sortAscending[3] = {false, false, false};

    // Both threads free themselves; the relay they report to outlives this window, and these
    // are cleared when the step reports its end.
    TRestorer* m_restorer = nullptr;
    TRemover* m_remover = nullptr;
    std::shared_ptr<TRestoreRelay> m_relay;
};

} // namespace lumexa::disktools::ui
