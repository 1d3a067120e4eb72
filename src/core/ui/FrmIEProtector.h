#pragma once

#include <array>

#include "core/ui/FloatingForm.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "IE Protector" (page 20): Internet Explorer's home page, window title and system folders, and
// whether the protector keeps them. The fields are read once, when the window is created; leaving
// the page writes the live values, the switch and the protected copies, in that order.
namespace lumexa::core::ui {

inline constexpr int IEProtectorPage = 20;

class TFrmIEProtector : public TFloatingForm
{
    Q_OBJECT

public:
    explicit TFrmIEProtector(QWidget* parent = nullptr);

    void PageLeft() override;

    // The "..." of field `index` (0..7): a folder chosen in "Select Folder" replaces its text.
    void BrowseFolder(std::size_t index);

protected:
    void Retranslate() override;

private:
    void Load();

    QCheckBox* m_enabled = nullptr;
    std::array<QLabel*, 8> m_labels{};
    std::array<QLineEdit*, 8> m_fields{};
    std::array<QPushButton*, 8> m_browse{}; // null for the fields that are not folders
};

} // namespace lumexa::core::ui
