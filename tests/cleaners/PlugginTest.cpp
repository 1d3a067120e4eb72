/*
 * Checks TPluggin's text format in both directions. ToText and SaveToFile write a fixed tag layout
 * with indented value lines and CR LF endings, and LoadFromText and LoadFromFile read it back,
 * reporting failure through a Status message or through LoadError with a line number and reason.
 * Writing refuses values the reader could not return unchanged, and saving replaces the target
 * without leaving extra files. The reader ignores unknown and out-of-place lines but stops at a
 * bad Action value, keeping what it read before that line. Each test works in C:\Work, which SetUp
 * creates empty.
 */
#include "cleaners/Pluggin.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/FileSystem.h"
#include "platform/Machine.h"
#include "support/MachineTest.h"

namespace lumexa::cleaners {
namespace {

class PlugginTest : public test::MachineTest
{
protected:
    // Calls the base SetUp first so the simulated machine exists before the folder is created in
    // it.
    void SetUp() override
    {
        test::MachineTest::SetUp();
        ASSERT_TRUE(machine().Files().ForceDirectories(R"(C:\Work)"));
    }

    // Beside no other file, so that a temporary file left behind would show.
    const std::string path = R"(C:\Work\Player.lxp)";
};

// Lines joined with CR LF, each line ended.
std::string Lines(const std::vector<std::string>& lines)
{
    // Ends every line, the last one included, with CR LF, the same form the writer produces.
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// Holds one entry of each kind, two each of Folder and Registry with different actions, and leaves
// %APPDATA% unexpanded; used wherever a full definition is needed.
TPluggin Sample()
{
    TPluggin plugin;
    plugin.Name = "Player";
    plugin.Version = "1.2";
    plugin.Provider = "Me";
    plugin.Category = "1";
    plugin.Description = "Recent files of Player";
    plugin.Selected = true;
    plugin.AddFile("recent.dat", R"(%APPDATA%\Player)");
    plugin.AddIni(R"(%APPDATA%\Player\player.ini)", "Recent", "File1");
    plugin.AddFolder(R"(%APPDATA%\Player\Cache)", "", DeleteEntireDirectory);
    plugin.AddFolder(R"(%APPDATA%\Player\Logs)", "*.log", DeleteFilesMask);
    plugin.AddRegistry(R"(HKEY_CURRENT_USER\Software\Player\Recent)", "", DeleteOnlyValues);
    plugin.AddRegistry(R"(HKEY_CURRENT_USER\Software\Player)", "file*", DeleteSpecialValues);
    return plugin;
}

TEST_F(PlugginTest, WritesTheLayoutByteForByte)
{
    // Leaves Provider, Description and Selected at their defaults, so the test also pins how empty
    // strings and false are written.
    TPluggin plugin;
    plugin.Name = "Player";
    plugin.Version = "1.2";
    plugin.Category = "1";
    plugin.AddFile("recent.dat", R"(C:\Player)");
    plugin.AddIni(R"(C:\p.ini)", "S", "K");
    plugin.AddFolder(R"(C:\Cache)", "", DeleteEntireDirectory);
    plugin.AddRegistry(R"(HKEY_CURRENT_USER\Software\Player)", "a*", DeleteSpecialValues);
    // Every field is written even when empty: Selected false as 0, DeleteEntireDirectory as 0 and
    // DeleteSpecialValues as 4. Within an entry, the first field's value is indented one space
    // more than the other fields' values.
    const std::string expected = Lines({
        "<Pluggin>",
        "     <GeneralInfo>",
        "           <Name>",
        "                 Player",
        "           </Name>",
        "           <Version>",
        "                 1.2",
        "           </Version>",
        "           <Provider>",
        "                 ",
        "           </Provider>",
        "           <Category>",
        "                 1",
        "           </Category>",
        "           <Description>",
        "                 ",
        "           </Description>",
        "           <Selected>",
        "                 0",
        "           </Selected>",
        "     </GeneralInfo>",
        "     <File>",
        "          <Name>",
        "                recent.dat",
        "          </Name>",
        "          <Path>",
        R"(               C:\Player)",
        "          </Path>",
        "     </File>",
        "     <Ini>",
        "          <Name>",
        R"(                C:\p.ini)",
        "          </Name>",
        "          <Section>",
        "               S",
        "          </Section>",
        "          <Key>",
        "               K",
        "          </Key>",
        "     </Ini>",
        "     <Folder>",
        "          <Name>",
        R"(                C:\Cache)",
        "          </Name>",
        "          <Mask>",
        "               ",
        "          </Mask>",
        "          <Action>",
        "               0",
        "          </Action>",
        "     </Folder>",
        "     <Registry>",
        "          <Key>",
        R"(                HKEY_CURRENT_USER\Software\Player)",
        "          </Key>",
        "          <Mask>",
        "               a*",
        "          </Mask>",
        "          <Action>",
        "               4",
        "          </Action>",
        "     </Registry>",
        "</Pluggin>",
    });
    EXPECT_EQ(plugin.ToText(), expected);
    // SaveToFile returns a Status that tests as true on success, and the file then holds exactly
    // the ToText bytes.
    ASSERT_TRUE(plugin.SaveToFile(path));
    EXPECT_EQ(ReadFile(path), expected);
}

TEST_F(PlugginTest, WriteThenReadGivesTheSameDefinition)
{
    const TPluggin written = Sample();
    ASSERT_TRUE(written.SaveToFile(path));
    TPluggin read;
    ASSERT_TRUE(read.LoadFromFile(path));
    // The whole definition compares equal after the round trip.
    EXPECT_EQ(read, written);
    // Paths keep their variables: nothing is expanded on the way.
    EXPECT_EQ(read.Files.at(0).Path, R"(%APPDATA%\Player)");
    // Writing what was read gives the same bytes.
    EXPECT_EQ(read.ToText(), written.ToText());
}

TEST_F(PlugginTest, SavingReplacesTheFileAndLeavesNoTemporaryFile)
{
    WriteFile(path, "old");
    // Saving over an existing file replaces its contents completely.
    ASSERT_TRUE(Sample().SaveToFile(path));
    EXPECT_EQ(ReadFile(path), Sample().ToText());
    // Names lists the folder, so a leftover temporary file would appear as a second name.
    EXPECT_EQ(Names(R"(C:\Work)"), std::vector<std::string>{"Player.lxp"});
}

TEST_F(PlugginTest, AFailedSaveKeepsTheOldFileAndSaysWhy)
{
    WriteFile(path, "old");
    // A read-only target makes the save fail.
    ASSERT_TRUE(machine().Files().SetFileAttributes(path, platform::FILE_ATTRIBUTE_READONLY));
    const platform::Status saved = Sample().SaveToFile(path);
    ASSERT_FALSE(saved);
    // The message names the file and carries the system's reason.
    EXPECT_NE(saved.ErrorMessage().find(path), std::string::npos) << saved.ErrorMessage();
    EXPECT_NE(saved.ErrorMessage().find("Access is denied"), std::string::npos) << saved.ErrorMessage();
    // The old content survives, and no temporary file is left beside it.
    EXPECT_EQ(ReadFile(path), "old");
    EXPECT_EQ(Names(R"(C:\Work)"), std::vector<std::string>{"Player.lxp"});

    // A missing folder is not created to make the save succeed.
    const platform::Status nowhere = Sample().SaveToFile(R"(C:\Missing\Player.lxp)");
    EXPECT_FALSE(nowhere);
    EXPECT_FALSE(Exists(R"(C:\Missing)"));
}

TEST_F(PlugginTest, RefusesToWriteValuesTheReaderWouldNotGiveBack)
{
    struct Case
    {
        const char* description;
        const char* expected;
    };
    // A value with a line break would be split across two lines, and one whose trimmed text is a
    // tag would be read as that tag, so both are refused with these reasons.
    const Case cases[] = {
        {"two\r\nlines", "holds a line break"},
        {"lone\rreturn", "holds a line break"},
        {"</GeneralInfo>", "would read as a tag"},
        {"  <Name>  ", "would read as a tag"},
    };
    for (const Case& c : cases) {
        TPluggin plugin = Sample();
        plugin.Description = c.description;
        const platform::Status saved = plugin.SaveToFile(path);
        ASSERT_FALSE(saved) << c.description;
        EXPECT_NE(saved.ErrorMessage().find(c.expected), std::string::npos) << saved.ErrorMessage();
        // Refusal happens before anything is written, so the file is never created.
        EXPECT_FALSE(Exists(path));
    }
    TPluggin plain = Sample();
    // Text that only starts like a tag is written normally.
    plain.Description = "<b> is fine";
    EXPECT_TRUE(plain.SaveToFile(path));
}

TEST_F(PlugginTest, ReaderRules)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> lines;
        bool loaded;
        std::string name;
        std::vector<TPluggin::TFileInfo> files;
    };
    // In the first case, <name> is not Name, so x sits outside any field and is dropped, while
    // <path> becomes the value of the File's Name. In the third case, entry fields persist from
    // one block to the next, so b inherits C:\p.
    const Case cases[] = {
        {"tags of another case are not tags: their lines are values or nothing",
         {"<GeneralInfo>", "<name>", "x", "</GeneralInfo>", "<File>", "<Name>", "<path>", "</Name>", "</File>"},
         true,
         "",
         {{"<path>", ""}}},
        {"indentation, tabs and any line end are ignored",
         {"\t<GeneralInfo>  ", "  <Name>\r", "   \tPlayer \t", " </Name>", "</GeneralInfo>"},
         true,
         "Player",
         {}},
        {"a second <File> without <Path> takes the previous block's Path",
         {"<File>",
          "<Name>",
          "a",
          "</Name>",
          "<Path>",
          "C:\\p",
          "</Path>",
          "</File>",
          "<File>",
          "<Name>",
          "b",
          "</Name>",
          "</File>"},
         true,
         "",
         {{"a", "C:\\p"}, {"b", "C:\\p"}}},
        {"a later value line of the field replaces an earlier one",
         {"<File>", "<Name>", "a", "b", "</Name>", "</File>"},
         true,
         "",
         {{"b", ""}}},
        {"a value outside any field is ignored; an unclosed entry is dropped",
         {"<File>", "loose", "<Name>", "a", "</Name>", "</File>", "<File>", "<Name>", "c"},
         true,
         "",
         {{"a", ""}}},
        {"lines outside the sections are ignored", {"<Name>", "x", "</Name>", "<Pluggin>", "junk"}, true, "", {}},
    };
    for (const Case& c : cases) {
        TPluggin plugin;
        // Every case loads: the reader skips what it does not recognise instead of failing.
        EXPECT_EQ(plugin.LoadFromText(Lines(c.lines)), c.loaded) << c.what;
        EXPECT_EQ(plugin.Name, c.name) << c.what;
        EXPECT_EQ(plugin.Files, c.files) << c.what;
    }
}

TEST_F(PlugginTest, SelectedIsTrueOnlyForOne)
{
    // Only a value that trims to exactly 1 gives true; 01, true and an empty value give false.
    const std::pair<const char*, bool> cases[] = {
        {"1", true}, {"  1 ", true}, {"0", false}, {"01", false}, {"true", false}, {"", false}};
    for (const auto& [value, selected] : cases) {
        TPluggin plugin;
        ASSERT_TRUE(
            plugin.LoadFromText(Lines({"<GeneralInfo>", "<Selected>", value, "</Selected>", "</GeneralInfo>"})));
        EXPECT_EQ(plugin.Selected, selected) << "value = \"" << value << "\"";
    }
}

TEST_F(PlugginTest, ActionValues)
{
    struct Case
    {
        const char* line;
        bool loaded;
        int action;
    };
    // Leading spaces, tabs and a plus sign are accepted. Trailing text, empty or blank lines,
    // values outside 0 to 255, overflow and hex fail the load.
    const Case cases[] = {
        {"2", true, 2},
        {" 2", true, 2},
        {"\t 4", true, 4},
        {"+3", true, 3},
        {"255", true, 255},
        {"2 ", false, 0},
        {"2x", false, 0},
        {"", false, 0},
        {"   ", false, 0},
        {"256", false, 0},
        {"-1", false, 0},
        {"99999999999", false, 0},
        {"0x2", false, 0},
    };
    for (const Case& c : cases) {
        TPluggin plugin;
        // The Registry block comes after the Action, so its absence after a failure shows that
        // reading stopped there.
        const std::string text = Lines({"<Folder>",
                                        "<Name>",
                                        "C:\\a",
                                        "</Name>",
                                        "<Action>",
                                        c.line,
                                        "</Action>",
                                        "</Folder>",
                                        "<Registry>",
                                        "<Key>",
                                        "HKEY_USERS\\x",
                                        "</Key>",
                                        "</Registry>"});
        EXPECT_EQ(plugin.LoadFromText(text), c.loaded) << "line = \"" << c.line << "\"";
        if (c.loaded) {
            ASSERT_EQ(plugin.Folders.size(), 1u);
            EXPECT_EQ(plugin.Folders[0].Action, c.action) << "line = \"" << c.line << "\"";
            EXPECT_EQ(plugin.RegistryEntries.size(), 1u);
        } else {
            // Reading stops at the bad line: nothing after it is taken.
            EXPECT_TRUE(plugin.Folders.empty()) << "line = \"" << c.line << "\"";
            EXPECT_TRUE(plugin.RegistryEntries.empty());
            EXPECT_EQ(plugin.LoadError().line, 6) << "line = \"" << c.line << "\"";
            EXPECT_NE(plugin.LoadError().reason.find("bad Action"), std::string::npos) << plugin.LoadError().reason;
        }
    }
}

TEST_F(PlugginTest, WhatWasReadBeforeABadActionStays)
{
    TPluggin plugin;
    const std::string text =
        Lines({"<GeneralInfo>", "<Name>",         "Half",     "</Name>", "<Selected>", "1",
               "</Selected>",   "</GeneralInfo>", "<File>",   "<Name>",  "a",          "</Name>",
               "</File>",       "<Registry>",     "<Action>", "256",     "</Action>",  "</Registry>",
               "<File>",        "<Name>",         "b",        "</Name>", "</File>"});
    // 256 is outside 0..255, so loading fails.
    EXPECT_FALSE(plugin.LoadFromText(text));
    EXPECT_EQ(plugin.Name, "Half");
    EXPECT_TRUE(plugin.Selected);
    // The first File is kept; the second one, after the bad line, is not read.
    EXPECT_EQ(plugin.Files, (std::vector<TPluggin::TFileInfo>{{"a", ""}}));
    EXPECT_EQ(plugin.LoadError().line, 16);
    EXPECT_NE(plugin.LoadError().reason.find("outside 0..255"), std::string::npos) << plugin.LoadError().reason;
}

TEST_F(PlugginTest, LoadingClearsThePreviousDefinition)
{
    TPluggin plugin = Sample();
    // A nonzero Kinds value that loading must reset to 0.
    plugin.Kinds = TPluggin::KindFiles;
    ASSERT_TRUE(plugin.LoadFromText(Lines({"<GeneralInfo>", "<Version>", "9", "</Version>", "</GeneralInfo>"})));
    // Loading starts from an empty definition, so Sample's name and entries are gone even though
    // the text sets only Version.
    EXPECT_EQ(plugin.Name, "");
    EXPECT_EQ(plugin.Version, "9");
    EXPECT_FALSE(plugin.Selected);
    EXPECT_EQ(plugin.Kinds, 0);
    EXPECT_TRUE(plugin.Files.empty() && plugin.Inis.empty() && plugin.Folders.empty() &&
                plugin.RegistryEntries.empty());
}

TEST_F(PlugginTest, UnreadableFilesFailWithTheReason)
{
    TPluggin plugin = Sample();
    // A missing file fails, and the previous definition is cleared anyway, as the empty Name
    // shows.
    EXPECT_FALSE(plugin.LoadFromFile(R"(C:\Work\Missing.lxp)"));
    EXPECT_NE(plugin.LoadError().reason.find("cannot be read"), std::string::npos) << plugin.LoadError().reason;
    EXPECT_EQ(plugin.Name, "");

    // A file one byte over MaxFileSize is refused with a size reason.
    WriteFile(path, std::string(TPluggin::MaxFileSize + 1, ' '));
    EXPECT_FALSE(plugin.LoadFromFile(path));
    EXPECT_NE(plugin.LoadError().reason.find("larger than"), std::string::npos) << plugin.LoadError().reason;

    // A folder path also fails to load.
    EXPECT_FALSE(plugin.LoadFromFile(R"(C:\Program Files\Lumexa\Plugins)"));
}

TEST(PlugginActionNames, AreTheWizardsNames)
{
    // Folder and registry action numbers map to these names; a number with no name gives an empty
    // string.
    EXPECT_EQ(FolderActionName(DeleteEntireDirectory), "DeleteEntireDirectory");
    EXPECT_EQ(FolderActionName(DeleteFilesSubDirUnder), "DeleteFilesSubDirUnder");
    EXPECT_EQ(FolderActionName(DeleteFilesMask), "DeleteFilesMask");
    EXPECT_EQ(FolderActionName(3), "");
    EXPECT_EQ(RegistryActionName(DeleteAll), "DeleteAll");
    EXPECT_EQ(RegistryActionName(DeleteSubKeysAndValues), "DeleteSubKeysAndValues");
    EXPECT_EQ(RegistryActionName(DeleteOnlySubKeys), "DeleteOnlySubKeys");
    EXPECT_EQ(RegistryActionName(DeleteOnlyValues), "DeleteOnlyValues");
    EXPECT_EQ(RegistryActionName(DeleteSpecialValues), "DeleteSpecialValues");
    EXPECT_EQ(RegistryActionName(-1), "");
}

} // namespace
} // namespace lumexa::cleaners
