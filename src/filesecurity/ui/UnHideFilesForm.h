#pragma once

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
// success page. Each step runs on the user-interface thread.
namespace lumexa::filesecurity::ui {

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

protected:
    void Retranslate() override;

private:
    void BuildWidgets();
    void UpdateButtons();
    void ShowPage(int page);
    void Extract();
    void Decrypt();
    void Unhide();
    void SetStatus(const std::string& text);
    void SetProgress(int percent);

    hider::TParams m_params;
    std::unique_ptr<hider::TBaseContainer> m_container;
    bool m_busy = false;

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
};

} // namespace lumexa::filesecurity::ui
