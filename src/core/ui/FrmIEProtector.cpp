/*
 * Builds the IE Protector page: a switch above eight labelled line edits, six of which also get a
 * folder button, all laid out from the FieldViews table. The constructor sets the captions and
 * then fills the edits from the live settings items of ProtectedFields, which share FieldViews'
 * order, so index i names the same field in both tables. PageLeft passes the edits' texts and the
 * switch to SaveProtectorPage. BrowseFolder lets a folder dialog replace one edit's text.
 */
#include "core/ui/FrmIEProtector.h"

#include <string>

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/IEProtector.h"
#include "core/MessageTable.h"
#include "core/SettingsManager.h"
#include "core/ui/PageText.h"
#include "platform/Dialogs.h"
#include "platform/FileSystem.h"
#include "platform/Machine.h"

namespace lumexa::core::ui {

namespace {

// One row of the page: the edit's object name, the caption key of its label, and whether the row
// gets a "..." folder button.
struct TFieldView
{
    const char* objectName;
    const char* captionKey;
    bool folder;
};

// In the order of the protected fields (items 39..46).
constexpr std::array<TFieldView, 8> FieldViews{{
    {"edtCache", "strLX_CAPTION657", true},
    {"edtCookies", "strLX_CAPTION658", true},
    {"edtFavorites", "strLX_CAPTION659", true},
    {"edtHistory", "strLX_CAPTION660", true},
    {"edtSave", "strLX_CAPTION661", true},
    {"edtStartPage", "strLX_CAPTION662", false},
    {"edtTitle", "strLX_CAPTION663", false},
    {"edtDownload", "strLX_CAPTION664", true},
}};

// Start folder of the dialog when the edit is empty or names no existing directory.
constexpr const char* FallbackFolder = "C:\\";

} // namespace

TFrmIEProtector::TFrmIEProtector(QWidget* parent)
    : TFloatingForm(parent)
{
    setObjectName(QStringLiteral("TFrmIEProtector"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    m_enabled = new QCheckBox(this);
    m_enabled->setObjectName(QStringLiteral("chkEnableProtector"));
    layout->addWidget(m_enabled);
    auto* grid = new QGridLayout;
    // Row i of the grid holds the label in column 0, the edit in column 1 and, for folders, the
    // button in column 2; only column 1 stretches, so the edits take the spare width.
    for (std::size_t i = 0; i < FieldViews.size(); ++i) {
        const int row = static_cast<int>(i);
        m_labels[i] = new QLabel(this);
        m_fields[i] = new QLineEdit(this);
        m_fields[i]->setObjectName(QString::fromLatin1(FieldViews[i].objectName));
        grid->addWidget(m_labels[i], row, 0);
        grid->addWidget(m_fields[i], row, 1);
        if (FieldViews[i].folder) {
            m_browse[i] = new QPushButton(QStringLiteral("..."), this);
            m_browse[i]->setFixedWidth(32);
            // The button's name is the edit's name with its three-letter prefix swapped, so
            // edtCache gives btnCache.
            m_browse[i]->setObjectName(
                QString::fromLatin1(FieldViews[i].objectName).replace(0, 3, QStringLiteral("btn")));
            grid->addWidget(m_browse[i], row, 2);
            // i is captured by value, so each button browses its own row.
            connect(m_browse[i], &QPushButton::clicked, this, [this, i] { BrowseFolder(i); });
        }
    }
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    layout->addStretch(1);
    Retranslate();
    Load();
}

void TFrmIEProtector::Load()
{
    for (std::size_t i = 0; i < ProtectedFields.size(); ++i)
        m_fields[i]->setText(QString::fromStdString(TSettingsManager::ReadString(ProtectedFields[i].liveItem)));
    m_enabled->setChecked(TSettingsManager::ReadBool(ProtectorEnabledItem));
}

void TFrmIEProtector::PageLeft()
{
    std::array<std::string, 8> values;
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = m_fields[i]->text().toStdString();
    // Errors are the settings store's to swallow: a value that cannot be written is not protected.
    (void)SaveProtectorPage(m_enabled->isChecked(), values);
}

void TFrmIEProtector::BrowseFolder(std::size_t index)
{
    // Rows without a button, and indices past the eighth, do nothing.
    if (index >= m_fields.size() || !m_browse[index])
        return;
    const std::string current = m_fields[index]->text().toStdString();
    // An empty text skips the directory check and goes straight to the fallback folder.
    const bool exists = !current.empty() && platform::Machine::Current().Files().DirectoryExists(current);
    const auto chosen = platform::Dialogs().SelectFolder(Msg("strLX_CAPTION665"), exists ? current : FallbackFolder);
    if (chosen)
        m_fields[index]->setText(QString::fromStdString(*chosen));
}

void TFrmIEProtector::Retranslate()
{
    setWindowTitle(Text("strLX_CAPTION525"));
    m_enabled->setText(Text("strLX_CAPTION656"));
    for (std::size_t i = 0; i < FieldViews.size(); ++i)
        m_labels[i]->setText(Text(FieldViews[i].captionKey));
}

} // namespace lumexa::core::ui
