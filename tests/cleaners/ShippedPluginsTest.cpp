/*
 * Checks the library of plug-in definitions that ships embedded in the program. The first tests
 * check that every shipped file is installed into the plugins folder, loads, starts unselected,
 * falls under a category and reads back byte for byte as the writer would produce it. Its path
 * variables must be defined on the XP, Vista and 7 machines or be one of the host variables.
 * InstallShippedFiles must restore a deleted plug-in and keep an edited one.
 * ShippedHostPluginsTest then fills a throwaway host home and checks that each host plug-in, run
 * first as an analysis and then for real, erases exactly its listed traces and none of the user's
 * files.
 */
#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CleanerRun.h"
#include "cleaners/Pluggin.h"
#include "cleaners/PluginCleaner.h"
#include "cleaners/Plugins.h"
#include "core/Items.h"
#include "core/SecureDeleteOptions.h"
#include "core/ShippedFiles.h"
#include "platform/EmbeddedFile.h"
#include "platform/FileSystem.h"
#include "platform/Machine.h"
#include "platform/Shell.h"
#include "platform/Text.h"
#include "support/MachineTest.h"
#include "support/TempDir.h"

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

    // A file entry is its Path and Name joined by a backslash. INI and folder entries already
    // carry the full path in Name.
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
    // The minimum count stops an empty embedded list from making the equality below pass
    // trivially.
    ASSERT_GE(platform::ShippedPlugins().size(), 20u);
    std::vector<std::string> shipped;
    for (const platform::TEmbeddedFile& file : platform::ShippedPlugins())
        shipped.push_back(file.name);
    std::vector<std::string> installed = Names(PluginsFolder());
    // Both lists are sorted because the order of embedded files and the order of the folder
    // listing need not match.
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
        // Category filter positions are tried from 1 upwards, so position 0 alone never makes a
        // plug-in count as categorised.
        for (int position = 1; position < static_cast<int>(PluginCategoryFilters().size()); ++position)
            categorised = categorised || ListedUnderCategory(plugin, position);
        EXPECT_TRUE(categorised) << file.baseName << ": category " << plugin.Category;
        EXPECT_FALSE(plugin.Files.empty() && plugin.Inis.empty() && plugin.Folders.empty() &&
                     plugin.RegistryEntries.empty())
            << file.baseName;
        // Folder and registry action codes must not go past DeleteFilesMask and
        // DeleteSpecialValues.
        for (const auto& folder : plugin.Folders)
            EXPECT_LE(folder.Action, DeleteFilesMask) << file.baseName;
        for (const auto& registry : plugin.RegistryEntries) {
            EXPECT_LE(registry.Action, DeleteSpecialValues) << file.baseName;
            EXPECT_TRUE(registry.Key.starts_with("HKEY_CURRENT_USER\\Software\\")) << registry.Key;
        }
        // A host plug-in reaches the host only through the host variables, and never rewrites a
        // host file (an INI entry would write it back with CR LF).
        if (ActsOnHost(plugin)) {
            EXPECT_TRUE(plugin.Inis.empty()) << file.baseName;
            EXPECT_TRUE(plugin.RegistryEntries.empty()) << file.baseName;
            for (const std::string& path : Paths(plugin))
                EXPECT_TRUE(path.starts_with("%LUMEXA_HOST_")) << file.baseName << ": " << path;
        }
        // The file is exactly what the writer makes of it, so a tick on the page changes one line.
        EXPECT_EQ(ReadFile(file.path), plugin.ToText()) << file.baseName;
    }
}

TEST_F(ShippedPluginsTest, PathsNameOnlyVariablesTheXpVistaAnd7MachinesDefine)
{
    // Collects the union of the environment names across the three Windows versions, upper-cased
    // so that comparing them ignores case.
    std::set<std::string> defined;
    for (const platform::WindowsVersion version :
         {platform::WindowsVersion::WinXP, platform::WindowsVersion::Vista, platform::WindowsVersion::Win7}) {
        platform::CreateOptions options;
        options.version = version;
        RecreateMachine(options);
        for (const auto& [name, value] : machine().Shell().Environment())
            defined.insert(platform::UpperCase(name));
    }
    // The host user's folders are there only where the host has them, on every version alike.
    for (const char* host : {"LUMEXA_HOST_HOME", "LUMEXA_HOST_CACHE", "LUMEXA_HOST_CONFIG", "LUMEXA_HOST_DATA"})
        defined.insert(host);
    // Counts the variables seen, so the final check fails if no path used a variable and the loop
    // proved nothing.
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
        // Registry keys are matched literally, so a '%' in a key would never be expanded.
        for (const auto& registry : plugin.RegistryEntries)
            EXPECT_EQ(registry.Key.find('%'), std::string::npos) << registry.Key;
    }
    EXPECT_GT(variables, 0u);
}

