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
#include "platform/Dialogs.h"
#include "platform/Machine.h"

namespace lumexa::disktools::ui {

namespace {

using core::ui::Text;

QPushButton* Button(QWidget* parent, const char* name, const char* key)
{
    auto* button = new QPushButton(Text(key), parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

QCheckBox* Check(QWidget* parent, const char* name, const char* key)
{
    auto* box = new QCheckBox(Text(key), parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

void Fill(QListWidget* list, const std::vector<std::string>& entries, const std::vector<bool>& checked)
{
    list->clear();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        auto* item = new QListWidgetItem(QString::fromStdString(entries[i]), list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(i < checked.size() && checked[i] ? Qt::Checked : Qt::Unchecked);
    }
}

void Read(const QListWidget* list, std::vector<std::string>& entries, std::vector<bool>& checked)
{
    entries.clear();
    checked.clear();
    for (int i = 0; i < list->count(); ++i) {
        entries.push_back(list->item(i)->text().toStdString());
        checked.push_back(list->item(i)->checkState() == Qt::Checked);
    }
}

platform::TDateTime Today()
{
    return std::floor(platform::Machine::Current().Clock().Now());
}

// A spin box that reports losing the focus, so the size bounds are put in order then.
class TBoundBox : public QSpinBox
{
public:
    std::function<void()> OnLeft;
    using QSpinBox::QSpinBox;

protected:
    void focusOutEvent(QFocusEvent* event) override
    {
        QSpinBox::focusOutEvent(event);
        if (OnLeft)
            OnLeft();
    }
};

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
    auto* attributes = new QGroupBox(Text("strQRZ_CAPTION569"), advanced);
    auto* attributesLayout = new QHBoxLayout(attributes);
    m_archive = Check(attributes, "ckbArchive", "strQRZ_CAPTION570");
    m_readOnly = Check(attributes, "ckbReadOnly", "strQRZ_CAPTION571");
    m_hidden = Check(attributes, "ckbHidden", "strQRZ_CAPTION572");
    m_system = Check(attributes, "ckbSystem", "strLX_CAPTION512");
    for (QCheckBox* box : {m_archive, m_readOnly, m_hidden, m_system})
        attributesLayout->addWidget(box);
    grid->addWidget(attributes, 1, 0, 1, 4);
    m_fileSize = Check(advanced, "ckbFileSize", "strQRZ_CAPTION574");
    auto* atLeast = new TBoundBox(advanced);
    auto* atMost = new TBoundBox(advanced);
    m_atLeast = atLeast;
    m_atMost = atMost;
    m_atLeast->setObjectName(QStringLiteral("AtLeast"));
    m_atMost->setObjectName(QStringLiteral("AtMost"));
    for (QSpinBox* box : {m_atLeast, m_atMost}) {
        box->setRange(0, SizeBoundLimit);
        box->setSuffix(QStringLiteral(" ") + Text("strQRZ_CAPTION577"));
    }
    atLeast->OnLeft = [this] { OrderSizeBounds(); };
    atMost->OnLeft = [this] { OrderSizeBounds(); };
    grid->addWidget(m_fileSize, 2, 0);
    grid->addWidget(new QLabel(Text("strQRZ_CAPTION575"), advanced), 2, 1);
    grid->addWidget(m_atLeast, 2, 2);
    grid->addWidget(new QLabel(Text("strQRZ_CAPTION576"), advanced), 3, 1);
    grid->addWidget(m_atMost, 3, 2);
    auto* dates = new QGroupBox(Text("strQRZ_CAPTION578"), advanced);
    auto* datesLayout = new QGridLayout(dates);
    m_created = new QRadioButton(Text("strQRZ_CAPTION579"), dates);
    m_created->setObjectName(QStringLiteral("Created"));
    m_modified = new QRadioButton(Text("strQRZ_CAPTION580"), dates);
    m_modified->setObjectName(QStringLiteral("Modified"));
    m_accessed = new QRadioButton(Text("strQRZ_CAPTION581"), dates);
    m_accessed->setObjectName(QStringLiteral("Accessed"));
    datesLayout->addWidget(m_created, 0, 0);
    datesLayout->addWidget(m_modified, 0, 1);
    datesLayout->addWidget(m_accessed, 0, 2);
    m_before = Check(dates, "ckbBeforeDate", "strQRZ_CAPTION582");
    m_beforeDate = new QDateEdit(dates);
    m_beforeDate->setObjectName(QStringLiteral("DatePickerBefore"));
    m_after = Check(dates, "ckbAfterDate", "strQRZ_CAPTION583");
    m_afterDate = new QDateEdit(dates);
    m_afterDate->setObjectName(QStringLiteral("DatePickerAfter"));
    for (QDateEdit* edit : {m_beforeDate, m_afterDate})
        edit->setCalendarPopup(true);
    datesLayout->addWidget(m_before, 1, 0);
    datesLayout->addWidget(m_beforeDate, 1, 1);
    datesLayout->addWidget(m_after, 2, 0);
    datesLayout->addWidget(m_afterDate, 2, 1);
    grid->addWidget(dates, 4, 0, 1, 4);
    grid->setRowStretch(5, 1);
    tabs->addTab(advanced, Text("strQRZ_CAPTION569"));

    Retranslate();
    // The first tab, the defaults, then the stored values.
    tabs->setCurrentIndex(0);
    SetOptions(TTempOption::Load());
}

void TFormTempOption::Retranslate()
{
    setWindowTitle(Text("strQRZ_CAPTION557"));
}

TTempOption TFormTempOption::Options() const
{
    TTempOption options;
    Read(m_masks, options.FileTypes, options.FileTypesChecked);
    Read(m_folders, options.Folders, options.FoldersChecked);
    options.ckbText = m_text->isChecked();
    options.TextEdit = m_textEdit->text().toStdString();
    options.Archive = m_archive->isChecked();
    options.ReadOnly = m_readOnly->isChecked();
    options.Hidden = m_hidden->isChecked();
    options.System = m_system->isChecked();
    options.FileSize = m_fileSize->isChecked();
    options.AtLeast = m_atLeast->value();
    options.AtMost = m_atMost->value();
    options.DateKind = m_modified->isChecked()   ? TDateKind::Modified
                       : m_accessed->isChecked() ? TDateKind::Accessed
                                                 : TDateKind::Created;
    options.ckbBeforeDate = m_before->isChecked();
    options.DatePickerBefore = core::ui::FromQDate(m_beforeDate->date());
    options.ckbAfterDate = m_after->isChecked();
    options.DatePickerAfter = core::ui::FromQDate(m_afterDate->date());
    return options;
}

void TFormTempOption::SetOptions(const TTempOption& options)
{
    Fill(m_masks, options.FileTypes, options.FileTypesChecked);
    Fill(m_folders, options.Folders, options.FoldersChecked);
    m_text->setChecked(options.ckbText);
    m_textEdit->setText(QString::fromStdString(options.TextEdit));
    m_archive->setChecked(options.Archive);
    m_readOnly->setChecked(options.ReadOnly);
    m_hidden->setChecked(options.Hidden);
    m_system->setChecked(options.System);
    m_fileSize->setChecked(options.FileSize);
    m_atLeast->setValue(options.AtLeast);
    m_atMost->setValue(options.AtMost);
    m_created->setChecked(options.DateKind == TDateKind::Created);
    m_modified->setChecked(options.DateKind == TDateKind::Modified);
    m_accessed->setChecked(options.DateKind == TDateKind::Accessed);
    m_before->setChecked(options.ckbBeforeDate);
    m_beforeDate->setDate(core::ui::ToQDate(options.DatePickerBefore));
    m_after->setChecked(options.ckbAfterDate);
    m_afterDate->setDate(core::ui::ToQDate(options.DatePickerAfter));
}

void TFormTempOption::PageLeft()
{
    OrderSizeBounds();
    TTempOption options = Options();
    (void)options.Save(); // the settings store swallows what cannot be written
}

void TFormTempOption::OrderSizeBounds()
{
    if (m_atLeast->value() > m_atMost->value()) {
        const int low = m_atMost->value();
        m_atMost->setValue(m_atLeast->value());
        m_atLeast->setValue(low);
    }
}

int TFormTempOption::Chosen(const QListWidget* list)
{
    if (list->count() == 0)
        return -1;
    const int row = list->currentRow();
    return row >= 0 ? row : 0;
}

bool TFormTempOption::Listed(const QListWidget* list, const QString& text)
{
    std::vector<std::string> entries;
    for (int i = 0; i < list->count(); ++i)
        entries.push_back(list->item(i)->text().toStdString());
    return core::ListContainsText(entries, text.toStdString());
}

void TFormTempOption::AddChecked(QListWidget* list, const QString& text, bool checked)
{
    auto* item = new QListWidgetItem(text, list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void TFormTempOption::Warn(const char* key)
{
    platform::Dialogs().MessageBox({core::Msg(key),
                                    core::Msg("strQRZ_MESSAGE_HEADER501"),
                                    platform::MessageIcon::Warning,
                                    platform::MessageButtons::Ok});
}

void TFormTempOption::AddMask()
{
    const std::optional<std::string> mask = TFormFileDialog::Ask(this, "");
    if (!mask)
        return;
    if (Listed(m_masks, QString::fromStdString(*mask))) {
        Warn("strQRZ_MESSAGE518");
        return;
    }
    AddChecked(m_masks, QString::fromStdString(*mask), true);
}

void TFormTempOption::EditMask()
{
    const int row = Chosen(m_masks);
    if (row < 0)
        return;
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
    const int row = Chosen(m_masks);
    if (row >= 0)
        delete m_masks->takeItem(row);
}

void TFormTempOption::DefaultMasks()
{
    TTempOption options = Options();
    options.ResetFileTypes(Today());
    SetOptions(options);
}

std::optional<QString> TFormTempOption::AskNewFolder(const std::string& initial)
{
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
    if (const auto folder = AskNewFolder("C:\\"))
        AddChecked(m_folders, *folder, true);
}

void TFormTempOption::EditFolder()
{
    const int row = Chosen(m_folders);
    if (row < 0)
        return;
    if (const auto folder = AskNewFolder(m_folders->item(row)->text().toStdString()))
        m_folders->item(row)->setText(*folder);
}

void TFormTempOption::RemoveFolder()
{
    const int row = Chosen(m_folders);
    if (row >= 0)
        delete m_folders->takeItem(row);
}

} // namespace lumexa::disktools::ui
