/*
 * Keeps the proxy list in an SQLite database under the program folder, with a data table joined to
 * a countries table. Open creates the folder, opens the file, applies the schema and fills the
 * countries table from the embedded text once. The readers (GetProxy, LoadAll, Menu, ComboEntries)
 * join data with countries. ReplaceProxies swaps in a whole new list inside one transaction and
 * carries the stored premium logins across. Public methods take m_mutex; the Locked variants
 * expect it already held, so ReplaceProxies can call them mid-transaction. SelectProxy writes a
 * chosen entry into the settings as the remote proxy.
 */
#include "identity/ProxyList.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <string>

#include "identity/Settings.h"
#include "platform/FileSystem.h"
#include "platform/Machine.h"

// The embedded countries text, with its length given separately, so that Seed reads it as a sized
// string_view rather than up to a terminator.
extern const char g_countriesText[];
extern const std::size_t g_countriesTextSize;

namespace lumexa::identity {

using platform::Fail;
using platform::SqliteAccess;
using platform::SqliteConnection;
using platform::SqliteStatement;
using platform::SqliteStatus;
using platform::SqliteStep;
using platform::SqliteTransaction;

namespace {

// Passed to SqliteConnection::Open as the busy timeout in milliseconds, the wait for a lock held
// by another connection before a statement fails.
constexpr int BusyTimeoutMs = 5000;
// At most this many premium logins are carried across an update.
constexpr int MaxKeptLogins = 150;

// The columns of "data" are typed here, so that numbers compare and sort as numbers whatever a
// list held.
constexpr const char* Schema = R"(
CREATE TABLE IF NOT EXISTS countries (id INTEGER PRIMARY KEY, alpha2 TEXT NOT NULL, name TEXT NOT NULL,
                                      location TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS data (id INTEGER PRIMARY KEY, name TEXT, ip TEXT, port INTEGER, country_id INTEGER,
                                 favorite INTEGER, free INTEGER, proxytype INTEGER, anon INTEGER, ping INTEGER,
                                 load INTEGER, username TEXT, password TEXT, reserved TEXT);
)";

// Column order here is read by index in LoadAllLocked, and the trailing space lets an order clause
// be appended. The inner join drops any data row whose country_id names no country.
constexpr std::string_view ProxyColumns =
    "SELECT data.id, data.name, data.ip, data.port, countries.alpha2, data.free, data.anon, data.ping, data.load, "
    "countries.id, data.favorite, countries.name, data.username, data.password FROM data, countries WHERE "
    "data.country_id = countries.id ";

// For example, country "A" and name "n1" give "A [n1]".
std::string Caption(const std::string& country, const std::string& name)
{
    return country + " [" + name + "]";
}

// Country ids start at 1 while image indexes start at 0: id 1 gives image 0, id 5 gives image 4.
int ImageIndexOf(std::int64_t countryId)
{
    return static_cast<int>(countryId) - 1;
}

// Clamps a 64-bit column value into int range instead of letting it wrap: 5000000000 becomes
// 2147483647.
int ToInt(std::int64_t value)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// Runs a statement that returns no rows; the bindings are already made.
SqliteStatus Run(SqliteStatement& statement)
{
    // Only an Error step counts as failure; a Row or Done step returns an empty (successful)
    // status.
    if (statement.Step() == SqliteStep::Error)
        return statement.LastStatus();
    return {};
}

} // namespace

TDMProxy::TDMProxy(SqliteConnection connection)
    : m_db(std::move(connection))
{}

platform::Result<std::unique_ptr<TDMProxy>> TDMProxy::Open(platform::Machine& machine)
{
    platform::FileSystem& files = machine.Files();
    const std::string path = machine.ProgramFolder() + std::string(DatabasePath);
    // The folder is everything before the last backslash of the full path.
    const std::string folder = path.substr(0, path.rfind('\\'));
    if (!files.ForceDirectories(folder))
        return Fail("cannot create the proxy list's folder " + folder);
    const std::optional<std::string> host = files.HostPath(path);
    if (!host)
        return Fail("the proxy list " + path + " lies on no drive");
    SqliteStatus status;
    SqliteConnection connection = SqliteConnection::Open(*host, SqliteAccess::ReadWriteCreate, BusyTimeoutMs, status);
    if (!connection)
        return Fail("cannot open the proxy list " + path + ": " + status.message);
    std::unique_ptr<TDMProxy> proxies(new TDMProxy(std::move(connection)));
    // The schema only creates missing tables, so reopening an existing file keeps its rows.
    if (const SqliteStatus schema = proxies->m_db.ExecuteScript(Schema); !schema.Ok())
        return Fail("the proxy list " + path + " is not usable: " + schema.message);
    // Seeding comes after the schema, since it counts and fills the countries table.
    if (platform::Status seeded = proxies->Seed(); !seeded)
        return Fail("cannot fill the countries of " + path + ": " + seeded.ErrorMessage());
    return proxies;
}

// Fills the countries table only when it is empty; a table with any row returns at once, so later
// changes to the embedded text never reach an existing database.
platform::Status TDMProxy::Seed()
{
    SqliteStatus status;
    SqliteStatement count = m_db.Prepare("SELECT count(1) FROM countries", status);
    if (!count || count.Step() != SqliteStep::Row)
        return Fail(count ? count.LastStatus().message : status.message);
    if (count.ColumnInt64(0) > 0)
        return {};
    // Releases the count statement before the insert transaction begins.
    count = {};
    // Every country row goes in under this one transaction, committed only after the whole text
    // has been read.
    SqliteTransaction transaction(m_db);
    if (const SqliteStatus begun = transaction.Begin(); !begun.Ok())
        return Fail(begun.message);
    SqliteStatement insert =
        m_db.Prepare("INSERT INTO countries (id, alpha2, name, location) VALUES (?1, ?2, ?3, ?4)", status);
    if (!insert)
        return Fail(status.message);
    // Lines of "id TAB alpha2 TAB name TAB location"; "#" starts a comment.
    const std::string_view text(g_countriesText, g_countriesTextSize);
    // When the last line has no newline, it runs to the end of the text; start then passes the
    // size and the loop ends.
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // Empty lines and lines starting with "#" are skipped.
        if (line.empty() || line.front() == '#')
            continue;
        std::string_view fields[4];
        std::size_t from = 0;
        // The first three fields end at a tab, and the fourth runs to the end of the line. For
        // "5\tAB\tName\tLoc", the fields are "5", "AB", "Name" and "Loc". A line with fewer than
        // three tabs fails the whole seed.
        for (int i = 0; i < 4; ++i) {
            const std::size_t tab = i < 3 ? line.find('\t', from) : line.size();
            if (tab == std::string_view::npos)
                return Fail("bad countries line: " + std::string(line));
            fields[i] = line.substr(from, tab - from);
            from = tab + 1;
        }
        int id = 0;
        // An id field that does not begin with a decimal number fails the seed before the commit.
        if (std::from_chars(fields[0].data(), fields[0].data() + fields[0].size(), id).ec != std::errc())
            return Fail("bad countries line: " + std::string(line));
        // The statement is reset before each row's bindings so it can be stepped again.
        insert.Reset();
        if (!insert.BindInt64(1, id).Ok() || !insert.BindText(2, fields[1]).Ok() ||
            !insert.BindText(3, fields[2]).Ok() || !insert.BindText(4, fields[3]).Ok() || !Run(insert).Ok())
            return Fail(insert.LastStatus().message);
    }
    if (const SqliteStatus committed = transaction.Commit(); !committed.Ok())
        return Fail(committed.message);
    return {};
}