// Ticking a plug-in rewrites its file. Winamp is then deleted, while VLC stays on disk in its
// ticked state.
TEST_F(ShippedPluginsTest, ADeletedShippedPluginComesBackUnselectedAndAnEditedOneIsKept)
{
    const std::string winamp = PluginsFolder() + "Winamp.lxp";
    const std::string vlc = PluginsFolder() + "VLC media player.lxp";
    const std::string shipped = ReadFile(winamp);
    ASSERT_TRUE(SetPluginSelected({"Winamp", winamp}, true));
    ASSERT_TRUE(machine().Files().DeleteFile(winamp));
    ASSERT_TRUE(SetPluginSelected({"VLC media player", vlc}, true));
    const std::string edited = ReadFile(vlc);

    // Reinstalling brings Winamp back with its shipped bytes, so the earlier tick is gone. VLC's
    // edited file is left as it was.
    ASSERT_TRUE(core::InstallShippedFiles(machine()));

    EXPECT_EQ(ReadFile(winamp), shipped);
    TPluggin plugin;
    ASSERT_TRUE(plugin.LoadFromFile(winamp));
    EXPECT_FALSE(plugin.Selected);
    EXPECT_EQ(ReadFile(vlc), edited);
}

// What each shipped host plug-in is to erase in a host home, relative to the home.
struct THostPluginCase
{
    std::string plugin;
    std::vector<std::string> traces;
};

const std::vector<THostPluginCase>& HostPluginCases()
{
    // Built once and shared by both host tests. The case names must match the plug-ins' base names
    // for FindPluginFile to find them.
    static const std::vector<THostPluginCase> cases = {
        {"Linux thumbnails",
         {".cache/thumbnails/normal/0a1b2c.png",
          ".cache/thumbnails/large/0a1b2c.png",
          ".cache/thumbnails/fail/gnome-thumbnail-factory/3d4e.png"}},
        {"Linux recently used files", {".local/share/recently-used.xbel"}},
        {"Linux bash history", {".bash_history"}},
        {"Linux zsh history", {".zsh_history", ".histfile"}},
        {"Linux Python history", {".python_history"}},
        {"Linux less history", {".lesshst"}},
        {"Linux Node.js REPL history", {".node_repl_history"}},
        {"Linux trash",
         {".local/share/Trash/files/report.odt",
          ".local/share/Trash/files/.notes",
          ".local/share/Trash/files/.old-config/settings.ini",
          ".local/share/Trash/info/report.odt.trashinfo",
          ".local/share/Trash/info/.notes.trashinfo",
          ".local/share/Trash/info/.old-config.trashinfo"}},
        {"Linux VLC", {".cache/vlc/art/artistalbum/Some Artist/Some Album/art.jpg", ".cache/vlc/art/arturl/5f2a/art"}},
        {"Linux GIMP", {".cache/GIMP/2.10/gimpswap.4242"}},
        {"Linux Inkscape", {".config/inkscape/cphistory.xml"}},
        {"Linux gedit", {".local/share/gedit/gedit-metadata.xml"}},
        {"Linux fontconfig cache", {".cache/fontconfig/0c4b1fd8-le64.cache-8", ".fontconfig/9e1d3a52-le64.cache-7"}},
        {"Linux Mesa shader cache",
         {".cache/mesa_shader_cache/index",
          ".cache/mesa_shader_cache/0a/1b2c3d",
          ".cache/mesa_shader_cache_db/mesa_cache.db",
          ".cache/mesa_shader_cache_sf/5e6f/mesa_cache.idx"}},
        {"Linux pip cache",
         {".cache/pip/http-v2/a/b/c/d/e/abcdef0123",
          ".cache/pip/wheels/ab/cd/example-1.0-py3-none-any.whl",
          ".cache/pip/selfcheck/2b3c.json"}},
        {"Linux npm cache",
         {".npm/_cacache/index-v5/ab/cd/0123abcd",
          ".npm/_cacache/content-v2/sha512/ab/cd/ef01",
          ".npm/_logs/2026-12-13T16_34_05_078Z-debug-0.log"}},
    };
    return cases;
}

// The user's own files beside the traces: documents, settings and other programs' data, some in
// the very folders the plug-ins act on. No plug-in may touch one of them.
const std::vector<std::string> UserFiles = {
    "Documents/report.odt",
    ".bashrc",
    ".zshrc",
    ".profile",
    ".npmrc",
    ".config/inkscape/preferences.xml",
    ".config/GIMP/2.10/gimprc",
    ".cache/GIMP/2.10/notes.txt",
    ".config/vlc/vlcrc",
    ".local/share/vlc/lua/extensions/mine.lua",
    ".local/share/gedit/plugins/mine.py",
    ".local/share/fonts/Mine.ttf",
    ".fontconfig/fonts.conf",
    ".config/pip/pip.conf",
    ".local/share/keyrings/login.keyring",
    ".cache/other-program/data.bin",
};

