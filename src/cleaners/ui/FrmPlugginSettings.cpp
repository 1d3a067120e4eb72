/*
 * Builds the plug-in settings page: a category box, a checkable list of plug-ins, and buttons that
 * tick or clear every row. ListPlugins fills the list from cleaners::ListPlugins for the chosen
 * category and keeps m_listed beside it, so that row i of the list is m_listed[i]. SaveSelection
 * compares each row's tick with the flag stored in its entry and writes only the rows that differ.
 * "View" saves the ticks and then lists the plug-ins again. PageShown lists again and PageLeft
 * saves, so ticks survive a category change or leaving the page.
 */
#include "cleaners/ui/FrmPlugginSettings.h"

#include <string>

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "cleaners/Pluggin.h"
#include "core/MessageTable.h"
#include "platform/Dialogs.h"
#include "platform/Text.h"

namespace lumexa::cleaners::ui {

namespace {

QString Text(const char* key)
{
    return QString::fromStdString(core::Msg(key));
}

// "ALL", "Audio" ... "Utilities": the category box's entries at positions 0..10.
constexpr const char* CategoryKeys[] = {"strLX_CAPTION751",
                                        "strLX_CAPTION752",
                                        "strLX_CAPTION753",
                                        "strLX_CAPTION754",
                                        "strLX_CAPTION755",
                                        "strLX_CAPTION756",
                                        "strLX_CAPTION757",
                                        "strLX_CAPTION758",
                                        "strLX_CAPTION759",
                                        "strLX_CAPTION760",
                                        "strLX_CAPTION761"};

// Shows text in an information box with the common header and a single OK button.
void Inform(const std::string& text)
{
    platform::Dialogs().MessageBox(
        {text, core::Msg("strLX_MESSAGE_HEADER500"), platform::MessageIcon::Information, platform::MessageButtons::Ok});
}

} // namespace

TFrmPlugginSettings::TFrmPlugginSettings(QWidget* parent)
    : TFloatingForm(parent)
{
    setObjectName(QStringLiteral("TFrmPlugginSettings"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);

    auto* top = new QHBoxLayout;
    m_categoryLabel = new QLabel(this);
    m_categoryLabel->setObjectName(QStringLiteral("lblCategory"));
    m_category = new QComboBox(this);
    m_category->setObjectName(QStringLiteral("cmbCategory"));
    // The entries start empty and Retranslate fills them by position, so the count here must match
    // CategoryKeys for setItemText to reach every entry.
    for (std::size_t i = 0; i < std::size(CategoryKeys); ++i)
        m_category->addItem(QString());
    m_view = new QPushButton(this);
    m_view->setObjectName(QStringLiteral("btnView"));
    top->addWidget(m_categoryLabel);
    top->addWidget(m_category, 1);
    top->addWidget(m_view);
    layout->addLayout(top);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("chkLstPlugins"));
    // With ActionsContextMenu, a right click shows the list's own actions, which here is only the
    // information action.
    m_list->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_information = new QAction(m_list);
    m_information->setObjectName(QStringLiteral("mnuPluginInformation"));
    m_list->addAction(m_information);
    layout->addWidget(m_list, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_selectAll = new QPushButton(this);
    m_selectAll->setObjectName(QStringLiteral("btnSelectAll"));
    m_removeAll = new QPushButton(this);
    m_removeAll->setObjectName(QStringLiteral("BtnRemoveAll"));
    buttons->addWidget(m_selectAll);
    buttons->addWidget(m_removeAll);
    layout->addLayout(buttons);

    connect(m_view, &QPushButton::clicked, this, &TFrmPlugginSettings::View);
    connect(m_selectAll, &QPushButton::clicked, this, [this] { CheckAll(true); });
    connect(m_removeAll, &QPushButton::clicked, this, [this] { CheckAll(false); });
    connect(m_information, &QAction::triggered, this, &TFrmPlugginSettings::ShowInformation);
    // Retranslate sets the text of every widget, so it runs after all of them exist; ListPlugins
    // comes last because it reads the category box's index.
    Retranslate();
    ListPlugins();
}

void TFrmPlugginSettings::PageShown()
{
    // The files may have changed meanwhile (the wizard, lumexa-cli): read them again.
    ListPlugins();
}

void TFrmPlugginSettings::PageLeft()
{
    SaveSelection();
}

void TFrmPlugginSettings::ListPlugins()
{
    // The box and button stay disabled while the list is rebuilt and are enabled again once every
    // row is in.
    m_view->setEnabled(false);
    m_category->setEnabled(false);
    m_list->clear();
    // currentIndex is -1 when the box has no current entry; clamping to 0 falls back to the first
    // category entry.
    m_listed = cleaners::ListPlugins(std::max(0, m_category->currentIndex()));
    for (const TPluginListEntry& entry : m_listed) {
        auto* item = new QListWidgetItem(QString::fromStdString(entry.file.baseName), m_list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(entry.selected ? Qt::Checked : Qt::Unchecked);
    }
    m_view->setEnabled(true);
    m_category->setEnabled(true);
}

void TFrmPlugginSettings::SaveSelection()
{
    for (int row = 0; row < m_list->count() && row < static_cast<int>(m_listed.size()); ++row) {
        TPluginListEntry& entry = m_listed[static_cast<std::size_t>(row)];
        const bool ticked = m_list->item(row)->checkState() == Qt::Checked;
        // An unchanged tick is skipped, so a file is written only when the user changed its row.
        if (ticked == entry.selected)
            continue;
        // On failure entry.selected keeps its old value, so the next save tries that file again.
        if (const platform::Status saved = SetPluginSelected(entry.file, ticked); !saved) {
            Inform(core::Msg("strLX_MESSAGE950", {entry.file.baseName, saved.ErrorMessage()}));
            continue;
        }
        // Recording the new state stops the same change from being written again on a later save.
        entry.selected = ticked;
    }
}

void TFrmPlugginSettings::View()
{
    // Saving must come first, because ListPlugins clears the list and the ticks on the shown rows
    // would be lost.
    SaveSelection();
    ListPlugins();
}

void TFrmPlugginSettings::CheckAll(bool checked)
{
    // This changes only the ticks on screen; nothing reaches the files until SaveSelection runs.
    for (int row = 0; row < m_list->count(); ++row)
        m_list->item(row)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void TFrmPlugginSettings::ShowInformation()
{
    // currentRow is -1 when no row is current, and the range check also covers a list longer than
    // m_listed.
    const int row = m_list->currentRow();
    if (row < 0 || row >= static_cast<int>(m_listed.size()))
        return;
    TPluggin plugin;
    plugin.LoadFromFile(m_listed[static_cast<std::size_t>(row)].file.path); // a part-read Description shows too
    // A description that is empty or only whitespace is replaced by a fixed message.
    Inform(platform::Trim(plugin.Description).empty() ? core::Msg("strLX_MESSAGE535") : plugin.Description);
}

void TFrmPlugginSettings::Retranslate()
{
    setWindowTitle(Text("strLX_CAPTION749"));
    m_categoryLabel->setText(Text("strLX_CAPTION750"));
    for (int i = 0; i < static_cast<int>(std::size(CategoryKeys)); ++i)
        m_category->setItemText(i, Text(CategoryKeys[i]));
    m_view->setText(Text("strLX_CAPTION762"));
    m_information->setText(Text("strLX_CAPTION763"));
    m_selectAll->setText(Text("strLX_CAPTION728"));
    m_removeAll->setText(Text("strLX_CAPTION729"));
}

} // namespace lumexa::cleaners::ui
