/*
 * Builds a modal dialog holding a caption, one edit box and OK/Cancel buttons, and offers a static
 * Ask that fills the box, runs the dialog and hands back the text only when it was accepted. The
 * button box's accepted and rejected signals drive accept and reject, so the result of exec alone
 * decides between the text and nullopt.
 */
#include "disktools/ui/FormFileDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ui/PageText.h"

namespace lumexa::disktools::ui {

using core::ui::Text;

TFormFileDialog::TFormFileDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFormFileDialog"));
    setWindowTitle(Text("strQRZ_CAPTION566"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(Text("strQRZ_CAPTION567"), this));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("edtFile"));
    layout->addWidget(m_edit);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(Text("strLX_CAPTION919"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    // Being the default button, OK is pressed by Enter in the edit box.
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(Text("strLX_CAPTION920"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// The dialog lives on the stack only for the duration of exec; Cancel, Escape or closing the
// window all give nullopt, while OK on an empty box gives an empty string rather than nullopt.
std::optional<std::string> TFormFileDialog::Ask(QWidget* parent, const std::string& initial)
{
    TFormFileDialog dialog(parent);
    dialog.m_edit->setText(QString::fromStdString(initial));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.m_edit->text().toStdString();
}

} // namespace lumexa::disktools::ui
