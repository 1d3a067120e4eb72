/*
 * Shows the programs that start at log-on in a four-column list and lets the user enable, disable
 * or remove the selected ones. Refresh empties the list and m_records together, reads the active
 * records and then the disabled ones into that array, and makes one row per record that remembers
 * its index. Act maps the selected rows back to their records, asks once, applies the action to
 * each record and gathers any failures into one message. It then always calls Refresh, so the rows
 * and their indices match what was just written. Retranslate reloads the texts and refills the
 * list, so the status column changes language too.
 */
#include "core/ui/FrmWindowsStartUpManager.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/MessageTable.h"
#include "core/ui/PageText.h"
#include "core/ui/Style.h"

namespace lumexa::core::ui {

namespace {

// Column indices used by Refresh when it writes each row; their order matches the header labels
// set in Retranslate.
enum TColumn : int
{
    ColumnName = 0,
    ColumnStatus = 1,
    ColumnCommandLine = 2,
    ColumnLocation = 3,
};

// Data role under which each row keeps the index of its record in m_records, stored as a
// qulonglong.
constexpr int RecordRole = Qt::UserRole + 1;

// Makes an unlabelled button with the given object name; Retranslate gives it its text later.
QPushButton* Button(QWidget* parent, const char* name)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

} // namespace

// Extended selection lets one click of Enable, Disable or Remove act on several programs.
// Retranslate and Refresh run last, so the window is filled as soon as it is built.
TFrmWindowsStartUpManager::TFrmWindowsStartUpManager(QWidget* parent)
    : TFloatingForm(parent)
{
    setObjectName(QStringLiteral("TFrmWindowsStartUpManager"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lstPrograms"));
    m_list->setColumnCount(4);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->header()->setStretchLastSection(true);
    layout->addWidget(m_list, 1);

    auto* buttons = new QHBoxLayout;
    m_refresh = Button(this, "btnRefresh");
    m_enable = Button(this, "btnEnable");
    m_disable = Button(this, "btnDisable");
    m_remove = Button(this, "btnRemove");
    buttons->addWidget(m_refresh);
    buttons->addStretch(1);
    buttons->addWidget(m_enable);
    buttons->addWidget(m_disable);
    buttons->addWidget(m_remove);
    layout->addLayout(buttons);
    connect(m_refresh, &QPushButton::clicked, this, &TFrmWindowsStartUpManager::Refresh);
    connect(m_enable, &QPushButton::clicked, this, [this] { Act(TStartUpAction::Enable); });
    connect(m_disable, &QPushButton::clicked, this, [this] { Act(TStartUpAction::Disable); });
    connect(m_remove, &QPushButton::clicked, this, [this] { Act(TStartUpAction::Remove); });
    Retranslate();
    Refresh();
}

void TFrmWindowsStartUpManager::Refresh()
{
    // The rows and the records are cleared together, because each row's stored index points into
    // m_records; clearing only one would point rows at the wrong records.
    m_list->clear();
    m_records.clear();
    // Both reads fill the same array, active programs first, so a row's index is its position in
    // the combined array.
    TSettingsManager::ReadStartupPrograms(m_records);
    TSettingsManager::ReadDisabledStartupPrograms(m_records);
    const QIcon active = SvgIcon(QStringLiteral("startup-active"), 16);
    const QIcon disabled = SvgIcon(QStringLiteral("startup-disabled"), 16);
    for (std::size_t index = 0; index < m_records.size(); ++index) {
        const TStartUpProgram& record = m_records[index];
        // Any state other than StartUpStateActive is shown with the disabled text and icon.
        const bool isActive = record.State == StartUpStateActive;
        auto* row = new QTreeWidgetItem(m_list);
        row->setText(ColumnName, QString::fromStdString(record.Name));
        row->setText(ColumnStatus, Text(isActive ? "strLX_CAPTION673" : "strLX_CAPTION674"));
        row->setText(ColumnCommandLine, QString::fromStdString(record.CommandLine));
        // The location text is the root name joined directly to the key path and is used only for
        // display; Act works from the record.
        row->setText(ColumnLocation, QString::fromStdString(record.RootName + record.KeyPath));
        row->setIcon(ColumnName, isActive ? active : disabled);
        row->setData(ColumnName, RecordRole, static_cast<qulonglong>(index));
    }
    // The location column is not sized here, because the header stretches the last section over
    // the remaining width.
    for (const int column : {ColumnName, ColumnStatus, ColumnCommandLine})
        m_list->resizeColumnToContents(column);
}

void TFrmWindowsStartUpManager::Act(TStartUpAction action)
{
    // Indices of the selected rows, collected in list order.
    std::vector<std::size_t> chosen;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (const QTreeWidgetItem* row = m_list->topLevelItem(i); row->isSelected())
            chosen.push_back(static_cast<std::size_t>(row->data(ColumnName, RecordRole).toULongLong()));
    // Picks the confirmation message for the action; Remove falls through to the last one.
    const char* question = action == TStartUpAction::Enable    ? "strLX_MESSAGE522"
                           : action == TStartUpAction::Disable ? "strLX_MESSAGE523"
                                                               : "strLX_MESSAGE524";
    // With nothing selected, no question is asked and nothing is written, but the list is still
    // refilled below.
    if (!chosen.empty() && AskYesNo(Msg(question))) {
        std::string failures;
        for (const std::size_t index : chosen) {
            // An index past the end of the array is skipped.
            if (index >= m_records.size())
                continue;
            // Works on a copy, so m_records keeps the values it was read with until Refresh
            // replaces it.
            TStartUpProgram record = m_records[index];
            // Enable sets the active state; Disable and Remove both set the disabled state before
            // the record is passed on.
            record.State = std::string(action == TStartUpAction::Enable ? StartUpStateActive : StartUpStateDisabled);
            const TStartUpResult result = action == TStartUpAction::Remove
                                              ? TSettingsManager::DeleteStartupProgram(record)
                                              : TSettingsManager::SaveStartupProgram(record);
            // Failure messages are joined with newlines; two failures "A" and "B" give "A\nB".
            if (!result)
                failures += (failures.empty() ? "" : "\n") + result.message;
        }
        // A program that could not be moved stays where it was; the user is told which and why.
        if (!failures.empty())
            Inform(failures);
    }
    // Runs even when the user answered No, so the list always reflects the records as they are
    // now.
    Refresh();
}

void TFrmWindowsStartUpManager::Retranslate()
{
    setWindowTitle(Text("strLX_CAPTION530"));
    m_list->setHeaderLabels(
        {Text("strLX_CAPTION666"), Text("strLX_CAPTION574"), Text("strLX_CAPTION667"), Text("strLX_CAPTION668")});
    m_refresh->setText(Text("strLX_CAPTION669"));
    m_enable->setText(Text("strLX_CAPTION670"));
    m_disable->setText(Text("strLX_CAPTION671"));
    m_remove->setText(Text("strLX_CAPTION672"));
    // The status texts follow the language.
    if (!m_records.empty())
        Refresh();
}

} // namespace lumexa::core::ui
