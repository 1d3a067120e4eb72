/*
 * Registers with the core one factory per cleaner kind; each factory builds a new cleaner on every
 * call, so every run gets its own instance. All factories pass the tracks eraser's deletion
 * settings (source 0), `true` and a zero last argument. Internet Explorer and AOL share one class
 * and differ only by the mode passed. The plugin cleaner also gets a source for the names of the
 * selected plugins.
 */
#include "cleaners/Cleaners.h"

#include <memory>

#include "cleaners/ChromeCleaner.h"
#include "cleaners/FireFoxCleanner.h"
#include "cleaners/IECleaner.h"
#include "cleaners/MailCleaner.h"
#include "cleaners/NetscapeCleanner.h"
#include "cleaners/OfficeCleaner.h"
#include "cleaners/OperaCleaner.h"
#include "cleaners/PluginCleaner.h"
#include "cleaners/Plugins.h"
#include "cleaners/SafariCleaner.h"
#include "cleaners/WindowsCleaner.h"
#include "core/GeneralCleanerThread.h"

namespace lumexa::cleaners {

namespace {

// Source 0: the tracks eraser's deletion settings (items 33..37), as every cleaner of a run.
constexpr std::uint8_t TracksEraserSettings = 0;

} // namespace

// Only registers factories and constructs nothing itself; the cleaners are built later, when the
// core calls a factory.
void InstallCleaners()
{
    core::SetCleanerFactory(core::CleanerWindows,
                            [] { return std::make_unique<TWindowsCleaner>(TracksEraserSettings, true, 0); });
    core::SetCleanerFactory(core::CleanerOffice,
                            [] { return std::make_unique<TOfficeCleaner>(TracksEraserSettings, true, 0); });
    // Same class as the AOL factory below; ModeInternetExplorer makes Execute run the Internet
    // Explorer item range.
    core::SetCleanerFactory(core::CleanerInternetExplorer, [] {
        return std::make_unique<TIECleanerThread>(
            TIECleanerThread::ModeInternetExplorer, TracksEraserSettings, true, 0);
    });
    // ModeAol makes Execute run the AOL item range with the same per-item steps.
    core::SetCleanerFactory(core::CleanerAol, [] {
        return std::make_unique<TIECleanerThread>(TIECleanerThread::ModeAol, TracksEraserSettings, true, 0);
    });
    core::SetCleanerFactory(core::CleanerNetscape,
                            [] { return std::make_unique<TNetscapeCleanner>(TracksEraserSettings, true, 0); });
    core::SetCleanerFactory(core::CleanerFireFox,
                            [] { return std::make_unique<TFireFoxCleanner>(TracksEraserSettings, true, 0); });
    core::SetCleanerFactory(core::CleanerOpera,
                            [] { return std::make_unique<TOperaCleaner>(TracksEraserSettings, true, 0); });
    core::SetCleanerFactory(core::CleanerChrome,
                            [] { return std::make_unique<TChromeCleanerThread>(TracksEraserSettings, true, 0); });
    core::SetCleanerFactory(core::CleanerSafari,
                            [] { return std::make_unique<TSafariCleanerThread>(TracksEraserSettings, true, 0); });
    core::SetCleanerFactory(core::CleanerPlugin,
                            [] { return std::make_unique<TPluginCleaner>(TracksEraserSettings, true, 0); });
    // Hands the core the function that reads the selected plugin names; it is passed here, not
    // called.
    core::SetSelectedPluginsSource(ReadSelectedPluginNames);
    core::SetCleanerFactory(core::CleanerMail,
                            [] { return std::make_unique<TMailCleaner>(TracksEraserSettings, true, 0); });
}

} // namespace lumexa::cleaners
