#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QString>

#include "core/ui/FloatingForm.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTreeWidget;

namespace lumexa::diskclean {
class TWipeThread;
}

// "Disk Wiper" (page 4): a welcome page with the drives the wiper may fill (fixed and
// removable drives whose free space is their own) and a progress page. The run's events arrive
// on its worker thread; each takes one queued hop here, tagged with the run's number.
namespace lumexa::diskclean::ui {

inline constexpr int DiskWiperPage = 4;

class TFrmDiskWiper : public core::ui::TFloatingForm
{
    Q_OBJECT

public:
    explicit TFrmDiskWiper(QWidget* parent = nullptr);
    // Stops a run under way and waits until its clean-up is done: a wipe stopped at exit never
    // leaves the disk full.
    ~TFrmDiskWiper() override;

    void PageShown() override;
    bool CanLeavePage() override;

    // "Start ", "Stop", "Close" and "Options".
    void Start();
    void Stop();
    void Close();
    void Options();
    bool Running() const;

    // Opens the options dialog; tests replace it.
    std::function<void(QWidget*)> OpenOptions;

signals:
    void WipeProgress(int run, int state, int percent, const QString& root, quint64 written, quint64 freeNow);
    void WipeFailed(int run, int code, const QString& subject);
    void WipeEnded(int run);
    // The page is back on its welcome page after a run.
    void RunEnded();

protected:
    void Retranslate() override;

private:
    void BuildWidgets();
    void RebuildDrives();
    void PrepareProgressPage();
    void OnWipeProgress(int run, int state, int percent, const QString& root, quint64 written, quint64 freeNow);
    void OnWipeFailed(int run, int code, const QString& subject);
    void OnWipeEnded(int run);
    void WaitForRun();

    QStackedWidget* m_pages = nullptr;
    QTreeWidget* m_drives = nullptr;
    QPushButton* m_options = nullptr;
    QPushButton* m_start = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_currentDrive = nullptr;
    QLabel* m_percent = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_written = nullptr;
    QLabel* m_free = nullptr;
    QLabel* m_overall = nullptr;
    QLabel* m_method = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_close = nullptr;

    std::unique_ptr<TWipeThread> m_run;
    int m_runNumber = 0;
};

} // namespace lumexa::diskclean::ui
