/*
 * Builds a floating form with two tabs of check boxes, one box per catalogue item: the Windows
 * items on the first tab and the Office items on the second, with a caption label under the Office
 * boxes. Every box is paired with its item number in m_boxes, and all later work walks that list.
 * PageShown loads each box from the settings store and PageLeft writes each one back. The two
 * buttons check or clear only the boxes of the tab on show.
 */
#include "cleaners/ui/FrmWindowsSettings.h"

#include <array>
#include <string_view>

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/Items.h"
#include "core/MessageTable.h"
#include "core/SettingsManager.h"

namespace lumexa::cleaners::ui {

namespace {
constexpr std::uint8_t FirstWindowsItem = core::WindowsItems.first;
constexpr std::uint8_t LastWindowsItem = core::WindowsItems.last;
constexpr std::uint8_t FirstOfficeItem = core::OfficeItems.first;
constexpr std::uint8_t LastOfficeItem = core::OfficeItems.last;

// The object name of each item's box, items 92..114 in order.
constexpr std::array<std::string_view, LastOfficeItem - FirstWindowsItem + 1> BoxNames{
    "chkWindowsTemp",
    "chkWindowsRecentDocs",
    "chkWindowsRunHistory",
    "chkWindowsSearchFiles",
    "chkWindowsSearchComputers",
    "chkWindowsRecycleBin",
    "chkWindowsLastLogin",
    "chkWindowsRASHistory",
    "chkWindowsNetworkCacheHistory",
    "chkWindowsTelnetHistory",
    "chkWindowsClipboard",
    "chkWindowsOpenSave",
    "chkWindowsScanDisk",
    "chkWindowsAppLogs",
    "chkWindowsRegBackup",
    "chkWindowsRegFragmentedFiles",
    "chkWindowsRegStreams",
    "chkWindowsSWAPFiles",
    "chkMicrosoftAccess",
    "chkMicrosoftExcel",
    "chkMicrosoftPPoint",
    "chkMicrosoftWord",
    "chkMicrosoftFrontPage",
};
// Two columns of boxes on the Windows tab.
constexpr int RowsPerColumn = 9;

// Looks the key up in the message table and turns the text into a QString.
QString Text(const char* key)
{
    return QString::fromStdString(core::Msg(key));
}
} // namespace

TFrmWindowsSettings::TFrmWindowsSettings(QWidget* parent)
    : TFloatingForm(parent)
{
    setObjectName(QStringLiteral("TFrmWindowsSettings"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabSettings"));
    // Tab titles are left empty here and set by Retranslate, which relies on this order: tab 0
    // Windows, tab 1 Office.
    m_tabs->addTab(AddTab(FirstWindowsItem, LastWindowsItem), QString());
    QWidget* office = AddTab(FirstOfficeItem, LastOfficeItem);
    m_officeVersions = new QLabel(office);
    m_officeVersions->setObjectName(QStringLiteral("lblOfficeVersions"));
    // The cast holds because AddTab gave the tab a QGridLayout. Row RowsPerColumn + 1 lies below
    // the stretch row, so the label sits under the boxes and spans both columns.
    static_cast<QGridLayout*>(office->layout())->addWidget(m_officeVersions, RowsPerColumn + 1, 0, 1, 2);
    m_tabs->addTab(office, QString());
    layout->addWidget(m_tabs, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_selectAll = new QPushButton(this);
    m_selectAll->setObjectName(QStringLiteral("btnSelectAll"));
    m_removeAll = new QPushButton(this);
    m_removeAll->setObjectName(QStringLiteral("BtnRemoveAll"));
    buttons->addWidget(m_selectAll);
    buttons->addWidget(m_removeAll);
    layout->addLayout(buttons);
    // Both buttons share one handler; the argument picks between checking and clearing.
    connect(m_selectAll, &QPushButton::clicked, this, [this] { CheckActiveTab(true); });
    connect(m_removeAll, &QPushButton::clicked, this, [this] { CheckActiveTab(false); });
    Retranslate();
}

QWidget* TFrmWindowsSettings::AddTab(std::uint8_t first, std::uint8_t last)
{
    auto* tab = new QWidget(m_tabs);
    auto* grid = new QGridLayout(tab);
    grid->setContentsMargins(16, 14, 16, 14);
    grid->setVerticalSpacing(6);
    for (int item = first; item <= last; ++item) {
        auto* box = new QCheckBox(tab);
        // BoxNames is indexed from the first Windows item, not from `first`, so an Office item
        // takes the name at its distance from the first Windows item, after the 18 Windows names.
        // This holds only while the Office items follow the Windows items directly.
        box->setObjectName(QString::fromLatin1(BoxNames[static_cast<std::size_t>(item - FirstWindowsItem)].data()));
        // The index restarts at 0 on each tab, so both tabs fill from their top-left cell.
        const int index = item - first;
        // Fills column 0 downwards, then column 1. For example, index 10 goes to row 1, column 1,
        // and the 18 Windows items make two full columns of 9.
        grid->addWidget(box, index % RowsPerColumn, index / RowsPerColumn);
        m_boxes.emplace_back(box, static_cast<std::uint8_t>(item));
    }
    // Row 9 never holds a box, since index % 9 is at most 8; stretching it keeps the boxes packed
    // at the top.
    grid->setRowStretch(RowsPerColumn, 1);
    return tab;
}

// Overwrites every box with the stored value, so edits left unsaved never survive a return to the
// page.
void TFrmWindowsSettings::PageShown()
{
    for (const auto& [box, item] : m_boxes)
        box->setChecked(core::TSettingsManager::ReadBool(item));
}

// A failed write is ignored; the other boxes are still written.
void TFrmWindowsSettings::PageLeft()
{
    for (const auto& [box, item] : m_boxes)
        (void)core::TSettingsManager::WriteBool(item, box->isChecked());
}

// A box's parent is the tab widget it was created on, so comparing it with the current widget
// picks the boxes of the visible tab only.
void TFrmWindowsSettings::CheckActiveTab(bool checked)
{
    const QWidget* active = m_tabs->currentWidget();
    for (const auto& [box, item] : m_boxes)
        if (box->parentWidget() == active)
            box->setChecked(checked);
}

void TFrmWindowsSettings::Retranslate()
{
    setWindowTitle(Text("strLX_CAPTION702"));
    m_tabs->setTabText(0, Text("strLX_CAPTION535"));
    m_tabs->setTabText(1, Text("strLX_CAPTION703"));
    // The boxes are captioned with the catalogue's item names, as the run's list shows them.
    for (const auto& [box, item] : m_boxes)
        box->setText(QString::fromStdString(core::TSettingsManager::GetItemName(item)));
    m_officeVersions->setText(Text("strLX_CAPTION727"));
    m_selectAll->setText(Text("strLX_CAPTION728"));
    m_removeAll->setText(Text("strLX_CAPTION729"));
}

} // namespace lumexa::cleaners::ui
