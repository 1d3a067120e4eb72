/*
 * Tests the plug-in wizard's helpers without a user interface: page order for a chosen set of
 * entry kinds, the size text, the rules that accept or refuse new rows, and saving a finished
 * plug-in. The row helpers return an empty string when they accept and a message id when they
 * refuse, so each case lists the id it expects. Saving runs on a simulated machine, to prove that
 * names unable to form a file in the plugins folder write nothing anywhere.
 */
#include "cleaners/PluginWizard.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cleaners/Plugins.h"
#include "platform/FileSystem.h"
#include "platform/Machine.h"
#include "support/MachineTest.h"

namespace lumexa::cleaners {
namespace {

// Short aliases for the kind bits, combined with | to say which entry pages the wizard shows.
constexpr std::uint8_t Files = TPluggin::KindFiles;
constexpr std::uint8_t Inis = TPluggin::KindInis;
constexpr std::uint8_t Folders = TPluggin::KindFolders;
constexpr std::uint8_t Registry = TPluggin::KindRegistry;

TEST(PluginWizardTest, PagesFollowTheKindsWanted)
{
    struct Case
    {
        std::uint8_t kinds;
        // From these cases the entry pages are 2 for files, 3 for INI entries, 4 for folders and 5
        // for registry keys; pages 0, 1 and 6 always appear.
        std::vector<int> forward; // from the general page to the summary
    };
    const Case cases[] = {
        {Files | Inis | Folders | Registry, {0, 1, 2, 3, 4, 5, 6}},
        {Folders, {0, 1, 4, 6}},
        {Files | Registry, {0, 1, 2, 5, 6}},
        {Inis, {0, 1, 3, 6}},
    };
    for (const Case& c : cases) {
        std::vector<int> forward{WizardGeneral};
        // Steps forward from the general page until the summary, then back from the summary; the
        // reversed back path must equal the forward one, so the two functions skip the same pages.
        while (forward.back() != WizardSummary)
            forward.push_back(NextWizardPage(forward.back(), c.kinds));
        EXPECT_EQ(forward, c.forward) << "kinds " << int(c.kinds);
        std::vector<int> back{WizardSummary};
        while (back.back() != WizardGeneral)
            back.push_back(PreviousWizardPage(back.back(), c.kinds));
        EXPECT_EQ(std::vector<int>(back.rbegin(), back.rend()), c.forward) << "kinds " << int(c.kinds);
    }
}

TEST(PluginWizardTest, SizeTextDividesOneUnitUp)
{
    // Below 1024 bytes the text is in KB, from 1024 in MB, from 1048576 in GB: 500/1024 rounds to
    // 0.49, 1023 rounds up to 1.00 KB, and 1024 shows as 0.00 MB.
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0.00 KB"},
        {500, "0.49 KB"},
        {1023, "1.00 KB"},
        {1024, "0.00 MB"},
        {524288, "0.50 MB"},
        {1048575, "1.00 MB"},
        {1048576, "0.00 GB"},
        {3221225472, "3.00 GB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(WizardSizeText(bytes), text) << "bytes = " << bytes;
}

TEST(PluginWizardTest, RowRules)
{
    TPluggin rows;
    EXPECT_EQ(AddFileRow(rows, "a.dat", R"(C:\A)"), "");
    // The same file in another case is accepted with an empty result but not stored a second time.
    EXPECT_EQ(AddFileRow(rows, "A.DAT", R"(c:\a)"), ""); // there already: not added twice
    EXPECT_EQ(rows.Files.size(), 1u);

    struct IniCase
    {
        const char* file;
        const char* section;
        const char* key;
        const char* refusal;
    };
    // Empty file, blank section and blank key each have their own id; a case-only duplicate of an
    // existing row is refused with strLX_MESSAGE552, unlike the file rows above.
    const IniCase inis[] = {
        {"", "S", "K", "strLX_MESSAGE549"},
        {R"(C:\a.ini)", "  ", "K", "strLX_MESSAGE550"},
        {R"(C:\a.ini)", "S", " ", "strLX_MESSAGE551"},
        {R"(C:\a.ini)", "S", "K", ""},
        {R"(c:\A.INI)", "s", "k", "strLX_MESSAGE552"},
    };
    for (const IniCase& c : inis)
        EXPECT_EQ(AddIniRow(rows, c.file, c.section, c.key), c.refusal) << c.file << "|" << c.section << "|" << c.key;
    EXPECT_EQ(rows.Inis.size(), 1u);

    struct MaskCase
    {
        const char* path;
        std::uint8_t action;
        const char* mask;
        const char* refusal;
    };
    // A folder row counts as a duplicate only when path, action and mask all match without regard
    // to case, so C:\F is accepted under three actions and two masks, four rows in all.
    const MaskCase folders[] = {
        {"", 0, "", "strLX_MESSAGE553"},
        {R"(C:\F)", DeleteFilesMask, " ", "strLX_MESSAGE554"},
        {R"(C:\F)", DeleteEntireDirectory, "*.log", ""}, // the mask is kept for action 2 only
        {R"(c:\f)", DeleteEntireDirectory, "", "strLX_MESSAGE552"},
        {R"(C:\F)", DeleteFilesSubDirUnder, "", ""},
        {R"(C:\F)", DeleteFilesMask, "*.log", ""},
        {R"(C:\F)", DeleteFilesMask, "*.LOG", "strLX_MESSAGE552"},
        {R"(C:\F)", DeleteFilesMask, "*.txt", ""},
    };
    for (const MaskCase& c : folders)
        EXPECT_EQ(AddFolderRow(rows, c.path, c.action, c.mask), c.refusal)
            << c.path << " " << int(c.action) << " " << c.mask;
    ASSERT_EQ(rows.Folders.size(), 4u);
    // The first row was added with "*.log" under DeleteEntireDirectory, and its mask was dropped.
    EXPECT_EQ(rows.Folders[0].Mask, "");

    // The same rules hold for keys: only DeleteSpecialValues needs and keeps a mask, so the
    // DeleteAll row stores an empty mask.
    const MaskCase keys[] = {
        {"", 0, "", "strLX_MESSAGE555"},
        {R"(HKEY_CURRENT_USER\Software\A)", DeleteSpecialValues, "", "strLX_MESSAGE556"},
        {R"(HKEY_CURRENT_USER\Software\A)", DeleteAll, "x*", ""},
        {R"(hkey_current_user\software\a)", DeleteAll, "", "strLX_MESSAGE552"},
        {R"(HKEY_CURRENT_USER\Software\A)", DeleteSpecialValues, "x*", ""},
        {R"(HKEY_CURRENT_USER\Software\A)", DeleteSpecialValues, "X*", "strLX_MESSAGE552"},
    };
    for (const MaskCase& c : keys)
        EXPECT_EQ(AddRegistryRow(rows, c.path, c.action, c.mask), c.refusal) << c.path << " " << int(c.action);
    ASSERT_EQ(rows.RegistryEntries.size(), 2u);
    EXPECT_EQ(rows.RegistryEntries[0].Mask, "");
}

class PluginWizardSaveTest : public test::MachineTest
{
};

TEST_F(PluginWizardSaveTest, SavesIntoPluginsUnderItsName)
{
    TPluggin plugin;
    plugin.Name = "My Player";
    plugin.AddFile("a.dat", R"(C:\A)");
    ASSERT_TRUE(SaveWizardPlugin(plugin));
    TPluggin read;
    ASSERT_TRUE(read.LoadFromFile(PluginsFolder() + "My Player.lxp"));
    // The file is found under PluginsFolder() as the plug-in's name plus ".lxp", and what is read
    // back equals the plug-in that was saved.
    EXPECT_EQ(read, plugin);
}

TEST_F(PluginWizardSaveTest, ANameThatCannotNameAFileInPluginsIsRefused)
{
    const std::string settings = R"(C:\Program Files\Lumexa\Settings)";
    const std::vector<std::string> before = Names(PluginsFolder());
    const std::vector<std::string> settingsBefore = Names(settings);
    // Refused: empty or blank names, path separators and "..", a colon, device names in any case,
    // a trailing dot or space, a control character, a wildcard, and 31 characters.
    for (const char* name : {"",
                             "   ",
                             R"(..\Settings\x)",
                             "../x",
                             "a:b",
                             "CON",
                             "nul",
                             "name.",
                             "name ",
                             "tab\tname",
                             "a*",
                             "123456789012345678901234567890X"}) {
        TPluggin plugin;
        plugin.Name = name;
        const platform::Status saved = SaveWizardPlugin(plugin);
        EXPECT_FALSE(saved) << "name = \"" << name << "\"";
    }
    // Both listings unchanged: a refused name writes nothing, neither in the plugins folder nor in
    // the Settings folder a "..\Settings" name would reach.
    EXPECT_EQ(Names(PluginsFolder()), before);
    EXPECT_EQ(Names(settings), settingsBefore);
    TPluggin longest;
    // Thirty characters is the longest name accepted.
    longest.Name = "123456789012345678901234567890";
    EXPECT_TRUE(SaveWizardPlugin(longest));
}

} // namespace
} // namespace lumexa::cleaners
