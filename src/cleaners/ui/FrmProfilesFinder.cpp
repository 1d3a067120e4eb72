/*
 * Lets the user pick browser profile folders for the cleaners to erase and stores that choice in
 * the registry under HKEY_LOCAL_MACHINE. A stacked widget holds three pages: a welcome page with
 * six action radio buttons, a drives page for searching fixed drives, and a results page of
 * tickable profiles. A search runs a TProfilesFinder whose callbacks only post to this window.
 * RunFinder meanwhile handles events until the finder finishes, with the controls that could close
 * the window or start another search disabled. m_found gathers the distinct profiles found,
 * CompleteResults merges them into the results list, and Save turns the ticked rows into registry
 * values.
 */
#include "cleaners/ui/FrmProfilesFinder.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/Helpers.h"
#include "core/MessageTable.h"
#include "core/ui/EventWait.h"
#include "platform/Dialogs.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Machine.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/Types.h"
#include "platform/WindowsPath.h"

namespace lumexa::cleaners::ui {

namespace {

// How often the window looks whether a running finder has ended; it handles its events between.
constexpr int FinderPollMs = 50;
// Drive rows keep their root path under this role because column 0 shows the drive's display name,
// not the path StartSearch hands to the finder.
constexpr int RootRole = Qt::UserRole;

// Looks a message up by key and converts it for Qt widgets.
QString Text(const char* key)
{
    return QString::fromStdString(core::Msg(key));
}

// Every information box here uses the window's caption and only an OK button.
void Inform(const char* key)
{
    platform::Dialogs().MessageBox({core::Msg(key),
                                    core::Msg("strLX_CAPTION774"),
                                    platform::MessageIcon::Information,
                                    platform::MessageButtons::Ok});
}

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

std::string S(const QString& text)
{
    return text.toStdString();
}

// Case-insensitive comparison after dropping a trailing slash, so "C:\P\" and "c:\p" count as the
// same folder.
bool SamePath(const std::string& a, const std::string& b)
{
    return platform::EqualsNoCase(core::ExcludeTrailingSlash(a), core::ExcludeTrailingSlash(b));
}

// Linear scan of the top-level rows for one whose column 0 matches the name case-insensitively and
// whose column 1 is the same path. Returns nullptr when there is none, which is how
// CompleteResults avoids adding a row twice.
QTreeWidgetItem* FindResult(const QTreeWidget& list, const std::string& name, const std::string& path)
{
    for (int row = 0; row < list.topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = list.topLevelItem(row);
        if (platform::EqualsNoCase(S(item->text(0)), name) && SamePath(S(item->text(1)), path))
            return item;
    }
    return nullptr;
}

// The item is created with the list as its parent, so the list owns it. Rows get a check box
// because the tick is what Save stores as selected.
QTreeWidgetItem* AddResult(QTreeWidget& list, const std::string& name, const std::string& path, bool ticked)
{
    auto* item = new QTreeWidgetItem(&list, QStringList{Q(name), Q(path)});
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
    return item;
}

} // namespace

// ---- TNetscapeMozillaProfileHelper

TNetscapeMozillaProfileHelper::TNetscapeMozillaProfileHelper()
{
    platform::FileSystem& files = platform::Machine::Current().Files();
    // Only drives reporting DriveType::Fixed are kept. Removable, network and other roots are
    // never offered for a search.
    for (const std::string& root : files.GetLogicalDriveStrings()) {
        core::TDriveInfo drive(root);
        if (drive.GetDriveType() == platform::DriveType::Fixed)
            m_drives.push_back(std::move(drive));
    }
}

// ---- TFrmProfilesFinder

TFrmProfilesFinder::TFrmProfilesFinder(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmProfilesFinder"));
    // BuildWidgets must run first because Retranslate writes to every widget it creates, and
    // ShowPage reads the action radio buttons.
    BuildWidgets();
    Retranslate();
    ShowPage(WelcomePage);
}

TFrmProfilesFinder::~TFrmProfilesFinder() = default;

void TFrmProfilesFinder::Open(QWidget* parent)
{
    // The window lives on the stack only for the duration of exec. Its result is not used.
    TFrmProfilesFinder window(parent);
    window.exec();
}

// RunFinder gets each finder through this, built for the kind of the current action.
std::unique_ptr<TProfilesFinder> TFrmProfilesFinder::NewFinder(std::uint8_t kind)
{
    return std::make_unique<TProfilesFinder>(kind);
}

void TFrmProfilesFinder::BuildWidgets()
{
    // Object names are set so each widget can be found by name. Labels wrap by default.
    const auto makeButton = [this](const char* name) {
        auto* button = new QPushButton(this);
        button->setObjectName(QString::fromLatin1(name));
        return button;
    };
    const auto makeLabel = [this](const char* name) {
        auto* label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(name));
        label->setWordWrap(true);
        return label;
    };

