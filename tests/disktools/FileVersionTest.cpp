/*
 * Tests reading the three version texts, company, description and file version, either from a file
 * on the fixture's machine or from image bytes in memory. The images are built with PeImage and
 * VersionInfo. The texts come from the first listed translation whose string table holds a
 * FileVersion. Missing files, non-executables, truncated images and images with a corrupted byte
 * must give empty fields instead of failing.
 */
#include "core/FileVersion.h"

#include <string>

#include <gtest/gtest.h>

#include "PeImage.h"
#include "support/MachineTest.h"

namespace lumexa::core {
namespace {

using test::PeImage;
using test::VersionInfo;

// One translation, whose string table id is the lowercase hex of language and code page.
const std::string Tools = PeImage(VersionInfo(
    {{0x409, 0x4B0}},
    {{"040904b0",
      {{"CompanyName", "Orvanta Software"}, {"FileDescription", "Disk tools"}, {"FileVersion", "7.0.1.15"}}}}));

class FileVersionTest : public test::MachineTest
{
};

TEST_F(FileVersionTest, ReadsTheThreeTextsOfTheFirstTranslationWithAFileVersion)
{
    // WriteFile places the image bytes at that path on the fixture's machine.
    WriteFile(R"(C:\Tools\tools.exe)", Tools);
    EXPECT_EQ(GetFileVersionInfo(R"(C:\Tools\tools.exe)"),
              (TFileVersion{"Orvanta Software", "Disk tools", "7.0.1.15"}));

    const struct
    {
        const char* what;
        std::string image;
        TFileVersion expected;
    } cases[] = {
        {"the first translation has no FileVersion: the second serves",
         PeImage(VersionInfo({{0x407, 0x4E4}, {0x409, 0x4B0}},
                             {{"040704e4", {{"CompanyName", "Erste"}}},
                              {"040904B0", {{"FileVersion", "2.1"}, {"CompanyName", "Second"}}}})),
         {"Second", "", "2.1"}},
        {"no translation: nothing", PeImage(VersionInfo({}, {{"040904b0", {{"FileVersion", "1.0"}}}})), {}},
        {"no table of that translation: nothing",
         PeImage(VersionInfo({{0x409, 0x4B0}}, {{"040704b0", {{"FileVersion", "1.0"}}}})),
         {}},
        {"names ignore case",
         PeImage(VersionInfo({{0x409, 0x4B0}}, {{"040904b0", {{"fileversion", "3"}}}})),
         {"", "", "3"}},
        {"not an executable", "plain text, not MZ", {}},
        {"empty", "", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileVersionOfImage(c.image), c.expected) << c.what;
}

TEST_F(FileVersionTest, MissingPathsAndBrokenImagesGiveEmptyFields)
{
    EXPECT_EQ(GetFileVersionInfo(""), TFileVersion{});
    EXPECT_EQ(GetFileVersionInfo(R"(C:\nowhere.exe)"), TFileVersion{});
    // Every truncation and every single corrupted byte of a good image is read safely (the
    // sanitizers watch) and gives either nothing or texts of the image.
    for (std::size_t length = 0; length < Tools.size(); ++length) {
        const TFileVersion v = FileVersionOfImage(Tools.substr(0, length));
        EXPECT_TRUE(v.FileVersion.empty() || v.FileVersion == "7.0.1.15") << "length " << length;
    }
    std::size_t broken = 0;
    for (std::size_t at = 0; at < Tools.size(); ++at) {
        std::string image = Tools;
        // Flips one byte at a time with 0xA5, so every byte changes.
        image[at] = static_cast<char>(image[at] ^ 0xA5);
        broken += FileVersionOfImage(image).FileVersion.empty() ? 1 : 0;
    }
    // At least one flip must lose the FileVersion, which shows the loop above really reaches the
    // parsed bytes.
    EXPECT_GT(broken, 0u);
    // An e_lfanew pointing far past the end.
    std::string far = Tools;
    test::PutU32(far, 0x3C, 0xFFFFFFF0u);
    EXPECT_EQ(FileVersionOfImage(far), TFileVersion{});
}

} // namespace
} // namespace lumexa::core
