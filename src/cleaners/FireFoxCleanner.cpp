#include "cleaners/FireFoxCleanner.h"

#include <algorithm>
#include <string>
#include <vector>

#include "cleaners/KeepList.h"
#include "core/SecureDeleteOptions.h"
#include "platform/FileSystem.h"
#include "platform/Machine.h"
#include "platform/Text.h"

namespace lumexa::cleaners {

namespace {

using platform::Machine;
using platform::SqliteDatabase;
using platform::SqliteStatus;
using platform::SqliteStep;

// True when `probe` compiles: the table or column it names exists in this Firefox's schema.
bool Compiles(SqliteDatabase& db, std::string_view probe)
{
    SqliteStatus status;
    return db.Prepare(probe, status) != nullptr;
}

bool ExecuteOk(SqliteDatabase& db, std::string_view statement)
{
    return db.Execute(statement).Ok();
}

// Current Firefox keeps the sites of its places in moz_origins; one no place uses any more
// would still be offered by the address bar.
void AddUnusedOriginsStatement(SqliteDatabase& db, std::vector<std::string_view>& statements)
{
    if (Compiles(db, "select origin_id from moz_places limit 0") && Compiles(db, "select id from moz_origins limit 0"))
        statements.push_back(
            "delete from moz_origins where id not in (select origin_id from moz_places where origin_id is not null)");
}

// All or nothing: the write lock is taken first, so the browser cannot add rows between the
// statements, and a failure rolls everything back. Firefox declares ON DELETE CASCADE for the
// rows that belong to a place or a visit (page-view metadata, sync data); SQLite follows those
// only on a connection that asks for it, and only outside a transaction can it be asked.
bool RunInOneTransaction(SqliteDatabase& db, const std::vector<std::string_view>& statements)
{
    if (!ExecuteOk(db, "PRAGMA foreign_keys = ON"))
        return false;
    platform::SqliteTransaction transaction(db.Connection());
    if (!transaction.Begin().Ok())
        return false;
    for (const std::string_view statement : statements)
        if (!ExecuteOk(db, statement))
            return false;
    return transaction.Commit().Ok();
}

bool HasColumn(SqliteDatabase& db, std::string_view table, std::string_view column)
{
    return Compiles(db, "select " + std::string(column) + " from " + std::string(table) + " limit 0");
}

// A place a bookmark or a keyword holds stays (foreign_count, Firefox 39 and later, counts both
// and whatever else comes to hold a place; the explicit tests serve the older ones).
std::string HeldPlacesTest(SqliteDatabase& db)
{
    std::string free = "id not in (select fk from moz_bookmarks where fk is not null)";
    if (HasColumn(db, "moz_keywords", "place_id"))
        free += " and id not in (select place_id from moz_keywords where place_id is not null)";
    if (HasColumn(db, "moz_places", "foreign_count"))
        free += " and foreign_count = 0";
    return free;
}

} // namespace

bool ClearFireFoxHistory(SqliteDatabase& db)
{
    const std::string removePlaces =
        "delete from moz_places where id in (select place_id from moz_historyvisits) and " + HeldPlacesTest(db);
    std::string clearKept = "update moz_places set visit_count = 0";
    // Firefox 3.0 has no last_visit_date yet; current ones recompute a place's frecency when asked.
    if (HasColumn(db, "moz_places", "last_visit_date"))
        clearKept += ", last_visit_date = null";
    if (HasColumn(db, "moz_places", "typed"))
        clearKept += ", typed = 0";
    if (HasColumn(db, "moz_places", "recalc_frecency"))
        clearKept += ", recalc_frecency = 1";
    clearKept += " where id in (select place_id from moz_historyvisits)";

    std::vector<std::string_view> statements;
    // The page views and typed search terms are history whatever place they belong to.
    if (HasColumn(db, "moz_places_metadata", "place_id"))
        statements.push_back("delete from moz_places_metadata");
    if (HasColumn(db, "moz_places_metadata_search_queries", "terms"))
        statements.push_back("delete from moz_places_metadata_search_queries");
    statements.push_back(removePlaces);
    statements.push_back(clearKept);
    statements.push_back("delete from moz_historyvisits");
    // Annotations (a download's file and state) are declared without a cascade.
    if (HasColumn(db, "moz_annos", "place_id"))
        statements.push_back("delete from moz_annos where place_id not in (select id from moz_places)");
    if (HasColumn(db, "moz_inputhistory", "place_id"))
        statements.push_back("delete from moz_inputhistory");
    AddUnusedOriginsStatement(db, statements);
    return RunInOneTransaction(db, statements);
}

bool ClearFireFoxDownloads(SqliteDatabase& db)
{
    // A download is a visit of type 7 (TRANSITION_DOWNLOAD) to its source, with the file's
    // name and state kept as "downloads/..." annotations of that place.
    std::vector<std::string_view> statements;
    if (Compiles(db, "select anno_attribute_id from moz_annos limit 0") &&
        Compiles(db, "select name from moz_anno_attributes limit 0"))
        statements.push_back("delete from moz_annos where anno_attribute_id in (select id from moz_anno_attributes "
                             "where name like 'downloads/%')");
    const std::string removePlaces =
        "delete from moz_places where id in (select place_id from moz_historyvisits where visit_type = 7) and id not "
        "in (select place_id from moz_historyvisits where visit_type <> 7) and " +
        HeldPlacesTest(db);
    statements.push_back(removePlaces);
    statements.push_back("delete from moz_historyvisits where visit_type = 7");
    AddUnusedOriginsStatement(db, statements);
    return RunInOneTransaction(db, statements);
}

bool ForgetIconsOfRemovedPages(SqliteDatabase& favicons, const std::vector<std::string>& keptPages)
{
    if (!HasColumn(favicons, "moz_pages_w_icons", "page_url") || !HasColumn(favicons, "moz_icons_to_pages", "page_id"))
        return true; // an older Firefox keeps its icons in places.sqlite, with the places
    if (!ExecuteOk(favicons, "PRAGMA foreign_keys = ON") ||
        !ExecuteOk(favicons, "create temp table if not exists lumexa_kept_pages (url text primary key)") ||
        !ExecuteOk(favicons, "delete from temp.lumexa_kept_pages"))
        return false;
    platform::SqliteTransaction transaction(favicons.Connection());
    if (!transaction.Begin().Ok())
        return false;
    // The addresses are bound as parameters: they come from the database, never part of the SQL.
    for (const std::string& url : keptPages)
        if (!favicons.Execute("insert or ignore into temp.lumexa_kept_pages (url) values (?1)", {url}).Ok())
            return false;
    std::vector<std::string_view> statements{
        "delete from moz_pages_w_icons where page_url not in (select url from temp.lumexa_kept_pages)",
        "delete from moz_icons_to_pages where page_id not in (select id from moz_pages_w_icons)"};
    // A root icon ("<site>/favicon.ico") serves every page of its site without a link to one.
    statements.push_back(HasColumn(favicons, "moz_icons", "root")
                             ? "delete from moz_icons where id not in (select icon_id from moz_icons_to_pages) and "
                               "not (root = 1 and exists (select 1 from temp.lumexa_kept_pages k where substr(k.url, "
                               "1, length(moz_icons.icon_url) - 11) = substr(moz_icons.icon_url, 1, "
                               "length(moz_icons.icon_url) - 11)))"
                             : "delete from moz_icons where id not in (select icon_id from moz_icons_to_pages)");
    for (const std::string_view statement : statements)
        if (!ExecuteOk(favicons, statement))
            return false;
    return transaction.Commit().Ok();
}

bool ClearFireFoxFormHistory(SqliteDatabase& db)
{
    std::vector<std::string_view> statements{"delete from moz_formhistory"};
    if (HasColumn(db, "moz_history_to_sources", "source_id"))
        statements.push_back("delete from moz_history_to_sources");
    if (HasColumn(db, "moz_sources", "source"))
        statements.push_back("delete from moz_sources");
    return RunInOneTransaction(db, statements);
}

TFireFoxCleanner::TFireFoxCleanner(std::uint8_t source, bool, std::uintptr_t)
    : TMozillaCleaner(source, FireFoxProfilesKey, FirstItem, LastItem)
{}

TFireFoxCleanner::~TFireFoxCleanner()
{
    StopAndWait();
}

void TFireFoxCleanner::CleanItem(std::uint8_t item, const std::string& profile)
{
    const platform::FileSystem& files = Machine::Current().Files();
    switch (item) {
    case 76:
        EraseFile(profile + "\\localstore.rdf");
        EraseFile(profile + "\\history.dat");
        DatabaseStep(profile + "\\places.sqlite", ClearFireFoxHistory);
        ForgetIcons(profile);
        break;
    case 77:
        if (files.FileExists(profile + "\\cookies.sqlite"))
            FilterCookieDatabase(profile + "\\cookies.sqlite");
        FilterCookieFile(profile, SafeFFCookiesFile);
        break;
    case 78:
        SweepCache(profile, "Mozilla\\Firefox");
        SweepCache(profile, "Mozilla\\Firefox", "cache2"); // Firefox 32 and later
        SweepHostCache(profile);
        break;
    case 79:
        EraseFile(profile + "\\formhistory.dat");
        EraseFile(profile + "\\signons.txt");
        DatabaseStep(profile + "\\formhistory.sqlite", ClearFireFoxFormHistory);
        break;
    case 80:
        EraseFile(profile + "\\history.dat");
        DatabaseStep(profile + "\\places.sqlite", ClearFireFoxHistory);
        ForgetIcons(profile);
        break;
    case 81:
        EraseFile(profile + "\\downloads.rdf");
        // Firefox 26 and later keep the downloads in places.sqlite and have no downloads.sqlite.
        if (!files.FileExists(profile + "\\downloads.sqlite") && files.FileExists(profile + "\\places.sqlite")) {
            DatabaseStep(profile + "\\places.sqlite", ClearFireFoxDownloads);
            ForgetIcons(profile);
        } else
            DatabaseStep(profile + "\\downloads.sqlite",
                         [](SqliteDatabase& db) { return ExecuteOk(db, DownloadsStatement); });
        break;
    default:
        break;
    }
}

void TFireFoxCleanner::SweepHostCache(const std::string& profile)
{
    // Firefox on Linux keeps a profile "~/.mozilla/firefox/<name>" and its cache in
    // "~/.cache/mozilla/firefox/<name>" (the XDG cache folder). Z: is case-sensitive, so the
    // names are matched exactly.
    constexpr std::string_view profiles = "\\.mozilla\\firefox\\";
    const std::size_t at = profile.rfind(profiles);
    if (at == std::string::npos || at + profiles.size() >= profile.size())
        return;
    SweepFolder(profile.substr(0, at) + "\\.cache\\mozilla\\firefox\\" + profile.substr(at + profiles.size()),
                "*.*",
                {},
                {},
                true);
}

void TFireFoxCleanner::DatabaseStep(const std::string& database, const std::function<bool(SqliteDatabase&)>& work)
{
    const std::uint64_t size = FileSize(database);
    DoReportErasing(database, size);
    const bool success = Analysing() || RunOnDatabase(database, work);
    DoReportErased(database, success, size);
}

bool TFireFoxCleanner::RunOnDatabase(const std::string& database, const std::function<bool(SqliteDatabase&)>& work)
{
    const auto db = OpenForCleaning(database);
    return db && work(*db) && FinishCleaning(*db);
}

std::unique_ptr<SqliteDatabase> TFireFoxCleanner::OpenForCleaning(const std::string& database)
{
    SqliteStatus status;
    auto db = SqliteDatabase::Open(Machine::Current().Files(), database, status, BusyTimeoutMs);
    // Deleted rows stay readable in freed pages unless SQLite overwrites them.
    if (db && Options.Method != core::MethodNone && !ExecuteOk(*db, "PRAGMA secure_delete = ON"))
        return nullptr;
    return db;
}

bool TFireFoxCleanner::FinishCleaning(SqliteDatabase& db)
{
    if (Options.Method == core::MethodNone)
        return true;
    // A database in WAL mode holds the changes, and the pages they replaced, in its "-wal" file
    // until a checkpoint; the first column is 1 when another connection kept it from completing.
    SqliteStatus status;
    const auto checkpoint = db.Prepare("PRAGMA wal_checkpoint(TRUNCATE)", status);
    return checkpoint && checkpoint->Step() == SqliteStep::Row && checkpoint->ColumnInt64(0) == 0;
}

void TFireFoxCleanner::ForgetIcons(const std::string& profile)
{
    const std::string favicons = profile + "\\favicons.sqlite";
    if (!Machine::Current().Files().FileExists(favicons))
        return;
    DatabaseStep(favicons, [this, &profile](SqliteDatabase& db) {
        // The pages places.sqlite kept (bookmarked ones) keep their icons; it is only read here.
        SqliteStatus status;
        const auto places = SqliteDatabase::OpenReadOnly(
            Machine::Current().Files(), profile + "\\places.sqlite", status, BusyTimeoutMs);
        if (!places)
            return false;
        const auto rows = places->Prepare("select url from moz_places where url is not null", status);
        if (!rows)
            return false;
        std::vector<std::string> kept;
        SqliteStep step = SqliteStep::Error;
        while ((step = rows->Step()) == SqliteStep::Row)
            kept.push_back(rows->ColumnText(0));
        return step == SqliteStep::Done && ForgetIconsOfRemovedPages(db, kept);
    });
}

void TFireFoxCleanner::FilterCookieDatabase(const std::string& database)
{
    const std::uint64_t size = FileSize(database);
    DoReportErasing(database, size);
    const bool success = Analysing() || DeleteUnkeptCookies(database);
    DoReportErased(database, success, size);
}

bool TFireFoxCleanner::DeleteUnkeptCookies(const std::string& database)
{
    SqliteStatus status;
    const auto db = OpenForCleaning(database);
    // The write lock is taken before the rows are read, so the browser cannot add rows in
    // between, and the deletions happen all together or not at all.
    if (!db)
        return false;
    platform::SqliteTransaction transaction(db->Connection());
    if (!transaction.Begin().Ok())
        return false;
    std::vector<std::string> hosts;
    bool success = false;
    if (auto rows = db->Prepare("select * from moz_cookies", status)) {
        const int host = rows->ColumnIndex("host");
        const TKeepList keep = TKeepList::Load(SafeFFCookiesFile);
        SqliteStep step = SqliteStep::Error;
        while (host >= 0 && (step = rows->Step()) == SqliteStep::Row) {
            std::string name = rows->ColumnText(host);
            if (!keep.ContainsHost(platform::Trim(name)) && std::find(hosts.begin(), hosts.end(), name) == hosts.end())
                hosts.push_back(std::move(name));
        }
        success = step == SqliteStep::Done;
    }
    // The host is bound as a parameter: it comes from the file and is never part of the SQL.
    for (const std::string& name : hosts)
        if (success)
            success = db->Execute("delete from moz_cookies where host=?1", {name}).Ok();
    return success && transaction.Commit().Ok() && FinishCleaning(*db);
}

} // namespace lumexa::cleaners
