/*
 * Reads and writes a plugin description: a line-based text in which each section tag, field tag
 * and value stands on a line of its own. LoadFromFile checks the size, reads the whole file and
 * hands it to LoadFromText. LoadFromText resets every member, then walks the lines with a
 * (section, field) state and appends each finished File, Ini, Folder or Registry entry when its
 * closing tag is met. ToText writes the same layout with fixed indents. SaveToFile first asks
 * CheckWritable whether every value would read back unchanged, then writes a temporary file next
 * to the target and moves it over the target. Errors from loading carry the number of the line
 * that caused them.
 */
#include "cleaners/Pluggin.h"

#include <array>
#include <optional>
#include <utility>

#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Machine.h"
#include "platform/Text.h"
#include "platform/Types.h"
#include "platform/WindowsPath.h"

namespace lumexa::cleaners {

namespace {

using platform::Fail;

// Outside is the state between sections, where only opening tags are looked for.
enum class TSection
{
    Outside,
    General,
    File,
    Ini,
    Folder,
    Registry,
};

enum class TField
{
    None,
    Name,
    Version,
    Provider,
    Category,
    Description,
    Selected,
    Path,
    Section,
    Key,
    Mask,
    Action,
};

// A section's opening and closing tags and the field tags allowed inside it. Field tags are
// written as "<Name>" and "</Name>" around the name.
struct TSectionTags
{
    TSection section;
    const char* open;
    const char* close;
    std::vector<std::pair<TField, const char*>> fields;
};

const std::vector<TSectionTags>& Sections()
{
    // Built once on first use; GeneralInfo comes first, so it is also what TagsOf falls back to.
    static const std::vector<TSectionTags> sections = {
        {TSection::General,
         "<GeneralInfo>",
         "</GeneralInfo>",
         {{TField::Name, "Name"},
          {TField::Version, "Version"},
          {TField::Provider, "Provider"},
          {TField::Category, "Category"},
          {TField::Description, "Description"},
          {TField::Selected, "Selected"}}},
        {TSection::File, "<File>", "</File>", {{TField::Name, "Name"}, {TField::Path, "Path"}}},
        {TSection::Ini,
         "<Ini>",
         "</Ini>",
         {{TField::Name, "Name"}, {TField::Section, "Section"}, {TField::Key, "Key"}}},
        {TSection::Folder,
         "<Folder>",
         "</Folder>",
         {{TField::Name, "Name"}, {TField::Mask, "Mask"}, {TField::Action, "Action"}}},
        {TSection::Registry,
         "<Registry>",
         "</Registry>",
         {{TField::Key, "Key"}, {TField::Mask, "Mask"}, {TField::Action, "Action"}}},
    };
    return sections;
}

const TSectionTags& TagsOf(TSection section)
{
    for (const TSectionTags& tags : Sections())
        if (tags.section == section)
            return tags;
    // Only Outside has no entry; LoadFromText calls this only when inside a section.
    return Sections().front();
}

// Delphi's TStringList: a line ends at CR LF, at LF or at a lone CR.
std::vector<std::string_view> SplitLines(std::string_view text)
{
    // "a\r\nb\rc\n" gives "a", "b", "c". A final break adds no empty line, while "a\n\nb" keeps
    // the empty middle line.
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

// StrToInt on the untrimmed line: blanks before the number are skipped, then an optional sign
// and decimal digits, and nothing after them. The stored action is a byte, and a number outside
// 0..255 is refused rather than cut to its low byte (256 would become 0, "delete everything").
std::optional<std::uint8_t> ParseAction(std::string_view line, std::string& reason)
{
    // Only spaces and tabs are skipped, and only before the number, so "3 " is refused. ToText
    // writes values with leading blanks only, so its own output reads back.
    std::size_t at = 0;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
        ++at;
    bool negative = false;
    if (at < line.size() && (line[at] == '+' || line[at] == '-'))
        negative = line[at++] == '-';
    const std::size_t digits = at;
    std::uint32_t value = 0;
    for (; at < line.size() && line[at] >= '0' && line[at] <= '9'; ++at)
        value = std::min<std::uint32_t>(value * 10 + static_cast<std::uint32_t>(line[at] - '0'), 100000);
    if (at == digits || at != line.size()) {
        reason = "bad Action \"" + std::string(line) + "\": not a decimal number";
        return std::nullopt;
    }
    // "-0" is taken as 0, while "-5" is refused.
    if (value > 255 || (negative && value != 0)) {
        reason = "bad Action \"" + platform::Trim(line) + "\": outside 0..255";
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(value);
}

// The pending entries, whose fields keep their values from one entry to the next.
struct TPending
{
    // For example, a second File section that holds only a Name keeps the Path of the first one.
    TPluggin::TFileInfo file;
    TPluggin::TIniInfo ini;
    TPluggin::TFolderInfo folder;
    TPluggin::TRegistryInfo registry;
};

// Collects the output text; every line gets its indent in spaces and ends with CR LF.
class TLayout
{
public:
    void Line(int indent, std::string_view text)
    {
        m_text.append(static_cast<std::size_t>(indent), ' ');
        m_text += text;
        m_text += "\r\n";
    }
    // Field(11, 17, "Name", "X") writes 11 spaces and "<Name>", then 17 spaces and "X", then 11
    // spaces and "</Name>".
    void Field(int tagIndent, int valueIndent, std::string_view tag, std::string_view value)
    {
        Line(tagIndent, "<" + std::string(tag) + ">");
        Line(valueIndent, value);
        Line(tagIndent, "</" + std::string(tag) + ">");
    }
    std::string Take() { return std::move(m_text); }

private:
    std::string m_text;
};

// A value the reader would give back differently: a line break splits it, and a value that
// reads as a tag changes the structure.
std::optional<std::string> UnwritableValue(std::string_view field, std::string_view value)
{
    // The reader gives each value line to the field in turn, so only the last line of a split
    // value would survive.
    if (value.find_first_of("\r\n") != std::string_view::npos)
        return "the " + std::string(field) + " \"" + std::string(value) + "\" holds a line break";
    // The reader compares trimmed lines against tags, so the check does too.
    const std::string trimmed = platform::Trim(value);
    bool isTag = trimmed == "<Pluggin>" || trimmed == "</Pluggin>";
    // Every tag of every section is refused, which covers more than the reader checks inside any
    // one section.
    for (const TSectionTags& tags : Sections()) {
        isTag = isTag || trimmed == tags.open || trimmed == tags.close;
        for (const auto& [which, name] : tags.fields)
            isTag = isTag || trimmed == "<" + std::string(name) + ">" || trimmed == "</" + std::string(name) + ">";
    }
    if (isTag)
        return "the " + std::string(field) + " \"" + std::string(value) + "\" would read as a tag";
    return std::nullopt;
}

} // namespace

std::string FolderActionName(int action)
{
    static constexpr std::array<const char*, FolderActionCount> names = {
        "DeleteEntireDirectory", "DeleteFilesSubDirUnder", "DeleteFilesMask"};
    // Out-of-range actions give an empty name.
    return action >= 0 && action < FolderActionCount ? names[static_cast<std::size_t>(action)] : "";
}

std::string RegistryActionName(int action)
{
    static constexpr std::array<const char*, RegistryActionCount> names = {
        "DeleteAll", "DeleteSubKeysAndValues", "DeleteOnlySubKeys", "DeleteOnlyValues", "DeleteSpecialValues"};
    return action >= 0 && action < RegistryActionCount ? names[static_cast<std::size_t>(action)] : "";
}

bool TPluggin::LoadFromFile(std::string_view path)
{
    platform::FileSystem& files = platform::Machine::Current().Files();
    // A size that cannot be read, or one above MaxFileSize, leaves text empty and the load fails.
    const auto size = files.GetFileSize(path);
    std::optional<std::string> text;
    if (size && *size <= MaxFileSize)
        text = files.ReadWholeFile(path);
    if (!text) {
        // The error code is taken before LoadFromText("") can change it; 0 is reported as file not
        // found.
        const std::uint32_t code = platform::GetLastError();
        // The members are reset so a failed load leaves an empty plugin. m_error is set after this
        // because LoadFromText clears it.
        LoadFromText("");
        m_error = {0,
                   size && *size > MaxFileSize
                       ? "larger than " + std::to_string(MaxFileSize) + " bytes"
                       : "cannot be read: " +
                             platform::SystemMessage(code == 0 ? platform::ERROR_FILE_NOT_FOUND : code)};
        return false;
    }
    return LoadFromText(*text);
}

bool TPluggin::LoadFromText(std::string_view text)
{
    // Every member is reset so nothing from an earlier load survives. On a bad Action, the fields
    // and entries read before it stay.
    Name.clear();
    Version.clear();
    Provider.clear();
    Category.clear();
    Description.clear();
    Selected = false;
    Kinds = 0;
    Clear();
    m_error = {};

    TSection section = TSection::Outside;
    TField field = TField::None;
    TPending pending;
    // Counted from 1, as reported in m_error.
    int number = 0;
    for (const std::string_view line : SplitLines(text)) {
        ++number;
        const std::string trimmed = platform::Trim(line);
        // Outside a section every line other than an opening tag is ignored, including "<Pluggin>"
        // and "</Pluggin>".
        if (section == TSection::Outside) {
            for (const TSectionTags& tags : Sections())
                if (trimmed == tags.open) {
                    section = tags.section;
                    field = TField::None;
                }
            continue;
        }
        const TSectionTags& tags = TagsOf(section);
        bool tag = false;
        // Field tags are checked before the closing tag. A closing field tag only ends the field;
        // the entry is appended at the section's closing tag.
        for (const auto& [which, name] : tags.fields) {
            if (trimmed == "<" + std::string(name) + ">") {
                field = which;
                tag = true;
            } else if (trimmed == "</" + std::string(name) + ">") {
                field = TField::None;
                tag = true;
            }
        }
        if (tag)
            continue;
        if (trimmed == tags.close) {
            // A copy of the pending entry is appended, so its fields carry over to the next entry
            // of that kind. GeneralInfo appends nothing.
            if (section == TSection::File)
                Files.push_back(pending.file);
            else if (section == TSection::Ini)
                Inis.push_back(pending.ini);
            else if (section == TSection::Folder)
                Folders.push_back(pending.folder);
            else if (section == TSection::Registry)
                RegistryEntries.push_back(pending.registry);
            section = TSection::Outside;
            field = TField::None;
            continue;
        }
        // Lines inside a section but outside any field are ignored.
        if (field == TField::None)
            continue;
        // Only Folder and Registry list an Action field, so the ternary below picks between just
        // those two. The untrimmed line is parsed so ParseAction can apply its own rules.
        if (field == TField::Action) {
            std::string reason;
            const auto action = ParseAction(line, reason);
            if (!action) {
                m_error = {number, reason};
                return false;
            }
            (section == TSection::Folder ? pending.folder.Action : pending.registry.Action) = *action;
            continue;
        }
        // Each value line overwrites the field, so with several lines the last one wins. An empty
        // line sets the field to empty.
        switch (section) {
        case TSection::General:
            switch (field) {
            case TField::Name:
                Name = trimmed;
                break;
            case TField::Version:
                Version = trimmed;
                break;
            case TField::Provider:
                Provider = trimmed;
                break;
            case TField::Category:
                Category = trimmed;
                break;
            case TField::Description:
                Description = trimmed;
                break;
            case TField::Selected:
                // Only exactly "1" selects the plugin; any other text clears the selection.
                Selected = trimmed == "1";
                break;
            default:
                break;
            }
            break;
        case TSection::File:
            (field == TField::Name ? pending.file.Name : pending.file.Path) = trimmed;
            break;
        case TSection::Ini:
            (field == TField::Name      ? pending.ini.Name
             : field == TField::Section ? pending.ini.Section
                                        : pending.ini.Key) = trimmed;
            break;
        case TSection::Folder:
            (field == TField::Name ? pending.folder.Name : pending.folder.Mask) = trimmed;
            break;
        case TSection::Registry:
            (field == TField::Key ? pending.registry.Key : pending.registry.Mask) = trimmed;
            break;
        case TSection::Outside:
            break;
        }
    }
    return true;
}

std::string TPluggin::ToText() const
{
    TLayout out;
    // Entries are written in list order within each kind, so reading the text back gives the same
    // lists. An empty value is written as a blank line, which reads back as empty.
    out.Line(0, "<Pluggin>");
    out.Line(5, "<GeneralInfo>");
    out.Field(11, 17, "Name", Name);
    out.Field(11, 17, "Version", Version);
    out.Field(11, 17, "Provider", Provider);
    out.Field(11, 17, "Category", Category);
    out.Field(11, 17, "Description", Description);
    out.Field(11, 17, "Selected", Selected ? "1" : "0");
    out.Line(5, "</GeneralInfo>");
    for (const TFileInfo& file : Files) {
        out.Line(5, "<File>");
        out.Field(10, 16, "Name", file.Name);
        out.Field(10, 15, "Path", file.Path);
        out.Line(5, "</File>");
    }
    for (const TIniInfo& ini : Inis) {
        out.Line(5, "<Ini>");
        out.Field(10, 16, "Name", ini.Name);
        out.Field(10, 15, "Section", ini.Section);
        out.Field(10, 15, "Key", ini.Key);
        out.Line(5, "</Ini>");
    }
    for (const TFolderInfo& folder : Folders) {
        out.Line(5, "<Folder>");
        out.Field(10, 16, "Name", folder.Name);
        out.Field(10, 15, "Mask", folder.Mask);
        out.Field(10, 15, "Action", std::to_string(folder.Action));
        out.Line(5, "</Folder>");
    }
    for (const TRegistryInfo& registry : RegistryEntries) {
        out.Line(5, "<Registry>");
        out.Field(10, 16, "Key", registry.Key);
        out.Field(10, 15, "Mask", registry.Mask);
        out.Field(10, 15, "Action", std::to_string(registry.Action));
        out.Line(5, "</Registry>");
    }
    out.Line(0, "</Pluggin>");
    return out.Take();
}

platform::Status TPluggin::CheckWritable() const
{
    // The first value that would not read back decides the error. General fields are checked
    // first, then files, INI entries, folders and registry entries, in list order.
    std::vector<std::pair<const char*, const std::string*>> values = {{"Name", &Name},
                                                                      {"Version", &Version},
                                                                      {"Provider", &Provider},
                                                                      {"Category", &Category},
                                                                      {"Description", &Description}};
    for (const TFileInfo& file : Files) {
        values.emplace_back("file name", &file.Name);
        values.emplace_back("file path", &file.Path);
    }
    for (const TIniInfo& ini : Inis) {
        values.emplace_back("INI file", &ini.Name);
        values.emplace_back("INI section", &ini.Section);
        values.emplace_back("INI key", &ini.Key);
    }
    for (const TFolderInfo& folder : Folders) {
        values.emplace_back("folder", &folder.Name);
        values.emplace_back("folder mask", &folder.Mask);
    }
    for (const TRegistryInfo& registry : RegistryEntries) {
        values.emplace_back("registry key", &registry.Key);
        values.emplace_back("registry mask", &registry.Mask);
    }
    for (const auto& [field, value] : values)
        if (const auto why = UnwritableValue(field, *value))
            return Fail(*why);
    return {};
}

platform::Status TPluggin::SaveToFile(std::string_view path) const
{
    const std::string target(path);
    // Nothing on disk is touched when a value would not read back.
    if (auto writable = CheckWritable(); !writable)
        return Fail("cannot write " + target + ": " + writable.ErrorMessage());
    platform::FileSystem& files = platform::Machine::Current().Files();
    const auto failed = [&target] {
        return Fail("cannot write " + target + ": " + platform::SystemMessage(platform::GetLastError()));
    };
    const std::string folder = platform::ParentFolder(target);
    // The temporary file is made in the target's folder, or in the current folder when the target
    // has none, so the move stays in one folder.
    const auto temp = files.GetTempFileName(folder.empty() ? "." : folder, "lxp", 0);
    if (!temp)
        return failed();
    const std::string text = ToText();
    bool written = false;
    if (auto file = files.CreateFile(*temp, platform::GENERIC_WRITE, 0, platform::Disposition::CreateAlways)) {
        std::size_t count = 0;
        // A short write or a failed flush counts as a failure.
        written = file->Write(text.data(), text.size(), count) && count == text.size() && file->Flush();
    }
    // Only a complete temporary file replaces the original; the original is never deleted first.
    if (written && files.MoveFileEx(*temp, target, platform::MOVEFILE_REPLACE_EXISTING))
        return {};
    // The error is built before DeleteFile, so the last error it reports is that of the failed
    // step, not of the cleanup.
    auto failure = failed();
    files.DeleteFile(*temp);
    return failure;
}

void TPluggin::AddFile(std::string name, std::string path)
{
    Files.push_back({std::move(name), std::move(path)});
}

void TPluggin::AddIni(std::string name, std::string section, std::string key)
{
    Inis.push_back({std::move(name), std::move(section), std::move(key)});
}

void TPluggin::AddFolder(std::string name, std::string mask, std::uint8_t action)
{
    Folders.push_back({std::move(name), action, std::move(mask)});
}

void TPluggin::AddRegistry(std::string key, std::string mask, std::uint8_t action)
{
    RegistryEntries.push_back({std::move(key), action, std::move(mask)});
}

// Only the entry lists are cleared; the general fields are kept.
void TPluggin::Clear()
{
    Files.clear();
    Inis.clear();
    Folders.clear();
    RegistryEntries.clear();
}

} // namespace lumexa::cleaners
