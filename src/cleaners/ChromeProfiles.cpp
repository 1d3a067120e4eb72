/*
 * Finds the profile folders of a Chrome-family User Data folder from two sources. The first is the
 * names that Local State lists, read by a streaming SAX reader that keeps only the current path of
 * keys. The second is the Profile N folders on disk that hold Preferences. Names are merged with
 * Default first, and duplicates are dropped regardless of case. Only plain folders, not links or
 * mount points, become full paths. The same attribute checks decide whether a folder is a User
 * Data folder at all.
 */
#include "cleaners/ChromeProfiles.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/FileSystem.h"
#include "platform/Machine.h"
#include "platform/Text.h"
#include "platform/WindowsPath.h"

namespace lumexa::cleaners {

namespace {

using platform::EqualsNoCase;

// Chrome's own "Local State" nests a handful of levels; a bound keeps a hostile file from
// costing more than its size.
constexpr std::size_t MaxDepth = 64;

bool IsProfileFolderName(std::string_view name)
{
    // Rejects names that could step out of User Data or that could not be a Windows file name:
    // control characters and the reserved characters.
    if (name.empty() || name == "." || name == ".." || name.size() > 255)
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 ||
               std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos;
    });
}

// "Profile 1", "Profile 12": the folders Chrome makes for the profiles after "Default".
bool IsNumberedProfile(std::string_view name)
{
    constexpr std::string_view prefix = "Profile ";
    if (name.size() <= prefix.size() || !platform::StartsWithNoCase(name, prefix))
        return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(), [](char c) {
        return c >= '0' && c <= '9';
    });
}

void AddOnce(std::vector<std::string>& names, std::string name)
{
    // The first spelling wins: a later "default" after "Default" is dropped.
    if (std::none_of(names.begin(), names.end(), [&](const std::string& known) { return EqualsNoCase(known, name); }))
        names.push_back(std::move(name));
}

// Reads the member names of "profile"."info_cache" as the parser goes, without building the
// document: only the path of object keys down to that member matters.
class TLocalStateReader : public nlohmann::json_sax<nlohmann::json>
{
public:
    std::vector<std::string> names;
    bool tooDeep = false;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return Enter(true); }
    bool end_object() override { return Leave(); }
    bool start_array(std::size_t) override { return Enter(false); }
    bool end_array() override { return Leave(); }
    bool key(string_t& name) override
    {
        // The key event comes before its value, so this level's entry already holds the key when
        // that value's start_object pushes the next level.
        m_keys.back() = name;
        if (InInfoCache() && IsProfileFolderName(name))
            AddOnce(names, name);
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    // One entry per open object or array: the current key of an object, nothing for an array.
    std::vector<std::optional<std::string>> m_keys;

    bool Enter(bool object)
    {
        // With MaxDepth containers already open, refusing the next one stops the parse, and
        // tooDeep lets the caller report this apart from invalid JSON.
        if (m_keys.size() >= MaxDepth) {
            tooDeep = true;
            return false;
        }
        // An array level holds nullopt, so a path that passes through an array never equals
        // "profile" or "info_cache".
        m_keys.push_back(object ? std::optional<std::string>(std::string()) : std::nullopt);
        return true;
    }
    bool Leave()
    {
        m_keys.pop_back();
        return true;
    }
    bool InInfoCache() const
    {
        // For {"profile":{"info_cache":{"Profile 1":{}}}}, the key "Profile 1" arrives with three
        // objects open and the first two keys set. Keys inside a profile's own object see four
        // levels and are skipped.
        return m_keys.size() == 3 && m_keys[0] == "profile" && m_keys[1] == "info_cache" && m_keys[2].has_value();
    }
};

std::uint32_t AttributesOf(const std::string& path)
{
    return platform::Machine::Current().Files().GetFileAttributes(path);
}

