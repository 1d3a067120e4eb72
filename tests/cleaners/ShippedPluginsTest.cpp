#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cleaners/Pluggin.h"
#include "cleaners/Plugins.h"
#include "core/ShippedFiles.h"
#include "platform/EmbeddedFile.h"
#include "platform/FileSystem.h"
#include "platform/Machine.h"
#include "platform/Shell.h"
#include "platform/Text.h"
#include "support/MachineTest.h"

namespace lumexa::cleaners {
namespace {

class ShippedPluginsTest : public test::MachineTest
{
protected:
    // The %NAME% variables of a path, upper-cased.
    static std::vector<std::string> Variables(const std::string& path)
    {
        std::vector<std::string> names;
        for (std::size_t open = path.find('%'); open != std::string::npos;) {
            const std::size_t close = path.find('%', open + 1);
            if (close == std::string::npos)
                break;
            names.push_back(platform::UpperCase(path.substr(open + 1, close - open - 1)));
            open = path.find('%', close + 1);
        }
        return names;
    }

    static std::vector<std::string> Paths(const TPluggin& plugin)
    {
        std::vector<std::string> paths;
        for (const auto& file : plugin.Files)
            paths.push_back(file.Path + "\\" + file.Name);
        for (const auto& ini : plugin.Inis)
            paths.push_back(ini.Name);
        for (const auto& folder : plugin.Folders)
            paths.push_back(folder.Name);
        return paths;
    }
};

TEST_F(ShippedPluginsTest, AMachineIsCreatedWithTheWholeLibrary)
{
    ASSERT_GE(platform::ShippedPlugins().size(), 20u);
    std::vector<std::string> shipped;
    for (const platform::TEmbeddedFile& file : platform::ShippedPlugins())
        shipped.push_back(file.name);
    std::vector<std::string> installed = Names(PluginsFolder());
    std::sort(shipped.begin(), shipped.end());
    std::sort(installed.begin(), installed.end());
    EXPECT_EQ(installed, shipped);
}

TEST_F(ShippedPluginsTest, EveryShippedPluginIsATrueUnselectedDefinition)
{
    for (const TPluginFile& file : PluginFiles()) {
        TPluggin plugin;
        ASSERT_TRUE(plugin.LoadFromFile(file.path)) << file.baseName << ": " << plugin.LoadError().reason;
        EXPECT_EQ(plugin.Name, file.baseName);
        EXPECT_TRUE(CheckPluginName(plugin.Name)) << file.baseName;
        EXPECT_FALSE(plugin.Selected) << file.baseName;
        EXPECT_FALSE(platform::Trim(plugin.Description).empty()) << file.baseName;
        EXPECT_LE(plugin.Description.size(), 80u) << file.baseName; // the wizard's limit
        bool categorised = false;
        for (int position = 1; position < static_cast<int>(PluginCategoryFilters().size()); ++position)
            categorised = categorised || ListedUnderCategory(plugin, position);
        EXPECT_TRUE(categorised) << file.baseName << ": category " << plugin.Category;
        EXPECT_FALSE(plugin.Files.empty() && plugin.Inis.empty() && plugin.Folders.empty() &&
                     plugin.RegistryEntries.empty())
            << file.baseName;
        for (const auto& folder : plugin.Folders)
            EXPECT_LE(folder.Action, DeleteFilesMask) << file.baseName;
        for (const auto& registry : plugin.RegistryEntries) {
            EXPECT_LE(registry.Action, DeleteSpecialValues) << file.baseName;
            EXPECT_TRUE(registry.Key.starts_with("HKEY_CURRENT_USER\\Software\\")) << registry.Key;
        }
        // The file is exactly what the writer makes of it, so a tick on the page changes one line.
        EXPECT_EQ(ReadFile(file.path), plugin.ToText()) << file.baseName;
    }
}

TEST_F(ShippedPluginsTest, PathsNameOnlyVariablesTheXpVistaAnd7MachinesDefine)
{
    std::set<std::string> defined;
    for (const platform::WindowsVersion version :
         {platform::WindowsVersion::WinXP, platform::WindowsVersion::Vista, platform::WindowsVersion::Win7}) {
        platform::CreateOptions options;
        options.version = version;
        RecreateMachine(options);
        for (const auto& [name, value] : machine().Shell().Environment())
            defined.insert(platform::UpperCase(name));
    }
    std::size_t variables = 0;
    for (const TPluginFile& file : PluginFiles()) {
        TPluggin plugin;
        ASSERT_TRUE(plugin.LoadFromFile(file.path));
        for (const std::string& path : Paths(plugin)) {
            for (const std::string& name : Variables(path)) {
                ++variables;
                EXPECT_TRUE(defined.contains(name)) << file.baseName << ": %" << name << "% in " << path;
            }
            // Every path starts from a variable or a drive: none is taken from the current folder.
            EXPECT_TRUE(path.starts_with("%") || (path.size() > 2 && path[1] == ':')) << path;
        }
        for (const auto& registry : plugin.RegistryEntries)
            EXPECT_EQ(registry.Key.find('%'), std::string::npos) << registry.Key;
    }
    EXPECT_GT(variables, 0u);
}

TEST_F(ShippedPluginsTest, ADeletedShippedPluginComesBackUnselectedAndAnEditedOneIsKept)
{
    const std::string winamp = PluginsFolder() + "Winamp.lxp";
    const std::string vlc = PluginsFolder() + "VLC media player.lxp";
    const std::string shipped = ReadFile(winamp);
    ASSERT_TRUE(SetPluginSelected({"Winamp", winamp}, true));
    ASSERT_TRUE(machine().Files().DeleteFile(winamp));
    ASSERT_TRUE(SetPluginSelected({"VLC media player", vlc}, true));
    const std::string edited = ReadFile(vlc);

    ASSERT_TRUE(core::InstallShippedFiles(machine()));

    EXPECT_EQ(ReadFile(winamp), shipped);
    TPluggin plugin;
    ASSERT_TRUE(plugin.LoadFromFile(winamp));
    EXPECT_FALSE(plugin.Selected);
    EXPECT_EQ(ReadFile(vlc), edited);
}

} // namespace
} // namespace lumexa::cleaners
