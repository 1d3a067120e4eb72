#pragma once

#include <optional>
#include <string>

#include <QDialog>

class QLineEdit;

// "File Dialog": one line of input, a file mask or name ("Extension or name of the file:"),
// used by the obsolete-files settings and by the wizards' "Filter Results By File Mask".
namespace lumexa::disktools::ui {

class TFormFileDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TFormFileDialog(QWidget* parent = nullptr);

    // Shows the dialog modally with `initial` in the edit box; the text on OK, nothing on
    // Cancel.
    static std::optional<std::string> Ask(QWidget* parent, const std::string& initial);

private:
    QLineEdit* m_edit = nullptr;
};

} // namespace lumexa::disktools::ui
