#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ui/FloatingForm.h"
#include "filesecurity/FileHider/BaseContainer.h"
#include "filesecurity/FileHider/MainSource.h"

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QSlider;
class QStackedWidget;
class QToolButton;
class QTreeWidget;

// "Hide Files and Folders" (page 13): a four-page wizard. The files and folders to hide; the
// options (encryption) and the preparation of the payload; the carrier with its quality; the
// success page. Preparing the payload and hiding it run on a worker (THiderStep): the window stays
// responsive, its buttons are disabled meanwhile, a hide can be cancelled, and the page cannot be
// left until the step has ended.
namespace lumexa::filesecurity::ui {

class THiderStep;
class THidingOptionsFrame;

inline constexpr int HideFilesPage = 13;

class THideFilesForm : public core::ui::TFloatingForm
{
    Q_OBJECT

public:
    explicit THideFilesForm(QWidget* parent = nullptr);
    ~THideFilesForm() override;

    bool CanLeavePage() override;

    // Adds a file or folder to the list unless a row of the same bare name is there.
    bool AddSource(const std::string& path);
    void BrowseFiles();
    void BrowseFolders();
    // After "Do you want to remove...?" the selected rows go.
    void DeleteSelected();
    // The open dialog for a carrier; a carrier too small for the payload is offered again.
    void SelectContainer();
    // Loads a carrier by its extension; false when it is not taken.
    bool LoadContainer(const std::string& path);
    void Next();
    void Back();

    // The wizard's page, 0..3.
    int CurrentPage() const;
    bool Busy() const { return m_busy; }
    const hider::TBaseContainer* Container() const { return m_container.get(); }
    const hider::TMainSource& Source() const { return *m_source; }
    // The worker of the running step ("Cancel" asks it to stop).
    THiderStep& Step() const { return *m_step; }

protected:
    void Retranslate() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildWidgets();
    void Refresh();
    void UpdateButtons();
    void ShowPage(int page);
    void StartOver();
    void Hide();
    void Prepare();
    void SetStatus(const std::string& text);
    // Runs `work` on the worker with the window busy; `ended` follows on this thread.
    void StartStep(std::function<platform::Status()> work,
                   QProgressBar* bar,
                   bool cancellable,
                   std::function<void(const platform::Status&)> ended);

    hider::TParams m_params;
    std::unique_ptr<hider::TMainSource> m_source;
    std::unique_ptr<hider::TBaseContainer> m_container;
    bool m_busy = false;
    THiderStep* m_step = nullptr;
    QProgressBar* m_stepBar = nullptr; // where the running step's progress goes

    QStackedWidget* m_pages = nullptr;
    QTreeWidget* m_sources = nullptr;
    QToolButton* m_browse = nullptr;
    QAction* m_browseFiles = nullptr;
    QAction* m_browseFolders = nullptr;
    QPushButton* m_delete = nullptr;
    THidingOptionsFrame* m_options = nullptr;
    QProgressBar* m_prepareProgress = nullptr;
    QPushButton* m_selectContainer = nullptr;
    QLabel* m_pathCaption = nullptr;
    QLabel* m_path = nullptr;
    QLabel* m_typeCaption = nullptr;
    QLabel* m_type = nullptr;
    QLabel* m_sizeCaption = nullptr;
    QLabel* m_size = nullptr;
    QLabel* m_minSizeCaption = nullptr;
    QLabel* m_minSize = nullptr;
    QPushButton* m_qualityButton = nullptr;
    QGroupBox* m_quality = nullptr;
    QSlider* m_slider = nullptr;
    QLabel* m_bestQuality = nullptr;
    QLabel* m_bestSize = nullptr;
    QProgressBar* m_hideProgress = nullptr;
    QLabel* m_success = nullptr;
    QLabel* m_successText = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_cancel = nullptr;
    QLabel* m_status = nullptr;
};

} // namespace lumexa::filesecurity::ui
