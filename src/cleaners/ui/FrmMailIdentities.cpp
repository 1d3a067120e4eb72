/*
 * Two modal pickers for mail identities. TFrmOEIdentities lists the identities it was given, one
 * row each, and keeps each row's index into its own copy of the array so that Pick can map a
 * clicked row back to its entry and accept. TFrmThunderBirdIdentities runs a TProfilesFinder over
 * one fixed drive. The finder's callbacks run on the finder's thread and only queue calls onto the
 * dialog, while Search keeps handling events until the finder has finished and then flushes
 * whatever is still queued. Stop, reject and the destructor all terminate the finder, and the
 * destructor releases it before the child widgets are deleted.
 */
#include "cleaners/ui/FrmMailIdentities.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "cleaners/ProfilesFinder.h"
#include "core/MessageTable.h"
#include "core/ui/EventWait.h"
#include "platform/FileSystem.h"
#include "platform/Machine.h"
#include "platform/Text.h"

namespace lumexa::cleaners::ui {

namespace {

// How often the search window looks whether its finder has ended.
constexpr int FinderPollMs = 50;

QString Text(const char* key)
{
    return QString::fromStdString(core::Msg(key));
}

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// Both dialogs share this flat two-column list: there is no expand decoration, and the last column
// stretches to the window's width.
QTreeWidget* NewResultList(QWidget* parent)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QStringLiteral("lvIdentities"));
    list->setColumnCount(2);
    list->setHeaderLabels({Text("strLX_CAPTION746"), Text("strLX_CAPTION596")});
    list->setRootIsDecorated(false);
    list->header()->setStretchLastSection(true);
    return list;
}

} // namespace

// ---- TFrmOEIdentities

