/*
 * Replaces the disk wizards' drive tree with three location check boxes and starts the broken
 * shortcuts scan over them. BuildChoice seeds the boxes from the stored TShortcutOption, and each
 * toggle calls UpdateButtons. HasChoice reports whether any box is ticked, and StoreChoice saves
 * the boxes with the stored drive settings. CreateScan ignores the drive roots and hands Options()
 * to a TBrokenShortcut.
 */
#include "disktools/ui/FormBrokenShortcutsWizard.h"

#include <memory>

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

#include "core/ui/PageText.h"

namespace lumexa::disktools::ui {

namespace {

using core::ui::Text;

const TDiskWizardTexts Texts = {
    "TFormBrokenShortcutsWizard",
    "strQRZ_CAPTION647",
    nullptr, // the check boxes say what is searched
    "DeleteResuls",
    "strQRZ_MESSAGE535",
    "strLX_MESSAGE1401",
    "strQRZ_MESSAGE523",
    "strQRZ_MESSAGE534",
    "strQRZ_MESSAGE522",
    nullptr,
    core::KindBSCleaner,
};

} // namespace

TFormBrokenShortcutsWizard::TFormBrokenShortcutsWizard(QWidget* parent)
    : TDiskWizardBase(parent, Texts)
{
    Build();
}

void TFormBrokenShortcutsWizard::BuildChoice(QWidget* page, QVBoxLayout* layout)
{
    // Read once when the window is created (the key is created when missing), as the
    // settings page does; stored again on leaving.
    const TShortcutOption stored = TShortcutOption::Load();
    // Makes a named check box, adds it to the page layout and calls UpdateButtons on each toggle.
    auto box = [&](const char* name, bool checked) {
        auto* check = new QCheckBox(page);
        check->setObjectName(QString::fromLatin1(name));
        check->setChecked(checked);
        layout->addWidget(check);
        connect(check, &QCheckBox::toggled, this, [this] { UpdateButtons(); });
        return check;
    };
    m_desktop = box("ckbDesktop", stored.Desktop);
    // The hint label sits straight under the desktop box; its text, like the boxes' texts, is set
    // only in Retranslate.
    m_desktopHint = new QLabel(page);
    m_desktopHint->setObjectName(QStringLiteral("lblDesktop"));
    m_desktopHint->setWordWrap(true);
    layout->addWidget(m_desktopHint);
    m_recent = box("ckbRecDoc", stored.RecDoc);
    m_startMenu = box("ckbStartMenu", stored.StartMenu);
    layout->addStretch(1);
}

void TFormBrokenShortcutsWizard::Retranslate()
{
    // The base texts come first, then the labels of the controls BuildChoice made. The members
    // start null, so BuildChoice must have run before this.
    TDiskWizardBase::Retranslate();
    m_desktop->setText(Text("strQRZ_CAPTION648"));
    m_desktopHint->setText(Text("strQRZ_CAPTION649"));
    m_recent->setText(Text("strQRZ_CAPTION650"));
    m_startMenu->setText(Text("strQRZ_CAPTION651"));
}

TShortcutOption TFormBrokenShortcutsWizard::Options() const
{
    // The ignored drive kinds belong to the options page; only the locations are this page's.
    TShortcutOption options = TShortcutOption::Load();
    options.Desktop = m_desktop->isChecked();
    options.RecDoc = m_recent->isChecked();
    options.StartMenu = m_startMenu->isChecked();
    return options;
}

bool TFormBrokenShortcutsWizard::HasChoice() const
{
    // False only when all three boxes are cleared.
    return m_desktop->isChecked() || m_recent->isChecked() || m_startMenu->isChecked();
}

void TFormBrokenShortcutsWizard::StoreChoice()
{
    (void)Options().Save();
}

// The scan takes its locations from Options(), so the drive roots play no part here.
void TFormBrokenShortcutsWizard::CreateScan(const std::vector<std::string>& /*roots*/)
{
    Launch(std::make_unique<TBrokenShortcut>(Options()));
}

} // namespace lumexa::disktools::ui
