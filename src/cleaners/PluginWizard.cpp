/*
 * Keeps the wizard's rules apart from its window. Page stepping skips entry pages whose kind bit
 * is clear. Each Add*Row checks one row and refuses a duplicate, matched without case, before
 * appending it to the TPluggin that holds the rows. SaveWizardPlugin checks the name before
 * writing. Folder and registry rows keep a mask only for their masked action, and the duplicate
 * test relies on that.
 */
#include "cleaners/PluginWizard.h"

#include <algorithm>
#include <array>

#include "cleaners/Plugins.h"
#include "platform/Clock.h"
#include "platform/Machine.h"
#include "platform/Text.h"

namespace lumexa::cleaners {

namespace {

// The entry pages with the kind each stands for, in page order.
constexpr std::array<std::pair<int, std::uint8_t>, 4> EntryPages = {{
    {WizardFiles, TPluggin::KindFiles},
    {WizardInis, TPluggin::KindInis},
    {WizardFolders, TPluggin::KindFolders},
    {WizardRegistry, TPluggin::KindRegistry},
}};

// General, Kinds and Summary are always wanted; an entry page is wanted only when its bit is set
// in `kinds`.
bool Wanted(int page, std::uint8_t kinds)
{
    for (const auto& [entryPage, kind] : EntryPages)
        if (entryPage == page)
            return (kinds & kind) != 0;
    return true;
}

bool Same(std::string_view a, std::string_view b)
{
    return platform::EqualsNoCase(a, b);
}

// A folder or registry row is there already when it names the same folder or key with the same
// action and, for the masked action, the same mask; other actions keep no mask.
template <class TRow>
bool Present(const std::vector<TRow>& rows,
             std::string TRow::*name,
             const std::string& path,
             std::uint8_t action,
             std::uint8_t maskedAction,
             const std::string& mask)
{
    // For any other action the row must hold an empty mask, which is what AddFolderRow and
    // AddRegistryRow store for those actions.
    for (const TRow& row : rows)
        if (Same(row.*name, path) && row.Action == action &&
            (action == maskedAction ? Same(row.Mask, mask) : row.Mask.empty()))
            return true;
    return false;
}

} // namespace

int NextWizardPage(int page, std::uint8_t kinds)
{
    // Steps at least once. From Kinds with only KindFolders set, Files and Inis are skipped and
    // Folders (4) is returned; from Summary the step gives 7, which min brings back to 6.
    do
        ++page;
    while (page < WizardSummary && !Wanted(page, kinds));
    return std::min<int>(page, WizardSummary);
}

int PreviousWizardPage(int page, std::uint8_t kinds)
{
    // Stops at Kinds even when no kind is set: from Summary with kinds 0 it returns 1. From
    // General the step gives -1, which max raises to 0.
    do
        --page;
    while (page > WizardKinds && !Wanted(page, kinds));
    return std::max<int>(page, WizardGeneral);
}

std::string WizardSizeText(std::uint64_t bytes)
{
    const double size = static_cast<double>(bytes);
    const platform::Locale locale =
        platform::Machine::HasCurrent() ? platform::Machine::Current().Clock().UserLocale() : platform::Locale{};
    // The unit is one step above the size's range, so 524,288 bytes shows "0.50 MB".
    if (bytes < 1024)
        return platform::FormatFixed(size / 1024.0, 2, locale) + " KB";
    if (bytes < 1024 * 1024)
        return platform::FormatFixed(size / (1024.0 * 1024.0), 2, locale) + " MB";
    return platform::FormatFixed(size / (1024.0 * 1024.0 * 1024.0), 2, locale) + " GB";
}

std::string AddFileRow(TPluggin& rows, const std::string& name, const std::string& folder)
{
    // A duplicate, with name and folder matched without case, returns "" without appending;
    // nothing else is checked.
    for (const TPluggin::TFileInfo& row : rows.Files)
        if (Same(row.Name, name) && Same(row.Path, folder))
            return {};
    rows.AddFile(name, folder);
    return {};
}

std::string AddIniRow(TPluggin& rows, const std::string& file, const std::string& section, const std::string& key)
{
    if (file.empty())
        return "strLX_MESSAGE549";
    if (platform::Trim(section).empty())
        return "strLX_MESSAGE550";
    if (platform::Trim(key).empty())
        return "strLX_MESSAGE551";
    for (const TPluggin::TIniInfo& row : rows.Inis)
        if (Same(row.Name, file) && Same(row.Section, section) && Same(row.Key, key))
            return "strLX_MESSAGE552";
    rows.AddIni(file, section, key);
    return {};
}

std::string AddFolderRow(TPluggin& rows, const std::string& folder, std::uint8_t action, const std::string& mask)
{
    if (folder.empty())
        return "strLX_MESSAGE553";
    if (action == DeleteFilesMask && platform::Trim(mask).empty())
        return "strLX_MESSAGE554";
    if (Present(rows.Folders, &TPluggin::TFolderInfo::Name, folder, action, DeleteFilesMask, mask))
        return "strLX_MESSAGE552";
    // A mask typed for another action is dropped, so Present's empty-mask test holds for such
    // rows.
    rows.AddFolder(folder, action == DeleteFilesMask ? mask : std::string(), action);
    return {};
}

std::string AddRegistryRow(TPluggin& rows, const std::string& key, std::uint8_t action, const std::string& mask)
{
    if (key.empty())
        return "strLX_MESSAGE555";
    if (action == DeleteSpecialValues && platform::Trim(mask).empty())
        return "strLX_MESSAGE556";
    if (Present(rows.RegistryEntries, &TPluggin::TRegistryInfo::Key, key, action, DeleteSpecialValues, mask))
        return "strLX_MESSAGE552";
    rows.AddRegistry(key, action == DeleteSpecialValues ? mask : std::string(), action);
    return {};
}

platform::Status SaveWizardPlugin(const TPluggin& plugin)
{
    // The name is checked before it is joined into the path.
    if (platform::Status name = CheckPluginName(plugin.Name); !name)
        return name;
    return plugin.SaveToFile(PluginsFolder() + plugin.Name + ".lxp");
}

} // namespace lumexa::cleaners
