#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "core/ui/FloatingForm.h"
#include "filesecurity/FileHider/BaseContainer.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;

// "Unhide Files and Folders" (page 14): a four-page wizard driven by the carrier's state. The
// carrier; the passphrase when the hidden data is encrypted; the folder to extract into; the
// success page. Each step runs on a worker (THiderStep): the window stays responsive, its controls
// are disabled meanwhile, extracting the payload from the carrier can be cancelled, and the page
// cannot be left until the step has ended.
namespace lumexa::filesecurity::ui {

class THiderStep;
class THidingOptionsFrame;

inline constexpr int UnHideFilesPage = 14;

class TUnHideFilesForm : public core::ui::TFloatingForm
{
    Q_OBJECT

public:
    explicit TUnHideFilesForm(QWidget* parent = nullptr);
    ~TUnHideFilesForm() override;

    bool CanLeavePage() override;

    // The open dialog for a carrier.
    void SelectContainer();
    // Loads a carrier by its extension; false when it is not taken.
    bool LoadContainer(const std::string& path);
    void Next();

    int CurrentPage() const;
    bool Busy() const { return m_busy; }
    const hider::TBaseContainer* Container() const { return m_container.get(); }
    // The worker of the running step ("Cancel" asks it to stop).
    THiderStep& Step() const { return *m_step; }

protected:
    void Retranslate() override;

private:
    void BuildWidgets();
    void UpdateButtons();
    void ShowPage(int page);
    // Each step: true when it started on the worker.
    bool Extract();
    bool Decrypt();
    bool Unhide();
    void Unhidden(const platform::Status& done);
    void Extracted(const platform::Status& done, const std::string& target, std::size_t count);
    void SetStatus(const std::string& text);
    // Runs `work` on the worker with the window busy; `ended` follows on this thread, then the
    // checks every step ends with.
    void StartStep(std::function<platform::Status()> work,
                   bool cancellable,
                   std::function<void(const platform::Status&)> ended);
    void StepEnded();

    hider::TParams m_params;
    std::unique_ptr<hider::TBaseContainer> m_container;
    bool m_busy = false;
    THiderStep* m_step = nullptr;

    QStackedWidget* m_pages = nullptr;
    QLabel* m_pathCaption = nullptr;
    QLineEdit* m_path = nullptr;
    QPushButton* m_selectContainer = nullptr;
    QLabel* m_sizeCaption = nullptr;
    QLabel* m_size = nullptr;
    QLabel* m_typeCaption = nullptr;
    QLabel* m_type = nullptr;
    THidingOptionsFrame* m_options = nullptr;
    QLabel* m_extractCaption = nullptr;
    QLineEdit* m_extractPath = nullptr;
    QPushButton* m_browse = nullptr;
    QCheckBox* m_addContainerName = nullptr;
    QLabel* m_success = nullptr;
    QLabel* m_successText = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace lumexa::filesecurity::ui