    m_pages = new QStackedWidget(this);

    // Welcome: the four actions.
    auto* welcome = new QWidget(m_pages);
    auto* welcomeLayout = new QVBoxLayout(welcome);
    m_welcomeTitle = makeLabel("lblWelcome");
    QFont headingFont = m_welcomeTitle->font();
    headingFont.setBold(true);
    m_welcomeTitle->setFont(headingFont);
    welcomeLayout->addWidget(m_welcomeTitle);
    const char* actionNames[ActionCount] = {"rbSearchNetscape",
                                            "rbManageNetscape",
                                            "rbSearchFireFox",
                                            "rbManageFireFox",
                                            "rbSearchChrome",
                                            "rbManageChrome"};
    for (int action = 0; action < ActionCount; ++action) {
        m_actions[action] = new QRadioButton(welcome);
        m_actions[action]->setObjectName(QString::fromLatin1(actionNames[action]));
        welcomeLayout->addWidget(m_actions[action]);
    }
    // One action is checked at start, so Action normally finds a checked button. Its fallback
    // returns this same action.
    m_actions[static_cast<int>(TProfilesAction::SearchFireFox)]->setChecked(true);
    welcomeLayout->addStretch();
    m_pages->addWidget(welcome);

    // Drives: the fixed drives to search, and the search's progress.
    auto* drives = new QWidget(m_pages);
    auto* drivesLayout = new QGridLayout(drives);
    m_driveList = new QTreeWidget(drives);
    m_driveList->setObjectName(QStringLiteral("lvDrives"));
    m_driveList->setColumnCount(3);
    m_driveList->setRootIsDecorated(false);
    m_startSearch = makeButton("btnStartSearch");
    m_stop = makeButton("btnStop");
    m_stop->setEnabled(false);
    m_status = makeLabel("lblStatus");
    m_folder = makeLabel("lblFolder");
    // The folder label shows one elided line. A minimum width of 1 lets the layout shrink it
    // rather than widen the window for long paths.
    m_folder->setWordWrap(false);
    m_folder->setMinimumWidth(1);
    m_countCaption = makeLabel("lblCountCaption");
    m_count = makeLabel("lblCount");
    m_count->setText(QStringLiteral("0"));
    drivesLayout->addWidget(m_driveList, 0, 0, 1, 3);
    drivesLayout->addWidget(m_status, 1, 0);
    drivesLayout->addWidget(m_countCaption, 1, 1, Qt::AlignRight);
    drivesLayout->addWidget(m_count, 1, 2);
    drivesLayout->addWidget(m_folder, 2, 0, 1, 3);
    auto* searchButtons = new QHBoxLayout;
    searchButtons->addStretch();
    searchButtons->addWidget(m_startSearch);
    searchButtons->addWidget(m_stop);
    drivesLayout->addLayout(searchButtons, 3, 0, 1, 3);
    drivesLayout->setColumnStretch(0, 1);
    m_pages->addWidget(drives);

    // Results: the profiles found or stored, ticked when the cleaners erase them.
    auto* results = new QWidget(m_pages);
    auto* resultsLayout = new QVBoxLayout(results);
    m_resultsTitle = makeLabel("lblTitle");
    m_resultsTitle->setFont(headingFont);
    m_instruction = makeLabel("lblInstruction");
    m_results = new QTreeWidget(results);
    m_results->setObjectName(QStringLiteral("lvProfiles"));
    m_results->setColumnCount(2);
    m_results->setRootIsDecorated(false);
    m_browse = makeButton("btnBrowse");
    resultsLayout->addWidget(m_resultsTitle);
    resultsLayout->addWidget(m_instruction);
    resultsLayout->addWidget(m_results);
    auto* browseRow = new QHBoxLayout;
    browseRow->addWidget(m_browse);
    browseRow->addStretch();
    resultsLayout->addLayout(browseRow);
    m_pages->addWidget(results);

