/*
 * Tests the shell link format code. BuildShellLink turns ShellLinkFields into bytes, and
 * ParseShellLink reads bytes back into a link whose TargetPath, strings and network path are
 * compared. Header, U16 and ItemOnlyLink hand-build links that carry only an item list. Damaged
 * inputs must fail with a message, WriteShellLink and ReadShellLink go through the machine's
 * FileSystem, and, when lnkinfo is installed, its output must contain every written field.
 */
#include "platform/ShellLink.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/FileSystem.h"
#include "platform/Machine.h"
#include "support/MachineTest.h"

namespace lumexa::platform {
namespace {

// The header every link starts with, for hand-made links: size, class identifier, flags.
std::string Header(std::uint32_t flags)
{
    // The header is 0x4C bytes and its first byte stores that size, which is the byte the "wrong
    // header size" case changes. Bytes 4 to 19 hold the class identifier and bytes 20 to 23 hold
    // the flags.
    std::string out(0x4C, '\0');
    out[0] = 0x4C;
    const unsigned char clsid[16] = {0x01, 0x14, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    for (int i = 0; i < 16; ++i)
        out[4 + i] = static_cast<char>(clsid[i]);
    // Flags are stored least significant byte first: flags 0x0001 put 0x01 at byte 20 and zeros in
    // bytes 21 to 23.
    for (int i = 0; i < 4; ++i)
        out[20 + i] = static_cast<char>((flags >> (8 * i)) & 0xFF);
    return out;
}

std::string U16(unsigned value)
{
    // Two bytes, low byte first, so 6 gives 0x06 then 0x00; only values up to 0xFFFF fit.
    return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

// A link to a shell namespace item (an item list, no LinkInfo), like a link to a URL or to
// "Control Panel".
std::string ItemOnlyLink(std::uint32_t extraFlags = 0)
{
    // A single 6-byte item: its own 2-byte size field followed by four content bytes.
    std::string item = U16(6) + std::string("\x1F\x50", 2) + U16(0);
    // The list size counts the item plus the 2-byte zero that ends the list, so it is 8. Four zero
    // bytes then close the link.
    return Header(SLF_HAS_LINK_TARGET_ID_LIST | extraFlags) + U16(static_cast<unsigned>(item.size() + 2)) + item +
           U16(0) + std::string(4, '\0');
}

TEST(ShellLinkTest, WrittenLinksReadBackWithEveryField)
{
    const ShellLinkFields cases[] = {
        {"C:\\Program Files\\App\\app.exe", "--fast \"a b\"", "C:\\Program Files\\App", "The app"},
        {"C:\\Données\\résumé 日本.txt", "", "", ""},
        {"\\\\server\\share\\docs\\report.doc", "", "", "On the network"},
        {"\\\\server\\share", "", "", ""},
        {"\\\\serveur\\partagé\\doc.txt", "", "", ""},
        {"D:\\", "", "", ""},
    };
    // Every case must round-trip. Non-ASCII targets test the string encoding, and a network path
    // is reported exactly for targets that start with a backslash.
    for (const auto& fields : cases) {
        SCOPED_TRACE(fields.target);
        auto bytes = BuildShellLink(fields);
        ASSERT_TRUE(bytes) << bytes.ErrorMessage();
        auto link = ParseShellLink(*bytes);
        ASSERT_TRUE(link) << link.ErrorMessage();
        EXPECT_EQ(link->TargetPath(), fields.target);
        EXPECT_EQ(link->arguments, fields.arguments);
        EXPECT_EQ(link->workingDirectory, fields.workingDirectory);
        EXPECT_EQ(link->description, fields.description);
        EXPECT_FALSE(link->advertised);
        EXPECT_EQ(link->networkPath.empty(), fields.target[0] != '\\');
    }
}

TEST(ShellLinkTest, TargetsThatAreNotAbsolutePathsAreRefused)
{
    // Each refused target lacks a full absolute form: empty, relative, rooted without a drive,
    // drive-relative, a URL, a server without a share, or an empty component between two
    // backslashes.
    for (const char* target :
         {"", "relative\\a.txt", "\\rooted", "C:a.txt", "http://example.com/", "\\\\server", "C:\\a\\\\b"}) {
        SCOPED_TRACE(target);
        EXPECT_FALSE(BuildShellLink({target, "", "", ""}));
    }
}

TEST(ShellLinkTest, LinksWithoutAFileSystemTargetHaveAnEmptyPath)
{
    // With no LinkInfo, TargetPath is empty even though hasTargetIdList is set. Adding
    // SLF_HAS_DARWIN_ID changes only the advertised flag.
    auto item = ParseShellLink(ItemOnlyLink());
    ASSERT_TRUE(item) << item.ErrorMessage();
    EXPECT_TRUE(item->hasTargetIdList);
    EXPECT_EQ(item->TargetPath(), "");
    EXPECT_FALSE(item->advertised);

    auto advertised = ParseShellLink(ItemOnlyLink(SLF_HAS_DARWIN_ID));
    ASSERT_TRUE(advertised) << advertised.ErrorMessage();
    EXPECT_TRUE(advertised->advertised);
    EXPECT_EQ(advertised->TargetPath(), "");
}

TEST(ShellLinkTest, DamagedLinksAreRefusedWithAReason)
{
    const std::string good = *BuildShellLink({"C:\\a\\b.txt", "x", "C:\\a", "d"});
    // Each damaged copy changes one byte of a valid link. Offsets from 0x4C address the first
    // structure after the header: LinkInfo in `good` and the item list in ItemOnlyLink.
    std::string badClsid = good;
    badClsid[5] = 0x7F;
    std::string infoTooBig = good;
    infoTooBig[0x4C + 1] = 0x7F; // LinkInfo size far past the end
    std::string badLocalOffset = good;
    badLocalOffset[0x4C + 28] = static_cast<char>(0xF0); // Unicode base path offset outside LinkInfo
    std::string itemListTooBig = ItemOnlyLink();
    // The item list's size becomes far larger than the 8 bytes that follow.
    itemListTooBig[0x4C] = static_cast<char>(0xFF);
    std::string itemEndsEarly = ItemOnlyLink();
    itemEndsEarly[0x4C + 2] = 0x40; // item size past the list's end
    const struct
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"header only half there", good.substr(0, 40)},
        {"wrong header size", std::string("\x4D", 1) + good.substr(1)},
        {"wrong class", badClsid},
        {"LinkInfo size past the end", infoTooBig},
        {"path offset outside LinkInfo", badLocalOffset},
        {"item list past the end", itemListTooBig},
        {"item past the list", itemEndsEarly},
        {"string cut short", good.substr(0, good.size() - 6)},
        {"too large", good + std::string(ShellLinkMaxSize, '\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto link = ParseShellLink(c.bytes);
        EXPECT_FALSE(link);
        EXPECT_FALSE(link.ErrorMessage().empty());
    }
    // Every prefix of a good link short of its strings is refused, never read past its end.
    for (std::size_t size = 0; size + 4 < good.size(); ++size)
        EXPECT_FALSE(ParseShellLink(good.substr(0, size))) << size;
}

class ShellLinkFileTest : public test::MachineTest
{
};

TEST_F(ShellLinkFileTest, LinksAreWrittenAndReadThroughTheMachine)
{
    // Writing and reading go through the machine's FileSystem, so the link lands on the machine's
    // C:.
    FileSystem& files = machine().Files();
    ASSERT_TRUE(WriteShellLink(files, "C:\\l.lnk", {"C:\\WINDOWS\\notepad.exe", "a.txt", "C:\\", "Notepad"}));
    auto link = ReadShellLink(files, "C:\\l.lnk");
    ASSERT_TRUE(link) << link.ErrorMessage();
    EXPECT_EQ(link->TargetPath(), "C:\\WINDOWS\\notepad.exe");
    EXPECT_EQ(link->arguments, "a.txt");

    // A missing file's failure message names the path it was asked for.
    auto missing = ReadShellLink(files, "C:\\missing.lnk");
    EXPECT_FALSE(missing);
    EXPECT_NE(missing.ErrorMessage().find("C:\\missing.lnk"), std::string::npos);
    EXPECT_FALSE(WriteShellLink(files, "C:\\bad.lnk", {"relative.exe", "", "", ""}));
    // A refused target leaves no file behind, so WriteShellLink must reject the fields before it
    // creates anything.
    EXPECT_FALSE(Exists("C:\\bad.lnk"));
}

// lnkinfo (liblnk-utils) is an independent reader of the format: every kind of link the
// program writes must read back there with the same target and strings.
TEST_F(ShellLinkFileTest, LnkinfoReadsEveryLinkTheProgramWrites)
{
    // `command -v` exits non-zero when lnkinfo is not on PATH, and the test then skips instead of
    // failing.
    if (std::system("command -v lnkinfo >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "lnkinfo (Debian package liblnk-utils) is not installed";
    const ShellLinkFields cases[] = {
        {"C:\\Program Files\\App\\app.exe", "--fast", "C:\\Program Files\\App", "The app"},
        {"C:\\Dossier\\résumé.txt", "", "", ""},
        {"\\\\server\\share\\docs\\report.doc", "", "", "On the network"},
    };
    FileSystem& files = machine().Files();
    for (const auto& fields : cases) {
        SCOPED_TRACE(fields.target);
        ASSERT_TRUE(WriteShellLink(files, "C:\\t.lnk", fields));
        // Single quotes keep a host path with spaces as one argument, and 2>&1 puts the tool's
        // errors into the output shown on failure.
        const std::string command = "lnkinfo '" + HostPath("C:\\t.lnk") + "' 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string output;
        std::array<char, 4096> buffer{};
        // Reads until fread returns 0, appending each chunk.
        while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
            output.append(buffer.data(), n);
        EXPECT_EQ(pclose(pipe), 0) << output;
        // A UNC target is looked for as its server and share and, separately, as its remaining
        // path, not as one string.
        const bool unc = fields.target[0] == '\\';
        if (unc) {
            EXPECT_NE(output.find("\\\\server\\share"), std::string::npos) << output;
            EXPECT_NE(output.find("docs\\report.doc"), std::string::npos) << output;
        } else {
            EXPECT_NE(output.find(fields.target), std::string::npos) << output;
        }
        // Only non-empty strings are searched for, since an empty string would match any output.
        for (const std::string* text : {&fields.arguments, &fields.workingDirectory, &fields.description}) {
            if (!text->empty()) {
                EXPECT_NE(output.find(*text), std::string::npos) << output;
            }
        }
    }
}

} // namespace
} // namespace lumexa::platform
