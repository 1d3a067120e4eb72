/*
 * Builds a modal wizard that creates a new plug-in or edits an existing one, on a stacked widget
 * of seven pages that only "Next" and "Back" move between. The build order sets each page's index,
 * and that index is compared with WizardGeneral, WizardKinds and WizardSummary. Rows the user adds
 * go into m_rows through AddFileRow, AddIniRow, AddFolderRow and AddRegistryRow. RefreshLists then
 * rebuilds the four tree lists from m_rows, so a tree only mirrors that data. m_kinds holds the
 * bits of the ticked kind boxes, and NextWizardPage and PreviousWizardPage choose the adjacent
 * page from it. m_captions pairs each labelled widget with its message key, so Retranslate can set
 * every text in one loop.
 */
#include "cleaners/ui/FrmPlugginsWizard.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "cleaners/PluginWizard.h"
#include "cleaners/Plugins.h"
#include "core/MessageTable.h"
#include "core/SecureDeleteHelpers.h"
#include "platform/Dialogs.h"
#include "platform/FileSystem.h"
#include "platform/Machine.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/WindowsPath.h"

namespace lumexa::cleaners::ui {

namespace {

QString Text(const char* key)
{
    return QString::fromStdString(core::Msg(key));
}

std::string StdText(const QLineEdit* edit)
{
    return edit->text().toStdString();
}

// The wizard's category list: "Audio" ... "Utilities".
constexpr const char* CategoryKeys[] = {"strLX_CAPTION752",
                                        "strLX_CAPTION753",
                                        "strLX_CAPTION754",
                                        "strLX_CAPTION755",
                                        "strLX_CAPTION756",
                                        "strLX_CAPTION757",
                                        "strLX_CAPTION758",
                                        "strLX_CAPTION759",
                                        "strLX_CAPTION760",
                                        "strLX_CAPTION761"};
// Kind box i takes caption KindKeys[i] and bit KindBits[i], in the order files, INI entries,
// folders, registry; FillFrom and the summary counts use the same order.
constexpr const char* KindKeys[] = {"strLX_CAPTION801", "strLX_CAPTION802", "strLX_CAPTION803", "strLX_CAPTION804"};
constexpr std::uint8_t KindBits[] = {
    TPluggin::KindFiles, TPluggin::KindInis, TPluggin::KindFolders, TPluggin::KindRegistry};
// The position of a folder action radio button is the action value that AddFolder stores, so this
// order must match the action numbering.
constexpr const char* FolderActionKeys[] = {"strLX_CAPTION820", "strLX_CAPTION821", "strLX_CAPTION822"};
constexpr const char* RegistryActionKeys[] = {
    "strLX_CAPTION824", "strLX_CAPTION825", "strLX_CAPTION826", "strLX_CAPTION827", "strLX_CAPTION828"};
// The summary labels are in the same order as the counts array built in ShowPage.
constexpr const char* CountKeys[] = {"strLX_CAPTION829", "strLX_CAPTION830", "strLX_CAPTION831", "strLX_CAPTION832"};

// The widget is created with a parent, which takes ownership; the object name is set from the
// given Latin-1 text.
template <class TWidget> TWidget* Make(QWidget* parent, const char* name)
{
    auto* widget = new TWidget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The rows are flat, so no root decoration is drawn; extended selection lets RemoveRows take out
// several rows at once.
QTreeWidget* MakeList(QWidget* parent, const char* name)
{
    auto* list = Make<QTreeWidget>(parent, name);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setColumnCount(3);
    return list;
}

// Environment strings in the path are expanded before the size is read; a file whose size cannot
// be read shows 0.
std::uint64_t SizeOf(const std::string& path)
{
    return platform::Machine::Current().Files().GetFileSize(core::ExpandEnvStrings(path)).value_or(0);
}

// "Select Registry key": the machine's registry as a tree, each key's subkeys read when it is
// first expanded. OK gives the chosen key's full path ("HKEY_CURRENT_USER\Software\...").
std::optional<std::string> SelectRegistryKey(QWidget* parent)
{
    // Each root's display name becomes the first part of the returned path, and its handle is used
    // to open the subkeys below it.
    static constexpr std::pair<const char*, platform::HKEY> Roots[] = {
        {"HKEY_CLASSES_ROOT", platform::HKEY_CLASSES_ROOT},
        {"HKEY_CURRENT_USER", platform::HKEY_CURRENT_USER},
        {"HKEY_LOCAL_MACHINE", platform::HKEY_LOCAL_MACHINE},
        {"HKEY_USERS", platform::HKEY_USERS},
        {"HKEY_CURRENT_CONFIG", platform::HKEY_CURRENT_CONFIG},
    };
    constexpr int RootRole = Qt::UserRole;
    constexpr int PathRole = Qt::UserRole + 1;
    // Marks an item whose subkeys are already read, so that expanding it again does not add
    // duplicate children.
    constexpr int ReadRole = Qt::UserRole + 2; // the subkeys have been read
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("TFrmSelectRegKey"));
    dialog.setWindowTitle(Text("strLX_CAPTION823"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* tree = Make<QTreeWidget>(&dialog, "tvRegistry");
    tree->setHeaderHidden(true);
    layout->addWidget(tree, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = Make<QPushButton>(&dialog, "btnOk");
    ok->setText(QStringLiteral("OK"));
    auto* cancel = Make<QPushButton>(&dialog, "btnCancel");
    cancel->setText(QStringLiteral("Cancel"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // The read flag is set before the key is opened, so a key that fails to open is not tried
    // again on the next expand. Each child's path joins its parent's with a backslash: under
    // HKEY_CURRENT_USER, "Software" gets the path "Software" and its child "Classes" gets
    // "Software\Classes".
    const auto addChildren = [](QTreeWidgetItem* item) {
        if (item->data(0, ReadRole).toBool())
            return;
        item->setData(0, ReadRole, true);
        const auto root = static_cast<platform::HKEY>(item->data(0, RootRole).toULongLong());
        const std::string path = item->data(0, PathRole).toString().toStdString();
        auto key = platform::Machine::Current().Registry().Open(root, path);
        if (!key)
            return;
        for (const std::string& name : key->SubKeyNames()) {
            auto* child = new QTreeWidgetItem(item, {QString::fromStdString(name)});
            child->setData(0, RootRole, item->data(0, RootRole));
            child->setData(0, PathRole, QString::fromStdString(path.empty() ? name : path + "\\" + name));
            // An expand arrow is shown before any subkeys are known, because expanding the item is
            // what triggers reading them.
            child->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        }
    };
    for (const auto& [name, root] : Roots) {
        auto* item = new QTreeWidgetItem(tree, {QString::fromLatin1(name)});
        item->setData(0, RootRole, static_cast<qulonglong>(root));
        item->setData(0, PathRole, QString());
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
    QObject::connect(tree, &QTreeWidget::itemExpanded, &dialog, addChildren);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    // Cancelling the dialog, or pressing OK with no item chosen, returns no key.
    if (dialog.exec() != QDialog::Accepted || !tree->currentItem())
        return std::nullopt;
    const QTreeWidgetItem* chosen = tree->currentItem();
    // PathRole holds only the path below the root, so the function walks up to the top item to get
    // the root's name.
    const QTreeWidgetItem* top = chosen;
    while (top->parent())
        top = top->parent();
    const std::string path = chosen->data(0, PathRole).toString().toStdString();
    // Choosing a root gives only its name, such as "HKEY_USERS"; a deeper key gives, for example,
    // "HKEY_CURRENT_USER\Software\Classes".
    return top->text(0).toStdString() + (path.empty() ? "" : "\\" + path);
}

} // namespace

TFrmPlugginsWizard::TFrmPlugginsWizard(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrmPlugginsWizard"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    // Pages without tabs: only "Next" and "Back" move between them.
    m_pages = Make<QStackedWidget>(this, "pgcWizard");
    layout->addWidget(m_pages, 1);
    // Each Build call appends its page to m_pages, so the order of these calls sets the page
    // indexes.
    BuildGeneralPage();
    BuildKindsPage();
    BuildFilesPage();
    BuildInisPage();
    BuildFoldersPage();
    BuildRegistryPage();
    BuildSummaryPage();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_back = Make<QPushButton>(this, "btnBack");
    m_next = Make<QPushButton>(this, "btnNext");
    buttons->addWidget(m_back);
    buttons->addWidget(m_next);
    layout->addLayout(buttons);
    m_captions.emplace_back(m_back, "strLX_CAPTION783");
    m_captions.emplace_back(m_next, "strLX_CAPTION782");
    connect(m_back, &QPushButton::clicked, this, &TFrmPlugginsWizard::Back);
    connect(m_next, &QPushButton::clicked, this, &TFrmPlugginsWizard::Next);
    Retranslate();
    // ChooseMode clears widgets from every page, so it must run after all of them are built; it
    // also resets m_rows and m_kinds.
    ChooseMode(false);
    ShowPage(WizardGeneral);
}

// Each accepted run builds a fresh wizard, so every new plug-in starts from empty fields. Save
// accepts only when the user asks for another plug-in; cancelling, closing or saying no rejects
// and ends the loop.
void TFrmPlugginsWizard::Open(QWidget* parent)
{
    for (;;) {
        TFrmPlugginsWizard wizard(parent);
        if (wizard.exec() != QDialog::Accepted)
            break;
    }
}

int TFrmPlugginsWizard::CurrentPage() const
{
    return m_pages->currentIndex();
}

void TFrmPlugginsWizard::BuildGeneralPage()
{
    auto* page = new QWidget(m_pages);
    auto* grid = new QGridLayout(page);
    m_new = Make<QRadioButton>(page, "rbNewPlugin");
    m_existing = Make<QRadioButton>(page, "rbModifyPlugin");
    m_captions.emplace_back(m_new, "strLX_CAPTION795");
    m_captions.emplace_back(m_existing, "strLX_CAPTION796");
    grid->addWidget(m_new, 0, 0, 1, 3);
    grid->addWidget(m_existing, 1, 0, 1, 3);
    // Creates a label, registers its caption key with Retranslate, and places it in column 0 of
    // the given row.
    const auto label = [&](QLabel*& target, const char* name, const char* key, int row) {
        target = Make<QLabel>(page, name);
        m_captions.emplace_back(target, key);
        grid->addWidget(target, row, 0);
    };
    label(m_nameLabel, "lblName", "strFL_CAPTION502", 2);
    m_name = Make<QLineEdit>(page, "edtName");
    m_name->setMaxLength(static_cast<int>(MaxPluginNameLength));
    m_existingName = Make<QLineEdit>(page, "edtExistingName");
    m_existingName->setReadOnly(true);
    m_browseExisting = Make<QPushButton>(page, "btnBrowsePlugin");
    m_browseExisting->setText(QStringLiteral("..."));
    // The new-name edit and the existing-name edit with its browse button share the cells of row
    // 2; ChooseMode shows only one of the two sets.
    grid->addWidget(m_name, 2, 1, 1, 2);
    grid->addWidget(m_existingName, 2, 1);
    grid->addWidget(m_browseExisting, 2, 2);
    label(m_versionLabel, "lblVersion", "strLX_CAPTION797", 3);
    m_version = Make<QLineEdit>(page, "edtVersion");
    m_version->setMaxLength(5);
    grid->addWidget(m_version, 3, 1, 1, 2);
    label(m_providerLabel, "lblProvider", "strLX_CAPTION798", 4);
    m_provider = Make<QLineEdit>(page, "edtProvider");
    m_provider->setMaxLength(30);
    grid->addWidget(m_provider, 4, 1, 1, 2);
    label(m_categoryLabel, "lblCategory", "strLX_CAPTION750", 5);
    m_category = Make<QComboBox>(page, "cmbCategory");
    // The entries are filled by Retranslate. Save stores the shown text as Category and FillFrom
    // looks it up by exact text, so the category is kept as a translated caption.
    for (std::size_t i = 0; i < std::size(CategoryKeys); ++i)
        m_category->addItem(QString());
    grid->addWidget(m_category, 5, 1, 1, 2);
    label(m_descriptionLabel, "lblDescription", "strLX_CAPTION799", 6);
    m_description = Make<QLineEdit>(page, "edtDescription");
    m_description->setMaxLength(80);
    grid->addWidget(m_description, 6, 1, 1, 2);
    grid->setRowStretch(7, 1);
    m_pages->addWidget(page);

    connect(m_new, &QRadioButton::clicked, this, [this] { ChooseMode(false); });
    connect(m_existing, &QRadioButton::clicked, this, [this] { ChooseMode(true); });
    connect(m_browseExisting, &QPushButton::clicked, this, &TFrmPlugginsWizard::BrowseExisting);
    // The characters a file name cannot hold are dropped as they are typed.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
        // textEdited fires only on user edits, not on setText, so putting back the filtered text
        // does not call this handler again.
        const std::string typed = text.toStdString();
        std::string kept;
        for (const char c : typed)
            if (!IsRefusedNameCharacter(c))
                kept += c;
        if (kept != typed) {
            // The cursor moves back by the number of dropped characters. For example, typing "ab?"
            // with the cursor at 3 keeps "ab" and puts the cursor at 2, provided "?" is refused;
            // the result is clamped at 0.
            const int cursor = m_name->cursorPosition() - static_cast<int>(typed.size() - kept.size());
            m_name->setText(QString::fromStdString(kept));
            m_name->setCursorPosition(std::max(0, cursor));
        }
    });
}

void TFrmPlugginsWizard::BuildKindsPage()
{
    auto* page = new QWidget(m_pages);
    auto* layout = new QVBoxLayout(page);
    constexpr const char* Names[] = {"chkFiles", "chkInis", "chkFolders", "chkRegistry"};
    for (int i = 0; i < 4; ++i) {
        m_kindBoxes[i] = Make<QCheckBox>(page, Names[i]);
        m_captions.emplace_back(m_kindBoxes[i], KindKeys[i]);
        layout->addWidget(m_kindBoxes[i]);
        // toggled also fires when ChooseMode or FillFrom call setChecked, so m_kinds follows the
        // boxes whether the user or the code ticks them.
        connect(m_kindBoxes[i], &QCheckBox::toggled, this, [this, i](bool checked) {
            m_kinds = checked ? (m_kinds | KindBits[i]) : (m_kinds & ~KindBits[i]);
        });
    }
    layout->addStretch(1);
    m_pages->addWidget(page);
}

void TFrmPlugginsWizard::BuildFilesPage()
{
    auto* page = new QWidget(m_pages);
    auto* layout = new QGridLayout(page);
    m_filesFolder = Make<QLineEdit>(page, "edtFilesFolder");
    auto* browse = Make<QPushButton>(page, "btnFilesFolder");
    browse->setText(QStringLiteral("..."));
    m_folderFiles = Make<QListWidget>(page, "lstFolderFiles");
    m_folderFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* add = Make<QPushButton>(page, "btnAddFile");
    auto* remove = Make<QPushButton>(page, "btnRemoveFile");
    m_files = MakeList(page, "lstFiles");
    m_captions.emplace_back(add, "strLX_CAPTION768");
    m_captions.emplace_back(remove, "strLX_CAPTION770");
    layout->addWidget(m_filesFolder, 0, 0);
    layout->addWidget(browse, 0, 1);
    layout->addWidget(m_folderFiles, 1, 0, 1, 2);
    layout->addWidget(add, 2, 0);
    layout->addWidget(remove, 2, 1);
    layout->addWidget(m_files, 3, 0, 1, 2);
    m_pages->addWidget(page);
    // Lists the plain files of the typed folder, both when editing finishes and after a folder is
    // picked with the browse button.
    const auto list = [this] { ListFolderFiles(m_folderFiles, StdText(m_filesFolder), "*.*"); };
    connect(m_filesFolder, &QLineEdit::editingFinished, this, list);
    connect(browse, &QPushButton::clicked, this, [this, list] {
        if (const auto folder =
                platform::Dialogs().SelectFolder(core::Msg("strLX_CAPTION501"), StdText(m_filesFolder))) {
            m_filesFolder->setText(QString::fromStdString(*folder));
            list();
        }
    });
    connect(add, &QPushButton::clicked, this, &TFrmPlugginsWizard::AddFiles);
    // Each remove button passes the vector in m_rows that its tree mirrors, so a tree row index is
    // also the index into that vector.
    connect(remove, &QPushButton::clicked, this, [this] { RemoveRows(m_files, m_rows.Files); });
}

void TFrmPlugginsWizard::BuildInisPage()
{
    auto* page = new QWidget(m_pages);
    auto* layout = new QGridLayout(page);
    m_iniFolder = Make<QLineEdit>(page, "edtIniFolder");
    auto* browse = Make<QPushButton>(page, "btnIniFolder");
    browse->setText(QStringLiteral("..."));
    m_iniFiles = Make<QListWidget>(page, "lstIniFiles");
    m_sectionLabel = Make<QLabel>(page, "lblSection");
    m_section = Make<QLineEdit>(page, "edtSection");
    m_keyLabel = Make<QLabel>(page, "lblKey");
    m_key = Make<QLineEdit>(page, "edtKey");
    auto* add = Make<QPushButton>(page, "btnAddIni");
    auto* remove = Make<QPushButton>(page, "btnRemoveIni");
    m_inis = MakeList(page, "lstInis");
    m_captions.emplace_back(m_sectionLabel, "strLX_CAPTION806");
    m_captions.emplace_back(m_keyLabel, "strLX_CAPTION807");
    m_captions.emplace_back(add, "strLX_CAPTION768");
    m_captions.emplace_back(remove, "strLX_CAPTION770");
    layout->addWidget(m_iniFolder, 0, 0, 1, 3);
    layout->addWidget(browse, 0, 3);
    layout->addWidget(m_iniFiles, 1, 0, 1, 4);
    layout->addWidget(m_sectionLabel, 2, 0);
    layout->addWidget(m_section, 2, 1);
    layout->addWidget(m_keyLabel, 2, 2);
    layout->addWidget(m_key, 2, 3);
    layout->addWidget(add, 3, 0, 1, 2);
    layout->addWidget(remove, 3, 2, 1, 2);
    layout->addWidget(m_inis, 4, 0, 1, 4);
    m_pages->addWidget(page);
    // Only "*.ini" files are offered on this page.
    const auto list = [this] { ListFolderFiles(m_iniFiles, StdText(m_iniFolder), "*.ini"); };
    connect(m_iniFolder, &QLineEdit::editingFinished, this, list);
    connect(browse, &QPushButton::clicked, this, [this, list] {
        if (const auto folder = platform::Dialogs().SelectFolder(core::Msg("strLX_CAPTION501"), StdText(m_iniFolder))) {
            m_iniFolder->setText(QString::fromStdString(*folder));
            list();
        }
    });
    connect(add, &QPushButton::clicked, this, &TFrmPlugginsWizard::AddIni);
    connect(remove, &QPushButton::clicked, this, [this] { RemoveRows(m_inis, m_rows.Inis); });
}

void TFrmPlugginsWizard::BuildFoldersPage()
{
    auto* page = new QWidget(m_pages);
    auto* layout = new QGridLayout(page);
    m_folder = Make<QLineEdit>(page, "edtFolder");
    auto* browse = Make<QPushButton>(page, "btnFolder");
    browse->setText(QStringLiteral("..."));
    layout->addWidget(m_folder, 0, 0);
    layout->addWidget(browse, 0, 1);
    constexpr const char* Names[] = {"rbFolderAction0", "rbFolderAction1", "rbFolderAction2"};
    // The radio buttons share a parent, so only one of them can be checked at a time; button i
    // stands for action value i.
    for (int i = 0; i < 3; ++i) {
        m_folderActions[i] = Make<QRadioButton>(page, Names[i]);
        m_captions.emplace_back(m_folderActions[i], FolderActionKeys[i]);
        layout->addWidget(m_folderActions[i], 1 + i, 0, 1, 2);
    }
    m_mask = Make<QLineEdit>(page, "edtMask");
    auto* add = Make<QPushButton>(page, "btnAddFolder");
    auto* remove = Make<QPushButton>(page, "btnRemoveFolder");
    m_folders = MakeList(page, "lstFolders");
    m_captions.emplace_back(add, "strLX_CAPTION768");
    m_captions.emplace_back(remove, "strLX_CAPTION770");
    layout->addWidget(m_mask, 4, 0, 1, 2);
    layout->addWidget(add, 5, 0);
    layout->addWidget(remove, 5, 1);
    layout->addWidget(m_folders, 6, 0, 1, 2);
    m_pages->addWidget(page);
    connect(browse, &QPushButton::clicked, this, [this] {
        if (const auto folder = platform::Dialogs().SelectFolder(core::Msg("strLX_CAPTION501"), StdText(m_folder)))
            m_folder->setText(QString::fromStdString(*folder));
    });
    connect(add, &QPushButton::clicked, this, &TFrmPlugginsWizard::AddFolder);
    connect(remove, &QPushButton::clicked, this, [this] { RemoveRows(m_folders, m_rows.Folders); });
}

void TFrmPlugginsWizard::BuildRegistryPage()
{
    auto* page = new QWidget(m_pages);
    auto* layout = new QGridLayout(page);
    m_registryKey = Make<QLineEdit>(page, "edtRegistryKey");
    auto* browse = Make<QPushButton>(page, "btnSelectKey");
    browse->setText(QStringLiteral("..."));
    layout->addWidget(m_registryKey, 0, 0);
    layout->addWidget(browse, 0, 1);
    connect(browse, &QPushButton::clicked, this, [this] {
        // The dialog returns a full path that begins with the root name, and that path replaces
        // the edit's text.
        if (const auto key = SelectRegistryKey(this))
            m_registryKey->setText(QString::fromStdString(*key));
    });
    constexpr const char* Names[] = {
        "rbRegistryAction0", "rbRegistryAction1", "rbRegistryAction2", "rbRegistryAction3", "rbRegistryAction4"};
    for (int i = 0; i < 5; ++i) {
        m_registryActions[i] = Make<QRadioButton>(page, Names[i]);
        m_captions.emplace_back(m_registryActions[i], RegistryActionKeys[i]);
        layout->addWidget(m_registryActions[i], 1 + i, 0, 1, 2);
    }
    m_keyword = Make<QLineEdit>(page, "edtKeyword");
    auto* add = Make<QPushButton>(page, "btnAddRegistry");
    auto* remove = Make<QPushButton>(page, "btnRemoveRegistry");
    m_registry = MakeList(page, "lstRegistry");
    m_captions.emplace_back(add, "strLX_CAPTION768");
    m_captions.emplace_back(remove, "strLX_CAPTION770");
    layout->addWidget(m_keyword, 6, 0, 1, 2);
    layout->addWidget(add, 7, 0);
    layout->addWidget(remove, 7, 1);
    layout->addWidget(m_registry, 8, 0, 1, 2);
    m_pages->addWidget(page);
    connect(add, &QPushButton::clicked, this, &TFrmPlugginsWizard::AddRegistry);
    connect(remove, &QPushButton::clicked, this, [this] { RemoveRows(m_registry, m_rows.RegistryEntries); });
}

void TFrmPlugginsWizard::BuildSummaryPage()
{
    auto* page = new QWidget(m_pages);
    auto* layout = new QVBoxLayout(page);
    constexpr const char* Names[] = {"lblFilesCount", "lblInisCount", "lblFoldersCount", "lblRegistryCount"};
    // These labels get their text only when ShowPage shows the summary page, not from Retranslate.
    for (int i = 0; i < 4; ++i) {
        m_counts[i] = Make<QLabel>(page, Names[i]);
        layout->addWidget(m_counts[i]);
    }
    m_save = Make<QPushButton>(page, "btnSave");
    m_captions.emplace_back(m_save, "strLX_CAPTION736");
    layout->addWidget(m_save);
    layout->addStretch(1);
    m_pages->addWidget(page);
    connect(m_save, &QPushButton::clicked, this, &TFrmPlugginsWizard::Save);
}

void TFrmPlugginsWizard::Retranslate()
{
    setWindowTitle(Text("strLX_CAPTION794"));
    // Labels and every kind of button (push, radio, check) take the caption; any other widget type
    // in the list is left alone.
    for (const auto& [widget, key] : m_captions) {
        if (auto* label = qobject_cast<QLabel*>(widget))
            label->setText(Text(key));
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            button->setText(Text(key));
    }
    for (int i = 0; i < static_cast<int>(std::size(CategoryKeys)); ++i)
        m_category->setItemText(i, Text(CategoryKeys[i]));
    // Each tree has three columns, filled in RefreshLists in the order these headers give.
    m_files->setHeaderLabels({Text("strLX_CAPTION593"), Text("strLX_CAPTION596"), Text("strLX_CAPTION573")});
    m_inis->setHeaderLabels({Text("strLX_CAPTION805"), Text("strLX_CAPTION806"), Text("strLX_CAPTION807")});
    m_folders->setHeaderLabels({Text("strLX_CAPTION808"), Text("strLX_CAPTION809"), Text("strLX_CAPTION810")});
    m_registry->setHeaderLabels({Text("strLX_CAPTION807"), Text("strLX_CAPTION809"), Text("strLX_CAPTION811")});
}

// Switching between new and existing mode discards everything entered: every field, both file
// lists, all rows, the kind ticks and the category choice. The radio buttons are set here as well,
// because this is also called from code and not only from a click.
void TFrmPlugginsWizard::ChooseMode(bool existing)
{
    m_new->setChecked(!existing);
    m_existing->setChecked(existing);
    for (QLineEdit* edit : {m_name,
                            m_existingName,
                            m_version,
                            m_provider,
                            m_description,
                            m_filesFolder,
                            m_iniFolder,
                            m_section,
                            m_key,
                            m_folder,
                            m_registryKey,
                            m_keyword})
        edit->clear();
    m_mask->setText(QStringLiteral("*.*"));
    m_folderFiles->clear();
    m_iniFiles->clear();
    m_folderActions[0]->setChecked(true);
    m_registryActions[0]->setChecked(true);
    // Assigning an empty TPluggin clears all four row vectors at once.
    m_rows = TPluggin{};
    for (QCheckBox* box : m_kindBoxes)
        box->setChecked(false);
    // The toggled handlers have already cleared each bit; setting 0 here also covers boxes that
    // were unchecked already and did not fire.
    m_kinds = 0;
    m_category->setCurrentIndex(0);
    m_name->setVisible(!existing);
    m_existingName->setVisible(existing);
    m_browseExisting->setVisible(existing);
    RefreshLists();
}

// Only the first chosen file is used, and a file that fails to load leaves the wizard unchanged.
// ChooseMode runs before FillFrom because it would erase the filled fields. The loaded plug-in is
// kept in m_plugin so that Save can carry over its Selected flag.
void TFrmPlugginsWizard::BrowseExisting()
{
    platform::FileDialogRequest request;
    request.title = core::Msg("strLX_CAPTION501");
    request.filter = core::Msg("strLX_CAPTION800");
    request.initialFolder = PluginsFolder();
    request.mustExist = true;
    const std::vector<std::string> chosen = platform::Dialogs().OpenFiles(request);
    if (chosen.empty())
        return;
    TPluggin plugin;
    if (!plugin.LoadFromFile(chosen.front()))
        return;
    ChooseMode(true);
    m_plugin = plugin;
    FillFrom(plugin);
}

void TFrmPlugginsWizard::FillFrom(const TPluggin& plugin)
{
    m_existingName->setText(QString::fromStdString(plugin.Name));
    m_version->setText(QString::fromStdString(plugin.Version));
    m_provider->setText(QString::fromStdString(plugin.Provider));
    // findText gives -1 when the stored category is not among the shown captions; the box then has
    // no current entry and Save writes an empty category.
    m_category->setCurrentIndex(m_category->findText(QString::fromStdString(plugin.Category), Qt::MatchExactly));
    m_description->setText(QString::fromStdString(plugin.Description));
    // The kind ticks below come from which row lists are non-empty, not from the plug-in's Kinds
    // field; each tick updates m_kinds through its toggled handler.
    m_rows = plugin;
    m_kindBoxes[0]->setChecked(!plugin.Files.empty());
    m_kindBoxes[1]->setChecked(!plugin.Inis.empty());
    m_kindBoxes[2]->setChecked(!plugin.Folders.empty());
    m_kindBoxes[3]->setChecked(!plugin.RegistryEntries.empty());
    RefreshLists();
}

void TFrmPlugginsWizard::Inform(const char* key)
{
    platform::Dialogs().MessageBox({core::Msg(key),
                                    core::Msg("strLX_MESSAGE_HEADER500"),
                                    platform::MessageIcon::Information,
                                    platform::MessageButtons::Ok});
}

// The General page needs a non-blank name in the field that the current mode uses, and the Kinds
// page needs at least one kind ticked; any other page moves on without a check.
void TFrmPlugginsWizard::Next()
{
    const int page = CurrentPage();
    if (page == WizardGeneral) {
        const bool existing = m_existing->isChecked();
        if (platform::Trim(StdText(existing ? m_existingName : m_name)).empty()) {
            Inform(existing ? "strLX_MESSAGE546" : "strLX_MESSAGE545");
            return;
        }
    }
    if (page == WizardKinds && m_kinds == 0) {
        Inform("strLX_MESSAGE547");
        return;
    }
    // NextWizardPage picks the following page from the current one and m_kinds; the Summary page
    // has no next page.
    if (page < WizardSummary)
        ShowPage(NextWizardPage(page, m_kinds));
}

void TFrmPlugginsWizard::Back()
{
    if (CurrentPage() > WizardGeneral)
        ShowPage(PreviousWizardPage(CurrentPage(), m_kinds));
}

// The buttons are enabled at the first and last page bounds. The counts are rebuilt on each visit
// to the summary page, so rows added after going back are included.
void TFrmPlugginsWizard::ShowPage(int page)
{
    m_pages->setCurrentIndex(page);
    m_back->setEnabled(page > WizardGeneral);
    m_next->setEnabled(page < WizardSummary);
    if (page == WizardSummary) {
        const std::size_t counts[] = {
            m_rows.Files.size(), m_rows.Inis.size(), m_rows.Folders.size(), m_rows.RegistryEntries.size()};
        for (int i = 0; i < 4; ++i)
            m_counts[i]->setText(Text(CountKeys[i]) + QStringLiteral(": ") + QString::number(counts[i]));
    }
}

// Every tree is cleared and rebuilt from m_rows in vector order, which keeps tree row i equal to
// vector entry i, as RemoveRows requires. The file sizes are read from disk again on each refresh.
void TFrmPlugginsWizard::RefreshLists()
{
    const auto row = [](QTreeWidget* list, const std::string& a, const std::string& b, const std::string& c) {
        new QTreeWidgetItem(list, {QString::fromStdString(a), QString::fromStdString(b), QString::fromStdString(c)});
    };
    for (QTreeWidget* list : {m_files, m_inis, m_folders, m_registry})
        list->clear();
    for (const auto& file : m_rows.Files)
        row(m_files, file.Name, file.Path, WizardSizeText(SizeOf(platform::JoinPath(file.Path, file.Name))));
    for (const auto& ini : m_rows.Inis)
        row(m_inis, ini.Name, ini.Section, ini.Key);
    for (const auto& folder : m_rows.Folders)
        row(m_folders, folder.Name, FolderActionName(folder.Action), folder.Mask);
    for (const auto& registry : m_rows.RegistryEntries)
        row(m_registry, registry.Key, RegistryActionName(registry.Action), registry.Mask);
}

// The list is cleared first, so an empty folder or a failed search leaves it empty; directories
// matched by the mask are skipped.
void TFrmPlugginsWizard::ListFolderFiles(QListWidget* list, const std::string& folder, const char* mask)
{
    list->clear();
    if (folder.empty())
        return;
    auto found = platform::Machine::Current().Files().FindFirstFile(platform::JoinPath(folder, mask));
    // A null search handle means no match, and the loop ends when Next reports no further entry.
    for (bool more = found != nullptr; more; more = found->Next())
        if (!(found->Data().attributes & platform::FILE_ATTRIBUTE_DIRECTORY))
            list->addItem(QString::fromStdString(found->Data().name));
}

// Each selected name is checked on disk again, and a name that no longer exists is skipped without
// a message. The message appears only when none of them exist, which includes the case where
// nothing is selected.
void TFrmPlugginsWizard::AddFiles()
{
    const std::string folder = StdText(m_filesFolder);
    bool anyExisted = false;
    for (const QListWidgetItem* item : m_folderFiles->selectedItems()) {
        const std::string name = item->text().toStdString();
        if (!platform::Machine::Current().Files().FileExists(platform::JoinPath(folder, name)))
            continue;
        anyExisted = true;
        AddFileRow(m_rows, name, folder);
    }
    if (!anyExisted)
        Inform("strLX_MESSAGE548");
    RefreshLists();
}

void TFrmPlugginsWizard::AddIni()
{
    const QListWidgetItem* item = m_iniFiles->currentItem();
    // The file is taken only when the current item is also selected; otherwise an empty name is
    // passed on for AddIniRow to judge.
    const std::string file =
        item && item->isSelected() ? platform::JoinPath(StdText(m_iniFolder), item->text().toStdString()) : "";
    // AddIniRow returns the message key of its refusal, or an empty string when the row was added.
    if (const std::string refusal = AddIniRow(m_rows, file, StdText(m_section), StdText(m_key)); !refusal.empty()) {
        Inform(refusal.c_str());
        return;
    }
    // The section and key are cleared only after a successful add, so a refused entry can be
    // corrected in place.
    m_section->clear();
    m_key->clear();
    RefreshLists();
}

void TFrmPlugginsWizard::AddFolder()
{
    // When no radio button is checked, the default action is used; otherwise the index of the
    // checked button is the action.
    std::uint8_t action = DeleteEntireDirectory;
    for (std::uint8_t i = 0; i < 3; ++i)
        if (m_folderActions[i]->isChecked())
            action = i;
    const std::string folder = platform::Trim(StdText(m_folder));
    if (const std::string refusal = AddFolderRow(m_rows, folder, action, StdText(m_mask)); !refusal.empty()) {
        Inform(refusal.c_str());
        return;
    }
    RefreshLists();
}

void TFrmPlugginsWizard::AddRegistry()
{
    // Works as in AddFolder: DeleteAll unless a radio button is checked, and the checked button's
    // index is the action.
    std::uint8_t action = DeleteAll;
    for (std::uint8_t i = 0; i < 5; ++i)
        if (m_registryActions[i]->isChecked())
            action = i;
    const std::string key = platform::Trim(StdText(m_registryKey));
    if (const std::string refusal = AddRegistryRow(m_rows, key, action, StdText(m_keyword)); !refusal.empty()) {
        Inform(refusal.c_str());
        return;
    }
    RefreshLists();
}

// The indexes go into a set, which sorts them and drops duplicates, and are erased from the
// highest down. With rows 1 and 3 selected, erasing 1 first would shift the old row 3 to index 2,
// so 3 goes first. The range check skips -1, which indexOfTopLevelItem returns for an item that is
// not top-level.
template <class TRow> void TFrmPlugginsWizard::RemoveRows(QTreeWidget* list, std::vector<TRow>& rows)
{
    std::set<int> selected;
    for (QTreeWidgetItem* item : list->selectedItems())
        selected.insert(list->indexOfTopLevelItem(item));
    if (selected.empty()) {
        Inform("strLX_MESSAGE557");
        return;
    }
    for (auto at = selected.rbegin(); at != selected.rend(); ++at)
        if (*at >= 0 && *at < static_cast<int>(rows.size()))
            rows.erase(rows.begin() + *at);
    RefreshLists();
}

void TFrmPlugginsWizard::Save()
{
    // The rows come from m_rows and the kind bits from the boxes; the name comes from whichever
    // name field the current mode shows.
    TPluggin plugin = m_rows;
    plugin.Kinds = m_kinds;
    plugin.Name = StdText(m_existing->isChecked() ? m_existingName : m_name);
    plugin.Version = StdText(m_version);
    plugin.Provider = StdText(m_provider);
    plugin.Category = m_category->currentIndex() >= 0 ? m_category->currentText().toStdString() : std::string();
    plugin.Description = StdText(m_description);
    // Selected is taken from the plug-in last loaded by BrowseExisting and is not asked of the
    // user.
    plugin.Selected = m_plugin.Selected;
    // A refused name shows an error box with that name, and the wizard stays open so it can be
    // changed.
    if (!CheckPluginName(plugin.Name)) {
        platform::Dialogs().MessageBox({core::Msg("strLX_MESSAGE951", {plugin.Name}),
                                        core::Msg("strLX_MESSAGE_HEADER500"),
                                        platform::MessageIcon::Error,
                                        platform::MessageButtons::Ok});
        return;
    }
    // A failed write shows the error text and then a general failure message; the wizard stays
    // open with its data intact.
    if (const platform::Status saved = SaveWizardPlugin(plugin); !saved) {
        platform::Dialogs().MessageBox({saved.ErrorMessage(),
                                        core::Msg("strLX_MESSAGE_HEADER500"),
                                        platform::MessageIcon::Information,
                                        platform::MessageButtons::Ok});
        platform::Dialogs().MessageBox({core::Msg("strLX_MESSAGE559"),
                                        core::Msg("strLX_MESSAGE_HEADER500"),
                                        platform::MessageIcon::Error,
                                        platform::MessageButtons::Ok});
        return;
    }
    const platform::DialogResult another = platform::Dialogs().MessageBox({core::Msg("strLX_MESSAGE558"),
                                                                           core::Msg("strLX_MESSAGE_HEADER500"),
                                                                           platform::MessageIcon::Question,
                                                                           platform::MessageButtons::YesNo});
    // Yes accepts, so Open builds a fresh wizard for the next plug-in; No rejects, which ends
    // Open's loop.
    if (another == platform::DialogResult::Yes)
        accept();
    else
        reject();
}

} // namespace lumexa::cleaners::ui
