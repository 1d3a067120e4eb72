/*
 * Checks the CLI's protector commands by running them through the fixture and reading numbered
 * settings back. `protector on` turns item 38 to true and copies the live start page into item 52.
 * `protector set` writes a field and its copy together, and `status --json` reports eight fields
 * with their live and protected values. `off` sets the flag to false again, and an unknown field
 * name is a usage error that leaves the flag untouched.
 */
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "CliFixture.h"

namespace lumexa::app {
namespace {

class CliProtectorTest : public CliFixture
{
protected:
    // The output keeps the trailing newline that `settings get` prints, so expected values end in
    // "\n".
    std::string Setting(int item) { return Cli({"settings", "get", std::to_string(item)}).out; }
};

TEST_F(CliProtectorTest, OnKeepsTheCurrentValuesAndSetChangesOneFieldAndItsCopy)
{
    ASSERT_EQ(Cli({"settings", "set", "44", "http://home.example/"}).code, 0);
    const CliRun on = Cli({"protector", "on"});
    ASSERT_EQ(on.code, 0) << on.err;
    EXPECT_EQ(Setting(38), "true\n");
    EXPECT_EQ(Setting(52), "http://home.example/\n") << "the live start page becomes the kept copy";
    EXPECT_EQ(Setting(39), Setting(47)) << "every field, the folders too";

    ASSERT_EQ(Cli({"protector", "set", "title", "My Browser"}).code, 0);
    EXPECT_EQ(Setting(45), "My Browser\n");
    EXPECT_EQ(Setting(53), "My Browser\n");

    const auto doc = nlohmann::json::parse(Cli({"protector", "status", "--json"}).out);
    EXPECT_EQ(doc["enabled"], true);
    // Fields are checked by position, so the status order is part of the contract: index 5 is
    // Start Page and index 6 holds the title.
    ASSERT_EQ(doc["fields"].size(), 8u);
    EXPECT_EQ(doc["fields"][5]["field"], "Start Page");
    EXPECT_EQ(doc["fields"][5]["protected"], "http://home.example/");
    EXPECT_EQ(doc["fields"][6]["live"], "My Browser");

    ASSERT_EQ(Cli({"protector", "off"}).code, 0);
    EXPECT_EQ(Setting(38), "false\n");
    // "Enabled: no\n" is exactly 12 characters, so only the first line of the text status is
    // compared.
    EXPECT_EQ(Cli({"protector", "status"}).out.substr(0, 12), "Enabled: no\n");
}

TEST_F(CliProtectorTest, AnUnknownFieldIsAUsageErrorThatChangesNothing)
{
    const CliRun run = Cli({"protector", "set", "Home", "x"});
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("no field Home"), std::string::npos) << run.err;
    // The fixture starts with the protector off, so false here shows that the failed set did not
    // turn it on.
    EXPECT_EQ(Setting(38), "false\n");
}

} // namespace
} // namespace lumexa::app
