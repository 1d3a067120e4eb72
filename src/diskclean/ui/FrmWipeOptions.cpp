/*
 * Builds the wiper options dialog as two radio groups, one for the method and one for the custom
 * pattern, plus check boxes and a pass count. Each radio button is registered in its QButtonGroup
 * under its core id, so a group's checked id is the value that gets stored. The constructor loads
 * the DriveCleaner options and ShowOptions puts them on the widgets. Every close goes through
 * done, which reads the widgets back with TakeOptions and saves. Toggling any method button
 * re-evaluates whether the custom group is enabled.
 */
#include "diskclean/ui/FrmWipeOptions.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/MessageTable.h"

namespace lumexa::diskclean::ui {

namespace {

QString Text(const char* key)
{
    return QString::fromStdString(core::Msg(key));
}

// One radio button: its id in the button group, its object name and its caption key.
struct TChoice
{
    int id;
    const char* name;
    const char* key;
};

// The array order is the top-to-bottom order of the buttons.
const TChoice Methods[] = {
    {core::MethodDoD, "rbDoD", "strQRZ_CAPTION545"},
    {core::MethodGutmann, "rbGutmann", "strQRZ_CAPTION546"},
    {core::MethodNsa, "rbNsa", "strQRZ_CAPTION547"},
    {core::MethodGost, "rbGost", "strQRZ_CAPTION548"},
    {core::MethodCustom, "rbCustom", "strQRZ_CAPTION549"},
};

const TChoice Patterns[] = {
    {core::PatternRandom, "rbRandom", "strQRZ_CAPTION552"},
    {core::PatternZeros, "rbZeros", "strQRZ_CAPTION553"},
    {core::PatternOnes, "rbOnes", "strQRZ_CAPTION554"},
};

} // namespace

TFrmWipeOptions::TFrmWipeOptions(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmWipeOptions"));
    setWindowTitle(Text("strQRZ_CAPTION543"));
    BuildWidgets();
    m_options.Load();
    ShowOptions();
}

// The dialog lives on the stack for one modal run; the result is ignored because done already
// saved the settings.
void TFrmWipeOptions::Open(QWidget* parent)
{
    TFrmWipeOptions dialog(parent);
    dialog.exec();
}

void TFrmWipeOptions::BuildWidgets()
{
    auto* layout = new QVBoxLayout(this);
    auto* methodBox = new QGroupBox(Text("strQRZ_CAPTION544"), this);
    methodBox->setObjectName(QStringLiteral("rgMethod"));
    auto* methodLayout = new QVBoxLayout(methodBox);
    m_methods = new QButtonGroup(this);
    for (const TChoice& choice : Methods) {
        auto* button = new QRadioButton(Text(choice.key), methodBox);
        button->setObjectName(QString::fromLatin1(choice.name));
        // Using the core constant as the button id lets checkedId map straight back to the stored
        // option.
        m_methods->addButton(button, choice.id);
        methodLayout->addWidget(button);
    }
    layout->addWidget(methodBox);

    m_clusterTips = new QCheckBox(Text("strQRZ_CAPTION550"), this);
    m_clusterTips->setObjectName(QStringLiteral("chkClusterTips"));
    m_mft = new QCheckBox(Text("strQRZ_CAPTION551"), this);
    m_mft->setObjectName(QStringLiteral("chkMFT"));
    layout->addWidget(m_clusterTips);
    layout->addWidget(m_mft);

    m_custom = new QGroupBox(Text("strQRZ_CAPTION549"), this);
    m_custom->setObjectName(QStringLiteral("grpCustom"));
    auto* customLayout = new QVBoxLayout(m_custom);
    m_patterns = new QButtonGroup(this);
    for (const TChoice& choice : Patterns) {
        auto* button = new QRadioButton(Text(choice.key), m_custom);
        button->setObjectName(QString::fromLatin1(choice.name));
        m_patterns->addButton(button, choice.id);
        customLayout->addWidget(button);
    }
    m_scramble = new QCheckBox(Text("strQRZ_CAPTION555"), m_custom);
    m_scramble->setObjectName(QStringLiteral("chkScramble"));
    customLayout->addWidget(m_scramble);
    auto* passesRow = new QHBoxLayout;
    passesRow->addWidget(new QLabel(Text("strQRZ_CAPTION556"), m_custom));
    m_passes = new QSpinBox(m_custom);
    m_passes->setObjectName(QStringLiteral("sePasses"));
    // The spin box caps the count at 99 on its own, whatever the stored value.
    m_passes->setRange(1, 99);
    passesRow->addWidget(m_passes);
    customLayout->addLayout(passesRow);
    layout->addWidget(m_custom);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    // The handler ignores the toggled id and reads checkedId, so it gives the same answer however
    // many toggle signals one click raises.
    connect(m_methods, &QButtonGroup::idToggled, this, [this](int, bool) { UpdateCustomGroup(); });
}

void TFrmWipeOptions::ShowOptions()
{
    // A stored id without a button falls back to DoD, and a bad pattern falls back to random; the
    // fallback is what gets saved on close.
    if (QAbstractButton* method = m_methods->button(m_options.Method))
        method->setChecked(true);
    else
        m_methods->button(core::MethodDoD)->setChecked(true);
    if (QAbstractButton* pattern = m_patterns->button(m_options.OverwritePattern))
        pattern->setChecked(true);
    else
        m_patterns->button(core::PatternRandom)->setChecked(true);
    m_clusterTips->setChecked(m_options.CleanClusterTips);
    m_mft->setChecked(m_options.CleanMFTRecords);
    m_scramble->setChecked(m_options.ScrambleNames);
    // The stored count is clamped to 1..MaxOverwriteTimes before display; a stored 0, for example,
    // shows as 1.
    m_passes->setValue(std::clamp(m_options.OverwriteTimes, 1, core::MaxOverwriteTimes));
    UpdateCustomGroup();
}

void TFrmWipeOptions::TakeOptions()
{
    // QButtonGroup is exclusive by default and ShowOptions checked one button in each group, so
    // checkedId here is a real button id.
    m_options.Method = static_cast<std::uint8_t>(m_methods->checkedId());
    m_options.OverwritePattern = static_cast<std::uint8_t>(m_patterns->checkedId());
    m_options.CleanClusterTips = m_clusterTips->isChecked();
    m_options.CleanMFTRecords = m_mft->isChecked();
    m_options.ScrambleNames = m_scramble->isChecked();
    m_options.OverwriteTimes = m_passes->value();
}

void TFrmWipeOptions::UpdateCustomGroup()
{
    // The custom controls are enabled exactly while the Custom method is checked.
    m_custom->setEnabled(m_methods->checkedId() == core::MethodCustom);
}

void TFrmWipeOptions::done(int result)
{
    // Accept, Escape and the window's close all reach done, so the settings are saved whatever the
    // result.
    TakeOptions();
    m_options.Save();
    QDialog::done(result);
}

} // namespace lumexa::diskclean::ui
