#pragma once

#include <optional>
#include <string>

#include "core/ui/FloatingForm.h"
#include "disktools/DuplicateOption.h"
#include "disktools/ui/OptionPageParts.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QSpinBox;

// "Duplicate Files Cleaner Settings" (page 8): the matching rules, what the walk skips, the
// masks and folders to search and to exclude with their check marks, and the advanced criteria.
// The page fills a TDuplicateOption from its controls and stores it in Software\DoubleOption on
// leaving; the scan and the CLI use that object without a window.
namespace lumexa::disktools::ui {

inline constexpr int DuplicateOptionPage = 8;

class TFormDuplicateOption : public core::ui::TFloatingForm
{
    Q_OBJECT

public:
    explicit TFormDuplicateOption(QWidget* parent = nullptr);

    // Puts the size bounds in order, then stores every value.
    void PageLeft() override;

    // The settings as the controls hold them now.
    TDuplicateOption Options() const;
    void SetOptions(const TDuplicateOption& options);
    std::string GetSearchMasks() const { return Options().GetSearchMasks(); }
    std::string GetExcludedMasks() const { return Options().GetExcludedMasks(); }
    std::string GetExcludedFolders() const { return Options().GetExcludedFolders(); }
    std::string GetSearchFolders() const { return Options().GetSearchFolders(); }

    // The buttons of the four lists.
    void AddSearchMask();
    void EditSearchMask();
    void RemoveSearchMask();
    void AddExcludedMask();
    void EditExcludedMask();
    void RemoveExcludedMask();
    void AddSearchFolder();
    void EditSearchFolder();
    void RemoveSearchFolder();
    void AddExcludedFolder();
    void EditExcludedFolder();
    void RemoveExcludedFolder();
    // "Min" above "Max" swaps them (whenever either box loses the focus).
    void OrderSizeBounds();

protected:
    void Retranslate() override;

private:
    enum class TListKind
    {
        SearchMasks,
        ExcludedMasks,
        SearchFolders,
        ExcludedFolders,
    };

    QListWidget* ListOf(TListKind kind) const;
    // The key of the warning that refuses `text` for that list, or nullptr when it may go in;
    // `editedRow` is the entry being replaced, which does not count as the same text.
    const char* Refusal(TListKind kind, const std::string& text, int editedRow) const;
    void AddMask(TListKind kind);
    void EditMask(TListKind kind);
    void AddFolder(TListKind kind);
    void EditFolder(TListKind kind);
    void RemoveEntry(TListKind kind);
    // The text the user gives for that list ("File Dialog" or "Select Folder"); nullopt on
    // Cancel.
    std::optional<std::string> Ask(TListKind kind, const std::string& initial);
    void AddOrReplace(TListKind kind, const std::optional<std::string>& text, int editedRow);

    QCheckBox* m_sameName = nullptr;
    QCheckBox* m_sameDateTime = nullptr;
    QCheckBox* m_sameSize = nullptr;
    QCheckBox* m_sameCRC = nullptr;
    QCheckBox* m_zeroLength = nullptr;
    QCheckBox* m_sysBackup = nullptr;
    QCheckBox* m_desktopIni = nullptr;
    QCheckBox* m_floppy = nullptr;
    QCheckBox* m_skipFirst = nullptr;
    QRadioButton* m_allFiles = nullptr;
    QRadioButton* m_filesNamed = nullptr;
    QListWidget* m_searchMasks = nullptr;
    QListWidget* m_excludedMasks = nullptr;
    QListWidget* m_excludedFolders = nullptr;
    QRadioButton* m_allFolders = nullptr;
    QRadioButton* m_foldersNamed = nullptr;
    QListWidget* m_searchFolders = nullptr;
    parts::TDateControls m_dates;
    QCheckBox* m_fileSize = nullptr;
    QSpinBox* m_atLeast = nullptr;
    QSpinBox* m_atMost = nullptr;
    parts::TAttributeControls m_attributes;
    QCheckBox* m_text = nullptr;
    QLineEdit* m_textEdit = nullptr;
};

} // namespace lumexa::disktools::ui
