#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include <QDialog>

#include "cleaners/MailStores.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The two identity searches of "Email and News Eraser Settings": the list of Outlook Express
// identities to pick from, and the search of a drive for Thunderbird profiles.
namespace lumexa::cleaners {
class TProfilesFinder;
}

namespace lumexa::cleaners::ui {

// "Search Results For Outlook Express Identities": one row per identity (user name, store
// root); a click or a double click on a row picks it and closes the window.
class TFrmOEIdentities : public QDialog
{
    Q_OBJECT

public:
    TFrmOEIdentities(const TOEIdentitiesArr& identities, QWidget* parent = nullptr);
    const std::optional<TOEIdentity>& Picked() const { return m_picked; }

    // With fewer than two identities, the default one without a window; otherwise the one
    // picked, or the default one when the window is closed without a pick.
    static std::optional<TOEIdentity> Choose(const TOEInfo& info, QWidget* parent);

private:
    void Pick(QTreeWidgetItem* item);

    TOEIdentitiesArr m_identities;
    QTreeWidget* m_list = nullptr;
    std::optional<TOEIdentity> m_picked;
};

// "Search ThunderBird Identities": a drive box with the roots of the fixed drives, "Search
// Identities" runs a Thunderbird profiles finder over the chosen one (showing each folder it
// searches and adding each profile found), "Stop" ends it, a double click on a row returns that
// profile, Esc closes.
class TFrmThunderBirdIdentities : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmThunderBirdIdentities(QWidget* parent = nullptr);
    ~TFrmThunderBirdIdentities() override;
    const std::optional<TThunderBirdProfile>& Picked() const { return m_picked; }

    // Shows the window modally; the profile returned, or nothing.
    static std::optional<TThunderBirdProfile> Choose(QWidget* parent);

    // Searches the chosen drive; returns when the finder has ended (events are handled
    // meanwhile, so Stop and the list keep working).
    void Search();
    void Stop();

protected:
    void reject() override;

private:
    void AddFound(const std::string& name, const std::string& path);
    void SetSearching(bool searching);

    QComboBox* m_drives = nullptr;
    QLabel* m_driveLabel = nullptr;
    QLabel* m_folder = nullptr;
    QTreeWidget* m_list = nullptr;
    QPushButton* m_search = nullptr;
    QPushButton* m_stop = nullptr;
    std::unique_ptr<TProfilesFinder> m_finder;
    std::optional<TThunderBirdProfile> m_picked;
};

} // namespace lumexa::cleaners::ui
