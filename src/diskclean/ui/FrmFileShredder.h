#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QString>

#include "core/ui/FloatingForm.h"
#include "diskclean/ShredderList.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class QTreeWidget;

namespace lumexa::diskclean {
class TShredderJob;
}

// "File Shredder" (page 19): files and folders picked with "Browse" or dropped from the shell,
// shredded by "Start Shredding" with the tracks eraser's secure-deletion settings. The job's
// events arrive on its worker thread; each takes one queued hop here, tagged with the job's
// number, so only the job the page shows changes it.
namespace lumexa::diskclean::ui {

inline constexpr int FileShredderPage = 19;

class TFrmFileShredder : public core::ui::TFloatingForm
{
    Q_OBJECT

public:
    explicit TFrmFileShredder(QWidget* parent = nullptr);
    // Stops a job under way and waits for its worker: none outlives the window.
    ~TFrmFileShredder() override;

    void PageLeft() override;
    bool CanLeavePage() override;

    // Paths dropped from the shell or given by the dialogs, each taken whole.
    void AddPaths(const std::vector<std::string>& paths);
    void BrowseFiles();
    void BrowseFolders();
    void OnRemoveSelectedItems();
    // "Start Shredding".
    void StartShredding();
    bool Shredding() const { return m_job != nullptr; }

signals:
    void StatisticsChanged();
    // The hops of the job's events from its worker thread.
    void JobErasing(int job, const QString& path, quint64 size);
    void JobEnded(int job);
    // The page went back to idle.
    void ShreddingEnded();

protected:
    void Retranslate() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildWidgets();
    void AddFolder(const std::string& path);
    void RebuildRows();
    void SetIdle(bool idle);
    void OnJobErasing(int job, const QString& path, quint64 size);
    void OnJobEnded(int job);
    void StopJob();

    QTreeWidget* m_list = nullptr;
    QToolButton* m_browse = nullptr;
    QMenu* m_browseMenu = nullptr;
    QAction* m_browseFiles = nullptr;
    QAction* m_browseFolders = nullptr;
    QPushButton* m_start = nullptr;
    QLabel* m_status = nullptr;

    TShredderList m_rows;
    std::unique_ptr<TShredderJob> m_job;
    int m_jobNumber = 0;
};

} // namespace lumexa::diskclean::ui
