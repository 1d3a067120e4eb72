#include "disktools/ui/FormShortcutOption.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QVBoxLayout>

#include "core/ui/PageText.h"

namespace lumexa::disktools::ui {

using core::ui::Text;

TFormShortcutOption::TFormShortcutOption(QWidget* parent)
    : TFloatingForm(parent)
{
    setObjectName(QStringLiteral("TFormShortcutOption"));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(Text("strQRZ_CAPTION653"), this);
    group->setObjectName(QStringLiteral("gbIgnore"));
    auto* groupLayout = new QVBoxLayout(group);
    auto check = [&](const char* name, const char* key) {
        auto* box = new QCheckBox(Text(key), group);
        box->setObjectName(QString::fromLatin1(name));
        groupLayout->addWidget(box);
        return box;
    };
    m_cdrom = check("ckbCdrom", "strQRZ_CAPTION654");
    m_removable = check("ckbRemDrv", "strQRZ_CAPTION655");
    m_network = check("ckbNet", "strQRZ_CAPTION656");
    layout->addWidget(group);
    layout->addStretch(1);
    Retranslate();
    // Defaults all on, then the stored values; the key is made when missing.
    SetOptions(TShortcutOption::Load());
}

void TFormShortcutOption::Retranslate()
{
    setWindowTitle(Text("strQRZ_CAPTION652"));
}

TShortcutOption TFormShortcutOption::Options() const
{
    // The locations belong to the wizard's first page, which stores them in the same key: they
    // are read afresh so that leaving this page never puts back older ones.
    TShortcutOption options = TShortcutOption::Load();
    options.Cdrom = m_cdrom->isChecked();
    options.RemDrv = m_removable->isChecked();
    options.Net = m_network->isChecked();
    return options;
}

void TFormShortcutOption::SetOptions(const TShortcutOption& options)
{
    m_cdrom->setChecked(options.Cdrom);
    m_removable->setChecked(options.RemDrv);
    m_network->setChecked(options.Net);
}

void TFormShortcutOption::PageLeft()
{
    (void)Options().Save(); // the settings store swallows what cannot be written
}

} // namespace lumexa::disktools::ui