// m_home must be set before FillHome, HomeFiles or Clean are used.
class ShippedHostPluginsTest : public ShippedPluginsTest
{
protected:
    // A throwaway host home holding every case's traces and the user's files, each holding its
    // own relative path (so each has its own size), named as the host home of the machine.
    void FillHome()
    {
        // The home is wiped before each fill, so files a previous case erased come back.
        std::filesystem::remove_all(m_home);
        for (const THostPluginCase& c : HostPluginCases())
            for (const std::string& trace : c.traces)
                Write(trace);
        for (const std::string& file : UserFiles)
            Write(file);
    }

    void Write(const std::string& relative)
    {
        std::filesystem::create_directories(std::filesystem::path(m_home + "/" + relative).parent_path());
        // A file's content is its own relative path, so its size is that path's length. For
        // example ".bash_history" is 13 bytes.
        test::WriteHostFile(m_home + "/" + relative, relative);
    }

    // Every file in the home, relative to it.
    std::set<std::string> HomeFiles() const
    {
        std::set<std::string> files;
        // Besides listing files, this checks each one still holds its own path, so a file that was
        // rewritten rather than erased also fails.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_home))
            if (!entry.is_directory()) {
                const std::string relative = entry.path().lexically_relative(m_home).string();
                EXPECT_EQ(test::ReadHostFile(entry.path()), relative);
                files.insert(relative);
            }
        return files;
    }

    // Runs the plug-in cleaner with the given method and sorts what it reported, so it can be
    // compared with the sorted expected list.
    test::TCleanerRecord Clean(std::uint8_t method)
    {
        TPluginCleaner cleaner(0, true, 0);
        cleaner.Options.Method = method;
        test::TCleanerRecord record = test::RunCleaner(cleaner);
        std::sort(record.erased.begin(), record.erased.end());
        return record;
    }

    std::string m_home;
};

TEST_F(ShippedHostPluginsTest, EachHostPluginErasesExactlyItsFilesInAThrowawayHome)
{
    // The home is filled before canonical is taken, because std::filesystem::canonical needs the
    // path to exist. It also resolves links in the temp path, so the variable matches
    // WindowsPathOf of the same folder.
    m_home = tempDir() / "home/ann";
    FillHome();
    m_home = std::filesystem::canonical(m_home).string();
    platform::CreateOptions options;
    options.hostHome = m_home;
    RecreateMachine(options);
    ASSERT_EQ(machine().Shell().GetEnvironmentVariable("LUMEXA_HOST_HOME"), test::WindowsPathOf(m_home));

    // Every shipped host plug-in has its case, and only they are host plug-ins.
    std::set<std::string> hostPlugins;
    // A plug-in counts as a host plug-in only by ActsOnHost, and that set must equal the names in
    // HostPluginCases.
    for (const TPluginFile& file : PluginFiles()) {
        TPluggin plugin;
        ASSERT_TRUE(plugin.LoadFromFile(file.path));
        if (ActsOnHost(plugin))
            hostPlugins.insert(file.baseName);
    }
    std::set<std::string> covered;
    for (const THostPluginCase& c : HostPluginCases())
        covered.insert(c.plugin);
    EXPECT_EQ(hostPlugins, covered);
    EXPECT_GE(hostPlugins.size(), 15u);

    for (const THostPluginCase& c : HostPluginCases()) {
        SCOPED_TRACE(c.plugin);
        FillHome();
        const std::set<std::string> before = HomeFiles();
        std::vector<test::TErased> expected;
        for (const std::string& trace : c.traces)
            expected.push_back({test::WindowsPathOf(m_home + "/" + trace), core::ItemPlugins, true, trace.size()});
        std::sort(expected.begin(), expected.end());
        const auto file = FindPluginFile(c.plugin);
        ASSERT_TRUE(file);
        ASSERT_TRUE(SetPluginSelected(*file, true));

        // The analysis lists what the plug-in would erase, with sizes, and changes nothing.
        EXPECT_EQ(Clean(core::MethodAnalysis).erased, expected);
        EXPECT_EQ(HomeFiles(), before);

        // MethodNone really removes the traces: only they are gone afterwards, and every user file
        // and every other case's trace is still there.
        EXPECT_EQ(Clean(core::MethodNone).erased, expected);
        std::set<std::string> left = before;
        for (const std::string& trace : c.traces)
            left.erase(trace);
        EXPECT_EQ(HomeFiles(), left);

        // The plug-in is unticked again so the next case runs with only its own plug-in selected.
        ASSERT_TRUE(SetPluginSelected(*file, false));
    }
}

// No shipped plug-in is selected by default, so a cleaning run on a fresh machine erases nothing
// in the host home.
TEST_F(ShippedHostPluginsTest, NothingOfTheHostIsTouchedUntilAPluginIsTicked)
{
    m_home = tempDir() / "home/ann";
    FillHome();
    m_home = std::filesystem::canonical(m_home).string();
    platform::CreateOptions options;
    options.hostHome = m_home;
    RecreateMachine(options);
    const std::set<std::string> before = HomeFiles();
    EXPECT_TRUE(Clean(core::MethodNone).erased.empty());
    EXPECT_EQ(HomeFiles(), before);
}

} // namespace
} // namespace lumexa::cleaners
