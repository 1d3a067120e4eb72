/*
 * Settings page for the duplicate files scan, laid out on tabs. One tab holds the matching rules
 * and skips, four tabs hold lists (masks to search, masks to exclude, folders to exclude, folders
 * to search), and the last holds date, size, attribute and text criteria. The constructor builds
 * the tabs and then loads the stored TDuplicateOption through SetOptions. Options reads every
 * control back into a fresh value, and PageLeft orders the size bounds before saving it. Each
 * list's Add, Edit and Remove buttons go through Ask to get a mask or folder, then Refusal to
 * apply the rules that keep the lists apart, then AddOrReplace to write the entry or warn.
 */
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
#include "disktools/ui/OptionPageParts.h"
#include "platform/Dialogs.h"
#include "platform/Text.h"

namespace lumexa::disktools::ui {

using namespace parts;

namespace {

using core::ui::Text;

// The entries of a list, all of them or the checked ones, leaving out the row being edited.
std::vector<std::string> Entries(const QListWidget* list, bool checkedOnly, int exceptRow = -1)
{
    // The row exceptRow is skipped, so an edited entry is never compared with its own old text;
    // the default -1 matches no row.
    std::vector<std::string> entries;
    for (int i = 0; i < list->count(); ++i)
        if (i != exceptRow && (!checkedOnly || list->item(i)->checkState() == Qt::Checked))
            entries.push_back(list->item(i)->text().toStdString());
    return entries;
}

// "Inside" as IsUnderFolder, with letter case ignored as in every comparison of this page.
bool InsideAny(const std::string& folder, const std::vector<std::string>& containers)
{
    // Both sides are passed through FoldCase before the IsUnderFolder test, so letter case never
    // decides the answer.
    const std::string path = platform::FoldCase(folder);
    for (const std::string& container : containers)
        if (core::IsUnderFolder(path, platform::FoldCase(container)))
            return true;
    // An empty containers list gives false.
    return false;
}

bool ContainsAny(const std::string& container, const std::vector<std::string>& folders)
{
    // This mirrors InsideAny with the roles swapped: true when any listed folder lies under
    // container, as IsUnderFolder decides on case-folded paths.
    const std::string outer = platform::FoldCase(container);
    for (const std::string& folder : folders)
        if (core::IsUnderFolder(platform::FoldCase(folder), outer))
            return true;
    // An empty folders list gives false.
    return false;
}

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
    // Check takes a parent, an object name and a text key; the four rule boxes are then laid out
    // in this order.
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
    // m_floppy sits straight on the tab, outside the skip group.
    m_floppy = Check(search, "ckbFloppy", "strQRZ_CAPTION629");
    searchLayout->addWidget(m_floppy);
    searchLayout->addStretch(1);
    // "Search Options" is added first, so it is tab 0, which the constructor later makes current.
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
        // Builds one list tab and returns its list. The tabs appear in the order of the four calls
        // below, after "Search Options" and before "Advanced".
        auto* tab = new QWidget(tabs);
        auto* tabLayout = new QVBoxLayout(tab);
        // Only the two search lists pass radio buttons. The excluded lists pass null pointers and
        // get no choice row.
        if (all) {
            // The button group makes the tab's two radios exclusive of each other.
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
        // The folder lists are routed to AddFolder and EditFolder, and the mask lists to AddMask
        // and EditMask.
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
            // Each button is named verb plus suffix. For example, "btnAdd" with "FilesSearch"
            // gives "btnAddFilesSearch".
            button->setObjectName(QString::fromLatin1(b.verb) + QString::fromLatin1(suffix));
            // The lambdas capture kind and folders by value, so each button keeps acting on its
            // own list after the constructor returns.
            connect(button, &QPushButton::clicked, this, b.act);
            row->addWidget(button);
        }
        row->addStretch(1);
        groupLayout->addLayout(row);
        tabLayout->addWidget(group);
        tabs->addTab(tab, Text(tabKey));
        return list;
    };
    // Only this call and the search folders call set the radio members. Options and SetOptions use
    // those radios, so both calls must pass them.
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
    // m_dates keeps the date group, its kind, and its before and after boxes and pickers for
    // Options and SetOptions.
    m_dates = MakeDateControls(advanced);
    grid->addWidget(m_dates.Group, 0, 0, 1, 4);
    m_fileSize = Check(advanced, "ckbFileSize", "strQRZ_CAPTION574");
    // MakeSizeBounds is handed OrderSizeBounds as its callback, and the two spin boxes it returns
    // become the members.
    const TSizeBounds bounds = MakeSizeBounds(advanced, [this] { OrderSizeBounds(); });
    m_atLeast = bounds.AtLeast;
    m_atMost = bounds.AtMost;
    grid->addWidget(m_fileSize, 1, 0);
    grid->addWidget(new QLabel(Text("strQRZ_CAPTION575"), advanced), 1, 1);
    grid->addWidget(m_atLeast, 1, 2);
    grid->addWidget(new QLabel(Text("strQRZ_CAPTION576"), advanced), 2, 1);
    grid->addWidget(m_atMost, 2, 2);
    // The attribute group's boxes map one to one onto Archive, ReadOnly, Hidden and System.
    m_attributes = MakeAttributeControls(advanced);
    grid->addWidget(m_attributes.Group, 3, 0, 1, 4);
    m_text = Check(advanced, "ckbText", "strQRZ_CAPTION568");
    m_textEdit = new QLineEdit(advanced);
    m_textEdit->setObjectName(QStringLiteral("TextEdit"));
    grid->addWidget(m_text, 4, 0);
    grid->addWidget(m_textEdit, 4, 1, 1, 3);
    grid->setRowStretch(5, 1);
    tabs->addTab(advanced, Text("strQRZ_CAPTION642"));

