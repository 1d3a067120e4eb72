/*
 * Turns winapp2.ini text into one TPluggin per section, keeping only entries a plug-in can express
 * without erasing more than winapp2 would. ParseWinapp2 numbers and trims each line, records
 * malformed lines in `errors`, and hands each KEY=VALUE line to the TSectionReader of the current
 * section. The reader sorts FileKey, RegKey and ExcludeKey lines into pending entries or skipped
 * notes. Finish, run when the next header or the end of the text arrives, fills in the plug-in.
 * Paths pass through a TWinapp2Variables callback; MachineWinapp2Variables supplies the current
 * machine's variables and special folders.
 */
#include "cleaners/Winapp2Import.h"

#include <algorithm>
#include <array>
#include <utility>

#include "cleaners/Plugins.h"
#include "platform/Machine.h"
#include "platform/Shell.h"
#include "platform/Text.h"
#include "platform/WindowsPath.h"

namespace lumexa::cleaners {

namespace {

// winapp2's variables, with the machine's variable of the same meaning and the special folder
// that stands for it where the machine has no such variable (Windows XP has no %LOCALAPPDATA%).
struct TVariable
{
    std::string_view winapp2;
    std::string_view machine; // empty: none
    // Used only when `machine` is empty or that variable is not set on the machine; nullopt leaves
    // the winapp2 variable with no counterpart.
    std::optional<platform::Csidl> folder;
};

// Looked up by a case-insensitive match on `winapp2`, and the first match decides. CommonAppData
// and ProgramData both map to %ProgramData%, and WinDir and SystemRoot both fall back to the
// Windows folder.
constexpr std::array<TVariable, 15> Variables = {{
    {"AppData", "APPDATA", platform::Csidl::AppData},
    {"LocalAppData", "LOCALAPPDATA", platform::Csidl::LocalAppData},
    {"UserProfile", "USERPROFILE", platform::Csidl::Profile},
    {"WinDir", "windir", platform::Csidl::Windows},
    {"SystemRoot", "SystemRoot", platform::Csidl::Windows},
    {"ProgramFiles", "ProgramFiles", platform::Csidl::ProgramFiles},
    {"CommonProgramFiles", "CommonProgramFiles", platform::Csidl::ProgramFilesCommon},
    {"CommonAppData", "ProgramData", platform::Csidl::CommonAppData},
    {"ProgramData", "ProgramData", platform::Csidl::CommonAppData},
    {"Documents", "", platform::Csidl::Personal},
    {"Desktop", "", platform::Csidl::DesktopDirectory},
    {"StartMenu", "", platform::Csidl::StartMenu},
    {"SystemDrive", "SystemDrive", std::nullopt},
    {"Temp", "TEMP", std::nullopt},
    {"Public", "PUBLIC", std::nullopt},
}};

// winapp2's root names, short and long.
constexpr std::array<std::pair<std::string_view, std::string_view>, 10> Roots = {{
    {"HKCU", "HKEY_CURRENT_USER"},
    {"HKLM", "HKEY_LOCAL_MACHINE"},
    {"HKU", "HKEY_USERS"},
    {"HKCR", "HKEY_CLASSES_ROOT"},
    {"HKCC", "HKEY_CURRENT_CONFIG"},
    {"HKEY_CURRENT_USER", "HKEY_CURRENT_USER"},
    {"HKEY_LOCAL_MACHINE", "HKEY_LOCAL_MACHINE"},
    {"HKEY_USERS", "HKEY_USERS"},
    {"HKEY_CLASSES_ROOT", "HKEY_CLASSES_ROOT"},
    {"HKEY_CURRENT_CONFIG", "HKEY_CURRENT_CONFIG"},
}};

// Counted in bytes of the UTF-8 text, not in characters.
constexpr std::size_t MaxDescription = 80;

// Keys that decide whether winapp2 shows an entry, or describe it; they erase nothing.
constexpr std::array<std::string_view, 8> DescriptiveKeys = {
    "Detect", "DetectFile", "DetectOS", "SpecialDetect", "Default", "Warning", "LangSecRef", "Section"};

// Splits at "\r\n", "\r" or "\n", each one break, so line numbers match an editor's for any
// ending. A final break adds no line, but blank lines are kept for the count: "a\r\n\r\nb" gives
// "a", "" and "b".
std::vector<std::string_view> SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

// Keeps empty parts and always returns at least one part: "a||b" gives "a", "" and "b", and ""
// gives one empty part, so parts[0] always exists for FileKey and RegKey.
std::vector<std::string> Split(std::string_view text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator, start)) {
        parts.emplace_back(text.substr(start, at - start));
        start = at + 1;
    }
    parts.emplace_back(text.substr(start));
    return parts;
}

