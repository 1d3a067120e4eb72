/*
 * Settings page for the obsolete-files cleaner, built as two tabs. The first holds two checkable
 * lists, file masks and folders, each with its own buttons. The second holds the advanced
 * criteria: text, attributes, size bounds and dates. The controls come from the shared parts
 * helpers. Options() reads every control into a TTempOption and SetOptions() writes one back, so
 * loading, resetting the masks and storing all pass through that object. The constructor shows the
 * stored values. PageLeft() first orders the size bounds and then saves. Adding or editing a mask
 * or folder is refused with a warning when the text is already listed.
 */
#include "disktools/ui/FormTempOption.h"

#include <cmath>
#include <functional>
#include <string>

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/Helpers.h"
#include "core/MessageTable.h"
#include "core/ui/PageText.h"
#include "disktools/ui/FormFileDialog.h"
#include "disktools/ui/OptionPageParts.h"
#include "platform/Dialogs.h"
#include "platform/Machine.h"

namespace lumexa::disktools::ui {

using namespace parts;

namespace {

using core::ui::Text;

// Rounds the clock's current value down, dropping its fraction; DefaultMasks passes the result to
// ResetFileTypes.
platform::TDateTime Today()
{
    return std::floor(platform::Machine::Current().Clock().Now());
}

} // namespace

TFormTempOption::TFormTempOption(QWidget* parent)
    : TFloatingForm(parent)
{
    setObjectName(QStringLiteral("TFormTempOption"));
    auto* layout = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("pgcOptions"));
    layout->addWidget(tabs);

    // "Search Options": the two lists.
    auto* search = new QWidget(tabs);
    auto* searchLayout = new QHBoxLayout(search);
    // Builds one group of a list with a row of buttons under it and returns the list. The buttons
    // are created with the form as parent and are moved into the group here, in the order given,
    // which is their order in the row.
    auto addList = [&](const char* name, const char* captionKey, std::vector<QPushButton*> buttons) {
        auto* group = new QGroupBox(Text(captionKey), search);
        auto* groupLayout = new QVBoxLayout(group);
        auto* list = new QListWidget(group);
        list->setObjectName(QString::fromLatin1(name));
        groupLayout->addWidget(list);
        auto* row = new QHBoxLayout;
        for (QPushButton* b : buttons) {
            b->setParent(group);
            row->addWidget(b);
        }
        groupLayout->addLayout(row);
        searchLayout->addWidget(group);
        return list;
    };
    QPushButton* addMask = Button(this, "btnAddFile", "strQRZ_CAPTION561");
    QPushButton* editMask = Button(this, "btnEditFile", "strQRZ_CAPTION562");
    QPushButton* removeMask = Button(this, "btnRemoveFile", "strQRZ_CAPTION563");
    QPushButton* defaultMasks = Button(this, "btnDefault", "strQRZ_CAPTION564");
    // The four mask buttons, in row order: add, edit, remove, defaults.
    m_masks = addList("lstFileTypes", "strQRZ_CAPTION559", {addMask, editMask, removeMask, defaultMasks});
    QPushButton* addFolder = Button(this, "btnAddFolder", "strQRZ_CAPTION561");
    QPushButton* editFolder = Button(this, "btnEditFolder", "strQRZ_CAPTION562");
    QPushButton* removeFolder = Button(this, "btnRemoveFolder", "strQRZ_CAPTION563");
    m_folders = addList("lstFolders", "strQRZ_CAPTION560", {addFolder, editFolder, removeFolder});
    tabs->addTab(search, Text("strQRZ_CAPTION558"));
    connect(addMask, &QPushButton::clicked, this, &TFormTempOption::AddMask);
    connect(editMask, &QPushButton::clicked, this, &TFormTempOption::EditMask);
    connect(removeMask, &QPushButton::clicked, this, &TFormTempOption::RemoveMask);
    connect(defaultMasks, &QPushButton::clicked, this, &TFormTempOption::DefaultMasks);
    connect(addFolder, &QPushButton::clicked, this, &TFormTempOption::AddFolder);
    connect(editFolder, &QPushButton::clicked, this, &TFormTempOption::EditFolder);
    connect(removeFolder, &QPushButton::clicked, this, &TFormTempOption::RemoveFolder);

