#include "disktools/ui/FormDuplicateOption.h"

#include <functional>
#include <string>
#include <vector>

#include <QButtonGroup>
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
#include "platform/Text.h"

namespace lumexa::disktools::ui {

namespace {

using core::ui::Text;

QCheckBox* Check(QWidget* parent, const char* name, const char* key)
{
    auto* box = new QCheckBox(Text(key), parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QRadioButton* Radio(QWidget* parent, const char* name, const char* key)
{
    auto* button = new QRadioButton(Text(key), parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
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

// The entries of a list, all of them or the checked ones, leaving out the row being edited.
std::vector<std::string> Entries(const QListWidget* list, bool checkedOnly, int exceptRow = -1)
{
    std::vector<std::string> entries;
    for (int i = 0; i < list->count(); ++i)
        if (i != exceptRow && (!checkedOnly || list->item(i)->checkState() == Qt::Checked))
            entries.push_back(list->item(i)->text().toStdString());
    return entries;
}

// "Inside" as IsUnderFolder, with letter case ignored as in every comparison of this page.
bool InsideAny(const std::string& folder, const std::vector<std::string>& containers)
{
    const std::string path = platform::FoldCase(folder);
    for (const std::string& container : containers)
        if (core::IsUnderFolder(path, platform::FoldCase(container)))
            return true;
    return false;
}

bool ContainsAny(const std::string& container, const std::vector<std::string>& folders)
{
    const std::string outer = platform::FoldCase(container);
    for (const std::string& folder : folders)
        if (core::IsUnderFolder(platform::FoldCase(folder), outer))
            return true;
    return false;
}

void Warn(const char* key)
{
    platform::Dialogs().MessageBox({core::Msg(key),
                                    core::Msg("strQRZ_MESSAGE_HEADER501"),
                                    platform::MessageIcon::Warning,
                                    platform::MessageButtons::Ok});
}

// The selected row, or the first when none is; -1 for an empty list.
int Chosen(const QListWidget* list)
{
    if (list->count() == 0)
        return -1;
    const int row = list->currentRow();
    return row >= 0 ? row : 0;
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

TFormDuplicateOption::TFormDuplicateOption(QWidget* parent)
    : TFloatingForm(parent)
{
    setObjectName(QStringLiteral("TFormDuplicateOption"));
    auto* layout = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("pgcOptions"));
    layout->addWidget(tabs);

    // "Search Options": the matching rules and what the walk skips.
    auto* search = new QWidget(tabs);
    auto* searchLayout = new QVBoxLayout(search);
    auto* rules = new QGroupBox(Text("strQRZ_CAPTION620"), search);
    auto* rulesLayout = new QVBoxLayout(rules);
    m_sameName = Check(rules, "ckbSameName", "strQRZ_CAPTION621");
    m_sameDateTime = Check(rules, "ckbSameDateTime", "strQRZ_CAPTION622");
    m_sameSize = Check(rules, "ckbSameSize", "strQRZ_CAPTION623");
    m_sameCRC = Check(rules, "ckbSameCRC", "strQRZ_CAPTION624");
    for (QCheckBox* box : {m_sameName, m_sameDateTime, m_sameSize, m_sameCRC})
        rulesLayout->addWidget(box);
    searchLayout->addWidget(rules);
    auto* skip = new QGroupBox(Text("strQRZ_CAPTION625"), search);
    auto* skipLayout = new QVBoxLayout(skip);
    m_zeroLength = Check(skip, "ckbZeroLength", "strQRZ_CAPTION626");
    m_sysBackup = Check(skip, "ckbSYSBCKUP", "strQRZ_CAPTION627");
    m_desktopIni = Check(skip, "ckbDesktopini", "strQRZ_CAPTION628");
    m_skipFirst = Check(skip, "ckbSkipFirst", "strQRZ_CAPTION630");
    for (QCheckBox* box : {m_zeroLength, m_sysBackup, m_desktopIni, m_skipFirst})
        skipLayout->addWidget(box);
    searchLayout->addWidget(skip);
    m_floppy = Check(search, "ckbFloppy", "strQRZ_CAPTION629");
    searchLayout->addWidget(m_floppy);
    searchLayout->addStretch(1);
    tabs->addTab(search, Text("strQRZ_CAPTION558"));

    // The four lists, each on its tab with "&Add...", "&Edit..." and "&Remove".
    auto addListTab = [&](const char* tabKey,
                          const char* captionKey,
                          const char* listName,
                          const char* suffix,
                          QRadioButton** all,
                          QRadioButton** named,
                          const char* allName,
                          const char* allKey,
                          const char* namedName,
                          const char* namedKey,
                          TListKind kind) {
        auto* tab = new QWidget(tabs);
        auto* tabLayout = new QVBoxLayout(tab);
        if (all) {
            auto* choice = new QButtonGroup(tab);
            *all = Radio(tab, allName, allKey);
            *named = Radio(tab, namedName, namedKey);
            choice->addButton(*all);
            choice->addButton(*named);
            tabLayout->addWidget(*all);
            tabLayout->addWidget(*named);
        }
        auto* group = new QGroupBox(Text(captionKey), tab);
        auto* groupLayout = new QVBoxLayout(group);
        auto* list = new QListWidget(group);
        list->setObjectName(QString::fromLatin1(listName));
        groupLayout->addWidget(list);
        auto* row = new QHBoxLayout;
        const bool folders = kind == TListKind::SearchFolders || kind == TListKind::ExcludedFolders;
        const struct
        {
            const char* verb;
            const char* key;
            std::function<void()> act;
        } buttons[] = {
            {"btnAdd", "strQRZ_CAPTION561", [this, kind, folders] { folders ? AddFolder(kind) : AddMask(kind); }},
            {"btnEdit", "strQRZ_CAPTION562", [this, kind, folders] { folders ? EditFolder(kind) : EditMask(kind); }},
            {"btnRemove", "strQRZ_CAPTION563", [this, kind] { RemoveEntry(kind); }},
        };
        for (const auto& b : buttons) {
            auto* button = new QPushButton(Text(b.key), group);
            button->setObjectName(QString::fromLatin1(b.verb) + QString::fromLatin1(suffix));
            connect(button, &QPushButton::clicked, this, b.act);
            row->addWidget(button);
        }
        row->addStretch(1);
        groupLayout->addLayout(row);
        tabLayout->addWidget(group);
        tabs->addTab(tab, Text(tabKey));
        return list;
    };
    m_searchMasks = addListTab("strQRZ_CAPTION631",
                               "strQRZ_CAPTION634",
                               "lstFilesSearch",
                               "FilesSearch",
                               &m_allFiles,
                               &m_filesNamed,
                               "rbAllFiles",
                               "strQRZ_CAPTION632",
                               "rbFilesNamed",
                               "strQRZ_CAPTION633",
                               TListKind::SearchMasks);
    m_excludedMasks = addListTab("strQRZ_CAPTION635",
                                 "strQRZ_CAPTION636",
                                 "lstExcludedFiles",
                                 "ExcludedFiles",
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 TListKind::ExcludedMasks);
    m_excludedFolders = addListTab("strQRZ_CAPTION637",
                                   "strQRZ_CAPTION637",
                                   "lstExcludedFolders",
                                   "ExcludedFolders",
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   TListKind::ExcludedFolders);
    m_searchFolders = addListTab("strQRZ_CAPTION638",
                                 "strQRZ_CAPTION641",
                                 "lstFoldersSearch",
                                 "FoldersSearch",
                                 &m_allFolders,
                                 &m_foldersNamed,
                                 "rbAllFolders",
                                 "strQRZ_CAPTION639",
                                 "rbFoldersNamed",
                                 "strQRZ_CAPTION640",
                                 TListKind::SearchFolders);

    // "Advanced": the date, size and attribute criteria, and the text (stored only).
    auto* advanced = new QWidget(tabs);
    auto* grid = new QGridLayout(advanced);
    auto* dates = new QGroupBox(Text("strQRZ_CAPTION578"), advanced);
    auto* datesLayout = new QGridLayout(dates);
    m_created = Radio(dates, "Created", "strQRZ_CAPTION579");
    m_modified = Radio(dates, "Modified", "strQRZ_CAPTION580");
    m_accessed = Radio(dates, "Accessed", "strQRZ_CAPTION581");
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
    grid->addWidget(dates, 0, 0, 1, 4);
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
    grid->addWidget(m_fileSize, 1, 0);
    grid->addWidget(new QLabel(Text("strQRZ_CAPTION575"), advanced), 1, 1);
    grid->addWidget(m_atLeast, 1, 2);
    grid->addWidget(new QLabel(Text("strQRZ_CAPTION576"), advanced), 2, 1);
    grid->addWidget(m_atMost, 2, 2);
    auto* attributes = new QGroupBox(Text("strQRZ_CAPTION569"), advanced);
    auto* attributesLayout = new QHBoxLayout(attributes);
    m_archive = Check(attributes, "ckbArchive", "strQRZ_CAPTION570");
    m_readOnly = Check(attributes, "ckbReadOnly", "strQRZ_CAPTION571");
    m_hidden = Check(attributes, "ckbHidden", "strQRZ_CAPTION572");
    m_system = Check(attributes, "ckbSystem", "strLX_CAPTION512");
    for (QCheckBox* box : {m_archive, m_readOnly, m_hidden, m_system})
        attributesLayout->addWidget(box);
    grid->addWidget(attributes, 3, 0, 1, 4);
    m_text = Check(advanced, "ckbText", "strQRZ_CAPTION568");
    m_textEdit = new QLineEdit(advanced);
    m_textEdit->setObjectName(QStringLiteral("TextEdit"));
    grid->addWidget(m_text, 4, 0);
    grid->addWidget(m_textEdit, 4, 1, 1, 3);
    grid->setRowStretch(5, 1);
    tabs->addTab(advanced, Text("strQRZ_CAPTION642"));

    Retranslate();
    // The first tab, the defaults, then the stored values.
    tabs->setCurrentIndex(0);
    SetOptions(TDuplicateOption::Load());
}

void TFormDuplicateOption::Retranslate()
{
    setWindowTitle(Text("strQRZ_CAPTION619"));
}

TDuplicateOption TFormDuplicateOption::Options() const
{
    TDuplicateOption options;
    options.Rules.SameName = m_sameName->isChecked();
    options.Rules.SameDateTime = m_sameDateTime->isChecked();
    options.Rules.SameSize = m_sameSize->isChecked();
    options.Rules.SameCRC = m_sameCRC->isChecked();
    options.ZeroLength = m_zeroLength->isChecked();
    options.SYSBCKUP = m_sysBackup->isChecked();
    options.Desktopini = m_desktopIni->isChecked();
    options.Floppy = m_floppy->isChecked();
    options.SkipFirst = m_skipFirst->isChecked();
    options.AllFiles = !m_filesNamed->isChecked();
    Read(m_searchMasks, options.FileTypes, options.FileTypesChecked);
    Read(m_excludedMasks, options.ExcludedFiles, options.ExcludedFilesChecked);
    Read(m_excludedFolders, options.ExcludedFolders, options.ExcludedFoldersChecked);
    options.AllFolders = !m_foldersNamed->isChecked();
    Read(m_searchFolders, options.SearchFolders, options.SearchFoldersChecked);
    options.DateKind = m_modified->isChecked()   ? TDateKind::Modified
                       : m_accessed->isChecked() ? TDateKind::Accessed
                                                 : TDateKind::Created;
    options.BeforeDate = m_before->isChecked();
    options.DatePickerBefore = core::ui::FromQDate(m_beforeDate->date());
    options.AfterDate = m_after->isChecked();
    options.DatePickerAfter = core::ui::FromQDate(m_afterDate->date());
    options.FileSize = m_fileSize->isChecked();
    options.AtLeast = m_atLeast->value();
    options.AtMost = m_atMost->value();
    options.Archive = m_archive->isChecked();
    options.ReadOnly = m_readOnly->isChecked();
    options.Hidden = m_hidden->isChecked();
    options.System = m_system->isChecked();
    options.ckbText = m_text->isChecked();
    options.TextEdit = m_textEdit->text().toStdString();
    return options;
}

void TFormDuplicateOption::SetOptions(const TDuplicateOption& options)
{
    m_sameName->setChecked(options.Rules.SameName);
    m_sameDateTime->setChecked(options.Rules.SameDateTime);
    m_sameSize->setChecked(options.Rules.SameSize);
    m_sameCRC->setChecked(options.Rules.SameCRC);
    m_zeroLength->setChecked(options.ZeroLength);
    m_sysBackup->setChecked(options.SYSBCKUP);
    m_desktopIni->setChecked(options.Desktopini);
    m_floppy->setChecked(options.Floppy);
    m_skipFirst->setChecked(options.SkipFirst);
    m_allFiles->setChecked(options.AllFiles);
    m_filesNamed->setChecked(!options.AllFiles);
    Fill(m_searchMasks, options.FileTypes, options.FileTypesChecked);
    Fill(m_excludedMasks, options.ExcludedFiles, options.ExcludedFilesChecked);
    Fill(m_excludedFolders, options.ExcludedFolders, options.ExcludedFoldersChecked);
    m_allFolders->setChecked(options.AllFolders);
    m_foldersNamed->setChecked(!options.AllFolders);
    Fill(m_searchFolders, options.SearchFolders, options.SearchFoldersChecked);
    m_created->setChecked(options.DateKind == TDateKind::Created);
    m_modified->setChecked(options.DateKind == TDateKind::Modified);
    m_accessed->setChecked(options.DateKind == TDateKind::Accessed);
    m_before->setChecked(options.BeforeDate);
    m_beforeDate->setDate(core::ui::ToQDate(options.DatePickerBefore));
    m_after->setChecked(options.AfterDate);
    m_afterDate->setDate(core::ui::ToQDate(options.DatePickerAfter));
    m_fileSize->setChecked(options.FileSize);
    m_atLeast->setValue(options.AtLeast);
    m_atMost->setValue(options.AtMost);
    m_archive->setChecked(options.Archive);
    m_readOnly->setChecked(options.ReadOnly);
    m_hidden->setChecked(options.Hidden);
    m_system->setChecked(options.System);
    m_text->setChecked(options.ckbText);
    m_textEdit->setText(QString::fromStdString(options.TextEdit));
}

void TFormDuplicateOption::PageLeft()
{
    OrderSizeBounds();
    TDuplicateOption options = Options();
    (void)options.Save(); // the settings store swallows what cannot be written
}

void TFormDuplicateOption::OrderSizeBounds()
{
    if (m_atLeast->value() > m_atMost->value()) {
        const int low = m_atMost->value();
        m_atMost->setValue(m_atLeast->value());
        m_atLeast->setValue(low);
    }
}

QListWidget* TFormDuplicateOption::ListOf(TListKind kind) const
{
    switch (kind) {
    case TListKind::SearchMasks:
        return m_searchMasks;
    case TListKind::ExcludedMasks:
        return m_excludedMasks;
    case TListKind::SearchFolders:
        return m_searchFolders;
    case TListKind::ExcludedFolders:
        break;
    }
    return m_excludedFolders;
}

const char* TFormDuplicateOption::Refusal(TListKind kind, const std::string& text, int editedRow) const
{
    // A text already in its own list is refused whatever its check mark: two equal entries
    // would only differ in a mark that the user cannot tell apart.
    const std::vector<std::string> own = Entries(ListOf(kind), false, editedRow);
    switch (kind) {
    case TListKind::SearchMasks:
        // Among GetSearchMasks: "*.*" while "All Files" is selected, else a checked entry.
        if (core::ListContainsText(own, text) || (m_allFiles->isChecked() && platform::EqualsNoCase(text, "*.*")))
            return "strQRZ_MESSAGE525";
        if (core::ListContainsText(Entries(m_excludedMasks, false), text))
            return "strQRZ_MESSAGE526";
        return nullptr;
    case TListKind::ExcludedMasks:
        if (core::ListContainsText(own, text))
            return "strQRZ_MESSAGE525";
        if (core::ListContainsText(core::SplitList(Options().GetSearchMasks(), ','), text))
            return "strQRZ_MESSAGE527";
        return nullptr;
    case TListKind::SearchFolders:
        if (text.empty())
            return "strQRZ_MESSAGE528";
        if (core::ListContainsText(own, text))
            return "strQRZ_MESSAGE520";
        if (InsideAny(text, Entries(m_excludedFolders, true)))
            return "strQRZ_MESSAGE529";
        return nullptr;
    case TListKind::ExcludedFolders:
        if (text.empty())
            return "strQRZ_MESSAGE528";
        if (core::ListContainsText(own, text))
            return "strQRZ_MESSAGE520";
        if (ContainsAny(text, Entries(m_searchFolders, true)))
            return "strQRZ_MESSAGE530";
        return nullptr;
    }
    return nullptr;
}

std::optional<std::string> TFormDuplicateOption::Ask(TListKind kind, const std::string& initial)
{
    if (kind == TListKind::SearchMasks || kind == TListKind::ExcludedMasks)
        return TFormFileDialog::Ask(this, initial);
    return platform::Dialogs().SelectFolder(core::Msg("strLX_CAPTION665"), initial.empty() ? "C:\\" : initial);
}

void TFormDuplicateOption::AddOrReplace(TListKind kind, const std::optional<std::string>& text, int editedRow)
{
    if (!text)
        return;
    if (const char* refusal = Refusal(kind, *text, editedRow)) {
        Warn(refusal);
        return;
    }
    QListWidget* list = ListOf(kind);
    if (editedRow >= 0) {
        // The entry keeps its place and its check mark.
        list->item(editedRow)->setText(QString::fromStdString(*text));
        return;
    }
    auto* item = new QListWidgetItem(QString::fromStdString(*text), list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
}

void TFormDuplicateOption::AddMask(TListKind kind)
{
    AddOrReplace(kind, Ask(kind, ""), -1);
}

void TFormDuplicateOption::EditMask(TListKind kind)
{
    const int row = Chosen(ListOf(kind));
    if (row >= 0)
        AddOrReplace(kind, Ask(kind, ListOf(kind)->item(row)->text().toStdString()), row);
}

void TFormDuplicateOption::AddFolder(TListKind kind)
{
    AddOrReplace(kind, Ask(kind, ""), -1);
}

void TFormDuplicateOption::EditFolder(TListKind kind)
{
    EditMask(kind);
}

void TFormDuplicateOption::RemoveEntry(TListKind kind)
{
    QListWidget* list = ListOf(kind);
    const int row = Chosen(list);
    if (row >= 0)
        delete list->takeItem(row);
}

void TFormDuplicateOption::AddSearchMask()
{
    AddMask(TListKind::SearchMasks);
}

void TFormDuplicateOption::EditSearchMask()
{
    EditMask(TListKind::SearchMasks);
}

void TFormDuplicateOption::RemoveSearchMask()
{
    RemoveEntry(TListKind::SearchMasks);
}

void TFormDuplicateOption::AddExcludedMask()
{
    AddMask(TListKind::ExcludedMasks);
}

void TFormDuplicateOption::EditExcludedMask()
{
    EditMask(TListKind::ExcludedMasks);
}

void TFormDuplicateOption::RemoveExcludedMask()
{
    RemoveEntry(TListKind::ExcludedMasks);
}

void TFormDuplicateOption::AddSearchFolder()
{
    AddFolder(TListKind::SearchFolders);
}

void TFormDuplicateOption::EditSearchFolder()
{
    EditFolder(TListKind::SearchFolders);
}

void TFormDuplicateOption::RemoveSearchFolder()
{
    RemoveEntry(TListKind::SearchFolders);
}

void TFormDuplicateOption::AddExcludedFolder()
{
    AddFolder(TListKind::ExcludedFolders);
}

void TFormDuplicateOption::EditExcludedFolder()
{
    EditFolder(TListKind::ExcludedFolders);
}

void TFormDuplicateOption::RemoveExcludedFolder()
{
    RemoveEntry(TListKind::ExcludedFolders);
}

} // namespace lumexa::disktools::ui