bool HasWildcard(std::string_view text)
{
    return text.find_first_of("*?") != std::string_view::npos;
}

// "FileKey12" -> {"FileKey", "12"}.
std::pair<std::string, std::string> SplitNumber(const std::string& key)
{
    // Only trailing ASCII digits count, so "FileKey1x" has no number and "12" has an empty base.
    std::size_t digits = key.size();
    while (digits > 0 && key[digits - 1] >= '0' && key[digits - 1] <= '9')
        --digits;
    return {key.substr(0, digits), key.substr(digits)};
}

// A Section that names one of the filter entries after "ALL" wins, compared ignoring case.
// Otherwise LangSecRef "3022" gives 8, "3024" gives 10, and anything else, an empty value
// included, gives 9. Position 0 is never returned, so an imported plug-in always has a category of
// its own.
int CategoryOf(const std::string& langSecRef, const std::string& section)
{
    const std::vector<std::string>& filters = PluginCategoryFilters();
    for (std::size_t position = 1; position < filters.size(); ++position)
        if (platform::EqualsNoCase(filters[position], section))
            return static_cast<int>(position);
    if (langSecRef == "3022")
        return 8; // Internet
    if (langSecRef == "3024")
        return 10; // Utilities
    return 9;      // Miscellaneous
}

// One section while it is read: its entries wait until the end, because an exclusion anywhere
// in the section makes every one of them wider than winapp2's.
class TSectionReader
{
public:
    // Holds references: `out` must stay where it is and `variables` must outlive the reader.
    TSectionReader(TWinapp2Section& out, const TWinapp2Variables& variables)
        : m_out(out)
        , m_variables(variables)
    {}

    // False when the line makes the file malformed (`error` says why).
    bool Key(int line, const std::string& text, const std::string& key, const std::string& value, std::string& error)
    {
        // Named, not bound: clang 14 cannot capture a structured binding in a lambda.
        const std::pair<std::string, std::string> split = SplitNumber(key);
        const std::string& base = split.first;
        const std::string& number = split.second;
        const auto is = [&base](std::string_view name) { return platform::EqualsNoCase(base, name); };
        // A numbered key needs its number: "FileKey" alone fails the line, while "FileKey3" goes
        // on. The number's value and order are never used.
        if (is("FileKey") || is("RegKey") || is("ExcludeKey")) {
            if (number.empty()) {
                error = base + " without its number";
                return false;
            }
            if (is("FileKey"))
                return FileKey(line, text, value, error);
            if (is("RegKey"))
                RegKey(line, text, value);
            else
                Exclusion(line, text);
            return true;
        }
        for (const std::string_view descriptive : DescriptiveKeys)
            if (platform::EqualsNoCase(base, descriptive)) {
                // The base matches, so "Detect2" is accepted and ignored. LangSecRef and Section
                // compare the whole key, so a later one overwrites an earlier one, and "Section2"
                // changes nothing.
                if (platform::EqualsNoCase(key, "LangSecRef"))
                    m_langSecRef = platform::Trim(value);
                else if (platform::EqualsNoCase(key, "Section"))
                    m_category = platform::Trim(value);
                return true;
            }
        // A skipped note, not an error: the rest of the section still becomes a plug-in.
        Skip(line, text, "a winapp2 key that erases nothing Lumexa knows");
        return true;
    }

