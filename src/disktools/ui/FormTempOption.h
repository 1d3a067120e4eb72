#pragma once

#include <optional>
#include <string>

#include "core/ui/FloatingForm.h"
#include "disktools/TempOption.h"

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QSpinBox;

// "Obsolete Files Cleaner Settings" (page 7): the junk-file masks and the folders to skip with
// their check marks, and the advanced criteria, kept in Software\TempOption. The page fills a
// TTempOption from its controls; the scan and the CLI use that object without a window.
namespace lumexa::disktools::ui {

inline constexpr int TempOptionPage = 7;

class TFormTempOption : public core::ui::TFloatingForm
{
    Q_OBJECT

public:
    explicit TFormTempOption(QWidget* parent = nullptr);

    // Puts the size bounds in order, then stores every value.
    void PageLeft() override;

    // The criteria as the controls hold them now.
    TTempOption Options() const;
    void SetOptions(const TTempOption& options);

    // The buttons of the two lists.
    void AddMask();
    void EditMask();
    void RemoveMask();
    void DefaultMasks();
    void AddFolder();
    void EditFolder();
    void RemoveFolder();
    // "Min" above "Max" swaps them (whenever either box loses the focus).
    void OrderSizeBounds();

protected:
    void Retranslate() override;

private:
    // The selected row, or the first when none is; -1 for an empty list.
    static int Chosen(const QListWidget* list);
    static bool Listed(const QListWidget* list, const QString& text);
    static void AddChecked(QListWidget* list, const QString& text, bool checked);
    static void Warn(const char* key);
    // A folder chosen in "Select Folder" that is not listed yet; nullopt, with the reason shown,
    // otherwise.
    std::optional<QString> AskNewFolder(const std::string& initial);

    QListWidget* m_masks = nullptr;
    QListWidget* m_folders = nullptr;
    QCheckBox* m_text = nullptr;
    QLineEdit* m_textEdit = nullptr;
    QCheckBox* m_archive = nullptr;
    QCheckBox* m_readOnly = nullptr;
    QCheckBox* m_hidden = nullptr;
    QCheckBox* m_system = nullptr;
    QCheckBox* m_fileSize = nullptr;
    QSpinBox* m_atLeast = nullptr;
    QSpinBox* m_atMost = nullptr;
    QRadioButton* m_created = nullptr;
    QRadioButton* m_modified = nullptr;
    QRadioButton* m_accessed = nullptr;
    QCheckBox* m_before = nullptr;
    QDateEdit* m_beforeDate = nullptr;
    QCheckBox* m_after = nullptr;
    QDateEdit* m_afterDate = nullptr;
};

} // namespace lumexa::disktools::ui
