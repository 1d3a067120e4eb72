#pragma once

#include <QDialog>

#include "cleaners/Pluggin.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTreeWidget;

// "Plug-ins Wizard": creates a plug-in file or changes one, through pages without tabs
// (general information, the kinds of entries, one page per kind, a summary that saves into
// "Plugins"). The rules live in cleaners/PluginWizard.h; this window shows them. The rows of the
// four lists are held in a TPluggin until "Save"; Selected is never changed.
namespace lumexa::cleaners::ui {

class TFrmPlugginsWizard : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmPlugginsWizard(QWidget* parent = nullptr);

    // Shows the wizard modally, and a fresh one again for as long as it closes with OK (the
    // user chose to create or update another plug-in).
    static void Open(QWidget* parent);

    int CurrentPage() const;

private:
    void BuildGeneralPage();
    void BuildKindsPage();
    void BuildFilesPage();
    void BuildInisPage();
    void BuildFoldersPage();
    void BuildRegistryPage();
    void BuildSummaryPage();
    void Retranslate();

    // "Create a new plug-in" or "Modify existing plug-in": everything is cleared.
    void ChooseMode(bool existing);
    void BrowseExisting();
    void FillFrom(const TPluggin& plugin);
    void Next();
    void Back();
    void ShowPage(int page);
    // The list widgets drawn again from the rows.
    void RefreshLists();
    void ListFolderFiles(QListWidget* list, const std::string& folder, const char* mask);
    void AddFiles();
    void AddIni();
    void AddFolder();
    void AddRegistry();
    // Removes the selected rows of `list` from `rows` (one of the four row vectors).
    template <class TRow> void RemoveRows(QTreeWidget* list, std::vector<TRow>& rows);
    void Save();
    static void Inform(const char* key);

    TPluggin m_plugin; // the loaded plug-in (its Selected is kept) and, at "Save", the new one
    TPluggin m_rows;   // the four lists' rows
    std::uint8_t m_kinds = 0;

    QStackedWidget* m_pages = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_next = nullptr;
    // General page.
    QRadioButton* m_new = nullptr;
    QRadioButton* m_existing = nullptr;
    QLabel* m_nameLabel = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_existingName = nullptr;
    QPushButton* m_browseExisting = nullptr;
    QLabel* m_versionLabel = nullptr;
    QLineEdit* m_version = nullptr;
    QLabel* m_providerLabel = nullptr;
    QLineEdit* m_provider = nullptr;
    QLabel* m_categoryLabel = nullptr;
    QComboBox* m_category = nullptr;
    QLabel* m_descriptionLabel = nullptr;
    QLineEdit* m_description = nullptr;
    // Kinds page.
    QCheckBox* m_kindBoxes[4] = {};
    // Files page.
    QLineEdit* m_filesFolder = nullptr;
    QListWidget* m_folderFiles = nullptr;
    QTreeWidget* m_files = nullptr;
    // INI page.
    QLineEdit* m_iniFolder = nullptr;
    QListWidget* m_iniFiles = nullptr;
    QLabel* m_sectionLabel = nullptr;
    QLineEdit* m_section = nullptr;
    QLabel* m_keyLabel = nullptr;
    QLineEdit* m_key = nullptr;
    QTreeWidget* m_inis = nullptr;
    // Folders page.
    QLineEdit* m_folder = nullptr;
    QRadioButton* m_folderActions[3] = {};
    QLineEdit* m_mask = nullptr;
    QTreeWidget* m_folders = nullptr;
    // Registry page.
    QLineEdit* m_registryKey = nullptr;
    QRadioButton* m_registryActions[5] = {};
    QLineEdit* m_keyword = nullptr;
    QTreeWidget* m_registry = nullptr;
    // Summary page.
    QLabel* m_counts[4] = {};
    QPushButton* m_save = nullptr;
    // Captions set by Retranslate.
    std::vector<std::pair<QWidget*, const char*>> m_captions;
};

} // namespace lumexa::cleaners::ui