// Looks up one entry by id; an unknown id or a failed query gives nullopt.
std::optional<TProxyInfo> TDMProxy::GetProxy(int id)
{
    std::lock_guard lock(m_mutex);
    SqliteStatus status;
    SqliteStatement query = m_db.Prepare(
        "SELECT data.name, data.ip, data.port, data.free, countries.name, countries.id, data.username, data.password "
        "FROM data, countries WHERE data.country_id = countries.id and data.id = ?1",
        status);
    if (!query || !query.BindInt64(1, id).Ok() || query.Step() != SqliteStep::Row)
        return std::nullopt;
    TProxyInfo proxy;
    proxy.Id = id;
    proxy.Country = query.ColumnText(4);
    // Unlike LoadAll, Country and CountryName here both hold the country's name rather than its
    // alpha2, and Name is the full caption rather than the raw name.
    proxy.CountryName = proxy.Country;
    proxy.Name = Caption(proxy.Country, query.ColumnText(0));
    proxy.Host = query.ColumnText(1);
    proxy.Port = ToInt(query.ColumnInt64(2));
    proxy.Free = query.ColumnInt64(3) != 0;
    proxy.ImageIndex = ImageIndexOf(query.ColumnInt64(5));
    proxy.Username = query.ColumnText(6);
    proxy.Password = query.ColumnText(7);
    return proxy;
}

