#pragma once

#include <cstdint>
#include <string>

#include "cleaners/Pluggin.h"
#include "core/SecureCleaner.h"

// The cleaner of run slot 9: every selected plug-in of "Plugins", each bracketed by
// PluginStarted and PluginFinished and reported under item 120. The files, INI entries, folders
// and registry keys of a plug-in go in that order; file, INI and folder paths are expanded
// (%APPDATA%...) here, at erase time, with the machine's environment, registry keys never.
namespace lumexa::cleaners {

class TPluginCleaner : public core::TSecureCleaner
{
public:
    // Created suspended with the deletion settings of `source`; the other two arguments are
    // accepted for the run's sake and not used.
    TPluginCleaner(std::uint8_t source, bool createSuspended, std::uintptr_t window);
    ~TPluginCleaner() override;

protected:
    // Visits every plug-in file in the order found and runs the selected ones, then sets
    // Terminated. The item set is not consulted; a stop request ends the run between plug-ins.
    void Execute() override;

private:
    void CleanPlugin(const TPluggin& plugin);
    void EraseFile(const TPluggin::TFileInfo& file);
    void EraseIni(const TPluggin::TIniInfo& ini);
    // `mask` is the mask of the previous folder entry, which an unknown action takes again.
    void EraseFolder(const TPluggin::TFolderInfo& folder, std::string& mask);
    // Every file of the tree and every folder that ends up empty, dot-named folders included.
    void SweepWholeTree(const std::string& folder);
    void EraseRegistry(const TPluggin::TRegistryInfo& registry);
};

} // namespace lumexa::cleaners
