#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "CliFixture.h"
#include "platform/FileSystem.h"
#include "platform/Machine.h"
#include "platform/Registry.h"
#include "platform/Types.h"
#include "support/MachineTest.h"
#include "support/TempDir.h"

namespace lumexa::app {
namespace {

using Groups = std::vector<std::vector<std::string>>;

// lumexa-cli scan duplicates on a throwaway machine: files on drive C: (the machine's own) and a
// generated tree in a host folder beside it (drive Z:), compared there with jdupes.
class CliDuplicatesTest : public CliFixture
{
protected:
    std::string DriveC(const std::string& relative) const { return m_root + "/drive_c/" + relative; }
    void Put(const std::string& hostPath, const std::string& contents)
    {
        std::filesystem::create_directories(std::filesystem::path(hostPath).parent_path());
        test::WriteHostFile(hostPath, contents);
    }
    static Groups GroupsOf(const nlohmann::json& doc)
    {
        Groups groups;
        for (const auto& group : doc["groups"]) {
            groups.emplace_back();
            for (const auto& path : group["files"])
                groups.back().push_back(path);
        }
        return groups;
    }
    Groups ScanJson(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"scan", "duplicates", "--json"});
        const CliRun run = Cli(args);
        EXPECT_EQ(run.code, 0) << run.err;
        const nlohmann::json doc = nlohmann::json::parse(run.out, nullptr, false);
        EXPECT_TRUE(doc.is_object() && doc.size() == 1 && doc.contains("groups")) << run.out;
        return doc.is_object() ? GroupsOf(doc) : Groups{};
    }
    // Creation times of the machine's files, set through a second opening of the machine.
    void SetCreated(const std::vector<std::string>& paths, std::uint64_t ticks)
    {
        auto machine = test::OpenMachine(m_root);
        ASSERT_TRUE(machine);
        const platform::FileTime time{ticks};
        for (const std::string& path : paths)
            ASSERT_TRUE(machine->Files().SetFileTimes(path, &time, nullptr, nullptr)) << path;
    }
};

TEST_F(CliDuplicatesTest, JsonListsEverySetWholeAndTextListsWhatTheWizardLists)
{
    Put(DriveC("d/a/x.txt"), "one");
    Put(DriveC("d/b/x.txt"), "one");
    Put(DriveC("d/c/x.txt"), "one");
    Put(DriveC("d/a/y.txt"), "22");
    Put(DriveC("d/b/y.txt"), "22");
    Put(DriveC("d/b/z.txt"), "other");
    SetCreated({R"(C:\d\a\x.txt)",
                R"(C:\d\b\x.txt)",
                R"(C:\d\c\x.txt)",
                R"(C:\d\a\y.txt)",
                R"(C:\d\b\y.txt)",
                R"(C:\d\b\z.txt)"},
               128000000000000000ull);

    // The default rules (name, date and time) and "First file from dublicates" on.
    const Groups expected = {
        {R"(C:\d\b\y.txt)", R"(C:\d\a\y.txt)"},
        {R"(C:\d\c\x.txt)", R"(C:\d\b\x.txt)", R"(C:\d\a\x.txt)"},
    };
    EXPECT_EQ(ScanJson({R"(C:\d)"}), expected);
    const CliRun text = Cli({"scan", "duplicates", R"(C:\d)"});
    EXPECT_EQ(text.code, 0) << text.err;
    EXPECT_EQ(text.out,
              "2 C:\\d\\b\\y.txt\n3 C:\\d\\c\\x.txt\n3 C:\\d\\b\\x.txt\n3 file(s) in 2 duplicate set(s), 8 B\n");

    // Without "First file" the text lists every member; the JSON is the same.
    {
        auto machine = test::OpenMachine(m_root);
        ASSERT_TRUE(machine);
        ASSERT_TRUE(machine->Registry()
                        .Create(platform::HKEY_LOCAL_MACHINE, R"(Software\DoubleOption)")
                        ->SetDword("SkipFirst", 0));
    }
    EXPECT_EQ(ScanJson({R"(C:\d)"}), expected);
    const CliRun all = Cli({"scan", "duplicates", R"(C:\d)"});
    EXPECT_EQ(all.code, 0) << all.err;
    EXPECT_NE(all.out.find("5 file(s) in 2 duplicate set(s), 13 B\n"), std::string::npos) << all.out;

    // Rules given on the command line: by content, other names are duplicates too.
    Put(DriveC("d/c/renamed.txt"), "other");
    EXPECT_EQ(ScanJson({"--rules", "size,crc", R"(C:\d\b)", R"(C:\d\c)"}),
              (Groups{{R"(C:\d\c\renamed.txt)", R"(C:\d\b\z.txt)"}, {R"(C:\d\c\x.txt)", R"(C:\d\b\x.txt)"}}));
}

