/*
 * Tests the tips file and the files the program ships. ReadTips splits the tips file into its
 * non-blank lines. TTipPool hands out each tip once before it refills. InstallShippedFiles
 * recreates a missing tips file and plugins folder but leaves an existing tips file alone. Every
 * file is written and read through the MachineTest fixture's machine.
 */
#include "core/ShippedFiles.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/TipPool.h"
#include "platform/FileSystem.h"
#include "platform/Machine.h"
#include "support/MachineTest.h"

namespace lumexa::core {
namespace {

class ShippedFilesTest : public test::MachineTest
{
protected:
    const std::string tipsPath = R"(C:\Program Files\Lumexa\Tips.dat)";
};

TEST_F(ShippedFilesTest, ReadTipsSkipsBlankLinesAndAcceptsBothLineEnds)
{
    // Mixes a CRLF end, a blank line, an LF end and a last line with no end at all. The three
    // expected tips show that both line ends split lines and that the empty line is dropped.
    WriteFile(tipsPath, "one\r\n\r\ntwo\nthree");
    EXPECT_EQ(ReadTips(machine()), (std::vector<std::string>{"one", "two", "three"}));
}

TEST_F(ShippedFilesTest, TipPoolDrawsEachTipOnceBeforeRefilling)
{
    WriteFile(tipsPath, "a\r\nb\r\nc\r\n");
    TTipPool pool;
    std::set<std::string> drawn;
    for (int i = 0; i < 3; ++i)
        drawn.insert(pool.NextTip(machine()).value_or(""));
    EXPECT_EQ(drawn, (std::set<std::string>{"a", "b", "c"}));
    // After three draws from three tips the pool is empty. The next draw refills it with all three
    // and takes one, which leaves 2.
    EXPECT_EQ(pool.Remaining(), 0u);
    EXPECT_TRUE(pool.NextTip(machine()).has_value());
    EXPECT_EQ(pool.Remaining(), 2u);
}

TEST_F(ShippedFilesTest, ShippedFilesAreRestoredWhenMissing)
{
    machine().Files().DeleteFile(tipsPath);
    machine().Files().RemoveDirectory(R"(C:\Program Files\Lumexa\Plugins)");
    ASSERT_TRUE(InstallShippedFiles(machine()));
    EXPECT_TRUE(machine().Files().DirectoryExists(R"(C:\Program Files\Lumexa\Plugins)"));
    const std::string text = ReadFile(tipsPath);
    EXPECT_GE(ReadTips(machine()).size(), 20u);
    EXPECT_EQ(text.find("\r\n\r\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    // Walks each LF in the restored file and checks that the byte before it is CR, so the shipped
    // text uses CRLF on every line.
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        ASSERT_EQ(text[at - 1], '\r') << "line end at " << at;

    // An existing file is kept as it is, so the second install must not replace the user's own tip
    // with the shipped text.
    WriteFile(tipsPath, "my own tip\r\n");
    ASSERT_TRUE(InstallShippedFiles(machine()));
    EXPECT_EQ(ReadFile(tipsPath), "my own tip\r\n");
}

} // namespace
} // namespace lumexa::core
