/*
 * Starts the desktop program. It installs the cleaners, then fills the program options with a
 * factory for each tool page and modal window that the core windows cannot build themselves, and
 * hands the options to RunLumexa. Each factory gets the parent widget, and some connect a summary
 * refresh when that parent is the main window. Two pairs of factories share state through a
 * captured shared_ptr: the IP concealer window with its settings page, and the obsolete files
 * option page with its wizard.
 */
#include <memory>
#include <utility>

#include <QPointer>

#include "cleaners/Cleaners.h"
#include "cleaners/ui/FrmBrowserSettings.h"
#include "cleaners/ui/FrmCookiesManager.h"
#include "cleaners/ui/FrmIEURLManager.h"
#include "cleaners/ui/FrmMailSettings.h"
#include "cleaners/ui/FrmPlugginSettings.h"
#include "cleaners/ui/FrmPlugginsWizard.h"
#include "cleaners/ui/FrmProfilesFinder.h"
#include "cleaners/ui/FrmWindowsSettings.h"
#include "core/ui/FrmMain.h"
#include "core/ui/ProgramEntry.h"
#include "diskclean/ui/FrmDiskWiper.h"
#include "diskclean/ui/FrmFileShredder.h"
#include "disktools/ui/FormAbsoluteFilesWizard.h"
#include "disktools/ui/FormBrokenShortcutsWizard.h"
#include "disktools/ui/FormDuplicateFilesWizard.h"
#include "disktools/ui/FormDuplicateOption.h"
#include "disktools/ui/FormRestoreWiz.h"
#include "disktools/ui/FormShortcutOption.h"
#include "disktools/ui/FormTempOption.h"
#include "filesecurity/ui/FrmDecryption.h"
#include "filesecurity/ui/FrmEncryption.h"
#include "filesecurity/ui/HideFilesForm.h"
#include "filesecurity/ui/UnHideFilesForm.h"
#include "identity/ui/FrmIPConcealer.h"
#include "identity/ui/FrmIPConcealerSettings.h"

namespace {

// Wraps the page's constructor in a factory, and the static_cast gives the lambda the
// TFloatingForm pointer type that a page factory returns.
template <class TPage> lumexa::core::ui::TPageFactory PageOf()
{
    return [](QWidget* parent) { return static_cast<lumexa::core::ui::TFloatingForm*>(new TPage(parent)); };
}

// The browser settings page with the windows it opens.
lumexa::core::ui::TFloatingForm* NewBrowserSettings(QWidget* parent)
{
    using namespace lumexa::cleaners::ui;
    // Each tool opens its window with the settings page as its parent.
    auto* page = new TFrmBrowserSettings(parent);
    TBrowserTools tools;
    tools.cookiesManager = [page](TCookiesMode mode) { TFrmCookiesManager::Open(mode, page); };
    tools.urlManager = [page] { TFrmIEURLManager::Open(page); };
    tools.profilesManager = [page] { TFrmProfilesFinder::Open(page); };
    page->SetTools(std::move(tools));
    return page;
}

// The file shredder, whose jobs change the statistics the home page shows.
lumexa::core::ui::TFloatingForm* NewFileShredder(QWidget* parent)
{
    auto* page = new lumexa::diskclean::ui::TFrmFileShredder(parent);
    // The signal is connected only when the parent is the main window; under any other parent the
    // shredder's statistics changes reach nothing.
    if (auto* main = qobject_cast<lumexa::core::ui::TFrmMain*>(parent))
        QObject::connect(page,
                         &lumexa::diskclean::ui::TFrmFileShredder::StatisticsChanged,
                         main,
                         &lumexa::core::ui::TFrmMain::RefreshSummary);
    return page;
}

// A disk wizard whose removals and leaving refresh the home page's summary.
template <class TWizard> TWizard* WithSummaryRefresh(TWizard* wizard, QWidget* parent)
{
    // The QPointer becomes null if the main window is destroyed first, so a later callback from
    // the wizard then does nothing.
    if (auto* main = qobject_cast<lumexa::core::ui::TFrmMain*>(parent))
        wizard->OnStatisticsChanged = [main = QPointer(main)] {
            if (main)
                main->RefreshSummary();
        };
    return wizard;
}

} // namespace