TEST_F(CliDuplicatesTest, RootsComeFromTheArgumentsTheStoredChoiceOrTheFixedDrives)
{
    for (const char* folder : {"a", "b", "n"}) {
        Put(DriveC(std::string("r/") + folder + "/same.dat"), "same content");
    }
    const std::vector<std::string> crc = {"--rules", "crc"};
    // Without roots: the machine's fixed drives, never Z: (the host).
    const Groups everywhere = ScanJson(crc);
    ASSERT_FALSE(everywhere.empty());
    for (const auto& group : everywhere)
        for (const std::string& path : group)
            EXPECT_EQ(path.substr(0, 2), "C:") << path;
    {
        auto machine = test::OpenMachine(m_root);
        ASSERT_TRUE(machine);
        auto& registry = machine->Registry();
        // The wizard's stored tree selection (a folder gone since is skipped)...
        ASSERT_TRUE(registry.Create(platform::HKEY_LOCAL_MACHINE, R"(Software\Drives\Double)")
                        ->SetString("Disk", R"(C:\r\a,C:\nowhere)"));
        // ... and the checked folders to search while "Folders Named..." is chosen.
        auto options = registry.Create(platform::HKEY_LOCAL_MACHINE, R"(Software\DoubleOption)");
        ASSERT_TRUE(options->SetString("inclFolder", R"(C:\r\n,C:\r\b)"));
        ASSERT_TRUE(options->SetString("cklFoldersSearch", "0,"));
        ASSERT_TRUE(options->SetDword("AllFolders", 0));
        ASSERT_TRUE(options->SetDword("FoldersNamed", 1));
    }
    EXPECT_EQ(ScanJson(crc), (Groups{{R"(C:\r\n\same.dat)", R"(C:\r\a\same.dat)"}}));
    // Named roots win over the stored ones.
    EXPECT_EQ(ScanJson({"--rules", "crc", R"(C:\r\b)", R"(C:\r\a)"}),
              (Groups{{R"(C:\r\a\same.dat)", R"(C:\r\b\same.dat)"}}));
}

TEST_F(CliDuplicatesTest, RulesAndRootsAreChecked)
{
    const struct
    {
        std::vector<std::string> args;
        int code;
        const char* message;
    } cases[] = {
        {{"scan", "duplicates", "--rules", ""}, 2, "every file would be a duplicate"},
        {{"scan", "duplicates", "--rules", " , "}, 2, "every file would be a duplicate"},
        {{"scan", "duplicates", "--rules", "size,colour"}, 2, "unknown rule \"colour\""},
        {{"scan", "duplicates", "--rules"}, 2, ""},
        {{"scan", "duplicates", R"(C:\nowhere)"}, 1, R"(C:\nowhere is not a folder)"},
    };
    for (const auto& c : cases) {
        const CliRun run = Cli(c.args);
        EXPECT_EQ(run.code, c.code) << c.args.back() << ": " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "") << c.args.back();
    }
    // Stored settings with no rule checked are refused too, rather than listing every file.
    {
        auto machine = test::OpenMachine(m_root);
        ASSERT_TRUE(machine);
        auto options = machine->Registry().Create(platform::HKEY_LOCAL_MACHINE, R"(Software\DoubleOption)");
        for (const char* rule : {"SameName", "SameDateTime", "SameSize", "SameCRC"})
            ASSERT_TRUE(options->SetDword(rule, 0));
    }
    const CliRun none = Cli({"scan", "duplicates", "C:\\"});
    EXPECT_EQ(none.code, 1);
    EXPECT_NE(none.err.find("no matching rule"), std::string::npos) << none.err;
    EXPECT_EQ(Cli({"scan", "duplicates", "--rules", "Name, DateTime", "C:\\"}).code, 0);
}