    // Runs once per section. When any ExcludeKey appeared, every pending entry is skipped with the
    // first exclusion's line number instead of being added.
    void Finish()
    {
        TPluggin& plugin = m_out.plugin;
        // Built the way the wizard builds a name, so a section name made only of refused
        // characters gives an empty Name.
        plugin.Name = PluginNameFrom(m_out.section);
        plugin.Version = "winapp2";
        plugin.Provider = "winapp2.ini";
        plugin.Category = std::to_string(CategoryOf(m_langSecRef, m_category));
        // The wizard's 80 characters, cut at the start of a UTF-8 sequence.
        plugin.Description = "From winapp2.ini: " + m_out.section;
        if (plugin.Description.size() > MaxDescription) {
            std::size_t cut = MaxDescription;
            // Worked: when byte 80 is the second byte of a two-byte letter that starts at 79, the
            // cut steps back to 79 and the whole letter goes, leaving 79 bytes.
            while (cut > 0 && (static_cast<unsigned char>(plugin.Description[cut]) & 0xC0) == 0x80)
                --cut;
            plugin.Description.resize(cut);
            // A cut after a blank would leave one at the end, which the plug-in file does not
            // keep: the plug-in would read back otherwise than it was written.
            plugin.Description = platform::Trim(plugin.Description);
        }
        // An imported plug-in is never selected until the user ticks it.
        plugin.Selected = false;
        for (TEntry& entry : m_entries) {
            if (m_exclusionLine > 0) {
                Skip(entry.line,
                     entry.text,
                     "the section excludes part of what it erases (line " + std::to_string(m_exclusionLine) +
                         "): without the exclusion this would erase more");
                continue;
            }
            if (entry.folder)
                plugin.Folders.push_back(*entry.folder);
            if (entry.file)
                plugin.Files.push_back(*entry.file);
            if (entry.registry)
                plugin.RegistryEntries.push_back(*entry.registry);
        }
        // In file order, whether a line was skipped as it was read or at the section's end.
        std::stable_sort(m_out.skipped.begin(), m_out.skipped.end(), [](const TWinapp2Note& a, const TWinapp2Note& b) {
            return a.line < b.line;
        });
    }

private:
    struct TEntry
    {
        int line = 0;
        std::string text;
        std::optional<TPluggin::TFolderInfo> folder;
        std::optional<TPluggin::TFileInfo> file;
        std::optional<TPluggin::TRegistryInfo> registry;
    };

    void Skip(int line, const std::string& text, std::string reason)
    {
        m_out.skipped.push_back({line, text, std::move(reason)});
    }

    // The path with winapp2's variables replaced by the machine's; the reason when one has none.
    std::optional<std::string> MapPath(const std::string& path, std::string& reason) const
    {
        // Worked: "%AppData%\Foo" with the machine's callback gives "%APPDATA%\Foo" when that
        // variable is set, else the roaming folder's path followed by "\Foo".
        std::string mapped;
        std::size_t at = 0;
        while (at < path.size()) {
            const std::size_t open = path.find('%', at);
            if (open == std::string::npos) {
                mapped += path.substr(at);
                break;
            }
            const std::size_t close = path.find('%', open + 1);
            if (close == std::string::npos) {
                reason = "a lone % in the path";
                return std::nullopt;
            }
            mapped += path.substr(at, open - at);
            const std::string name = path.substr(open + 1, close - open - 1);
            // An empty callback gives every variable no counterpart, and "%%" asks for the empty
            // name.
            const auto value = m_variables ? m_variables(name) : std::nullopt;
            if (!value) {
                reason = "the variable %" + name + "% has no counterpart on this machine";
                return std::nullopt;
            }
            mapped += *value;
            at = close + 1;
        }
        // Trimmed and stripped of trailing separators before the check, so "C:\Temp\" and
        // "C:\Temp" give the same folder.
        mapped = platform::WithoutTrailingSeparators(platform::Trim(mapped));
        // A result still starting with "%" passes because the machine's variables are kept
        // unexpanded; anything else must be a drive path, so "Foo\Bar" is refused.
        if (!platform::IsAbsoluteDrivePath(mapped) && !(mapped.size() > 2 && mapped.front() == '%')) {
            reason = "not an absolute path";
            return std::nullopt;
        }
        return mapped;
    }