int main(int argc, char** argv)
{
    // Runs before RunLumexa, so the cleaners are installed before any window is created.
    lumexa::cleaners::InstallCleaners();
    lumexa::core::ui::TProgramOptions options;
    // The core windows do not link the tools' own pages; the program hands them over, in the
    // order the windows are created.
    options.extraPages.emplace_back(lumexa::filesecurity::ui::DecryptionPage,
                                    PageOf<lumexa::filesecurity::ui::TfrmDecryption>());
    options.extraPages.emplace_back(lumexa::filesecurity::ui::EncryptionPage,
                                    PageOf<lumexa::filesecurity::ui::TfrmEncryption>());
    options.extraPages.emplace_back(lumexa::filesecurity::ui::HideFilesPage,
                                    PageOf<lumexa::filesecurity::ui::THideFilesForm>());
    options.extraPages.emplace_back(lumexa::filesecurity::ui::UnHideFilesPage,
                                    PageOf<lumexa::filesecurity::ui::TUnHideFilesForm>());
    // A named factory rather than PageOf, because the page needs its tools set after it is
    // constructed.
    options.extraPages.emplace_back(lumexa::cleaners::ui::BrowserSettingsPage, NewBrowserSettings);
    options.extraPages.emplace_back(lumexa::cleaners::ui::WindowsSettingsPage,
                                    PageOf<lumexa::cleaners::ui::TFrmWindowsSettings>());
    options.extraPages.emplace_back(lumexa::cleaners::ui::PluginsSettingsPage,
                                    PageOf<lumexa::cleaners::ui::TFrmPlugginSettings>());
    options.extraPages.emplace_back(lumexa::cleaners::ui::MailSettingsPage,
                                    PageOf<lumexa::cleaners::ui::TFrmMailSettings>());
    // The settings page works on the concealer window's objects: the window comes first.
    auto concealer = std::make_shared<lumexa::identity::ui::TFrmIPConcealer*>(nullptr);
    // Stores the window it creates in the shared slot. The settings factory dereferences that
    // slot, so it relies on this factory having run first.
    options.extraPages.emplace_back(lumexa::identity::ui::IPConcealerPage, [concealer](QWidget* parent) {
        *concealer = new lumexa::identity::ui::TFrmIPConcealer(parent);
        return static_cast<lumexa::core::ui::TFloatingForm*>(*concealer);
    });
    options.extraPages.emplace_back(lumexa::identity::ui::IPConcealerSettingsPage, [concealer](QWidget* parent) {
        return static_cast<lumexa::core::ui::TFloatingForm*>(
            new lumexa::identity::ui::TFrmIPConcealerSettings(**concealer, parent));
    });
    options.modalWindows.emplace_back(lumexa::core::ui::TNavAction::PluginsWizard,
                                      [](QWidget* parent) { lumexa::cleaners::ui::TFrmPlugginsWizard::Open(parent); });
    // The obsolete files cleaner: its settings page first, so the wizard scans with what the
    // page's controls hold.
    auto tempOption = std::make_shared<QPointer<lumexa::disktools::ui::TFormTempOption>>();
    // The QPointer slot becomes null again once the option page is destroyed.
    options.extraPages.emplace_back(lumexa::disktools::ui::TempOptionPage, [tempOption](QWidget* parent) {
        *tempOption = new lumexa::disktools::ui::TFormTempOption(parent);
        return static_cast<lumexa::core::ui::TFloatingForm*>(*tempOption);
    });
    options.extraPages.emplace_back(lumexa::disktools::ui::AbsoluteFilesWizardPage, [tempOption](QWidget* parent) {
        auto* wizard = new lumexa::disktools::ui::TFormAbsoluteFilesWizard(parent, [tempOption] {
            // While the option page lives, the wizard scans with its controls' current values;
            // before the page exists or after it is gone, it uses the stored TTempOption.
            return *tempOption ? (*tempOption)->Options() : lumexa::disktools::TTempOption::Load();
        });
        // A removal and leaving the page refresh the home page's summary.
        if (auto* main = qobject_cast<lumexa::core::ui::TFrmMain*>(parent))
            wizard->OnStatisticsChanged = [main = QPointer(main)] {
                if (main)
                    main->RefreshSummary();
            };
        return static_cast<lumexa::core::ui::TFloatingForm*>(wizard);
    });
    options.extraPages.emplace_back(lumexa::disktools::ui::DuplicateOptionPage,
                                    PageOf<lumexa::disktools::ui::TFormDuplicateOption>());
    options.extraPages.emplace_back(lumexa::disktools::ui::ShortcutOptionPage,
                                    PageOf<lumexa::disktools::ui::TFormShortcutOption>());
    options.extraPages.emplace_back(lumexa::disktools::ui::RestoreWizPage,
                                    PageOf<lumexa::disktools::ui::TFormRestoreWiz>());
    // Built by NewFileShredder, so its StatisticsChanged signal reaches the main window's summary.
    options.extraPages.emplace_back(lumexa::diskclean::ui::FileShredderPage, NewFileShredder);
    options.extraPages.emplace_back(lumexa::diskclean::ui::DiskWiperPage,
                                    PageOf<lumexa::diskclean::ui::TFrmDiskWiper>());
    // The duplicate files wizard scans with the stored settings (the settings page stores its
    // controls when it is left).
    options.extraPages.emplace_back(lumexa::disktools::ui::DuplicateFilesWizardPage, [](QWidget* parent) {
        return static_cast<lumexa::core::ui::TFloatingForm*>(
            WithSummaryRefresh(new lumexa::disktools::ui::TFormDuplicateFilesWizard(parent), parent));
    });
    options.extraPages.emplace_back(lumexa::disktools::ui::BrokenShortcutsWizardPage, [](QWidget* parent) {
        return static_cast<lumexa::core::ui::TFloatingForm*>(
            WithSummaryRefresh(new lumexa::disktools::ui::TFormBrokenShortcutsWizard(parent), parent));
    });
    // The same profiles finder window that the browser settings page opens from its tools, here
    // opened from the navigation action.
    options.modalWindows.emplace_back(lumexa::core::ui::TNavAction::ProfilesManager,
                                      [](QWidget* parent) { lumexa::cleaners::ui::TFrmProfilesFinder::Open(parent); });
    // RunLumexa's result becomes the process exit code.
    return lumexa::core::ui::RunLumexa(argc, argv, std::move(options));
}