    m_back = makeButton("btnBack");
    m_next = makeButton("btnNext");
    m_save = makeButton("btnSave");
    m_exit = makeButton("btnExit");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* button : {m_back, m_next, m_save, m_exit})
        buttons->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addLayout(buttons);
    resize(560, 400);

    // Next is hidden on the results page, so only the welcome and drives pages need a branch.
    connect(m_next, &QPushButton::clicked, this, [this] {
        if (CurrentPage() == WelcomePage)
            WelcomeNext();
        else if (CurrentPage() == DrivesPage)
            DrivesNext();
    });
    // Back always returns to the welcome page, whether it is pressed on the drives page or on the
    // results page in a manage action.
    connect(m_back, &QPushButton::clicked, this, [this] { ShowPage(WelcomePage); });
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_startSearch, &QPushButton::clicked, this, &TFrmProfilesFinder::StartSearch);
    // Stop only asks the finder to end. RunFinder's wait sees Finished and restores the controls.
    connect(m_stop, &QPushButton::clicked, this, [this] {
        if (m_finder)
            m_finder->Terminate();
    });
    connect(m_browse, &QPushButton::clicked, this, &TFrmProfilesFinder::Browse);
    connect(m_save, &QPushButton::clicked, this, &TFrmProfilesFinder::Save);
}

void TFrmProfilesFinder::Retranslate()
{
    setWindowTitle(Text("strLX_CAPTION774"));
    m_welcomeTitle->setText(Text("strLX_CAPTION774"));
    const char* actionKeys[ActionCount] = {"strLX_CAPTION775",
                                           "strLX_CAPTION776",
                                           "strLX_CAPTION777",
                                           "strLX_CAPTION778",
                                           "strLX_CAPTION936",
                                           "strLX_CAPTION937"};
    for (int action = 0; action < ActionCount; ++action)
        m_actions[action]->setText(Text(actionKeys[action]));
    m_driveList->setHeaderLabels({Text("strLX_CAPTION779"), Text("strLX_CAPTION780"), Text("strLX_CAPTION781")});
    m_results->setHeaderLabels({Text("strFL_CAPTION502"), Text("strLX_CAPTION596")});
    m_startSearch->setText(Text("strLX_CAPTION785"));
    m_stop->setText(Text("strLX_CAPTION578"));
    m_countCaption->setText(Text("strLX_CAPTION933"));
    m_browse->setText(Text("strLX_CAPTION786"));
    m_back->setText(Text("strLX_CAPTION783"));
    m_next->setText(Text("strLX_CAPTION782"));
    m_save->setText(Text("strLX_CAPTION736"));
    m_exit->setText(Text("strLX_CAPTION784"));
    // The status text is set only while a search runs. Otherwise it stays cleared.
    if (m_searching)
        m_status->setText(Text("strLX_CAPTION787"));
    // The results texts depend on the chosen action, so they are written only while that page is
    // showing. ShowPage writes them on arrival.
    if (CurrentPage() == ResultsPage)
        SetResultsTexts();
}

void TFrmProfilesFinder::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        Retranslate();
    QDialog::changeEvent(event);
}