    // The value is path|mask[|flag...]. Each mask, split on ";", becomes one entry: a folder entry
    // when RECURSE or REMOVESELF is present, otherwise a single file entry. Any other flag skips
    // the whole line.
    bool FileKey(int line, const std::string& text, const std::string& value, std::string& error)
    {
        const std::vector<std::string> parts = Split(value, '|');
        // Only this shape check fails the line as an error; every later problem merely skips the
        // line or one of its masks.
        if (parts.size() < 2 || platform::Trim(parts[0]).empty()) {
            error = "a FileKey needs a path and a mask: path|mask";
            return false;
        }
        bool recursive = false;
        for (std::size_t i = 2; i < parts.size(); ++i) {
            const std::string flag = platform::Trim(parts[i]);
            if (platform::EqualsNoCase(flag, "RECURSE") || platform::EqualsNoCase(flag, "REMOVESELF")) {
                recursive = true;
            } else {
                Skip(line, text, "the flag \"" + flag + "\" has no plug-in counterpart");
                return true;
            }
        }
        std::string reason;
        const auto path = MapPath(platform::Trim(parts[0]), reason);
        if (!path) {
            Skip(line, text, reason);
            return true;
        }
        if (HasWildcard(*path)) {
            Skip(line, text, "a wildcard in a folder name");
            return true;
        }
        // Refused even with a plain file mask, so nothing is taken straight from a drive's root.
        if (platform::IsDriveRoot(*path)) {
            Skip(line, text, "a drive root");
            return true;
        }
        for (const std::string& rawMask : Split(parts[1], ';')) {
            const std::string mask = platform::Trim(rawMask);
            // A separator would reach into another folder. An empty mask, as in "path|a;;b", is
            // skipped while "a" and "b" still become entries.
            if (mask.empty() || mask.find_first_of("\\/") != std::string::npos) {
                Skip(line, text, "the mask \"" + mask + "\" is not a file name pattern");
                continue;
            }
            TEntry entry{line, text, std::nullopt, std::nullopt, std::nullopt};
            // Worked: "%Temp%|*.tmp|RECURSE" gives folder {"%TEMP%", DeleteFilesMask, "*.tmp"}
            // when TEMP is set, and "%Temp%|a.log" gives file {"a.log", "%TEMP%"}.
            if (recursive) {
                entry.folder = TPluggin::TFolderInfo{*path, DeleteFilesMask, mask};
            } else if (HasWildcard(mask)) {
                Skip(line,
                     text,
                     "the mask \"" + mask +
                         "\" without RECURSE: a plug-in folder entry always sweeps subfolders too, which is wider");
                continue;
            } else {
                entry.file = TPluggin::TFileInfo{mask, *path};
            }
            m_entries.push_back(std::move(entry));
        }
        return true;
    }

    // The value is key[|value name]. The text before the first "\" is matched to its long root
    // name and the rest becomes the subkey. Without a value name the entry uses DeleteAll; with
    // one it uses DeleteSpecialValues and that name.
    void RegKey(int line, const std::string& text, const std::string& value)
    {
        const std::vector<std::string> parts = Split(value, '|');
        if (parts.size() > 2) {
            Skip(line, text, "more than a key and a value name");
            return;
        }
        const std::string key = platform::Trim(parts[0]);
        const std::size_t slash = key.find('\\');
        // With no "\", the whole text is the root name and the subkey is empty, so "HKCU" alone is
        // skipped below.
        const std::string rootName = key.substr(0, slash);
        std::optional<std::string_view> root;
        for (const auto& [name, full] : Roots)
            if (platform::EqualsNoCase(rootName, name))
                root = full;
        if (!root) {
            Skip(line, text, "the root \"" + rootName + "\" is not a registry root");
            return;
        }
        const std::string subkey = slash == std::string::npos ? std::string() : key.substr(slash + 1);
        if (subkey.find_first_not_of("\\ \t") == std::string::npos) {
            Skip(line, text, "the key names a whole root");
            return;
        }
        if (HasWildcard(subkey)) {
            Skip(line, text, "a wildcard in a key name");
            return;
        }
        TEntry entry{line, text, std::nullopt, std::nullopt, std::nullopt};
        // Worked: "HKCU\Software\Foo|Bar" gives key "HKEY_CURRENT_USER\Software\Foo" with value
        // name "Bar".
        const std::string fullKey = std::string(*root) + "\\" + subkey;
        if (parts.size() == 2) {
            const std::string name = platform::Trim(parts[1]);
            // The plug-in's value mask reads these characters as patterns.
            if (name.empty() || name.find_first_of("*?[") != std::string::npos) {
                Skip(line, text, "the value name \"" + name + "\" cannot be matched exactly");
                return;
            }
            entry.registry = TPluggin::TRegistryInfo{fullKey, DeleteSpecialValues, name};
        } else {
            entry.registry = TPluggin::TRegistryInfo{fullKey, DeleteAll, ""};
        }
        m_entries.push_back(std::move(entry));
    }

