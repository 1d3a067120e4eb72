#pragma once

#include <optional>
#include <string>

#include "core/ui/FloatingForm.h"
#include "disktools/TempOption.h"
#include "disktools/ui/OptionPageParts.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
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
    static bool Listed(const QListWidget* list, const QString& text);
    // A folder chosen in "Select Folder" that is not listed yet; nullopt, with the reason shown,
    // otherwise.
    std::optional<QString> AskNewFolder(const std::string& initial);

    QListWidget* m_masks = nullptr;
    QListWidget* m_folders = nullptr;
    QCheckBox* m_text = nullptr;
    QLineEdit* m_textEdit = nullptr;
    parts::TAttributeControls m_attributes;
    QCheckBox* m_fileSize = nullptr;
    QSpinBox* m_atLeast = nullptr;
    QSpinBox* m_atMost = nullptr;
    parts::TDateControls m_dates;
};

} // namespace lumexa::disktools::ui