TProxyInfoArr TDMProxy::LoadAll()
{
    std::lock_guard lock(m_mutex);
    return LoadAllLocked();
}

// Rows come highest country id first, then by proxy id; the caller must already hold m_mutex.
TProxyInfoArr TDMProxy::LoadAllLocked()
{
    TProxyInfoArr list;
    SqliteStatus status;
    SqliteStatement query = m_db.Prepare(std::string(ProxyColumns) + "order by countries.id desc, data.id", status);
    if (!query)
        return list;
    while (query.Step() == SqliteStep::Row) {
        TProxyInfo proxy;
        proxy.Id = ToInt(query.ColumnInt64(0));
        proxy.Name = query.ColumnText(1);
        proxy.Host = query.ColumnText(2);
        proxy.Port = ToInt(query.ColumnInt64(3));
        proxy.Country = query.ColumnText(4);
        proxy.Free = query.ColumnInt64(5) != 0;
        proxy.Anon = query.ColumnInt64(6) != 0;
        proxy.Ping = ToInt(query.ColumnInt64(7));
        proxy.Load = ToInt(query.ColumnInt64(8));
        proxy.ImageIndex = ImageIndexOf(query.ColumnInt64(9));
        proxy.Favorite = query.ColumnInt64(10) != 0;
        proxy.CountryName = query.ColumnText(11);
        proxy.Username = query.ColumnText(12);
        proxy.Password = query.ColumnText(13);
        list.push_back(std::move(proxy));
    }
    return list;
}

// LoadAll takes the lock, so this method does not take it itself. It keeps public entries when
// publicProxies is true and premium ones otherwise.
std::vector<TProxyListEntry> TDMProxy::ComboEntries(bool publicProxies)
{
    std::vector<TProxyListEntry> entries;
    for (const TProxyInfo& proxy : LoadAll())
        if (proxy.Free == publicProxies)
            entries.push_back(
                {proxy.Id, Caption(proxy.CountryName, proxy.Name), proxy.ImageIndex, proxy.Country, {}, true});
    return entries;
}

// Builds two halves, premium (free false) first and public second. Each half holds its locations
// with their proxy counts and its entries. A failed prepare or bind returns only what has been
// gathered so far.
TProxyMenu TDMProxy::Menu()
{
    std::lock_guard lock(m_mutex);
    TProxyMenu menu;
    for (const bool free : {false, true}) {
        TProxyMenuHalf& half = free ? menu.Public : menu.Premium;
        SqliteStatus status;
        SqliteStatement locations = m_db.Prepare(
            "SELECT countries.location, count(1) as cnt FROM data, countries WHERE data.country_id = countries.id and "
            "(data.free <> 0) = ?1 group by countries.location order by countries.location",
            status);
        if (!locations || !locations.BindInt64(1, free ? 1 : 0).Ok())
            return menu;
        while (locations.Step() == SqliteStep::Row)
            half.Locations.emplace_back(locations.ColumnText(0), ToInt(locations.ColumnInt64(1)));
        SqliteStatement proxies = m_db.Prepare(
            "SELECT countries.id, countries.location, data.id, data.name, countries.name, data.password, "
            "countries.alpha2 FROM data, "
            "countries WHERE data.country_id = countries.id and (data.free <> 0) = ?1 order by countries.id desc, "
            "data.id",
            status);
        if (!proxies || !proxies.BindInt64(1, free ? 1 : 0).Ok())
            return menu;
        // The last field is true for every public proxy, but for a premium one only when its
        // stored password is not empty.
        while (proxies.Step() == SqliteStep::Row)
            half.Proxies.push_back({ToInt(proxies.ColumnInt64(2)),
                                    Caption(proxies.ColumnText(4), proxies.ColumnText(3)),
                                    ImageIndexOf(proxies.ColumnInt64(0)),
                                    proxies.ColumnText(6),
                                    proxies.ColumnText(1),
                                    free || !proxies.ColumnText(5).empty()});
    }
    return menu;
}

