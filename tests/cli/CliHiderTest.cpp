/*
 * Runs the hide, unhide and hider capacity commands of lumexa-cli in-process against carriers and
 * files the fixture writes into host folders. Each test passes host paths on the command line and
 * then checks three things: the exit code (0 success, 1 failure, 2 bad usage), the text on
 * standard output or error, and the files left on the host. Several checks compare output against
 * texts looked up with core::Msg, so they follow the message table rather than fixed strings.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "CliFixture.h"
#include "app/Cli.h"
#include "core/MessageTable.h"
#include "filesecurity/Carriers.h"
#include "support/Noise.h"
#include "support/TempDir.h"

namespace lumexa::app {
namespace {

namespace fs = std::filesystem;

// Runs hide, unhide and hider capacity in-process; the files, carriers and output folders lie
// in host folders beside the machine (drive Z:).
class CliHiderTest : public CliFixture
{
protected:
    void SetUp() override
    {
        CliFixture::SetUp();
        // Builds a tree with a subfolder so hiding a folder has to keep nested paths, and creates
        // the extraction folder up front because unhide into a missing folder fails.
        fs::create_directories(m_files + "/docs/sub");
        fs::create_directories(m_out);
        test::WriteHostFile(m_files + "/docs/a.txt", "alpha");
        test::WriteHostFile(m_files + "/docs/sub/b.bin", test::Noise(3000));
        test::WriteHostFile(m_files + "/one.txt", "one");
        test::WriteHostFile(m_password, "correct horse\n");
        // Three carrier kinds: the BMP and WAV are generated media, while the ".jpg" is only
        // random bytes, yet the tests still expect hide into it to work and its capacity to come
        // back null.
        test::WriteHostFile(Host("carrier.bmp"), test::MakeBmp(200, 150));
        test::WriteHostFile(Host("carrier.wav"), test::MakeWav(16, 80000));
        test::WriteHostFile(Host("carrier.jpg"), test::Noise(4000, 9));
    }

    // Host here names a file beside the machine directly in the temporary folder, not inside
    // m_files.
    std::string Host(const std::string& name) const { return m_dir.Path() + "/" + name; }
    // Where the hidden files come back below an extraction folder: their paths without the drive.
    std::string Below(const std::string& folder, const std::string& name) const
    {
        // Example: with folder "/t/out/Hidden.bmp", m_files "/t/files" and name "one.txt", this
        // gives "/t/out/Hidden.bmp/t/files/one.txt", because m_files already starts with "/".
        return folder + m_files + "/" + name;
    }
    // The host path of the machine's options file, used to check it is read but never written.
    std::string Options() const { return Root() + "/drive_c/Program Files/Lumexa/LUMEXA.INI"; }

    std::string m_files = m_dir.Path() + "/files";
    std::string m_out = m_dir.Path() + "/out";
    std::string m_password = m_dir.Path() + "/password.txt";
};

TEST_F(CliHiderTest, HideThenUnhideGivesBackFilesAndFoldersInAFolderNamedAfterTheCarrier)
{
    const CliRun hide = Cli({"hide",
                             "--carrier",
                             Host("carrier.bmp"),
                             "--out",
                             Host("Hidden"),
                             "--quality",
                             "2",
                             m_files + "/docs",
                             m_files + "/one.txt"});
    // The output name "Hidden" has no extension; the next check expects ".bmp" to be added from
    // the carrier.
    ASSERT_EQ(hide.code, 0) << hide.err;
    // The carrier's extension is added; on drive Z: the name keeps its case.
    ASSERT_TRUE(fs::exists(Host("Hidden.bmp"))) << hide.out;
    EXPECT_NE(hide.out.find(core::Msg("strFH_CAPTION524")), std::string::npos) << hide.out;
    EXPECT_NE(hide.out.find("in " + WindowsPathOf(Host("Hidden.bmp")) + " at quality 2\n"), std::string::npos)
        << hide.out;
    // The carrier itself must stay byte for byte as generated; hide writes only to --out.
    EXPECT_EQ(test::ReadHostFile(Host("carrier.bmp")), test::MakeBmp(200, 150));

    const CliRun unhide = Cli({"unhide", Host("Hidden.bmp"), "--to", m_out});
    ASSERT_EQ(unhide.code, 0) << unhide.err;
    // The unhide report ends with the count of files restored: a.txt, b.bin and one.txt make 3.
    EXPECT_NE(unhide.out.find(core::Msg("strFH_MESSAGE005") + "3."), std::string::npos) << unhide.out;
    // Without --no-container-folder, unhide creates a folder under --to named after the carrier
    // file, "Hidden.bmp".
    const std::string folder = m_out + "/Hidden.bmp";
    EXPECT_EQ(test::ReadHostFile(Below(folder, "docs/a.txt")), "alpha");
    EXPECT_EQ(test::ReadHostFile(Below(folder, "docs/sub/b.bin")), test::Noise(3000));
    EXPECT_EQ(test::ReadHostFile(Below(folder, "one.txt")), "one");
    // The command line never writes the options file.
    EXPECT_FALSE(fs::exists(Options()));
}

TEST_F(CliHiderTest, EncryptedHideNeedsTheRightPasswordToUnhide)
{
    // The password comes from standard input with a trailing newline; the later successful unhide
    // gives it without one, so the line end must not be part of the password.
    const CliRun hide = Cli({"hide",
                             "--carrier",
                             Host("carrier.wav"),
                             "--out",
                             Host("hidden.wav"),
                             "--quality",
                             "3",
                             "--encrypt",
                             "--cipher",
                             "Twofish",
                             "--hash",
                             "SHA256",
                             "--password-stdin",
                             m_files + "/docs"},
                            "s3cret\n");
    ASSERT_EQ(hide.code, 0) << hide.err;
    EXPECT_NE(hide.out.find(core::Msg("strFH_CAPTION523")), std::string::npos) << hide.out;

    // Unhide without any password option must fail with exit 1 and say the carrier is encrypted,
    // instead of writing scrambled data.
    const CliRun none = Cli({"unhide", Host("hidden.wav"), "--to", m_out});
    EXPECT_EQ(none.code, 1);
    EXPECT_NE(none.err.find("encrypted"), std::string::npos) << none.err;
    const CliRun wrong = Cli({"unhide",
                              Host("hidden.wav"),
                              "--to",
                              m_out,
                              "--cipher",
                              "Twofish",
                              "--hash",
                              "SHA256",
                              "--password-file",
                              m_password});
    // The password file holds "correct horse", not "s3cret", so the right cipher and hash alone
    // are not enough.
    EXPECT_EQ(wrong.code, 1);
    EXPECT_NE(wrong.err.find(core::Msg("strFH_MESSAGE040")), std::string::npos) << wrong.err;
    // A rejected unhide must leave nothing behind in the extraction folder.
    EXPECT_TRUE(fs::is_empty(m_out));

    // Index "11" and lowercase "sha256" are expected to select the same cipher and hash as the
    // names used for hiding, and --no-container-folder puts the files straight under m_out.
    const CliRun right = Cli({"unhide",
                              Host("hidden.wav"),
                              "--to",
                              m_out,
                              "--no-container-folder",
                              "--cipher",
                              "11",
                              "--hash",
                              "sha256",
                              "--password-stdin"},
                             "s3cret");
    ASSERT_EQ(right.code, 0) << right.err;
    EXPECT_EQ(test::ReadHostFile(Below(m_out, "docs/sub/b.bin")), test::Noise(3000));
}

TEST_F(CliHiderTest, TheOptionsFileGivesTheDefaultsOfUnhide)
{
    fs::create_directories(fs::path(Options()).parent_path());
    // The options file uses CRLF line ends. It gives the cipher and hash indices and turns off the
    // container folder, so neither hide nor unhide passes --cipher or --hash.
    test::WriteHostFile(
        Options(), "[CRYPTO_OPTIONS]\r\nCIP_INDEX=8\r\nHASH_INDEX=2\r\n[UNHIDE_OPTIONS]\r\nADD_CONTAINER_NAME=0\r\n");
    const std::string before = test::ReadHostFile(Options());
    ASSERT_EQ(Cli({"hide",
                   "--carrier",
                   Host("carrier.jpg"),
                   "--out",
                   Host("h.jpg"),
                   "--encrypt",
                   "--password-file",
                   m_password,
                   m_files + "/one.txt"})
                  .code,
              0);
    // Rijndael and MD5 from the file, the folder straight into --to.
    const CliRun unhide = Cli({"unhide", Host("h.jpg"), "--to", m_out, "--password-file", m_password});
    ASSERT_EQ(unhide.code, 0) << unhide.err;
    EXPECT_EQ(test::ReadHostFile(Below(m_out, "one.txt")), "one");
    // A command-line --hash overrides the file's default; hashing with SHA1 instead of the hide's
    // hash makes the unhide fail.
    const CliRun other = Cli({"unhide", Host("h.jpg"), "--to", m_out, "--hash", "SHA1", "--password-file", m_password});
    EXPECT_EQ(other.code, 1);
    // Reading the defaults must not rewrite the options file.
    EXPECT_EQ(test::ReadHostFile(Options()), before);
}

TEST_F(CliHiderTest, BadUsageExitsWith2)
{
    // Cases in order: no carrier, no files to hide, quality above the BMP range 1..8, quality
    // above the WAV maximum 16, any quality on the JPEG carrier, a cipher without --encrypt, an
    // unknown cipher, --encrypt with no password source, unhide without --to, both
    // container-folder flags, capacity without a carrier, and hider with no subcommand.
    const std::vector<std::vector<std::string>> cases = {
        {"hide", "--out", "x.bmp", "a.txt"},
        {"hide", "--carrier", "c.bmp", "--out", "x.bmp"},
        {"hide", "--carrier", Host("carrier.bmp"), "--out", Host("x"), "--quality", "9", m_files + "/one.txt"},
        {"hide", "--carrier", Host("carrier.wav"), "--out", Host("x"), "--quality", "17", m_files + "/one.txt"},
        {"hide", "--carrier", Host("carrier.jpg"), "--out", Host("x"), "--quality", "2", m_files + "/one.txt"},
        {"hide", "--carrier", Host("carrier.bmp"), "--out", Host("x"), "--cipher", "DES", m_files + "/one.txt"},
        {"hide",
         "--carrier",
         Host("carrier.bmp"),
         "--out",
         Host("x"),
         "--encrypt",
         "--cipher",
         "Enigma",
         "--password-file",
         m_password,
         m_files + "/one.txt"},
        {"hide", "--carrier", Host("carrier.bmp"), "--out", Host("x"), "--encrypt", m_files + "/one.txt"},
        {"unhide", Host("carrier.bmp")},
        {"unhide", Host("carrier.bmp"), "--to", m_out, "--container-folder", "--no-container-folder"},
        {"hider", "capacity"},
        {"hider"},
    };
    for (const auto& args : cases) {
        const CliRun run = Cli(args);
        // The carrier files in these cases are not the same, so args[0] and the argument count
        // tell them apart in the failure message.
        EXPECT_EQ(run.code, 2) << args[0] << " " << args.size() << ": " << run.err;
        // "x" would become "x.bmp" once the carrier extension is added; bad usage must never
        // create it.
        EXPECT_FALSE(fs::exists(Host("x.bmp")));
    }
}

TEST_F(CliHiderTest, FailuresExitWith1AndAClearMessage)
{
    // A ".png" is no carrier type, a 10×10 bitmap is too small to hold the docs folder, and
    // old.bmp stands for an existing file that hide must not silently overwrite.
    test::WriteHostFile(Host("carrier.png"), "png");
    test::WriteHostFile(Host("tiny.bmp"), test::MakeBmp(10, 10));
    test::WriteHostFile(Host("old.bmp"), "an older file");
    struct Case
    {
        std::vector<std::string> args;
        // The text the error stream must contain; some come from the message table.
        std::string message;
    } cases[] = {
        {{"hide", "--carrier", Host("carrier.png"), "--out", Host("x"), m_files + "/one.txt"}, "not a carrier"},
        {{"hide", "--carrier", Host("carrier.bmp"), "--out", Host("carrier.bmp"), m_files + "/one.txt"},
         core::Msg("strFH_MESSAGE015")},
        {{"hide", "--carrier", Host("carrier.bmp"), "--out", Host("carrier"), m_files + "/one.txt"},
         core::Msg("strFH_MESSAGE015")},
        {{"hide", "--carrier", Host("carrier.bmp"), "--out", Host("old.bmp"), m_files + "/one.txt"}, "--yes"},
        {{"hide", "--carrier", Host("carrier.bmp"), "--out", Host("x"), m_files + "/missing.txt"},
         "nothing was hidden"},
        {{"hide", "--carrier", Host("tiny.bmp"), "--out", Host("x"), m_files + "/docs"}, core::Msg("strFH_MESSAGE504")},
        {{"unhide", Host("carrier.bmp"), "--to", m_out + "/missing"}, "no such folder"},
        {{"unhide", Host("carrier.jpg"), "--to", m_out}, core::Msg("strFH_MESSAGE043")},
        {{"hider", "capacity", Host("carrier.png")}, "not a carrier"},
    };
    for (const Case& c : cases) {
        const CliRun run = Cli(c.args);
        EXPECT_EQ(run.code, 1) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // None of the failed hides may have created the output or touched the existing file.
    EXPECT_FALSE(fs::exists(Host("x.bmp")));
    EXPECT_EQ(test::ReadHostFile(Host("old.bmp")), "an older file");
    // With --yes, the same hide that was refused above replaces old.bmp.
    const CliRun replaced =
        Cli({"hide", "--carrier", Host("carrier.bmp"), "--out", Host("old.bmp"), "--yes", m_files + "/one.txt"});
    EXPECT_EQ(replaced.code, 0) << replaced.err;
    EXPECT_NE(test::ReadHostFile(Host("old.bmp")), "an older file");
}

TEST_F(CliHiderTest, CapacityShowsTheDesignedFigureAndWhatReallyFits)
{
    test::WriteHostFile(Host("square.bmp"), test::MakeBmp(100, 100));
    // At quality 3 the report also has a fits line one byte below the designed capacity: 11244
    // against 11245.
    const CliRun bmp = Cli({"hider", "capacity", Host("square.bmp"), "--quality", "3"});
    ASSERT_EQ(bmp.code, 0) << bmp.err;
    EXPECT_NE(bmp.out.find("type: BMP\n"), std::string::npos) << bmp.out;
    EXPECT_NE(bmp.out.find("quality: 3 of 1..8\n"), std::string::npos) << bmp.out;
    EXPECT_NE(bmp.out.find("capacity: 11245 bytes (11 KB)\n"), std::string::npos) << bmp.out;
    EXPECT_NE(bmp.out.find("fits: 11244 bytes (the figure above overstates"), std::string::npos) << bmp.out;

    // Without --quality, the report gives a smaller figure and no fits line at all.
    const CliRun one = Cli({"hider", "capacity", Host("square.bmp")});
    EXPECT_NE(one.out.find("capacity: 3745 bytes (3.66 KB)\n"), std::string::npos) << one.out;
    EXPECT_EQ(one.out.find("fits:"), std::string::npos) << one.out;

    // With --json the same report is one JSON object; the WAV carrier again fits one byte less
    // than its capacity, 49991 against 49992.
    const CliRun wav = Cli({"hider", "capacity", Host("carrier.wav"), "--quality", "5", "--json"});
    ASSERT_EQ(wav.code, 0) << wav.err;
    const auto doc = nlohmann::json::parse(wav.out);
    EXPECT_EQ(doc["type"], "WAV");
    EXPECT_EQ(doc["size"], 160044);
    EXPECT_EQ(doc["quality"], 5);
    EXPECT_EQ(doc["maxQuality"], 16);
    EXPECT_EQ(doc["capacity"], 49992);
    EXPECT_EQ(doc["fits"], 49991);

    const CliRun jpeg = Cli({"hider", "capacity", Host("carrier.jpg"), "--json"});
    const auto jdoc = nlohmann::json::parse(jpeg.out);
    // The JPEG carrier has no designed capacity, so capacity is null while fits is the largest
    // 32-bit unsigned value.
    EXPECT_TRUE(jdoc["capacity"].is_null());
    EXPECT_EQ(jdoc["fits"], 4294967295u);
}

} // namespace
} // namespace lumexa::app