    // The advanced criteria.
    auto* advanced = new QWidget(tabs);
    auto* grid = new QGridLayout(advanced);
    m_text = Check(advanced, "ckbText", "strQRZ_CAPTION568");
    m_textEdit = new QLineEdit(advanced);
    m_textEdit->setObjectName(QStringLiteral("TextEdit"));
    grid->addWidget(m_text, 0, 0);
    grid->addWidget(m_textEdit, 0, 1, 1, 3);
    m_attributes = MakeAttributeControls(advanced);
    grid->addWidget(m_attributes.Group, 1, 0, 1, 4);
    m_fileSize = Check(advanced, "ckbFileSize", "strQRZ_CAPTION574");
    // Both boxes call OrderSizeBounds whenever either loses the focus, so "Min" and "Max" are
    // swapped as soon as the user leaves one of them.
    const TSizeBounds bounds = MakeSizeBounds(advanced, [this] { OrderSizeBounds(); });
    m_atLeast = bounds.AtLeast;
    m_atMost = bounds.AtMost;
    grid->addWidget(m_fileSize, 2, 0);
    grid->addWidget(new QLabel(Text("strQRZ_CAPTION575"), advanced), 2, 1);
    grid->addWidget(m_atLeast, 2, 2);
    grid->addWidget(new QLabel(Text("strQRZ_CAPTION576"), advanced), 3, 1);
    grid->addWidget(m_atMost, 3, 2);
    m_dates = MakeDateControls(advanced);
    grid->addWidget(m_dates.Group, 4, 0, 1, 4);
    // The empty stretching row keeps the criteria packed at the top of the tab.
    grid->setRowStretch(5, 1);
    tabs->addTab(advanced, Text("strQRZ_CAPTION569"));

    Retranslate();
    // The first tab, the defaults, then the stored values.
    tabs->setCurrentIndex(0);
    // Must come after every control exists, since SetOptions touches each of them.
    SetOptions(TTempOption::Load());
}

void TFormTempOption::Retranslate()
{
    setWindowTitle(Text("strQRZ_CAPTION557"));
}

// Built only from the controls, with no stored value merged in, so every field of the result
// reflects what is on screen now.
TTempOption TFormTempOption::Options() const
{
    TTempOption options;
    // Read clears the two vectors first, then appends one entry and one mark per row, so both
    // vectors end with the list's length.
    Read(m_masks, options.FileTypes, options.FileTypesChecked);
    Read(m_folders, options.Folders, options.FoldersChecked);
    options.ckbText = m_text->isChecked();
    options.TextEdit = m_textEdit->text().toStdString();
    options.Archive = m_attributes.Archive->isChecked();
    options.ReadOnly = m_attributes.ReadOnly->isChecked();
    options.Hidden = m_attributes.Hidden->isChecked();
    options.System = m_attributes.System->isChecked();
    options.FileSize = m_fileSize->isChecked();
    options.AtLeast = m_atLeast->value();
    options.AtMost = m_atMost->value();
    // Modified wins over Accessed; when neither is checked the kind is Created.
    options.DateKind = m_dates.Kind();
    options.ckbBeforeDate = m_dates.Before->isChecked();
    options.DatePickerBefore = core::ui::FromQDate(m_dates.BeforeDate->date());
    options.ckbAfterDate = m_dates.After->isChecked();
    options.DatePickerAfter = core::ui::FromQDate(m_dates.AfterDate->date());
    return options;
}

void TFormTempOption::SetOptions(const TTempOption& options)
{
    // Fill clears the list before adding, so previous rows never survive; marks missing at the end
    // of the vector leave those rows unchecked.
    Fill(m_masks, options.FileTypes, options.FileTypesChecked);
    Fill(m_folders, options.Folders, options.FoldersChecked);
    m_text->setChecked(options.ckbText);
    m_textEdit->setText(QString::fromStdString(options.TextEdit));
    m_attributes.Archive->setChecked(options.Archive);
    m_attributes.ReadOnly->setChecked(options.ReadOnly);
    m_attributes.Hidden->setChecked(options.Hidden);
    m_attributes.System->setChecked(options.System);
    m_fileSize->setChecked(options.FileSize);
    m_atLeast->setValue(options.AtLeast);
    m_atMost->setValue(options.AtMost);
    m_dates.SetKind(options.DateKind);
    m_dates.Before->setChecked(options.ckbBeforeDate);
    m_dates.BeforeDate->setDate(core::ui::ToQDate(options.DatePickerBefore));
    m_dates.After->setChecked(options.ckbAfterDate);
    m_dates.AfterDate->setDate(core::ui::ToQDate(options.DatePickerAfter));
}