    // Retranslate sets only the window title; every other text is given when its control is made.
    Retranslate();
    // The first tab, the defaults, then the stored values.
    tabs->setCurrentIndex(0);
    // SetOptions runs last because it touches every control member.
    SetOptions(TDuplicateOption::Load());
}

void TFormDuplicateOption::Retranslate()
{
    setWindowTitle(Text("strQRZ_CAPTION619"));
}

TDuplicateOption TFormDuplicateOption::Options() const
{
    // The value starts as a default and is filled only from the controls; nothing is read from
    // storage here.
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
    // AllFiles is true unless "Files Named" is checked, so when neither radio is checked the page
    // still counts as all files.
    options.AllFiles = !m_filesNamed->isChecked();
    // Read takes both the entries and their check marks out of the list.
    Read(m_searchMasks, options.FileTypes, options.FileTypesChecked);
    Read(m_excludedMasks, options.ExcludedFiles, options.ExcludedFilesChecked);
    Read(m_excludedFolders, options.ExcludedFolders, options.ExcludedFoldersChecked);
    // AllFolders follows the same rule, keyed on "Folders Named".
    options.AllFolders = !m_foldersNamed->isChecked();
    Read(m_searchFolders, options.SearchFolders, options.SearchFoldersChecked);
    options.DateKind = m_dates.Kind();
    options.BeforeDate = m_dates.Before->isChecked();
    options.DatePickerBefore = core::ui::FromQDate(m_dates.BeforeDate->date());
    options.AfterDate = m_dates.After->isChecked();
    options.DatePickerAfter = core::ui::FromQDate(m_dates.AfterDate->date());
    options.FileSize = m_fileSize->isChecked();
    options.AtLeast = m_atLeast->value();
    options.AtMost = m_atMost->value();
    options.Archive = m_attributes.Archive->isChecked();
    options.ReadOnly = m_attributes.ReadOnly->isChecked();
    options.Hidden = m_attributes.Hidden->isChecked();
    options.System = m_attributes.System->isChecked();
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
    // Both radios are set explicitly, so each one matches the stored flag.
    m_allFiles->setChecked(options.AllFiles);
    m_filesNamed->setChecked(!options.AllFiles);
    Fill(m_searchMasks, options.FileTypes, options.FileTypesChecked);
    Fill(m_excludedMasks, options.ExcludedFiles, options.ExcludedFilesChecked);
    Fill(m_excludedFolders, options.ExcludedFolders, options.ExcludedFoldersChecked);
    m_allFolders->setChecked(options.AllFolders);
    m_foldersNamed->setChecked(!options.AllFolders);
    Fill(m_searchFolders, options.SearchFolders, options.SearchFoldersChecked);
    m_dates.SetKind(options.DateKind);
    m_dates.Before->setChecked(options.BeforeDate);
    m_dates.BeforeDate->setDate(core::ui::ToQDate(options.DatePickerBefore));
    m_dates.After->setChecked(options.AfterDate);
    m_dates.AfterDate->setDate(core::ui::ToQDate(options.DatePickerAfter));
    m_fileSize->setChecked(options.FileSize);
    m_atLeast->setValue(options.AtLeast);
    m_atMost->setValue(options.AtMost);
    m_attributes.Archive->setChecked(options.Archive);
    m_attributes.ReadOnly->setChecked(options.ReadOnly);
    m_attributes.Hidden->setChecked(options.Hidden);
    m_attributes.System->setChecked(options.System);
    m_text->setChecked(options.ckbText);
    m_textEdit->setText(QString::fromStdString(options.TextEdit));
}

void TFormDuplicateOption::PageLeft()
{
    // The bounds are ordered first, so the saved AtLeast and AtMost come from the ordered spin
    // boxes.
    OrderSizeBounds();
    TDuplicateOption options = Options();
    (void)options.Save(); // the settings store swallows what cannot be written
}

void TFormDuplicateOption::OrderSizeBounds()
{
    parts::OrderSizeBounds(m_atLeast, m_atMost);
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
        // ExcludedFolders falls through to the final return, which is also the result for any
        // value outside the four cases.
        break;
    }
    return m_excludedFolders;
}

