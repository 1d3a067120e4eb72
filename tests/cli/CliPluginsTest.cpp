/*
 * Runs the plugins subcommands: listing, ticking and unticking the shipped plug-in definitions,
 * showing and checking single definitions, and importing winapp2.ini sections as new definition
 * files. Definitions are .lxp files in the machine's Plugins folder. The fixture writes and reads
 * them by opening the machine afresh between CLI runs. Several tests compare files byte for byte
 * before and after a run to show that a refused or partial operation writes nothing.
 * cleaners::TPluggin builds definitions in memory and serializes them with ToText, and parses
 * written files back with LoadFromText.
 */
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "CliFixture.h"
#include "cleaners/Pluggin.h"
#include "platform/EmbeddedFile.h"
#include "platform/FileSystem.h"
#include "platform/Machine.h"
#include "support/MachineTest.h"

namespace lumexa::app {
namespace {

// The trailing backslash lets a bare file name be appended, as in Plugins + "Winamp.lxp", and lets
// "*.*" form a search pattern for the folder.
constexpr const char* Plugins = R"(C:\Program Files\Lumexa\Plugins\)";

class CliPluginsTest : public CliFixture
{
protected:
    // A host file beside the machine; its host path is what the user types.
    std::string HostFile(const std::string& name, const std::string& text)
    {
        const std::string path = Dir().Path() + "/" + name;
        // Binary mode keeps CRLF line ends exactly as given, so the line numbers the CLI reports
        // match the text.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::string MachineFile(const std::string& path)
    {
        auto machine = test::OpenMachine(Root());
        // "<no machine>" and "<missing>" equal no definition text, so a failed open or an absent
        // file shows up as a mismatch.
        return machine ? machine->Files().ReadWholeFile(path).value_or("<missing>") : "<no machine>";
    }

    std::vector<std::string> PluginNames()
    {
        std::vector<std::string> names;
        auto machine = test::OpenMachine(Root());
        // A falsy result means there is nothing to list. Otherwise the loop walks the entries with
        // Next until it reports the end, skipping "." and "..".
        auto found = machine->Files().FindFirstFile(std::string(Plugins) + "*.*");
        while (found) {
            if (found->Data().name != "." && found->Data().name != "..")
                names.push_back(found->Data().name);
            if (!found->Next())
                break;
        }
        return names;
    }

    void WritePlugin(const std::string& fileName, const std::string& text)
    {
        auto machine = test::OpenMachine(Root());
        // Writes straight into the Plugins folder, bypassing the CLI, so a definition can be
        // placed there exactly as given, malformed or not.
        ASSERT_TRUE(machine->Files().WriteWholeFileAtomic(Plugins + fileName, text));
    }
};

// A definition that stops at a bad Action after a first folder entry.
const std::string HalfPlugin = "<GeneralInfo>\r\n<Name>\r\nHalf\r\n</Name>\r\n</GeneralInfo>\r\n"
                               "<Folder>\r\n<Name>\r\nC:\\a\r\n</Name>\r\n<Action>\r\n0\r\n</Action>\r\n</Folder>\r\n"
                               "<Folder>\r\n<Name>\r\nC:\\b\r\n</Name>\r\n<Action>\r\n2 \r\n</Action>\r\n</Folder>\r\n";

TEST_F(CliPluginsTest, ListSelectAndUnselect)
{
    // The shipped definitions start unticked.
    CliRun run = Cli({"plugins", "list"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("[ ] Winamp  (Audio)\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("[ ] 7-Zip  (Utilities)\n"), std::string::npos) << run.out;

    // Names match regardless of case, and the output uses each plug-in's own spelling.
    run = Cli({"plugins", "select", "winamp", "7-Zip"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "selected Winamp\nselected 7-Zip\n");
    run = Cli({"plugins", "unselect", "7-zip"});
    ASSERT_EQ(run.code, 0) << run.err;

    run = Cli({"plugins", "list", "--json"});
    ASSERT_EQ(run.code, 0) << run.err;
    // Every entry must have loaded completely. After ticking Winamp and 7-Zip and unticking 7-Zip,
    // Winamp alone is selected.
    const nlohmann::json json = nlohmann::json::parse(run.out);
    int selected = 0;
    for (const auto& entry : json) {
        EXPECT_TRUE(entry["complete"].get<bool>()) << entry.dump();
        if (entry["selected"].get<bool>()) {
            ++selected;
            EXPECT_EQ(entry["name"], "Winamp");
            EXPECT_EQ(entry["category"], "Audio");
        }
    }
    EXPECT_EQ(selected, 1);
    // At least 20 definitions ship with the tool.
    EXPECT_GE(json.size(), 20u);
    // Ticking changes the Selected line only: ticked and unticked again, the file is as shipped.
    for (const platform::TEmbeddedFile& shipped : platform::ShippedPlugins()) {
        // Definitions never touched by this test must match as well, so neither list nor select
        // rewrites a file it does not tick.
        const std::string now = MachineFile(std::string(Plugins) + shipped.name);
        if (std::string(shipped.name) == "Winamp.lxp")
            EXPECT_NE(now, std::string(shipped.data, shipped.size));
        else
            EXPECT_EQ(now, std::string(shipped.data, shipped.size)) << shipped.name;
    }
}

TEST_F(CliPluginsTest, ListMarksThePluginsThatActOnTheHost)
{
    // Three user definitions test what the host mark means. Direct names a folder on z:, the drive
    // that reaches the host's file system. Variable keeps a file under %Lumexa_Host_Home%. Windows
    // uses only %APPDATA% and drive C:.
    cleaners::TPluggin direct;
    direct.Name = "Direct";
    direct.Category = "9";
    direct.AddFolder(R"(z:\home\ann\.cache\app)", "", cleaners::DeleteFilesSubDirUnder);
    WritePlugin("Direct.lxp", direct.ToText());
    cleaners::TPluggin variable;
    variable.Name = "Variable";
    variable.Category = "9";
    variable.AddFile("app.log", "%Lumexa_Host_Home%");
    // A registry entry beside the host file does not remove the host mark.
    variable.AddRegistry(R"(HKEY_CURRENT_USER\Software\App)", "", cleaners::DeleteAll);
    WritePlugin("Variable.lxp", variable.ToText());
    cleaners::TPluggin windows;
    windows.Name = "Windows";
    windows.Category = "9";
    windows.AddFolder(R"(%APPDATA%\App\Logs)", "", cleaners::DeleteEntireDirectory);
    // LUMEXA_HOST_HOME appearing in a file name whose folder is C:\Data does not count, so this
    // definition is expected to be unmarked.
    windows.AddFile("LUMEXA_HOST_HOME.txt", R"(C:\Data)");
    WritePlugin("Windows.lxp", windows.ToText());

    const CliRun run = Cli({"plugins", "list", "--json"});
    ASSERT_EQ(run.code, 0) << run.err;
    std::map<std::string, bool> host;
    for (const auto& entry : nlohmann::json::parse(run.out))
        host[entry["name"].get<std::string>()] = entry["host"].get<bool>();
    // Shipped definitions are checked alongside the three written here.
    const std::map<std::string, bool> expected = {{"Direct", true},
                                                  {"Variable", true},
                                                  {"Windows", false},
                                                  {"Winamp", false},
                                                  {"VLC media player", false},
                                                  {"Linux trash", true},
                                                  {"Linux thumbnails", true}};
    for (const auto& [name, acts] : expected) {
        ASSERT_TRUE(host.contains(name)) << name;
        EXPECT_EQ(host[name], acts) << name;
    }
}

TEST_F(CliPluginsTest, SelectRefusesUnknownNamesBeforeWritingAnything)
{
    // NoSuchPlugin is rejected before Winamp is ticked: the run fails with code 1 and Winamp is
    // still listed unticked.
    const CliRun run = Cli({"plugins", "select", "Winamp", "NoSuchPlugin"});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("no plug-in named \"NoSuchPlugin\""), std::string::npos) << run.err;
    EXPECT_NE(Cli({"plugins", "list"}).out.find("[ ] Winamp"), std::string::npos);
}

TEST_F(CliPluginsTest, APluginThatDidNotLoadCompletelyIsNeverRewritten)
{
    WritePlugin("Half.lxp", HalfPlugin);
    // Action "2 " with its trailing space is not a decimal number, so Half loads only up to its
    // first folder entry. Select refuses to save it, and the file keeps its exact bytes.
    CliRun run = Cli({"plugins", "select", "Half"});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("the selection of Half could not be saved"), std::string::npos) << run.err;
    // The error names the 19th line of HalfPlugin's text, the one holding "2 ". GeneralInfo takes
    // five CRLF lines, the first Folder eight, and "2 " is the sixth line of the second Folder.
    EXPECT_NE(run.err.find("line 19"), std::string::npos) << run.err;
    EXPECT_EQ(MachineFile(std::string(Plugins) + "Half.lxp"), HalfPlugin);

    run = Cli({"plugins", "list"});
    EXPECT_NE(run.out.find("[ ] Half  (did not load completely: line 19: bad Action \"2 \": not a decimal number)"),
              std::string::npos)
        << run.out;
    // show prints what did load, the C:\a folder whose action 0 appears as DeleteEntireDirectory,
    // but it exits with code 1 and a warning on stderr.
    run = Cli({"plugins", "show", "Half"});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.out.find("Folder: C:\\a (DeleteEntireDirectory)\n"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("did not load completely"), std::string::npos) << run.err;
}

TEST_F(CliPluginsTest, ShowKeepsPathsAsWritten)
{
    // Paths keep their %APPDATA% variables and backslashes as stored; show does not expand them.
    const CliRun run = Cli({"plugins", "show", "VLC media player"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("Name: VLC media player\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Category: Audio\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Selected: no\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("INI: %APPDATA%\\vlc\\vlc-qt-interface.ini [RecentsMRL] list\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Folder: %APPDATA%\\vlc\\art (DeleteEntireDirectory)\n"), std::string::npos) << run.out;
}

TEST_F(CliPluginsTest, CheckReportsErrorsWithLineNumbersAndWarnings)
{
    const std::string half = HostFile("half.lxp", HalfPlugin);
    // A load error is reported as path:line: message and exits with code 1.
    CliRun run = Cli({"plugins", "check", half});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, "lumexa-cli: " + half + ":19: bad Action \"2 \": not a decimal number\n");

    cleaners::TPluggin odd;
    odd.Name = "Odd";
    odd.Category = "Audio";
    // Each odd entry draws a warning without making the file invalid: a folder at a drive root,
    // folder action 7 outside 0..2, a bare registry root, registry action 9 outside 0..4, and a
    // registry path with no root key name. The category "Audio" is a name where a number is
    // expected.
    odd.AddFolder("%SystemDrive%\\", "", 0);
    odd.AddFolder("C:\\x", "", 7);
    odd.AddRegistry("HKEY_CURRENT_USER\\", "", 0);
    odd.AddRegistry("Software\\x", "", 9);
    const std::string path = HostFile("odd.lxp", odd.ToText());
    run = Cli({"plugins", "check", path});
    // Warnings alone keep exit code 0 and go to stdout, followed by a summary line with the entry
    // counts.
    ASSERT_EQ(run.code, 0) << run.err;
    for (const char* warning : {"the category \"Audio\" is not a category number",
                                "folder 1 (%SystemDrive%\\): a drive root",
                                "folder 2 (C:\\x): action 7 is not 0..2",
                                "registry 1 (HKEY_CURRENT_USER\\): names a whole root",
                                "registry 2 (Software\\x): action 9 is not 0..4",
                                "registry 2 (Software\\x): no root key name"})
        EXPECT_NE(run.out.find(warning), std::string::npos) << warning << "\n" << run.out;
    EXPECT_NE(run.out.find(": ok: \"Odd\", 0 files, 0 INI entries, 2 folders, 2 registry entries\n"), std::string::npos)
        << run.out;

    // An unreadable file fails with code 1.
    run = Cli({"plugins", "check", Dir().Path() + "/missing.lxp"});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("cannot be read"), std::string::npos) << run.err;
}

TEST_F(CliPluginsTest, UsageErrors)
{
    // Each command without its required argument, and an unknown option, is a usage error with
    // code 2.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"plugins"},
                                                                                      {"plugins", "select"},
                                                                                      {"plugins", "show"},
                                                                                      {"plugins", "check"},
                                                                                      {"plugins", "import-winapp2"},
                                                                                      {"plugins", "list", "--bogus"}})
        EXPECT_EQ(Cli(args).code, 2) << args.back();
}

// [Player *] has four entries, of which FileKey2 cannot map. [Viewer] has one registry key and a
// Section line. [Nothing] has one file entry under a variable with no counterpart, so it imports
// nothing.
const std::string Winapp2 = "; winapp2.ini for the tests\r\n"
                            "[Player *]\r\n"
                            "LangSecRef=3023\r\n"
                            "Detect=HKCU\\Software\\Player\r\n"
                            "FileKey1=%AppData%\\Player|recent.dat\r\n"
                            "FileKey2=%AppData%\\Player\\Logs|*.log\r\n"
                            "FileKey3=%AppData%\\Player\\Cache|*.*|RECURSE\r\n"
                            "RegKey1=HKCU\\Software\\Player|LastFile\r\n"
                            "\r\n"
                            "[Viewer]\r\n"
                            "Section=Graphics\r\n"
                            "RegKey1=HKCU\\Software\\Viewer\\MRU\r\n"
                            "\r\n"
                            "[Nothing]\r\n"
                            "FileKey1=%Pictures%\\x|a.dat\r\n";

TEST_F(CliPluginsTest, ImportWinapp2WritesUnselectedPluginsAndListsWhatItSkipped)
{
    const std::string file = HostFile("winapp2.ini", Winapp2);
    // Each section is reported with its line in the ini, and each unmapped entry is listed as
    // skipped. Player.lxp gets 3 of its 4 entries, and its file name drops the " *" of the section
    // name. [Nothing] is skipped whole because none of its entries maps.
    CliRun run = Cli({"plugins", "import-winapp2", file});
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string expected =
        "imported [Player *] (line 2) as C:\\Program Files\\Lumexa\\Plugins\\Player.lxp: 3 entries\n"
        "  skipped line 6: FileKey2=%AppData%\\Player\\Logs|*.log: the mask \"*.log\" without RECURSE: a plug-in "
        "folder entry always sweeps subfolders too, which is wider\n"
        "imported [Viewer] (line 10) as C:\\Program Files\\Lumexa\\Plugins\\Viewer.lxp: 1 entries\n"
        "skipped [Nothing] (line 14): no entry maps exactly\n"
        "  skipped line 15: FileKey1=%Pictures%\\x|a.dat: the variable %Pictures% has no counterpart on this "
        "machine\n";
    EXPECT_EQ(run.out, expected);

    cleaners::TPluggin player;
    // Imports are written unticked. FileKey1 becomes the file entry, with %AppData% rewritten as
    // %APPDATA%. FileKey3, with RECURSE, becomes the one folder entry. RegKey1's value name
    // LastFile becomes the registry mask.
    ASSERT_TRUE(player.LoadFromText(MachineFile(std::string(Plugins) + "Player.lxp")));
    EXPECT_FALSE(player.Selected);
    EXPECT_EQ(player.Files, (std::vector<cleaners::TPluggin::TFileInfo>{{"recent.dat", "%APPDATA%\\Player"}}));
    EXPECT_EQ(player.Folders.size(), 1u);
    EXPECT_EQ(player.RegistryEntries.at(0).Mask, "LastFile");
    cleaners::TPluggin viewer;
    ASSERT_TRUE(viewer.LoadFromText(MachineFile(std::string(Plugins) + "Viewer.lxp")));
    // Section=Graphics comes out as category "6".
    EXPECT_EQ(viewer.Category, "6");

    // An existing file is kept unless --force; --only narrows the import.
    run = Cli({"plugins", "import-winapp2", file, "--only", "Viewer"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "kept C:\\Program Files\\Lumexa\\Plugins\\Viewer.lxp: it exists (--force replaces it)\n");
    // --only matches section names regardless of case, as "viewer" shows, and --force overwrites
    // the existing file.
    run = Cli({"plugins", "import-winapp2", file, "--only", "viewer", "--force"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out.rfind("imported [Viewer]", 0), 0u) << run.out;

    // An --only name that matches no section is an error with code 1.
    run = Cli({"plugins", "import-winapp2", file, "--only", "Absent"});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("no section named \"Absent\""), std::string::npos) << run.err;
}

TEST_F(CliPluginsTest, AMalformedWinapp2FileWritesNothing)
{
    const std::vector<std::string> before = PluginNames();
    // The file holds a good section, then a header missing its closing bracket, then a line that
    // is neither KEY=VALUE nor a comment.
    const std::string file = HostFile("bad.ini", "[Good]\r\nRegKey1=HKCU\\Software\\Good\r\n[Broken\r\nstray line\r\n");
    const CliRun run = Cli({"plugins", "import-winapp2", file});
    EXPECT_EQ(run.code, 1);
    // Both faults are reported, each with its line in the file, so parsing goes on past the first.
    // Any fault stops the whole import, so even [Good] is not written.
    EXPECT_NE(run.err.find(file + ":3: a section header without its ]: [Broken\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(file + ":4: neither a section, a comment nor KEY=VALUE: stray line\n"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("nothing was written"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    // The Plugins folder lists the same names before and after, so no file was added.
    EXPECT_EQ(PluginNames(), before);
}

} // namespace
} // namespace lumexa::app