void TFormTempOption::PageLeft()
{
    // Ordering first means the stored bounds satisfy AtLeast <= AtMost even if the focus never
    // left a box; for example, Min 500 and Max 100 are stored as 100 and 500.
    OrderSizeBounds();
    TTempOption options = Options();
    (void)options.Save(); // the settings store swallows what cannot be written
}

void TFormTempOption::OrderSizeBounds()
{
    parts::OrderSizeBounds(m_atLeast, m_atMost);
}

// Copies the row texts into a vector so that core::ListContainsText decides what counts as already
// listed.
bool TFormTempOption::Listed(const QListWidget* list, const QString& text)
{
    std::vector<std::string> entries;
    for (int i = 0; i < list->count(); ++i)
        entries.push_back(list->item(i)->text().toStdString());
    return core::ListContainsText(entries, text.toStdString());
}

void TFormTempOption::AddMask()
{
    // Opens the mask dialog empty; a nullopt answer means the dialog was cancelled, and nothing
    // changes.
    const std::optional<std::string> mask = TFormFileDialog::Ask(this, "");
    if (!mask)
        return;
    if (Listed(m_masks, QString::fromStdString(*mask))) {
        Warn("strQRZ_MESSAGE518");
        return;
    }
    // New masks go to the end of the list, already checked.
    AddChecked(m_masks, QString::fromStdString(*mask), true);
}

void TFormTempOption::EditMask()
{
    const int row = Chosen(m_masks);
    if (row < 0)
        return;
    // The dialog starts with the chosen row's current text; Chosen falls back to the first row
    // when none is selected.
    const std::optional<std::string> mask = TFormFileDialog::Ask(this, m_masks->item(row)->text().toStdString());
    if (!mask)
        return;
    if (Listed(m_masks, QString::fromStdString(*mask))) {
        Warn("strQRZ_MESSAGE518");
        return;
    }
    // The entry keeps its place and its check mark.
    m_masks->item(row)->setText(QString::fromStdString(*mask));
}

void TFormTempOption::RemoveMask()
{
    RemoveChosen(m_masks);
}

void TFormTempOption::DefaultMasks()
{
    TTempOption options = Options();
    // Round-trips through Options so every other control keeps its on-screen value and only the
    // file types are reset.
    options.ResetFileTypes(Today());
    SetOptions(options);
}

std::optional<QString> TFormTempOption::AskNewFolder(const std::string& initial)
{
    // A nullopt answer means the dialog was cancelled and returns quietly; an empty chosen path
    // gets a warning instead.
    const auto folder = platform::Dialogs().SelectFolder(core::Msg("strLX_CAPTION665"), initial);
    if (!folder)
        return std::nullopt;
    if (folder->empty()) {
        Warn("strQRZ_MESSAGE519");
        return std::nullopt;
    }
    const QString chosen = QString::fromStdString(*folder);
    if (Listed(m_folders, chosen)) {
        Warn("strQRZ_MESSAGE520");
        return std::nullopt;
    }
    return chosen;
}

void TFormTempOption::AddFolder()
{
    // The folder dialog starts at C:\; a new folder is appended, already checked.
    if (const auto folder = AskNewFolder("C:\\"))
        AddChecked(m_folders, *folder, true);
}

void TFormTempOption::EditFolder()
{
    const int row = Chosen(m_folders);
    if (row < 0)
        return;
    // Only the text is replaced, so the row keeps its place and its check mark.
    if (const auto folder = AskNewFolder(m_folders->item(row)->text().toStdString()))
        m_folders->item(row)->setText(*folder);
}

void TFormTempOption::RemoveFolder()
{
    RemoveChosen(m_folders);
}

} // namespace lumexa::disktools::ui
