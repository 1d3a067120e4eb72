#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Result.h"

// One plug-in definition: a text file with the extension ".lxp" in "Plugins" that names the
// files, INI entries, folders and registry keys holding one application's traces. TPluggin
// reads and writes the file byte for byte in the program's own layout (tag lines, fixed
// indentation, CR LF); the plug-in cleaner, the settings page, the wizard and lumexa-cli all go
// through it. Paths are kept as written (with their %NAME% variables): only the cleaner expands
// them, at erase time, so a file is never rewritten with one machine's paths.
namespace lumexa::cleaners {

// Folder actions, by the number the file stores.
enum TFolderAction : std::uint8_t
{
    DeleteEntireDirectory = 0,
    DeleteFilesSubDirUnder = 1,
    DeleteFilesMask = 2,
};
inline constexpr int FolderActionCount = 3;

// Registry actions, by the number the file stores.
enum TRegistryAction : std::uint8_t
{
    DeleteAll = 0,
    DeleteSubKeysAndValues = 1,
    DeleteOnlySubKeys = 2,
    DeleteOnlyValues = 3,
    DeleteSpecialValues = 4,
};
inline constexpr int RegistryActionCount = 5;

// The wizard's name of an action ("DeleteEntireDirectory"...); empty for a number without one.
std::string FolderActionName(int action);
std::string RegistryActionName(int action);

// Where and why a load stopped. `line` is 1-based; 0 for the file as a whole.
struct TPlugginError
{
    int line = 0;
    std::string reason;
};

class TPluggin
{
public:
    // The kinds of entries the wizard's pages hold; never stored in the file.
    enum TKind : std::uint8_t
    {
        KindFiles = 1 << 0,
        KindInis = 1 << 1,
        KindFolders = 1 << 2,
        KindRegistry = 1 << 3,
    };

    // A single file: Path is its folder, Name its file name.
    struct TFileInfo
    {
        std::string Name;
        std::string Path;
        friend bool operator==(const TFileInfo&, const TFileInfo&) = default;
    };
    // One INI value: Name is the INI file's full path.
    struct TIniInfo
    {
        std::string Name;
        std::string Section;
        std::string Key;
        friend bool operator==(const TIniInfo&, const TIniInfo&) = default;
    };
    struct TFolderInfo
    {
        std::string Name;
        std::uint8_t Action = DeleteEntireDirectory;
        std::string Mask;
        friend bool operator==(const TFolderInfo&, const TFolderInfo&) = default;
    };
    // Key is the full key path, beginning with a root key name ("HKEY_CURRENT_USER\...").
    struct TRegistryInfo
    {
        std::string Key;
        std::uint8_t Action = DeleteAll;
        std::string Mask;
        friend bool operator==(const TRegistryInfo&, const TRegistryInfo&) = default;
    };

    // A plug-in file larger than this is refused unread: real ones are a few kilobytes.
    static constexpr std::size_t MaxFileSize = 1024 * 1024;

    std::uint8_t Kinds = 0;
    std::string Name;
    std::string Version;
    std::string Provider;
    std::string Category;
    std::string Description;
    bool Selected = false;
    std::vector<TFileInfo> Files;
    std::vector<TIniInfo> Inis;
    std::vector<TFolderInfo> Folders;
    std::vector<TRegistryInfo> RegistryEntries;

    // Reads a plug-in file of the machine. False when the file cannot be read or holds a bad
    // Action; what was read before the error stays in the object (LoadError says where).
    bool LoadFromFile(std::string_view path);
    // The reader itself, over the file's bytes.
    bool LoadFromText(std::string_view text);
    // Why the last load returned false; empty reason after a complete load.
    const TPlugginError& LoadError() const { return m_error; }

    // The file's bytes in the written layout.
    std::string ToText() const;
    // Writes ToText to a temporary file beside `path` and renames it over `path`, so a failure
    // leaves the old file whole. Refuses a value the reader would not give back (one holding a
    // line break or reading as a tag of its section): the file would not round-trip.
    platform::Status SaveToFile(std::string_view path) const;

    void AddFile(std::string name, std::string path);
    void AddIni(std::string name, std::string section, std::string key);
    void AddFolder(std::string name, std::string mask, std::uint8_t action);
    void AddRegistry(std::string key, std::string mask, std::uint8_t action);
    // Empties the four entry lists.
    void Clear();

    friend bool operator==(const TPluggin& a, const TPluggin& b)
    {
        return a.Name == b.Name && a.Version == b.Version && a.Provider == b.Provider && a.Category == b.Category &&
               a.Description == b.Description && a.Selected == b.Selected && a.Files == b.Files && a.Inis == b.Inis &&
               a.Folders == b.Folders && a.RegistryEntries == b.RegistryEntries;
    }

private:
    platform::Status CheckWritable() const;

    TPlugginError m_error;
};

} // namespace lumexa::cleaners