int TDMProxy::CountryId(std::string_view alpha2)
{
    std::lock_guard lock(m_mutex);
    return CountryIdLocked(alpha2);
}

// An unknown alpha2 or a failed query gives country id 1, so a stored proxy still points at the
// first country.
int TDMProxy::CountryIdLocked(std::string_view alpha2)
{
    SqliteStatus status;
    SqliteStatement query = m_db.Prepare("SELECT id FROM countries WHERE alpha2 = ?1", status);
    if (!query || !query.BindText(1, alpha2).Ok() || query.Step() != SqliteStep::Row)
        return 1;
    return ToInt(query.ColumnInt64(0));
}

int TDMProxy::MaxProxyId()
{
    std::lock_guard lock(m_mutex);
    return MaxProxyIdLocked();
}

// MAX over an empty table is NULL, which gives 0 here, so ids handed out after it start at 1.
int TDMProxy::MaxProxyIdLocked()
{
    SqliteStatus status;
    SqliteStatement query = m_db.Prepare("SELECT MAX(id) FROM data", status);
    if (!query || query.Step() != SqliteStep::Row || query.ColumnIsNull(0))
        return 0;
    return ToInt(query.ColumnInt64(0));
}

void TDMProxy::ClearFavorites()
{
    std::lock_guard lock(m_mutex);
    SqliteStatus status;
    if (SqliteStatement update = m_db.Prepare("update data set favorite = 0", status))
        (void)Run(update);
}

// Where several rows share a host and port, the lowest id is returned; nullopt means no row
// matches.
std::optional<int> TDMProxy::FindProxy(std::string_view host, int port)
{
    std::lock_guard lock(m_mutex);
    SqliteStatus status;
    SqliteStatement query = m_db.Prepare("SELECT id FROM data WHERE ip = ?1 and port = ?2 order by id", status);
    if (!query || !query.BindText(1, host).Ok() || !query.BindInt64(2, port).Ok() || query.Step() != SqliteStep::Row)
        return std::nullopt;
    return ToInt(query.ColumnInt64(0));
}