// jdupes' sets: blank-line separated groups of host paths.
Groups RunJdupes(const std::string& folder)
{
    Groups groups;
    const std::string command = "jdupes -r -q '" + folder + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return groups;
    std::string output;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    ::pclose(pipe);
    std::istringstream lines(output);
    std::string line;
    std::vector<std::string> current;
    while (std::getline(lines, line)) {
        if (line.empty()) {
            if (!current.empty())
                groups.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(line);
        }
    }
    if (!current.empty())
        groups.push_back(std::move(current));
    return groups;
}

bool HaveJdupes()
{
    return std::system("command -v jdupes >/dev/null 2>&1") == 0;
}

TEST_F(CliDuplicatesTest, SizeAndCrcFindTheSetsJdupesFinds)
{
    if (!HaveJdupes())
        GTEST_SKIP() << "jdupes is not installed (scripts/setup installs it)";
    // A tree with an extension on every name, no empty file, nothing on the default excluded
    // list and no links: originals, copies of a third of them under other names and folders,
    // and files of a shared size with other contents.
    const std::string tree = m_dir.Path() + "/tree";
    std::mt19937 random(20261213);
    auto content = [&](std::size_t size) {
        std::string text(size, '\0');
        for (char& c : text)
            c = static_cast<char>(random());
        return text;
    };
    std::vector<std::string> originals;
    const char* extensions[] = {".bin", ".txt", ".dat", ".jpg"};
    for (int i = 0; i < 150; ++i) {
        const std::size_t size = i % 5 == 0 ? 4096 : 1 + random() % 20000; // a fifth share one size
        originals.push_back(content(size));
        Put(tree + "/d" + std::to_string(i % 7) + "/s" + std::to_string(i % 3) + "/f" + std::to_string(i) +
                extensions[i % 4],
            originals.back());
    }
    for (int i = 0; i < 50; ++i) {
        const int source = (i * 37) % 150;
        Put(tree + "/copies" + std::to_string(i % 4) + "/c" + std::to_string(i) + extensions[(i + 1) % 4],
            originals[static_cast<std::size_t>(source)]);
    }

    const Groups jdupes = RunJdupes(tree);
    ASSERT_FALSE(jdupes.empty()) << "jdupes found nothing in " << tree;
    std::set<std::set<std::string>> expected;
    for (const auto& group : jdupes) {
        std::set<std::string> windows;
        for (const std::string& path : group)
            windows.insert(WindowsPathOf(path));
        expected.insert(windows);
    }
    const Groups ours = ScanJson({"--rules", "size,crc", WindowsPathOf(tree)});
    std::set<std::set<std::string>> found;
    for (const auto& group : ours)
        found.insert(std::set<std::string>(group.begin(), group.end()));
    EXPECT_EQ(found.size(), ours.size()) << "a set listed twice";
    EXPECT_EQ(found, expected);

    // The results order: sets by descending size.
    std::vector<std::uintmax_t> sizes;
    for (const auto& group : ours) {
        auto machine = test::OpenMachine(m_root);
        ASSERT_TRUE(machine);
        sizes.push_back(*machine->Files().GetFileSize(group.front()));
    }
    EXPECT_TRUE(std::is_sorted(sizes.rbegin(), sizes.rend()));
}

} // namespace
} // namespace lumexa::app
