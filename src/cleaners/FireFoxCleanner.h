#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cleaners/MozillaCleaner.h"
#include "core/Items.h"
#include "platform/SqliteDatabase.h"

// The cleaner of Firefox's traces (items 76..81), in the profiles selected in the profiles
// manager: plain files of the older versions, and rows of the profile's SQLite databases
// (places.sqlite, cookies.sqlite, formhistory.sqlite, and downloads.sqlite up to Firefox 25). Cookies of the hosts
// on "Settings\SafeFFCookies.txt" are kept.
namespace lumexa::cleaners {

// Firefox's browsing history is its visits and the places only visits keep; the statements
// run together in one transaction (see ClearFireFoxHistory).
inline constexpr std::string_view DownloadsStatement = "delete from moz_downloads";

class TFireFoxCleanner : public TMozillaCleaner
{
public:
    static constexpr std::uint8_t FirstItem = core::FireFoxItems.first;
    static constexpr std::uint8_t LastItem = core::FireFoxItems.last;

    // How long a database step waits for a lock before the database is reported as not erased.
    // A running Firefox holds its databases exclusively for as long as it runs.
    int BusyTimeoutMs = platform::SqliteDatabase::DefaultBusyTimeoutMs;

    // Created suspended with the deletion settings of `source`; loads the selected profiles. The
    // other two arguments are accepted for the run's sake and not used.
    TFireFoxCleanner(std::uint8_t source, bool createSuspended, std::uintptr_t window);
    ~TFireFoxCleanner() override;

protected:
    void CleanItem(std::uint8_t item, const std::string& profile) override;

private:
    // Runs `work` on a database and reports the file with its size: erased when the work
    // succeeded (always in analysis, where nothing is opened), not erased when the file is
    // missing, locked, damaged or lacks the table.
    void DatabaseStep(const std::string& database, const std::function<bool(platform::SqliteDatabase&)>& work);
    bool RunOnDatabase(const std::string& database, const std::function<bool(platform::SqliteDatabase&)>& work);
    // Opens a database for cleaning: Firefox's cascades enforced and, when secure erasing is on,
    // deleted rows overwritten (secure_delete). nullptr when it cannot be opened.
    std::unique_ptr<platform::SqliteDatabase> OpenForCleaning(const std::string& database);
    // With secure erasing on, moves what the cleaning wrote into the database file and empties
    // the "-wal" file, so no deleted row lingers there; true otherwise.
    bool FinishCleaning(platform::SqliteDatabase& db);
    // After places.sqlite lost places: the icons' record of the pages (favicons.sqlite).
    void ForgetIcons(const std::string& profile);
    // The cache of a Firefox of a Linux host, which lies outside the local application data
    // folder: "<home>\.cache\mozilla\firefox\<name>" for the profile
    // "<home>\.mozilla\firefox\<name>".
    void SweepHostCache(const std::string& profile);
    // Deletes the rows of moz_cookies whose host is not on the keep list, and reports the file.
    void FilterCookieDatabase(const std::string& database);
    bool DeleteUnkeptCookies(const std::string& database);
};

// Deletes the history of a places.sqlite of any Firefox (3.0 to the current one): every visit,
// every place that only visits kept, what the address bar learnt from typing
// (moz_inputhistory), the page-view metadata and the search terms typed (Firefox 84 and later)
// and the sites no place refers to any more (moz_origins). A visited place that a bookmark or a
// keyword holds stays, with its visit figures cleared: deleting it would leave them pointing at
// nothing. All or nothing: false, with the database unchanged, when any statement fails. The
// connection enforces Firefox's declared cascades (foreign_keys), so rows that belong to a
// removed place or visit go with it.
bool ClearFireFoxHistory(platform::SqliteDatabase& db);

// Deletes the download list of a places.sqlite of Firefox 26 and later, which keep it there
// instead of in downloads.sqlite: the download visits, the places only downloads kept (unless
// bookmarked) with their origins, and the "downloads/..." annotations. The browsing history
// stays. All or nothing, as ClearFireFoxHistory.
bool ClearFireFoxDownloads(platform::SqliteDatabase& db);

// Deletes from a favicons.sqlite (Firefox 55 and later) every page whose address is not among
// `keptPages` (the places places.sqlite still holds), with its links to icons, and every icon
// no page uses any more; a site's root icon stays while a kept page of that site does. All or
// nothing, as ClearFireFoxHistory.
bool ForgetIconsOfRemovedPages(platform::SqliteDatabase& favicons, const std::vector<std::string>& keptPages);

// Empties the form history of a formhistory.sqlite: the entries, and in Firefox 113 and later the
// sources they were typed into. All or nothing.
bool ClearFireFoxFormHistory(platform::SqliteDatabase& db);

} // namespace lumexa::cleaners