// Everything runs inside one transaction: keep the premium logins, delete every row, merge the
// entries by name, insert them with fresh ids, reapply the logins and commit. Any failure returns
// before the commit.
platform::Status TDMProxy::ReplaceProxies(const TProxyInfoArr& list)
{
    std::lock_guard lock(m_mutex);
    SqliteTransaction transaction(m_db);
    if (const SqliteStatus begun = transaction.Begin(); !begun.Ok())
        return Fail("cannot update the proxy list: " + begun.message);
    SqliteStatus status;

    std::vector<TLoginInfo> logins;
    {
        SqliteStatement query = m_db.Prepare("SELECT ip, username, password FROM data WHERE free = 0", status);
        if (!query)
            return Fail("cannot read the stored logins: " + status.message);
        // Only the first MaxKeptLogins premium rows that the query yields are kept, in no stated
        // order.
        while (logins.size() < MaxKeptLogins && query.Step() == SqliteStep::Row)
            logins.push_back({query.ColumnText(0), query.ColumnText(1), query.ColumnText(2)});
    }

    // Deleting every row also drops every favorite flag, and the insert below stores favorite as
    // 0.
    SqliteStatement clear = m_db.Prepare("DELETE FROM data", status);
    if (!clear || !Run(clear).Ok())
        return Fail("cannot clear the proxy list: " + (clear ? clear.LastStatus() : status).message);

    // Entries of one name merge: placed by the first, valued by the last.
    TProxyInfoArr working;
    // For the list [A(h1), B, A(h2)], the working list is [A(h2), B]: A keeps its first position
    // but takes the values of the last entry named A.
    for (const TProxyInfo& entry : list) {
        auto found = std::find_if(
            working.begin(), working.end(), [&](const TProxyInfo& kept) { return kept.Name == entry.Name; });
        if (found == working.end()) {
            working.push_back({});
            found = std::prev(working.end());
        }
        const int id = found->Id;
        *found = entry;
        found->Id = id;
    }

    SqliteStatement insert = m_db.Prepare(
        "insert into data (id,name,ip,port,country_id,favorite,free,proxytype,anon,ping,load,username,password) "
        "VALUES (?1, ?2, ?3, ?4, ?5, 0, ?6, 0, ?7, ?8, ?9, ?10, ?11)",
        status);
    if (!insert)
        return Fail("cannot store the proxy list: " + status.message);
    // Right after the DELETE, in the same transaction, this is 0, so three merged entries get ids
    // 1, 2 and 3.
    int id = MaxProxyIdLocked();
    for (const TProxyInfo& proxy : working) {
        insert.Reset();
        const bool bound = insert.BindInt64(1, ++id).Ok() && insert.BindText(2, proxy.Name).Ok() &&
                           insert.BindText(3, proxy.Host).Ok() && insert.BindInt64(4, proxy.Port).Ok() &&
                           insert.BindInt64(5, CountryIdLocked(proxy.Country)).Ok() &&
                           insert.BindInt64(6, proxy.Free ? 1 : 0).Ok() &&
                           insert.BindInt64(7, proxy.Anon ? 1 : 0).Ok() && insert.BindInt64(8, proxy.Ping).Ok() &&
                           insert.BindInt64(9, proxy.Load).Ok() && insert.BindText(10, proxy.Username).Ok() &&
                           insert.BindText(11, proxy.Password).Ok();
        if (!bound || !Run(insert).Ok())
            return Fail("cannot store the proxy \"" + proxy.Name + "\": " + insert.LastStatus().message);
    }

    // A login the user stored for an address replaces the one the server sent.
    SqliteStatement restore = m_db.Prepare("update data set username = ?1, password = ?2 where ip = ?3", status);
    if (!restore)
        return Fail("cannot restore the stored logins: " + status.message);
    for (const TLoginInfo& login : logins) {
        restore.Reset();
        if (!restore.BindText(1, login.Username).Ok() || !restore.BindText(2, login.Password).Ok() ||
            !restore.BindText(3, login.Ip).Ok() || !Run(restore).Ok())
            return Fail("cannot restore the stored logins: " + restore.LastStatus().message);
    }
    if (const SqliteStatus committed = transaction.Commit(); !committed.Ok())
        return Fail("cannot update the proxy list: " + committed.message);
    return {};
}

// Writes the entry with this id into the settings as the remote proxy, and returns it. An id of 0
// or below, or one not found, stores type None with port 0 and id 0. Otherwise the type follows
// Free, and the port is clamped to 0..65535, so 70000 is stored as 65535.
std::optional<TProxyInfo> SelectProxy(TSettings& settings, TDMProxy& proxies, int id)
{
    const std::optional<TProxyInfo> proxy = id > 0 ? proxies.GetProxy(id) : std::nullopt;
    TRemoteProxy remote;
    if (proxy) {
        remote.Type = proxy->Free ? RemoteProxyPublic : RemoteProxyPremium;
        remote.Host = proxy->Host;
        remote.Port = static_cast<std::uint16_t>(std::clamp(proxy->Port, 0, 65535));
        remote.Username = proxy->Username;
        remote.Password = proxy->Password;
    } else {
        remote.Type = RemoteProxyNone;
        remote.Port = 0;
    }
    settings.SetRemoteProxy(remote);
    // The stored id is 0 whenever no entry was found, even if the id given was positive.
    settings.SetRemoteProxyID(proxy ? id : 0);
    return proxy;
}

} // namespace lumexa::identity
