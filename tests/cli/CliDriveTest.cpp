/*
 * Adds and removes extra drives of a throwaway machine with machine drive, backed by a host folder
 * named stick that SetUp creates. The first test follows a new drive from the command's output
 * into machine.ini, into machine info's JSON and through hostpath, then removes it again. The
 * second runs refused additions and removals and checks that machine.ini is left unchanged.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "CliFixture.h"
#include "platform/IniFile.h"
#include "support/MachineTest.h"
#include "support/TempDir.h"

namespace lumexa::app {
namespace {

class CliDriveTest : public CliFixture
{
protected:
    void SetUp() override
    {
        // The stick folder must exist for each test, because drive add refuses a path that is not
        // an existing folder.
        CliFixture::SetUp();
        std::filesystem::create_directory(m_stick);
    }

    // Read straight from the host file, so every check sees what the last CLI call wrote.
    std::string MachineIni() const { return test::ReadHostFile(Root() + "/machine.ini"); }

    std::string m_stick = Dir().Path() + "/stick";
};

TEST_F(CliDriveTest, AddedDriveIsKeptInMachineIniAndShownWithItsHostFolder)
{
    // A lower-case letter with a colon and a capitalised type are accepted; the output and
    // machine.ini show the letter E: and the type removable.
    const CliRun added = Cli({"machine", "drive", "add", "e:", m_stick, "--type", "Removable", "--label", "STICK"});
    ASSERT_EQ(added.code, 0) << added.err;
    // The drive keeps the canonical host path, so the checks compare against it and not against
    // m_stick as typed.
    const std::string canonical = std::filesystem::canonical(m_stick).string();
    EXPECT_EQ(added.out, "Drive E: (removable) is " + canonical + "\n");

    const platform::IniDocument ini = platform::IniDocument::Parse(MachineIni());
    EXPECT_EQ(ini.Get("drive.E", "type"), std::optional<std::string>("removable"));
    EXPECT_EQ(ini.Get("drive.E", "path"), std::optional<std::string>(canonical));
    EXPECT_EQ(ini.Get("drive.E", "label"), std::optional<std::string>("STICK"));
    // A drive added without a capacity gets 0 in machine.ini.
    EXPECT_EQ(ini.Get("drive.E", "capacity"), std::optional<std::string>("0"));

    const CliRun info = Cli({"machine", "info", "--json"});
    ASSERT_EQ(info.code, 0) << info.err;
    const auto json = nlohmann::json::parse(info.out);
    std::vector<std::string> letters;
    for (const auto& drive : json["drives"])
        letters.push_back(drive["letter"]);
    // E: is expected between C: and Z:, so index 1 below is the new drive.
    EXPECT_EQ(letters, (std::vector<std::string>{"C:", "E:", "Z:"}));
    EXPECT_EQ(json["drives"][1]["type"], "removable");
    EXPECT_EQ(json["drives"][1]["host"], canonical);

    // A file written through the new drive lands in the host folder.
    test::WriteHostFile(m_stick + "/a.txt", "on the stick");
    const CliRun host = Cli({"machine", "hostpath", "E:\\a.txt"});
    EXPECT_EQ(host.out, canonical + "/a.txt\n");

    const CliRun removed = Cli({"machine", "drive", "remove", "E:\\"});
    ASSERT_EQ(removed.code, 0) << removed.err;
    EXPECT_EQ(MachineIni().find("[drive.E]"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(m_stick + "/a.txt")) << "the folder itself is left alone";
}

TEST_F(CliDriveTest, RefusesWhatCannotBeADrive)
{
    std::filesystem::create_directories(Root() + "/inside");
    test::WriteHostFile(Dir().Path() + "/file.txt", "x");
    struct Case
    {
        std::vector<std::string> args;
        int code;
        std::string message;
    };
    const Case cases[] = {
        {{"add", "C:", m_stick}, 1, "C: is the machine's own drive"},
        {{"add", "Z", m_stick}, 1, "the machine already has a drive Z:"},
        {{"add", "1:", m_stick}, 2, "is no drive letter"},
        {{"add", "DD", m_stick}, 2, "is no drive letter"},
        {{"add", "D:", Dir().Path() + "/missing"}, 1, "is not an existing folder"},
        {{"add", "D:", Dir().Path() + "/file.txt"}, 1, "is not an existing folder"},
        {{"add", "D:", Root() + "/inside"}, 1, "lies in the machine's own folder"},
        {{"add", "D:", m_stick, "--type", "floppy"}, 2, "floppy"},
        {{"add", "D:", m_stick, "--label", std::string(40, 'L')}, 1, "at most 32 characters"},
        {{"remove", "C"}, 1, "cannot be removed"},
        {{"remove", "Q:"}, 1, "the machine has no drive Q:"},
    };
    // A snapshot taken before any case runs; the check at the end compares the file with it.
    const std::string before = MachineIni();
    for (const Case& c : cases) {
        std::vector<std::string> args{"machine", "drive"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliRun run = Cli(args);
        // Code 2 marks an argument that cannot be parsed, such as a bad letter or type; code 1
        // marks a well-formed request that the machine refuses.
        EXPECT_EQ(run.code, c.code) << c.args[0] << " " << c.args[1] << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.args[1] << "\n" << run.err;
    }
    EXPECT_EQ(MachineIni(), before) << "a refused change writes nothing";
}

} // namespace
} // namespace lumexa::app
