#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cleaners/Pluggin.h"
#include "platform/Result.h"

// The rules of the "Plug-ins Wizard" that need no window: the order of its pages, the size text
// of the files page, when a row may be added to one of the four lists (the rows live in a
// TPluggin until "Save") and the save itself. The window only shows them.
namespace lumexa::cleaners {

enum TWizardPage : int
{
    WizardGeneral = 0,
    WizardKinds = 1,
    WizardFiles = 2,
    WizardInis = 3,
    WizardFolders = 4,
    WizardRegistry = 5,
    WizardSummary = 6,
};

// The page "Next" and "Back" lead to from `page`, skipping the entry pages whose kind
// (TPluggin::TKind bits) is not wanted.
int NextWizardPage(int page, std::uint8_t kinds);
int PreviousWizardPage(int page, std::uint8_t kinds);

// The files page's size column: below 1,024 bytes the size in kilobytes, below 1 MiB in
// megabytes, otherwise in gigabytes, always with two decimals (a 500-byte file shows
// "0.49 KB").
std::string WizardSizeText(std::uint64_t bytes);

// Each Add* appends a row unless the wizard refuses it, and returns the message key of the
// refusal ("" when the row was added, or, for a file, already there).
std::string AddFileRow(TPluggin& rows, const std::string& name, const std::string& folder);
std::string AddIniRow(TPluggin& rows, const std::string& file, const std::string& section, const std::string& key);
std::string AddFolderRow(TPluggin& rows, const std::string& folder, std::uint8_t action, const std::string& mask);
std::string AddRegistryRow(TPluggin& rows, const std::string& key, std::uint8_t action, const std::string& mask);

// Writes `plugin` to "Plugins\" + Name + ".lxp", replacing a file of that name. The whole name
// is checked first (CheckPluginName), so a typed, pasted or loaded name never writes outside
// "Plugins".
platform::Status SaveWizardPlugin(const TPluggin& plugin);

} // namespace lumexa::cleaners
