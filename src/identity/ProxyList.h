#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"
#include "platform/Sqlite.h"

namespace lumexa::platform {
class Machine;
}

// The IP concealer's proxy list: the "data" table of the proxies the vendor's server listed and
// the shipped "countries" table, in a SQLite database in the program folder's "db" folder. One
// thread at a time uses it: a read made during an update waits until the update is over, so it
// sees either the old list or the new one, never the dropped table in between.
namespace lumexa::identity {

// One proxy in memory.
struct TProxyInfo
{
    int Id = -1; // -1: not yet in the database
    std::string Name;
    std::string Host;
    int Port = 0;
    std::string Country; // the alpha-2 code after LoadAll, the country's name after GetProxy
    std::string CountryName;
    bool Free = false;
    bool Anon = false;
    int Ping = 0;
    int Load = 0;
    bool Favorite = false;
    int ImageIndex = -1; // the country's id - 1: its place in the flag images
    std::string Username;
    std::string Password;
    friend bool operator==(const TProxyInfo&, const TProxyInfo&) = default;
};
using TProxyInfoArr = std::vector<TProxyInfo>;

// A premium proxy's login, kept across an update by its address.
struct TLoginInfo
{
    std::string Ip;
    std::string Username;
    std::string Password;
};

// One entry of a proxy drop-down list or of the proxy menu.
struct TProxyListEntry
{
    int Id = 0;
    std::string Caption; // "Country [name]"
    int ImageIndex = -1;
    std::string Alpha2; // the country's code, which names its flag
    std::string Location;
    bool Enabled = true; // a premium proxy without a stored password cannot be chosen
};

// The proxy menu's contents: the location submenus (name and number of proxies) and the
// proxies, each under its location, for the premium and the public half.
struct TProxyMenuHalf
{
    std::vector<std::pair<std::string, int>> Locations;
    std::vector<TProxyListEntry> Proxies;
};
struct TProxyMenu
{
    TProxyMenuHalf Premium;
    TProxyMenuHalf Public;
};

class TDMProxy
{
public:
    // The database file, relative to the program folder.
    static constexpr std::string_view DatabasePath = "db\\proxies.db";

    // Opens the machine's proxy list, creating the database with its countries when it is
    // missing (the "db" folder is the machine's program folder's, never the host process's
    // current directory). Fails, saying why, when the file cannot be opened or created.
    static platform::Result<std::unique_ptr<TDMProxy>> Open(platform::Machine& machine);

    // The proxy with its country's name and flag; nullopt when there is none (or on an error).
    std::optional<TProxyInfo> GetProxy(int id);
    // Every proxy, countries by descending id (the order the lists show).
    TProxyInfoArr LoadAll();
    // The drop-down list of the public or the premium proxies, countries by descending id.
    std::vector<TProxyListEntry> ComboEntries(bool publicProxies);
    TProxyMenu Menu();
    // Replaces the list: the premium logins stored for an address are kept, entries of one name
    // merge (placed by the first, valued by the last), ids count from 1 in that order. All or
    // nothing: a failure leaves the old list.
    platform::Status ReplaceProxies(const TProxyInfoArr& list);
    // The country's id for its alpha-2 code; 1 (the "Unknown" country) when there is none.
    int CountryId(std::string_view alpha2);
    // 0 when the table is empty.
    int MaxProxyId();
    void ClearFavorites();
    // The first proxy (lowest id) at that host and port; nullopt when none is.
    std::optional<int> FindProxy(std::string_view host, int port);

private:
    explicit TDMProxy(platform::SqliteConnection connection);
    platform::Status Seed();
    int CountryIdLocked(std::string_view alpha2);
    int MaxProxyIdLocked();
    TProxyInfoArr LoadAllLocked();

    std::mutex m_mutex;
    platform::SqliteConnection m_db;
};

// What the settings hold for a chosen proxy: its type (premium 0, public 1), host, port, id and
// login; id 0 or a proxy that is gone chooses "No proxy" (type -1, no host, port 0, id 0).
// Returns the proxy chosen.
class TSettings;
std::optional<TProxyInfo> SelectProxy(TSettings& settings, TDMProxy& proxies, int id);

} // namespace lumexa::identity