TFrmOEIdentities::TFrmOEIdentities(const TOEIdentitiesArr& identities, QWidget* parent)
    : QDialog(parent)
    , m_identities(identities)
{
    setObjectName(QStringLiteral("TFrmOEIdentities"));
    setWindowTitle(Text("strLX_CAPTION745"));
    auto* layout = new QVBoxLayout(this);
    m_list = NewResultList(this);
    layout->addWidget(m_list);
    // The row's index is kept in UserRole so that Pick finds the identity from the stored number
    // rather than by matching the row's text.
    for (std::size_t i = 0; i < m_identities.size(); ++i) {
        auto* item = new QTreeWidgetItem(m_list, {Q(m_identities[i].userName), Q(m_identities[i].storeRoot)});
        item->setData(0, Qt::UserRole, static_cast<int>(i));
    }
    // A single click is enough to pick a row; a double click takes the same path.
    connect(m_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { Pick(item); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { Pick(item); });
    resize(480, 240);
}

void TFrmOEIdentities::Pick(QTreeWidgetItem* item)
{
    // A null item gives -1. That value, like any index outside the array, is ignored and leaves
    // the dialog open.
    const int index = item ? item->data(0, Qt::UserRole).toInt() : -1;
    if (index < 0 || static_cast<std::size_t>(index) >= m_identities.size())
        return;
    m_picked = m_identities[static_cast<std::size_t>(index)];
    accept();
}

std::optional<TOEIdentity> TFrmOEIdentities::Choose(const TOEInfo& info, QWidget* parent)
{
    // With zero or one identities no window is shown, and the result is whatever Default holds,
    // which may be empty.
    if (info.Count() < 2)
        return info.Default();
    TFrmOEIdentities window(info.Identities(), parent);
    window.exec();
    // Closing the window without a pick falls back to the default identity.
    return window.Picked() ? window.Picked() : info.Default();
}

// ---- TFrmThunderBirdIdentities

TFrmThunderBirdIdentities::TFrmThunderBirdIdentities(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFrmThunderBirdIdentities"));
    setWindowTitle(Text("strLX_CAPTION747"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    m_driveLabel = new QLabel(Text("strLX_CAPTION748"), this);
    m_drives = new QComboBox(this);
    m_drives->setObjectName(QStringLiteral("cmbDrive"));
    // Only fixed drives are offered. When there are none, the box stays empty and Search returns
    // at once.
    platform::FileSystem& files = platform::Machine::Current().Files();
    for (const std::string& root : files.GetLogicalDriveStrings())
        if (files.GetDriveType(root) == platform::DriveType::Fixed)
            m_drives->addItem(Q(root));
    m_search = new QPushButton(Text("strLX_CAPTION744"), this);
    m_search->setObjectName(QStringLiteral("btnSearch"));
    m_stop = new QPushButton(Text("strLX_CAPTION578"), this);
    m_stop->setObjectName(QStringLiteral("btnStop"));
    m_stop->setEnabled(false);
    top->addWidget(m_driveLabel);
    top->addWidget(m_drives, 1);
    top->addWidget(m_search);
    top->addWidget(m_stop);
    layout->addLayout(top);
    m_folder = new QLabel(this);
    m_folder->setObjectName(QStringLiteral("lblFolder"));
    layout->addWidget(m_folder);
    m_list = NewResultList(this);
    layout->addWidget(m_list, 1);
    connect(m_search, &QPushButton::clicked, this, &TFrmThunderBirdIdentities::Search);
    connect(m_stop, &QPushButton::clicked, this, &TFrmThunderBirdIdentities::Stop);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        // While a search is running, a double click does nothing, so the picked row can no longer
        // change under the running search.
        if (m_finder && !m_finder->Finished())
            return; // a search still running is stopped first
        // The row's text is read back in the column order that AddFound wrote it: name first, then
        // path.
        m_picked = TThunderBirdProfile{item->text(0).toStdString(), item->text(1).toStdString()};
        accept();
    });
    resize(560, 320);
}

TFrmThunderBirdIdentities::~TFrmThunderBirdIdentities()
{
    // Terminate asks the finder to stop before it is destroyed, so destroying it does not wait out
    // a whole search.
    if (m_finder)
        m_finder->Terminate();
    m_finder.reset(); // waits for its thread
}

std::optional<TThunderBirdProfile> TFrmThunderBirdIdentities::Choose(QWidget* parent)
{
    TFrmThunderBirdIdentities window(parent);
    window.exec();
    return window.Picked();
}

void TFrmThunderBirdIdentities::Search()
{
    // Search handles events while it runs, so this guard, together with the disabled button, keeps
    // a second search from starting inside the first.
    if (m_drives->currentText().isEmpty() || (m_finder && !m_finder->Finished()))
        return;
    m_list->clear();
    // Any earlier, finished finder is destroyed here and replaced.
    m_finder = std::make_unique<TProfilesFinder>(ProfilesThunderbird);
    m_finder->AddRoot(m_drives->currentText().toStdString());
    // Both events arrive on the finder's thread and only post to this window.
    m_finder->OnSearchFolder = [this](const std::string& folder) {
        QMetaObject::invokeMethod(
            this, [this, folder] { m_folder->setText(Q(folder)); }, Qt::QueuedConnection);
    };
    // The third value the finder reports is not used by this dialog.
    m_finder->OnProfileFound = [this](const std::string& name, const std::string& path, const std::string&) {
        QMetaObject::invokeMethod(
            this, [this, name, path] { AddFound(name, path); }, Qt::QueuedConnection);
    };
    SetSearching(true);
    m_finder->Resume();
    // This nested wait checks the finder every FinderPollMs (50 ms) and keeps the window
    // responsive in between, so Stop and Esc still work.
    core::ui::WaitHandlingEvents([this] { return m_finder->Finished(); }, FinderPollMs);
    // Rows and folder names posted just before the finder ended are delivered now, so no found
    // profile is lost and no late folder name replaces the cleared label.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    m_folder->clear();
    SetSearching(false);
}

void TFrmThunderBirdIdentities::Stop()
{
    if (m_finder)
        m_finder->Terminate();
}

// Esc or closing the window stops any running search before the dialog is rejected.
void TFrmThunderBirdIdentities::reject()
{
    Stop();
    QDialog::reject();
}

void TFrmThunderBirdIdentities::AddFound(const std::string& name, const std::string& path)
{
    // Duplicate paths are dropped by an exact, case-sensitive text comparison against every row
    // already listed.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (m_list->topLevelItem(i)->text(1).toStdString() == path)
            return;
    new QTreeWidgetItem(m_list, {Q(name), Q(path)});
}

void TFrmThunderBirdIdentities::SetSearching(bool searching)
{
    m_search->setEnabled(!searching);
    m_drives->setEnabled(!searching);
    m_stop->setEnabled(searching);
}

} // namespace lumexa::cleaners::ui