// A folder itself, not a link to one or a mount point.
bool IsPlainFolder(std::uint32_t attributes)
{
    return attributes != platform::INVALID_FILE_ATTRIBUTES && (attributes & platform::FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & platform::FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

bool IsPlainFile(std::uint32_t attributes)
{
    return attributes != platform::INVALID_FILE_ATTRIBUTES &&
           (attributes & (platform::FILE_ATTRIBUTE_DIRECTORY | platform::FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

bool HoldsPreferences(const std::string& folder)
{
    return IsPlainFile(AttributesOf(platform::JoinPath(folder, "Preferences")));
}

std::optional<std::vector<std::string>> ListedProfiles(const std::string& userData)
{
    platform::FileSystem& files = platform::Machine::Current().Files();
    const std::string localState = platform::JoinPath(userData, "Local State");
    const auto size = files.GetFileSize(localState);
    // A missing file (no size) or an oversized one is treated like a damaged one, so the caller
    // falls back to the folders found on disk.
    if (!size || *size > MaxLocalStateSize)
        return std::nullopt;
    const auto text = files.ReadWholeFile(localState);
    if (!text)
        return std::nullopt;
    auto names = ParseLocalStateProfiles(*text);
    if (!names)
        return std::nullopt;
    return std::move(names).Value();
}

// The "Profile N" folders of `userData` that hold "Preferences", in name order.
std::vector<std::string> NumberedProfiles(const std::string& userData)
{
    std::vector<std::string> names;
    // The wildcard accepts any suffix, such as "Profile x", so IsNumberedProfile still checks each
    // found name.
    auto find = platform::Machine::Current().Files().FindFirstFile(platform::JoinPath(userData, "Profile *"));
    if (!find)
        return names;
    do {
        const platform::FindData& entry = find->Data();
        if (IsNumberedProfile(entry.name) && IsPlainFolder(entry.attributes) &&
            HoldsPreferences(platform::JoinPath(userData, entry.name)))
            names.push_back(entry.name);
    } while (find->Next());
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b; // "Profile 2" before "Profile 10"
    });
    return names;
}

} // namespace

platform::Result<std::vector<std::string>> ParseLocalStateProfiles(std::string_view json)
{
    if (json.size() > MaxLocalStateSize)
        return platform::Fail("\"Local State\" is larger than " + std::to_string(MaxLocalStateSize) + " bytes");
    TLocalStateReader reader;
    const bool parsed = nlohmann::json::sax_parse(json.begin(), json.end(), &reader);
    // Checked before parsed, because stopping at the depth limit also makes sax_parse return
    // false, and the depth message is the more precise one.
    if (reader.tooDeep)
        return platform::Fail("\"Local State\" nests deeper than " + std::to_string(MaxDepth) + " levels");
    if (!parsed)
        return platform::Fail("\"Local State\" is not JSON");
    return std::move(reader.names);
}

std::vector<std::string> ChromeProfileFolders(const std::string& userData)
{
    // Default is seeded first, so AddOnce drops a listed "default" in any case; its folder path is
    // added below without a check.
    std::vector<std::string> names{"Default"};
    if (const auto listed = ListedProfiles(userData))
        for (const std::string& name : *listed)
            AddOnce(names, name);
    for (const std::string& name : NumberedProfiles(userData))
        AddOnce(names, name);
    std::vector<std::string> folders{platform::JoinPath(userData, "Default")};
    // Starts at 1 because Default's path is already in place; every other name must be a plain
    // folder at this moment.
    for (std::size_t i = 1; i < names.size(); ++i) {
        const std::string folder = platform::JoinPath(userData, names[i]);
        if (IsPlainFolder(AttributesOf(folder)))
            folders.push_back(folder);
    }
    return folders;
}

bool IsChromeUserData(const std::string& folder)
{
    if (!IsPlainFile(AttributesOf(platform::JoinPath(folder, "Local State"))))
        return false;
    const std::string defaultProfile = platform::JoinPath(folder, "Default");
    // Besides Local State, a Default folder with Preferences confirms the folder. Failing that, at
    // least one Profile N folder that holds Preferences does.
    return (IsPlainFolder(AttributesOf(defaultProfile)) && HoldsPreferences(defaultProfile)) ||
           !NumberedProfiles(folder).empty();
}

} // namespace lumexa::cleaners