void TFrmProfilesFinder::closeEvent(QCloseEvent* event)
{
    // Closing is "Exit", which a running search disables.
    if (m_searching) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Esc, accept and reject all pass through done. Skipping the base call keeps the dialog open while
// RunFinder is still handling events inside a search.
void TFrmProfilesFinder::done(int result)
{
    if (m_searching)
        return;
    QDialog::done(result);
}

// Returns the index of the first checked radio button as a TProfilesAction, so the button order in
// BuildWidgets must match the enum order.
TProfilesAction TFrmProfilesFinder::Action() const
{
    for (int action = 0; action < ActionCount; ++action)
        if (m_actions[action]->isChecked())
            return static_cast<TProfilesAction>(action);
    return TProfilesAction::SearchFireFox;
}

int TFrmProfilesFinder::CurrentPage() const
{
    return m_pages->currentIndex();
}

bool TFrmProfilesFinder::IsNetscape() const
{
    const TProfilesAction action = Action();
    return action == TProfilesAction::SearchNetscape || action == TProfilesAction::ManageNetscape;
}

// The six actions map to three kinds, with each search and manage pair sharing one kind.
std::uint8_t TFrmProfilesFinder::Kind() const
{
    switch (Action()) {
    case TProfilesAction::SearchNetscape:
    case TProfilesAction::ManageNetscape:
        return ProfilesNetscape;
    case TProfilesAction::SearchChrome:
    case TProfilesAction::ManageChrome:
        return ProfilesChrome;
    default:
        return ProfilesFireFox;
    }
}

bool TFrmProfilesFinder::IsManage() const
{
    const TProfilesAction action = Action();
    return action == TProfilesAction::ManageNetscape || action == TProfilesAction::ManageFireFox ||
           action == TProfilesAction::ManageChrome;
}

// The same key is read when listing or ticking stored profiles and written by Save.
std::string_view TFrmProfilesFinder::ProfilesKey() const
{
    switch (Kind()) {
    case ProfilesNetscape:
        return NetscapeProfilesKey;
    case ProfilesChrome:
        return ChromeProfilesKey;
    default:
        return FireFoxProfilesKey;
    }
}

// Save replaces Next only on the results page. Back appears on the results page only in a manage
// action, whose results come straight from the welcome page.
void TFrmProfilesFinder::ShowPage(TPage page)
{
    m_pages->setCurrentIndex(page);
    const bool manage = IsManage();
    m_next->setVisible(page != ResultsPage);
    m_save->setVisible(page == ResultsPage);
    m_back->setVisible(page == DrivesPage || (page == ResultsPage && manage));
    if (page == ResultsPage)
        SetResultsTexts();
}

void TFrmProfilesFinder::WelcomeNext()
{
    // Manage actions skip the drives page. When no stored value parses, a message chosen per kind
    // is shown and the window stays on the welcome page.
    if (IsManage()) {
        if (!ListStoredProfiles()) {
            const std::uint8_t kind = Kind();
            Inform(kind == ProfilesNetscape ? "strLX_MESSAGE538"
                   : kind == ProfilesChrome ? "strLX_CAPTION938"
                                            : "strLX_MESSAGE539");
            return;
        }
        ShowPage(ResultsPage);
        return;
    }
    // A list of another action (the other browser's stored profiles) must not be saved under
    // this browser's key.
    m_results->clear();
    m_found.clear();
    m_count->setText(QStringLiteral("0"));
    FillDrives();
    ShowPage(DrivesPage);
}

// Adds one unticked row per fixed drive, holding its root in RootRole. StartSearch refuses to run
// until at least one row is ticked.
void TFrmProfilesFinder::FillDrives()
{
    m_driveList->clear();
    const QIcon icon = style()->standardIcon(QStyle::SP_DriveHDIcon);
    for (const core::TDriveInfo& drive : m_drives.Drives()) {
        auto* item = new QTreeWidgetItem(
            m_driveList,
            QStringList{Q(drive.GetDisplayName()), Q(drive.GetFreeBytesText()), Q(drive.GetTotalBytesText())});
        item->setIcon(0, icon);
        item->setData(0, RootRole, Q(drive.RootPath()));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    }
    for (int column = 0; column < 3; ++column)
        m_driveList->resizeColumnToContents(column);
}

bool TFrmProfilesFinder::ListStoredProfiles()
{
    m_results->clear();
    for (const TStoredProfileValue& value : ReadStoredProfiles(ProfilesKey())) {
        // Values that fail to parse are skipped and never listed.
        if (!value.parsed)
            continue;
        // For the other kinds the caption is the name after the first dot. "abc.default" becomes
        // "default", and a name with no dot is shown whole.
        const std::size_t dot = value.name.find('.');
        // A Chrome-family folder is named after itself ("chromium"), as the search lists it.
        const std::string caption = Kind() == ProfilesChrome   ? platform::FileNameOf(value.parsed->path)
                                    : dot == std::string::npos ? value.name
                                                               : value.name.substr(dot + 1);
        AddResult(*m_results, caption, value.parsed->path, value.parsed->selected);
    }
    // True only when at least one parsed value was listed.
    return m_results->topLevelItemCount() > 0;
}

// While searching, Stop is the only enabled button. Everything that could change page, close the
// window, start another search or edit the results is disabled.
void TFrmProfilesFinder::SetSearchingState(bool searching)
{
    m_searching = searching;
    for (QWidget* widget : std::initializer_list<QWidget*>{
             m_next, m_startSearch, m_back, m_exit, m_driveList, m_browse, m_save, m_results})
        widget->setEnabled(!searching);
    m_stop->setEnabled(searching);
}

// Collects the roots of the ticked drive rows. With none ticked it shows a message and does not
// search.
void TFrmProfilesFinder::StartSearch()
{
    std::vector<std::string> roots;
    for (int row = 0; row < m_driveList->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = m_driveList->topLevelItem(row);
        if (item->checkState(0) == Qt::Checked)
            roots.push_back(S(item->data(0, RootRole).toString()));
    }
    if (roots.empty()) {
        Inform("strLX_MESSAGE540");
        return;
    }
    m_found.clear();
    m_count->setText(QStringLiteral("0"));
    m_status->setText(Text("strLX_CAPTION787"));
    RunFinder(roots);
    // RunFinder returns only after the finder has finished, so these labels are cleared once the
    // search is over.
    m_status->clear();
    m_folder->clear();
    m_folder->setToolTip({});
}

void TFrmProfilesFinder::RunFinder(const std::vector<std::string>& roots)
{
    // Any previous finder is released before a new one is made.
    m_finder.reset();
    m_finder = NewFinder(Kind());
    for (const std::string& root : roots)
        m_finder->AddRoot(root);
    // The events arrive on the finder's thread: they only post to this window, whose own
    // thread updates the labels and the list. Folders come by the thousand, so only the latest
    // is kept and at most one showing of it is pending.
    m_finder->OnSearchFolder = [this](const std::string& folder) {
        {
            std::lock_guard lock(m_folderLock);
            m_searchedFolder = folder;
        }
        // The exchange lets only the first folder post a call until ShowSearchedFolder resets the
        // flag. Later folders just overwrite m_searchedFolder, so one queued call shows the
        // newest.
        if (!m_folderPosted.exchange(true))
            QMetaObject::invokeMethod(this, &TFrmProfilesFinder::ShowSearchedFolder, Qt::QueuedConnection);
    };
    m_finder->OnProfileFound = [this](const std::string& name, const std::string& path, const std::string&) {
        // The name and path are captured by value, because the references the finder passes are
        // not used after the callback returns.
        QMetaObject::invokeMethod(
            this, [this, name, path] { AddFound(name, path); }, Qt::QueuedConnection);
    };

    // Controls are disabled before Resume, so no click can reach the window once the finder is
    // running. The wait handles events every FinderPollMs milliseconds until Finished is true.
    SetSearchingState(true);
    m_finder->Resume();
    core::ui::WaitHandlingEvents([this] { return m_finder->Finished(); }, FinderPollMs);
    // What the finder posted before it ended and that has not been handled yet.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    SetSearchingState(false);
}

void TFrmProfilesFinder::ShowSearchedFolder()
{
    // The flag is reset before the folder is copied. A folder arriving in between posts a new call
    // instead of being lost.
    m_folderPosted = false;
    std::string folder;
    {
        std::lock_guard lock(m_folderLock);
        folder = m_searchedFolder;
    }
    m_folder->setToolTip(Q(folder));
    // The path is elided in the middle to the label's width, or to at least 100 pixels. The full
    // path goes into the tooltip.
    m_folder->setText(fontMetrics().elidedText(Q(folder), Qt::ElideMiddle, std::max(m_folder->width(), 100)));
}

void TFrmProfilesFinder::AddFound(const std::string& name, const std::string& path)
{
    // A profile with the same name (case-insensitive) and the same path is reported only once, so
    // the count shows distinct profiles.
    for (const TFoundProfile& known : m_found)
        if (platform::EqualsNoCase(known.name, name) && SamePath(known.path, path))
            return;
    m_found.push_back({name, path, {}});
    m_count->setText(QString::number(m_found.size()));
}

// Existing rows and their ticks are kept. Found profiles not yet listed are added unticked. This
// method only ever adds ticks and never removes one.
void TFrmProfilesFinder::CompleteResults()
{
    for (const TFoundProfile& profile : m_found)
        if (!FindResult(*m_results, profile.name, profile.path))
            AddResult(*m_results, profile.name, profile.path, false);
    // A profile stored as selected stays ticked. It is recognised by its folder: the stored
    // name is the folder's name, which for Firefox ("abc.default") is not the profile's name.
    for (const TSavedProfile& saved : LoadSavedProfiles(ProfilesKey())) {
        for (int row = 0; row < m_results->topLevelItemCount(); ++row) {
            QTreeWidgetItem* item = m_results->topLevelItem(row);
            if (SamePath(S(item->text(1)), saved.path))
                item->setCheckState(0, Qt::Checked);
        }
    }
}

void TFrmProfilesFinder::DrivesNext()
{
    CompleteResults();
    ShowPage(ResultsPage);
}

// The instruction differs between the Netscape actions and the others. The title is chosen per
// manage action, while all search actions share one title.
void TFrmProfilesFinder::SetResultsTexts()
{
    const TProfilesAction action = Action();
    const bool netscape = IsNetscape();
    m_instruction->setText(Text(netscape ? "strLX_CAPTION788" : "strLX_CAPTION789"));
    switch (action) {
    case TProfilesAction::ManageNetscape:
        m_resultsTitle->setText(Text("strLX_CAPTION791"));
        break;
    case TProfilesAction::ManageFireFox:
        m_resultsTitle->setText(Text("strLX_CAPTION792"));
        break;
    case TProfilesAction::ManageChrome:
        m_resultsTitle->setText(Text("strLX_CAPTION939"));
        break;
    default:
        m_resultsTitle->setText(Text("strLX_CAPTION790"));
        break;
    }
    for (int column = 0; column < 2; ++column)
        m_results->resizeColumnToContents(column);
}

void TFrmProfilesFinder::Browse()
{
    const auto folder = platform::Dialogs().SelectFolder(core::Msg("strLX_CAPTION793"), {});
    // A cancelled dialog or an empty folder leaves everything as it was.
    if (!folder || folder->empty())
        return;
    // Only what this folder holds is reported on.
    m_found.clear();
    RunFinder({*folder});
    CompleteResults();
    SetResultsTexts();
    if (m_found.empty())
        Inform("strLX_MESSAGE541");
}

void TFrmProfilesFinder::Save()
{
    const int rows = m_results->topLevelItemCount();
    // An empty list is refused with a message.
    if (rows == 0) {
        Inform("strLX_MESSAGE542");
        return;
    }
    bool anyTicked = false;
    for (int row = 0; row < rows; ++row)
        anyTicked = anyTicked || m_results->topLevelItem(row)->checkState(0) == Qt::Checked;
    // Saving with nothing ticked needs a Yes. Any other answer keeps the window open unchanged.
    if (!anyTicked && platform::Dialogs().MessageBox({core::Msg("strLX_MESSAGE543"),
                                                      core::Msg("strLX_CAPTION774"),
                                                      platform::MessageIcon::Question,
                                                      platform::MessageButtons::YesNo}) != platform::DialogResult::Yes)
        return;

    std::vector<TStoredProfileData> listed;
    for (int row = 0; row < rows; ++row) {
        const QTreeWidgetItem* item = m_results->topLevelItem(row);
        // The trailing slash is dropped from each path before the choice is built, matching how
        // SamePath compares paths.
        listed.push_back({core::ExcludeTrailingSlash(S(item->text(1))), item->checkState(0) == Qt::Checked});
    }
    // Returns the name and profile pairs to write, plus the paths in notStored, which are not
    // written.
    const TProfileChoices choices = ChooseStoredProfiles(listed, Kind());

    const std::string key(ProfilesKey());
    const auto stored = platform::Machine::Current().Registry().Create(platform::HKEY_LOCAL_MACHINE, key);
    // Writing counts as failed when the key cannot be created. The loop stops at the first
    // SetString that fails, leaving any earlier values already written.
    bool written = static_cast<bool>(stored);
    for (std::size_t i = 0; written && i < choices.values.size(); ++i) {
        const auto& [name, profile] = choices.values[i];
        written = stored->SetString(name, FormatStoredProfile(profile));
    }
    if (!written) {
        // Saying "saved" here would leave the user believing the cleaners know the choice.
        platform::Dialogs().MessageBox(
            {core::Msg("strLX_CAPTION934",
                       {"HKEY_LOCAL_MACHINE\\" + key, platform::SystemMessage(platform::GetLastError())}),
             core::Msg("strLX_CAPTION774"),
             platform::MessageIcon::Error,
             platform::MessageButtons::Ok});
        return;
    }
    if (!choices.notStored.empty()) {
        // The window stays open, so the user can tick the other profile of that name instead.
        std::string list;
        for (const std::string& path : choices.notStored)
            list += "\r\n" + path;
        platform::Dialogs().MessageBox({core::Msg("strLX_CAPTION935", {list}),
                                        core::Msg("strLX_CAPTION774"),
                                        platform::MessageIcon::Warning,
                                        platform::MessageButtons::Ok});
        return;
    }
    // "Saved" is reported only when something was ticked. Every successful save closes the window
    // through accept.
    if (anyTicked)
        Inform("strLX_MESSAGE544");
    accept();
}

} // namespace lumexa::cleaners::ui