    void Exclusion(int line, const std::string& text)
    {
        // Only the first exclusion's line is kept for Finish's notes; every exclusion is still
        // listed as skipped.
        if (m_exclusionLine == 0)
            m_exclusionLine = line;
        Skip(line, text, "plug-ins have no exclusions");
    }

    TWinapp2Section& m_out;
    const TWinapp2Variables& m_variables;
    std::vector<TEntry> m_entries;
    int m_exclusionLine = 0;
    // The trimmed values of the last LangSecRef and Section keys, empty when the section has none.
    std::string m_langSecRef;
    std::string m_category;
};

} // namespace

// The callback asks the current machine on every call, not when it is made. A name whose machine
// variable is set maps to that variable in "%NAME%" form, kept unexpanded; otherwise it maps to
// the special folder's path. Unknown names and unresolved or empty folders give nullopt.
TWinapp2Variables MachineWinapp2Variables()
{
    return [](std::string_view name) -> std::optional<std::string> {
        platform::Shell& shell = platform::Machine::Current().Shell();
        for (const TVariable& variable : Variables) {
            if (!platform::EqualsNoCase(variable.winapp2, name))
                continue;
            if (!variable.machine.empty() && shell.GetEnvironmentVariable(variable.machine))
                return "%" + std::string(variable.machine) + "%";
            if (variable.folder)
                if (auto folder = shell.SpecialFolder(*variable.folder); folder && !folder->empty())
                    return folder;
            return std::nullopt;
        }
        return std::nullopt;
    };
}

// Makes one pass over the lines, numbered from 1 with blank and comment lines counted. A bad line
// goes into `errors` and is skipped; it never stops the parse.
TWinapp2Import ParseWinapp2(std::string_view text, const TWinapp2Variables& variables)
{
    TWinapp2Import result;
    // A leading UTF-8 byte-order mark would otherwise stick to the first line.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    std::optional<TSectionReader> reader;
    const auto finish = [&] {
        if (reader)
            reader->Finish();
        reader.reset();
    };
    int number = 0;
    for (const std::string_view rawLine : SplitLines(text)) {
        ++number;
        // Trimmed before every check, so an indented "[Section]" or ";comment" still counts as
        // one.
        const std::string line = platform::Trim(rawLine);
        if (line.empty() || line.front() == ';')
            continue;
        // winapp2.ini is text: a control character (a tab aside) means a damaged or foreign
        // file, and copied into a plug-in it would not read back as written.
        if (std::any_of(line.begin(), line.end(), [](char c) {
                return (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == '\x7F';
            })) {
            result.errors.push_back({number, line, "a control character"});
            continue;
        }
        if (line.front() == '[') {
            // "[ ]" is a section without a name and "[Firefox" lacks its ]. Neither error closes
            // the section being read, so later keys still go to it.
            const std::string name = line.back() == ']' ? platform::Trim(line.substr(1, line.size() - 2)) : "";
            if (line.back() != ']' || name.empty()) {
                result.errors.push_back(
                    {number, line, line.back() != ']' ? "a section header without its ]" : "a section without a name"});
                continue;
            }
            // The reader is finished and dropped before push_back, which may move the section that
            // its reference points to.
            finish();
            result.sections.push_back({name, number, {}, {}});
            reader.emplace(result.sections.back(), variables);
            continue;
        }
        const std::size_t equals = line.find('=');
        // A line starting with "=" has no key and is refused like a line with no "=".
        if (equals == std::string::npos || equals == 0) {
            result.errors.push_back({number, line, "neither a section, a comment nor KEY=VALUE"});
            continue;
        }
        if (!reader) {
            result.errors.push_back({number, line, "KEY=VALUE before the first section"});
            continue;
        }
        std::string error;
        // The key is trimmed here; the value is passed untrimmed, and each handler trims the parts
        // it uses.
        if (!reader->Key(number, line, platform::Trim(line.substr(0, equals)), line.substr(equals + 1), error))
            result.errors.push_back({number, line, error});
    }
    // The last section is finished here, as no header follows it.
    finish();
    return result;
}

} // namespace lumexa::cleaners
