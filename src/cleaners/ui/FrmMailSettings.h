#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/ui/FloatingForm.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

// "Email and News Eraser Settings" (page 27): which mail clients a cleaning run erases (items
// 115..119) and what of each: the Outlook Express databases to delete, the Outlook folders to
// empty, the Eudora and Thunderbird mailboxes to empty and the Windows Mail folders to keep. Each
// tab's panel is enabled only for an installed client. The page loads when shown and stores its
// selections when "Save" is pressed.
namespace lumexa::cleaners::ui {

inline constexpr int MailSettingsPage = 27;

class TFrmMailSettings : public core::ui::TFloatingForm
{
    Q_OBJECT

public:
    explicit TFrmMailSettings(QWidget* parent = nullptr);

    void PageShown() override;
    // Stores the five boxes and every client's selection (the "Save" button).
    void Save();

    // The Outlook Express identity search; the Thunderbird one (a finder over a chosen drive).
    void SearchOEIdentities();
    void SearchThunderBirdIdentities();

protected:
    void Retranslate() override;

private:
    QWidget* AddTab(const char* name, QWidget*& panel, QCheckBox*& box, const char* boxName);
    void BuildOutlookExpressTab(QWidget* panel);
    void BuildThunderBirdTab(QWidget* panel);
    void LoadOutlookExpress();
    void ListOEStore(const std::string& folder);
    void LoadOutlook();
    void LoadEudora();
    void LoadThunderBird();
    void LoadWindowsMail();
    void MoveEntries(QListWidget* from, QListWidget* to, bool all);
    void UpdateMoveButtons();
    void ConfirmOutlookExpress(bool checked);

    QTabWidget* m_tabs = nullptr;
    QPushButton* m_save = nullptr;
    // The enable box and the panel of each client, in item order 115..119.
    std::vector<std::pair<QCheckBox*, QWidget*>> m_clients;
    QTreeWidget* m_outlookTree = nullptr;
    QTreeWidget* m_winMailTree = nullptr;
    QTreeWidget* m_eudoraTree = nullptr;
    QTreeWidget* m_thunderBirdTree = nullptr;
    QLineEdit* m_oeUser = nullptr;
    QLineEdit* m_oePath = nullptr;
    QLineEdit* m_tbUser = nullptr;
    QLineEdit* m_tbPath = nullptr;
    QListWidget* m_safeList = nullptr;
    QListWidget* m_deleteList = nullptr;
    QLabel* m_safeLabel = nullptr;
    QLabel* m_deleteLabel = nullptr;
    QLabel* m_oeUserLabel = nullptr;
    QLabel* m_oePathLabel = nullptr;
    QLabel* m_tbUserLabel = nullptr;
    QLabel* m_tbPathLabel = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_addAll = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_removeAll = nullptr;
    QPushButton* m_oeSearch = nullptr;
    QPushButton* m_tbSearch = nullptr;
};

// The data of every ticked node of a tree, depth first in tree order.
std::vector<std::string> CheckedData(const QTreeWidget& tree);

} // namespace lumexa::cleaners::ui