const char* TFormDuplicateOption::Refusal(TListKind kind, const std::string& text, int editedRow) const
{
    // A text already in its own list is refused whatever its check mark: two equal entries
    // would only differ in a mark that the user cannot tell apart.
    const std::vector<std::string> own = Entries(ListOf(kind), false, editedRow);
    // Returns the text key of the warning to show, or null when the text may be kept. The checks
    // run in order, so the first broken rule decides the key.
    switch (kind) {
    case TListKind::SearchMasks:
        // Among GetSearchMasks: "*.*" while "All Files" is selected, else a checked entry.
        if (core::ListContainsText(own, text) || (m_allFiles->isChecked() && platform::EqualsNoCase(text, "*.*")))
            return "strQRZ_MESSAGE525";
        // A search mask already among the exclusions, checked or not, is refused.
        if (core::ListContainsText(Entries(m_excludedMasks, false), text))
            return "strQRZ_MESSAGE526";
        return nullptr;
    case TListKind::ExcludedMasks:
        if (core::ListContainsText(own, text))
            return "strQRZ_MESSAGE525";
        // Only what GetSearchMasks reports for the current controls counts, split on commas. A
        // search mask left out of that result does not block the exclusion.
        if (core::ListContainsText(core::SplitList(Options().GetSearchMasks(), ','), text))
            return "strQRZ_MESSAGE527";
        return nullptr;
    case TListKind::SearchFolders:
        // An empty folder is refused before any other folder check.
        if (text.empty())
            return "strQRZ_MESSAGE528";
        if (core::ListContainsText(own, text))
            return "strQRZ_MESSAGE520";
        // A search folder lying inside any checked excluded folder is refused; unchecked
        // exclusions do not count.
        if (InsideAny(text, Entries(m_excludedFolders, true)))
            return "strQRZ_MESSAGE529";
        return nullptr;
    case TListKind::ExcludedFolders:
        if (text.empty())
            return "strQRZ_MESSAGE528";
        if (core::ListContainsText(own, text))
            return "strQRZ_MESSAGE520";
        // An excluded folder that would contain a checked search folder is refused, the mirror of
        // the search folder rule.
        if (ContainsAny(text, Entries(m_searchFolders, true)))
            return "strQRZ_MESSAGE530";
        return nullptr;
    }
    // Reached only for a value outside the four kinds.
    return nullptr;
}

std::optional<std::string> TFormDuplicateOption::Ask(TListKind kind, const std::string& initial)
{
    // The mask lists use the file mask dialog; every other kind is a folder list.
    if (kind == TListKind::SearchMasks || kind == TListKind::ExcludedMasks)
        return TFormFileDialog::Ask(this, initial);
    // When adding, the folder picker opens at "C:\\"; when editing, it opens at the entry's
    // current text.
    return platform::Dialogs().SelectFolder(core::Msg("strLX_CAPTION665"), initial.empty() ? "C:\\" : initial);
}

void TFormDuplicateOption::AddOrReplace(TListKind kind, const std::optional<std::string>& text, int editedRow)
{
    // An empty optional changes nothing.
    if (!text)
        return;
    // A refused text is only warned about; the list is left as it was.
    if (const char* refusal = Refusal(kind, *text, editedRow)) {
        Warn(refusal);
        return;
    }
    QListWidget* list = ListOf(kind);
    // An editedRow of -1 means add, and a row index means replace that row.
    if (editedRow >= 0) {
        // The entry keeps its place and its check mark.
        list->item(editedRow)->setText(QString::fromStdString(*text));
        return;
    }
    // A new entry is appended with its check mark set.
    AddChecked(list, QString::fromStdString(*text), true);
}

void TFormDuplicateOption::AddMask(TListKind kind)
{
    AddOrReplace(kind, Ask(kind, ""), -1);
}

void TFormDuplicateOption::EditMask(TListKind kind)
{
    // Chosen gives the selected row. A negative value means nothing is chosen, and then nothing
    // happens.
    const int row = Chosen(ListOf(kind));
    if (row >= 0)
        AddOrReplace(kind, Ask(kind, ListOf(kind)->item(row)->text().toStdString()), row);
}

void TFormDuplicateOption::AddFolder(TListKind kind)
{
    // This takes the same path as AddMask; Ask opens the folder picker for folder kinds.
    AddOrReplace(kind, Ask(kind, ""), -1);
}

void TFormDuplicateOption::EditFolder(TListKind kind)
{
    // EditMask serves both kinds because Ask already tells folders from masks by kind.
    EditMask(kind);
}

void TFormDuplicateOption::RemoveEntry(TListKind kind)
{
    // Removal applies no rule, so any entry can be taken out.
    RemoveChosen(ListOf(kind));
}

void TFormDuplicateOption::AddSearchMask()
{
    // Each slot below binds one list kind to the shared add, edit or remove path.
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
    // Folder kinds go through AddFolder, so the folder picker opens, and Refusal applies the
    // checked-exclusions rule.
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
    // The added folder must not contain any checked search folder.
    AddFolder(TListKind::ExcludedFolders);
}

void TFormDuplicateOption::EditExcludedFolder()
{
    EditFolder(TListKind::ExcludedFolders);
}

void TFormDuplicateOption::RemoveExcludedFolder()
{
    // The chosen excluded folder is removed with no check against the search folders.
    RemoveEntry(TListKind::ExcludedFolders);
}

} // namespace lumexa::disktools::ui
