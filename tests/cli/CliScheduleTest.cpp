/*
 * Checks lumexa-cli's schedule commands on a machine whose clock SetUp fixes at Wednesday 9
 * December 2026, 10:00, by writing the time into machine.ini. Each Cli call runs one command and
 * returns its exit code and output. Setting reads one stored item back through "settings get", so
 * every check of stored values goes through the command line too.
 */
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "CliFixture.h"
#include "support/TempDir.h"

namespace lumexa::app {
namespace {

// A machine whose clock stands at Wednesday 9 December 2026, 10:00.
class CliScheduleTest : public CliFixture
{
protected:
    void SetUp() override
    {
        CliFixture::SetUp();
        const std::string ini = Root() + "/machine.ini";
        std::string text = test::ReadHostFile(ini);
        // The fixture's machine.ini must already hold "fixed=". The date goes right after its six
        // characters, so the key takes this value.
        const std::size_t at = text.find("fixed=");
        ASSERT_NE(at, std::string::npos);
        text.insert(at + 6, "2026-12-09 10:00:00");
        test::WriteHostFile(ini, text);
    }
    // Returns the printed value with its trailing newline, which is why the checks compare against
    // "true\n" and the like.
    std::string Setting(int item) { return Cli({"settings", "get", std::to_string(item)}).out; }
};

TEST_F(CliScheduleTest, SetStoresWhatTheOptionsPageStoresAndShowTellsTheNextRun)
{
    const CliRun weekly =
        Cli({"schedule", "set", "--kind", "weekly", "--days", "mon,thu", "--every", "2", "--time", "18:30"});
    ASSERT_EQ(weekly.code, 0) << weekly.err;
    EXPECT_EQ(Setting(0), "true\n");
    EXPECT_EQ(Setting(1), "3\n");
    EXPECT_EQ(Setting(8), "2\n");
    EXPECT_EQ(Setting(10), "true\n");
    EXPECT_EQ(Setting(12), "false\n");
    EXPECT_EQ(Setting(13), "true\n");

    // Item 21 holds the last run, which show prints as month/day/year.
    ASSERT_EQ(Cli({"settings", "set", "21", "2026-12-07 09:00:00"}).code, 0); // a Monday
    const CliRun shown = Cli({"schedule", "show", "--json"});
    ASSERT_EQ(shown.code, 0) << shown.err;
    const auto doc = nlohmann::json::parse(shown.out);
    EXPECT_EQ(doc["lastRun"], "12/07/2026 09:00:00");
    // From the Monday 09:00 last run, the Monday/Thursday schedule every 2 weeks is expected next
    // on Thursday 17 December at 18:30.
    EXPECT_EQ(doc["nextRun"], "12/17/2026 18:30:00");
    EXPECT_EQ(doc["enabled"], true);

    // Hourly "every 3 hours" is the page's list index 2.
    ASSERT_EQ(Cli({"schedule", "set", "--kind", "hourly", "--every", "3"}).code, 0);
    EXPECT_EQ(Setting(4), "2\n");
    // Hourly every 3 hours from the 09:00 last run gives 12:00, which is later than the clock's
    // 10:00.
    EXPECT_EQ(Cli({"schedule", "show"}).out,
              "Enabled: yes\nLast Run: 12/07/2026 09:00:00\nNext Run: 12/07/2026 12:00:00\n");

    // A once-time that has passed shows as never, as on the page.
    ASSERT_EQ(Cli({"schedule", "set", "--kind", "once", "--date", "2026-12-09", "--time", "09:00"}).code, 0);
    EXPECT_EQ(nlohmann::json::parse(Cli({"schedule", "show", "--json"}).out)["nextRun"], "------------");

    ASSERT_EQ(Cli({"schedule", "off"}).code, 0);
    EXPECT_EQ(Setting(0), "false\n");
    ASSERT_EQ(Cli({"schedule", "on-startup", "on"}).code, 0);
    // The switch value is read in either case: "ON" sets item 24 just as "on" set item 23.
    ASSERT_EQ(Cli({"schedule", "on-shutdown", "ON"}).code, 0);
    EXPECT_EQ(Setting(23), "true\n");
    EXPECT_EQ(Setting(24), "true\n");
    ASSERT_EQ(Cli({"schedule", "on-startup", "off"}).code, 0);
    EXPECT_EQ(Setting(23), "false\n");
}

TEST_F(CliScheduleTest, BadOptionsAreUsageErrorsThatChangeNothing)
{
    ASSERT_EQ(Cli({"schedule", "set", "--kind", "daily", "--every", "3"}).code, 0);
    // A row with fewer than eight words leaves the rest null, and the inner loop skips those, so
    // each case passes only its own arguments.
    const char* cases[][8] = {
        {"schedule", "set", "--kind", "daily", "--every", "366"},
        {"schedule", "set", "--kind", "hourly", "--every", "24"},
        {"schedule", "set", "--kind", "weekly", "--every", "53", "--days", "mon"},
        {"schedule", "set", "--kind", "weekly"},
        {"schedule", "set", "--kind", "weekly", "--days", "mon,funday"},
        {"schedule", "set", "--kind", "once", "--date", "2026-02-30"},
        {"schedule", "set", "--kind", "daily", "--time", "25:00"},
        {"schedule", "set", "--kind", "monthly"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args;
        for (const char* arg : c)
            if (arg)
                args.emplace_back(arg);
        const CliRun run = Cli(args);
        // Exit code 2 marks a usage error. The last argument names the failing case in the
        // message.
        EXPECT_EQ(run.code, 2) << args.back() << ": " << run.err;
        EXPECT_FALSE(run.err.empty()) << args.back();
    }
    // Items 1 and 5 still hold what the daily "--every 3" set stored, so none of the rejected
    // commands wrote a setting.
    EXPECT_EQ(Setting(1), "2\n");
    EXPECT_EQ(Setting(5), "3\n");
}

} // namespace
} // namespace lumexa::app
