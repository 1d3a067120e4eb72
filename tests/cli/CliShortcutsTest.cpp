/*
 * Exercises lumexa-cli's shortcut make and read commands and the shortcut scan on a machine whose
 * C: drive lies under drive_c in the fixture root. Links are made through the commands and read
 * back as text or JSON. Damaged links are written as raw host files with Put. The scan test checks
 * that only broken and unreadable links are listed.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "CliFixture.h"
#include "support/TempDir.h"

namespace lumexa::app {
namespace {

// lumexa-cli shortcut make/read and scan shortcuts on a throwaway machine (Windows XP, user
// "ann").
class CliShortcutsTest : public CliFixture
{
protected:
    const std::string m_desktop = "C:\\Documents and Settings\\ann\\Desktop";
    // The same Desktop as m_desktop, seen from the host, for writing files the commands have not
    // made.
    const std::string m_hostDesktop = m_root + "/drive_c/Documents and Settings/ann/Desktop";
    void Put(const std::string& hostPath, const std::string& contents)
    {
        // Makes any missing parent folders, so a file can be put in a folder the machine does not
        // have yet.
        std::filesystem::create_directories(std::filesystem::path(hostPath).parent_path());
        test::WriteHostFile(hostPath, contents);
    }
};

TEST_F(CliShortcutsTest, MakeWritesALinkThatReadShows)
{
    const CliRun made = Cli({"shortcut",
                             "make",
                             m_desktop + "\\App.lnk",
                             "C:\\Program Files\\App\\app.exe",
                             "--args",
                             "--fast",
                             "--workdir",
                             "C:\\Program Files\\App",
                             "--description",
                             "The app"});
    ASSERT_EQ(made.code, 0) << made.err;
    // make prints the link and the target joined by " -> ".
    EXPECT_EQ(made.out, m_desktop + "\\App.lnk -> C:\\Program Files\\App\\app.exe\n");

    const CliRun text = Cli({"shortcut", "read", m_desktop + "\\App.lnk"});
    ASSERT_EQ(text.code, 0) << text.err;
    EXPECT_EQ(text.out,
              "Target: C:\\Program Files\\App\\app.exe\nArguments: --fast\nWorking directory: C:\\Program "
              "Files\\App\nDescription: The app\n");

    // A UNC target: read gives it back as networkPath and leaves localPath empty.
    ASSERT_EQ(Cli({"shortcut", "make", m_desktop + "\\Share.lnk", "\\\\server\\share\\report.doc"}).code, 0);
    const CliRun json = Cli({"shortcut", "read", m_desktop + "\\Share.lnk", "--json"});
    ASSERT_EQ(json.code, 0) << json.err;
    const auto doc = nlohmann::json::parse(json.out);
    EXPECT_EQ(doc["target"], "\\\\server\\share\\report.doc");
    EXPECT_EQ(doc["networkPath"], "\\\\server\\share\\report.doc");
    EXPECT_EQ(doc["localPath"], "");
    EXPECT_EQ(doc["advertised"], false);
}

TEST_F(CliShortcutsTest, BadLinksAndArgumentsFail)
{
    Put(m_hostDesktop + "/damaged.lnk", "garbage");
    // Each case gives the arguments, the expected exit code and a part of stderr. The last case's
    // empty part is always found, so only its code is checked.
    const struct
    {
        std::vector<std::string> args;
        int code;
        const char* message;
    } cases[] = {
        {{"shortcut", "read", m_desktop + "\\damaged.lnk"}, 1, "not a shell link"},
        {{"shortcut", "read", m_desktop + "\\missing.lnk"}, 1, "cannot be read"},
        {{"shortcut", "make", "C:\\No Such Folder\\a.lnk", "C:\\a.exe"}, 1, "does not exist"},
        {{"shortcut", "make", m_desktop, "C:\\a.exe"}, 1, "is a folder"},
        {{"shortcut", "make", m_desktop + "\\a.lnk", "\\\\server"}, 1, "server and a share"},
        {{"shortcut", "make", m_desktop + "\\a.lnk"}, 2, "TARGET"},
        {{"shortcut", "read"}, 2, "LINK"},
        {{"shortcut"}, 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        const CliRun run = Cli(c.args);
        EXPECT_EQ(run.code, c.code) << run.out << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // None of the failing make cases left a link behind.
    EXPECT_FALSE(std::filesystem::exists(m_hostDesktop + "/a.lnk"));
}

TEST_F(CliShortcutsTest, ScanListsBrokenAndDamagedLinksOnly)
{
    Put(m_root + "/drive_c/Data/here.txt", "x");
    ASSERT_EQ(Cli({"shortcut", "make", m_desktop + "\\gone.lnk", "C:\\Data\\gone.txt"}).code, 0);
    ASSERT_EQ(Cli({"shortcut", "make", m_desktop + "\\here.lnk", "C:\\Data\\here.txt"}).code, 0);
    // here.lnk and data.lnk point at a file and a folder that exist, so the scan leaves them out.
    // gone.lnk points at a file that was never made.
    ASSERT_EQ(Cli({"shortcut", "make", m_desktop + "\\data.lnk", "C:\\Data"}).code, 0);
    Put(m_hostDesktop + "/damaged.lnk", "garbage");

    const CliRun json = Cli({"scan", "shortcuts", "--json"});
    ASSERT_EQ(json.code, 0) << json.err;
    const auto doc = nlohmann::json::parse(json.out);
    // damaged.lnk comes before gone.lnk. The JSON also names the folders searched, with the
    // Desktop first.
    EXPECT_EQ(doc["count"], 2);
    ASSERT_EQ(doc["shortcuts"].size(), 2u);
    EXPECT_EQ(doc["shortcuts"][0]["path"], m_desktop + "\\damaged.lnk");
    EXPECT_EQ(doc["shortcuts"][0]["state"], "damaged");
    EXPECT_EQ(doc["shortcuts"][1]["path"], m_desktop + "\\gone.lnk");
    EXPECT_EQ(doc["shortcuts"][1]["state"], "broken");
    EXPECT_EQ(doc["shortcuts"][1]["target"], "C:\\Data\\gone.txt");
    EXPECT_EQ(doc["folders"][0], m_desktop);

    const CliRun text = Cli({"scan", "shortcuts"});
    ASSERT_EQ(text.code, 0) << text.err;
    // Text output has one line per link, with "(damaged link)" in place of an unreadable target,
    // then the count.
    EXPECT_EQ(text.out,
              m_desktop + "\\damaged.lnk -> (damaged link)\n" + m_desktop +
                  "\\gone.lnk -> C:\\Data\\gone.txt\n2 broken shortcut(s)\n");
}

} // namespace
} // namespace lumexa::app
